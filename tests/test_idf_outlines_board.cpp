// The .BOARD_OUTLINE section: reading with its thickness corrections, writing, round trips.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "idf_outlines_util.h"

namespace {

using namespace outline_test;

const char* const METHOD = "BOARD_OUTLINE::readData";
// Records are loop index, x, y and sweep. This is a 100 by 50 rectangle run counter-clockwise; the
// last record repeats the first point, which closes the loop.
const char* const LOOP = "0 0 0 0\n0 100 0 0\n0 100 50 0\n0 0 50 0\n0 0 0 0\n";

// An empty error marks an accepted section, and then thickness, owner and warning are compared.
// With an error set, those three are filler that the test does not reach.
struct BoardCase {
    const char* name;
    IDF3::UNIT_KIND unit;
    IDF3::FILE_VERSION version;
    std::string input;
    const char* error;  // from the method name on; "{pos}" is the offset of posLine
    // Text of the line at which the error is reported. A bad header is reported at the line after
    // it, because the header has already been taken from the stream; a bad record 2 or closing
    // line is reported at its own start.
    const char* posLine;
    // In millimetres whatever the unit of the section: 62 thou is expected as 62 * 0.0254 =
    // 1.5748.
    double thickness;
    IDF3::OWNER_KIND owner;
    const char* warning;  // a part of what was written to std::cerr; "" for nothing
};

class BoardReadTest : public ::testing::TestWithParam<BoardCase> {};

TEST_P(BoardReadTest, Reads) {
    const BoardCase& c = GetParam();
    BOARD_OUTLINE outline;
    // The section itself names no unit, so the outline must know it before reading.
    ASSERT_TRUE(outline.SetUnit(c.unit));
    const ReadResult r = ReadSection(outline, c.input, c.version);
    if (*c.error) {
        ASSERT_FALSE(r.ok);
        // The offset is worked out from the input, so the table holds no numbers for it. The
        // header ".BOARD_OUTLINE ECAD" and its line feed take 20 characters, which puts record 2
        // at offset 20.
        EXPECT_EQ(FromMethod(r.error, METHOD), WithPosition(c.error, c.input, c.posLine));
        return;
    }
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_NEAR(outline.GetThickness(), c.thickness, 1e-12);
    EXPECT_EQ(outline.GetOwner(), c.owner);
    // A search for an empty string succeeds in whatever text it is given, so a case that expects
    // silence has to compare the whole output instead.
    if (*c.warning) {
        EXPECT_NE(r.warnings.find(c.warning), std::string::npos) << r.warnings;
    } else {
        EXPECT_EQ(r.warnings, "");
    }
    EXPECT_EQ(r.rest, "");
}

// The loop is the same valid one throughout, so an error comes from the header, record 2 or the
// closing line. aClosing carries its own line feed, which lets a case end the file right after the
// keyword.
std::string Section(const std::string& aHeader, const std::string& aRecord2,
                    const std::string& aClosing = ".END_BOARD_OUTLINE\n") {
    return aHeader + "\n" + aRecord2 + "\n" + LOOP + aClosing;
}

// Zero thickness becomes 1.6 and -1.2 becomes 1.2, both with a warning. A missing or unknown owner
// falls back to UNOWNED, silently if it is missing in version 2. Values may be quoted and followed
// by more text, but the section name may not be quoted and the closing line must stand alone. An
// opening quote without its partner yields no field, hence "no thickness specified" and not a
// number error.
INSTANTIATE_TEST_SUITE_P(
    Sections, BoardReadTest,
    ::testing::Values(
        BoardCase{"Plain", IDF3::UNIT_MM, IDF3::VERSION_3, Section(".BOARD_OUTLINE ECAD", "1.6"),
                  "", "", 1.6, IDF3::OWNER_ECAD, ""},
        BoardCase{"ZeroThicknessBecomesDefault", IDF3::UNIT_MM, IDF3::VERSION_3,
                  Section(".BOARD_OUTLINE MCAD", "0"), "", "", 1.6, IDF3::OWNER_MCAD,
                  "BOARD_OUTLINE::readData(): \n"
                  "* WARNING: setting board thickness to default 1.6mm (0)\n"},
        BoardCase{"NegativeThicknessMadePositive", IDF3::UNIT_MM, IDF3::VERSION_3,
                  Section(".BOARD_OUTLINE UNOWNED", "-1.2"), "", "", 1.2, IDF3::OWNER_UNOWNED,
                  "BOARD_OUTLINE::readData(): \n"
                  "* WARNING: setting board thickness to positive number (1.2)\n"},
        BoardCase{"ThouThickness", IDF3::UNIT_THOU, IDF3::VERSION_3,
                  Section(".BOARD_OUTLINE UNOWNED", "62"), "", "", 1.5748, IDF3::OWNER_UNOWNED, ""},
        BoardCase{"NoOwnerInVersion3Warns", IDF3::UNIT_MM, IDF3::VERSION_3,
                  Section(".BOARD_OUTLINE", "1.6"), "", "", 1.6, IDF3::OWNER_UNOWNED,
                  "BOARD_OUTLINE::readData(): no OWNER; setting to UNOWNED\n"},
        BoardCase{"NoOwnerInVersion2IsSilent", IDF3::UNIT_MM, IDF3::VERSION_2,
                  Section(".BOARD_OUTLINE", "1.6"), "", "", 1.6, IDF3::OWNER_UNOWNED, ""},
        BoardCase{"PanelOwnerRevertsToUnowned", IDF3::UNIT_MM, IDF3::VERSION_3,
                  Section(".BOARD_OUTLINE PANEL", "1.6"), "", "", 1.6, IDF3::OWNER_UNOWNED,
                  "BOARD_OUTLINE::readData(): invalid OWNER (reverting to UNOWNED): PANEL\n"},
        BoardCase{"QuotedOwnerAndThickness", IDF3::UNIT_MM, IDF3::VERSION_3,
                  Section(".BOARD_OUTLINE \"ECAD\" extra", "\"2.0\" ignored"), "", "", 2.0,
                  IDF3::OWNER_ECAD, ""},
        BoardCase{"LowerCaseKeywords", IDF3::UNIT_MM, IDF3::VERSION_3,
                  Section(".board_outline mcad", "1.6", ".end_board_outline\n"), "", "", 1.6,
                  IDF3::OWNER_MCAD, ""},
        BoardCase{"NoFinalLineFeed", IDF3::UNIT_MM, IDF3::VERSION_3,
                  Section(".BOARD_OUTLINE ECAD", "1.6", ".END_BOARD_OUTLINE"), "", "", 1.6,
                  IDF3::OWNER_ECAD, ""},
        BoardCase{"CrLfLines", IDF3::UNIT_MM, IDF3::VERSION_3,
                  ".BOARD_OUTLINE ECAD\r\n1.6\r\n0 0 0 0\r\n0 1 0 0\r\n0 1 1 0\r\n0 0 0 0\r\n"
                  ".END_BOARD_OUTLINE\r\n",
                  "", "", 1.6, IDF3::OWNER_ECAD, ""},
        BoardCase{"ClockwiseOuterLoopWarns", IDF3::UNIT_MM, IDF3::VERSION_3,
                  ".BOARD_OUTLINE ECAD\n1.6\n0 0 0 0\n0 0 50 0\n0 100 50 0\n0 100 0 0\n"
                  "0 0 0 0\n.END_BOARD_OUTLINE\n",
                  "", "", 1.6, IDF3::OWNER_ECAD, "* WARNING: first outline is not in CCW order\n"},
        BoardCase{"QuotedSectionName", IDF3::UNIT_MM, IDF3::VERSION_3,
                  Section("\".BOARD_OUTLINE\" ECAD", "1.6"),
                  "BOARD_OUTLINE::readData(): \n* invalid outline: .BOARD_OUTLINE\n"
                  "* violation: section names may not be in quotes\n"
                  "* line: '\".BOARD_OUTLINE\" ECAD'\n* file position: {pos}",
                  "1.6", 0, IDF3::OWNER_UNOWNED, ""},
        BoardCase{"NotABoardOutline", IDF3::UNIT_MM, IDF3::VERSION_3,
                  Section(".OTHER_OUTLINE ECAD", "1.6"),
                  "BOARD_OUTLINE::readData(): \n* invalid outline: .BOARD_OUTLINE\n"
                  "* violation: not a board outline\n"
                  "* line: '.OTHER_OUTLINE ECAD'\n* file position: {pos}",
                  "1.6", 0, IDF3::OWNER_UNOWNED, ""},
        BoardCase{"EndsAfterHeader", IDF3::UNIT_MM, IDF3::VERSION_3, ".BOARD_OUTLINE ECAD\n",
                  "BOARD_OUTLINE::readData(): \n* invalid outline: .BOARD_OUTLINE\n"
                  "* violation: premature end\n* file position: {pos}",
                  "", 0, IDF3::OWNER_UNOWNED, ""},
        BoardCase{"EndsInTheHeaderLine", IDF3::UNIT_MM, IDF3::VERSION_3, ".BOARD_OUTLINE ECAD",
                  "BOARD_OUTLINE::readData(): \n* invalid outline: .BOARD_OUTLINE\n"
                  "* violation: premature end\n* file position: {pos}",
                  "", 0, IDF3::OWNER_UNOWNED, ""},
        BoardCase{"CommentBeforeThickness", IDF3::UNIT_MM, IDF3::VERSION_3,
                  ".BOARD_OUTLINE ECAD\n# note\n1.6\n",
                  "BOARD_OUTLINE::readData(): \n* invalid outline: .BOARD_OUTLINE\n"
                  "* violation: comment within .BOARD_OUTLINE section\n"
                  "* line: 'note'\n* file position: {pos}",
                  "# note", 0, IDF3::OWNER_UNOWNED, ""},
        BoardCase{"NoThicknessField", IDF3::UNIT_MM, IDF3::VERSION_3,
                  Section(".BOARD_OUTLINE ECAD", "\"1.6"),
                  "BOARD_OUTLINE::readData(): \n* invalid outline: .BOARD_OUTLINE\n"
                  "* violation: no thickness specified\n* file position: {pos}",
                  "\"1.6", 0, IDF3::OWNER_UNOWNED, ""},
        BoardCase{"ThicknessNotNumeric", IDF3::UNIT_MM, IDF3::VERSION_3,
                  Section(".BOARD_OUTLINE ECAD", "thick"),
                  "BOARD_OUTLINE::readData(): \n* invalid outline: .BOARD_OUTLINE\n"
                  "* violation: invalid RECORD 2 (thickness)\n"
                  "* line: 'thick'\n* file position: {pos}",
                  "thick", 0, IDF3::OWNER_UNOWNED, ""},
        BoardCase{"ClosingLineWithMoreText", IDF3::UNIT_MM, IDF3::VERSION_3,
                  Section(".BOARD_OUTLINE ECAD", "1.6", ".END_BOARD_OUTLINE now\n"),
                  "BOARD_OUTLINE::readData(): \n* invalid outline: .BOARD_OUTLINE\n"
                  "* violation: no .END_BOARD_OUTLINE found\n* file position: {pos}",
                  ".END_BOARD_OUTLINE now", 0, IDF3::OWNER_UNOWNED, ""},
        BoardCase{"OtherClosingKeyword", IDF3::UNIT_MM, IDF3::VERSION_3,
                  Section(".BOARD_OUTLINE ECAD", "1.6", ".END_OTHER_OUTLINE\n"),
                  "BOARD_OUTLINE::readData(): \n* invalid outline: .BOARD_OUTLINE\n"
                  "* violation: no .END_BOARD_OUTLINE found\n* file position: {pos}",
                  ".END_OTHER_OUTLINE", 0, IDF3::OWNER_UNOWNED, ""}),
    CaseName());

// The stream holds a usable thickness record, so the empty header argument alone causes the error.
// Its message lacks the outline, violation and position lines that the errors in the table carry.
TEST(BoardRead, BlankHeaderLineIsAPlainError) {
    BOARD_OUTLINE outline;
    std::istringstream in("1.6\n");
    try {
        outline.readData(in, "", IDF3::VERSION_3);
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(FromMethod(e.what(), METHOD),
                  "BOARD_OUTLINE::readData(): invalid invocation: blank header line");
    }
}

TEST(BoardRead, ErrorTagLayout) {
    BOARD_OUTLINE outline;
    const ReadResult r = ReadSection(outline, ".BOARD_OUTLINE ECAD\nthick\n", IDF3::VERSION_3);
    // "* ", source file, ":", line, ":", method, "(): ", message.
    ASSERT_EQ(r.error.substr(0, 2), "* ");
    // The two colons cut out the fields. In "* f.cpp:42:M" they are at 7 and 10, so the line
    // number is the 10 - 7 - 1 = 2 characters from 8 on. This takes the source path to hold no
    // colon.
    const std::size_t colon = r.error.find(':');
    EXPECT_NE(r.error.substr(2, colon - 2).find("idf_outlines"), std::string::npos);
    const std::size_t second = r.error.find(':', colon + 1);
    const std::string line = r.error.substr(colon + 1, second - colon - 1);
    // Checked apart, because find_first_not_of returns npos for an empty string too and the digit
    // test would pass without a line number.
    EXPECT_FALSE(line.empty());
    EXPECT_EQ(line.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(r.error.substr(second + 1, 27), "BOARD_OUTLINE::readData(): ");
}

// An unknown owner is reported twice: by the parser of the owner word, and by readData, which then
// falls back to UNOWNED.
TEST(BoardRead, PanelOwnerGivesBothWarnings) {
    BOARD_OUTLINE outline;
    const ReadResult r =
        ReadSection(outline, Section(".BOARD_OUTLINE PANEL", "1"), IDF3::VERSION_3);
    ASSERT_TRUE(r.ok);
    EXPECT_NE(r.warnings.find("IDF3::ParseOwner(): unrecognized IDF OWNER: 'PANEL'\n"),
              std::string::npos);
    EXPECT_NE(r.warnings.find("BOARD_OUTLINE::readData(): invalid OWNER (reverting to UNOWNED): "
                              "PANEL\n"),
              std::string::npos);
}

// Sections follow one another in a file, so the reader has to stop right after the closing line;
// reading further would swallow the header of the next section.
TEST(BoardRead, LeavesTheStreamAfterTheClosingLine) {
    BOARD_OUTLINE outline;
    const ReadResult r = ReadSection(
        outline, Section(".BOARD_OUTLINE ECAD", "1.6") + ".DRILLED_HOLES\n", IDF3::VERSION_3);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.rest, ".DRILLED_HOLES\n");
    EXPECT_EQ(outline.CountLoops(), 1u);
    EXPECT_TRUE(outline.GetComments().empty());
}

// A board with an arc, a clockwise and a circular cut-out, and a counter-clockwise cut-out
// last, which the writer turns round.
const char* const THOU_BOARD = R"(.BOARD_OUTLINE MCAD
62.0
0 0 0 0
0 4000 0 0
0 4000 2000 0
0 2000 2000 90
0 0 2000 0
0 0 0 0
1 500 500 0
1 500 1000 0
1 1000 1000 0
1 1000 500 0
1 500 500 0
2 2000 1000 0
2 2200 1000 360
3 3000 500 0
3 3500 500 0
3 3500 1000 0
3 3000 500 0
.END_BOARD_OUTLINE
)";

