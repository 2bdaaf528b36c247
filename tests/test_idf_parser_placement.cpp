// Placement records: designators, offsets of repeated designators, units, outlines.

#include <gtest/gtest.h>

#include <cmath>

#include "idf_parser_util.h"

using namespace parser_test;
using Access = IDF3_BOARD_TEST_ACCESS;

namespace {

// Messages are expected to begin with this name, including the ones for lines met between two
// placements.
const std::string METHOD = "IDF3_COMP_OUTLINE_DATA::readPlaceData";
// Most texts for Read end with this line. Without it the reader meets the end of the file and
// reports an error in place of a count.
const std::string END = ".END_PLACEMENT\n";

// A board model that knows outline G1_P1 and reads placements as a version 3 (or 2) file.
class Placement : public testing::Test {
protected:
    // Loading the library first matters twice: it supplies the outline the placements refer to,
    // and its header sets the version by which record 3 is read.
    explicit Placement(IDF3::CAD_KIND aCad = IDF3::CAD_ELECTRICAL) : board(aCad) {
        Access::ReadLibrary(board, std::string(LIB_HEADER) + ELECTRICAL_G1);
    }

    // Returns the number of placements read, which can exceed the number of components because
    // placements may share a designator. The stage is set back first, so that a change to
    // STAGE_PLACEMENT comes from this call. With aNoSubstitute a missing outline gets no
    // placeholder.
    int Read(const std::string& aText, bool aNoSubstitute = false) {
        state = IDF3::STAGE_OUTLINE;
        return Access::ReadPlacements(board, aText, state, aNoSubstitute);
    }

    // No end line is added to the text, so the caller's text must fail by itself. Warnings are
    // dropped, and the result starts at the method name.
    std::string ErrorReading(const std::string& aText) {
        std::string error;
        WarningsOf([&] { error = ErrorOf([&] { Read(aText); }); });
        return FromMethod(error, METHOD);
    }

    // Gives nullptr for an unknown designator where at() would throw. The board owns the
    // component; the pointer must not be used after the component is removed.
    const IDF3_COMPONENT* Component(const std::string& aRefDes) const {
        auto it = board.GetComponents().find(aRefDes);
        return it == board.GetComponents().end() ? nullptr : it->second.get();
    }

