// What fuzzing found in the VRML layer: coordinates near the limits of double, absurd radii
// and sweeps, shallow arcs of large radius, near-duplicate points. Each case once made the
// tessellator spin for minutes, could make the layer allocate without bound, or left a mesh
// open; each must now finish with a clear refusal or a sound result.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics.h"
#include "vrml_layer.h"

namespace {

const double HUGE_VALUE = 1.39483e+308;
const char* const OUT_OF_RANGE = "AddVertex(): invalid coordinates (out of range)";

struct REFUSED_VERTEX {
    const char* name;
    double x;
    double y;
};

class RefusedVertex : public ::testing::TestWithParam<REFUSED_VERTEX> {};

// The tessellator never sees such a vertex: near the limits of double GLU overflows.
TEST_P(RefusedVertex, IsNotAddedAndSaysWhy) {
    VRML_LAYER layer;
    int contour = layer.StartContour();
    ASSERT_TRUE(layer.AddVertex(contour, 1.0, 2.0));

    EXPECT_FALSE(layer.AddVertex(contour, GetParam().x, GetParam().y));
    EXPECT_EQ(layer.GetError(), OUT_OF_RANGE);
    EXPECT_EQ(layer.GetVertexCount(), 1);
    EXPECT_EQ(layer.GetContour(contour)->size(), 1u);
    EXPECT_EQ(layer.GetContourArea(contour), 0.0);
}

INSTANTIATE_TEST_SUITE_P(VrmlLayerRegress, RefusedVertex,
                         ::testing::Values(REFUSED_VERTEX{"HugeX", HUGE_VALUE, 2.25},
                                           REFUSED_VERTEX{"HugeNegativeY", -3.0, -4.92489e+307},
                                           REFUSED_VERTEX{"LargestDouble",
                                                          std::numeric_limits<double>::max(), 0.0},
                                           REFUSED_VERTEX{"JustBeyondTheLimit", 0.0, 1.000001e12}),
                         idf_test::CaseName());

TEST(VrmlLayerRegress, LimitItselfIsTessellated) {
    VRML_LAYER layer;
    int contour = layer.StartContour();
    ASSERT_TRUE(layer.AddVertex(contour, 0.0, 0.0));
    ASSERT_TRUE(layer.AddVertex(contour, 1e12, -1e12));
    ASSERT_TRUE(layer.AddVertex(contour, 1.0, 1.0));
    ASSERT_TRUE(layer.EnsureWinding(contour, false));
    EXPECT_TRUE(layer.Tesselate()) << layer.GetError();
    EXPECT_EQ(layer.GetTriangles().size(), 1u);
}

TEST(VrmlLayerRegress, CircleOfAbsurdRadiusAddsNothing) {
    VRML_LAYER layer;
    EXPECT_FALSE(layer.AddCircle(0.0, 0.0, 1e300, false, false));
    EXPECT_EQ(layer.GetError(), OUT_OF_RANGE);
    EXPECT_EQ(layer.GetVertexCount(), 0);
}

// A circle as large as the limit allows is divided into at most MAX_SIDES sides.
TEST(VrmlLayerRegress, LargestCircleHasCappedSides) {
    VRML_LAYER layer;
    ASSERT_TRUE(layer.AddCircle(0.0, 0.0, 1e11, false, false)) << layer.GetError();
    EXPECT_LE(layer.GetVertexCount(), VRML_LAYER::MAX_SIDES);
    EXPECT_TRUE(layer.Tesselate()) << layer.GetError();
}

// Sweep and start angle near the limits of double: the side count stays capped.
TEST(VrmlLayerRegress, ArcWithAbsurdAnglesStaysBounded) {
    VRML_LAYER layer;
    int contour = layer.StartContour();
    EXPECT_TRUE(layer.AppendArc(0.0, 0.0, 2.0, -1.79769e+308, 1.73322e+308, contour))
        << layer.GetError();
    EXPECT_LE(layer.GetVertexCount(), VRML_LAYER::MAX_SIDES);
    EXPECT_GT(layer.GetVertexCount(), 0);
}

// Found by fuzzing: self-intersecting contours with a few vertices near the largest double
// and an arc of radius 7.5e295 kept the tessellator busy for minutes. The far vertices are
// refused, and what remains tessellates at once.
TEST(VrmlLayerRegress, SelfIntersectingContoursWithHugeVerticesFinish) {
    VRML_LAYER layer;
    int outline = layer.StartContour();
    for (auto [x, y] : {std::pair{-5.25, 8.5},
                        {-13.0, 0.25},
                        {-0.5, 13.25},
                        {11.75, -6.75},
                        {-8.25, 5.0},
                        {0.25, 13.5}})
        ASSERT_TRUE(layer.AddVertex(outline, x, y));
    ASSERT_TRUE(layer.AppendArc(12.0, -6.5, 3.75, -270.0, 270.0, outline));
    EXPECT_FALSE(layer.AddVertex(outline, -2.75, HUGE_VALUE));
    EXPECT_FALSE(layer.AddVertex(outline, 1.05644e+308, 2.25));
    EXPECT_FALSE(layer.AppendArc(-4.25, 9.0, 7.55654e+295, -1.79769e+308, -1.79769e+308, outline));
    ASSERT_TRUE(layer.AddCircle(-16.0, -2.25, 5.75, false, false));
    ASSERT_TRUE(layer.AddCircle(8.0, -10.5, 1.75, false, false));
    ASSERT_TRUE(layer.AddCircle(8.75, -9.75, 2.0, false, false));
    EXPECT_LT(layer.GetVertexCount(), 1000);

    ASSERT_TRUE(layer.Tesselate()) << layer.GetError();
    std::ostringstream out;
    ASSERT_TRUE(layer.Write3DVertices(1.0, 0.0, out, 5)) << layer.GetError();
    EXPECT_EQ(out.str().find("inf"), std::string::npos);
    EXPECT_EQ(out.str().find("nan"), std::string::npos);
}

// A shallow arc of large radius is divided by its length, not as if it were half a circle.
TEST(VrmlLayerRegress, ShallowArcSidesAreNoShorterThanTheMinimum) {
    VRML_LAYER layer;
    int contour = layer.StartContour();
    // Radius 100, 2 degrees: 3.49 long, at least 0.1 a side, 34 sides made odd.
    ASSERT_TRUE(layer.AppendArc(0.0, 0.0, 100.0, 0.0, 2.0, contour));
    EXPECT_EQ(layer.GetContour(contour)->size(), 35u);
}

// Found by fuzzing: at a small scale the sides of a shallow arc fell below the distance at
// which triangles count as degenerate, and the faces of the prism were dropped while its
// walls were written. Every corner of the polygon must be in a face.
TEST(VrmlLayerRegress, ShallowArcAtSmallScaleKeepsItsFaces) {
    const double s = 0.001;
    VRML_LAYER layer;
    ASSERT_TRUE(layer.SetArcLimits(48, 0.1 * s, 0.5 * s));
    int contour = layer.StartContour();
    // A 101.6 x 50.8 board (at scale s) whose lower edge bulges outwards by an arc of
    // 2 degrees, from (0, 0) to (w, 0) about a centre far above.
    const double w = 101.6 * s;
    const double h = 50.8 * s;
    const double sweep = 2.0 * std::acos(-1.0) / 180.0;
    const double r = 0.5 * w / std::sin(0.5 * sweep);
    const double cy = std::sqrt(r * r - 0.25 * w * w);
    const double start = std::atan2(-cy, -0.5 * w) * 180.0 / std::acos(-1.0);
    ASSERT_TRUE(layer.AppendArc(0.5 * w, cy, r, start, 2.0, contour));
    ASSERT_TRUE(layer.AddVertex(contour, w, 0.0));
    ASSERT_TRUE(layer.AddVertex(contour, w, h));
    ASSERT_TRUE(layer.AddVertex(contour, 0.0, h));
    ASSERT_TRUE(layer.EnsureWinding(contour, false));

    ASSERT_TRUE(layer.Tesselate()) << layer.GetError();
    // A simple polygon of n corners is n - 2 triangles.
    EXPECT_EQ(static_cast<int>(layer.GetTriangles().size()), layer.GetOutputVertexCount() - 2);
}

// A layer at scale 0.001 takes two corners 4e-6 apart for two points, as a layer at scale 1
// takes corners 4e-3 apart: the limit for degenerate triangles follows the side length.
TEST(VrmlLayerRegress, DegenerateLimitFollowsTheScale) {
    for (double s : {1.0, 0.001}) {
        VRML_LAYER layer;
        ASSERT_TRUE(layer.SetArcLimits(48, 0.1 * s, 0.5 * s));
        int contour = layer.StartContour();
        for (auto [x, y] :
             {std::pair{0.0, 0.0}, {100.0, 0.0}, {100.0, 50.0}, {0.004, 50.0}, {0.0, 50.0}})
            ASSERT_TRUE(layer.AddVertex(contour, x * s, y * s));
        ASSERT_TRUE(layer.EnsureWinding(contour, false));

        ASSERT_TRUE(layer.Tesselate()) << layer.GetError();
        EXPECT_EQ(layer.GetTriangles().size(), 3u) << "scale " << s;
    }
}

// A hole whose vertex lies on the outline: the point GLU makes where they meet is that
// vertex, not a copy 1e-8 away, so the walls and the faces share it. A simple polygon with
// one notch: corners = triangles + 2.
TEST(VrmlLayerRegress, HoleOnTheOutlineSharesItsVertex) {
    VRML_LAYER layer;
    int contour = layer.StartContour();
    for (auto [x, y] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {100.0, 50.0}, {0.0, 50.0}})
        ASSERT_TRUE(layer.AddVertex(contour, x, y));
    ASSERT_TRUE(layer.EnsureWinding(contour, false));
    ASSERT_TRUE(layer.AddCircle(0.0, 10.0, 0.5, true, false));

    ASSERT_TRUE(layer.Tesselate()) << layer.GetError();
    ASSERT_EQ(layer.GetOutlineCount(), 1);
    const std::vector<int>& loop = *layer.GetOutlines().front();
    EXPECT_EQ(static_cast<int>(layer.GetTriangles().size()), static_cast<int>(loop.size()) - 2);
    for (size_t i = 0; i < loop.size(); ++i) {
        const LAYER_VERTEX* a = layer.GetOutputVertex(loop[i]);
        const LAYER_VERTEX* b = layer.GetOutputVertex(loop[(i + 1) % loop.size()]);
        ASSERT_TRUE(a && b);
        EXPECT_GT(std::hypot(a->x - b->x, a->y - b->y), 1e-6) << "side " << i;
    }
}

}  // namespace
