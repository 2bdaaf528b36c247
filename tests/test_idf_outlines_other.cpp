// .OTHER_OUTLINE and .VIA_KEEPOUT sections.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "idf_outlines_util.h"

namespace {

using namespace outline_test;

// The method name FromMethod gets for a reader error, unless a case expects the text of
// BOARD_OUTLINE::readOutlines instead.
const char* const METHOD = "OTHER_OUTLINE::readData";
// A 10 by 10 square with loop index 0, run counterclockwise. The first point is repeated as the
// fifth record, which closes the loop.
const char* const LOOP = "0 0 0 0\n0 10 0 0\n0 10 10 0\n0 0 10 0\n0 0 0 0\n";
// A 2 by 2 square inside LOOP with index 1, run clockwise, so against the direction of LOOP.
// Appended to LOOP it makes an outline of two loops.
const char* const CUTOUT = "1 2 2 0\n1 2 4 0\n1 4 4 0\n1 4 2 0\n1 2 2 0\n";

// Joins a whole section. The header and record 2 get their newline here, while aLoops and aClosing
// must bring their own. The defaults make a valid body, so a case spells out only the part it is
// about.
std::string Other(const std::string& aHeader, const std::string& aRecord2,
                  const std::string& aLoops = LOOP,
                  const std::string& aClosing = ".END_OTHER_OUTLINE\n") {
    return aHeader + "\n" + aRecord2 + "\n" + aLoops + aClosing;
}

// One section to read and what must come of it. An empty error marks an input that must be
// accepted, and only then are id, thickness, side and loops compared. Otherwise the message alone
// is compared.
struct OtherCase {
    const char* name;
    bool via;
    IDF3::FILE_VERSION version;
    IDF3::UNIT_KIND unit;
    // Held by value because Other() builds the text at run time. The const char* members can stay
    // pointers, since the cases give them string literals.
    std::string input;
    const char* error;  // from the method name on; "{pos}" is the offset of posLine
    const char* posLine;
    const char* id;
    double thickness;
    IDF3::LAYER_KIND side;
    std::size_t loops;
};

// Leaves error and posLine empty, which sends the test down its success branch.
OtherCase Accept(const char* aName, bool aVia, IDF3::FILE_VERSION aVersion, IDF3::UNIT_KIND aUnit,
                 std::string aInput, const char* aId, double aThickness, IDF3::LAYER_KIND aSide,
                 std::size_t aLoops) {
    return OtherCase{aName, aVia,       aVersion, aUnit, std::move(aInput), "", "",
                     aId,   aThickness, aSide,    aLoops};
}

// Refusals are all read as version 3 in millimetres. The values after aPosLine are fillers that
// are never compared, because the test returns once it has checked the message.
OtherCase Reject(const char* aName, bool aVia, std::string aInput, const char* aError,
                 const char* aPosLine) {
    return OtherCase{aName,
                     aVia,
                     IDF3::VERSION_3,
                     IDF3::UNIT_MM,
                     std::move(aInput),
                     aError,
                     aPosLine,
                     "",
                     0.0,
                     IDF3::LAYER_INVALID,
                     0};
}

class OtherReadTest : public ::testing::TestWithParam<OtherCase> {};

TEST_P(OtherReadTest, Reads) {
    const OtherCase& c = GetParam();
    FakeBoard board;
    // Both kinds go through the base class pointer, so the same checks serve .OTHER_OUTLINE and
    // .VIA_KEEPOUT. The unit must be set before reading for the thickness to come out in
    // millimetres.
    std::unique_ptr<OTHER_OUTLINE> outline =
        c.via ? std::make_unique<VIA_KO_OUTLINE>(&board) : std::make_unique<OTHER_OUTLINE>(&board);
    outline->SetUnit(c.unit);
    const ReadResult r = ReadSection(*outline, c.input, c.version);
    // Looks at the first character only: an empty string means the section must be read without
    // error.
    if (*c.error) {
        ASSERT_FALSE(r.ok);
        // The first letter of the expected text picks the method to look for: 'B' for the loop
        // reader of the base class, as in ViaKeepoutWithTwoLoops, and METHOD otherwise. An
        // expected text must therefore start with the name of one of these two methods.
        EXPECT_EQ(FromMethod(r.error, *c.error == 'B' ? "BOARD_OUTLINE::readOutlines" : METHOD),
                  WithPosition(c.error, c.input, c.posLine));
        return;
    }
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(outline->GetOutlineIdentifier(), c.id);
    // The tolerance covers the rounding of the unit conversion: 100 thou times 0.0254 gives 2.54
    // mm.
    EXPECT_NEAR(outline->GetThickness(), c.thickness, 1e-12);
    EXPECT_EQ(outline->GetSide(), c.side);
    EXPECT_EQ(outline->CountLoops(), c.loops);
    EXPECT_EQ(r.rest, "");
}

// Version 2 takes TOP whatever the third field holds, so "HS1 2 BOTH" passes there, while version
// 3 refuses BOTH. A via keepout has no record 2: its loops follow the header directly, and
// identifier and side keep their initial values. In QuotedSectionName the message quotes the
// header, yet the position is that of the next line, HS1. CommentForRecord2 shows the line without
// its '#'. The two BUG messages for a wrong keyword carry no position, so their posLine is empty.
INSTANTIATE_TEST_SUITE_P(
    Sections, OtherReadTest,
    ::testing::Values(
        Accept("QuotedIdentifierWithSpace", false, IDF3::VERSION_3, IDF3::UNIT_MM,
               Other(".OTHER_OUTLINE ECAD", "\"HEAT SINK\" 5 BOTTOM"), "HEAT SINK", 5.0,
               IDF3::LAYER_BOTTOM, 1),
        Accept("Version2TopWithoutSideField", false, IDF3::VERSION_2, IDF3::UNIT_MM,
               Other(".OTHER_OUTLINE", "HS1 2"), "HS1", 2.0, IDF3::LAYER_TOP, 1),
        Accept("Version2IgnoresAThirdField", false, IDF3::VERSION_2, IDF3::UNIT_MM,
               Other(".OTHER_OUTLINE", "HS1 2 BOTH"), "HS1", 2.0, IDF3::LAYER_TOP, 1),
        Accept("NegativeThicknessAsRead", false, IDF3::VERSION_3, IDF3::UNIT_MM,
               Other(".OTHER_OUTLINE MCAD", "X -1 TOP"), "X", -1.0, IDF3::LAYER_TOP, 1),
        Accept("ThouThickness", false, IDF3::VERSION_3, IDF3::UNIT_THOU,
               Other(".OTHER_OUTLINE MCAD", "X 100 top"), "X", 2.54, IDF3::LAYER_TOP, 1),
        Accept("EmptyQuotedIdentifierAndCutout", false, IDF3::VERSION_3, IDF3::UNIT_MM,
               Other(".OTHER_OUTLINE MCAD", "\"\" 1 TOP", std::string(LOOP) + CUTOUT), "", 1.0,
               IDF3::LAYER_TOP, 2),
        Accept("ViaKeepoutWithIndexOne", true, IDF3::VERSION_3, IDF3::UNIT_MM,
               ".VIA_KEEPOUT ECAD\n1 0 0 0\n1 10 0 0\n1 10 10 0\n1 0 0 0\n.END_VIA_KEEPOUT\n", "",
               0.0, IDF3::LAYER_INVALID, 1),
        Reject("SideBoth", false, Other(".OTHER_OUTLINE MCAD", "HS1 5 BOTH"),
               "OTHER_OUTLINE::readData(): \n* invalid outline: .OTHER_OUTLINE\n"
               "* violation: invalid side (must be TOP or BOTTOM only)\n"
               "* line: 'HS1 5 BOTH'\n* file position: {pos}",
               "HS1"),
        Reject("SideUnknown", false, Other(".OTHER_OUTLINE MCAD", "HS1 5 LEFT"),
               "OTHER_OUTLINE::readData(): \n* invalid outline: .OTHER_OUTLINE\n"
               "* violation: invalid side (must be TOP or BOTTOM only)\n"
               "* line: 'HS1 5 LEFT'\n* file position: {pos}",
               "HS1"),
        Reject("NoSide", false, Other(".OTHER_OUTLINE MCAD", "HS1 5"),
               "OTHER_OUTLINE::readData(): \n* invalid outline: .OTHER_OUTLINE\n"
               "* violation: no board side\n* line: 'HS1 5'\n* file position: {pos}",
               "HS1"),
        Reject("NoThickness", false, Other(".OTHER_OUTLINE MCAD", "\"HS 1\""),
               "OTHER_OUTLINE::readData(): \n* invalid outline: .OTHER_OUTLINE\n"
               "* violation: no thickness\n* line: '\"HS 1\"'\n* file position: {pos}",
               "\"HS 1\""),
        Reject("ThicknessNotNumeric", false, Other(".OTHER_OUTLINE MCAD", "HS1 thin TOP"),
               "OTHER_OUTLINE::readData(): \n* invalid outline: .OTHER_OUTLINE\n"
               "* violation: invalid thickness\n* line: 'HS1 thin TOP'\n* file position: {pos}",
               "HS1"),
        Reject("NoIdentifier", false, Other(".OTHER_OUTLINE MCAD", "\"HS1 5 TOP"),
               "OTHER_OUTLINE::readData(): \n* invalid outline: .OTHER_OUTLINE\n"
               "* violation: no outline identifier\n* line: '\"HS1 5 TOP'\n"
               "* file position: {pos}",
               "\"HS1"),
        Reject("CommentForRecord2", false, ".OTHER_OUTLINE MCAD\n#HS1 5 TOP\n",
               "OTHER_OUTLINE::readData(): \n* invalid outline: .OTHER_OUTLINE\n"
               "* violation: comment within .OTHER_OUTLINE section\n* line: 'HS1 5 TOP'\n"
               "* file position: {pos}",
               "#HS1"),
        Reject("PrematureEnd", false, ".OTHER_OUTLINE MCAD\n",
               "OTHER_OUTLINE::readData(): \n* invalid outline: .OTHER_OUTLINE\n"
               "* violation: premature end\n* file position: {pos}",
               ""),
        Reject("QuotedSectionName", false, Other("\".OTHER_OUTLINE\"", "HS1 5 TOP"),
               "OTHER_OUTLINE::readData(): \n* invalid outline: .OTHER_OUTLINE\n"
               "* violation: section names must not be in quotes\n"
               "* line: '\".OTHER_OUTLINE\"'\n* file position: {pos}",
               "HS1"),
        Reject("ViaKeywordForOtherOutline", false, Other(".VIA_KEEPOUT", "HS1 5 TOP"),
               "OTHER_OUTLINE::readData(): \n* invalid outline: .OTHER_OUTLINE\n"
               "* BUG: not an .OTHER outline\n",
               ""),
        Reject("OtherKeywordForViaKeepout", true, Other(".OTHER_OUTLINE", "HS1 5 TOP"),
               "OTHER_OUTLINE::readData(): \n* invalid outline: .VIA_KEEPOUT\n"
               "* BUG: not a .VIA_KEEPOUT outline\n",
               ""),
        Reject("ClosingLineWithMoreText", false,
               Other(".OTHER_OUTLINE MCAD", "HS1 5 TOP", LOOP, ".END_OTHER_OUTLINE x\n"),
               "OTHER_OUTLINE::readData(): \n* invalid outline: .OTHER_OUTLINE\n"
               "* violation: no .END_OTHER_OUTLINE found\n* file position: {pos}",
               ".END_OTHER_OUTLINE x"),
        Reject("ViaKeepoutClosedAsOtherOutline", true,
               std::string(".VIA_KEEPOUT ECAD\n") + LOOP + ".END_OTHER_OUTLINE\n",
               "OTHER_OUTLINE::readData(): \n* invalid outline: .VIA_KEEPOUT\n"
               "* violation: no .END_VIA_KEEPOUT found\n* file position: {pos}",
               ".END_OTHER_OUTLINE"),
        Reject("ViaKeepoutWithTwoLoops", true,
               std::string(".VIA_KEEPOUT ECAD\n") + LOOP + CUTOUT + ".END_VIA_KEEPOUT\n",
               "BOARD_OUTLINE::readOutlines(): \n* invalid outline: .VIA_KEEPOUT section may "
               "only have one outline\n* line: '1 2 2 0'\n* file position: {pos}",
               "1 2 2 0")),
    CaseName());

// A field's fault is tagged with the reader's own file, where the field is read, not with the
// file of the frame's helpers.
TEST(OtherRead, FieldFaultsTagTheReadersFile) {
    FakeBoard board;
    OTHER_OUTLINE other(&board);
    // The section can stop after record 2, because the bad thickness ends the reading before any
    // loop is needed.
    const ReadResult r =
        ReadSection(other, ".OTHER_OUTLINE MCAD\n\"HS1\" thick TOP\n", IDF3::VERSION_3);
    // Ends at the colon after the file name. What stands between it and the method name is not
    // compared, so edits that shift lines in the reader do not break the test.
    const std::string tag = "* utils/idftools/idf_outlines_other.cpp:";
    EXPECT_EQ(r.error.substr(0, tag.size()), tag) << r.error;
    EXPECT_NE(r.error.find(":OTHER_OUTLINE::readData(): \n* invalid outline: .OTHER_OUTLINE\n"
                           "* violation: invalid thickness\n"),
              std::string::npos)
        << r.error;
}

// A fresh outline has no usable side until one is read or set. The single loop flag is what
// separates the two kinds here, and it matches the refusal of a second loop in a via keepout.
TEST(OtherOutline, ConstructionValues) {
    FakeBoard board;
    OTHER_OUTLINE other(&board);
    EXPECT_EQ(other.GetOutlineType(), IDF3::OUTLINE_OTHER);
    EXPECT_FALSE(other.IsSingleLoop());
    EXPECT_EQ(other.GetSide(), IDF3::LAYER_INVALID);
    EXPECT_EQ(other.GetOutlineIdentifier(), "");
    VIA_KO_OUTLINE via(&board);
    EXPECT_EQ(via.GetOutlineType(), IDF3::OUTLINE_VIA_KEEPOUT);
    EXPECT_TRUE(via.IsSingleLoop());
    EXPECT_EQ(via.GetThickness(), 0.0);
}

TEST(OtherOutline, SetSideRefusesBothAndResetsTheSide) {
    FakeBoard board;
    OTHER_OUTLINE other(&board);
    // A valid side comes first, since a fresh outline already has LAYER_INVALID and the reset
    // below would otherwise go unnoticed.
    ASSERT_TRUE(other.SetSide(IDF3::LAYER_BOTTOM));
    EXPECT_FALSE(other.SetSide(IDF3::LAYER_BOTH));
    EXPECT_EQ(other.GetSide(), IDF3::LAYER_INVALID);
    // The 2 in the message is the numeric value of LAYER_BOTH, so renumbering LAYER_KIND would
    // change this text.
    EXPECT_EQ(FromMethod(other.GetError(), "OTHER_OUTLINE::SetSide"),
              "OTHER_OUTLINE::SetSide():\n* BUG: invalid side (2); must be one of TOP/BOTTOM\n"
              "* outline type: .OTHER_OUTLINE");
}

TEST(OtherOutline, SettersObeyTheOwnershipRule) {
    FakeBoard board(IDF3::CAD_ELECTRICAL);
    OTHER_OUTLINE other(&board);
    // The board is electrical and the section belongs to MCAD. Reading still succeeds, as the rule
    // stops only the later changes.
    ASSERT_TRUE(ReadSection(other, Other(".OTHER_OUTLINE MCAD", "HS1 5 TOP"), IDF3::VERSION_3).ok);
    EXPECT_FALSE(other.SetOutlineIdentifier("HS2"));
    EXPECT_FALSE(other.SetSide(IDF3::LAYER_BOTTOM));
    EXPECT_FALSE(other.Clear());
    // The refused calls must leave the data as read, including the refused Clear().
    EXPECT_EQ(other.GetOutlineIdentifier(), "HS1");
    EXPECT_EQ(other.GetSide(), IDF3::LAYER_TOP);
    // The error text is fetched after the three refusals and must be that of the last one,
    // Clear().
    EXPECT_NE(FromMethod(other.GetError(), "OTHER_OUTLINE::Clear").find("ownership violation"),
              std::string::npos);
}

// Clear() resets identifier, side, loops and comments but not the thickness. Code that reuses a
// cleared outline still sees the old value, here 5.
TEST(OtherOutline, ClearKeepsTheThickness) {
    FakeBoard board;
    OTHER_OUTLINE other(&board);
    ASSERT_TRUE(ReadSection(other, Other(".OTHER_OUTLINE ECAD", "HS1 5 TOP"), IDF3::VERSION_3).ok);
    other.AppendComment("c");
    EXPECT_TRUE(other.Clear());
    EXPECT_EQ(other.GetOutlineIdentifier(), "");
    EXPECT_EQ(other.GetSide(), IDF3::LAYER_INVALID);
    EXPECT_EQ(other.CountLoops(), 0u);
    EXPECT_TRUE(other.GetComments().empty());
    EXPECT_DOUBLE_EQ(other.GetThickness(), 5.0);
    // An empty identifier is valid for the setter, just as the reader accepts "" in record 2.
    EXPECT_TRUE(other.SetOutlineIdentifier(""));
}

// The identifier is written in quotes even though it was read without them, and lengths get five
// decimals. Comments go before the header, and a blank line follows the closing keyword.
TEST(OtherWrite, RecordTwoHoldsIdentifierThicknessAndSide) {
    FakeBoard board;
    OTHER_OUTLINE other(&board);
    ASSERT_TRUE(ReadSection(other, Other(".OTHER_OUTLINE ECAD", "HS1 2 TOP"), IDF3::VERSION_3).ok);
    other.AppendComment("heat sink");
    std::string text;
    ASSERT_EQ(WriteSection(other, text), "");
    EXPECT_EQ(text,
              "# heat sink\n.OTHER_OUTLINE ECAD\n\"HS1\" 2.00000 TOP\n"
              "0 0.00000 0.00000 0\n0 10.00000 0.00000 0\n0 10.00000 10.00000 0\n"
              "0 0.00000 10.00000 0\n0 0.00000 0.00000 0\n.END_OTHER_OUTLINE\n\n");
}

// Lets a test give the outline a side that its setter would refuse.
class OtherProbe : public OTHER_OUTLINE {
public:
    using OTHER_OUTLINE::OTHER_OUTLINE;
    // Writes the member directly, because SetSide(LAYER_BOTH) would fail and leave LAYER_INVALID,
    // so the writer would never meet the value 2.
    void ForceSide(IDF3::LAYER_KIND aSide) { side = aSide; }
};

TEST(OtherWrite, SideBothIsRefusedAfterThePartWritten) {
    FakeBoard board;
    OtherProbe other(&board);
    ASSERT_TRUE(ReadSection(other, Other(".OTHER_OUTLINE ECAD", "HS1 2 TOP"), IDF3::VERSION_3).ok);
    other.ForceSide(IDF3::LAYER_BOTH);
    std::string text;
    EXPECT_EQ(FromMethod(WriteSection(other, text), "OTHER_OUTLINE::writeData"),
              "OTHER_OUTLINE::writeData(): \n* invalid OTHER_OUTLINE side (neither top nor "
              "bottom): 2");
    // The side is checked only when its turn comes in record 2. By then the header, the identifier
    // and the thickness with its trailing space are in the output, so a caller that gets this
    // error holds an incomplete section.
    EXPECT_EQ(text, ".OTHER_OUTLINE ECAD\n\"HS1\" 2.00000 ");
}

// An outline without loops is skipped without an error, and its comment is dropped with it.
TEST(OtherWrite, NothingWithoutLoops) {
    FakeBoard board;
    OTHER_OUTLINE other(&board);
    other.AppendComment("lost");
    other.SetSide(IDF3::LAYER_TOP);
    std::string text;
    EXPECT_EQ(WriteSection(other, text), "");
    EXPECT_EQ(text, "");
}

TEST(OtherWrite, IdentifierWithADoubleQuoteIsRefused) {
    FakeBoard board;
    OTHER_OUTLINE other(&board);
    // A double quote inside an unquoted field is read as part of the identifier. It cannot be
    // written back, because the writer puts identifiers in quotes.
    ASSERT_TRUE(ReadSection(other, Other(".OTHER_OUTLINE ECAD", "H\"S 2 TOP"), IDF3::VERSION_3).ok);
    std::string text;
    EXPECT_NE(WriteSection(other, text).find("cannot write outline identifier"), std::string::npos);
    // Unlike a bad side, this fault is found before the header goes out, so nothing is written.
    EXPECT_EQ(text, "");
}

// Input for a read, write and read again. There is no version field, as both reads use version 3.
struct OtherTripCase {
    const char* name;
    bool via;
    IDF3::UNIT_KIND unit;
    std::string input;
};

class OtherRoundTripTest : public ::testing::TestWithParam<OtherTripCase> {};

TEST_P(OtherRoundTripTest, ReadsBackTheSameData) {
    const OtherTripCase& c = GetParam();
    FakeBoard board;
    // Both outlines must be of the same kind and unit, or the second would not take the first
    // one's text the same way.
    const auto make = [&]() -> std::unique_ptr<OTHER_OUTLINE> {
        std::unique_ptr<OTHER_OUTLINE> o = c.via ? std::make_unique<VIA_KO_OUTLINE>(&board)
                                                 : std::make_unique<OTHER_OUTLINE>(&board);
        o->SetUnit(c.unit);
        return o;
    };
    auto first = make();
    ASSERT_TRUE(ReadSection(*first, c.input, IDF3::VERSION_3).ok);
    std::string text;
    ASSERT_EQ(WriteSection(*first, text), "");
    auto second = make();
    const ReadResult r = ReadSection(*second, text, IDF3::VERSION_3);
    ASSERT_TRUE(r.ok) << r.error << "\n" << text;
    EXPECT_EQ(second->GetOutlineIdentifier(), first->GetOutlineIdentifier());
    // Wider than the tolerance for reading alone, because the value passes through text with
    // limited decimals. For example, 39.4 thou is 1.00076 mm.
    EXPECT_NEAR(second->GetThickness(), first->GetThickness(), 1e-3);
    EXPECT_EQ(second->GetSide(), first->GetSide());
    EXPECT_EQ(second->GetOwner(), first->GetOwner());
    // Must stop the test on a mismatch: the loop below advances a once for each loop of second and
    // would run past the end if first had fewer.
    ASSERT_EQ(second->CountLoops(), first->CountLoops());
    auto a = first->GetLoops().begin();
    // The lists hold pointers to loops, hence the double dereference. Loops are compared in order,
    // so a changed order fails too.
    for (const auto& loop : second->GetLoops()) EXPECT_TRUE(SameLoop(**a++, *loop, 2e-3));
}

// The first case covers a quoted identifier with a space, the thou unit and a cutout. The second
// runs up, right, down and back left, so clockwise, with a -90 degree arc and an UNOWNED header,
// so direction, the sign of the angle and the owner must survive the trip.
INSTANTIATE_TEST_SUITE_P(
    Sections, OtherRoundTripTest,
    ::testing::Values(OtherTripCase{"OtherWithCutoutInThou", false, IDF3::UNIT_THOU,
                                    Other(".OTHER_OUTLINE MCAD", "\"A B\" 39.4 BOTTOM",
                                          std::string(LOOP) + CUTOUT)},
                      OtherTripCase{
                          "ViaKeepoutClockwise", true, IDF3::UNIT_MM,
                          ".VIA_KEEPOUT UNOWNED\n0 0 0 0\n0 0 5 0\n0 5 5 -90\n0 5 0 0\n0 0 0 0\n"
                          ".END_VIA_KEEPOUT\n"}),
    CaseName());

}  // namespace
