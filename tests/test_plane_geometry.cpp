// The plane geometry every module shares: angles, winding and signed area with arcs, points on
// a circle, the distance to a segment, groups of joined items and the placement transform.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "diagnostics.h"
#include "plane_geometry.h"

namespace {

using idf_test::CaseName;
using plane::POINT;

constexpr double EPS = 1e-12;

// A loop as its corners, each with the sweep (degrees, 0 for a line) of the side leaving it.
struct CORNER {
    double x;
    double y;
    double sweep;
};

struct AreaCase {
    const char* name;
    std::vector<CORNER> loop;
    double area;  // counter-clockwise positive
};

// The side from corner i to corner i + 1; an arc's radius from its chord and sweep.
plane::ARC_SIDE SideOf(const std::vector<CORNER>& aLoop, std::size_t aIndex) {
    const CORNER& a = aLoop[aIndex];
    const CORNER& b = aLoop[(aIndex + 1) % aLoop.size()];
    plane::ARC_SIDE side;
    side.from = {a.x, a.y};
    side.to = {b.x, b.y};
    side.arc = a.sweep != 0.0;
    side.sweep = plane::DegreesToRadians(a.sweep);
    if (side.arc)
        side.radius =
            0.5 * std::hypot(b.x - a.x, b.y - a.y) / std::fabs(std::sin(0.5 * side.sweep));
    return side;
}

class SignedAreaTest : public ::testing::TestWithParam<AreaCase> {};

TEST_P(SignedAreaTest, CountsArcsWithWhatTheyEnclose) {
    const AreaCase& c = GetParam();
    const double area =
        plane::SignedArea(c.loop.size(), [&](std::size_t i) { return SideOf(c.loop, i); });
    EXPECT_NEAR(c.area, area, 1e-9);
}

// Without arcs the winding sum is minus twice the signed area, whatever the loop.
TEST_P(SignedAreaTest, WindingSumOfTheCornersIsMinusTwiceTheirArea) {
    const AreaCase& c = GetParam();
    auto at = [&](std::size_t i) { return POINT{c.loop[i].x, c.loop[i].y}; };
    const double chords = plane::SignedArea(c.loop.size(), [&](std::size_t i) {
        plane::ARC_SIDE side = SideOf(c.loop, i);
        side.arc = false;
        return side;
    });
    EXPECT_NEAR(-2.0 * chords, plane::ClockwiseSum(c.loop.size(), at), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Loops, SignedAreaTest,
    ::testing::Values(
        AreaCase{"SquareCounterClockwise", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, 4.0},
        AreaCase{"SquareClockwise", {{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}}, -4.0},
        AreaCase{
            "SquareAwayFromTheOrigin", {{10, 10, 0}, {12, 10, 0}, {12, 12, 0}, {10, 12, 0}}, 4.0},
        // Upper half disc of radius 1: the arc over the top, then the diameter back.
        AreaCase{"HalfDiscCounterClockwise", {{1, 0, 180}, {-1, 0, 0}}, M_PI / 2},
        // Lower half disc, gone round the other way.
        AreaCase{"HalfDiscClockwise", {{1, 0, -180}, {-1, 0, 0}}, -M_PI / 2},
        // A circle as two half arcs.
        AreaCase{"CircleOfTwoArcs", {{1, 0, 180}, {-1, 0, 180}}, M_PI},
        AreaCase{"CircleOfTwoArcsClockwise", {{1, 0, -180}, {-1, 0, -180}}, -M_PI},
        // A 2 x 2 square whose right side bulges out by a quarter circle of radius sqrt 2, and
        // one whose top side dents in by the same arc.
        AreaCase{"SquareWithBulge",
                 {{0, 0, 0}, {2, 0, 90}, {2, 2, 0}, {0, 2, 0}},
                 4.0 + (M_PI / 2 - 1.0)},
        AreaCase{"SquareWithDent",
                 {{0, 0, 0}, {2, 0, 0}, {2, 2, -90}, {0, 2, 0}},
                 4.0 - (M_PI / 2 - 1.0)},
        // An arc of more than half a turn: 270 degrees of the unit circle closed by its chord.
        AreaCase{"ArcPastHalfATurn", {{1, 0, 270}, {0, -1, 0}}, 0.75 * M_PI + 0.5},
        AreaCase{"Empty", {}, 0.0}, AreaCase{"OnePoint", {{3, 4, 0}}, 0.0},
        AreaCase{"Collinear", {{0, 0, 0}, {1, 1, 0}, {3, 3, 0}}, 0.0},
        AreaCase{"RepeatedPoint", {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 0.5}),
    CaseName());

TEST(PlaneWinding, SideTermsAddUpAsTheLoopSum) {
    const std::vector<POINT> loop{{0, 0}, {0, 3}, {4, 3}, {4, 0}};
    double sum = plane::SideTerm(loop.back(), loop.front());
    for (std::size_t i = 1; i < loop.size(); ++i) sum += plane::SideTerm(loop[i - 1], loop[i]);
    // Clockwise, 12 square units.
    EXPECT_EQ(24.0, sum);
    EXPECT_EQ(sum, plane::ClockwiseSum(loop.size(), [&](std::size_t i) { return loop[i]; }));
}

TEST(PlaneArc, SliceAreaHasTheSignOfTheSweep) {
    EXPECT_NEAR(M_PI / 2, plane::ArcSliceArea(1.0, M_PI), EPS);
    EXPECT_NEAR(-M_PI / 2, plane::ArcSliceArea(1.0, -M_PI), EPS);
    EXPECT_NEAR(4.0 * M_PI, plane::ArcSliceArea(2.0, 2.0 * M_PI), EPS);
    EXPECT_EQ(0.0, plane::ArcSliceArea(5.0, 0.0));
    EXPECT_EQ(0.0, plane::ArcSliceArea(0.0, 1.0));
}

TEST(PlaneAngle, DegreesAndRadians) {
    EXPECT_EQ(M_PI, plane::DegreesToRadians(180.0));
    EXPECT_EQ(-M_PI / 4, plane::DegreesToRadians(-45.0));
    EXPECT_EQ(0.0, plane::DegreesToRadians(0.0));
    EXPECT_EQ(180.0, plane::RadiansToDegrees(M_PI));
    EXPECT_EQ(-90.0, plane::RadiansToDegrees(-M_PI / 2));
    for (double d : {-360.0, -123.456, 0.01, 33.3, 359.99})
        EXPECT_NEAR(d, plane::RadiansToDegrees(plane::DegreesToRadians(d)), 1e-12);
}

TEST(PlaneArc, PointsOnTheCircle) {
    const POINT east = plane::PointOnCircle(1.0, 2.0, 3.0, 0.0);
    EXPECT_EQ(4.0, east.x);
    EXPECT_EQ(2.0, east.y);
    const POINT north = plane::PointOnCircle(1.0, 2.0, 3.0, M_PI / 2);
    EXPECT_NEAR(1.0, north.x, EPS);
    EXPECT_NEAR(5.0, north.y, EPS);
    const POINT south = plane::PointOnCircle(1.0, 2.0, 3.0, -M_PI / 2);
    EXPECT_NEAR(1.0, south.x, EPS);
    EXPECT_NEAR(-1.0, south.y, EPS);
    const POINT centre = plane::PointOnCircle(1.0, 2.0, 0.0, 1.0);
    EXPECT_EQ(1.0, centre.x);
    EXPECT_EQ(2.0, centre.y);
}

struct DistanceCase {
    const char* name;
    POINT p;
    POINT a;
    POINT b;
    double distance;
};

class DistanceToSegmentTest : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(DistanceToSegmentTest, NearestPointOfTheSegment) {
    const DistanceCase& c = GetParam();
    EXPECT_NEAR(c.distance, plane::DistanceToSegment(c.p, c.a, c.b), EPS);
    // Either way along.
    EXPECT_NEAR(c.distance, plane::DistanceToSegment(c.p, c.b, c.a), EPS);
}

INSTANTIATE_TEST_SUITE_P(
    Points, DistanceToSegmentTest,
    ::testing::Values(DistanceCase{"AboveTheMiddle", {5, 3}, {0, 0}, {10, 0}, 3.0},
                      DistanceCase{"OnTheSegment", {4, 0}, {0, 0}, {10, 0}, 0.0},
                      DistanceCase{"BeforeTheStart", {-3, 4}, {0, 0}, {10, 0}, 5.0},
                      DistanceCase{"PastTheEnd", {13, -4}, {0, 0}, {10, 0}, 5.0},
                      DistanceCase{"Diagonal", {0, 2}, {0, 0}, {2, 2}, std::sqrt(2.0)},
                      DistanceCase{"SegmentOfOnePoint", {3, 4}, {0, 0}, {0, 0}, 5.0},
                      DistanceCase{"AtAnEnd", {10, 0}, {0, 0}, {10, 0}, 0.0}),
    CaseName());

TEST(PlaneUnionFind, JoinedItemsShareTheRootOfTheSecond) {
    plane::UNION_FIND groups(6);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(i, groups.Find(i));

    groups.Join(0, 1);
    groups.Join(2, 1);
    groups.Join(4, 5);
    EXPECT_EQ(1u, groups.Find(0));
    EXPECT_EQ(1u, groups.Find(2));
    EXPECT_EQ(5u, groups.Find(4));
    EXPECT_EQ(3u, groups.Find(3));

    // Groups joined whole, from any member; joining twice changes nothing.
    groups.Join(5, 0);
    groups.Join(4, 2);
    for (std::size_t i : {0u, 1u, 2u, 4u, 5u}) EXPECT_EQ(1u, groups.Find(i));
    EXPECT_EQ(3u, groups.Find(3));
}

TEST(PlaneUnionFind, LongChainsEndAtOneRoot) {
    const std::size_t n = 100000;
    plane::UNION_FIND groups(n);
    for (std::size_t i = 0; i + 1 < n; ++i) groups.Join(i, i + 1);
    EXPECT_EQ(n - 1, groups.Find(0));
    EXPECT_EQ(n - 1, groups.Find(n / 2));
}

struct PlacementCase {
    const char* name;
    bool mirror;
    double scale;
    double turn;  // degrees
    POINT move;
    POINT from;
    POINT to;
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, MirrorsScalesTurnsThenMoves) {
    const PlacementCase& c = GetParam();
    const plane::PLACEMENT place(c.mirror, c.scale, c.turn, c.move.x, c.move.y);
    const POINT p = place.Place(c.from);
    EXPECT_NEAR(c.to.x, p.x, 1e-9);
    EXPECT_NEAR(c.to.y, p.y, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, PlacementTest,
    ::testing::Values(
        PlacementCase{"TopUnmoved", false, 1.0, 0.0, {0, 0}, {3, 4}, {3, 4}},
        // The move is in the outline's units: it is scaled too.
        PlacementCase{"TopScaledTurnedMoved", false, 2.0, 90.0, {10, 20}, {1, 0}, {20, 42}},
        PlacementCase{"TopTurnedBack", false, 1.0, -90.0, {0, 0}, {1, 2}, {2, -1}},
        PlacementCase{"BottomMirrored", true, 1.0, 0.0, {0, 0}, {3, 4}, {-3, 4}},
        // Mirrored first, so the turn acts on the mirror image.
        PlacementCase{"BottomScaledTurnedMoved", true, 2.0, 90.0, {10, 20}, {1, 0}, {20, 38}},
        PlacementCase{"BottomHalfTurn", true, 1.0, 180.0, {0, 0}, {1, 2}, {1, -2}}),
    CaseName());

TEST(PlanePlacement, TurnWithinTheLimitIsNone) {
    // The coordinates stay exactly as they were: no cosine of a tiny angle rounds them.
    const plane::PLACEMENT place(false, 1.0, 0.5 * plane::PLACEMENT::MIN_TURN, 0.0, 0.0);
    const POINT p = place.Place(0.1, 0.7);
    EXPECT_EQ(0.1, p.x);
    EXPECT_EQ(0.7, p.y);
    EXPECT_EQ(30.0, place.StartAngle(30.0));
}

// An arc placed by its centre, start angle and sweep starts and ends where its own end points
// are placed, on either side, whatever its angles.
TEST(PlanePlacement, ArcsFollowTheirPoints) {
    for (bool mirror : {false, true}) {
        for (double turn : {0.0, 30.0, -135.0, 180.0}) {
            const plane::PLACEMENT place(mirror, 2.5, turn, 7.0, -3.0);
            for (double start : {0.0, 45.0, 90.0, 179.0, 180.0, -30.0, -90.0, -179.5}) {
                for (double sweep : {30.0, -200.0}) {
                    const POINT c{1.0, 2.0};
                    const double r = 3.0;
                    const double end = start + sweep;
                    const POINT a =
                        plane::PointOnCircle(c.x, c.y, r, plane::DegreesToRadians(start));
                    const POINT b = plane::PointOnCircle(c.x, c.y, r, plane::DegreesToRadians(end));

                    const POINT pc = place.Place(c);
                    const double pr = place.Length(r);
                    const double ps = place.StartAngle(start);
                    const double pe = ps + place.Sweep(sweep);
                    const POINT pa = place.Place(a);
                    const POINT pb = place.Place(b);
                    const POINT qa =
                        plane::PointOnCircle(pc.x, pc.y, pr, plane::DegreesToRadians(ps));
                    const POINT qb =
                        plane::PointOnCircle(pc.x, pc.y, pr, plane::DegreesToRadians(pe));
                    SCOPED_TRACE(::testing::Message() << "mirror " << mirror << " turn " << turn
                                                      << " start " << start << " sweep " << sweep);
                    EXPECT_NEAR(pa.x, qa.x, 1e-9);
                    EXPECT_NEAR(pa.y, qa.y, 1e-9);
                    EXPECT_NEAR(pb.x, qb.x, 1e-9);
                    EXPECT_NEAR(pb.y, qb.y, 1e-9);
                }
            }
        }
    }
}

}  // namespace
