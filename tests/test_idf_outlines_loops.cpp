// Loop records: reading every index, closure and winding rule, writing in both directions.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "idf_outlines_util.h"

namespace {

using namespace outline_test;

// Opens the loop reader and writers of the base to the tests, with a chosen kind and flag.
class LoopProbe : public BOARD_OUTLINE {
public:
    // Sets the inherited fields directly and needs no board, so one class can stand in for a
    // section of whichever kind, loop rule and unit a test asks for.
    LoopProbe(bool aSingle, IDF3::OUTLINE_KIND aKind, IDF3::UNIT_KIND aUnit = IDF3::UNIT_MM) {
        single = aSingle;
        // The kind selects the section name used in messages, for example .PLACEMENT_OUTLINE for
        // OUTLINE_PLACE, and whether a PROP line may end the records.
        outlineType = aKind;
        unit = aUnit;
    }

    using BOARD_OUTLINE::readOutlines;
    using BOARD_OUTLINE::writeLoops;
    using BOARD_OUTLINE::writeOutline;

    // Takes ownership and skips the reader's checks, so a test can hold loops that reading would
    // refuse, such as one without segments.
    void Adopt(std::unique_ptr<IDF_OUTLINE> aLoop) { outlines.push_back(std::move(aLoop)); }
};

// Value for aSingle that permits several loops: the main one has index 0 and the cutouts follow as
// 1, 2 and so on.
constexpr bool CUTOUTS = false;
// Value for aSingle that permits one loop, whose index may be 0 or 1.
constexpr bool SINGLE = true;

// What one read left behind. On failure ok stays false and error holds the exception's text.
struct LoopRun {
    bool ok = false;
    std::string error;
    std::string warnings;
    // The input still unread afterwards. It shows that the line ending the records is left in the
    // stream for the caller.
    std::string rest;
};

// Runs the loop reader on a text and turns an exception into data, so accepting and refusing tests
// can share it.
LoopRun ReadLoops(LoopProbe& aProbe, const std::string& aText,
                  IDF3::FILE_VERSION aVersion = IDF3::VERSION_3) {
    LoopRun run;
    std::istringstream in(aText);
    // Must exist before the read starts, because the warnings are printed during it and are not
    // part of the exception or the result.
    CerrCapture capture;
    try {
        aProbe.readOutlines(in, aVersion);
        run.ok = true;
    } catch (const std::exception& e) {
        run.error = e.what();
    }
    run.warnings = capture.Text();
    // A stream at its end or in error gives an empty rest. An end line without a final line feed
    // is still expected back, so the reader has to return the stream to a good state after
    // stepping back over that line.
    if (in.good()) {
        std::ostringstream rest;
        rest << in.rdbuf();
        run.rest = rest.str();
    }
    return run;
}

// Joins the sweeps in stored order, for example "0,180" for a line followed by a half circle. The
// default format shows six significant digits, so a sweep left at 359.995 would not pass for
// "360".
std::string Sweeps(const IDF_OUTLINE& aLoop) {
    std::ostringstream text;
    bool first = true;
    for (const IDF_EDGE* e : aLoop) {
        text << (first ? "" : ",") << e->sweep;
        first = false;
    }
    return text.str();
}

// A rectangle of 100 by 50 walked right, up, left and down. This is the winding expected of a main
// loop.
const char* const CCW_SQUARE = "0 0 0 0\n0 100 0 0\n0 100 50 0\n0 0 50 0\n0 0 0 0\n";
// The same rectangle walked up first, which makes it clockwise: right for a cutout, wrong for a
// main loop.
const char* const CW_SQUARE = "0 0 0 0\n0 0 50 0\n0 100 50 0\n0 100 0 0\n0 0 0 0\n";

// One input that must read without an exception, though it may print a warning.
struct AcceptCase {
    const char* name;
    bool single;
    IDF3::OUTLINE_KIND kind;
    std::string input;
    std::size_t loops;
    const char* sweeps;   // of the first loop
    // Empty means that nothing at all may be printed, not that the warning goes unchecked.
    const char* warning;  // from the method name on; "{pos}" is the offset of posLine
    const char* posLine;
    // Starts with the line that ended the records, spelled and terminated as in the input.
    const char* rest;
};

class LoopReadAcceptTest : public ::testing::TestWithParam<AcceptCase> {};

// Checks the loop count, the first loop's sweeps, the warning output and the unread rest of one
// accepted input.
TEST_P(LoopReadAcceptTest, ReadsTheLoops) {
    const AcceptCase& c = GetParam();
    LoopProbe probe(c.single, c.kind);
    const LoopRun run = ReadLoops(probe, c.input);
    ASSERT_TRUE(run.ok) << run.error;
    // Stops the test on a wrong count, so front() below is not called on a list that turned out
    // empty.
    ASSERT_EQ(probe.CountLoops(), c.loops);
    // The case without records has no first loop to look at.
    if (c.loops > 0) {
        EXPECT_EQ(Sweeps(*probe.GetLoops().front()), c.sweeps);
    }
    if (*c.warning) {
        EXPECT_EQ(FromMethod(run.warnings, "BOARD_OUTLINE::readOutlines"),
                  WithPosition(c.warning, c.input, c.posLine));
    } else {
        EXPECT_EQ(run.warnings, "");
    }
    EXPECT_EQ(run.rest, c.rest);
}

// Unlike the cutout warnings, this one carries no file position.
const char* const NOT_CCW =
    "BOARD_OUTLINE::readOutlines(): invalid IDF3 file (BOARD_OUTLINE)\n"
    "* WARNING: first outline is not in CCW order\n";
// A loop's winding is judged once the loop is complete. For the last cutout that is when the end
// line has been read, so the position is the end line's.
const char* const CUTOUT_NOT_CW =
    "BOARD_OUTLINE::readOutlines(): invalid IDF3 file (BOARD_OUTLINE)\n"
    "* WARNING: final cutout does not have points in CW order\n* file position: {pos}\n";

INSTANTIATE_TEST_SUITE_P(
    Records, LoopReadAcceptTest,
    ::testing::Values(
        AcceptCase{"CcwSquare", CUTOUTS, IDF3::OUTLINE_BOARD,
                   std::string(CCW_SQUARE) + ".END_BOARD_OUTLINE\n", 1, "0,0,0,0", "", "",
                   ".END_BOARD_OUTLINE\n"},
        AcceptCase{"CwSquareAloneWarns", CUTOUTS, IDF3::OUTLINE_BOARD,
                   std::string(CW_SQUARE) + ".END_BOARD_OUTLINE\n", 1, "0,0,0,0", NOT_CCW, "",
                   ".END_BOARD_OUTLINE\n"},
        AcceptCase{"CcwCutoutLastWarnsWithEndPosition", CUTOUTS, IDF3::OUTLINE_BOARD,
                   std::string(CCW_SQUARE) +
                       "1 10 10 0\n1 20 10 0\n1 20 20 0\n1 10 10 0\n.END_BOARD_OUTLINE\n",
                   2, "0,0,0,0", CUTOUT_NOT_CW, ".END_BOARD_OUTLINE", ".END_BOARD_OUTLINE\n"},
        // Winding never refuses a section: the loops stay as read, with a warning.
        AcceptCase{"CwMainLoopFollowedByCutoutWarns", CUTOUTS, IDF3::OUTLINE_BOARD,
                   std::string(CW_SQUARE) + "1 10 10 0\n1 20 20 0\n1 20 10 0\n1 10 10 0\n" +
                       ".END_BOARD_OUTLINE\n",
                   2, "0,0,0,0", NOT_CCW, "", ".END_BOARD_OUTLINE\n"},
        AcceptCase{"CcwCutoutFollowedByAnotherWarnsWithItsIndex", CUTOUTS, IDF3::OUTLINE_OTHER,
                   std::string(CCW_SQUARE) +
                       "1 10 10 0\n1 20 10 0\n1 20 20 0\n1 10 10 0\n"
                       "2 30 10 0\n2 40 20 0\n2 40 10 0\n2 30 10 0\n.END_OTHER_OUTLINE\n",
                   3, "0,0,0,0",
                   "BOARD_OUTLINE::readOutlines(): invalid IDF3 file (BOARD_OUTLINE)\n"
                   "* WARNING: cutout 1 does not have points in CW order\n"
                   "* file position: {pos}\n",
                   "2 30 10 0", ".END_OTHER_OUTLINE\n"},
        AcceptCase{"CwCutoutsInOrder", CUTOUTS, IDF3::OUTLINE_OTHER,
                   std::string(CCW_SQUARE) +
                       "1 10 10 0\n1 20 20 0\n1 20 10 0\n1 10 10 0\n"
                       "2 30 10 0\n2 40 20 0\n2 40 10 0\n2 30 10 0\n.END_OTHER_OUTLINE\n",
                   3, "0,0,0,0", "", "", ".END_OTHER_OUTLINE\n"},
        AcceptCase{"CircularCutout", CUTOUTS, IDF3::OUTLINE_BOARD,
                   std::string(CCW_SQUARE) + "1 50 25 0\n1 55 25 360\n.END_BOARD_OUTLINE\n", 2,
                   "0,0,0,0", "", "", ".END_BOARD_OUTLINE\n"},
        AcceptCase{"CircleAt359_995", CUTOUTS, IDF3::OUTLINE_BOARD,
                   "0 0 0 0\n0 5 0 359.995\n.END_BOARD_OUTLINE\n", 1, "360", "", "",
                   ".END_BOARD_OUTLINE\n"},
        AcceptCase{"CircleAtMinus360", CUTOUTS, IDF3::OUTLINE_BOARD,
                   "0 0 0 0\n0 5 0 -360\n.END_BOARD_OUTLINE\n", 1, "360", "", "",
                   ".END_BOARD_OUTLINE\n"},
        AcceptCase{"ClosedWithin1e5", SINGLE, IDF3::OUTLINE_PLACE,
                   "0 0 0 0\n0 10 0 0\n0 10 10 0\n0 0.00001 0 0\n.END_PLACE_OUTLINE\n", 1, "0,0,0",
                   "", "", ".END_PLACE_OUTLINE\n"},
        // Counter-clockwise by its area, whatever one point per arc would say.
        AcceptCase{"SlottedDiscWithNearlyFullArc", CUTOUTS, IDF3::OUTLINE_BOARD,
                   "0 10 0.1 0\n0 10 -0.1 358.85\n0 -9 -0.1 0\n0 -9 0.1 0\n0 10 0.1 0\n"
                   ".END_BOARD_OUTLINE\n",
                   1, "358.85,0,0,0", "", "", ".END_BOARD_OUTLINE\n"},
        AcceptCase{"SlottedDiscClockwiseWarns", CUTOUTS, IDF3::OUTLINE_BOARD,
                   "0 10 0.1 0\n0 -9 0.1 0\n0 -9 -0.1 0\n0 10 -0.1 0\n0 10 0.1 -358.85\n"
                   ".END_BOARD_OUTLINE\n",
                   1, "0,0,0,-358.85", NOT_CCW, "", ".END_BOARD_OUTLINE\n"},
        AcceptCase{"SemicircleArc", CUTOUTS, IDF3::OUTLINE_BOARD,
                   "0 0 0 0\n0 10 0 0\n0 0 0 180\n.END_BOARD_OUTLINE\n", 1, "0,180", "", "",
                   ".END_BOARD_OUTLINE\n"},
        AcceptCase{"FirstAngle0_01AndLaterAngle0_01IsStraight", CUTOUTS, IDF3::OUTLINE_BOARD,
                   "0 0 0 0.01\n0 100 0 0.01\n0 100 50 0\n0 0 50 -0.01\n0 0 0 0\n"
                   ".END_BOARD_OUTLINE\n",
                   1, "0,0,0,0", "", "", ".END_BOARD_OUTLINE\n"},
        AcceptCase{"SingleLoopIndexOne", SINGLE, IDF3::OUTLINE_PLACE,
                   "1 0 0 0\n1 0 50 0\n1 100 50 0\n1 100 0 0\n1 0 0 0\n.END_PLACE_OUTLINE\n", 1,
                   "0,0,0,0", "", "", ".END_PLACE_OUTLINE\n"},
        AcceptCase{"LowerCaseEnd", CUTOUTS, IDF3::OUTLINE_BOARD,
                   std::string(CCW_SQUARE) + ".end_board_outline\n", 1, "0,0,0,0", "", "",
                   ".end_board_outline\n"},
        AcceptCase{"PropStopsComponentRun", SINGLE, IDF3::OUTLINE_COMPONENT,
                   std::string(CW_SQUARE) + "PROP a b\n.END_ELECTRICAL\n", 1, "0,0,0,0", "", "",
                   "PROP a b\n.END_ELECTRICAL\n"},
        AcceptCase{"NoRecords", CUTOUTS, IDF3::OUTLINE_BOARD, "\n.END_BOARD_OUTLINE\n", 0, "", "",
                   "", ".END_BOARD_OUTLINE\n"},
        AcceptCase{"BlankLinesAndCrLf", CUTOUTS, IDF3::OUTLINE_BOARD,
                   "0 0 0 0\r\n\r\n0 100 0 0\r\n  \n0 100 50 0\r\n0 0 50 0\r\n0 0 0 0\r\n"
                   ".END_BOARD_OUTLINE\r\n",
                   1, "0,0,0,0", "", "", ".END_BOARD_OUTLINE\r\n"},
        AcceptCase{"EndWithoutFinalLineFeed", CUTOUTS, IDF3::OUTLINE_BOARD,
                   std::string(CCW_SQUARE) + ".END_BOARD_OUTLINE", 1, "0,0,0,0", "", "",
                   ".END_BOARD_OUTLINE"},
        AcceptCase{"SingleLoopHasNoWindingRule", SINGLE, IDF3::OUTLINE_ROUTE_KEEPOUT,
                   std::string(CW_SQUARE) + ".END_ROUTE_KEEPOUT\n", 1, "0,0,0,0", "", "",
                   ".END_ROUTE_KEEPOUT\n"},
        AcceptCase{"ExtraFieldsIgnored", CUTOUTS, IDF3::OUTLINE_BOARD,
                   "0 0 0 0 x\n0 100 0 0 y z\n0 100 50 0\n0 0 50 0\n0 0 0 0\n"
                   ".END_BOARD_OUTLINE\n",
                   1, "0,0,0,0", "", "", ".END_BOARD_OUTLINE\n"}),
    CaseName());

// One input that must end in an exception, with the message it has to carry.
struct RejectCase {
    const char* name;
    bool single;
    IDF3::OUTLINE_KIND kind;
    std::string input;
    const char* message;  // after the tag; "{pos}" is the offset of posLine in the input
    // Left empty where the message has no "{pos}", either because the offending line is the first,
    // at position 0, or because no position is reported.
    const char* posLine;
};

class LoopReadRejectTest : public ::testing::TestWithParam<RejectCase> {};

// Compares the whole message, so a change to its wording, the echoed line or the position shows up
// here.
TEST_P(LoopReadRejectTest, RaisesTheViolation) {
    const RejectCase& c = GetParam();
    LoopProbe probe(c.single, c.kind);
    const LoopRun run = ReadLoops(probe, c.input);
    ASSERT_FALSE(run.ok);
    // The method tag is added here, which is why some table entries begin with a line feed and
    // others with plain text.
    EXPECT_EQ(FromMethod(run.error, "BOARD_OUTLINE::readOutlines"),
              "BOARD_OUTLINE::readOutlines(): " + WithPosition(c.message, c.input, c.posLine));
}

INSTANTIATE_TEST_SUITE_P(
    Records, LoopReadRejectTest,
    ::testing::Values(
        RejectCase{"SegmentAfterCircle", CUTOUTS, IDF3::OUTLINE_BOARD,
                   "0 0 0 0\n0 5 0 359.995\n0 5 5 0\n",
                   "\n* invalid outline: RECORD 3 of .BOARD_OUTLINE\n"
                   "* violation: adding a segment to a closed outline\n"
                   "* line: '0 5 5 0'\n* file position: {pos}",
                   "0 5 5 0"},
        RejectCase{"SegmentAfterClosedLoop", SINGLE, IDF3::OUTLINE_PLACE,
                   std::string(CCW_SQUARE) + "0 5 5 0\n",
                   "\n* invalid outline: RECORD 3 of .PLACEMENT_OUTLINE\n"
                   "* violation: adding a segment to a closed outline\n"
                   "* line: '0 5 5 0'\n* file position: {pos}",
                   "0 5 5 0"},
        RejectCase{"NotClosedAt1_1e5", SINGLE, IDF3::OUTLINE_PLACE,
                   "0 0 0 0\n0 10 0 0\n0 10 10 0\n0 0.000011 0 0\n.END_PLACE_OUTLINE\n",
                   "invalid outline (not closed)\n* file position: {pos}", ".END_PLACE_OUTLINE"},
        RejectCase{"OnePointLoop", CUTOUTS, IDF3::OUTLINE_BOARD, "0 0 0 0\n.END_BOARD_OUTLINE\n",
                   "invalid outline (not closed)\n* file position: {pos}", ".END_BOARD_OUTLINE"},
        RejectCase{"OpenLoopBeforeNextIndex", CUTOUTS, IDF3::OUTLINE_BOARD,
                   "0 0 0 0\n0 10 0 0\n1 5 5 0\n",
                   "invalid outline ( outline # 0 not closed)\n* file position: {pos}", "1 5 5 0"},
        RejectCase{"CutoutIndexSkipped", CUTOUTS, IDF3::OUTLINE_BOARD,
                   std::string(CCW_SQUARE) + "2 50 25 0\n",
                   "\n* invalid outline: .BOARD_OUTLINE section must have cutouts in numeric "
                   "order from 1 onwards\n* line: '2 50 25 0'\n* file position: {pos}",
                   "2 50 25 0"},
        RejectCase{"FirstIndexOneWithCutouts", CUTOUTS, IDF3::OUTLINE_BOARD, "1 0 0 0\n",
                   "\n* invalid outline: RECORD 3, FIELD 1 of .BOARD_OUTLINE is invalid (must be "
                   "0)\n* line: '1 0 0 0'\n* file position: 0",
                   ""},
        RejectCase{"FirstIndexTwoInSingleLoop", SINGLE, IDF3::OUTLINE_VIA_KEEPOUT, "2 0 0 0\n",
                   "\n* invalid outline: RECORD 3, FIELD 1 of .VIA_KEEPOUT is invalid (must be 0 "
                   "or 1)\n* line: '2 0 0 0'\n* file position: 0",
                   ""},
        RejectCase{"SecondLoopInSingleLoop", SINGLE, IDF3::OUTLINE_PLACE,
                   std::string(CCW_SQUARE) + "1 5 5 0\n",
                   "\n* invalid outline: .PLACEMENT_OUTLINE section may only have one outline\n"
                   "* line: '1 5 5 0'\n* file position: {pos}",
                   "1 5 5 0"},
        RejectCase{"FirstIndexMinusOne", CUTOUTS, IDF3::OUTLINE_BOARD, "-1 0 0 0\n",
                   "\n* invalid outline: RECORD 3, FIELD 1 of .BOARD_OUTLINE is invalid\n"
                   "* line: '-1 0 0 0'\n* file position: 0",
                   ""},
        RejectCase{"LaterIndexNegative", CUTOUTS, IDF3::OUTLINE_BOARD,
                   std::string(CCW_SQUARE) + "-3 0 0 0\n",
                   "\n* invalid outline: RECORD 3, FIELD 1 of .BOARD_OUTLINE is invalid\n"
                   "* line: '-3 0 0 0'\n* file position: {pos}",
                   "-3 0 0 0"},
        RejectCase{"FirstAngle0_011", CUTOUTS, IDF3::OUTLINE_BOARD, "0 0 0 0.011\n",
                   "\n* invalid outline: RECORD 3 of .BOARD_OUTLINE\n"
                   "* violation: first point of an outline has a non-zero angle\n"
                   "* line: '0 0 0 0.011'\n* file position: 0",
                   ""},
        RejectCase{"QuotedIndex", CUTOUTS, IDF3::OUTLINE_BOARD, "\"0\" 0 0 0\n",
                   "\n* invalid outline: RECORD 3, FIELD 1 of .BOARD_OUTLINE is quoted\n"
                   "* line: '\"0\" 0 0 0'",
                   ""},
        RejectCase{"IndexNotNumeric", CUTOUTS, IDF3::OUTLINE_BOARD, "abc 0 0 0\n",
                   "\n* invalid outline: RECORD 3, FIELD 1 of .BOARD_OUTLINE is not numeric\n"
                   "* line: 'abc 0 0 0'\n* file position: 0",
                   ""},
        RejectCase{"PropOutsideComponent", SINGLE, IDF3::OUTLINE_PLACE,
                   std::string(CCW_SQUARE) + "PROP a b\n",
                   "\n* invalid outline: RECORD 3, FIELD 1 of .PLACEMENT_OUTLINE is not numeric\n"
                   "* line: 'PROP a b'\n* file position: {pos}",
                   "PROP a b"},
        RejectCase{"QuotedX", CUTOUTS, IDF3::OUTLINE_BOARD, "0 \"0\" 0 0\n",
                   "\n* invalid outline: RECORD 3, FIELD 2 of .BOARD_OUTLINE must not be in "
                   "quotes\n* line: '0 \"0\" 0 0'\n* file position: 0",
                   ""},
        RejectCase{"MissingY", CUTOUTS, IDF3::OUTLINE_BOARD, "0 0\n",
                   "\n* invalid outline: RECORD 3, FIELD 3 of .BOARD_OUTLINE does not exist\n"
                   "* line: '0 0'\n* file position: 0",
                   ""},
        RejectCase{"MissingAngle", CUTOUTS, IDF3::OUTLINE_BOARD, "0 0 0\n",
                   "\n* invalid outline: RECORD 3, FIELD 4 of .BOARD_OUTLINE does not exist\n"
                   "* line: '0 0 0'\n* file position: 0",
                   ""},
        RejectCase{"InvalidX", CUTOUTS, IDF3::OUTLINE_BOARD, "0 x 0 0\n",
                   "\n* invalid outline: RECORD 3, FIELD 2 of .BOARD_OUTLINE is an invalid X "
                   "value\n* line: '0 x 0 0'\n* file position: 0",
                   ""},
        RejectCase{"InvalidY", CUTOUTS, IDF3::OUTLINE_BOARD, "0 0 y 0\n",
                   "\n* invalid outline: RECORD 3, FIELD 3 of .BOARD_OUTLINE is an invalid Y "
                   "value\n* line: '0 0 y 0'\n* file position: 0",
                   ""},
        RejectCase{"InvalidAngle", CUTOUTS, IDF3::OUTLINE_BOARD, "0 0 0 a\n",
                   "\n* invalid outline: RECORD 3, FIELD 4 of .BOARD_OUTLINE is not a valid "
                   "angle\n* line: '0 0 0 a'\n* file position: 0",
                   ""},
        RejectCase{"SweepBeyondOneTurn", CUTOUTS, IDF3::OUTLINE_BOARD,
                   "0 0 0 0\n0 10 0 0\n0 0 0 720\n",
                   "\n* invalid outline: RECORD 3, FIELD 4 of .BOARD_OUTLINE is not a valid "
                   "angle\n* line: '0 0 0 720'\n* file position: {pos}",
                   "0 0 0 720"},
        // The one-turn limit is a segment's: a first point and a closed loop keep their own
        // messages.
        RejectCase{"FirstPointSweepBeyondOneTurn", CUTOUTS, IDF3::OUTLINE_BOARD, "0 0 0 720\n",
                   "\n* invalid outline: RECORD 3 of .BOARD_OUTLINE\n"
                   "* violation: first point of an outline has a non-zero angle\n"
                   "* line: '0 0 0 720'\n* file position: 0",
                   ""},
        RejectCase{"SweepBeyondOneTurnAfterCircle", CUTOUTS, IDF3::OUTLINE_BOARD,
                   "0 0 0 0\n0 5 0 360\n0 0 0 720\n",
                   "\n* invalid outline: RECORD 3 of .BOARD_OUTLINE\n"
                   "* violation: adding a segment to a closed outline\n"
                   "* line: '0 0 0 720'\n* file position: {pos}",
                   "0 0 0 720"},
        RejectCase{"CommentInsideRun", CUTOUTS, IDF3::OUTLINE_BOARD, "0 0 0 0\n# note\n",
                   "\n* invalid outline: .BOARD_OUTLINE\n* violation: comment within section\n"
                   "* line: 'note'\n* file position: {pos}",
                   "# note"},
        RejectCase{"CircleInNonEmptyLoop", CUTOUTS, IDF3::OUTLINE_BOARD,
                   "0 0 0 0\n0 10 0 0\n0 20 0 360\n",
                   "\n* invalid outline: RECORD 3 of .BOARD_OUTLINE\n"
                   "* violation: adding a circle to a non-empty outline\n"
                   "* line: '0 20 0 360'\n* file position: {pos}",
                   "0 20 0 360"},
        RejectCase{"EndOfFileInsideRun", CUTOUTS, IDF3::OUTLINE_BOARD, CCW_SQUARE,
                   "problems reading file (premature end of outline)", ""},
        RejectCase{"OpenComponentLoopAtProp", SINGLE, IDF3::OUTLINE_COMPONENT,
                   "0 0 0 0\n0 1 0 0\nPROP a b\n",
                   "invalid outline (not closed)\n* file position: {pos}", "PROP a b"}),
    CaseName());

// The table has the same case with a blank after the hash; here there is none, and the echo must
// be the same.
TEST(LoopRead, CommentLineEchoKeepsTheTextAfterTheHash) {
    // The line reader drops the "#" only, then trims: the echo shows "note".
    LoopProbe probe(CUTOUTS, IDF3::OUTLINE_BOARD);
    const LoopRun run = ReadLoops(probe, "#note\n");
    EXPECT_NE(run.error.find("* line: 'note'\n* file position: 0"), std::string::npos);
}

// 1000 thou are 25.4 mm and 500 thou are 12.7 mm, so the conversion takes place on reading and the
// rest of the code can count on millimetres.
TEST(LoopRead, ThouPointsAreHeldInMillimetres) {
    LoopProbe probe(SINGLE, IDF3::OUTLINE_PLACE, IDF3::UNIT_THOU);
    // The end line is not matched against the section's kind here: ".END_X" ends a placement
    // outline's records too.
    ASSERT_TRUE(ReadLoops(probe, "0 0 0 0\n0 1000 0 0\n0 1000 500 0\n0 0 0 0\n.END_X\n").ok);
    // The second segment runs from (1000, 0) to (1000, 500), so its end point has a non-zero value
    // in both directions.
    const IDF_EDGE* second = *std::next(probe.GetLoops().front()->begin());
    EXPECT_DOUBLE_EQ(second->end.x, 25.4);
    EXPECT_DOUBLE_EQ(second->end.y, 12.7);
}

// 100000 units of 10 nm make 1 mm. The unit is accepted for version 2 files, while version 3
// refuses it at the first record.
TEST(LoopRead, TenNanometreUnitsOnlyInVersion2) {
    LoopProbe v2(SINGLE, IDF3::OUTLINE_PLACE, IDF3::UNIT_TNM);
    ASSERT_TRUE(
        ReadLoops(v2, "0 0 0 0\n0 100000 0 0\n0 0 100000 0\n0 0 0 0\n.END_X\n", IDF3::VERSION_2)
            .ok);
    // The second segment starts at the second point, (100000, 0).
    EXPECT_DOUBLE_EQ((*std::next(v2.GetLoops().front()->begin()))->start.x, 1.0);

    LoopProbe v3(SINGLE, IDF3::OUTLINE_PLACE, IDF3::UNIT_TNM);
    const LoopRun run = ReadLoops(v3, "0 0 0 0\n", IDF3::VERSION_3);
    // The message prints the unit as its number, 2 for UNIT_TNM, and calls it a BUG because the
    // unit was set by code and did not come from the loop records.
    EXPECT_EQ(FromMethod(run.error, "BOARD_OUTLINE::readOutlines"),
              "BOARD_OUTLINE::readOutlines(): \n* BUG: invalid UNIT type: 2");
}

// Reading into a probe that already holds loops replaces them: two loops and then one must give
// one, not three.
TEST(LoopRead, EarlierLoopsAreDeletedFirst) {
    LoopProbe probe(CUTOUTS, IDF3::OUTLINE_BOARD);
    // The second loop is a circle given by its centre (50, 25) and a rim point 5 mm away.
    ASSERT_TRUE(ReadLoops(probe, std::string(CCW_SQUARE) + "1 50 25 0\n1 55 25 360\n.END_X\n").ok);
    ASSERT_EQ(probe.CountLoops(), 2u);
    ASSERT_TRUE(ReadLoops(probe, std::string(CCW_SQUARE) + ".END_\n").ok);
    EXPECT_EQ(probe.CountLoops(), 1u);
}

// Loops are read from input instead of being built by hand, so a case states both sides in the
// record format.
struct WriteCase {
    const char* name;
    bool single;
    IDF3::UNIT_KIND unit;
    // Holds records alone; the test adds the end line that the reader needs.
    std::string input;  // loop records read first
    // Compared character by character, including the number of decimals.
    const char* output;
};

class LoopWriteTest : public ::testing::TestWithParam<WriteCase> {};

// Checks the exact text first and then that the reader accepts it and arrives at equal loops.
TEST_P(LoopWriteTest, WritesRecords) {
    const WriteCase& c = GetParam();
    LoopProbe probe(c.single, IDF3::OUTLINE_BOARD, c.unit);
    const LoopRun run = ReadLoops(probe, c.input + ".END_\n");
    ASSERT_TRUE(run.ok) << run.error;
    std::ostringstream out;
    probe.writeLoops(out);
    EXPECT_EQ(out.str(), c.output);

    // What was written reads back as the same loops.
    LoopProbe back(c.single, IDF3::OUTLINE_BOARD, c.unit);
    const LoopRun again = ReadLoops(back, out.str() + ".END_\n");
    ASSERT_TRUE(again.ok) << again.error;
    // The loop below moves both iterators but tests just one for its end, so the counts must be
    // equal before it starts.
    ASSERT_EQ(back.CountLoops(), probe.CountLoops());
    auto a = probe.GetLoops().begin();
    // The tolerance leaves room for rounding to the written decimals: 12.345678 comes back as
    // 12.34568, which is 0.000002 off.
    for (auto b = back.GetLoops().begin(); b != back.GetLoops().end(); ++a, ++b)
        EXPECT_TRUE(SameLoop(**a, **b, 1e-4));
}

INSTANTIATE_TEST_SUITE_P(
    Records, LoopWriteTest,
    ::testing::Values(
        WriteCase{"CcwMainInStoredOrder", CUTOUTS, IDF3::UNIT_MM, CCW_SQUARE,
                  "0 0.00000 0.00000 0\n0 100.00000 0.00000 0\n0 100.00000 50.00000 0\n"
                  "0 0.00000 50.00000 0\n0 0.00000 0.00000 0\n"},
        WriteCase{"CwMainReversed", CUTOUTS, IDF3::UNIT_MM, CW_SQUARE,
                  "0 0.00000 50.00000 0\n0 0.00000 0.00000 0\n0 100.00000 0.00000 0\n"
                  "0 100.00000 50.00000 0\n0 0.00000 50.00000 0\n"},
        WriteCase{"CircularCutoutKeepsItsRecords", CUTOUTS, IDF3::UNIT_MM,
                  std::string(CCW_SQUARE) + "1 50 25 0\n1 55 25 360\n",
                  "0 0.00000 0.00000 0\n0 100.00000 0.00000 0\n0 100.00000 50.00000 0\n"
                  "0 0.00000 50.00000 0\n0 0.00000 0.00000 0\n"
                  "1 50.00000 25.00000 0\n1 55.00000 25.00000 360\n"},
        WriteCase{"CcwCutoutWithArcReversed", CUTOUTS, IDF3::UNIT_MM,
                  std::string(CCW_SQUARE) + "1 20 20 0\n1 30 20 0\n1 20 20 180\n",
                  "0 0.00000 0.00000 0\n0 100.00000 0.00000 0\n0 100.00000 50.00000 0\n"
                  "0 0.00000 50.00000 0\n0 0.00000 0.00000 0\n"
                  "1 30.00000 20.00000 0\n1 20.00000 20.00000 0\n1 30.00000 20.00000 -180.000\n"},
        WriteCase{"SingleLoopCcwLabelZero", SINGLE, IDF3::UNIT_MM, "1 0 0 0\n1 10 0 0\n1 0 0 180\n",
                  "0 0.00000 0.00000 0\n0 10.00000 0.00000 0\n0 0.00000 0.00000 180.000\n"},
        WriteCase{"SingleLoopCwLabelOneStoredOrder", SINGLE, IDF3::UNIT_MM,
                  "0 0 0 0\n0 10 0 0\n0 0 0 -90.5\n",
                  "1 0.00000 0.00000 0\n1 10.00000 0.00000 0\n1 0.00000 0.00000 -90.500\n"},
        WriteCase{"SingleLoopCircleLabelZero", SINGLE, IDF3::UNIT_MM, "1 1 2 0\n1 3 2 -360\n",
                  "0 1.00000 2.00000 0\n0 3.00000 2.00000 360\n"},
        WriteCase{"ThouBackInThou", SINGLE, IDF3::UNIT_THOU,
                  "0 0 0 0\n0 1000 0 0\n0 1000 500 0\n0 0 0 0\n",
                  "0 0.0 0.0 0\n0 1000.0 0.0 0\n0 1000.0 500.0 0\n0 0.0 0.0 0\n"},
        WriteCase{"MillimetreFiveDecimals", SINGLE, IDF3::UNIT_MM,
                  "0 0 0 0\n0 25.4 0 0\n0 25.4 12.345678 0\n0 0 0 0\n",
                  "0 0.00000 0.00000 0\n0 25.40000 0.00000 0\n0 25.40000 12.34568 0\n"
                  "0 0.00000 0.00000 0\n"},
        // Three decimals would make 0.0104 read back as a straight line.
        WriteCase{"SlightArcKeepsItsSweep", SINGLE, IDF3::UNIT_MM,
                  "0 0 0 0\n0 10 0 0.0104\n0 10 10 0\n0 0 0 0\n",
                  "0 0.00000 0.00000 0\n0 10.00000 0.00000 0.0104\n0 10.00000 10.00000 0\n"
                  "0 0.00000 0.00000 0\n"}),
    CaseName());

// The last point is 0.000004 off the first, which is near enough to count as closed.
TEST(LoopWrite, LastPointIsMadeEqualToTheFirst) {
    LoopProbe probe(SINGLE, IDF3::OUTLINE_PLACE);
    ASSERT_TRUE(ReadLoops(probe, "0 0 0 0\n0 10 0 0\n0 10 10 0\n0 0.000004 0 0\n.END_\n").ok);
    std::ostringstream out;
    probe.writeLoops(out);
    EXPECT_EQ(out.str(),
              "0 0.00000 0.00000 0\n0 10.00000 0.00000 0\n0 10.00000 10.00000 0\n"
              "0 0.00000 0.00000 0\n");
    // Five decimals would print 0.000004 as zero in either case, so the text alone proves nothing.
    // The stored end point itself has to be exactly the first point's value.
    EXPECT_EQ(probe.GetLoops().front()->back()->end.x, 0.0);
}

// An export that winds every cut-out counter-clockwise (and its main loop clockwise): read
// with one warning per loop, written back with the winding the format asks for.
TEST(LoopWrite, WrongWindingIsReadWithWarningsAndWrittenRight) {
    // Four loops, all wound the wrong way: a clockwise main loop and three counter-clockwise
    // cutouts.
    const std::string input = std::string(CW_SQUARE) +
                              "1 10 10 0\n1 20 10 0\n1 20 20 0\n1 10 10 0\n"
                              "2 30 10 0\n2 40 10 0\n2 40 20 0\n2 30 10 0\n"
                              "3 50 10 0\n3 60 10 0\n3 60 20 0\n3 50 10 0\n.END_BOARD_OUTLINE\n";
    LoopProbe probe(CUTOUTS, IDF3::OUTLINE_BOARD);
    const LoopRun run = ReadLoops(probe, input);
    ASSERT_TRUE(run.ok) << run.error;
    ASSERT_EQ(probe.CountLoops(), 4u);
    const std::string tag = "BOARD_OUTLINE::readOutlines(): invalid IDF3 file (BOARD_OUTLINE)\n";
    // Counts the warnings by searching on from one character past the last match. Together with
    // the four exact texts below, this rules out extra or repeated ones.
    std::size_t count = 0;
    for (std::size_t at = run.warnings.find("* WARNING: "); at != std::string::npos;
         at = run.warnings.find("* WARNING: ", at + 1))
        ++count;
    EXPECT_EQ(count, 4u) << run.warnings;
    // A cutout is judged when the line after it arrives, so cutout 1 is reported at the first
    // record of loop 2 and cutout 2 at that of loop 3. The final one is reported at the end line,
    // under a wording without an index.
    for (const std::string& expected :
         {tag + "* WARNING: first outline is not in CCW order\n",
          WithPosition(tag + "* WARNING: cutout 1 does not have points in CW order\n"
                             "* file position: {pos}\n",
                       input, "2 30 10 0"),
          WithPosition(tag + "* WARNING: cutout 2 does not have points in CW order\n"
                             "* file position: {pos}\n",
                       input, "3 50 10 0"),
          WithPosition(tag + "* WARNING: final cutout does not have points in CW order\n"
                             "* file position: {pos}\n",
                       input, ".END_BOARD_OUTLINE")})
        EXPECT_NE(run.warnings.find(expected), std::string::npos) << expected << run.warnings;
    // The loops stay as read.
    EXPECT_FALSE(probe.GetLoops().front()->IsCounterClockwise());
    // The last loop is a cutout, so counter-clockwise is its wrong, unchanged winding.
    EXPECT_TRUE(probe.GetLoops().back()->IsCounterClockwise());

    std::ostringstream out;
    probe.writeLoops(out);
    LoopProbe back(CUTOUTS, IDF3::OUTLINE_BOARD);
    const LoopRun reread = ReadLoops(back, out.str() + ".END_BOARD_OUTLINE\n");
    ASSERT_TRUE(reread.ok) << reread.error;
    // The same reader that complained four times must now be silent, which shows that the writer
    // turned the loops round.
    EXPECT_EQ(reread.warnings, "");
    ASSERT_EQ(back.CountLoops(), 4u);
    // The main loop comes first and must be counter-clockwise; the loops after it must not be.
    bool first = true;
    for (const auto& loop : back.GetLoops()) {
        EXPECT_EQ(loop->IsCounterClockwise(), first);
        first = false;
    }
}

// The null pointer goes straight to the writer of a single loop, since the list-based call offers
// no simple way to get one there.
TEST(LoopWrite, RefusesANullLoop) {
    LoopProbe probe(CUTOUTS, IDF3::OUTLINE_BOARD);
    std::ostringstream out;
    try {
        probe.writeOutline(out, nullptr, 0);
        // Reached when the call returns normally; without it a missing exception would let the
        // test pass.
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(FromMethod(e.what(), "BOARD_OUTLINE::writeOutline"),
                  "BOARD_OUTLINE::writeOutline(): \n* BUG: nullptr outline pointer");
    }
}

// An empty loop has no first point to write, so the writer must throw, and do so before it puts
// anything into the stream.
TEST(LoopWrite, RefusesALoopWithoutSegments) {
    LoopProbe probe(CUTOUTS, IDF3::OUTLINE_BOARD);
    probe.Adopt(std::make_unique<IDF_OUTLINE>());
    std::ostringstream out;
    // Just the exception's type is checked here, not its text.
    EXPECT_THROW(probe.writeLoops(out), IDF_ERROR);
    EXPECT_EQ(out.str(), "");
}

// A lone segment can close on itself just when it is a circle. This one is a straight line from
// (0, 0) to (1, 0).
TEST(LoopWrite, RefusesASingleSegmentThatIsNoCircle) {
    LoopProbe probe(CUTOUTS, IDF3::OUTLINE_BOARD);
    auto loop = std::make_unique<IDF_OUTLINE>();
    auto line = std::make_unique<IDF_EDGE>(IDF_COORD(0, 0), IDF_COORD(1, 0));
    // Ownership passes to the loop with a successful push. The release comes after the check, so a
    // refused segment is still deleted by its own pointer, and an accepted one is not deleted
    // twice.
    ASSERT_TRUE(loop->push(line.get()));
    line.release();
    probe.Adopt(std::move(loop));
    std::ostringstream out;
    try {
        probe.writeLoops(out);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(FromMethod(e.what(), "BOARD_OUTLINE::writeOutline"),
                  "BOARD_OUTLINE::writeOutline(): bad outline (single segment item, not circle)");
    }
}

TEST(LoopWrite, RefusesAPointThatMeetsTheStartOnceRounded) {
    // 0.04 and 0.03 thou are written as 0.0: the loop would close at its fourth record.
    LoopProbe probe(SINGLE, IDF3::OUTLINE_PLACE, IDF3::UNIT_THOU);
    // The fourth point is 0.05 thou from the first, about 0.0013 mm. That is well above the
    // 0.00001 mm within which the reader takes a loop as closed, so the input reads as one loop of
    // five segments.
    ASSERT_TRUE(ReadLoops(probe,
                          "0 0 0 0\n0 1000 0 0\n0 1000 1000 0\n0 0.04 0.03 0\n0 -500 500 0\n"
                          "0 0 0 0\n.END_\n")
                    .ok);
    std::ostringstream out;
    try {
        probe.writeLoops(out);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        // Looks for the reason alone, so the rest of the message can change without breaking this
        // test.
        EXPECT_NE(std::string(e.what()).find("meets the loop's first point at the written "
                                             "precision"),
                  std::string::npos);
    }
    // The clash has to be found before the first record goes out, or the stream would be left with
    // part of a loop.
    EXPECT_EQ(out.str(), "");
}

}  // namespace