    IDF3_BOARD board;
    IDF3::READ_STAGE state = IDF3::STAGE_OUTLINE;
};

TEST_F(Placement, EndLineAloneGivesNoComponents) {
    EXPECT_EQ(Read(END), 0);
    EXPECT_EQ(state, IDF3::STAGE_PLACEMENT);
    EXPECT_TRUE(board.GetComponents().empty());
}

// The end keyword is matched without regard to case, and text after it on the line is ignored.
TEST_F(Placement, EndLineInLowerCaseEndsTheSection) {
    EXPECT_EQ(Read(".end_placement extra\n"), 0);
    EXPECT_EQ(state, IDF3::STAGE_PLACEMENT);
}

TEST_F(Placement, QuotedEndKeywordIsAGeometryName) {
    // The quoted name is an ordinary geometry name; the record then lacks its part name.
    EXPECT_EQ(ErrorReading("\".END_PLACEMENT\"\n"),
              METHOD +
                  "(): invalid IDF file\n* violation: no PART NAME in PLACEMENT RECORD2\n"
                  "* line: '\".END_PLACEMENT\"'\n* file position: 0");
}

// The first placement of a designator sets the component's position, angle and side. Its outline
// then sits exactly there, so the X, Y and angle offsets are zero and only the height, 0.5, is
// kept with the outline.
TEST_F(Placement, FirstPlacementDefinesTheComponent) {
    EXPECT_EQ(Read("G1 P1 R1\n10 20 0.5 45 TOP PLACED\n" + END), 1);

    const IDF3_COMPONENT* r1 = Component("R1");
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(r1->GetRefDes(), "R1");
    EXPECT_EQ(r1->GetPlacement(), IDF3::PLACEMENT_PLACED);

    double x, y, angle;
    IDF3::LAYER_KIND side;
    ASSERT_TRUE(r1->GetPosition(x, y, angle, side));
    EXPECT_DOUBLE_EQ(x, 10.0);
    EXPECT_DOUBLE_EQ(y, 20.0);
    EXPECT_DOUBLE_EQ(angle, 45.0);
    EXPECT_EQ(side, IDF3::LAYER_TOP);

    ASSERT_EQ(r1->GetPlacedOutlines().size(), 1u);
    const IDF3_COMP_OUTLINE_DATA* data = r1->GetPlacedOutlines().front().get();
    double xo, yo, zo, ao;
    data->GetOffsets(xo, yo, zo, ao);
    EXPECT_EQ(xo, 0.0);
    EXPECT_EQ(yo, 0.0);
    EXPECT_DOUBLE_EQ(zo, 0.5);
    EXPECT_EQ(ao, 0.0);
    EXPECT_EQ(data->GetCompOutline(), board.FindCompOutline("G1_P1"));
    // The placed outline points back to its component, while the outline definition stays in the
    // board and is shared. Each placement adds one reference to it.
    EXPECT_EQ(data->GetParent(), r1);
    EXPECT_EQ(board.FindCompOutline("G1_P1")->GetRefCount(), 1);
}

// Later placements are stored relative to the first: X 12 - 10 = 2, Y 19 - 20 = -1, angle 120 - 30
// = 90. Both records are on the bottom, which shows that the X offset is a plain difference there,
// with no mirroring.
TEST_F(Placement, RepeatedDesignatorAddsOutlinesWithOffsets) {
    EXPECT_EQ(Read("G1 P1 R1\n10 20 0 30 BOTTOM PLACED\n"
                   "G1 P1 R1\n12 19 1.5 120 BOTTOM PLACED\n" +
                   END),
              2);

    ASSERT_EQ(board.GetComponents().size(), 1u);
    const IDF3_COMPONENT* r1 = Component("R1");
    ASSERT_EQ(r1->GetPlacedOutlines().size(), 2u);

    double xo, yo, zo, ao;
    r1->GetPlacedOutlines().back()->GetOffsets(xo, yo, zo, ao);
    EXPECT_DOUBLE_EQ(xo, 2.0);
    EXPECT_DOUBLE_EQ(yo, -1.0);
    // Heights are never relative: each outline keeps its own.
    EXPECT_DOUBLE_EQ(zo, 1.5);
    EXPECT_DOUBLE_EQ(ao, 90.0);
    EXPECT_EQ(board.FindCompOutline("G1_P1")->GetRefCount(), 2);
}

// NOREFDES is recognised in either case and stands for no designator at all. Each such placement
// gets a name from the board's counter, so two of them do not merge as a repeated designator
// would.
TEST_F(Placement, NoRefDesPlacementsBecomeComponentsOfTheirOwn) {
    EXPECT_EQ(
        Read("G1 P1 NOREFDES\n0 0 0 0 TOP PLACED\nG1 P1 norefdes\n5 0 0 0 TOP PLACED\n" + END), 2);

    EXPECT_NE(Component("NOREFDESn0"), nullptr);
    EXPECT_NE(Component("NOREFDESn1"), nullptr);
    EXPECT_EQ(Access::NoRefDesCounter(board), 2);
}

// The file itself uses NOREFDESn0, the first name the counter would give, so the generated name
// has to move on to NOREFDESn1. The two sides differ only to tell the components apart.
TEST_F(Placement, GeneratedDesignatorSkipsANameTheFileUses) {
    EXPECT_EQ(
        Read("G1 P1 NOREFDESn0\n0 0 0 0 TOP PLACED\nG1 P1 NOREFDES\n5 0 0 0 BOTTOM PLACED\n" + END),
        2);

    ASSERT_EQ(board.GetComponents().size(), 2u);
    EXPECT_EQ(Component("NOREFDESn0")->GetSide(), IDF3::LAYER_TOP);
    ASSERT_NE(Component("NOREFDESn1"), nullptr);
    EXPECT_EQ(Component("NOREFDESn1")->GetSide(), IDF3::LAYER_BOTTOM);
}

TEST_F(Placement, MissingOutlineIsSubstitutedWithAWarning) {
    std::string warnings = WarningsOf(
        [&] { Read("G9 P9 U1\n0 0 0 0 TOP PLACED\nG9 P9 U2\n0 0 0 0 TOP PLACED\n" + END); });

    const std::string report = METHOD +
                               "(): MISSING OUTLINE\n* GeomName( G9 ), PartName( P9 )\n"
                               "* Substituting default outline.\n";
    // The second placement finds the placeholder under the UID: one report per outline.
    EXPECT_EQ(CountOf(warnings, report), 1) << warnings;

    // Both placements share one placeholder, stored under the outline's UID.
    IDF3_COMP_OUTLINE* placeholder = board.FindCompOutline("G9_P9");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->GetRefCount(), 2);
    EXPECT_EQ(Component("U1")->GetPlacedOutlines().front()->GetCompOutline(), placeholder);
    EXPECT_EQ(Component("U2")->GetPlacedOutlines().front()->GetCompOutline(), placeholder);
    // The default outline is 5 mm high.
    EXPECT_DOUBLE_EQ(placeholder->GetThickness(), 5.0);
}

// Without substitution the component and its placed outline still exist, but the outline pointer
// is null and nothing is reported. Code that walks the placed outlines must allow for that null.
TEST_F(Placement, MissingOutlineWithoutSubstitutionLeavesNoOutline) {
    std::string warnings =
        WarningsOf([&] { EXPECT_EQ(Read("G9 P9 U1\n0 0 0 0 TOP PLACED\n" + END, true), 1); });

    EXPECT_EQ(warnings, "");
    EXPECT_EQ(board.FindCompOutline("G9_P9"), nullptr);
    ASSERT_EQ(Component("U1")->GetPlacedOutlines().size(), 1u);
    EXPECT_EQ(Component("U1")->GetPlacedOutlines().front()->GetCompOutline(), nullptr);
}