// The main loop is counter-clockwise and the cut-outs are clockwise, so nothing needs turning on
// writing. Loop 1 is a circle given by its centre (40, 20) and a rim point (45, 20), so its radius
// is 5. Loop 2 is a half circle closed by its chord.
const char* const MM_BOARD = R"(.BOARD_OUTLINE ECAD
1.6
0 0 0 0
0 80.5 0 0
0 80.5 40.25 0
0 0 40.25 0
0 0 0 0
1 40 20 0
1 45 20 -360
2 10 10 0
2 15 15 -180
2 10 10 0
.END_BOARD_OUTLINE
)";

struct GoldenCase {
    const char* name;
    IDF3::UNIT_KIND unit;
    const char* input;
    const char* golden;
};

class BoardWriteGoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(BoardWriteGoldenTest, MatchesTheGoldenFile) {
    const GoldenCase& c = GetParam();
    BOARD_OUTLINE outline;
    outline.SetUnit(c.unit);
    const ReadResult r = ReadSection(outline, c.input, IDF3::VERSION_3);
    ASSERT_TRUE(r.ok) << r.error;
    // The comments are added by call because a comment line between the records is refused on
    // reading. The golden file also pins down what the writer makes of the empty one.
    outline.AppendComment("board outline of the test panel");
    outline.AppendComment("");
    outline.AppendComment("second comment");
    std::string text;
    ASSERT_EQ(WriteSection(outline, text), "");
    EXPECT_TRUE(idf_test::MatchesGolden(GoldenPath(c.golden), text));
}

