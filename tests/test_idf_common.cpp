// The plain geometry: edges, their arcs and nearness, and the outline's ownership, winding and
// orientation.

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "idf_common.h"

namespace {

using idf_test::CaseName;
using idf_test::CerrCapture;
using idf_test::FromMethod;

// Checks how an edge derives its centre, radius, start angle and sweep from two points and an
// angle, and how an outline accepts segments, keeps their signed area and reads its orientation
// from it. Most checks run from tables: a case struct holds inputs and expected values, and one
// parameterised body builds the geometry and compares. Segments reach an outline as raw pointers
// while a unique_ptr still holds them, and that pointer is released only after push() returns
// true, because an accepted segment belongs to the outline and a refused one to the caller.
// Counter-clockwise loops give a negative windingSum, a sign the area checks rely on.
constexpr double EPS = 1e-9;

// The first four values after the name go to the constructor and the rest are the expected fields.
// With centreFirst set, p1 is the centre and p2 the arc's start; otherwise they are the two ends.
// A sweep of about 360 is the exception: in either form p1 is then the centre and p2 a point on
// the circle, and they are stored unchanged as start and end.
struct EdgeCase {
    const char* name;
    IDF_COORD p1;
    IDF_COORD p2;
    double angle;
    bool centreFirst;
    IDF_COORD start;
    IDF_COORD end;
    IDF_COORD centre;
    double sweep;
    double startAngle;
    double radius;
};

class EdgeConstruction : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeConstruction, FieldsFollowTheConvention) {
    const EdgeCase& c = GetParam();
    IDF_EDGE e(c.p1, c.p2, c.angle, c.centreFirst);

    EXPECT_NEAR(c.start.x, e.start.x, EPS);
    EXPECT_NEAR(c.start.y, e.start.y, EPS);
    // A centre-first end point comes from the truncated start angle, so only to ~1e-6 of r.
    EXPECT_NEAR(c.end.x, e.end.x, 1e-5);
    EXPECT_NEAR(c.end.y, e.end.y, 1e-5);
    EXPECT_NEAR(c.centre.x, e.centre.x, EPS);
    EXPECT_NEAR(c.centre.y, e.centre.y, EPS);
    // Sweep and start angle are compared exactly, since a sweep near a full turn has to become 360
    // itself: -360, 359.995 and -359.995 all do, while an ordinary sweep is kept as given.
    EXPECT_EQ(c.sweep, e.sweep);
    EXPECT_EQ(c.startAngle, e.startAngle);
    EXPECT_NEAR(c.radius, e.radius, EPS);
}

// Radius of the arc from (1, 1) to (-1, 1) around the origin, used by the last row of the table
// below.
const double R2 = std::sqrt(2.0);

