// The board builder: outlines and their arcs and circles turned into the layer's contours, on
// either side, at any scale.

#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "idf_common.h"
#include "slabforge.h"
#include "vrml_layer.h"
#include "wx_log_capture.h"

namespace {

using LOOPS = std::list<std::unique_ptr<IDF_OUTLINE>>;

struct POINT {
    double x;
    double y;
};

// The outline takes over the raw pointer only when push() accepts the edge, so release() must
// follow a successful push and nothing else. A refused edge is deleted with aEdge, and the caller
// gets no sign that its loop is one edge short.
void Push(IDF_OUTLINE& aLoop, std::unique_ptr<IDF_EDGE> aEdge) {
    if (aLoop.push(aEdge.get())) aEdge.release();
}

// A closed loop of straight lines through the given points.
std::unique_ptr<IDF_OUTLINE> Polygon(const std::vector<POINT>& aPoints) {
    auto loop = std::make_unique<IDF_OUTLINE>();
    for (size_t i = 0; i < aPoints.size(); ++i) {
        const POINT& a = aPoints[i];
        // The modulo joins the last point back to the first: with 4 points, i = 3 gives (3 + 1) %
        // 4 = 0. The points must therefore not repeat the first one at the end.
        const POINT& b = aPoints[(i + 1) % aPoints.size()];
        Push(*loop, std::make_unique<IDF_EDGE>(IDF_COORD(a.x, a.y), IDF_COORD(b.x, b.y)));
    }
    return loop;
}

std::unique_ptr<IDF_OUTLINE> Circle(double aCx, double aCy, double aR) {
    auto loop = std::make_unique<IDF_OUTLINE>();
    // The 360 degree angle changes how the two coordinates are read: the first is the centre and
    // the second a point on the rim, not the ends of an arc. Circle(5, 5, 1) gives (5, 5) and (6,
    // 5).
    Push(*loop,
         std::make_unique<IDF_EDGE>(IDF_COORD(aCx, aCy), IDF_COORD(aCx + aR, aCy), 360.0, false));
    return loop;
}

// A contour the layer doesn't have gives an empty list, and ids without a vertex are skipped, so a
// check on the size also checks that the contour exists.
std::vector<POINT> ContourPoints(VRML_LAYER& aLayer, int aContour) {
    std::vector<POINT> points;
    const std::list<int>* ids = aLayer.GetContour(aContour);
    if (!ids) return points;
    for (int id : *ids) {
        LAYER_VERTEX* v = aLayer.GetVertexByIndex(id);
        if (v) points.push_back({v->x, v->y});
    }
    return points;
}

// The tolerance holds for x and y separately, so a match lies in a square around the point, not a
// circle.
bool Contains(const std::vector<POINT>& aPoints, double aX, double aY, double aTol = 1e-9) {
    for (const POINT& p : aPoints)
        if (std::fabs(p.x - aX) <= aTol && std::fabs(p.y - aY) <= aTol) return true;
    return false;
}

class BoardBuilderTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so the messages counted in one test never include
    // those of another.
    idf_test::WX_LOG_CAPTURE log;
};

// One outline corner through every placement: mirror (bottom), scale, rotate, move.
struct PLACE_CASE {
    const char* label;
    bool bottom;
    double scale;
    double dx;
    double dy;
    // In degrees, counter-clockwise on the top side; the bottom side turns the other way, after
    // the mirroring.
    double angle;
    POINT in;
    POINT out;
};

// The shared fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class PlacementTest : public BoardBuilderTest, public ::testing::WithParamInterface<PLACE_CASE> {};

TEST_P(PlacementTest, CornerLandsWhereExpected) {
    const PLACE_CASE& c = GetParam();
    LOOPS loops;
    // The input corner is the one opposite the origin in a rectangle, so it must have two non-zero
    // coordinates. Only this corner is compared; the others just complete the loop.
    loops.push_back(Polygon({{0, 0}, {c.in.x, 0}, {c.in.x, c.in.y}, {0, c.in.y}}));
    VRML_LAYER layer;
    ASSERT_TRUE(PopulateVRML(layer, loops, c.bottom, c.scale, c.dx, c.dy, c.angle));
    std::vector<POINT> pts = ContourPoints(layer, 0);
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_TRUE(Contains(pts, c.out.x, c.out.y)) << c.out.x << ", " << c.out.y;
}