// The units need separate golden files because the writer formats them differently: one decimal in
// thou (62.0), five in millimetres (1.60000).
INSTANTIATE_TEST_SUITE_P(
    Boards, BoardWriteGoldenTest,
    ::testing::Values(GoldenCase{"Thou", IDF3::UNIT_THOU, THOU_BOARD, "board_outline_thou.golden"},
                      GoldenCase{"Millimetre", IDF3::UNIT_MM, MM_BOARD, "board_outline_mm.golden"}),
    CaseName());

// A board without loops can be written. Owner and unit are not set here, so UNOWNED and
// millimetres are the values a new outline starts with.
TEST(BoardWrite, WithoutLoopsStillWritesTheSection) {
    BOARD_OUTLINE outline;
    outline.setThickness(1.6);
    std::string text;
    ASSERT_EQ(WriteSection(outline, text), "");
    EXPECT_EQ(text, ".BOARD_OUTLINE UNOWNED\n1.60000\n.END_BOARD_OUTLINE\n\n");
}

TEST(BoardWrite, ThouThicknessWithOneDecimal) {
    BOARD_OUTLINE outline;
    outline.SetUnit(IDF3::UNIT_THOU);
    ASSERT_TRUE(ReadSection(outline, Section(".BOARD_OUTLINE ECAD", "62"), IDF3::VERSION_3).ok);
    std::string text;
    ASSERT_EQ(WriteSection(outline, text), "");
    // The thickness is held as 1.5748 mm and has to come out as 62.0 again. The 25 characters are
    // the 20 of the header line and the 5 of "62.0" with its line feed.
    EXPECT_EQ(text.substr(0, 25), ".BOARD_OUTLINE ECAD\n62.0\n");
}