INSTANTIATE_TEST_SUITE_P(
    Conventions, EdgeConstruction,
    ::testing::Values(
        EdgeCase{"IdfQuarterArc", {1, 0}, {0, 1}, 90, false, {1, 0}, {0, 1}, {0, 0}, 90, 0, 1},
        EdgeCase{
            "IdfClockwiseLongWay", {1, 0}, {0, 1}, -270, false, {1, 0}, {0, 1}, {0, 0}, -270, 0, 1},
        EdgeCase{
            "IdfClockwiseQuarter", {0, 1}, {1, 0}, -90, false, {0, 1}, {1, 0}, {0, 0}, -90, 90, 1},
        EdgeCase{"IdfLongWayCounterClockwise",
                 {1, 0},
                 {0, 1},
                 270,
                 false,
                 {1, 0},
                 {0, 1},
                 {1, 1},
                 270,
                 -90,
                 1},
        EdgeCase{
            "IdfHalfCircle", {-1, 0}, {1, 0}, 180, false, {-1, 0}, {1, 0}, {0, 0}, 180, 180, 1},
        EdgeCase{"IdfFullCircleNegative",
                 {5, 5},
                 {7, 5},
                 -360,
                 false,
                 {5, 5},
                 {7, 5},
                 {5, 5},
                 360,
                 0,
                 2},
        EdgeCase{"IdfNearlyFullCircle",
                 {5, 5},
                 {5, 8},
                 359.995,
                 false,
                 {5, 5},
                 {5, 8},
                 {5, 5},
                 360,
                 0,
                 3},
        EdgeCase{"CentreFirstNearlyFullCircle",
                 {5, 5},
                 {5, 8},
                 -359.995,
                 true,
                 {5, 5},
                 {5, 8},
                 {5, 5},
                 360,
                 0,
                 3},
        EdgeCase{
            "CentreFirstQuarter", {0, 0}, {10, 0}, 90, true, {10, 0}, {0, 10}, {0, 0}, 90, 0, 10},
        EdgeCase{
            "CentreFirstClockwise", {1, 1}, {1, 3}, -90, true, {1, 3}, {3, 1}, {1, 1}, -90, 90, 2},
        EdgeCase{
            "IdfSmallSweepIsLine", {0, 0}, {3, 4}, 0.01, false, {0, 0}, {3, 4}, {0, 0}, 0, 0, 0},
        EdgeCase{"IdfNegativeSmallSweepIsLine",
                 {0, 0},
                 {3, 4},
                 -0.01,
                 false,
                 {0, 0},
                 {3, 4},
                 {0, 0},
                 0,
                 0,
                 0},
        EdgeCase{"CentreFirstSmallSweepIsArc",
                 {0, 0},
                 {1, 0},
                 0.01,
                 true,
                 {1, 0},
                 {std::cos(0.01 * M_PI / 180), std::sin(0.01 * M_PI / 180)},
                 {0, 0},
                 0.01,
                 0,
                 1},
        EdgeCase{"CentreFirstZeroSweepIsLine",
                 {0, 0},
                 {1, 0},
                 0.005,
                 true,
                 {0, 0},
                 {1, 0},
                 {0, 0},
                 0,
                 0,
                 0},
        EdgeCase{
            "ZeroChordArcIsClamped", {2, 2}, {2, 2}, 90, false, {2, 2}, {2, 2}, {2, 2}, 90, 0, 0},
        EdgeCase{
            "IdfDiagonalArc", {1, 1}, {-1, 1}, 90, false, {1, 1}, {-1, 1}, {0, 0}, 90, 45, R2}),
    CaseName());

// The centre is fixed at the origin, so start alone sets the direction and startAngle is that
// direction in degrees.
struct AngleCase {
    const char* name;
    IDF_COORD start;
    double startAngle;
};

class StartAngleTruncation : public ::testing::TestWithParam<AngleCase> {};

TEST_P(StartAngleTruncation, KeepsFourDecimalsCutTowardZero) {
    const AngleCase& c = GetParam();
    // The Negative row separates cutting toward zero from rounding down: -33.690067 must become
    // -33.69, where a floor at four decimals would give -33.6901. The sweep of 45 has no part in
    // the start angle.
    IDF_EDGE e({0, 0}, c.start, 45, true);
    EXPECT_DOUBLE_EQ(c.startAngle, e.startAngle);
}

// atan2(2, 3) is 33.690067525...: rounding would give 33.6901.
INSTANTIATE_TEST_SUITE_P(Directions, StartAngleTruncation,
                         ::testing::Values(AngleCase{"Positive", {3, 2}, 33.69},
                                           AngleCase{"Negative", {3, -2}, -33.69},
                                           AngleCase{"SecondQuadrant", {-3, 2}, 146.3099},
                                           AngleCase{"ThirdQuadrant", {-3, -2}, -146.3099},
                                           AngleCase{"Straight", {-1, 0}, 180}),
                         CaseName());

// Invariants of the end-point construction over sweeps on both sides of 180 and chords in
// every direction: the centre is equidistant from both ends, and walking the sweep from the
// start angle lands on the end point (so the centre lies on the correct side of the chord).
class ArcInvariants : public ::testing::TestWithParam<double> {};

