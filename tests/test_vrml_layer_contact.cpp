// Contours that touch in a point or overlap: the slab is closed and consistently
// oriented on both tessellation paths (a vertex shared by two walls is a pinch, and
// is allowed; an edge used twice in one direction is not), and the fast path keeps
// such a board instead of giving it to the three passes.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "layer_shapes.h"
#include "vrml_check.h"
#include "vrml_layer.h"

namespace {

using idf_test::Pt;

using idf_test::ModeOptions;

void addPolygon(VRML_LAYER& aLayer, const std::vector<Pt>& aPoints, bool aHole) {
    int c = idf_test::AddPolygon(aLayer, aPoints);
    aLayer.EnsureWinding(c, aHole);
}

void addBoard(VRML_LAYER& aLayer, double w, double h) {
    addPolygon(aLayer, {{0, 0}, {w, 0}, {w, h}, {0, h}}, false);
}

// A sparse grid of vias away from the contact, so that the fast path has tiles to cut.
void addVias(VRML_LAYER& aLayer, double x0, double y0, int nx, int ny) {
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) aLayer.AddCircle(x0 + i * 4.0, y0 + j * 4.0, 0.3, true);
}

// Signed area of the polygon the layer holds as contour aContour.
double polygonArea(VRML_LAYER& aLayer, int aContour) {
    return -0.5 * aLayer.GetContourArea(aContour);
}

struct CONTACT_CASE {
    std::string name;
    std::function<void(VRML_LAYER&)> fill;
};

using idf_test::CaseName;

struct OUTCOME {
    bool ok = false;
    bool fast = false;
    std::string error;
    vrml_check::Shape shape;
    double area = 0.0;  // the contours' own signed areas, added up
};

OUTCOME tessellate(const CONTACT_CASE& aCase, bool aPlain) {
    VRML_LAYER layer;
    layer.SetOptions(ModeOptions(aPlain ? TESS_PLAIN : TESS_AUTO));
    layer.SetFastPath(1, 40);
    aCase.fill(layer);

    OUTCOME r;
    r.ok = layer.Tesselate(nullptr, false);
    r.fast = layer.UsedFastPath();
    r.error = layer.GetError();

    for (int c = 0; c < layer.GetContourCount(); ++c) r.area += polygonArea(layer, c);

    std::ostringstream out;
    out << "#VRML V2.0 utf8\nShape {\ngeometry IndexedFaceSet {\nsolid TRUE\n"
           "coord Coordinate {\npoint [\n";
    bool points = layer.Write3DVertices(1.0, -1.0, out, 12);
    out << "\n]\n}\ncoordIndex [\n";

    if (points) layer.WritePrismIndices(out, false);

    out << "\n]\n}\n}\n";

    vrml_check::Scene scene;
    std::string error;
    EXPECT_TRUE(vrml_check::ParseSceneText(out.str(), scene, error)) << error;

    if (scene.shapes.size() == 1) r.shape = scene.shapes.front();

    return r;
}

class Contact : public ::testing::TestWithParam<CONTACT_CASE> {};

// The contours touch only in points, so the region's area is the sum of their
// signed areas, and the slab (thickness 2) has twice that volume.
TEST_P(Contact, ClosedSlabOnBothPaths) {
    for (bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "three passes" : "fast path");
        OUTCOME r = tessellate(GetParam(), plain);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.fast, !plain);

        std::string why;
        EXPECT_TRUE(vrml_check::IsClosedAllowingPinches(r.shape, &why)) << why;
        EXPECT_TRUE(vrml_check::IsClosedAndOriented(r.shape, &why)) << why;
        EXPECT_NEAR(vrml_check::Volume(r.shape), 2.0 * r.area, 1e-9 * 2.0 * r.area);
    }
}

const CONTACT_CASE CONTACTS[] = {
    {"HoleTangentToTheOutline",
     [](VRML_LAYER& l) {
         addBoard(l, 40, 30);
         // The drill's topmost corner lies on the board's top edge.
         l.AddCircle(20.0, 29.0, 1.0, true);
         addVias(l, 3.0, 3.0, 9, 6);
     }},
    {"HoleTangentToAHole",
     [](VRML_LAYER& l) {
         addBoard(l, 40, 30);
         l.AddCircle(18.0, 15.0, 1.0, true);
         l.AddCircle(20.0, 15.0, 1.0, true);
         addVias(l, 3.0, 3.0, 4, 6);
         addVias(l, 27.0, 3.0, 3, 6);
     }},
    {"ViaTangentToAMountingHole",
     [](VRML_LAYER& l) {
         addBoard(l, 40, 30);
         l.AddCircle(20.0, 15.0, 1.6, true);
         l.AddCircle(21.75, 15.0, 0.15, true);
         addVias(l, 3.0, 3.0, 4, 6);
         addVias(l, 27.0, 3.0, 3, 6);
     }},
    {"CutOutVertexOnTheOutline",
     [](VRML_LAYER& l) {
         addBoard(l, 40, 30);
         addPolygon(l, {{20, 30}, {17, 26}, {20, 22}, {23, 26}}, true);
         addVias(l, 3.0, 3.0, 4, 6);
         addVias(l, 27.0, 3.0, 3, 6);
     }},
    {"CutOutVertexOnAnotherCutOut",
     [](VRML_LAYER& l) {
         addBoard(l, 40, 30);
         addPolygon(l, {{12, 15}, {16, 11}, {20, 15}, {16, 19}}, true);
         addPolygon(l, {{20, 15}, {24, 11}, {28, 15}, {24, 19}}, true);
         addVias(l, 3.0, 3.0, 2, 6);
         addVias(l, 32.0, 3.0, 2, 6);
     }},
    {"CutOutVertexOnTheSideOfAnother",
     [](VRML_LAYER& l) {
         addBoard(l, 40, 30);
         addPolygon(l, {{12, 11}, {20, 11}, {20, 19}, {12, 19}}, true);
         addPolygon(l, {{20, 15}, {24, 11}, {28, 15}, {24, 19}}, true);
         addVias(l, 3.0, 3.0, 2, 6);
         addVias(l, 32.0, 3.0, 2, 6);
     }},
};

INSTANTIATE_TEST_SUITE_P(VrmlLayerContact, Contact, ::testing::ValuesIn(CONTACTS), CaseName());

}  // namespace

namespace {

// A drill repeated at the same place: the copy takes nothing more away on either path, and
// the three passes leave it out instead of sweeping two coincident circles.
TEST(RepeatedContour, CutOnceOnBothPaths) {
    auto board = [](int aCopies) {
        return CONTACT_CASE{"Drill", [aCopies](VRML_LAYER& l) {
                                addBoard(l, 40, 30);
                                for (int k = 0; k < aCopies; ++k)
                                    l.AddCircle(20.0, 15.0, 2.0, true);
                                addVias(l, 3.0, 3.0, 4, 6);
                                addVias(l, 27.0, 3.0, 3, 6);
                            }};
    };
    for (bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "three passes" : "fast path");
        OUTCOME once = tessellate(board(1), plain);
        OUTCOME twice = tessellate(board(2), plain);
        ASSERT_TRUE(once.ok) << once.error;
        ASSERT_TRUE(twice.ok) << twice.error;

        std::string why;
        EXPECT_TRUE(vrml_check::IsClosedAndOriented(twice.shape, &why)) << why;
        EXPECT_NEAR(vrml_check::Volume(twice.shape), 2.0 * once.area, 1e-9 * 2.0 * once.area);
    }
}

}  // namespace
