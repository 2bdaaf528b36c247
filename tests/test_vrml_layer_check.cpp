// The independent VRML reader used by the scene tests, on hand-written scenes.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "diagnostics.h"
#include "vrml_check.h"

namespace {

using idf_test::CaseName;

// A unit cube from (0,0,0) to (1,1,1), faces looking outward; "5."-style
// numbers, commas as separators and a comment inside the list.
const char* const CUBE_GEOMETRY = R"(geometry IndexedFaceSet {
solid TRUE
coord Coordinate {
point [
0. 0. 0., 1. 0. 0.,
1. 1. 0., 0. 1. 0.,   # bottom corners
0 0 1, 1.0 0 1, 1 1. 1.e0, .0 1 1
]
}
coordIndex [
0, 2, 1, -1, 0, 3, 2, -1,
4, 5, 6, -1, 4, 6, 7, -1,
0, 1, 5, -1, 0, 5, 4, -1,
1, 2, 6, -1, 1, 6, 5, -1,
2, 3, 7, -1, 2, 7, 6, -1,
3, 0, 4, -1, 3, 4, 7, -1
]
})";

// The text ends with a newline after the closing brace, so it can stand alone as a scene body or
// be pasted into a children list just ahead of its "]".
std::string cubeShape() {
    return std::string(
               "Shape {\nappearance Appearance {\nmaterial Material {\n"
               "diffuseColor 0.000 0.820 0.247\nshininess 0.100\n}\n}\n") +
           CUBE_GEOMETRY + "\n}\n";
}

std::string scene(const std::string& aBody) {
    return "#VRML V2.0 utf8\n\nWorldInfo {\n    title \"board\"\n}\n\n" + aBody;
}

// EXPECT is used because the fatal ASSERT macros cannot be used in a function that returns a
// value. After a failed parse the caller still gets a scene, perhaps without shapes, so callers
// assert the shape count before indexing or use at(0), which throws instead of reading past the
// end.
vrml_check::Scene parse(const std::string& aText) {
    vrml_check::Scene s;
    std::string error;
    EXPECT_TRUE(vrml_check::ParseSceneText(aText, s, error)) << error;
    return s;
}

// Twelve triangles have 36 directed edges, which pair up into 18 edges when each one is met by its
// reverse. With 8 points that gives 8 - 18 + 12 = 2, as for any closed surface without a handle.
TEST(VrmlCheck, CubeIsClosedOrientedWithUnitVolume) {
    vrml_check::Scene s = parse(
        scene("Transform {\nchildren [\nGroup {\nchildren [\n" + cubeShape() + "]\n}\n]\n}\n"));
    ASSERT_EQ(s.shapes.size(), 1u);
    const vrml_check::Shape& cube = s.shapes[0];
    EXPECT_EQ(s.title, "board");
    // The corners are spelled "0.", "1.0", "1.e0" and ".0", with a comment in between. A number
    // split in the wrong place or a comment read as data would change this count.
    EXPECT_EQ(vrml_check::VertexCount(cube), 8u);
    EXPECT_EQ(vrml_check::TriangleCount(cube), 12u);
    // faceCount counts the faces as written in coordIndex, and TriangleCount counts them after
    // splitting. They agree here only because each face already has three corners.
    EXPECT_EQ(cube.faceCount, 12u);
    EXPECT_TRUE(cube.solid);
    EXPECT_TRUE(cube.hasMaterial);
    EXPECT_DOUBLE_EQ(cube.diffuseColor.y, 0.82);
    std::string why;
    EXPECT_TRUE(vrml_check::IsClosedAndOriented(cube, &why)) << why;
    // The volume is signed, so a positive value also shows that the faces look outward. A cube
    // that is closed but inside out would pass the check above and give -1.
    EXPECT_DOUBLE_EQ(vrml_check::Volume(cube), 1.0);
    EXPECT_DOUBLE_EQ(vrml_check::SurfaceArea(cube), 6.0);
    vrml_check::Bounds b = vrml_check::GetBounds(cube);
    EXPECT_DOUBLE_EQ(b.max.z, 1.0);
    EXPECT_DOUBLE_EQ(b.min.x, 0.0);
}

TEST(VrmlCheck, ReadsFromStream) {
    std::istringstream in(scene(cubeShape()));
    vrml_check::Scene s;
    std::string error;
    ASSERT_TRUE(vrml_check::ParseScene(in, s, error)) << error;
    EXPECT_EQ(s.shapes.size(), 1u);
}