TEST_P(ArcInvariants, CentreAndSweepAgreeWithEndPoints) {
    const double sweep = GetParam();

    // Eight chord directions, one for each 45 degrees, cover horizontal, vertical and diagonal
    // chords, each walked both ways round.
    for (int dir = 0; dir < 360; dir += 45) {
        const double a = dir * M_PI / 180.0;
        const IDF_COORD start(3.0, -2.0);
        // The chord is 7 long in every direction, which is where the half chord of 3.5 in the
        // radius check comes from.
        const IDF_COORD end(start.x + 7.0 * std::cos(a), start.y + 7.0 * std::sin(a));
        IDF_EDGE e(start, end, sweep, false);

        // Adds the chord direction to a failure message, since the test name shows only the sweep.
        SCOPED_TRACE(dir);
        EXPECT_EQ(sweep, e.sweep);
        // Equal distances alone would also hold for a centre mirrored to the wrong side of the
        // chord; rebuilding the arc from its centre further down is what rules that out.
        EXPECT_NEAR(e.radius, std::hypot(start.x - e.centre.x, start.y - e.centre.y), 1e-9);
        EXPECT_NEAR(e.radius, std::hypot(end.x - e.centre.x, end.y - e.centre.y), 1e-9);
        // Half the chord equals the radius times the sine of half the sweep, and sweep * pi / 360
        // is that half angle in radians. For 90 degrees this gives 3.5 / 0.7071 = 4.95, and 270
        // gives the same radius with the centre on the other side. The absolute value covers
        // clockwise sweeps.
        EXPECT_NEAR(3.5 / std::fabs(std::sin(sweep * M_PI / 360.0)), e.radius, 1e-9);

        // the centre-first form from the same centre, start and sweep ends at the same point
        IDF_EDGE back(e.centre, start, sweep, true);
        // The looser tolerance allows for the start angle being cut to four decimals. The largest
        // radius here is about 40.2, at a sweep of 350, and an error of up to 0.0001 degrees moves
        // the end point there by up to about 7e-5.
        EXPECT_NEAR(end.x, back.end.x, 1e-4);
        EXPECT_NEAR(end.y, back.end.y, 1e-4);

        // Holds for any arc: its leftmost x is never right of either end and never left of the
        // circle's own leftmost point. The exact values are checked separately with the Leftmost
        // cases.
        EXPECT_LE(e.LeftmostX(), std::fmin(start.x, end.x) + 1e-9);
        EXPECT_GE(e.LeftmostX(), e.centre.x - e.radius - 1e-9);
    }
}

// 179 and 181 bracket the half turn, where the centre crosses from one side of the chord to the
// other.
INSTANTIATE_TEST_SUITE_P(Sweeps, ArcInvariants,
                         ::testing::Values(30.0, -30.0, 90.0, -90.0, 179.0, -179.0, 181.0, -181.0,
                                           270.0, -270.0, 350.0, -350.0),
                         [](const ::testing::TestParamInfo<double>& p) {
                             // Test names may hold only letters, digits and underscores, so the
                             // sign becomes a word and the value is cut to an integer: -30.0 is
                             // named Cw30.
                             std::string n = p.param < 0 ? "Cw" : "Ccw";
                             return n + std::to_string(static_cast<int>(std::fabs(p.param)));
                         });

TEST(EdgeBasics, LineAndDefaultAreZeroed) {
    IDF_EDGE d;
    EXPECT_EQ(0.0, d.start.x);
    EXPECT_EQ(0.0, d.radius);
    EXPECT_EQ(0.0, d.sweep);

    IDF_EDGE line({1, 2}, {3, 4});
    EXPECT_EQ(1.0, line.start.x);
    EXPECT_EQ(4.0, line.end.y);
    EXPECT_EQ(0.0, line.centre.x);
    EXPECT_EQ(0.0, line.sweep);
    EXPECT_EQ(0.0, line.startAngle);
    // A sweep of zero has to mean a line and must not be taken for a full turn.
    EXPECT_FALSE(line.IsFullCircle());
}

