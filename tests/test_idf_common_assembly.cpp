// AssembleOutline: the closed outline of largest area made of loose, crossing or touching
// segments, the gaps it joins and what it reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "idf_common.h"
#include "idf_common_assembly.h"

namespace {

using POOL = std::list<std::unique_ptr<IDF_EDGE>>;

// One pool entry: a line (sweep 0), an arc in the IDF convention, or a full circle (sweep 360,
// first point the centre, second a point on the circle).
struct EDGE_SPEC {
    double x1, y1, x2, y2;
    double sweep;
};

std::unique_ptr<IDF_EDGE> MakeEdge(const EDGE_SPEC& aSpec) {
    IDF_COORD p1(aSpec.x1, aSpec.y1);
    IDF_COORD p2(aSpec.x2, aSpec.y2);

    if (aSpec.sweep == 0.0) return std::make_unique<IDF_EDGE>(p1, p2);

    return std::make_unique<IDF_EDGE>(p1, p2, aSpec.sweep, aSpec.sweep == 360.0);
}

POOL MakePool(const std::vector<EDGE_SPEC>& aSpecs) {
    POOL pool;

    for (const EDGE_SPEC& spec : aSpecs) pool.push_back(MakeEdge(spec));

    return pool;
}

bool Near(const IDF_COORD& aA, const IDF_COORD& aB, double aTol = 1e-3) {
    return aA.IsNear(aB, aTol);
}

// The end point that an arc's centre, radius, start direction and sweep describe.
IDF_COORD ArcEnd(const IDF_EDGE& aEdge) {
    double phi = (aEdge.startAngle + aEdge.sweep) * M_PI / 180.0;
    return IDF_COORD(aEdge.centre.x + aEdge.radius * std::cos(phi),
                     aEdge.centre.y + aEdge.radius * std::sin(phi));
}

// Every segment starts where the previous one ends, the last ends at the first start, and the
// arcs are self-consistent after any reversal.
void ExpectClosedChain(const IDF_OUTLINE& aOutline) {
    ASSERT_FALSE(aOutline.empty());
    const IDF_EDGE* previous = nullptr;

    for (const IDF_EDGE* edge : aOutline) {
        if (previous) {
            EXPECT_TRUE(edge->StartIsNear(previous->end, 1e-3))
                << "gap at (" << edge->start.x << ", " << edge->start.y << ")";
        }

        if (edge->sweep != 0.0 && !edge->IsFullCircle()) {
            double direction =
                std::atan2(edge->start.y - edge->centre.y, edge->start.x - edge->centre.x) * 180.0 /
                M_PI;
            EXPECT_NEAR(edge->startAngle, direction, 1e-3);
            EXPECT_TRUE(Near(ArcEnd(*edge), edge->end));
        }

        previous = edge;
    }

    if (aOutline.size() > 1) {
        EXPECT_TRUE(aOutline.back()->EndIsNear(aOutline.front()->start, 1e-3));
    }
}

struct ASSEMBLY_CASE {
    const char* name;
    std::vector<EDGE_SPEC> pool;
    std::size_t segments;  // in the outline
    std::size_t left;      // in the pool afterwards
    EDGE_SPEC first;       // the starting segment as pushed (start, end, sweep)
    bool counterClockwise;
};

class AssembleOutlineTest : public ::testing::TestWithParam<ASSEMBLY_CASE> {};

TEST_P(AssembleOutlineTest, BuildsTheLargestClosedBoundary) {
    const ASSEMBLY_CASE& c = GetParam();
    POOL pool = MakePool(c.pool);
    IDF_OUTLINE outline;

    IDF3::AssembleOutline(pool, outline);

    ASSERT_EQ(outline.size(), c.segments);
    EXPECT_EQ(pool.size(), c.left);

    if (c.segments == 0) return;

    ExpectClosedChain(outline);
    const IDF_EDGE* first = outline.front();
    EXPECT_TRUE(Near(first->start, IDF_COORD(c.first.x1, c.first.y1)));
    EXPECT_TRUE(Near(first->end, IDF_COORD(c.first.x2, c.first.y2)));
    EXPECT_DOUBLE_EQ(first->sweep, c.first.sweep);
    EXPECT_EQ(outline.IsCounterClockwise(), c.counterClockwise);
}

const ASSEMBLY_CASE ASSEMBLY_CASES[] = {
    {"ScrambledSquareMixedDirections",
     {{10, 10, 0, 10, 0}, {10, 0, 0, 0, 0}, {0, 10, 0, 0, 0}, {10, 0, 10, 10, 0}},
     4,
     0,
     {10, 10, 0, 10, 0},
     true},
    {"ScrambledSquareStartingClockwise",
     {{0, 0, 0, 10, 0}, {10, 0, 0, 0, 0}, {10, 10, 10, 0, 0}, {0, 10, 10, 10, 0}},
     4,
     0,
     {0, 0, 0, 10, 0},
     false},
    {"RoundedRectangleWithReversedArcs",
     {{2, 0, 18, 0, 0},
      {20, 2, 18, 0, -90},  // drawn against the loop
      {20, 8, 20, 2, 0},
      {18, 10, 20, 8, -90},
      {18, 10, 2, 10, 0},
      {2, 10, 0, 8, 90},
      {0, 2, 0, 8, 0},
      {2, 0, 0, 2, -90}},
     8,
     0,
     {2, 10, 0, 8, 90},
     true},
    {"SmallCircleLeftOfEverythingIsNotUsed",
     {{10, 0, 20, 0, 0}, {20, 0, 20, 10, 0}, {-5, 5, -4, 5, 360}, {20, 10, 10, 0, 0}},
     3,
     1,
     {10, 0, 20, 0, 0},
     true},
    {"CircleLargerThanTheLoopIsTheOutline",
     {{10, 0, 20, 0, 0}, {20, 0, 20, 10, 0}, {50, 5, 60, 5, 360}, {20, 10, 10, 0, 0}},
     1,
     3,
     {50, 5, 60, 5, 360},
     true},
    {"CircleNeverUsedWhenASegmentReachesFurtherLeft",
     {{5, 5, 6, 5, 360}, {-10, 0, 10, 0, 0}, {10, 0, 10, 10, 0}, {10, 10, -10, 0, 0}},
     3,
     1,
     {-10, 0, 10, 0, 0},
     true},
    {"OneLineGivesNothing", {{0, 0, 10, 0, 0}}, 0, 1, {0, 0, 0, 0, 0}, false},
    {"OneArcClosedByItsChord", {{10, 0, 0, 0, 180}}, 2, 0, {10, 0, 0, 0, 180}, true},
    {"OpenChainClosedByOneLine",
     {{10, 0, 10, 10, 0}, {0, 0, 10, 0, 0}, {0, 10, 10, 10, 0}},
     4,
     0,
     {0, 0, 10, 0, 0},
     true},
    {"TwoSeparateLoopsTheLargerIsBuilt",
     {{100, 0, 120, 0, 0},
      {120, 0, 100, 20, 0},
      {100, 20, 100, 0, 0},
      {0, 0, 10, 0, 0},
      {10, 0, 0, 10, 0},
      {0, 10, 0, 0, 0}},
     3,
     3,
     {100, 0, 120, 0, 0},
     true},
    {"DiagonalAcrossASquareIsLeftOut",
     {{10, 0, 0, 10, 0},
      {0, 0, 10, 0, 0},
      {10, 0, 10, 10, 0},
      {10, 10, 0, 10, 0},
      {0, 10, 0, 0, 0}},
     4,
     1,
     {0, 0, 10, 0, 0},
     true},
    {"CrosshairAndCentreLineOverhangingAreLeftOut",
     {{-2, 0, 2, 0, 0},
      {0, -2, 0, 2, 0},
      {-3, 5, 13, 5, 0},
      {0, 0, 10, 0, 0},
      {10, 0, 10, 10, 0},
      {10, 10, 0, 10, 0},
      {0, 10, 0, 0, 0}},
     4,
     3,
     {0, 0, 10, 0, 0},
     true},
    {"FilletDrawnAsAClosedQuarterDisc",
     {{0, 0, 10, 0, 0},
      {10, 0, 10, 8, 0},
      {10, 8, 8, 8, 0},
      {8, 8, 8, 10, 0},
      {10, 8, 8, 10, 90},
      {8, 10, 0, 10, 0},
      {0, 10, 0, 0, 0}},
     5,
     2,
     {0, 0, 10, 0, 0},
     true},
    {"TwoSquaresJoinedByALineTheLargerIsBuilt",
     {{0, 0, 5, 0, 0},
      {5, 0, 5, 2, 0},
      {5, 2, 5, 5, 0},
      {5, 5, 0, 5, 0},
      {0, 5, 0, 0, 0},
      {5, 2, 20, 2, 0},
      {20, 0, 30, 0, 0},
      {30, 0, 30, 10, 0},
      {30, 10, 20, 10, 0},
      {20, 10, 20, 2, 0},
      {20, 2, 20, 0, 0}},
     5,
     6,
     {20, 0, 30, 0, 0},
     true},
    {"ZeroLengthLineAndRepeatedEdgesLeftOut",
     {{0, 0, 10, 0, 0},
      {10, 0, 10, 0, 0},
      {10, 0, 10, 10, 0},
      {10, 10, 10, 0, 0},
      {10, 10, 0, 10, 0},
      {0, 10, 0, 0, 0}},
     4,
     2,
     {0, 0, 10, 0, 0},
     true},
    {"OpenLBesideAClosedSquareIsNotClosed",
     {{-20, 0, -20, 30, 0},
      {-20, 0, -5, 0, 0},
      {0, 0, 10, 0, 0},
      {10, 0, 10, 10, 0},
      {10, 10, 0, 10, 0},
      {0, 10, 0, 0, 0}},
     4,
     2,
     {0, 0, 10, 0, 0},
     true},
    {"EqualLeftmostTakesTheEarliest",
     {{0, 10, 0, 0, 0}, {0, 0, 10, 0, 0}, {10, 0, 0, 10, 0}},
     3,
     0,
     {0, 10, 0, 0, 0},
     true},
};

INSTANTIATE_TEST_SUITE_P(Pools, AssembleOutlineTest, ::testing::ValuesIn(ASSEMBLY_CASES),
                         idf_test::CaseName());

TEST(AssembleOutline, ReportsTheClosedOutlinesNotUsed) {
    // A board, a foot piece left of it, a mounting hole and a rectangle on another layer.
    POOL pool = MakePool({{-5, 0, -1, 0, 0},
                          {-1, 0, -1, 2, 0},
                          {-1, 2, -5, 0, 0},
                          {0, 0, 40, 0, 0},
                          {40, 0, 40, 20, 0},
                          {40, 20, 0, 20, 0},
                          {0, 20, 0, 0, 0},
                          {5, 5, 6, 5, 360},
                          {50, 0, 60, 0, 0},
                          {60, 0, 60, 5, 0},
                          {60, 5, 50, 5, 0},
                          {50, 5, 50, 0, 0}});
    IDF_OUTLINE outline;

    IDF3::ASSEMBLY_REPORT report = IDF3::AssembleOutline(pool, outline);

    ASSERT_EQ(outline.size(), 4u);
    EXPECT_TRUE(Near(outline.front()->start, IDF_COORD(0, 0)));
    EXPECT_EQ(report.unusedOutlines, 3u);
    EXPECT_FALSE(report.gapClosed);
    EXPECT_EQ(pool.size(), 8u);
}

TEST(AssembleOutline, LoopsTouchingAtAPointAreTwoOutlines) {
    // Two squares sharing the corner (10, 10): the boundary passes it twice.
    POOL pool = MakePool({{0, 0, 10, 0, 0},
                          {10, 0, 10, 10, 0},
                          {10, 10, 0, 10, 0},
                          {0, 10, 0, 0, 0},
                          {10, 10, 25, 10, 0},
                          {25, 10, 25, 25, 0},
                          {25, 25, 10, 25, 0},
                          {10, 25, 10, 10, 0}});
    IDF_OUTLINE outline;

    IDF3::ASSEMBLY_REPORT report = IDF3::AssembleOutline(pool, outline);

    ASSERT_EQ(outline.size(), 4u);
    EXPECT_TRUE(Near(outline.front()->start, IDF_COORD(10, 10)));
    EXPECT_EQ(report.unusedOutlines, 1u);
}

TEST(AssembleOutline, EndsWithinTheSnapDistanceCloseTheLoopExactly) {
    // An inch drawing rounded to four decimals: its ends are up to 0.0013 mm apart.
    POOL pool = MakePool({{0, 0, 10.0013, 0, 0},
                          {10, 0.0009, 10, 10, 0},
                          {10.0012, 10, 0, 10.001, 0},
                          {0.0013, 10, 0, 0.0013, 0}});
    IDF_OUTLINE outline;

    IDF3::ASSEMBLY_REPORT report = IDF3::AssembleOutline(pool, outline);

    ASSERT_EQ(outline.size(), 4u);
    EXPECT_FALSE(report.gapClosed);
    const IDF_EDGE* previous = outline.back();

    for (const IDF_EDGE* edge : outline) {
        EXPECT_EQ(edge->start.x, previous->end.x);
        EXPECT_EQ(edge->start.y, previous->end.y);
        previous = edge;
    }
}

TEST(AssembleOutline, OpenChainsAreJoinedIntoOneLoopWhenNothingIsClosed) {
    // An open L and a stub: the nearest ends are joined first (the L's foot to the stub), and
    // the two ends left close the loop.
    POOL pool = MakePool({{0, 0, 0, 4, 0}, {0, 0, 3, 0, 0}, {20, 0, 21, 0, 0}});
    IDF_OUTLINE outline;

    IDF3::ASSEMBLY_REPORT report = IDF3::AssembleOutline(pool, outline);

    ASSERT_EQ(outline.size(), 5u);
    ExpectClosedChain(outline);
    EXPECT_TRUE(report.gapClosed);
    ASSERT_EQ(report.joins.size(), 2u);
    EXPECT_NEAR(report.gapLength, std::hypot(21.0, 4.0), 1e-12);
    EXPECT_TRUE(pool.empty());
}

TEST(AssembleOutline, ReversedArcKeepsItsCircleAndRunsTheOtherWay) {
    // The right side is a half circle around (10, 5), drawn from top to bottom.
    POOL pool =
        MakePool({{0, 0, 10, 0, 0}, {10, 10, 10, 0, -180}, {10, 10, 0, 10, 0}, {0, 10, 0, 0, 0}});
    IDF_OUTLINE outline;

    IDF3::AssembleOutline(pool, outline);

    ASSERT_EQ(outline.size(), 4u);
    auto it = outline.begin();
    const IDF_EDGE* arc = *(++it);
    EXPECT_TRUE(Near(arc->start, IDF_COORD(10, 0)));
    EXPECT_TRUE(Near(arc->end, IDF_COORD(10, 10)));
    EXPECT_DOUBLE_EQ(arc->sweep, 180.0);
    EXPECT_DOUBLE_EQ(arc->startAngle, -90.0);
    EXPECT_TRUE(Near(arc->centre, IDF_COORD(10, 5)));
    EXPECT_NEAR(arc->radius, 5.0, 1e-9);
    EXPECT_TRUE(outline.IsCounterClockwise());
}

TEST(AssembleOutline, JoinsWithinTheToleranceAndClosesALargerGap) {
    // A 0.9 um gap joins; the 9 mm gap at the end is closed by a new line, nothing else being
    // closed.
    POOL pool = MakePool({{0, 0, 10, 0, 0}, {10.0009, 0, 10, 10, 0}, {10, 10, 0, 9, 0}});
    IDF_OUTLINE outline;

    IDF3::AssembleOutline(pool, outline);

    ASSERT_EQ(outline.size(), 4u);
    EXPECT_TRUE(Near(outline.back()->start, IDF_COORD(0, 9)));
    EXPECT_TRUE(Near(outline.back()->end, IDF_COORD(0, 0)));
    EXPECT_DOUBLE_EQ(outline.back()->sweep, 0.0);
}

TEST(AssembleOutline, ClearsWhatTheOutlineHeldBefore) {
    POOL pool = MakePool({{0, 0, 2, 0, 360}});
    IDF_OUTLINE outline;
    IDF_EDGE* stale = new IDF_EDGE(IDF_COORD(50, 50), IDF_COORD(60, 50));
    ASSERT_TRUE(outline.push(stale));

    IDF3::AssembleOutline(pool, outline);

    ASSERT_EQ(outline.size(), 1u);
    EXPECT_TRUE(outline.IsCircle());
}

// Pairs of the outline's pieces that cross (arcs in 32 chords each): a loop other readers refuse.
std::size_t Crossings(const IDF_OUTLINE& aOutline) {
    std::vector<std::pair<IDF_COORD, IDF_COORD>> pieces;

    for (const IDF_EDGE* edge : aOutline) {
        if (edge->IsStraight()) {
            pieces.emplace_back(edge->start, edge->end);
            continue;
        }

        IDF_COORD from = edge->start;
        int steps = edge->IsFullCircle() ? 0 : 32;

        for (int k = 1; k <= steps; ++k) {
            double a = (edge->startAngle + edge->sweep * k / steps) * M_PI / 180.0;
            IDF_COORD to = k == steps ? edge->end
                                      : IDF_COORD(edge->centre.x + edge->radius * std::cos(a),
                                                  edge->centre.y + edge->radius * std::sin(a));
            pieces.emplace_back(from, to);
            from = to;
        }
    }

    auto side = [](const IDF_COORD& aO, const IDF_COORD& aA, const IDF_COORD& aB) {
        return (aA.x - aO.x) * (aB.y - aO.y) - (aA.y - aO.y) * (aB.x - aO.x);
    };
    std::size_t count = 0;

    for (std::size_t i = 0; i < pieces.size(); ++i) {
        for (std::size_t j = i + 2; j < pieces.size(); ++j) {
            const auto& [p, q] = pieces[i];
            const auto& [r, t] = pieces[j];

            if (side(p, q, r) * side(p, q, t) < -1e-12 && side(r, t, p) * side(r, t, q) < -1e-12)
                ++count;
        }
    }

    return count;
}

double Area(const IDF_OUTLINE& aOutline) {
    if (aOutline.IsCircle()) return M_PI * aOutline.front()->radius * aOutline.front()->radius;

    double area = 0.0;

    for (const IDF_EDGE* edge : aOutline) {
        area += 0.5 * (edge->start.x * edge->end.y - edge->end.x * edge->start.y);

        if (!edge->IsStraight()) {
            double s = edge->sweep * M_PI / 180.0;
            area += 0.5 * edge->radius * edge->radius * (s - std::sin(s));
        }
    }

    return std::fabs(area);
}

struct NODED_CASE {
    const char* name;
    std::vector<EDGE_SPEC> pool;
    double area;
    std::size_t segments;  // in the outline
    int arcs;              // of them
    std::size_t left;      // in the pool afterwards
    std::size_t joins;
};

class AssembleNodedTest : public ::testing::TestWithParam<NODED_CASE> {};

TEST_P(AssembleNodedTest, BuildsTheRegionAPersonSees) {
    const NODED_CASE& c = GetParam();
    POOL pool = MakePool(c.pool);
    IDF_OUTLINE outline;

    IDF3::ASSEMBLY_REPORT report = IDF3::AssembleOutline(pool, outline);

    ASSERT_EQ(outline.size(), c.segments);
    ExpectClosedChain(outline);
    EXPECT_EQ(Crossings(outline), 0u);
    EXPECT_NEAR(Area(outline), c.area, 1e-6 * c.area);
    EXPECT_EQ(std::count_if(outline.begin(), outline.end(),
                            [](const IDF_EDGE* aEdge) { return !aEdge->IsStraight(); }),
              c.arcs);
    EXPECT_EQ(pool.size(), c.left);
    EXPECT_EQ(report.joins.size(), c.joins);
    EXPECT_FALSE(report.gapClosed);
}

const NODED_CASE NODED_CASES[] = {
    // The third side stops on the first: the triangle, not a loop back along 0.1 of its side.
    {"SideEndingOnAnotherSide",
     {{0, 0, 10, 0, 0}, {10, 0, 0, 10, 0}, {0, 10, 0.1, 0, 0}},
     49.5,
     3,
     0,
     1,
     0},
    // Each side 0.1 past both corners: the square; the overshoots stay in the pool, unjoined.
    {"OvershootAtEveryCorner",
     {{-0.1, 0, 10.1, 0, 0},
      {10, -0.1, 10, 10.1, 0},
      {10.1, 10, -0.1, 10, 0},
      {0, 10.1, 0, -0.1, 0}},
     100,
     4,
     0,
     8,
     0},
    {"CrossingSquaresGiveTheirUnion",
     {{0, 0, 10, 0, 0},
      {10, 0, 10, 10, 0},
      {10, 10, 0, 10, 0},
      {0, 10, 0, 0, 0},
      {5, 5, 15, 5, 0},
      {15, 5, 15, 15, 0},
      {15, 15, 5, 15, 0},
      {5, 15, 5, 5, 0}},
     175,
     8,
     0,
     4,
     0},
    {"BowTieGivesOneTriangle",
     {{0, 0, 10, 10, 0}, {10, 10, 10, 0, 0}, {10, 0, 0, 10, 0}, {0, 10, 0, 0, 0}},
     25,
     3,
     0,
     3,
     0},
    // The bottom drawn as two lines overlapping from 4 to 6: one side of the square.
    {"OverlappingCollinearLinesAreOne",
     {{0, 0, 6, 0, 0}, {4, 0, 10, 0, 0}, {10, 0, 10, 10, 0}, {10, 10, 0, 10, 0}, {0, 10, 0, 0, 0}},
     100,
     5,
     0,
     1,
     0},
    // A half disc crossed by a centre line: the arc is cut, and made one again in the outline.
    {"LineAcrossAnArcLeavesItAnArc",
     {{10, 0, -10, 0, 180}, {-10, 0, 10, 0, 0}, {0, -5, 0, 15, 0}},
     50 * M_PI,
     2,
     1,
     1,
     0},
    {"CircleCutByALineIsTheCircle",
     {{0, 0, 10, 0, 360}, {-15, 0, 15, 0, 0}},
     100 * M_PI,
     1,
     1,
     1,
     0},
    // The last corner 0.007 from the first, just beyond the snap: one point, no join.
    {"EndsJustBeyondTheSnapAreOnePoint",
     {{0, 0, 10, 0, 0}, {10, 0, 10, 10, 0}, {10, 10, 0, 10, 0}, {0, 10, 0, 0.007, 0}},
     100,
     4,
     0,
     0,
     0},
    // Marks 0.6 mm apart across the bottom: their ends are no gaps to join.
    {"MarksAcrossASideAreNotJoined",
     {{0, 0, 100, 0, 0},
      {100, 0, 100, 50, 0},
      {100, 50, 0, 50, 0},
      {0, 50, 0, 0, 0},
      {10, -3, 10, 3, 0},
      {10.6, -3, 10.6, 3, 0},
      {11.2, -3, 11.2, 3, 0},
      {11.8, -3, 11.8, 3, 0},
      {12.4, -3, 12.4, 3, 0}},
     5000,
     4,
     0,
     5,
     0},
    // Gaps of 0.5 mm in two sides of a 100 mm square beside a closed triangle: the square.
    {"SmallGapsAreJoinedWhileSomethingIsClosed",
     {{0, 0, 40, 0, 0},
      {40.5, 0, 100, 0, 0},
      {100, 0, 100, 100, 0},
      {100, 100, 0, 100, 0},
      {0, 100, 0, 60, 0},
      {0, 59.5, 0, 0, 0},
      {20, 20, 30, 20, 0},
      {30, 20, 25, 30, 0},
      {25, 30, 20, 20, 0}},
     10000,
     8,
     0,
     3,
     2},
};

INSTANTIATE_TEST_SUITE_P(Noded, AssembleNodedTest, ::testing::ValuesIn(NODED_CASES),
                         idf_test::CaseName());

TEST(AssembleOutline, TwoGapsAreJoinedIntoTheSquareWhenNothingIsClosed) {
    // Two corners of a square, each 2 mm short of the other at both ends.
    POOL pool =
        MakePool({{0, 2, 0, 30, 0}, {0, 30, 28, 30, 0}, {30, 28, 30, 0, 0}, {30, 0, 2, 0, 0}});
    IDF_OUTLINE outline;

    IDF3::ASSEMBLY_REPORT report = IDF3::AssembleOutline(pool, outline);

    ASSERT_EQ(outline.size(), 6u);
    EXPECT_TRUE(report.gapClosed);
    EXPECT_EQ(report.joins.size(), 2u);
    EXPECT_NEAR(Area(outline), 900 - 4, 1e-9);
    EXPECT_TRUE(pool.empty());
}

TEST(AssembleOutline, DrawingThatCrossesTooOftenIsRefused) {
    // 1,500 lines each way, all crossing: more pieces than a drawing may be cut into.
    POOL pool;

    for (int i = 0; i < 1500; ++i) {
        pool.push_back(std::make_unique<IDF_EDGE>(IDF_COORD(i, -1), IDF_COORD(i, 1500)));
        pool.push_back(std::make_unique<IDF_EDGE>(IDF_COORD(-1, i), IDF_COORD(1500, i)));
    }

    IDF_OUTLINE outline;
    IDF3::ASSEMBLY_REPORT report = IDF3::AssembleOutline(pool, outline);

    EXPECT_TRUE(report.tooManyPieces);
    EXPECT_TRUE(outline.empty());
    EXPECT_EQ(pool.size(), 3000u);
}

}  // namespace