struct RoundTripCase {
    const char* name;
    IDF3::UNIT_KIND unit;
    std::string input;
};

class BoardRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

// Whatever the reader accepts, written and read back, gives the same loops with a
// counter-clockwise main loop and clockwise cut-outs; writing again changes nothing.
void ExpectRoundTrip(IDF3::UNIT_KIND aUnit, const std::string& aInput) {
    BOARD_OUTLINE first;
    first.SetUnit(aUnit);
    // An ASSERT here leaves this helper but not the test that called it, so a caller that goes on
    // afterwards has to ask HasFailure.
    ASSERT_TRUE(ReadSection(first, aInput, IDF3::VERSION_3).ok);
    std::string written;
    ASSERT_EQ(WriteSection(first, written), "");

    BOARD_OUTLINE second;
    second.SetUnit(aUnit);
    const ReadResult back = ReadSection(second, written, IDF3::VERSION_3);
    ASSERT_TRUE(back.ok) << back.error << "\n" << written;
    // The first reading may warn about a clockwise main loop; this one may not, because the writer
    // has turned the loop by now.
    EXPECT_EQ(back.warnings.find("WARNING"), std::string::npos) << back.warnings;
    // Thou is the coarser format: rounding to a tenth loses at most 0.05 thou, or 0.00127 mm. For
    // example 62.03 comes back as 62.0, which is 0.000762 mm off.
    EXPECT_NEAR(second.GetThickness(), first.GetThickness(), 0.0254 * 0.05 + 1e-9);
    EXPECT_EQ(second.GetOwner(), first.GetOwner());
    ASSERT_EQ(second.CountLoops(), first.CountLoops());

    // Points within half a written unit; sweeps within half of their third decimal.
    const double tolerance = aUnit == IDF3::UNIT_THOU ? 0.0254 * 0.05 + 1e-9 : 5e-4;
    auto a = first.GetLoops().begin();
    bool main = true;
    for (const auto& loop : second.GetLoops()) {
        // One tolerance serves points and sweeps. In millimetres the sweep decides, as 0.0005 is
        // far more than a point loses in its fifth decimal; in thou the points decide with
        // 0.00127.
        EXPECT_TRUE(SameLoop(**a, *loop, tolerance)) << written;
        if (main) {
            // Circles get no exception here: a round board given with a sweep of -360 must also
            // come back counter-clockwise.
            EXPECT_TRUE(loop->IsCounterClockwise());
        } else {
            EXPECT_TRUE(loop->IsCircle() || !loop->IsCounterClockwise());
        }
        main = false;
        ++a;
    }

    // The first writing has already rounded the values and turned the loops, so the second has
    // nothing left to change: 62.03 became 62.0 and stays 62.0.
    std::string again;
    ASSERT_EQ(WriteSection(second, again), "");
    EXPECT_EQ(again, written);
}