// Two empty names still need a key to be stored under, so fixed words take their place before the
// outline is looked up and created.
TEST_F(Placement, EmptyNamesGetTheNoGeomNoPartPlaceholder) {
    WarningsOf([&] { Read("\"\" \"\" U1\n0 0 0 0 TOP PLACED\n" + END); });

    IDF3_COMP_OUTLINE* placeholder = board.FindCompOutline("NOGEOM_NOPART");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->GetGeomName(), "NOGEOM");
    EXPECT_EQ(placeholder->GetPartName(), "NOPART");
}

// The holes come first and create U7 before it has a position. The later placement must fill in
// that same component: the two holes stay, and the position comes from record 3, not from a hole.
TEST_F(Placement, HolesBeforeThePlacementKeepTheirComponent) {
    Access::ReadBoard(board, std::string(HEADER_V3_MM) + BOARD_OUTLINE_SECTION +
                                 ".DRILLED_HOLES\n0.8 5 5 PTH U7 PIN ECAD\n"
                                 "0.8 7 5 PTH U7 PIN ECAD\n.END_DRILLED_HOLES\n"
                                 ".PLACEMENT\nG1 P1 U7\n6 5 0 0 TOP ECAD\n.END_PLACEMENT\n");

    const IDF3_COMPONENT* u7 = Component("U7");
    ASSERT_NE(u7, nullptr);
    EXPECT_EQ(u7->GetDrills().size(), 2u);
    EXPECT_EQ(u7->GetPlacedOutlines().size(), 1u);
    EXPECT_EQ(u7->GetPlacement(), IDF3::PLACEMENT_ECAD);

    double x, y, angle;
    IDF3::LAYER_KIND side;
    ASSERT_TRUE(u7->GetPosition(x, y, angle, side));
    EXPECT_DOUBLE_EQ(x, 6.0);
    EXPECT_DOUBLE_EQ(y, 5.0);
}

// Position 28 is the start of the comment line: 9 bytes for record 2 and 19 for record 3. The
// message shows the line without its comment sign.
TEST_F(Placement, CommentsBetweenPlacementsAreRefused) {
    EXPECT_EQ(ErrorReading("G1 P1 R1\n0 0 0 0 TOP PLACED\n# next\nG1 P1 R2\n"),
              METHOD +
                  "(): invalid IDF file\n* violation: comment within PLACEMENT section\n"
                  "* line: 'next'\n* file position: 28");
}

struct ErrorCase {
    const char* name;
    std::string text;
    std::string message;  // after "(): "
};

// Placement already derives from testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in a second testing::Test base.
class PlacementError : public Placement, public testing::WithParamInterface<ErrorCase> {};

TEST_P(PlacementError, IsRefusedWithItsText) {
    EXPECT_EQ(ErrorReading(GetParam().text), METHOD + "(): " + GetParam().message);
}

// The two closing lines shared by most messages. aPos is the byte where the refused record starts,
// 0 for record 2 and 9 for record 3 in the table. For a comment, aLine is the text without its
// sign.
std::string Echo(const std::string& aLine, int aPos) {
    return "* line: '" + aLine + "'\n* file position: " + std::to_string(aPos);
}

const std::string INVALID = "invalid IDF file\n";
const std::string REC2 = "G1 P1 R1\n";  // 9 bytes: record 3 starts at 9