namespace {

// A small deterministic generator, so that every run checks the same pools.
class RANDOM {
public:
    explicit RANDOM(unsigned aSeed) : state(aSeed * 2654435761u + 1u) {}
    unsigned Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int Below(int aLimit) { return static_cast<int>(Next() % static_cast<unsigned>(aLimit)); }

private:
    unsigned state;
};

// Pools on a coarse grid, so that many segments meet at each point and the pool order decides
// which one is taken; some ends are nudged within or just beyond the join distance, some arcs
// and circles are mixed in, and a few points lie at the edge of the range the search files in
// cells.
POOL RandomPool(unsigned aSeed, bool aFarPoints) {
    RANDOM random(aSeed);
    const double nudges[] = {0.0, 0.0, 0.0, 0.0007, -0.0009, 0.0011, 0.005};
    const int count = 2 + random.Below(60);
    POOL pool;

    auto point = [&]() {
        double x = random.Below(5) * 10.0 + nudges[random.Below(7)];
        double y = random.Below(5) * 10.0 + nudges[random.Below(7)];

        // on both sides of the edge of the filed range, within the join distance
        if (aFarPoints && random.Below(4) == 0) x = 1e12 + (random.Below(3) - 1) * 0.0004;

        return IDF_COORD(x, y);
    };

    for (int i = 0; i < count; ++i) {
        IDF_COORD a = point();
        IDF_COORD b = point();
        int kind = random.Below(10);

        if (kind == 0)
            pool.push_back(std::make_unique<IDF_EDGE>(a, b, 360.0, true));
        else if (kind < 3)
            pool.push_back(std::make_unique<IDF_EDGE>(a, b, kind == 1 ? 90.0 : -135.0, false));
        else
            pool.push_back(std::make_unique<IDF_EDGE>(a, b));
    }

    return pool;
}

// Twice the area the loop encloses, arcs included (positive counter-clockwise).
double LoopArea(const IDF_OUTLINE& aOutline) {
    if (aOutline.IsCircle()) return M_PI * aOutline.front()->radius * aOutline.front()->radius;

    double area = 0.0;

    for (const IDF_EDGE* edge : aOutline) {
        area += 0.5 * (edge->start.x * edge->end.y - edge->end.x * edge->start.y);

        if (std::fabs(edge->sweep) > 0.01) {
            double s = edge->sweep * M_PI / 180.0;
            area += 0.5 * edge->radius * edge->radius * (s - std::sin(s));
        }
    }

    return area;
}

double EdgeLength(const IDF_EDGE& aEdge) {
    if (aEdge.IsStraight()) {
        return std::hypot(aEdge.end.x - aEdge.start.x, aEdge.end.y - aEdge.start.y);
    }

    return std::fabs(aEdge.sweep) * M_PI / 180.0 * aEdge.radius;
}

double TotalLength(const POOL& aPool) {
    double total = 0.0;

    for (const auto& edge : aPool) total += EdgeLength(*edge);

    return total;
}

double TotalLength(const IDF_OUTLINE& aOutline) {
    double total = 0.0;

    for (const IDF_EDGE* edge : aOutline) total += EdgeLength(*edge);

    return total;
}

TEST(AssembleOutline, RandomPoolsGiveAClosedLoopAndKeepEverySegment) {
    for (unsigned seed = 1; seed <= 400; ++seed) {
        POOL pool = RandomPool(seed, false);
        const std::size_t count = pool.size();
        bool circles = false;

        for (const auto& edge : pool) circles = circles || edge->IsFullCircle();

        const double drawn = TotalLength(pool);
        IDF_OUTLINE outline;
        IDF3::ASSEMBLY_REPORT report = IDF3::AssembleOutline(pool, outline);

        // Cut into pieces or not, every segment drawn is in the outline or in the pool.
        double joined = 0.0;

        for (const IDF3::GAP_JOIN& join : report.joins) joined += join.length;

        EXPECT_NEAR(TotalLength(outline) - joined + TotalLength(pool), drawn,
                    0.02 * static_cast<double>(count))
            << "seed " << seed;

        if (outline.empty()) continue;

        ExpectClosedChain(outline);
        EXPECT_FALSE(report.gapClosed && circles) << "seed " << seed;

        // A loop record may pass each point once.
        std::vector<std::pair<double, double>> starts;

        for (const IDF_EDGE* edge : outline) starts.emplace_back(edge->start.x, edge->start.y);

        std::sort(starts.begin(), starts.end());
        EXPECT_TRUE(std::adjacent_find(starts.begin(), starts.end()) == starts.end())
            << "seed " << seed;

        // No circle left in the pool encloses more than the loop built.
        for (const auto& edge : pool) {
            if (edge->IsFullCircle()) {
                EXPECT_LE(M_PI * edge->radius * edge->radius, std::fabs(LoopArea(outline)) + 1e-6)
                    << "seed " << seed;
            }
        }
    }
}

TEST(AssembleOutline, PointsTooFarOutToFileStillJoin) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        POOL pool = RandomPool(seed, true);
        const std::size_t count = pool.size();
        const double drawn = TotalLength(pool);
        IDF_OUTLINE outline;
        IDF3::ASSEMBLY_REPORT report = IDF3::AssembleOutline(pool, outline);
        double joined = 0.0;