TEST_P(BoardRoundTripTest, SameLoopsAfterWritingAndReading) {
    ExpectRoundTrip(GetParam().unit, GetParam().input);
}

// Some values are finer than the format: 1000.26 thou is written as 1000.3 and 0.01 as 0.0. The
// lone clockwise loop contains an arc, whose sweep has to change sign when the loop is turned.
INSTANTIATE_TEST_SUITE_P(
    Boards, BoardRoundTripTest,
    ::testing::Values(
        RoundTripCase{"ThouWithEveryKindOfCutout", IDF3::UNIT_THOU, THOU_BOARD},
        RoundTripCase{"MillimetreWithCircles", IDF3::UNIT_MM, MM_BOARD},
        RoundTripCase{"ClockwiseOuterLoopAlone", IDF3::UNIT_MM,
                      ".BOARD_OUTLINE ECAD\n1.6\n0 0 0 0\n0 0 50 0\n0 100 50 -45\n0 100 0 0\n"
                      "0 0 0 0\n.END_BOARD_OUTLINE\n"},
        RoundTripCase{"CircularBoard", IDF3::UNIT_MM,
                      ".BOARD_OUTLINE ECAD\n1.6\n0 10 10 0\n0 30 10 -360\n"
                      "1 10 10 0\n1 12 10 360\n.END_BOARD_OUTLINE\n"},
        RoundTripCase{"TwoArcsAndFinerPointsThanWritten", IDF3::UNIT_MM,
                      ".BOARD_OUTLINE ECAD\n1.6\n0 0 0 0\n0 10.123456 0 90\n"
                      "0 10.123456 10.987654 0\n0 0 0 -30.1234\n.END_BOARD_OUTLINE\n"},
        RoundTripCase{"ThouFinerThanATenth", IDF3::UNIT_THOU,
                      ".BOARD_OUTLINE ECAD\n62.03\n0 0 0 0\n0 1000.26 0 0\n0 1000.26 500.04 0\n"
                      "0 0.01 500.04 0\n0 0 0 0\n.END_BOARD_OUTLINE\n"}),
    CaseName());

