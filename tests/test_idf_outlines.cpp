// The outline base: kinds, the ownership rule, the guarded and unguarded operations.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "idf_outlines_util.h"

namespace {

using namespace outline_test;

// The kind is held as an int so that the table can carry 9 and -1, which are no outline kinds.
struct KindCase {
    const char* name;
    int kind;
    const char* text;
};

class OutlineKindTextTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(OutlineKindTextTest, GivesTheMessageName) {
    EXPECT_EQ(IDF3::OutlineKindText(static_cast<IDF3::OUTLINE_KIND>(GetParam().kind)),
              GetParam().text);
}

// A value outside the kinds gives a text that ends in the number itself, not an empty string or a
// fault.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OutlineKindTextTest,
    ::testing::Values(KindCase{"Board", IDF3::OUTLINE_BOARD, ".BOARD_OUTLINE"},
                      KindCase{"Other", IDF3::OUTLINE_OTHER, ".OTHER_OUTLINE"},
                      // Not the section keyword .PLACE_OUTLINE.
                      KindCase{"Place", IDF3::OUTLINE_PLACE, ".PLACEMENT_OUTLINE"},
                      KindCase{"Route", IDF3::OUTLINE_ROUTE, ".ROUTE_OUTLINE"},
                      KindCase{"PlaceKeepout", IDF3::OUTLINE_PLACE_KEEPOUT, ".PLACE_KEEPOUT"},
                      KindCase{"RouteKeepout", IDF3::OUTLINE_ROUTE_KEEPOUT, ".ROUTE_KEEPOUT"},
                      KindCase{"ViaKeepout", IDF3::OUTLINE_VIA_KEEPOUT, ".VIA_KEEPOUT"},
                      KindCase{"PlaceRegion", IDF3::OUTLINE_PLACE_REGION, ".PLACE_REGION"},
                      KindCase{"Component", IDF3::OUTLINE_COMPONENT, "COMPONENT OUTLINE"},
                      KindCase{"Nine", 9, "[INVALID OUTLINE TYPE VALUE]:9"},
                      KindCase{"Negative", -1, "[INVALID OUTLINE TYPE VALUE]:-1"}),
    CaseName());

// An owner, a CAD kind and an outline kind, with the rule's verdict. The owner is an int so that a
// row can hold 7, which is no owner.
struct OwnerCase {
    const char* name;
    int owner;
    IDF3::CAD_KIND cad;
    IDF3::OUTLINE_KIND kind;
    bool allowed;
};

class OwnershipRuleTest : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(OwnershipRuleTest, DecidesByOwnerAndCadKind) {
    const OwnerCase& c = GetParam();
    // The board supplies the CAD kind that the rule compares with the owner.
    FakeBoard board(c.cad);
    // A marker text, so that an allowed call that writes or clears the error is noticed.
    std::string error = "untouched";
    EXPECT_EQ(CheckOutlineOwner("caller.cpp", 10, "X::Y", &board,
                                static_cast<IDF3::OWNER_KIND>(c.owner), c.kind, error),
              c.allowed);
    if (c.allowed) {
        EXPECT_EQ(error, "untouched");
    } else {
        EXPECT_NE(error.find("* ownership violation; CAD type is "), std::string::npos);
    }
}

// An unowned outline is open to both CAD kinds, and an owned one only to its own side. Component
// outlines are exempt: ECAD may change one owned by MCAD, and the reverse. An owner out of range
// is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, OwnershipRuleTest,
    ::testing::Values(
        OwnerCase{"UnownedEcad", IDF3::OWNER_UNOWNED, IDF3::CAD_ELECTRICAL, IDF3::OUTLINE_BOARD,
                  true},
        OwnerCase{"UnownedMcad", IDF3::OWNER_UNOWNED, IDF3::CAD_MECHANICAL, IDF3::OUTLINE_BOARD,
                  true},
        OwnerCase{"EcadEcad", IDF3::OWNER_ECAD, IDF3::CAD_ELECTRICAL, IDF3::OUTLINE_OTHER, true},
        OwnerCase{"EcadMcad", IDF3::OWNER_ECAD, IDF3::CAD_MECHANICAL, IDF3::OUTLINE_OTHER, false},
        OwnerCase{"McadEcad", IDF3::OWNER_MCAD, IDF3::CAD_ELECTRICAL, IDF3::OUTLINE_ROUTE, false},
        OwnerCase{"McadMcad", IDF3::OWNER_MCAD, IDF3::CAD_MECHANICAL, IDF3::OUTLINE_ROUTE, true},
        OwnerCase{"ComponentMcadInEcad", IDF3::OWNER_MCAD, IDF3::CAD_ELECTRICAL,
                  IDF3::OUTLINE_COMPONENT, true},
        OwnerCase{"ComponentEcadInMcad", IDF3::OWNER_ECAD, IDF3::CAD_MECHANICAL,
                  IDF3::OUTLINE_COMPONENT, true},
        OwnerCase{"OwnerOutOfRange", 7, IDF3::CAD_ELECTRICAL, IDF3::OUTLINE_BOARD, false}),
    CaseName());