// Each case goes wrong at one field while the fields before it are valid, in the order the records
// are read: names, designator, X, Y, Z, rotation, side, status. Texts where no line could be read
// have a position but no echoed line. A record 3 without a line feed counts as unreadable too.
// Only the Z messages say IDFv3, as version 2 records have no Z. FIXED is a version 2 status and
// is refused here.
const ErrorCase ERRORS[] = {
    {"EndOfFileBeforeEndLine", "",
     INVALID + "* violation: could not read PLACEMENT section\n"
               "* file position: 0"},
    {"CommentAsRecord2", "# c\n",
     INVALID + "* violation: comment within PLACEMENT section\n" + Echo("c", 0)},
    {"NoPartName", "G1\n",
     INVALID + "* violation: no PART NAME in PLACEMENT RECORD2\n" + Echo("G1", 0)},
    {"NoRefDes", "G1 P1\n",
     INVALID + "* violation: no REFDES in PLACEMENT RECORD2\n" + Echo("G1 P1", 0)},
    {"BoardRefDes", "G1 P1 board\n",
     "UNSUPPORTED FEATURE\n* RefDes is 'BOARD', indicating this "
     "is a PANEL FILE (not supported)\n" +
         Echo("G1 P1 board", 0)},
    {"PanelRefDes", "G1 P1 PANEL\n",
     INVALID +
         "* violation: RefDes in PLACEMENT RECORD2 is "
         "'PANEL'\n" +
         Echo("G1 P1 PANEL", 0)},
    {"EmptyRefDes", "G1 P1 \"\"\n",
     INVALID +
         "* violation: empty RefDes string in PLACEMENT "
         "RECORD2\n" +
         Echo("G1 P1 \"\"", 0)},
    {"EndOfFileAfterRecord2", REC2,
     INVALID + "* problems reading PLACEMENT SECTION, RECORD "
               "3\n* file position: 9"},
    {"Record3WithoutLineFeed", REC2 + "0 0 0 0 TOP PLACED",
     INVALID + "* problems reading PLACEMENT SECTION, RECORD 3\n* file position: 9"},
    {"CommentAsRecord3", REC2 + "#0 0 0 0 TOP PLACED\n",
     INVALID + "* violation: comment within PLACEMENT section\n" + Echo("0 0 0 0 TOP PLACED", 9)},
    {"QuotedX", REC2 + "\"1\" 0 0 0 TOP PLACED\n",
     INVALID + "* violation: X value must not be in quotes (PLACEMENT RECORD 3)\n" +
         Echo("\"1\" 0 0 0 TOP PLACED", 9)},
    {"XNotNumeric", REC2 + "x1 0 0 0 TOP PLACED\n",
     INVALID + "* violation: X value is not numeric (PLACEMENT RECORD 3)\n" +
         Echo("x1 0 0 0 TOP PLACED", 9)},
    {"NoY", REC2 + "1\n",
     INVALID + "* violation: no Y value (PLACEMENT RECORD 3)\n" + Echo("1", 9)},
    {"YNotNumeric", REC2 + "1 y 0 0 TOP PLACED\n",
     INVALID + "* violation: Y value is not numeric (PLACEMENT RECORD 3)\n" +
         Echo("1 y 0 0 TOP PLACED", 9)},
    {"NoZInVersion3", REC2 + "1 2\n",
     "invalid IDFv3 file\n* violation: no Z value (PLACEMENT "
     "RECORD 3)\n" +
         Echo("1 2", 9)},
    {"ZNotNumeric", REC2 + "1 2 z 0 TOP PLACED\n",
     "invalid IDFv3 file\n* violation: Z value is not numeric (PLACEMENT RECORD 3)\n" +
         Echo("1 2 z 0 TOP PLACED", 9)},
    {"NoRotation", REC2 + "1 2 0\n",
     INVALID + "* violation: no rotation value (PLACEMENT RECORD 3)\n" + Echo("1 2 0", 9)},
    {"RotationNotNumeric", REC2 + "1 2 0 r TOP PLACED\n",
     INVALID + "* violation: rotation value is not numeric (PLACEMENT RECORD 3)\n" +
         Echo("1 2 0 r TOP PLACED", 9)},
    {"NoSide", REC2 + "1 2 0 0\n",
     INVALID + "* violation: no SIDE value (PLACEMENT RECORD 3)\n" + Echo("1 2 0 0", 9)},
    {"BothSides", REC2 + "1 2 0 0 BOTH PLACED\n",
     INVALID +
         "* violation: invalid SIDE value in PLACEMENT RECORD 3 ('BOTH'); must be one of "
         "TOP/BOTTOM\n" +
         Echo("1 2 0 0 BOTH PLACED", 9)},
    {"NoStatus", REC2 + "1 2 0 0 TOP\n",
     INVALID + "* violation: no PLACEMENT value in PLACEMENT RECORD 3\n" + Echo("1 2 0 0 TOP", 9)},
    {"FixedInVersion3", REC2 + "1 2 0 0 TOP FIXED\n",
     INVALID + "* violation: invalid PLACEMENT value ('FIXED') in PLACEMENT RECORD 3\n" +
         Echo("1 2 0 0 TOP FIXED", 9)},
    // A number is the whole field.
    {"XWithUnit", REC2 + "1mm 2 0 90 TOP PLACED\n",
     INVALID + "* violation: X value is not numeric (PLACEMENT RECORD 3)\n" +
         Echo("1mm 2 0 90 TOP PLACED", 9)},
    {"YDecimalComma", REC2 + "1 62,5 0 0 TOP PLACED\n",
     INVALID + "* violation: Y value is not numeric (PLACEMENT RECORD 3)\n" +
         Echo("1 62,5 0 0 TOP PLACED", 9)},
    {"ZHexadecimal", REC2 + "1 2 0x10 0 TOP PLACED\n",
     "invalid IDFv3 file\n* violation: Z value is not numeric (PLACEMENT RECORD 3)\n" +
         Echo("1 2 0x10 0 TOP PLACED", 9)},
    {"RotationTwoPoints", REC2 + "1 2 0 1.2.3 TOP PLACED\n",
     INVALID + "* violation: rotation value is not numeric (PLACEMENT RECORD 3)\n" +
         Echo("1 2 0 1.2.3 TOP PLACED", 9)},
};

INSTANTIATE_TEST_SUITE_P(Records, PlacementError, testing::ValuesIn(ERRORS), CaseName());

// A leading plus, a point with no digits after or before it, and an exponent in either case are
// all valid: "-2." is -2 and "9E1" is 90. Side and status are matched without regard to case.
TEST_F(Placement, SignsPointsAndExponentsAreNumbers) {
    EXPECT_EQ(Read("G1 P1 R1\n+1.5 -2. .5e1 9E1 top placed\n" + END), 1);
    double x, y, angle;
    IDF3::LAYER_KIND side;
    ASSERT_TRUE(Component("R1")->GetPosition(x, y, angle, side));
    EXPECT_DOUBLE_EQ(x, 1.5);
    EXPECT_DOUBLE_EQ(y, -2.0);
    EXPECT_DOUBLE_EQ(angle, 90.0);
    EXPECT_DOUBLE_EQ(Component("R1")->GetPlacedOutlines().front()->GetCompOutline() ? 5.0 : 0.0,
                     5.0);
}