// The scale applies to the offset too: in the 0.5 case (2, 1) lands on ((2 + 10) * 0.5, (1 + 4) *
// 0.5) = (6, 2.5). A real turn by 0.009 degrees would shift (2, 1) by about 0.00035, far beyond
// the 1e-9 tolerance, so that case passes only if the angle is ignored.
INSTANTIATE_TEST_SUITE_P(
    Placements, PlacementTest,
    ::testing::Values(PLACE_CASE{"Identity", false, 1.0, 0, 0, 0, {2, 1}, {2, 1}},
                      PLACE_CASE{"TopMovedAndTurned", false, 1.0, 10, 10, 90, {2, 1}, {9, 12}},
                      // Mirrored to (-2, 1), turned by -90 to (1, 2), moved to (11, 12).
                      PLACE_CASE{"BottomMirrorTurnMove", true, 1.0, 10, 10, 90, {2, 1}, {11, 12}},
                      PLACE_CASE{"BottomNoTurn", true, 1.0, 5, 0, 0, {2, 1}, {3, 1}},
                      PLACE_CASE{"ScaledBeforeMove", false, 0.5, 10, 4, 0, {2, 1}, {6, 2.5}},
                      PLACE_CASE{"TinyAngleIsNoRotation", false, 1.0, 0, 0, 0.009, {2, 1}, {2, 1}},
                      PLACE_CASE{"NegativeAngle", false, 1.0, 0, 0, -90, {2, 1}, {1, -2}}),
    [](const ::testing::TestParamInfo<PLACE_CASE>& aInfo) { return aInfo.param.label; });

TEST_F(BoardBuilderTest, BottomArcIsMirrorOfTopArc) {
    // A loop with a 90 degree arc between (2, 0) and (0, 2) about the origin.
    auto makeLoops = [] {
        LOOPS loops;
        auto loop = std::make_unique<IDF_OUTLINE>();
        Push(*loop, std::make_unique<IDF_EDGE>(IDF_COORD(0, 0), IDF_COORD(2, 0)));
        Push(*loop, std::make_unique<IDF_EDGE>(IDF_COORD(2, 0), IDF_COORD(0, 2), 90.0, false));
        Push(*loop, std::make_unique<IDF_EDGE>(IDF_COORD(0, 2), IDF_COORD(0, 0)));
        loops.push_back(std::move(loop));
        return loops;
    };
    LOOPS top = makeLoops();
    LOOPS bottom = makeLoops();
    VRML_LAYER topLayer;
    VRML_LAYER bottomLayer;
    ASSERT_TRUE(PopulateVRML(topLayer, top, false, 1.0, 0, 0, 30));
    // The same angle of 30 goes to both sides. Mirroring and then turning by -30 equals turning by
    // 30 and then mirroring, so each bottom vertex should be its top partner with x negated.
    ASSERT_TRUE(PopulateVRML(bottomLayer, bottom, true, 1.0, 0, 0, 30));
    std::vector<POINT> a = ContourPoints(topLayer, 0);
    std::vector<POINT> b = ContourPoints(bottomLayer, 0);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 5u);  // the arc gave vertices of its own
    // Mirroring may change the order of the vertices, so each point is searched for rather than
    // compared by position; the equal sizes were checked before.
    for (const POINT& p : a) EXPECT_TRUE(Contains(b, -p.x, p.y, 1e-9)) << p.x << ", " << p.y;
}

TEST_F(BoardBuilderTest, ArcRadiusFollowsScale) {
    LOOPS loops;
    auto loop = std::make_unique<IDF_OUTLINE>();
    Push(*loop, std::make_unique<IDF_EDGE>(IDF_COORD(0, 0), IDF_COORD(4, 0)));
    // The half circle runs from (4, 0) over the top to (0, 0), with centre (2, 0) and radius 2.
    // Scaled by 0.5 that becomes centre (1, 0) and radius 1, the numbers used in the loop below.
    Push(*loop, std::make_unique<IDF_EDGE>(IDF_COORD(4, 0), IDF_COORD(0, 0), 180.0, false));
    loops.push_back(std::move(loop));
    VRML_LAYER layer;
    ASSERT_TRUE(PopulateVRML(layer, loops, false, 0.5, 0, 0, 0));
    for (const POINT& p : ContourPoints(layer, 0)) {
        double r = std::hypot(p.x - 1.0, p.y);
        EXPECT_TRUE(std::fabs(r - 1.0) < 1e-9 || std::fabs(p.y) < 1e-12) << p.x << ", " << p.y;
        // A negative y would mean that the arc bulges to the wrong side of its chord.
        EXPECT_GE(p.y, -1e-12);
    }
}

TEST_F(BoardBuilderTest, FullCircleLoopBecomesCircleContour) {
    LOOPS loops;
    loops.push_back(Circle(5, 5, 1));
    VRML_LAYER layer;
    ASSERT_TRUE(PopulateVRML(layer, loops, false, 1.0, 0, 0, 0));
    std::vector<POINT> pts = ContourPoints(layer, 0);
    EXPECT_EQ(pts.size(), 32u);
    EXPECT_TRUE(Contains(pts, 6, 5));
    EXPECT_TRUE(log.messages.empty());
}