// The fields text is pasted into a Transform round the unit cube. min and max are the box expected
// in world space once that transform is applied.
struct XformCase {
    const char* name;
    const char* fields;
    vrml_check::Vec3 min;
    vrml_check::Vec3 max;
    // Signed volume: rotations and translations keep it at 1, doubling each axis gives 2 * 2 * 2 =
    // 8, and mirroring one axis turns it to -1.
    double volume;
};

class Transforms : public ::testing::TestWithParam<XformCase> {};

TEST_P(Transforms, PlaceTheShapeInWorldSpace) {
    const XformCase& c = GetParam();
    vrml_check::Scene s = parse(
        scene(std::string("Transform {\n") + c.fields + "\nchildren [\n" + cubeShape() + "]\n}\n"));
    ASSERT_EQ(s.shapes.size(), 1u);
    vrml_check::Bounds b = vrml_check::GetBounds(s.shapes[0]);
    // The half turn is written as 3.14159, about 2.7e-6 short of pi, which moves a corner one unit
    // from the axis by about that much. The tolerance has to lie above this.
    constexpr double tol = 1e-5;
    EXPECT_NEAR(b.min.x, c.min.x, tol);
    EXPECT_NEAR(b.min.y, c.min.y, tol);
    EXPECT_NEAR(b.min.z, c.min.z, tol);
    EXPECT_NEAR(b.max.x, c.max.x, tol);
    EXPECT_NEAR(b.max.y, c.max.y, tol);
    EXPECT_NEAR(b.max.z, c.max.z, tol);
    // This can be far tighter than the box tolerance, because a slightly wrong angle moves the
    // corners but leaves the volume alone.
    EXPECT_NEAR(vrml_check::Volume(s.shapes[0]), c.volume, 1e-9);
    // The local coordinates stay as written.
    EXPECT_DOUBLE_EQ(s.shapes[0].localPoints[6].x, 1.0);
}

// Rotation comes before translation: a quarter turn about z maps (x, y) to (-y, x), so x spans -1
// to 0, and adding 5 gives 4 to 5. In the other order the offset would turn too, giving x from -1
// to 0 and y from 5 to 6. Scaling about center 1 maps p to 2 * (p - 1) + 1, so 0 becomes -1 and 1
// stays 1. The axis 0 0 5 must turn like 0 0 1, without its length stretching the cube.
INSTANTIATE_TEST_SUITE_P(
    VrmlCheck, Transforms,
    ::testing::Values(
        XformCase{"translation", "translation 10. -2 0.5", {10, -2, 0.5}, {11, -1, 1.5}, 1.0},
        XformCase{
            "rotation_about_z", "rotation 0 0 1 1.5707963267948966", {-1, 0, 0}, {0, 1, 1}, 1.0},
        // A half turn about y (a bottom-side part) turns it upside down.
        XformCase{
            "half_turn_about_y", "rotation 0.00000 1.00000 0 3.14159", {-1, 0, -1}, {0, 1, 0}, 1.0},
        XformCase{
            "unnormalised_axis", "rotation 0 0 5 3.141592653589793", {-1, -1, 0}, {0, 0, 1}, 1.0},
        XformCase{"translation_after_rotation",
                  "translation 5 0 0\nrotation 0 0 1 1.5707963267948966",
                  {4, 0, 0},
                  {5, 1, 1},
                  1.0},
        XformCase{"mirror_turns_volume_negative", "scale -1 1 1", {-1, 0, 0}, {0, 1, 1}, -1.0},
        XformCase{"scale_about_center", "scale 2 2 2 center 1 1 1", {-1, -1, -1}, {1, 1, 1}, 8.0}),
    CaseName());

// The inner transform acts first: the half turn about x takes z from 0..1 to -1..0, and the outer
// translation lifts that to 9..10. Applied the other way round, z would end at -11..-10.
TEST(VrmlCheck, NestedTransformsCompose) {
    vrml_check::Scene s =
        parse(scene("Transform {\ntranslation 0 0 10\nchildren [\n"
                    "Transform {\nrotation 1 0 0 3.141592653589793\n"
                    "children [\n" +
                    cubeShape() + "]\n}\n]\n}\n"));
    vrml_check::Bounds b = vrml_check::GetBounds(s.shapes.at(0));
    EXPECT_NEAR(b.min.z, 9.0, 1e-12);
    EXPECT_NEAR(b.max.z, 10.0, 1e-12);
    EXPECT_NEAR(b.min.y, -1.0, 1e-12);
}