// Real exports name several fiducials "U?", on both sides: each placement on the other side
// (or with another status) becomes a component of its own, named after the first free counter.
TEST_F(Placement, DesignatorOnTheOtherSideBecomesAComponentOfItsOwn) {
    std::string warnings = WarningsOf([&] {
        EXPECT_EQ(Read("G1 P1 U?\n10 10 0 0 TOP PLACED\n"
                       "G1 P1 U?\n20 10 0 0 BOTTOM PLACED\n"
                       "G1 P1 U?\n30 10 0 0 TOP PLACED\n"
                       "G1 P1 U?\n40 10 0 0 BOTTOM PLACED\n"
                       "G1 P1 U?\n50 10 0 0 TOP UNPLACED\n" +
                       END),
                  5);
    });

    ASSERT_EQ(board.GetComponents().size(), 4u);
    // The same side keeps today's rule: one component, the later placement as offsets.
    const IDF3_COMPONENT* first = Component("U?");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->GetPlacedOutlines().size(), 2u);
    double xo, yo, zo, ao;
    first->GetPlacedOutlines().back()->GetOffsets(xo, yo, zo, ao);
    // The third record has X 30 and the first has 10, so the offset is 20.
    EXPECT_DOUBLE_EQ(xo, 20.0);

    const struct {
        const char* refdes;
        double x;
        IDF3::LAYER_KIND side;
        IDF3::PLACEMENT_KIND status;
    } split[] = {{"U?_2", 20, IDF3::LAYER_BOTTOM, IDF3::PLACEMENT_PLACED},
                 {"U?_3", 40, IDF3::LAYER_BOTTOM, IDF3::PLACEMENT_PLACED},
                 {"U?_4", 50, IDF3::LAYER_TOP, IDF3::PLACEMENT_UNPLACED}};
    for (const auto& expected : split) {
        const IDF3_COMPONENT* c = Component(expected.refdes);
        ASSERT_NE(c, nullptr) << expected.refdes;
        double x, y, angle;
        IDF3::LAYER_KIND side;
        ASSERT_TRUE(c->GetPosition(x, y, angle, side));
        EXPECT_DOUBLE_EQ(x, expected.x);
        EXPECT_EQ(side, expected.side);
        EXPECT_EQ(c->GetPlacement(), expected.status);
        EXPECT_EQ(c->GetPlacedOutlines().size(), 1u);
    }

    // One warning for each split placement; the third record, which joins the first component,
    // gives none.
    EXPECT_EQ(CountOf(warnings, "* WARNING: "), 3) << warnings;
    // Position 39 is record 3 of the second placement, the line that holds the side and the
    // status: 9 + 21 bytes for the first placement and 9 for the second record 2.
    EXPECT_NE(
        warnings.find(METHOD + "(): invalid IDF file\n* WARNING: 'U?' names a component on TOP "
                               "(PLACED); this placement on BOTTOM (PLACED) becomes component "
                               "'U?_2'\n* line: '20 10 0 0 BOTTOM PLACED'\n* file position: 39\n"),
        std::string::npos)
        << warnings;
    EXPECT_NE(warnings.find("this placement on TOP (UNPLACED) becomes component 'U?_4'\n"),
              std::string::npos)
        << warnings;
    // Splitting does not change the counting: five placements hold five references to the one
    // outline.
    EXPECT_EQ(board.FindCompOutline("G1_P1")->GetRefCount(), 5);
}

// Holes are tied to a designator before any side is known, so the hole of "U?" stays with the
// component of the plain name, and the split component has none.
TEST_F(Placement, SplitDesignatorSkipsNamesInUseAndHolesStayWithTheFirst) {
    Access::ReadBoard(board, std::string(HEADER_V3_MM) + BOARD_OUTLINE_SECTION +
                                 ".DRILLED_HOLES\n0.8 5 5 PTH U? PIN ECAD\n"
                                 "0.8 7 5 PTH U?_2 PIN ECAD\n.END_DRILLED_HOLES\n"
                                 ".PLACEMENT\nG1 P1 U?\n6 5 0 0 TOP PLACED\n"
                                 "G1 P1 U?\n8 5 0 0 BOTTOM PLACED\n.END_PLACEMENT\n");

    ASSERT_NE(Component("U?"), nullptr);
    EXPECT_EQ(Component("U?")->GetDrills().size(), 1u);
    // "U?_2" names the component of a hole already: the placement takes the next counter.
    ASSERT_NE(Component("U?_3"), nullptr);
    EXPECT_EQ(Component("U?_3")->GetSide(), IDF3::LAYER_BOTTOM);
    EXPECT_TRUE(Component("U?_3")->GetDrills().empty());
    // The component made by the hole is left as it was, still without a position.
    EXPECT_FALSE(Component("U?_2")->HasPosition());
}