TEST(EdgeBasics, NearnessIncludesTheBoundary) {
    IDF_COORD a(0, 0);
    // (3, 4) lies exactly 5 from the origin, so this passes only if a distance equal to the
    // tolerance counts as near.
    EXPECT_TRUE(a.IsNear({3, 4}, 5));
    EXPECT_FALSE(a.IsNear({3, 4.0001}, 5));

    IDF_EDGE e({0, 0}, {10, 0});
    EXPECT_TRUE(e.StartIsNear({0, 1e-5}, 1e-5));
    EXPECT_FALSE(e.StartIsNear({0, 2e-5}, 1e-5));
    // Because the boundary counts, a tolerance of zero still accepts an identical point.
    EXPECT_TRUE(e.EndIsNear({10, 0}, 0));
    EXPECT_FALSE(e.EndIsNear({0, 0}, 1));
}

TEST(EdgeBasics, FullCircleTolerance) {
    EXPECT_TRUE(IDF_EDGE({0, 0}, {1, 0}, 360.009, false).IsFullCircle());
    EXPECT_FALSE(IDF_EDGE({0, 0}, {1, 0}, 359.98, false).IsFullCircle());
}

struct LeftmostCase {
    const char* name;
    IDF_EDGE edge;
    // For an arc this is the circle's left point only if the sweep passes 180 degrees. Around (10,
    // 0) with radius 2, 90 + 100 = 190 passes it and gives 8, while 90 + 80 = 170 stops short and
    // gives 10 + 2 cos 170, about 8.03. The clockwise rows start at -90 and mirror this at -190
    // and -170.
    double leftmost;
};

class Leftmost : public ::testing::TestWithParam<LeftmostCase> {};

TEST_P(Leftmost, SmallestXReached) {
    EXPECT_NEAR(GetParam().leftmost, GetParam().edge.LeftmostX(), 1e-6);
}

// Centre-first arcs around (10, 0) with radius 2, starting straight up (startAngle 90).
INSTANTIATE_TEST_SUITE_P(
    Segments, Leftmost,
    ::testing::Values(LeftmostCase{"ArcPassingLeftPoint", IDF_EDGE({10, 0}, {10, 2}, 100, true), 8},
                      LeftmostCase{"ArcStoppingShort", IDF_EDGE({10, 0}, {10, 2}, 80, true),
                                   10 + 2 * std::cos(170 * M_PI / 180)},
                      LeftmostCase{"ClockwiseArcPassingLeft",
                                   IDF_EDGE({10, 0}, {10, -2}, -100, true), 8},
                      LeftmostCase{"ClockwiseArcShort", IDF_EDGE({10, 0}, {10, -2}, -80, true),
                                   10 + 2 * std::cos(-170 * M_PI / 180)},
                      LeftmostCase{"Circle", IDF_EDGE({10, 0}, {12, 0}, 360, false), 8},
                      LeftmostCase{"Line", IDF_EDGE({5, 1}, {-3, 2}), -3}),
    CaseName());

// Pushes a polygon of straight lines; returns false on the first refusal.
bool PushPolygon(IDF_OUTLINE& aOutline, const std::vector<IDF_COORD>& aPoints) {
    for (std::size_t i = 0; i < aPoints.size(); ++i) {
        // The modulo leads the last point back to the first, so n points give n lines and a closed
        // loop; callers must not repeat the first point at the end.
        auto e = std::make_unique<IDF_EDGE>(aPoints[i], aPoints[(i + 1) % aPoints.size()]);
        // On a refusal the unique_ptr still owns the line and deletes it on return. Lines accepted
        // earlier stay in the outline.
        if (!aOutline.push(e.get())) return false;
        // Must follow the accepted push: without it both the unique_ptr and the outline would
        // delete the line.
        e.release();
    }
    return true;
}