TEST(OwnershipRule, FullTextOfARefusal) {
    FakeBoard board(IDF3::CAD_ELECTRICAL);
    std::string error;
    ASSERT_FALSE(CheckOutlineOwner("caller.cpp", 42, "BOARD_OUTLINE::Clear", &board,
                                   IDF3::OWNER_MCAD, IDF3::OUTLINE_BOARD, error));
    // The stored tag: no leading "* ", the caller's file, line and method, "():\n".
    EXPECT_EQ(error,
              "caller.cpp:42:BOARD_OUTLINE::Clear():\n"
              "* ownership violation; CAD type is ECAD while outline owner is "
              "MCAD\n* outline type: .BOARD_OUTLINE");
}

// The tag of a refused setter names the setter's own file and a line of it that asks the rule.
TEST(OwnershipRule, RefusedSetterTagsItsOwnFileAndLine) {
    // An ECAD board and a section whose header names MCAD as owner make the setter's ownership
    // check fail.
    FakeBoard board(IDF3::CAD_ELECTRICAL);
    OTHER_OUTLINE other(&board);
    std::istringstream in(
        ".OTHER_OUTLINE MCAD\n\"HS1\" 5 TOP\n0 0 0 0\n0 1 0 0\n0 1 1 0\n0 0 0 0\n"
        ".END_OTHER_OUTLINE\n");
    // readData takes the header line as its own argument and goes on from the stream, so the
    // header has to be taken off the stream first.
    std::string header;
    std::getline(in, header);
    other.readData(in, header, IDF3::VERSION_3);
    ASSERT_FALSE(other.SetSide(IDF3::LAYER_BOTTOM));

    const std::string& error = other.GetError();
    const std::string file = "utils/idftools/idf_outlines_other.cpp";
    const std::string method = ":OTHER_OUTLINE::SetSide():\n";
    // The tag must start with the path relative to the source root, because the same path is used
    // below to open the source file.
    ASSERT_EQ(error.substr(0, file.size() + 1), file + ":");
    const std::size_t end = error.find(method);
    ASSERT_NE(end, std::string::npos);
    // The digits lie between the colon after the file name and the colon that starts the method
    // text. The path is 37 characters long, so a three-digit line number occupies 38 to 40, end is
    // 41, and the length is 41 - 37 - 1 = 3.
    const int line = std::stoi(error.substr(file.size() + 1, end - file.size() - 1));
    EXPECT_EQ(error.substr(end),
              method +
                  "* ownership violation; CAD type is ECAD while outline owner is MCAD\n"
                  "* outline type: .OTHER_OUTLINE");

    std::ifstream source(std::string(IDF_SOURCE_DIR) + "/" + file);
    std::string text;

    // The loop condition does the reading, so the body is empty. Lines count from 1: after as many
    // reads as the tag's number, text holds the line it names. If the source cannot be opened,
    // text stays empty and the checks below fail.
    for (int i = 0; i < line && std::getline(source, text); ++i) {
    }

    EXPECT_NE(text.find("CheckOutlineOwner("), std::string::npos)
        << "line " << line << ": " << text;
    // The rule's name and the method's name must stand on the same source line, so wrapping that
    // call in the setter breaks this test.
    EXPECT_NE(text.find("\"OTHER_OUTLINE::SetSide\""), std::string::npos);
}

// An unowned outline and a component outline would each be allowed with a board. Using both shows
// that the missing parent is checked before either exemption applies.
TEST(OwnershipRule, NoParentRefusesEvenAnUnownedOutline) {
    std::string error;
    EXPECT_FALSE(CheckOutlineOwner("caller.cpp", 7, "BOARD_OUTLINE::SetThickness", nullptr,
                                   IDF3::OWNER_UNOWNED, IDF3::OUTLINE_COMPONENT, error));
    // Unlike the text of an ownership refusal, which starts directly with the file name, this one
    // keeps the leading "* " of its tag.
    EXPECT_EQ(error.substr(0, 2), "* ");
    EXPECT_EQ(FromMethod(error, "BOARD_OUTLINE::SetThickness"),
              "BOARD_OUTLINE::SetThickness():\n"
              "* BUG: outline's parent not set; cannot enforce ownership rules\n"
              "* outline type: COMPONENT OUTLINE");
}