// Only X is tested for quotes; the fields after it are taken with or without them.
TEST_F(Placement, QuotesAroundTheFieldsAfterXAreAccepted) {
    EXPECT_EQ(Read("G1 P1 R1\n1 \"2\" \"0.5\" \"90\" \"TOP\" \"PLACED\"\n" + END), 1);
    double x, y, angle;
    IDF3::LAYER_KIND side;
    ASSERT_TRUE(Component("R1")->GetPosition(x, y, angle, side));
    EXPECT_DOUBLE_EQ(y, 2.0);
    EXPECT_DOUBLE_EQ(angle, 90.0);
    EXPECT_EQ(side, IDF3::LAYER_TOP);
    EXPECT_EQ(Component("R1")->GetPlacement(), IDF3::PLACEMENT_PLACED);
}

// The status is the last field of record 3, so everything before it has been read when the record
// fails. Neither a component nor a reference to the outline may remain, or the counts would name a
// placement that does not exist.
TEST_F(Placement, FailedPlacementLeavesNothingOfItself) {
    WarningsOf([&] { ErrorOf([&] { Read("G1 P1 R1\n1 2 0 0 TOP BOGUS\n"); }); });
    EXPECT_TRUE(board.GetComponents().empty());
    EXPECT_EQ(board.FindCompOutline("G1_P1")->GetRefCount(), 0);
}

// Exporters that swap the part number and the geometry name, or write a part name of their
// own: the library outline the placement means, found by looser rules, each with a warning.
std::string Outline(const std::string& aNames) {
    return ".ELECTRICAL\n" + aNames +
           " MM 2.0\n0 0 0 0\n0 1 0 0\n0 1 1 0\n0 0 1 0\n0 0 0 0\n.END_ELECTRICAL\n";
}

// The names are chosen to make the rules compete. A B and B C let the swapped pair and the
// geometry match point to different outlines, SOLO occurs once, 8FP has a longer neighbour 8FP_2,
// and DUP names two outlines, so it cannot decide between them.
const std::string LOOKUP_LIBRARY = std::string(LIB_HEADER) + Outline("A B") + Outline("B C") +
                                   Outline("SOLO Q") + Outline("8FP 8FP") + Outline("8FP_2 8FP") +
                                   Outline("DUP X") + Outline("DUP Y");

struct LookupCase {
    const char* name;
    const char* names;    // record 2 without the designator
    const char* outline;  // the UID placed; the placeholder's for none
    const char* rule;     // the warning's rule; nullptr for no fallback warning
};

class PlacementLookup : public testing::TestWithParam<LookupCase> {};

// The same pair is placed twice. The second placement must reach the same outline as the first
// without a second report, whether a looser rule or a placeholder served the first.
TEST_P(PlacementLookup, FindsTheOutlineMeantOrThePlaceholder) {
    const LookupCase& c = GetParam();
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    Access::ReadLibrary(board, LOOKUP_LIBRARY);
    IDF3::READ_STAGE state = IDF3::STAGE_OUTLINE;
    const std::string names = c.names;
    const std::string warnings = WarningsOf([&] {
        Access::ReadPlacements(
            board, names + " U1\n0 0 0 0 TOP PLACED\n" + names + " U2\n5 0 0 0 TOP PLACED\n" + END,
            state);
    });

    IDF3_COMP_OUTLINE* placed = board.FindCompOutline(c.outline);
    ASSERT_NE(placed, nullptr) << warnings;
    for (const char* refdes : {"U1", "U2"})
        EXPECT_EQ(board.GetComponents().at(refdes)->GetPlacedOutlines().front()->GetCompOutline(),
                  placed);
    // Both placements must count on the outline actually used, even though the names in the file
    // may be different ones.
    EXPECT_EQ(placed->GetRefCount(), 2);
    // One warning per pair, whichever way it went.
    EXPECT_EQ(CountOf(warnings, "* WARNING: no library outline for"), c.rule ? 1 : 0) << warnings;
    // A pair gets either the fallback warning or the missing report. An exact match gets neither.
    EXPECT_EQ(CountOf(warnings, "MISSING OUTLINE"), placed->IsPlaceholder() ? 1 : 0) << warnings;
    if (c.rule) {
        EXPECT_EQ(CountOf(warnings, std::string("; ") + c.rule + ": '" + placed->GetGeomName() +
                                        "' '" + placed->GetPartName() + "'\n"),
                  1)
            << warnings;
    }
}