TEST(OutlinePush, SquareWindingDecidesOrientation) {
    IDF_OUTLINE ccw;
    ASSERT_TRUE(PushPolygon(ccw, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    EXPECT_LT(ccw.windingSum, 0.0);
    // The sum is minus twice the enclosed area, here 2 * 10 * 10, and not the area itself.
    EXPECT_DOUBLE_EQ(-200.0, ccw.windingSum);
    EXPECT_TRUE(ccw.IsCounterClockwise());

    IDF_OUTLINE cw;
    // The same square with its corners in the opposite order, so only the sign of the sum changes.
    ASSERT_TRUE(PushPolygon(cw, {{0, 0}, {0, 10}, {10, 10}, {10, 0}}));
    EXPECT_GT(cw.windingSum, 0.0);
    EXPECT_FALSE(cw.IsCounterClockwise());
}

TEST(OutlinePush, OpenChainIsClosedByTheChordForOrientation) {
    // Three sides only: the closing chord is added when the orientation is read.
    IDF_OUTLINE open;
    auto a = std::make_unique<IDF_EDGE>(IDF_COORD(0, 0), IDF_COORD(10, 0));
    auto b = std::make_unique<IDF_EDGE>(IDF_COORD(10, 0), IDF_COORD(10, 10));
    auto c = std::make_unique<IDF_EDGE>(IDF_COORD(10, 10), IDF_COORD(0, 10));
    ASSERT_TRUE(open.push(a.get()));
    a.release();
    ASSERT_TRUE(open.push(b.get()));
    b.release();
    ASSERT_TRUE(open.push(c.get()));
    c.release();
    // The missing side runs from (0, 10) back to (0, 0), which completes the counter-clockwise
    // square. Reading the orientation therefore does not need a closed chain.
    EXPECT_TRUE(open.IsCounterClockwise());
}

TEST(OutlinePush, ArcContributesItsExactArea) {
    // Half disc: line from (-1,0) to (1,0), then the upper half circle back (CCW).
    IDF_OUTLINE o;
    auto line = std::make_unique<IDF_EDGE>(IDF_COORD(-1, 0), IDF_COORD(1, 0));
    auto arc = std::make_unique<IDF_EDGE>(IDF_COORD(1, 0), IDF_COORD(-1, 0), 180, false);
    ASSERT_TRUE(o.push(line.get()));
    line.release();
    ASSERT_TRUE(o.push(arc.get()));
    arc.release();
    // -2 times the half disc's area: the chords add nothing, the arc pi / 2.
    EXPECT_NEAR(-M_PI, o.windingSum, 1e-12);
    EXPECT_TRUE(o.IsCounterClockwise());
}

struct JoinCase {
    const char* name;
    double gap;
    bool accepted;
};

class OutlineJoin : public ::testing::TestWithParam<JoinCase> {};

TEST_P(OutlineJoin, ToleranceIsOneMicron) {
    const JoinCase& c = GetParam();
    // Has to exist before the first push, so that the accepted rows can prove that nothing at all
    // was written.
    CerrCapture capture;
    IDF_OUTLINE o;
    auto first = std::make_unique<IDF_EDGE>(IDF_COORD(0, 0), IDF_COORD(1, 0));
    ASSERT_TRUE(o.push(first.get()));
    first.release();

    // Only y differs from the previous end (1, 0), so the distance between the two points is the
    // gap itself.
    auto next = std::make_unique<IDF_EDGE>(IDF_COORD(1, c.gap), IDF_COORD(1, 1));
    EXPECT_EQ(c.accepted, o.push(next.get()));

    if (c.accepted) {
        next.release();
        EXPECT_EQ(2u, o.size());
        EXPECT_EQ("", capture.Text());
    } else {
        EXPECT_EQ(1u, o.size());
        // The first segment runs along y = 0 and contributes no area, so the sum must still be
        // zero after the refusal.
        EXPECT_EQ(0.0, o.windingSum);
        // The gap is formatted by a stream with default settings, so the same expectation serves
        // 0.0011, 5 and the not-a-number row without spelling out each text.
        std::ostringstream expected;
        expected << "IDF_OUTLINE::push(): INVALID GEOMETRY\n"
                 << "* disjoint segments (current start point != last end point)\n"
                 << "* start point: 1, " << c.gap << "\n"
                 << "* end point: 1, 0\n";
        EXPECT_EQ(expected.str(), FromMethod(capture.Text(), "IDF_OUTLINE::push"));
    }
}

// Comparisons with a NaN are false, so the join test has to accept on "near enough" and not refuse
// on "too far", or the last row would slip into the outline.
INSTANTIATE_TEST_SUITE_P(Gaps, OutlineJoin,
                         ::testing::Values(JoinCase{"Exact", 0.0, true},
                                           JoinCase{"PointNineMicron", 0.0009, true},
                                           JoinCase{"OnePointOneMicron", 0.0011, false},
                                           JoinCase{"FarAway", 5.0, false},
                                           JoinCase{"NotANumber", std::nan(""), false}),
                         CaseName());

struct RefusalCase {
    const char* name;
    IDF_EDGE first;
    IDF_EDGE second;
    const char* detail;
};

class OutlineRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(OutlineRefusal, CirclesStandAlone) {
    const RefusalCase& c = GetParam();
    CerrCapture capture;
    IDF_OUTLINE o;
    // The table entry is const and shared, and push() takes ownership, so a heap copy is handed
    // over.
    auto first = std::make_unique<IDF_EDGE>(c.first);
    ASSERT_TRUE(o.push(first.get()));
    first.release();
    // Read after the first push, because a circle or line may already have contributed; the
    // refused segment must leave exactly this value.
    const double sum = o.windingSum;

    IDF_EDGE second = c.second;  // stays ours: a refused segment is neither stored nor deleted
    // The address is that of a local variable, so an outline that stored it despite refusing would
    // later delete memory that never came from new.
    EXPECT_FALSE(o.push(&second));
    EXPECT_EQ(1u, o.size());
    EXPECT_EQ(sum, o.windingSum);
    EXPECT_EQ(std::string("IDF_OUTLINE::push(): INVALID GEOMETRY\n") + c.detail,
              FromMethod(capture.Text(), "IDF_OUTLINE::push"));
}

// In the first three rows the second segment starts where the first one ends, so a gap cannot be
// the cause of the refusal. The last row fixes the order of the checks: a circle added to a circle
// is reported as a circle in a non-empty outline, not as a line added to a circular one. Arcs
// share the wording used for lines.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OutlineRefusal,
    ::testing::Values(RefusalCase{"CircleAfterLine", IDF_EDGE({0, 0}, {1, 0}),
                                  IDF_EDGE({1, 0}, {2, 0}, 360, false),
                                  "* a circle is being added to a non-empty outline\n"},
                      RefusalCase{"LineAfterCircle", IDF_EDGE({0, 0}, {1, 0}, 360, false),
                                  IDF_EDGE({1, 0}, {2, 0}),
                                  "* a line is being added to a circular outline\n"},
                      RefusalCase{"ArcAfterCircle", IDF_EDGE({0, 0}, {1, 0}, 360, false),
                                  IDF_EDGE({1, 0}, {0, 1}, 90, false),
                                  "* a line is being added to a circular outline\n"},
                      RefusalCase{"CircleAfterCircle", IDF_EDGE({0, 0}, {1, 0}, 360, false),
                                  IDF_EDGE({0, 0}, {1, 0}, 360, false),
                                  "* a circle is being added to a non-empty outline\n"}),
    CaseName());

TEST(OutlinePush, NullIsRefused) {
    CerrCapture capture;
    IDF_OUTLINE o;
    EXPECT_FALSE(o.push(nullptr));
    EXPECT_TRUE(o.empty());
    // Only the heading is looked for, which leaves the detail text for a null segment free to
    // change.
    EXPECT_NE(std::string::npos, capture.Text().find("INVALID GEOMETRY"));
}

// Builds an outline from (start, end, sweep) triples in the IDF convention.
struct Seg {
    IDF_COORD start;
    IDF_COORD end;
    // Zero gives a line, since the end-point form treats such small sweeps as straight. For 360 or
    // -360, start is the centre and end a point on the circle.
    double sweep;
};

struct OrientationCase {
    const char* name;
    std::vector<Seg> segments;
    bool ccw;
};

class Orientation : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(Orientation, ByNumberOfSegments) {
    IDF_OUTLINE o;

    for (const Seg& s : GetParam().segments) {
        auto e = std::make_unique<IDF_EDGE>(s.start, s.end, s.sweep, false);
        // A refused segment ends the test here, so a badly chained row fails as such and not as a
        // wrong orientation.
        ASSERT_TRUE(o.push(e.get()));
        e.release();
    }

    EXPECT_EQ(GetParam().ccw, o.IsCounterClockwise());
}

// A circle counts as counter-clockwise even when given as -360, while an empty outline, a single
// open segment and two lines that retrace each other do not. For two arcs the larger sweep wins,
// and on a tie the first decides. In MajorArcAgainstMinorArcs all chords lie on y = 0 and enclose
// nothing; the arcs add about -0.57, 3.05 and -0.14, so the 300 degree arc makes the loop
// counter-clockwise.
INSTANTIATE_TEST_SUITE_P(
    Loops, Orientation,
    ::testing::Values(
        OrientationCase{"Empty", {}, false},
        OrientationCase{"Circle", {{{0, 0}, {1, 0}, -360}}, true},
        OrientationCase{"SingleLine", {{{0, 0}, {1, 0}, 0}}, false},
        OrientationCase{"SingleArc", {{{1, 0}, {0, 1}, 90}}, false},
        OrientationCase{"LineThenArcCcw", {{{-1, 0}, {1, 0}, 0}, {{1, 0}, {-1, 0}, 180}}, true},
        OrientationCase{"LineThenArcCw", {{{-1, 0}, {1, 0}, 0}, {{1, 0}, {-1, 0}, -180}}, false},
        OrientationCase{"ArcThenLineCcw", {{{1, 0}, {-1, 0}, 180}, {{-1, 0}, {1, 0}, 0}}, true},
        OrientationCase{"ArcThenLineCw", {{{1, 0}, {-1, 0}, -180}, {{-1, 0}, {1, 0}, 0}}, false},
        OrientationCase{"TwoLines", {{{0, 0}, {1, 0}, 0}, {{1, 0}, {0, 0}, 0}}, false},
        OrientationCase{
            "TwoArcsLargerCcwWins", {{{1, 0}, {-1, 0}, 270}, {{-1, 0}, {1, 0}, -90}}, true},
        OrientationCase{
            "TwoArcsLargerCwWins", {{{1, 0}, {-1, 0}, 90}, {{-1, 0}, {1, 0}, -270}}, false},
        OrientationCase{
            "TwoArcsTieFirstDecides", {{{1, 0}, {-1, 0}, 180}, {{-1, 0}, {1, 0}, -180}}, true},
        OrientationCase{"RoundedCcw",
                        {{{0, 0}, {10, 0}, 0},
                         {{10, 0}, {10, 10}, 180},
                         {{10, 10}, {0, 10}, 0},
                         {{0, 10}, {0, 0}, 180}},
                        true},
        // A disc with a slot cut from its right edge nearly across: counter-clockwise, yet
        // one midpoint per arc makes the 358.85 degree arc a sliver and the loop clockwise.
        OrientationCase{"SlottedDiscCcw",
                        {{{10, 0.1}, {10, -0.1}, 358.85},
                         {{10, -0.1}, {-9, -0.1}, 0},
                         {{-9, -0.1}, {-9, 0.1}, 0},
                         {{-9, 0.1}, {10, 0.1}, 0}},
                        true},
        OrientationCase{"SlottedDiscCw",
                        {{{10, 0.1}, {-9, 0.1}, 0},
                         {{-9, 0.1}, {-9, -0.1}, 0},
                         {{-9, -0.1}, {10, -0.1}, 0},
                         {{10, -0.1}, {10, 0.1}, -358.85}},
                        false},
        // Two arcs whose chord areas cancel: the arcs' own areas decide.
        OrientationCase{"MajorArcAgainstMinorArcs",
                        {{{0, 0}, {2, 0}, -90}, {{2, 0}, {1, 0}, 300}, {{1, 0}, {0, 0}, -90}},
                        true},
        OrientationCase{"RoundedCw",
                        {{{0, 0}, {0, 10}, 0},
                         {{0, 10}, {10, 10}, 0},
                         {{10, 10}, {10, 0}, 0},
                         {{10, 0}, {0, 0}, -180}},
                        false}),
    CaseName());

TEST(OutlineAccess, IterationFrontBackAndClear) {
    IDF_OUTLINE o;
    EXPECT_TRUE(o.empty());
    // An empty outline answers with null pointers, so callers must test front() and back() before
    // using them.
    EXPECT_EQ(nullptr, o.front());
    EXPECT_EQ(nullptr, o.back());
    EXPECT_FALSE(o.IsCircle());

    ASSERT_TRUE(PushPolygon(o, {{0, 0}, {4, 0}, {4, 3}}));
    EXPECT_EQ(3u, o.size());
    EXPECT_EQ(0.0, o.front()->start.x);
    // The helper closes the triangle, so the last segment is the line from (4, 3) back to (0, 0)
    // and its start is the third corner.
    EXPECT_EQ(4.0, o.back()->start.x);
    EXPECT_EQ(3.0, o.back()->start.y);
    EXPECT_FALSE(o.IsCircle());

    std::vector<double> xs;
    for (IDF_EDGE* e : o) xs.push_back(e->end.x);
    // Iteration follows the order of pushing: the three sides end at x = 4, 4 and 0.
    EXPECT_EQ((std::vector<double>{4, 4, 0}), xs);

    // Going through a const reference makes the loop below use the const iterators.
    const IDF_OUTLINE& co = o;
    std::size_t n = 0;
    for (const IDF_EDGE* e : co) n += e->IsFullCircle() ? 0 : 1;
    EXPECT_EQ(3u, n);

    o.Clear();
    EXPECT_TRUE(o.empty());
    // Clearing must reset the sum along with the segments, or the old area would count toward the
    // orientation of whatever is pushed next.
    EXPECT_EQ(0.0, o.windingSum);

    auto circle = std::make_unique<IDF_EDGE>(IDF_COORD(1, 1), IDF_COORD(2, 1), 360, false);
    // Accepted only because the outline was emptied first; a circle is refused while any segment
    // is present.
    ASSERT_TRUE(o.push(circle.get()));
    circle.release();
    EXPECT_TRUE(o.IsCircle());
    EXPECT_TRUE(o.IsCounterClockwise());
}

TEST(OutlineAccess, MovesKeepOwnership) {
    IDF_OUTLINE a;
    ASSERT_TRUE(PushPolygon(a, {{0, 0}, {1, 0}, {1, 1}}));
    // The edges must change hands and not be shared: both outlines are destroyed at the end of the
    // test, and edges held by both would be deleted twice.
    IDF_OUTLINE b(std::move(a));
    EXPECT_EQ(3u, b.size());
    // The winding sum moves along with the edges: the triangle's area is 0.5, so minus twice that
    // is -1.
    EXPECT_DOUBLE_EQ(-1.0, b.windingSum);
}

}  // namespace