TEST_F(BoardBuilderTest, BottomCircleMovesWithMirror) {
    LOOPS loops;
    loops.push_back(Circle(2, 1, 0.5));
    VRML_LAYER layer;
    ASSERT_TRUE(PopulateVRML(layer, loops, true, 1.0, 10, 10, 90));
    double cx = 0;
    double cy = 0;
    std::vector<POINT> pts = ContourPoints(layer, 0);
    ASSERT_FALSE(pts.empty());
    // The vertices are spread evenly round the circle, so their mean is its centre, wherever the
    // first vertex lies. Here (2, 1) mirrors to (-2, 1), turns by -90 to (1, 2) and moves to (11,
    // 12).
    for (const POINT& p : pts) {
        cx += p.x / pts.size();
        cy += p.y / pts.size();
    }
    EXPECT_NEAR(cx, 11.0, 1e-9);
    EXPECT_NEAR(cy, 12.0, 1e-9);
}

TEST_F(BoardBuilderTest, CircleAfterOtherSegmentsIsRefused) {
    VRML_LAYER layer;
    int c = layer.StartContour(false);
    layer.AddVertex(c, 0, 0);
    IDF_EDGE circle(IDF_COORD(5, 5), IDF_COORD(6, 5), 360.0, false);
    // A circle is a closed contour by itself, so it can't continue one that already holds a
    // vertex.
    EXPECT_FALSE(AddSegment(layer, circle, c, 1));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "Adding a circle to an existing vertex list");
}

TEST_F(BoardBuilderTest, RefusedVertexIsReported) {
    VRML_LAYER layer;
    IDF_EDGE line(IDF_COORD(1, 2), IDF_COORD(3, 4));
    EXPECT_FALSE(AddSegment(layer, line, 5, 0));  // no such contour
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], layer.GetError());
    // Without this, two empty strings would satisfy the comparison above.
    EXPECT_FALSE(log.messages[0].empty());
}

TEST_F(BoardBuilderTest, LineAddsItsStartOnly) {
    VRML_LAYER layer;
    int c = layer.StartContour(false);
    IDF_EDGE line(IDF_COORD(1, 2), IDF_COORD(3, 4));
    EXPECT_TRUE(AddSegment(layer, line, c, 0));
    std::vector<POINT> pts = ContourPoints(layer, c);
    // The end (3, 4) is left to the next edge, which starts there; adding both ends would double
    // every corner of a closed loop.
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_EQ(pts[0].x, 1.0);
    EXPECT_EQ(pts[0].y, 2.0);
}

TEST_F(BoardBuilderTest, ArcStopsShortOfItsEnd) {
    VRML_LAYER layer;
    int c = layer.StartContour(false);
    IDF_EDGE arc(IDF_COORD(1, 0), IDF_COORD(-1, 0), 180.0, false);
    EXPECT_TRUE(AddSegment(layer, arc, c, 0));
    std::vector<POINT> pts = ContourPoints(layer, c);
    EXPECT_TRUE(Contains(pts, 1, 0));
    // The wider tolerance also catches an end point that is off by rounding, which would nearly
    // coincide with the next edge's start.
    EXPECT_FALSE(Contains(pts, -1, 0, 1e-6));
}

TEST_F(BoardBuilderTest, EmptyLoopListFailsQuietly) {
    LOOPS loops;
    VRML_LAYER layer;
    EXPECT_FALSE(PopulateVRML(layer, loops, false, 1.0, 0, 0, 0));
    // An empty list returns false without a message, unlike a loop that has no segments, which is
    // logged.
    EXPECT_TRUE(log.messages.empty());
}

TEST_F(BoardBuilderTest, LoopWithoutSegmentsIsReported) {
    LOOPS loops;
    loops.push_back(std::make_unique<IDF_OUTLINE>());
    VRML_LAYER layer;
    EXPECT_FALSE(PopulateVRML(layer, loops, false, 1.0, 0, 0, 0));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "Invalid contour: no vertices");
}

TEST_F(BoardBuilderTest, TessellatedLayerTakesNoContour) {
    VRML_LAYER layer;
    int c = layer.StartContour(false);
    layer.AddVertex(c, 0, 0);
    layer.AddVertex(c, 1, 0);
    layer.AddVertex(c, 0, 1);
    // Tessellation closes the layer to new contours, so the valid triangle below fails at the
    // start of its contour, before any of its edges matter.
    layer.Tesselate(nullptr, false);
    LOOPS loops;
    loops.push_back(Polygon({{0, 0}, {1, 0}, {1, 1}}));
    EXPECT_FALSE(PopulateVRML(layer, loops, false, 1.0, 0, 0, 0));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "Cannot create an outline");
}

TEST_F(BoardBuilderTest, EveryLoopGetsItsOwnContour) {
    LOOPS loops;
    loops.push_back(Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    loops.push_back(Polygon({{2, 2}, {2, 4}, {4, 4}, {4, 2}}));
    loops.push_back(Circle(7, 7, 1));
    VRML_LAYER layer;
    ASSERT_TRUE(PopulateVRML(layer, loops, false, 1.0, 0, 0, 0));
    EXPECT_EQ(layer.GetContourCount(), 3);
    // Contour numbers follow the order of the list: 0 is the outer square, 1 the inner one, 2 the
    // circle.
    EXPECT_EQ(ContourPoints(layer, 1).size(), 4u);
    EXPECT_EQ(ContourPoints(layer, 2).size(), 32u);
}

}  // namespace