// The order of the rules shows in the results: exact pair, swapped pair, then geometry name alone,
// then the part field taken as a geometry name. The last two apply only if a single outline has
// that geometry. DUP has two, so "DUP Z" and "Z DUP" end with a placeholder under the UID of the
// names as written, such as DUP_Z.
const LookupCase LOOKUP_CASES[] = {
    {"PairInTheLibrary", "A B", "A_B", nullptr},
    // Swapped comes first: geometry B alone would give B C.
    {"Swapped", "B A", "A_B", "matched with geometry and part swapped"},
    {"GeometryOnly", "SOLO Z", "SOLO_Q", "matched by geometry name only"},
    // 8FP_2 begins like 8FP but is another geometry.
    {"PartFieldIsTheGeometry", "827-3762-010 8FP", "8FP_8FP",
     "matched by geometry name only, with geometry and part swapped"},
    {"GeometryOfTwoOutlines", "DUP Z", "DUP_Z", nullptr},
    {"PartFieldIsTheGeometryOfTwo", "Z DUP", "Z_DUP", nullptr},
    {"NothingLikeIt", "Z W", "Z_W", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Rules, PlacementLookup, testing::ValuesIn(LOOKUP_CASES), CaseName());

// The warning echoes record 2, where the names are, not record 3. Position 26 is 7 bytes for "A B
// R1" and 19 for its record 3. The first pair is in the library and adds no text.
TEST(PlacementLookupWarning, NamesThePairTheRuleAndTheLine) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    Access::ReadLibrary(board, LOOKUP_LIBRARY);
    IDF3::READ_STAGE state = IDF3::STAGE_OUTLINE;
    const std::string warnings = WarningsOf([&] {
        Access::ReadPlacements(board,
                               "A B R1\n0 0 0 0 TOP PLACED\n827-3762-010 8FP U1\n" +
                                   std::string("0 0 0 0 TOP PLACED\n") + END,
                               state);
    });
    EXPECT_EQ(FromMethod(warnings, METHOD),
              METHOD +
                  "(): invalid IDF file\n* WARNING: no library outline for GeomName( "
                  "827-3762-010 ), PartName( 8FP ); matched by geometry name only, with geometry "
                  "and part swapped: '8FP' '8FP'\n* line: '827-3762-010 8FP U1'\n"
                  "* file position: 26\n");
}

// Without substitution the looser rules still apply: they find real library outlines.
TEST(PlacementLookupWarning, WithoutSubstitutionSwappedPairsStillMatch) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    Access::ReadLibrary(board, LOOKUP_LIBRARY);
    IDF3::READ_STAGE state = IDF3::STAGE_OUTLINE;
    const std::string warnings = WarningsOf([&] {
        Access::ReadPlacements(
            board, "B A U1\n0 0 0 0 TOP PLACED\nZ W U2\n0 0 0 0 TOP PLACED\n" + END, state, true);
    });
    EXPECT_EQ(board.GetComponents().at("U1")->GetPlacedOutlines().front()->GetCompOutline(),
              board.FindCompOutline("A_B"));
    EXPECT_EQ(board.GetComponents().at("U2")->GetPlacedOutlines().front()->GetCompOutline(),
              nullptr);
    EXPECT_EQ(CountOf(warnings, "matched with geometry and part swapped"), 1) << warnings;
}

// A placeholder is no library outline: no rule matches one.
TEST(PlacementLookupWarning, PlaceholdersAreNeverMatched) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    Access::ReadLibrary(board, LOOKUP_LIBRARY);
    IDF3::READ_STAGE state = IDF3::STAGE_OUTLINE;
    const std::string warnings = WarningsOf([&] {
        Access::ReadPlacements(board,
                               "Q9 P9 U1\n0 0 0 0 TOP PLACED\nP9 Q9 U2\n0 0 0 0 TOP PLACED\n"
                               "Q9 Z U3\n0 0 0 0 TOP PLACED\n" +
                                   END,
                               state);
    });
    EXPECT_EQ(CountOf(warnings, "MISSING OUTLINE"), 3) << warnings;
    EXPECT_EQ(CountOf(warnings, "* WARNING: no library outline for"), 0) << warnings;
    EXPECT_TRUE(board.FindCompOutline("P9_Q9")->IsPlaceholder());
    EXPECT_TRUE(board.FindCompOutline("Q9_Z")->IsPlaceholder());
}

// Calls the reader directly on an object without a board, since the access helper takes a board.
// The null reference is refused with a message marked as a programming error.
TEST(PlacementNoBoard, IsRefused) {
    IDF3_COMP_OUTLINE_DATA scratch;
    std::istringstream in("G1 P1 R1\n0 0 0 0 TOP PLACED\n");
    IDF3::READ_STAGE state = IDF3::STAGE_OUTLINE;
    std::string error =
        ErrorOf([&] { scratch.readPlaceData(in, &state, nullptr, IDF3::VERSION_3, false); });

    EXPECT_EQ(FromMethod(error, METHOD),
              METHOD + "(): \n* BUG: invoked with no reference to the parent IDF_BOARD");
}

// The header decides both the unit and the version, so record3 must have the fields of that
// version: with Z in version 3, without it in version 2.
struct UnitCase {
    const char* name;
    const char* header;
    const char* record3;
    double x;  // millimetres
    double z;
};

class PlacementUnits : public testing::TestWithParam<UnitCase> {};