TEST(VrmlCheck, DefAndUseAreResolved) {
    // The layout of compact component output: the first instance defines the
    // shape, later ones refer to it.
    vrml_check::Scene s =
        parse(scene("Transform {\nchildren [\n"
                    "Transform {\ntranslation 1.00000 2.00000 0.80000\n"
                    "rotation 0 0 1 0.00000\nchildren [\n"
                    "DEF OBJECTn0 Transform {\nchildren [\nGroup {\nchildren [\n" +
                    cubeShape() +
                    "]\n}\n]\n}\n]\n}\n"
                    "Transform {\ntranslation 20.00000 0.00000 -0.80000\n"
                    "rotation 0.00000 1.00000 0 3.14159\nchildren [\n"
                    "USE OBJECTn0\n]\n}\n"
                    "]\n}\n"));
    // USE yields a shape of its own, placed by the transforms round the USE, so two instances give
    // two entries although the cube is written once.
    ASSERT_EQ(s.shapes.size(), 2u);
    // The name stands on a Transform two levels above the Shape, and it is carried down to the
    // shape found inside.
    EXPECT_EQ(s.shapes[0].name, "OBJECTn0");
    EXPECT_FALSE(s.shapes[0].fromUse);
    EXPECT_EQ(s.shapes[1].name, "OBJECTn0");
    EXPECT_TRUE(s.shapes[1].fromUse);

    // The second cube is turned about y, so x and z both span -1 to 0; adding 20 and -0.8 gives x
    // from 19 and z from -1.8 to -0.8. The first instance's translation lies outside the DEF and
    // must not be carried along: with it, the second cube would start near x = 18. The looser
    // tolerance on the second cube again allows for the angle 3.14159.
    vrml_check::Bounds first = vrml_check::GetBounds(s.shapes[0]);
    vrml_check::Bounds second = vrml_check::GetBounds(s.shapes[1]);
    EXPECT_NEAR(first.min.x, 1.0, 1e-12);
    EXPECT_NEAR(first.max.z, 1.8, 1e-12);
    EXPECT_NEAR(second.min.x, 19.0, 1e-5);
    EXPECT_NEAR(second.min.z, -1.8, 1e-5);
    EXPECT_NEAR(second.max.z, -0.8, 1e-5);
    for (const auto& shape : s.shapes) {
        EXPECT_TRUE(vrml_check::IsClosedAndOriented(shape));
        EXPECT_NEAR(vrml_check::Volume(shape), 1.0, 1e-9);
    }
}

// The first index list has no -1 after its last face, so the end of the list must close that face,
// or the tetrahedron would stay open. The second shape takes its points from the DEF inside the
// first one.
TEST(VrmlCheck, CoordinateNodeMayBeShared) {
    vrml_check::Scene s = parse(scene(R"(Shape { geometry IndexedFaceSet {
  coord DEF C Coordinate { point [ 0 0 0, 1 0 0, 0 1 0, 0 0 1 ] }
  coordIndex [ 0 2 1 -1 0 1 3 -1 1 2 3 -1 0 3 2 ] } }
Shape { geometry IndexedFaceSet { coord USE C coordIndex [ 0, 1, 2, 3, -1 ] solid FALSE } }
)"));
    ASSERT_EQ(s.shapes.size(), 2u);
    EXPECT_TRUE(vrml_check::IsClosedAndOriented(s.shapes[0]));
    // A corner tetrahedron with unit legs has a base of 1/2 and a height of 1, so its volume is
    // 1/2 * 1 / 3 = 1/6.
    EXPECT_NEAR(vrml_check::Volume(s.shapes[0]), 1.0 / 6.0, 1e-15);
    EXPECT_EQ(s.shapes[1].points.size(), 4u);
    EXPECT_EQ(s.shapes[1].faceCount, 1u);
    // The single face 0 1 2 3 has four corners and is split into 4 - 2 = 2 triangles.
    EXPECT_EQ(vrml_check::TriangleCount(s.shapes[1]), 2u);
    EXPECT_FALSE(s.shapes[1].solid);
}

// Each face runs opposite to the tetrahedron of the shared coordinate test, and ccw FALSE turns it
// back. If the flag were ignored the mesh would still be closed and consistently oriented, so only
// the sign of the volume, -1/6 instead of 1/6, would tell.
TEST(VrmlCheck, ClockwiseFacesFlagReversesTriangles) {
    vrml_check::Scene s = parse(scene(R"(Shape { geometry IndexedFaceSet { ccw FALSE
  coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0, 0 0 1 ] }
  coordIndex [ 0 1 2 -1 0 3 1 -1 1 3 2 -1 0 2 3 -1 ] } })"));
    EXPECT_TRUE(vrml_check::IsClosedAndOriented(s.shapes.at(0)));
    EXPECT_NEAR(vrml_check::Volume(s.shapes.at(0)), 1.0 / 6.0, 1e-15);
}