// A square, so that the outline holds a loop and comments to lose or keep.
const char* const SQUARE_SECTION = R"(.BOARD_OUTLINE MCAD
1.6
0 0 0 0
0 100 0 0
0 100 50 0
0 0 50 0
0 0 0 0
.END_BOARD_OUTLINE
)";

TEST(BoardOutlineClear, RefusedForTheOtherSideKeepsEverything) {
    FakeBoard board(IDF3::CAD_ELECTRICAL);
    BOARD_OUTLINE outline;
    outline.attachBoard(&board);
    // Reading is not held to the ownership rule: a section owned by MCAD is read into an outline
    // on an ECAD board. Only the later change is refused.
    ASSERT_TRUE(ReadSection(outline, SQUARE_SECTION, IDF3::VERSION_3).ok);
    outline.AppendComment("kept");

    // The refusal has to come before anything is emptied. Loop, comment and owner are checked
    // because a partial clear would lose one of them.
    EXPECT_FALSE(outline.Clear());
    EXPECT_EQ(outline.CountLoops(), 1u);
    EXPECT_EQ(outline.GetComments().size(), 1u);
    EXPECT_EQ(outline.GetOwner(), IDF3::OWNER_MCAD);
    EXPECT_EQ(FromMethod(outline.GetError(), "BOARD_OUTLINE::Clear"),
              "BOARD_OUTLINE::Clear():\n* ownership violation; CAD type is ECAD while outline "
              "owner is MCAD\n* outline type: .BOARD_OUTLINE");
}

// The same section as in the refused case, with a board of the owner's own kind, so the CAD kind
// alone decides the outcome.
TEST(BoardOutlineClear, AllowedForItsOwnSideEmptiesAllButThickness) {
    FakeBoard board(IDF3::CAD_MECHANICAL);
    BOARD_OUTLINE outline;
    outline.attachBoard(&board);
    ASSERT_TRUE(ReadSection(outline, SQUARE_SECTION, IDF3::VERSION_3).ok);
    outline.AppendComment("gone");

    EXPECT_TRUE(outline.Clear());
    EXPECT_EQ(outline.CountLoops(), 0u);
    EXPECT_TRUE(outline.GetComments().empty());
    // Clearing also gives up the ownership read from the header, so afterwards either side may
    // change the outline.
    EXPECT_EQ(outline.GetOwner(), IDF3::OWNER_UNOWNED);
    // The 1.6 comes from the section's second line and survives the clear; a new outline would
    // have 0.
    EXPECT_DOUBLE_EQ(outline.GetThickness(), 1.6);
    EXPECT_EQ(outline.GetUnit(), IDF3::UNIT_MM);
}

TEST(BoardOutline, ConstructionValues) {
    BOARD_OUTLINE outline;
    EXPECT_EQ(outline.GetOutlineType(), IDF3::OUTLINE_BOARD);
    // A board outline may hold more than one loop, such as an outer edge and a cutout.
    EXPECT_FALSE(outline.IsSingleLoop());
    EXPECT_EQ(outline.GetOwner(), IDF3::OWNER_UNOWNED);
    EXPECT_EQ(outline.GetUnit(), IDF3::UNIT_MM);
    // No board is attached at construction. Until attachBoard is called, the guarded operations
    // refuse.
    EXPECT_EQ(outline.GetParent(), nullptr);
    EXPECT_EQ(outline.GetThickness(), 0.0);
    EXPECT_EQ(outline.CountLoops(), 0u);
    EXPECT_TRUE(outline.GetError().empty());
}

TEST(BoardOutline, WithoutParentRefusesSetThickness) {
    BOARD_OUTLINE outline;
    // The value is a valid thickness, so only the missing parent can cause the refusal.
    EXPECT_FALSE(outline.SetThickness(2.0));
    EXPECT_EQ(outline.GetThickness(), 0.0);
    EXPECT_EQ(outline.GetError().substr(0, 2), "* ");
    EXPECT_NE(outline.GetError().find(
                  "* BUG: outline's parent not set; cannot enforce ownership rules\n"),
              std::string::npos);
}

TEST(BoardOutline, SetThicknessGuardedThenChecked) {
    FakeBoard board;
    BOARD_OUTLINE outline;
    outline.attachBoard(&board);
    // The outline is unowned, so the ownership check passes whatever kind of board this is.
    EXPECT_TRUE(outline.SetThickness(2.5));
    EXPECT_DOUBLE_EQ(outline.GetThickness(), 2.5);
    // Ownership still allows the change; the negative value is what is refused, and the earlier
    // 2.5 stays.
    EXPECT_FALSE(outline.SetThickness(-1.0));
    EXPECT_DOUBLE_EQ(outline.GetThickness(), 2.5);
}

