// The loop-record writer's formats: the library's own and tracelift's, the closing record, the
// fitting to the written precision and the refusal of a loop that would close early.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "idf_outlines_loop_text.h"

namespace {

// One corner of a loop and the sweep of the segment from it to the next corner.
struct CORNER {
    double x, y, sweep;
};

std::unique_ptr<IDF_OUTLINE> Loop(const std::vector<CORNER>& aCorners) {
    auto loop = std::make_unique<IDF_OUTLINE>();

    for (std::size_t i = 0; i < aCorners.size(); ++i) {
        const CORNER& a = aCorners[i];
        const CORNER& b = aCorners[(i + 1) % aCorners.size()];
        IDF_COORD from(a.x, a.y);
        IDF_COORD to(b.x, b.y);
        auto edge = a.sweep == 0.0 ? std::make_unique<IDF_EDGE>(from, to)
                                   : std::make_unique<IDF_EDGE>(from, to, a.sweep, false);

        if (loop->push(edge.get())) edge.release();
    }

    return loop;
}

IDF3::LOOP_FORMAT TraceliftFormat(bool aThou) {
    IDF3::LOOP_FORMAT format;
    format.thou = aThou;
    format.leadDecimals = 3;
    format.wholeThou = true;
    format.sweepDecimals = 2;
    format.negativeZero = false;
    format.fitToPrecision = aThou;
    return format;
}

IDF3::LOOP_FORMAT LibraryFormat(bool aThou) {
    IDF3::LOOP_FORMAT format;
    format.thou = aThou;
    return format;
}

struct FORMAT_CASE {
    const char* name;
    IDF3::LOOP_FORMAT format;
    std::vector<CORNER> corners;
    const char* text;
};

class LoopTextFormats : public ::testing::TestWithParam<FORMAT_CASE> {};

TEST_P(LoopTextFormats, WriteEachRecordByTheFormat) {
    std::unique_ptr<IDF_OUTLINE> loop = Loop(GetParam().corners);
    IDF3::LOOP_TEXT written = IDF3::LoopText(*loop, 0, false, GetParam().format);

    EXPECT_EQ(written.fault, IDF3::LOOP_FAULT::NONE);
    EXPECT_FALSE(written.cut);
    EXPECT_EQ(written.text, GetParam().text);
}

// A 10 mm square whose top side is a half circle.
const std::vector<CORNER> ARCHED = {{0, 0, 0}, {10, 0, 0}, {10, 10, 180}, {0, 10, 0}};
// A triangle whose first corner lies just off the origin, on the negative side in y.
const std::vector<CORNER> OFF_ORIGIN = {{0.0004, -0.0004, 0}, {20, 0, 0}, {0, 20, 0}};

INSTANTIATE_TEST_SUITE_P(
    Formats, LoopTextFormats,
    ::testing::Values(
        FORMAT_CASE{"LibraryMillimetres", LibraryFormat(false), ARCHED,
                    "0 0.00000 0.00000 0\n0 10.00000 0.00000 0\n0 10.00000 10.00000 0\n"
                    "0 0.00000 10.00000 180.000\n0 0.00000 0.00000 0\n"},
        FORMAT_CASE{"LibraryThou", LibraryFormat(true), ARCHED,
                    "0 0.0 0.0 0\n0 393.7 0.0 0\n0 393.7 393.7 0\n0 0.0 393.7 180.000\n"
                    "0 0.0 0.0 0\n"},
        FORMAT_CASE{"TraceliftMillimetres", TraceliftFormat(false), ARCHED,
                    "0 0.000 0.000 0\n0 10.000 0.000 0\n0 10.00000 10.00000 0\n"
                    "0 0.00000 10.00000 180.00\n0 0.00000 0.00000 0\n"},
        FORMAT_CASE{"TraceliftThou", TraceliftFormat(true), ARCHED,
                    "0 0 0 0\n0 393 0 0\n0 393 393 0\n0 0 393 180.00\n0 0 0 0\n"},
        // The closing record repeats the first point's text, whatever its own precision.
        FORMAT_CASE{"LibraryClosesOnTheFirstPoint", LibraryFormat(false), OFF_ORIGIN,
                    "0 0.00040 -0.00040 0\n0 20.00000 0.00000 0\n0 0.00000 20.00000 0\n"
                    "0 0.00040 -0.00040 0\n"},
        FORMAT_CASE{"TraceliftClosesOnTheFirstPointAsRead", TraceliftFormat(false), OFF_ORIGIN,
                    "0 0.000 0.000 0\n0 20.000 0.000 0\n0 0.00000 20.00000 0\n"
                    "0 0.00000 0.00000 0\n"}),
    idf_test::CaseName());

TEST(LoopText, SmallSweepsGetTheDecimalsThatKeepThemArcs) {
    // Two or three decimals would write 0.0104 as 0.01, which reads back as a straight line.
    const std::pair<IDF3::LOOP_FORMAT, const char*> cases[] = {
        {LibraryFormat(false),
         "0 0.00000 0.00000 0\n0 100.00000 0.00000 0\n0 0.00000 0.00000 0.0104\n"},
        {TraceliftFormat(false), "0 0.000 0.000 0\n0 100.000 0.000 0\n0 0.00000 0.00000 0.0104\n"}};

    for (const auto& c : cases) {
        std::unique_ptr<IDF_OUTLINE> loop = Loop({{0, 0, 0}, {100, 0, 0.0104}});
        EXPECT_EQ(IDF3::LoopText(*loop, 0, false, c.first).text, c.second);
    }
}

TEST(LoopText, ReversedLoopRunsTheOtherWayWithNegatedSweeps) {
    std::unique_ptr<IDF_OUTLINE> loop = Loop(ARCHED);

    EXPECT_EQ(IDF3::LoopText(*loop, 2, true, LibraryFormat(false)).text,
              "2 10.00000 0.00000 0\n2 0.00000 0.00000 0\n2 0.00000 10.00000 0\n"
              "2 10.00000 10.00000 -180.000\n2 10.00000 0.00000 0\n");
}

// A square of 25.4 mm with a fifth corner 0.01 mm from the first: in whole thou that corner is
// the first point, so the loop would read back as closed there.
const std::vector<CORNER> RETURNS_EARLY = {
    {0, 0, 0}, {25.4, 0, 0}, {25.4, 25.4, 0}, {0.01, 0.01, 0}, {0, 25.4, 0}};

TEST(LoopText, FittingCutsALoopThatClosesEarlyKeepingTheLargerPart) {
    std::unique_ptr<IDF_OUTLINE> loop = Loop(RETURNS_EARLY);
    IDF3::LOOP_TEXT written = IDF3::LoopText(*loop, 1, false, TraceliftFormat(true));

    EXPECT_EQ(written.fault, IDF3::LOOP_FAULT::NONE);
    EXPECT_TRUE(written.cut);
    // The label follows the winding of what is left.
    EXPECT_EQ(written.text, "0 0 0 0\n0 1000 0 0\n0 1000 1000 0\n0 0 0 0\n");
}

TEST(LoopText, WithoutFittingALoopThatClosesEarlyIsRefused) {
    IDF3::LOOP_FORMAT format = TraceliftFormat(true);
    format.fitToPrecision = false;
    std::unique_ptr<IDF_OUTLINE> loop = Loop(RETURNS_EARLY);
    IDF3::LOOP_TEXT written = IDF3::LoopText(*loop, 0, false, format);

    EXPECT_EQ(written.fault, IDF3::LOOP_FAULT::MEETS_START);
    EXPECT_EQ(written.text, "");
    EXPECT_DOUBLE_EQ(written.meeting.x, 0.01);
    EXPECT_DOUBLE_EQ(written.meeting.y, 0.01);

    // A thou of one decimal keeps the two points apart.
    loop = Loop(RETURNS_EARLY);
    EXPECT_EQ(IDF3::LoopText(*loop, 0, false, LibraryFormat(true)).fault, IDF3::LOOP_FAULT::NONE);
}

TEST(LoopText, FittingRefusesWhatHasNoAreaLeft) {
    // A circle of 0.01 mm about (1, 1): its centre and rim are the same whole thou.
    IDF_OUTLINE circle;
    auto edge = std::make_unique<IDF_EDGE>(IDF_COORD(1, 1), IDF_COORD(1.01, 1), 360.0, false);
    ASSERT_TRUE(circle.push(edge.get()));
    edge.release();

    IDF3::LOOP_TEXT written = IDF3::LoopText(circle, 0, false, TraceliftFormat(true));

    EXPECT_EQ(written.fault, IDF3::LOOP_FAULT::NO_AREA);
    EXPECT_EQ(written.text, "");
    EXPECT_EQ(IDF3::LoopText(circle, 0, false, TraceliftFormat(false)).text,
              "0 1.000 1.000 0\n0 1.010 1.000 360\n");
}

TEST(LoopText, InchLengthsBecomeThouByAThousand) {
    IDF3::LOOP_FORMAT format = TraceliftFormat(true);
    format.inchLengths = true;
    std::unique_ptr<IDF_OUTLINE> loop = Loop({{0, 0, 0}, {1.5, 0, 0}, {1.5, 0.25, 0}});

    EXPECT_EQ(IDF3::LoopText(*loop, 0, false, format).text,
              "0 0 0 0\n0 1500 0 0\n0 1500 250 0\n0 0 0 0\n");
}

}  // namespace