// The text is given whole because scene() writes a title of its own. A file holding only WorldInfo
// is a valid scene with no shapes.
TEST(VrmlCheck, TitleEscapesAreRead) {
    vrml_check::Scene s = parse("#VRML V2.0 utf8\nWorldInfo { title \"a \\\"q\\\" \\\\ b\" }\n");
    EXPECT_EQ(s.title, "a \"q\" \\ b");
    EXPECT_TRUE(s.shapes.empty());
}

// coordIndex is placed over a fixed list of four points, numbered 0 to 3. why must match the
// checker's message exactly, including which edge it names.
struct MeshCase {
    const char* name;
    const char* coordIndex;
    const char* why;
};

class BrokenMeshes : public ::testing::TestWithParam<MeshCase> {};

TEST_P(BrokenMeshes, AreNotClosedAndOriented) {
    const MeshCase& c = GetParam();
    vrml_check::Scene s =
        parse(scene(std::string("Shape { geometry IndexedFaceSet {\n"
                                "coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0, 0 0 1 ] }\n"
                                "coordIndex [ ") +
                    c.coordIndex + " ] } }\n"));
    std::string why;
    EXPECT_FALSE(vrml_check::IsClosedAndOriented(s.shapes.at(0), &why));
    EXPECT_EQ(why, c.why);
}

// In "open" the face 0 3 2 is left out, so nothing runs 2->0 against 0->2. In "one_face_flipped"
// the faces 0 1 2 and 0 1 3 both run 0->1; that edge then lacks a reverse as well, but the repeat
// is what gets reported. An empty index list still parses into a shape, and having no triangles
// does not count as closed.
INSTANTIATE_TEST_SUITE_P(
    VrmlCheck, BrokenMeshes,
    ::testing::Values(MeshCase{"open", "0 2 1 -1 0 1 3 -1 1 2 3 -1", "edge 0->2 has no reverse"},
                      MeshCase{"one_face_flipped", "0 1 2 -1 0 1 3 -1 1 2 3 -1 0 3 2 -1",
                               "edge 0->1 appears 2 times"},
                      MeshCase{"repeated_vertex", "0 0 1 -1", "triangle repeats a vertex: 0 0 1"},
                      MeshCase{"no_faces", "", "no triangles"}),
    CaseName());

TEST(VrmlCheck, PinchedMeshNeedsTheWeakerCheck) {
    // Two tetrahedra sharing the edge 0-1 (each side once in each direction,
    // so the edge is used four times).
    vrml_check::Scene s = parse(scene(R"(Shape { geometry IndexedFaceSet {
  coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0, 0 0 1, 0 -1 0, 0 0 -1 ] }
  coordIndex [ 0 2 1 -1 0 1 3 -1 1 2 3 -1 0 3 2 -1
               0 4 1 -1 0 1 5 -1 1 4 5 -1 0 5 4 -1 ] } })"));
    std::string why;
    // The strict check fails because 0->1 and 1->0 each occur twice, once per tetrahedron. The two
    // directions still balance, which is why the weaker check can accept the mesh.
    EXPECT_FALSE(vrml_check::IsClosedAndOriented(s.shapes.at(0), &why));
    EXPECT_TRUE(vrml_check::IsClosedAllowingPinches(s.shapes.at(0), &why)) << why;
}

// Point 4 repeats the position of point 1, and one face uses 4 where its neighbours use 1. Edges
// are matched by index, so the mesh looks open until welding reduces the five points to four.
TEST(VrmlCheck, WeldMergesCoincidentPoints) {
    vrml_check::Scene s = parse(scene(R"(Shape { geometry IndexedFaceSet {
  coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0, 0 0 1, 1. 0. 0. ] }
  coordIndex [ 0 2 1 -1 0 4 3 -1 1 2 3 -1 0 3 2 -1 ] } })"));
    EXPECT_FALSE(vrml_check::IsClosedAndOriented(s.shapes.at(0)));
    vrml_check::Shape welded = vrml_check::WeldByPosition(s.shapes.at(0));
    EXPECT_EQ(vrml_check::VertexCount(welded), 4u);
    EXPECT_TRUE(vrml_check::IsClosedAndOriented(welded));
}

// text is a whole file with its header, so the line in message counts from the first line of text.
struct ParseErrorCase {
    const char* name;
    const char* text;
    const char* message;
};

class ParseErrors : public ::testing::TestWithParam<ParseErrorCase> {};