// The lower-case setter skips the ownership check, so it works with no board attached, but it
// keeps the range check. Zero is accepted.
TEST(BoardOutline, UnguardedSetThicknessRefusesOnlyNegative) {
    BOARD_OUTLINE outline;
    EXPECT_TRUE(outline.setThickness(0.0));
    EXPECT_TRUE(outline.setThickness(1.2));
    EXPECT_FALSE(outline.setThickness(-0.5));
    EXPECT_DOUBLE_EQ(outline.GetThickness(), 1.2);
    EXPECT_EQ(FromMethod(outline.GetError(), "BOARD_OUTLINE::setThickness"),
              "BOARD_OUTLINE::setThickness():\n* BUG: aThickness < 0.0\n"
              "* outline type: .BOARD_OUTLINE");
}

TEST(BoardOutline, SetUnitAcceptsTheThreeUnits) {
    BOARD_OUTLINE outline;
    // No board is attached, so changing the unit does not depend on the ownership rule.
    EXPECT_TRUE(outline.SetUnit(IDF3::UNIT_TNM));
    EXPECT_EQ(outline.GetUnit(), IDF3::UNIT_TNM);
    EXPECT_TRUE(outline.SetUnit(IDF3::UNIT_THOU));
    EXPECT_FALSE(outline.SetUnit(static_cast<IDF3::UNIT_KIND>(3)));
    // A refused unit leaves the one set last, not the default.
    EXPECT_EQ(outline.GetUnit(), IDF3::UNIT_THOU);
    EXPECT_EQ(FromMethod(outline.GetError(), "BOARD_OUTLINE::SetUnit"),
              "BOARD_OUTLINE::SetUnit():\n"
              "* BUG: invalid IDF UNIT (must be one of UNIT_MM or UNIT_THOU): 3\n"
              "* outline type: .BOARD_OUTLINE");
}

// Valid indexes run from 0 to the number of loops less one. With two loops, index 2 is the first
// one outside, the edge an off-by-one check would let through.
TEST(BoardOutline, GetOutlineOutOfRange) {
    BOARD_OUTLINE outline;
    ASSERT_TRUE(ReadSection(outline, R"(.BOARD_OUTLINE
1.6
0 0 0 0
0 10 0 0
0 10 10 0
0 0 0 0
1 5 5 0
1 6 5 360
.END_BOARD_OUTLINE
)",
                            IDF3::VERSION_2)
                    .ok);
    ASSERT_EQ(outline.CountLoops(), 2u);
    EXPECT_NE(outline.GetOutline(1), nullptr);
    // The second loop has just two points, the last with an angle of 360, which makes it a full
    // circle.
    EXPECT_TRUE(outline.GetOutline(1)->IsCircle());
    // An index out of range gives a null pointer and an error text, not an exception, so a caller
    // has to test the result.
    EXPECT_EQ(outline.GetOutline(2), nullptr);
    const std::string& error = outline.GetError();
    const std::string tail = "* aIndex (2) is out of range (2)";
    // Without this check a shorter error would make the unsigned subtraction below wrap round, and
    // substr would throw.
    ASSERT_GE(error.size(), tail.size());
    EXPECT_EQ(error.substr(error.size() - tail.size()), tail);
    EXPECT_NE(error.find("BOARD_OUTLINE::GetOutline():\n"), std::string::npos);
}

TEST(BoardOutline, CommentsSkipEmptyAndWriteInOrder) {
    BOARD_OUTLINE outline;
    std::ostringstream none;
    EXPECT_TRUE(outline.GetComments().empty());
    // An empty comment is dropped when it is added, so it never appears as a bare marker line in
    // the file.
    outline.AppendComment("");
    EXPECT_TRUE(outline.GetComments().empty());
    outline.AppendComment("first");
    outline.AppendComment(" second");
    ASSERT_EQ(outline.GetComments().size(), 2u);

    std::string text;
    EXPECT_EQ(WriteSection(outline, text), "");
    // Each comment is written after "# " with its own spaces kept, so " second" gets two. The two
    // lines are 8 and 10 characters long with their line breaks, 18 together.
    EXPECT_EQ(text.substr(0, 18), "# first\n#  second\n");
}

TEST(BoardOutline, CommentWithLineBreakIsRefused) {
    BOARD_OUTLINE outline;
    // The comment is accepted here and refused only when written. Its second line would otherwise
    // stand in the file without a comment marker and read as a section keyword.
    outline.AppendComment("one\n.PLACEMENT");
    std::string text;
    EXPECT_EQ(FromMethod(WriteSection(outline, text), "BOARD_OUTLINE::writeCommentLines"),
              "BOARD_OUTLINE::writeCommentLines(): \n* cannot write a comment that holds a line "
              "break: 'one\n.PLACEMENT'");
    // The refusal comes before any output, so not even the comment's first line is written.
    EXPECT_EQ(text, "");
}

}  // namespace