TEST_P(PlacementUnits, PositionsAreMillimetres) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    Access::ReadBoardHeader(board, GetParam().header);
    IDF3::READ_STAGE state = IDF3::STAGE_OUTLINE;
    WarningsOf([&] {
        // No library is loaded, so G P has no outline. Passing true for the last argument keeps a
        // placeholder out of a test that is only about numbers.
        Access::ReadPlacements(board,
                               std::string("G P R1\n") + GetParam().record3 + "\n.END_PLACEMENT\n",
                               state, true);
    });

    const IDF3_COMPONENT* r1 = board.GetComponents().at("R1").get();
    double x, y, angle, xo, yo, zo, ao;
    IDF3::LAYER_KIND side;
    ASSERT_TRUE(r1->GetPosition(x, y, angle, side));
    r1->GetPlacedOutlines().front()->GetOffsets(xo, yo, zo, ao);
    // The tolerance only covers the rounding of the unit conversion.
    EXPECT_NEAR(x, GetParam().x, 1e-12);
    EXPECT_NEAR(zo, GetParam().z, 1e-12);
    // Angles are never converted.
    EXPECT_DOUBLE_EQ(angle, 30.0);
}

// Worked values: 1000 thou is 1000 x 0.0254 = 25.4 mm, and 80000 units of ten nanometres is 80000
// x 0.00001 = 0.8 mm. The version 2 records go from Y straight to the rotation, so their height is
// 0.
const UnitCase UNITS[] = {
    {"Millimetres", HEADER_V3_MM, "1000 0 100 30 TOP PLACED", 1000.0, 100.0},
    {"Thou", HEADER_V3_THOU, "1000 0 100 30 TOP PLACED", 25.4, 2.54},
    {"TenNanometres", HEADER_V2_TNM, "80000 0 30 TOP PLACED", 0.8, 0.0},
    {"Version2HasNoZ", HEADER_V2_MM, "5 0 30 BOTTOM UNPLACED", 5.0, 0.0},
};

INSTANTIATE_TEST_SUITE_P(Records, PlacementUnits, testing::ValuesIn(UNITS), CaseName());

// The meaning of a status word depends on the file version and on the kind of CAD the board stands
// for, so each case sets both.
struct StatusCase {
    const char* name;
    IDF3::CAD_KIND cad;
    const char* header;
    const char* status;
    IDF3::PLACEMENT_KIND expected;  // PLACEMENT_INVALID: refused
};

class PlacementStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(PlacementStatus, IsMappedByVersionAndCadKind) {
    IDF3_BOARD board(GetParam().cad);
    // The header must be read first: it sets the version that the choice of record 3 below and the
    // reader itself depend on.
    Access::ReadBoardHeader(board, GetParam().header);
    IDF3::READ_STAGE state = IDF3::STAGE_OUTLINE;
    // Version 3 has a Z field before the rotation. With the wrong number of fields the record
    // would fail before its status is looked at.
    const std::string record3 =
        board.GetIDFVersion() == IDF3::VERSION_3 ? "0 0 0 0 TOP " : "0 0 0 TOP ";
    const std::string text = "G P R1\n" + record3 + GetParam().status + "\n.END_PLACEMENT\n";
    std::string error = ErrorOf([&] { Access::ReadPlacements(board, text, state, true); });

    // PLACEMENT_INVALID marks a word that must be refused. The message repeats the word as the
    // file has it, and no component may be stored.
    if (GetParam().expected == IDF3::PLACEMENT_INVALID) {
        EXPECT_NE(error.find(std::string("* violation: invalid PLACEMENT value ('") +
                             GetParam().status + "') in PLACEMENT RECORD 3\n"),
                  std::string::npos)
            << error;
        EXPECT_TRUE(board.GetComponents().empty());
    } else {
        ASSERT_EQ(error, "");
        EXPECT_EQ(board.GetComponents().at("R1")->GetPlacement(), GetParam().expected);
    }
}

// FIXED in version 2 means held by the other system, so an electrical board stores it as MCAD and
// a mechanical one as ECAD. The words MCAD and ECAD belong to version 3, where they are taken as
// they stand for either kind of board. Upper and lower case are equal throughout.
const StatusCase STATUSES[] = {
    {"FixedElectricalV2", IDF3::CAD_ELECTRICAL, HEADER_V2_MM, "FIXED", IDF3::PLACEMENT_MCAD},
    {"FixedMechanicalV2", IDF3::CAD_MECHANICAL, HEADER_V2_MM, "fixed", IDF3::PLACEMENT_ECAD},
    {"McadRefusedInV2", IDF3::CAD_ELECTRICAL, HEADER_V2_MM, "MCAD", IDF3::PLACEMENT_INVALID},
    {"EcadRefusedInV2", IDF3::CAD_ELECTRICAL, HEADER_V2_MM, "ECAD", IDF3::PLACEMENT_INVALID},
    {"McadV3", IDF3::CAD_ELECTRICAL, HEADER_V3_MM, "MCAD", IDF3::PLACEMENT_MCAD},
    {"EcadV3", IDF3::CAD_MECHANICAL, HEADER_V3_MM, "ecad", IDF3::PLACEMENT_ECAD},
    {"UnplacedV2", IDF3::CAD_ELECTRICAL, HEADER_V2_MM, "UNPLACED", IDF3::PLACEMENT_UNPLACED},
    {"PlacedV3", IDF3::CAD_ELECTRICAL, HEADER_V3_MM, "Placed", IDF3::PLACEMENT_PLACED},
};

INSTANTIATE_TEST_SUITE_P(Records, PlacementStatus, testing::ValuesIn(STATUSES), CaseName());

}  // namespace