TEST_P(ParseErrors, AreReportedWithTheLine) {
    const ParseErrorCase& c = GetParam();
    vrml_check::Scene s;
    std::string error;
    EXPECT_FALSE(vrml_check::ParseSceneText(c.text, s, error));
    EXPECT_EQ(error, c.message);
    EXPECT_TRUE(s.shapes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    VrmlCheck, ParseErrors,
    ::testing::Values(
        ParseErrorCase{"no_header", "Transform { }\n", "line 1: missing '#VRML V2.0 utf8' header"},
        ParseErrorCase{"vrml1_header", "#VRML V1.0 ascii\n",
                       "line 1: missing '#VRML V2.0 utf8' header"},
        ParseErrorCase{"unclosed_node", "#VRML V2.0 utf8\nTransform {\nchildren [ ]\n",
                       "line 4: expected a field name or '}'"},
        ParseErrorCase{"unclosed_list", "#VRML V2.0 utf8\nTransform { children [\n",
                       "line 2: unterminated '['"},
        ParseErrorCase{"undefined_use", "#VRML V2.0 utf8\nTransform { children [ USE X ] }\n",
                       "line 2: USE of undefined name 'X'"},
        ParseErrorCase{"self_use", "#VRML V2.0 utf8\nDEF A Transform { children [ USE A ] }\n",
                       "line 2: USE of undefined name 'A'"},
        ParseErrorCase{"bad_number", "#VRML V2.0 utf8\nTransform { translation 1.2.3 0 0 }\n",
                       "line 2: malformed number '1.2.'"},
        ParseErrorCase{"bad_exponent", "#VRML V2.0 utf8\nTransform { translation 1e 0 0 }\n",
                       "line 2: malformed number exponent"},
        ParseErrorCase{"translation_too_short", "#VRML V2.0 utf8\nTransform { translation 1 0 }\n",
                       "line 2: field 'translation' needs 3 numbers"},
        ParseErrorCase{"index_out_of_range",
                       "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n"
                       "coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                       "coordIndex [ 0, 1, 3, -1 ] } }\n",
                       "line 4: coordIndex entry 3 is outside the point list of 3"},
        ParseErrorCase{"index_without_points",
                       "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n"
                       "coord Coordinate { point [\n]\n}\n"
                       "coordIndex [\n0, 1, 2, -1\n] } }\n",
                       "line 6: coordIndex entry 0 is outside the point list of 0"},
        ParseErrorCase{"two_vertex_face",
                       "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n"
                       "coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                       "coordIndex [ 0, 1, -1 ] } }\n",
                       "line 4: coordIndex face with fewer than 3 vertices"},
        ParseErrorCase{"fractional_index",
                       "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n"
                       "coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                       "coordIndex [ 0, 1, 2.5, -1 ] } }\n",
                       "line 4: coordIndex entry is not an integer"},
        ParseErrorCase{"points_not_triples",
                       "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n"
                       "coord Coordinate { point [ 0 0 0, 1 0 ] } } }\n",
                       "line 3: point list is not a list of triples"},
        ParseErrorCase{"unterminated_string", "#VRML V2.0 utf8\nWorldInfo { title \"abc }\n",
                       "line 2: unterminated string"},
        ParseErrorCase{"stray_character", "#VRML V2.0 utf8\nTransform { children [ ] } \\\n",
                       "line 2: unexpected character '\\'"},
        ParseErrorCase{"field_twice", "#VRML V2.0 utf8\nTransform { children [ ] children [ ] }\n",
                       "line 2: field 'children' given twice"},
        ParseErrorCase{"bool_field_not_bool",
                       "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { solid 1\n"
                       "coord Coordinate { point [ ] } } }\n",
                       "line 2: field 'solid' needs TRUE or FALSE"}),
    CaseName());

// The message carries the path but no line number, since nothing was read.
TEST(VrmlCheck, MissingFileIsAnError) {
    vrml_check::Scene s;
    std::string error;
    EXPECT_FALSE(vrml_check::ParseSceneFile("/nonexistent/dir/x.wrl", s, error));
    EXPECT_EQ(error, "cannot open '/nonexistent/dir/x.wrl'");
}

TEST(VrmlCheck, DeepNestingIsRefusedNotOverflowed) {
    std::string text = "#VRML V2.0 utf8\n";
    for (int i = 0; i < 100000; ++i) text += "Group { children [ ";
    vrml_check::Scene s;
    std::string error;
    EXPECT_FALSE(vrml_check::ParseSceneText(text, s, error));
    EXPECT_EQ(error, "line 2: nodes nested too deeply");
}

}  // namespace