        for (const IDF3::GAP_JOIN& join : report.joins) joined += join.length;

        // Far out, a double holds the lengths and the crossings to a few parts in ten thousand.
        EXPECT_NEAR(TotalLength(outline) - joined + TotalLength(pool), drawn,
                    0.02 * static_cast<double>(count) + 1e-4 * drawn)
            << "seed " << seed;
    }
}

TEST(AssembleOutline, LargeDrawingDeliveredBackwards) {
    // Each edge drawn against the loop and delivered in reverse order: a walk over the whole
    // pool for every edge would take minutes here.
    const int n = 100000;
    std::vector<IDF_COORD> corners;

    for (int i = 0; i < n; ++i) {
        double a = 2.0 * M_PI * i / n;
        corners.emplace_back(1000.0 * std::cos(a), 1000.0 * std::sin(a));
    }

    POOL pool;

    for (int i = n - 1; i >= 0; --i)
        pool.push_back(std::make_unique<IDF_EDGE>(corners[(i + 1) % n], corners[i]));

    IDF_OUTLINE outline;
    IDF3::AssembleOutline(pool, outline);

    EXPECT_EQ(outline.size(), static_cast<std::size_t>(n));
    EXPECT_TRUE(pool.empty());
    ExpectClosedChain(outline);
}

}  // namespace
