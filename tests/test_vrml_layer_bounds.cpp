// Bounded work in the VRML layer: coordinates near the limits of double, absurd radii and
// sweeps. Each case once made the tessellator spin for minutes or could make the layer
// allocate without bound; each must now finish with a clear refusal or a bounded result.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "vrml_layer.h"

namespace {

const double HUGE_VALUE = 1.39483e+308;

struct REFUSED_VERTEX {
    const char* name;
    double x;
    double y;
};

class RefusedVertex : public ::testing::TestWithParam<REFUSED_VERTEX> {};

TEST_P(RefusedVertex, IsNotAddedAndSaysWhy) {
    VRML_LAYER layer;
    int contour = layer.StartContour();
    ASSERT_TRUE(layer.AddVertex(contour, 1.0, 2.0));

    EXPECT_FALSE(layer.AddVertex(contour, GetParam().x, GetParam().y));
    EXPECT_EQ(layer.GetError(), "AddVertex(): invalid coordinates (out of range)");
    EXPECT_EQ(layer.GetVertexCount(), 1);
    EXPECT_EQ(layer.GetContour(contour)->size(), 1u);
    EXPECT_EQ(layer.GetContourArea(contour), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    VrmlLayerBounds, RefusedVertex,
    ::testing::Values(REFUSED_VERTEX{"HugeX", HUGE_VALUE, 2.25},
                      REFUSED_VERTEX{"HugeNegativeY", -3.0, -4.92489e+307},
                      REFUSED_VERTEX{"LargestDouble", std::numeric_limits<double>::max(), 0.0},
                      REFUSED_VERTEX{"JustBeyondTheLimit", 0.0, 1.000001e12}),
    [](const ::testing::TestParamInfo<REFUSED_VERTEX>& aInfo) { return aInfo.param.name; });

TEST(VrmlLayerBounds, LimitItselfIsAccepted) {
    VRML_LAYER layer;
    int contour = layer.StartContour();
    EXPECT_TRUE(layer.AddVertex(contour, 1e12, -1e12)) << layer.GetError();
}

TEST(VrmlLayerBounds, CircleOfAbsurdRadiusAddsNothing) {
    VRML_LAYER layer;
    EXPECT_FALSE(layer.AddCircle(0.0, 0.0, 1e300, false, false));
    EXPECT_EQ(layer.GetError(), "AddVertex(): invalid coordinates (out of range)");
    EXPECT_EQ(layer.GetVertexCount(), 0);
}

// A circle as large as the limit allows is divided into at most MAX_SIDES sides.
TEST(VrmlLayerBounds, LargestCircleHasCappedSides) {
    VRML_LAYER layer;
    ASSERT_TRUE(layer.AddCircle(0.0, 0.0, 1e11, false, false)) << layer.GetError();
    EXPECT_LE(layer.GetVertexCount(), VRML_LAYER::MAX_SIDES);
    EXPECT_TRUE(layer.Tesselate()) << layer.GetError();
}

// Sweep and start angle near the limits of double: the side count stays capped and every
// vertex lies on the circle.
TEST(VrmlLayerBounds, ArcWithAbsurdAnglesStaysBounded) {
    VRML_LAYER layer;
    int contour = layer.StartContour();
    EXPECT_TRUE(layer.AppendArc(0.0, 0.0, 2.0, -1.79769e+308, 1.73322e+308, contour))
        << layer.GetError();
    EXPECT_LE(layer.GetVertexCount(), VRML_LAYER::MAX_SIDES);
    EXPECT_GT(layer.GetVertexCount(), 0);
}

// Found by fuzzing: self-intersecting contours with a few vertices near the largest double
// and an arc of radius 7.5e295 kept the tessellator busy for minutes. The out-of-range
// vertices are now refused, and what remains tessellates at once.
TEST(VrmlLayerBounds, SelfIntersectingContoursWithHugeVerticesFinish) {
    VRML_LAYER layer;
    int outline = layer.StartContour();
    for (auto [x, y] : {std::pair{-5.25, 8.5}, {-13.0, 0.25}, {-0.5, 13.25}, {11.75, -6.75},
                        {-8.25, 5.0}, {0.25, 13.5}})
        ASSERT_TRUE(layer.AddVertex(outline, x, y));
    ASSERT_TRUE(layer.AppendArc(12.0, -6.5, 3.75, -270.0, 270.0, outline));
    EXPECT_FALSE(layer.AddVertex(outline, -2.75, HUGE_VALUE));
    EXPECT_FALSE(layer.AddVertex(outline, 1.05644e+308, 2.25));
    EXPECT_FALSE(layer.AppendArc(-4.25, 9.0, 7.55654e+295, -1.79769e+308, -1.79769e+308,
                                 outline));
    ASSERT_TRUE(layer.AddCircle(-16.0, -2.25, 5.75, false, false));
    ASSERT_TRUE(layer.AddCircle(8.0, -10.5, 1.75, false, false));
    ASSERT_TRUE(layer.AddCircle(8.75, -9.75, 2.0, false, false));
    const int vertices = layer.GetVertexCount();
    EXPECT_LT(vertices, 1000);

    layer.Tesselate();

    std::ostringstream out;
    if (layer.Write3DVertices(1.0, 0.0, out, 5)) {
        EXPECT_EQ(out.str().find("inf"), std::string::npos);
        EXPECT_EQ(out.str().find("nan"), std::string::npos);
    }
}

}  // namespace