// Boards drawn at random (fixed seed): star-shaped main loops with lines and arcs in either
// direction, rectangular and circular cut-outs, millimetre and thou files. Every board the
// reader accepts must come back the same.
std::string RandomBoard(std::mt19937& aRandom, bool aThou) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Shapes are laid out in millimetres and scaled on output, so 100 mm becomes 3937.008 thou.
    // Sweeps are angles and stay unscaled.
    const double scale = aThou ? 1.0 / 0.0254 : 1.0;
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.setf(std::ios::fixed, std::ios::floatfield);
    // These are more decimals than the writer gives, so rounding is exercised too. The fixed flag
    // above makes this a count of decimals and not of significant digits.
    text.precision(aThou ? 3 : 6);
    text << ".BOARD_OUTLINE ECAD\n" << (0.5 + 2.0 * unit(aRandom)) * scale << "\n";

    const int corners = 3 + static_cast<int>(unit(aRandom) * 10);
    const bool cutouts = unit(aRandom) < 0.7;
    // Alone, the main loop may run clockwise: the writer turns it round.
    const bool clockwise = !cutouts && unit(aRandom) < 0.5;
    std::vector<std::pair<double, double>> points;
    for (int k = 0; k < corners; ++k) {
        // Corner k stays between 20 and 80 percent of its own sector, so the angles rise strictly.
        // With 3 corners a sector is 120 degrees: corner 0 lies within 24 to 96, corner 1 within
        // 144 to 216.
        const double angle = 2.0 * M_PI * (k + 0.2 + 0.6 * unit(aRandom)) / corners;
        const double radius = 60.0 + 40.0 * unit(aRandom);
        points.emplace_back(100.0 + radius * std::cos(angle), 100.0 + radius * std::sin(angle));
    }
    // The order is turned before the first point is repeated, so that the closing copy matches the
    // new first point.
    if (clockwise) std::reverse(points.begin(), points.end());
    points.push_back(points.front());

    for (std::size_t k = 0; k < points.size(); ++k) {
        double sweep = 0.0;
        const double pick = unit(aRandom);
        // A sweep belongs to the edge that ends at its record, so the first record keeps 0. About
        // 20 percent of the others become arcs of 5 to 85 degrees that bulge outwards, their sign
        // following the direction of travel; 5 percent get 0.0104 and the rest stay straight.
        if (k > 0 && pick < 0.2)
            sweep = (clockwise ? -1.0 : 1.0) * (5.0 + 80.0 * unit(aRandom));
        else if (k > 0 && pick < 0.25)
            sweep = 0.0104;
        text << "0 " << points[k].first * scale << " " << points[k].second * scale << " " << sweep
             << "\n";
    }

    if (cutouts) {
        const int count = 1 + static_cast<int>(unit(aRandom) * 4);
        for (int c = 1; c <= count; ++c) {
            // The cut-outs sit at x = 80, 90, 100 and 110. Rectangles reach less than 7 mm to the
            // right and circles less than 3 mm to either side, so neighbours do not touch.
            const double x = 70.0 + 10.0 * c;
            const double y = 95.0 + 5.0 * unit(aRandom);
            if (unit(aRandom) < 0.4) {
                text << c << " " << x * scale << " " << y * scale << " 0\n"
                     << c << " " << (x + 1.0 + 2.0 * unit(aRandom)) * scale << " " << y * scale
                     << (unit(aRandom) < 0.5 ? " 360\n" : " -360\n");
                continue;
            }
            // Clockwise, except that the last may run counter-clockwise (a warning only).
            const bool ccw = c == count && unit(aRandom) < 0.5;
            const double w = 2.0 + 5.0 * unit(aRandom);
            const double h = 2.0 + 5.0 * unit(aRandom);
            // Up, right, down and back is clockwise. The ring begins and ends at (x, y), so it
            // stays closed when reversed.
            std::vector<std::pair<double, double>> r = {
                {x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}, {x, y}};
            if (ccw) std::reverse(r.begin(), r.end());
            for (const auto& p : r)
                text << c << " " << p.first * scale << " " << p.second * scale << " 0\n";
        }
    }

    text << ".END_BOARD_OUTLINE\n";
    return text.str();
}

TEST(BoardRoundTripProperty, RandomBoardsComeBackTheSame) {
    // The standard fixes the engine's numbers but not those of uniform_real_distribution, so
    // another standard library may draw other boards from this seed.
    std::mt19937 random(20261220);
    int accepted = 0;
    for (int i = 0; i < 300; ++i) {
        const bool thou = i % 2 == 1;
        const std::string input = RandomBoard(random, thou);
        BOARD_OUTLINE probe;
        probe.SetUnit(thou ? IDF3::UNIT_THOU : IDF3::UNIT_MM);
        // A refused random board is not a failure here. It has to be skipped first, because
        // ExpectRoundTrip asserts that its input is accepted.
        if (!ReadSection(probe, input, IDF3::VERSION_3).ok) continue;
        ++accepted;
        SCOPED_TRACE(input);
        ExpectRoundTrip(thou ? IDF3::UNIT_THOU : IDF3::UNIT_MM, input);
        if (HasFailure()) break;
    }
    // If the reader refused nearly everything, the loop would skip its checks and still pass. At
    // least 201 of the 300 boards must get through.
    EXPECT_GT(accepted, 200);
}

}  // namespace
