// Scenes written by the slabforge program, read back independently: golden files, closed and
// oriented meshes, volumes, placements.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "boards.h"
#include "golden.h"
#include "run_process.h"
#include "vrml_check.h"

namespace {

using idf_test::PROCESS_RESULT;
using idf_test::ReadFileText;
using idf_test::RunProcess;
using idf_test::TEMP_DIR;
using idf_test::WriteFileText;
using vrml_check::Bounds;
using vrml_check::Scene;
using vrml_check::Shape;

// The trailing slash matters: tests append a bare file name such as "rect.wrl" to this string.
const std::string GOLDEN_DIR = std::string(IDF_FIXTURES_DIR) + "/boards/golden/";

// The area of the n-gon the converter makes of a circle of radius r.
double PolygonArea(int aSides, double aRadius) {
    // The corners lie on the circle, so the polygon is a little smaller than the circle. For 32
    // sides and radius 0.5 the result is 0.5 * 32 * 0.25 * sin(pi / 16) = 0.78036, against 0.78540
    // for the true circle. Expected volumes have to use this value, since the difference would
    // show at tight tolerances once many holes add up.
    return 0.5 * aSides * aRadius * aRadius * std::sin(2.0 * M_PI / aSides);
}

using idf_test::BoardHeader;
using idf_test::RECT_OUTLINE;

// The version given here has to agree with the board's header in a case that tests version 2
// files, so it is a parameter. The default suits the version 3 records used by the other tests.
std::string LibHeader(const std::string& aVersion = "3.0") {
    return ".HEADER\nLIBRARY_FILE " + aVersion + " \"test\" 2026/12/20.00:00:00 1\n.END_HEADER\n";
}

// Gives each test its own temporary directory and keeps the result of the latest conversion in
// text, scene and parsed. Tests call Convert first and then examine these members. Another Convert
// call in the same test replaces them, so a test that compares two runs has to copy what it needs
// in between.
class SceneRun : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no conversion is tried without
    // a directory to write in.
    void SetUp() override { ASSERT_FALSE(dir.Path().empty()); }

    // Writes the board (and library), converts it and reads the scene back.
    PROCESS_RESULT Convert(const std::string& aBoard, const std::string& aLibrary,
                           std::vector<std::string> aArgs = {}) {
        // Plain EXPECT is used throughout this method because the fatal ASSERT forms only compile
        // in functions that return void.
        EXPECT_TRUE(WriteFileText(dir.File("board.emn"), aBoard));
        // An empty library string means that no library file is written. Boards without components
        // use this, as does the case that must fail before a library matters.
        if (!aLibrary.empty()) {
            EXPECT_TRUE(WriteFileText(dir.File("board.emp"), aLibrary));
        }
        // The program and its input go in front, so the caller's options follow them: {"-k"}
        // becomes the program, "-f", "board.emn", "-k". The board name is relative and is found
        // because the process runs in the temporary directory.
        aArgs.insert(aArgs.begin(), {SLABFORGE_BIN, "-f", "board.emn"});
        idf_test::PROCESS_OPTIONS options;
        options.workDir = dir.Path();
        PROCESS_RESULT r = RunProcess(aArgs, options);
        text = ReadFileText(dir.File("board.wrl"));
        // Cleared before parsing because the parser is skipped when there is no text. Otherwise
        // the shapes of an earlier call in the same test would still be there to be counted.
        scene = Scene();
        std::string error;
        // A failed run leaves no scene to read.
        parsed = !text.empty() && vrml_check::ParseSceneText(text, scene, error);
        // Any scene the program leaves behind must be readable, even when the test itself looks
        // only at messages. A missing scene is no failure here, since some tests expect exactly
        // that; they check text or parsed themselves.
        if (!text.empty()) {
            EXPECT_TRUE(parsed) << error;
        }
        return r;
    }

    // Being closed and consistently oriented is not enough, because a mesh turned wholly inside
    // out has that too. The sign of the volume tells the two apart, so it must be positive. With
    // no shapes the loop checks nothing and passes, which is why callers assert the number of
    // shapes as well.
    void ExpectAllClosed() const {
        for (size_t i = 0; i < scene.shapes.size(); ++i) {
            std::string why;
            EXPECT_TRUE(vrml_check::IsClosedAndOriented(scene.shapes[i], &why))
                << "shape " << i << ": " << why;
            EXPECT_GT(vrml_check::Volume(scene.shapes[i]), 0.0) << "shape " << i;
        }
    }

    // Counts by searching the raw text, since the parsed scene resolves definitions and their uses
    // into plain shapes. The search resumes one character after each match; the keywords looked
    // for here, such as "DEF ", cannot overlap themselves.
    size_t Count(const std::string& aPart) const {
        size_t n = 0;
        for (size_t at = text.find(aPart); at != std::string::npos; at = text.find(aPart, at + 1))
            ++n;
        return n;
    }

    TEMP_DIR dir;
    std::string text;
    Scene scene;
    bool parsed = false;
};

// The allowed error grows with the expected value: 8000 at 1e-6 allows 0.008. An expected value of
// zero leaves no tolerance at all and demands an exact match.
void ExpectNearRel(double aActual, double aExpected, double aRel) {
    EXPECT_NEAR(aActual, aExpected, std::fabs(aExpected) * aRel);
}

// Boards with their slab: golden text and the independent reading must both agree.
struct SLAB_CASE {
    // Serves both as the test name and as the golden file's base name, so renaming a case means
    // renaming its file. Only letters, digits and underscores are valid in a test name.
    const char* label;
    // Full text of the board file, header included.
    std::string board;
    std::vector<std::string> args;
    // In the units of the written scene, so after any scaling: at a scale of 0.5 the plain slab of
    // 8000 becomes 1000.
    double volume;
    // Corners on both faces together, that is twice the corners of the outline and its holes: 2 *
    // (4 + 32) = 72 for a rectangle with one 32-sided hole.
    size_t points;
    // The slab is centred on z = 0, so its faces lie at plus and minus this value, also after
    // scaling.
    double halfThickness;
};

class SlabScene : public SceneRun, public ::testing::WithParamInterface<SLAB_CASE> {};

TEST_P(SlabScene, MatchesGoldenAndGeometry) {
    // A board alone must give exactly one shape, the slab. The shape count is asserted before
    // shapes[0] is touched, because an empty scene would make that access invalid.
    const SLAB_CASE& c = GetParam();
    PROCESS_RESULT r = Convert(c.board, "", c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(idf_test::MatchesGolden(GOLDEN_DIR + c.label + ".wrl", text));
    ASSERT_EQ(scene.shapes.size(), 1u);
    const Shape& slab = scene.shapes[0];
    ExpectAllClosed();
    EXPECT_EQ(vrml_check::VertexCount(slab), c.points);
    // With a tolerance of about 0.008 a missing hole is noticed, as it changes the volume by
    // 0.78036 * 1.6 = 1.249. One side more or less is not, since 31 sides instead of 32 change it
    // by only about 0.0005. The vertex count above is what pins the number of sides.
    ExpectNearRel(vrml_check::Volume(slab), c.volume, 1e-6);
    Bounds b = vrml_check::GetBounds(slab);
    EXPECT_NEAR(b.max.z, c.halfThickness, 1e-9);
    EXPECT_NEAR(b.min.z, -c.halfThickness, 1e-9);
}

// The first number is a diameter, so the expected values use a radius of 0.5. The hole is centred
// at (10, 10), well inside the 100 by 50 outline.
const std::string HOLE_1MM = ".DRILLED_HOLES\n1.0 10 10 PTH BOARD PIN ECAD\n.END_DRILLED_HOLES\n";

// Volumes are area times thickness, both scaled. Halving turns 5000 into 1250, 1.6 into 0.8 and
// the hole radius into 0.25; ten times gives 500000, 16 and 5. In the thou case 1000 by 500 by 62
// thou become 25.4 by 12.7 by 1.5748 mm, with the faces at 0.7874. The clockwise outline expects
// the same numbers as the plain rectangle, because the direction of the loop must not turn the
// solid inside out.
INSTANTIATE_TEST_SUITE_P(
    Boards, SlabScene,
    ::testing::Values(
        SLAB_CASE{"rect", BoardHeader() + RECT_OUTLINE, {}, 100 * 50 * 1.6, 8, 0.8},
        // 32 sides: 4 + 32 vertices on each face.
        SLAB_CASE{"rect_hole",
                  BoardHeader() + RECT_OUTLINE + HOLE_1MM,
                  {},
                  (5000 - PolygonArea(32, 0.5)) * 1.6,
                  72,
                  0.8},
        // A full-circle cut-out of radius 5: 62 sides, turned into a hole.
        SLAB_CASE{"round_cutout",
                  BoardHeader() + ".BOARD_OUTLINE ECAD\n1.6\n0 0 0 0\n0 100 0 0\n0 100 50 0\n"
                                  "0 0 50 0\n0 0 0 0\n1 50 25 0\n1 55 25 360\n.END_BOARD_OUTLINE\n",
                  {},
                  (5000 - PolygonArea(62, 5)) * 1.6,
                  2 * (4 + 62),
                  0.8},
        SLAB_CASE{"clockwise_outline",
                  BoardHeader() + ".BOARD_OUTLINE ECAD\n1.6\n0 0 0 0\n0 0 50 0\n0 100 50 0\n"
                                  "0 100 0 0\n0 0 0 0\n.END_BOARD_OUTLINE\n",
                  {},
                  100 * 50 * 1.6,
                  8,
                  0.8},
        // Halved lengths and arc settings: the hole keeps its 32 sides.
        SLAB_CASE{"scale_half",
                  BoardHeader() + RECT_OUTLINE + HOLE_1MM,
                  {"-s", "0.5"},
                  (1250 - PolygonArea(32, 0.25)) * 0.8,
                  72,
                  0.4},
        SLAB_CASE{"scale_ten",
                  BoardHeader() + RECT_OUTLINE + HOLE_1MM,
                  {"-s", "10"},
                  (500000 - PolygonArea(32, 5)) * 16,
                  72,
                  8},
        SLAB_CASE{"thou_units",
                  BoardHeader("\"thou board\"", "THOU") +
                      ".BOARD_OUTLINE ECAD\n62.0\n0 0 0 0\n0 1000 0 0\n0 1000 500 0\n"
                      "0 0 500 0\n0 0 0 0\n.END_BOARD_OUTLINE\n",
                  {},
                  25.4 * 12.7 * 62 * 0.0254,
                  8,
                  31 * 0.0254}),
    [](const ::testing::TestParamInfo<SLAB_CASE>& aInfo) { return aInfo.param.label; });

TEST_F(SceneRun, SlabHasTwelveTriangles) {
    ASSERT_EQ(Convert(BoardHeader() + RECT_OUTLINE, "").status, 0);
    ASSERT_EQ(scene.shapes.size(), 1u);
    // Two triangles for each of the two faces and the four walls: 2 * 6 = 12. This shows that a
    // plain rectangle gets no needless extra points or splits.
    EXPECT_EQ(vrml_check::TriangleCount(scene.shapes[0]), 12u);
}

// The surface area reveals missing, doubled or extra walls, which the volume of a closed mesh need
// not show.
TEST_F(SceneRun, HoleWallsFaceIntoTheHole) {
    ASSERT_EQ(Convert(BoardHeader() + RECT_OUTLINE + HOLE_1MM, "").status, 0);
    ASSERT_EQ(scene.shapes.size(), 1u);
    // Top and bottom faces: 2 * (area), walls: outer 2 * 150 * 1.6, hole 32 sides.
    double holeSide = 2 * 0.5 * std::sin(M_PI / 32);
    // The terms are 9998.439 for the faces, 480 for the outer walls and 5.018 for the hole, about
    // 10483.458 in all. The tolerance is then near 0.01, so leaving out the hole's walls would
    // fail clearly. One hole side is a chord, 2 * r * sin(pi / 32) = 0.098, and not an arc length.
    double expected = 2 * (5000 - PolygonArea(32, 0.5)) + 300 * 1.6 + 32 * holeSide * 1.6;
    ExpectNearRel(vrml_check::SurfaceArea(scene.shapes[0]), expected, 1e-6);
    ExpectAllClosed();  // with positive volume: every wall looks out of the material
}

// The space, the slash and the colon each become an underscore. The parsed title and the raw line
// are both checked, so the quoting and the indentation of four spaces are fixed as well.
TEST_F(SceneRun, TitleFromBoardName) {
    ASSERT_EQ(Convert(BoardHeader("\"my board/rev2:final\"") + RECT_OUTLINE, "").status, 0);
    EXPECT_EQ(scene.title, "my_board_rev2_final");
    EXPECT_NE(text.find("    title \"my_board_rev2_final\"\n"), std::string::npos);
}

// An unescaped quote would end the VRML string early and spoil the rest of the scene. The name is
// given without surrounding quotes so that the quote is part of it. The parsed title must then
// hold the bare character again, without the escape.
TEST_F(SceneRun, QuoteInUnquotedNameIsEscaped) {
    ASSERT_EQ(Convert(BoardHeader("my\"board") + RECT_OUTLINE, "").status, 0);
    // Convert tolerates a missing scene, so this line also makes sure that one was written.
    EXPECT_TRUE(parsed);
    EXPECT_EQ(scene.title, "my\"board");
}

// A board with a thickness but no loops is reported on standard error and yet counts as success:
// the status is 0 and a readable scene without shapes is written.
TEST_F(SceneRun, BoardWithoutLoopsStillGivesCompleteScene) {
    PROCESS_RESULT r =
        Convert(BoardHeader() + ".BOARD_OUTLINE ECAD\n1.6\n.END_BOARD_OUTLINE\n", "");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("Cannot proceed; no board outline in IDF object"), std::string::npos)
        << r.err;
    EXPECT_TRUE(parsed);
    EXPECT_TRUE(scene.shapes.empty());
    EXPECT_TRUE(idf_test::MatchesGolden(GOLDEN_DIR + "no_loops.wrl", text));
}

// A coordinate of 1e30 makes the slab impossible. The run still ends with status 0 and a readable
// scene, so the message is the only sign of the loss, and the test insists on it.
TEST_F(SceneRun, AbsurdCoordinatesAreReportedNotDropped) {
    PROCESS_RESULT r = Convert(BoardHeader() +
                                   ".BOARD_OUTLINE ECAD\n1.6\n0 0 0 0\n0 1e30 0 0\n0 1e30 1e30 0\n"
                                   "0 0 1e30 0\n0 0 0 0\n.END_BOARD_OUTLINE\n",
                               "");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("AddVertex(): "), std::string::npos) << r.err;
    EXPECT_TRUE(parsed);
    EXPECT_TRUE(scene.shapes.empty());
}

// Only the one bad hole is dropped. The slab keeps its full volume of 5000 * 1.6 = 8000, and the
// message gives diameter and position so that the user can find the record.
TEST_F(SceneRun, AbsurdHoleIsNamedAndLeftOut) {
    PROCESS_RESULT r =
        Convert(BoardHeader() + RECT_OUTLINE +
                    ".DRILLED_HOLES\n1e300 10 10 PTH BOARD PIN ECAD\n.END_DRILLED_HOLES\n",
                "");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("Cannot cut the drilled hole of diameter 1e+300 at (10, 10)\n"),
              std::string::npos)
        << r.err;
    ASSERT_EQ(scene.shapes.size(), 1u);
    ExpectNearRel(vrml_check::Volume(scene.shapes[0]), 5000 * 1.6, 1e-9);
}

// Checks that a large number of contours still ends in one mesh. The loops place 49 * 24 = 1176
// holes, 2 mm apart; the largest radius is 0.5, so no two touch and their areas can simply be
// added up.
TEST_F(SceneRun, ManyHolesGiveOneClosedSlab) {
    // A grid of 1 mm holes and 0.3 mm vias, more than a thousand contours in all.
    std::string holes = ".DRILLED_HOLES\n";
    double holeArea = 0.0;
    size_t sides = 0;
    for (int i = 1; i < 50; ++i) {
        for (int j = 1; j < 25; ++j) {
            // Alternates like a chessboard, which gives 588 vias and 588 pins. The two sizes get
            // different numbers of sides, 10 and 32, so both totals have to be summed hole by
            // hole.
            const bool via = (i + j) % 2 == 1;
            holes += std::string(via ? "0.3 " : "1.0 ") + std::to_string(2 * i) + " " +
                     std::to_string(2 * j) +
                     (via ? " PTH BOARD VIA ECAD\n" : " PTH BOARD PIN ECAD\n");
            holeArea += via ? PolygonArea(10, 0.15) : PolygonArea(32, 0.5);
            sides += via ? 10 : 32;
        }
    }
    holes += ".END_DRILLED_HOLES\n";
    ASSERT_EQ(Convert(BoardHeader() + RECT_OUTLINE + holes, "").status, 0);
    ASSERT_EQ(scene.shapes.size(), 1u);
    ExpectAllClosed();
    // Every hole is there; a tiled tessellation may split the outline's edges in addition.
    EXPECT_GE(vrml_check::VertexCount(scene.shapes[0]), 2 * (4 + sides));
    ExpectNearRel(vrml_check::Volume(scene.shapes[0]), (5000 - holeArea) * 1.6, 1e-6);
}

// One hole belongs to component U1 and the other, unplated, to the board. Neither the owner nor
// the plating may decide whether a hole is cut, so both 32-sided holes must appear in the slab.
TEST_F(SceneRun, ComponentHolesAreCutToo) {
    const std::string board = BoardHeader() + RECT_OUTLINE +
                              ".DRILLED_HOLES\n1.0 10 10 PTH U1 PIN ECAD\n"
                              "1.0 20 10 NPTH BOARD MTG ECAD\n.END_DRILLED_HOLES\n";
    ASSERT_EQ(Convert(board, "").status, 0);
    ASSERT_EQ(scene.shapes.size(), 1u);
    EXPECT_EQ(vrml_check::VertexCount(scene.shapes[0]), 2u * (4 + 32 + 32));
    ExpectNearRel(vrml_check::Volume(scene.shapes[0]), (5000 - 2 * PolygonArea(32, 0.5)) * 1.6,
                  1e-6);
}

// Library outlines for the component scenes, in millimetres.
const std::string LIBRARY = LibHeader() + R"(.ELECTRICAL
"geom" "part" MM 2.0
0 0 0 0
0 2 0 0
0 2 1 0
0 0 1 0
0 0 0 0
.END_ELECTRICAL
.ELECTRICAL
"arcy" "a1" MM 1.5
0 0 0 0
0 4 0 0
0 4 2 180
0 0 2 0
0 0 0 0
.END_ELECTRICAL
.ELECTRICAL
"cap" "c1" MM 3.0
0 0 0 0
0 1 0 360
.END_ELECTRICAL
.ELECTRICAL
"flat" "f0" MM 0.0
0 0 0 0
0 1 0 0
0 1 1 0
0 0 1 0
0 0 0 0
.END_ELECTRICAL
)";

// One component record. The names geom and part select a library outline, and two empty names
// match none. Positions and z are in millimetres, rotation is in degrees, and z is measured away
// from the board on the chosen side.
struct PLACEMENT {
    std::string geom;
    std::string part;
    std::string refdes;
    double x;
    double y;
    double z;
    double rotation;
    bool bottom;
};

// The geometry and part names are quoted, so they may be empty or hold spaces; refdes is written
// bare and may not. Lengths keep five decimals and angles three, so 90.004 survives but a finer
// angle would be rounded before the program sees it.
std::string Placements(const std::vector<PLACEMENT>& aList) {
    std::string text = ".PLACEMENT\n";
    char line[1024];  // room for a rotation of 1e308 in full
    for (const PLACEMENT& p : aList) {
        text += "\"" + p.geom + "\" \"" + p.part + "\" " + p.refdes + "\n";
        std::snprintf(line, sizeof(line), "%.5f %.5f %.5f %.3f %s PLACED\n", p.x, p.y, p.z,
                      p.rotation, p.bottom ? "BOTTOM" : "TOP");
        text += line;
    }
    return text + ".END_PLACEMENT\n";
}

std::string ComponentBoard(const std::vector<PLACEMENT>& aList) {
    return BoardHeader() + RECT_OUTLINE + Placements(aList);
}

// Compares the three channels with a tiny tolerance, so that values which passed through decimal
// text still count as equal.
bool SameColor(const vrml_check::Vec3& a, const vrml_check::Vec3& b) {
    return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9 &&
           std::fabs(a.z - b.z) < 1e-9;
}

// Tests each axis on its own, so the accepted region is a small box. It only tells that some
// vertex lies there, not how many, and an empty shape has no such point. The default tolerance
// matches coordinates written with five decimals.
bool HasPoint(const Shape& aShape, double aX, double aY, double aZ, double aTol = 1e-5) {
    for (const vrml_check::Vec3& p : aShape.points)
        if (std::fabs(p.x - aX) < aTol && std::fabs(p.y - aY) < aTol && std::fabs(p.z - aZ) < aTol)
            return true;
    return false;
}

// Equal components are defined once and then referred to, so ten placements give one definition
// and nine uses. The reader still yields a shape for each, which with the slab makes 11.
TEST_F(SceneRun, TenPlacementsCompactShareOneDefinition) {
    std::vector<PLACEMENT> list;
    // The parts stand 9 mm apart, from x = 5 to x = 86, and each is 2 mm wide, so they neither
    // overlap nor leave the board.
    for (int i = 0; i < 10; ++i)
        list.push_back({"geom", "part", "U" + std::to_string(i), 5.0 + 9 * i, 20, 0, 0, false});
    ASSERT_EQ(Convert(ComponentBoard(list), LIBRARY).status, 0);
    EXPECT_EQ(Count("DEF "), 1u);
    EXPECT_EQ(Count("USE "), 9u);
    ASSERT_EQ(scene.shapes.size(), 11u);
    for (size_t i = 1; i < scene.shapes.size(); ++i) {
        EXPECT_TRUE(SameColor(scene.shapes[i].diffuseColor, scene.shapes[1].diffuseColor));
        // The outline's own origin is one of its corners, so it must lie at the placement point,
        // on the top face at 0.8. Shape i belongs to placement i - 1 because the slab comes first.
        EXPECT_TRUE(HasPoint(scene.shapes[i], 5.0 + 9 * (i - 1), 20, 0.8)) << i;
    }
    ExpectAllClosed();
    EXPECT_TRUE(idf_test::MatchesGolden(GOLDEN_DIR + "ten_compact.wrl", text));
}

// The same board with "-k": each component is written out by itself, without shared definitions.
// The number of shapes and the single colour must not depend on the form chosen.
TEST_F(SceneRun, TenPlacementsExpandedAreWrittenInFull) {
    std::vector<PLACEMENT> list;
    for (int i = 0; i < 10; ++i)
        list.push_back({"geom", "part", "U" + std::to_string(i), 5.0 + 9 * i, 20, 0, 0, false});
    ASSERT_EQ(Convert(ComponentBoard(list), LIBRARY, {"-k"}).status, 0);
    EXPECT_EQ(Count("DEF "), 0u);
    EXPECT_EQ(Count("USE "), 0u);
    ASSERT_EQ(scene.shapes.size(), 11u);
    for (size_t i = 1; i < scene.shapes.size(); ++i) {
        EXPECT_FALSE(scene.shapes[i].fromUse);
        EXPECT_TRUE(SameColor(scene.shapes[i].diffuseColor, scene.shapes[1].diffuseColor));
    }
    ExpectAllClosed();
    EXPECT_TRUE(idf_test::MatchesGolden(GOLDEN_DIR + "ten_expanded.wrl", text));
}

// Options that select how components are written. An empty list means the compact form, and
// ZOffset relies on that to choose its expectations.
struct FORM_CASE {
    const char* label;
    std::vector<std::string> args;
};

// Has its own fixture name because the expected positions hold only at the original scale, whereas
// FormRun also runs at ten times the size.
class BottomPoint : public SceneRun, public ::testing::WithParamInterface<FORM_CASE> {};
class FormRun : public SceneRun, public ::testing::WithParamInterface<FORM_CASE> {};

// (2, 1) of a bottom-side outline at (10, 10), turned 90: mirrored to (-2, 1), turned by -90
// to (1, 2), moved to (11, 12), hanging from the bottom face.
TEST_P(BottomPoint, LandsAtElevenTwelve) {
    // The point on the far side is at -0.8 - 2.0 = -2.8, as the part is 2.0 high. The point (10,
    // 10) is the turning point and stays put whatever the rotation, so only (11, 12) proves
    // mirroring and turning to be in the right order.
    ASSERT_EQ(Convert(ComponentBoard({{"geom", "part", "U1", 10, 10, 0, 90, true}}), LIBRARY,
                      GetParam().args)
                  .status,
              0);
    ASSERT_EQ(scene.shapes.size(), 2u);
    EXPECT_TRUE(HasPoint(scene.shapes[1], 11, 12, -0.8));
    EXPECT_TRUE(HasPoint(scene.shapes[1], 11, 12, -2.8));
    EXPECT_TRUE(HasPoint(scene.shapes[1], 10, 10, -0.8));
    ExpectAllClosed();
}

INSTANTIATE_TEST_SUITE_P(Forms, BottomPoint,
                         ::testing::Values(FORM_CASE{"Compact", {}}, FORM_CASE{"Expanded", {"-k"}}),
                         [](const ::testing::TestParamInfo<FORM_CASE>& aInfo) {
                             return aInfo.param.label;
                         });

// A half turn about the y axis negates x and z, so it mirrors the outline and hangs it below the
// board: (2, 1, 0.8) becomes (-2, 1, -0.8). The z offset of 0.5 is negated too, since it leads
// away from the bottom face.
TEST_F(SceneRun, CompactBottomTransformText) {
    ASSERT_EQ(
        Convert(ComponentBoard({{"geom", "part", "U1", 10, 10, 0.5, 0, true}}), LIBRARY).status, 0);
    EXPECT_NE(text.find("translation 10.00000 10.00000 -0.50000\n"
                        "rotation 0.00000 1.00000 0 3.14159\n"),
              std::string::npos);
}

// The compact form (one definition, placed by transforms) and the expanded form (every
// placement built in board coordinates) must put every component at the same place.
TEST_F(SceneRun, CompactAndExpandedAgreeInWorldSpace) {
    // Odd angles, both sides, z offsets and different kinds of outline are mixed on purpose. The
    // order counts: shape i of either scene is compared with the entry i - 1 of this list.
    std::vector<PLACEMENT> list = {
        {"geom", "part", "U01", 10, 10, 0, 0, false},
        {"geom", "part", "U02", 30, 10, 0.5, 37.5, false},
        {"geom", "part", "U03", 50, 20, 0, 0, true},
        {"geom", "part", "U04", 60, 30, 1.0, 123, true},
        {"arcy", "a1", "U05", 20, 30, 0, 200, false},
        {"arcy", "a1", "U06", 70, 10, 0.25, -45, true},
        {"cap", "c1", "U07", 80, 40, 0, 0, false},
        {"cap", "c1", "U08", 85, 20, 0.3, 30, true},
        {"geom", "part", "U09", 40, 40, 0, 270, true},
        // A second outline for the same designator: placed by offsets from the first.
        {"arcy", "a1", "U09", 45, 42, 0.2, 280, true},
        {"arcy", "a1", "U10", 5, 45, 0, 90.004, false},
        // Zero height: the same red marker in both forms, on either side.
        {"flat", "f0", "U11", 15, 25, 0, 30, false},
        {"flat", "f0", "U12", 25, 35, 0.4, 210, true},
    };
    // Runs parallel to the list and marks the two "cap" entries, U07 and U08. An entry added to
    // the list needs one here at the same position.
    std::vector<bool> circle = {false, false, false, false, false, false, true,
                                true,  false, false, false, false, false};
    // And a sweep of angles on both sides, for two outlines with and without arcs.
    const double angles[] = {0, 15, 45, 90, 135, 180, 225, 270, 315, -30, 359.99};
    int n = 0;
    for (double angle : angles) {
        for (bool bottom : {false, true}) {
            for (const char* geom : {"geom", "arcy"}) {
                const std::string part = std::string(geom) == "geom" ? "part" : "a1";
                char refdes[16];
                // Two digits keep the designators in the same order whether they are sorted as
                // text or taken as listed, so the shapes still match the list. With n up to 43 two
                // digits are enough.
                std::snprintf(refdes, sizeof(refdes), "W%02d", n);
                // Lays the parts out in rows of nine. For n = 43 the remainder is 7 and the
                // quotient 4, which gives x = 75, y = 37 and a z offset of 0.3.
                list.push_back({geom, part, refdes, 5.0 + (n % 9) * 10, 5.0 + (n / 9) * 8,
                                0.1 * (n % 4), angle, bottom});
                circle.push_back(false);
                ++n;
            }
        }
    }

    ASSERT_EQ(Convert(ComponentBoard(list), LIBRARY).status, 0);
    // Copied because the next conversion overwrites scene.
    Scene compact = scene;
    ASSERT_EQ(Convert(ComponentBoard(list), LIBRARY, {"-k"}).status, 0);
    Scene expanded = scene;

    // Asserted for both scenes because the loop below indexes them and the list together.
    ASSERT_EQ(compact.shapes.size(), list.size() + 1);
    ASSERT_EQ(expanded.shapes.size(), list.size() + 1);
    // A rounding of up to 0.000005 radians moves a point 4 mm from the centre by about 0.00002 mm,
    // which is already more than the default tolerance of HasPoint.
    const double tol = 2e-4;  // the compact rotation is written with five decimals
    for (size_t i = 1; i < compact.shapes.size(); ++i) {
        SCOPED_TRACE(list[i - 1].refdes + " " + list[i - 1].geom);
        const Shape& a = compact.shapes[i];
        const Shape& b = expanded.shapes[i];
        std::string why;
        EXPECT_TRUE(vrml_check::IsClosedAndOriented(a, &why)) << why;
        EXPECT_TRUE(vrml_check::IsClosedAndOriented(b, &why)) << why;
        ExpectNearRel(vrml_check::Volume(a), vrml_check::Volume(b), 1e-4);
        EXPECT_TRUE(SameColor(a.diffuseColor, b.diffuseColor));
        // Two meshes without volume would agree with each other above, so the reference is also
        // checked to be a real solid.
        EXPECT_GT(vrml_check::Volume(b), 0.0);
        // The search below goes only from the compact points to the expanded ones; equal counts
        // keep surplus points in the expanded shape from going unnoticed.
        ASSERT_EQ(a.points.size(), b.points.size());
        if (circle[i - 1]) {
            // A circle starts on the x axis of its own frame: compare its shape instead.
            Bounds ba = vrml_check::GetBounds(a);
            Bounds bb = vrml_check::GetBounds(b);
            // The corners of the two polygons may sit at different angles around the circle, which
            // shifts the bounding box slightly. Hence the loose 0.05 in the plane, while heights
            // are still compared to 1e-5.
            EXPECT_NEAR((ba.min.x + ba.max.x) / 2, (bb.min.x + bb.max.x) / 2, 0.05);
            EXPECT_NEAR((ba.min.y + ba.max.y) / 2, (bb.min.y + bb.max.y) / 2, 0.05);
            EXPECT_NEAR(ba.min.z, bb.min.z, 1e-5);
            EXPECT_NEAR(ba.max.z, bb.max.z, 1e-5);
            continue;
        }
        for (const vrml_check::Vec3& p : a.points)
            EXPECT_TRUE(HasPoint(b, p.x, p.y, p.z, tol)) << p.x << " " << p.y << " " << p.z;
    }
}

// The placeholder is always red and must not use up a colour: the part after it gets the colour
// that follows the first part's, just as if the placeholder were not there.
TEST_F(SceneRun, DefaultOutlineIsRedBetweenCyclingColours) {
    // Both names empty: no library entry can match, the placeholder is the default outline.
    const std::vector<PLACEMENT> list = {{"geom", "part", "A1", 10, 10, 0, 0, false},
                                         {"", "", "B1", 30, 10, 0, 0, false},
                                         {"arcy", "a1", "C1", 50, 10, 0, 0, false}};
    ASSERT_EQ(Convert(ComponentBoard(list), LIBRARY, {"-m"}).status, 0);
    ASSERT_EQ(scene.shapes.size(), 4u);
    EXPECT_TRUE(SameColor(scene.shapes[1].diffuseColor, {0.659, 0.0, 0.463}));
    EXPECT_TRUE(SameColor(scene.shapes[2].diffuseColor, {1.0, 0.0, 0.0}));
    EXPECT_TRUE(SameColor(scene.shapes[3].diffuseColor, {0.659, 0.294, 0.0}));
    ExpectAllClosed();
}

// With "-z" a zero-height outline is left out, and it must also leave no gap behind. The next part
// therefore takes object number 0 and the first colour, although it is second in the list.
TEST_F(SceneRun, ZeroHeightHiddenTakesNoNumber) {
    const std::vector<PLACEMENT> list = {{"flat", "f0", "A1", 10, 10, 0, 0, false},
                                         {"geom", "part", "B1", 30, 10, 0, 0, false}};
    PROCESS_RESULT r = Convert(ComponentBoard(list), LIBRARY, {"-z", "-m"});
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(scene.shapes.size(), 2u);
    EXPECT_EQ(r.out, "* OBJECTn0 = 'geom_part'\n");
    EXPECT_TRUE(SameColor(scene.shapes[1].diffuseColor, {0.659, 0.0, 0.463}));
}

// Both forms draw a zero-height outline as the red marker, 5 mm scaled like the scene.
struct MARKER_CASE {
    const char* label;
    std::vector<std::string> args;
    bool bottom;
    double zMin;
    double zMax;
};

class ZeroHeightMarker : public SceneRun, public ::testing::WithParamInterface<MARKER_CASE> {};

TEST_P(ZeroHeightMarker, IsRedAndFiveMillimetresTall) {
    const MARKER_CASE& c = GetParam();
    PROCESS_RESULT r =
        Convert(ComponentBoard({{"flat", "f0", "A1", 10, 10, 0, 0, c.bottom}}), LIBRARY, c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    // The exit status alone is not enough here: a marker that failed to be written must not pass
    // as success.
    EXPECT_EQ(r.err.find("Errors writing"), std::string::npos) << r.err;
    ASSERT_EQ(scene.shapes.size(), 2u);
    EXPECT_TRUE(SameColor(scene.shapes[1].diffuseColor, {1.0, 0.0, 0.0}));
    Bounds b = vrml_check::GetBounds(scene.shapes[1]);
    // The compact bottom-side turn is written with the scene's five decimals.
    EXPECT_NEAR(b.min.z, c.zMin, 1e-5);
    EXPECT_NEAR(b.max.z, c.zMax, 1e-5);
    ExpectAllClosed();
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ZeroHeightMarker,
    ::testing::Values(MARKER_CASE{"Compact", {}, false, 0.8, 5.8},
                      MARKER_CASE{"Expanded", {"-k"}, false, 0.8, 5.8},
                      MARKER_CASE{"CompactBottom", {}, true, -5.8, -0.8},
                      MARKER_CASE{"ExpandedBottom", {"-k"}, true, -5.8, -0.8},
                      MARKER_CASE{"CompactHalfScale", {"-s", "0.5"}, false, 0.4, 2.9},
                      MARKER_CASE{"ExpandedHalfScale", {"-k", "-s", "0.5"}, false, 0.4, 2.9}),
    [](const ::testing::TestParamInfo<MARKER_CASE>& aInfo) { return aInfo.param.label; });

class ZOffset : public SceneRun, public ::testing::WithParamInterface<FORM_CASE> {};

// Both forms must put the part at the same height, 0.8 + 1.0 = 1.8 up to 3.8, but they store it
// differently. The compact form leaves the offset to the transform, so the local points start at
// 0.8; the expanded form has it in the points themselves.
TEST_P(ZOffset, StandsOneAboveTheTopFace) {
    ASSERT_EQ(Convert(ComponentBoard({{"geom", "part", "U1", 10, 10, 1.0, 0, false}}), LIBRARY,
                      GetParam().args)
                  .status,
              0);
    ASSERT_EQ(scene.shapes.size(), 2u);
    Bounds world = vrml_check::GetBounds(scene.shapes[1]);
    EXPECT_NEAR(world.min.z, 1.8, 1e-9);
    EXPECT_NEAR(world.max.z, 3.8, 1e-9);
    // Starting values far outside the board: if a shape had no local points, they would remain and
    // fail the checks below.
    double localMin = 1e9;
    double localMax = -1e9;
    for (const vrml_check::Vec3& p : scene.shapes[1].localPoints) {
        localMin = std::min(localMin, p.z);
        localMax = std::max(localMax, p.z);
    }
    if (GetParam().args.empty()) {
        EXPECT_NEAR(localMin, 0.8, 1e-9);
        EXPECT_NEAR(localMax, 2.8, 1e-9);
        EXPECT_NE(text.find("translation 10.00000 10.00000 1.00000\n"), std::string::npos);
    } else {
        EXPECT_NEAR(localMin, 1.8, 1e-9);
        EXPECT_NEAR(localMax, 3.8, 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, ZOffset,
                         ::testing::Values(FORM_CASE{"Compact", {}}, FORM_CASE{"Expanded", {"-k"}}),
                         [](const ::testing::TestParamInfo<FORM_CASE>& aInfo) {
                             return aInfo.param.label;
                         });

// The outline is not in the library. With "-d" the component is dropped without the message and
// only the slab and B1 remain. The same board without the option must report it and show a
// placeholder, which proves that the option makes the difference.
TEST_F(SceneRun, SuppressedSubstitutionLeavesMissingOutlineOut) {
    const std::vector<PLACEMENT> list = {{"nowhere", "x", "A1", 10, 10, 0, 0, false},
                                         {"geom", "part", "B1", 30, 10, 0, 0, false}};
    PROCESS_RESULT r = Convert(ComponentBoard(list), LIBRARY, {"-d"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("MISSING OUTLINE"), std::string::npos) << r.err;
    ASSERT_EQ(scene.shapes.size(), 2u);
    EXPECT_TRUE(HasPoint(scene.shapes[1], 30, 10, 0.8));

    r = Convert(ComponentBoard(list), LIBRARY);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("MISSING OUTLINE"), std::string::npos) << r.err;
    ASSERT_EQ(scene.shapes.size(), 3u);
    // The placeholder: a star 5 high.
    EXPECT_NEAR(vrml_check::GetBounds(scene.shapes[1]).max.z, 5.8, 1e-9);
}

// The outline is found in the library but has no points. That costs only its own component: the
// message names outline and designator, the status stays 0, and B1 is still placed.
TEST_F(SceneRun, EmptyLibraryOutlineSkipsOnlyItself) {
    const std::string library = LIBRARY + ".ELECTRICAL\n\"empty\" \"e0\" MM 1.0\n.END_ELECTRICAL\n";
    const std::vector<PLACEMENT> list = {{"empty", "e0", "A1", 10, 10, 0, 0, false},
                                         {"geom", "part", "B1", 30, 10, 0, 0, false}};
    PROCESS_RESULT r = Convert(ComponentBoard(list), library);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(
        r.err.find(
            "Cannot convert outline 'empty_e0' of component 'A1' (no points); it is not written"),
        std::string::npos)
        << r.err;
    ASSERT_EQ(scene.shapes.size(), 2u);
    EXPECT_TRUE(HasPoint(scene.shapes[1], 30, 10, 0.8));
}

// Exports of real ECAD tools carry quirks; each of these converts with a closed mesh per
// shape, or, where the file is really broken, fails with the reader's diagnostic.
struct EXPORT_CASE {
    const char* label;
    std::string board;
    std::string library;
    size_t shapes;        // on success
    // Must not be null, because the test reads its first character to tell failure from success.
    const char* failure;  // part of the diagnostic, from the method name on; "" for success
    double volume = 0.0;  // of the last shape, within 1 % (polygons are a little smaller); 0: any
};

class RealExports : public SceneRun, public ::testing::WithParamInterface<EXPORT_CASE> {};

TEST_P(RealExports, ConvertOrFailClearly) {
    const EXPORT_CASE& c = GetParam();
    PROCESS_RESULT r = Convert(c.board, c.library);
    // A broken file ends with status 255, a general message followed by the reader's own, and no
    // scene at all. The expected number of shapes is not looked at in this branch.
    if (*c.failure) {
        EXPECT_EQ(r.status, 255);
        EXPECT_NE(r.err.find("Failed to read IDF data: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.failure), std::string::npos) << r.err;
        EXPECT_TRUE(text.empty());
        return;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("Errors writing"), std::string::npos) << r.err;
    // Messages about items left out begin with this word, so its absence shows that nothing in the
    // export was skipped.
    EXPECT_EQ(r.err.find("Cannot"), std::string::npos) << r.err;
    ASSERT_EQ(scene.shapes.size(), c.shapes);
    ExpectAllClosed();
    // The last shape is the component when there is one, and the slab itself for a board without
    // components.
    if (c.volume > 0.0) ExpectNearRel(vrml_check::Volume(scene.shapes.back()), c.volume, 0.01);
}

// The first argument is the record with names, unit and height. The loops have to end with a
// newline, because the closing keyword is appended directly.
std::string OneOutlineLibrary(const std::string& aRecord2, const std::string& aLoops,
                              const std::string& aVersion = "3.0") {
    return LibHeader(aVersion) + ".ELECTRICAL\n" + aRecord2 + "\n" + aLoops + ".END_ELECTRICAL\n";
}

// Matches outlines named "g" and "p", so libraries used with it must define that pair. The turn of
// 30 degrees does not affect the expected volumes.
const std::string PLACE_U1 = ".PLACEMENT\n\"g\" \"p\" U1\n20 20 0 30 TOP PLACED\n.END_PLACEMENT\n";

// Volumes come from the ideal shapes, which the 1 % tolerance allows. The 270 degree arc of radius
// 2 encloses three quarters of a circle, 0.75 * pi * 4 = 9.42; two half arcs of radius 1 give pi.
// The round board end adds a half circle of radius 25, so (5000 + 981.7) * 1.6 = 9570.8. A
// component or hole off the board must not disturb the slab, and its triangle still has volume
// 0.5. The two failing cases pin the reader's exact wording.
INSTANTIATE_TEST_SUITE_P(
    Quirks, RealExports,
    ::testing::Values(
        EXPORT_CASE{"ClockwiseLoopLabelledOne", BoardHeader() + RECT_OUTLINE + PLACE_U1,
                    OneOutlineLibrary("\"g\" \"p\" MM 2",
                                      "1 0 0 0\n1 0 1 0\n1 2 1 0\n1 2 0 0\n"
                                      "1 0 0 0\n"),
                    2, "", 2.0 * 1 * 2},
        EXPORT_CASE{
            "ArcOver180", BoardHeader() + RECT_OUTLINE + PLACE_U1,
            OneOutlineLibrary("\"g\" \"p\" MM 1", "0 0 0 0\n0 2 0 0\n0 0 -2 270\n0 0 0 0\n"), 2, "",
            0.75 * M_PI * 4},
        EXPORT_CASE{"CircleAsTwoHalfArcs", BoardHeader() + RECT_OUTLINE + PLACE_U1,
                    OneOutlineLibrary("\"g\" \"p\" MM 1", "0 -1 0 0\n0 1 0 180\n0 -1 0 180\n"), 2,
                    "", M_PI},
        EXPORT_CASE{
            "NearCircleJustOver360", BoardHeader() + RECT_OUTLINE + PLACE_U1,
            OneOutlineLibrary("\"g\" \"p\" MM 1", "0 -1 0 0\n0 1 0 180.004\n0 -1 0 180.004\n"), 2,
            "", M_PI},
        EXPORT_CASE{"BoardWithRoundEnd",
                    BoardHeader() + ".BOARD_OUTLINE ECAD\n1.6\n0 0 0 0\n0 100 0 0\n0 100 50 180\n"
                                    "0 0 50 0\n0 0 0 0\n.END_BOARD_OUTLINE\n",
                    "", 1, "", (5000 + M_PI * 625 / 2) * 1.6},
        EXPORT_CASE{"ComponentAndHoleOffTheBoard",
                    BoardHeader() + RECT_OUTLINE +
                        ".DRILLED_HOLES\n1.0 -10 -10 NPTH BOARD MTG ECAD\n"
                        "1.0 150 25 PTH U1 PIN ECAD\n.END_DRILLED_HOLES\n"
                        ".PLACEMENT\n\"g\" \"p\" U1\n200 200 0 0 TOP PLACED\n.END_PLACEMENT\n",
                    OneOutlineLibrary("\"g\" \"p\" MM 1", "0 0 0 0\n0 1 0 0\n0 1 1 0\n0 0 0 0\n"),
                    2, "", 0.5},
        EXPORT_CASE{
            "HashAndQuestionMarkInNames",
            BoardHeader() + RECT_OUTLINE +
                ".PLACEMENT\nSOT#23 R?10k U1\n20 20 0 0 BOTTOM PLACED\n.END_PLACEMENT\n",
            OneOutlineLibrary("\"SOT#23\" \"R?10k\" MM 1", "0 0 0 0\n0 1 0 0\n0 1 1 0\n0 0 0 0\n"),
            2, ""},
        EXPORT_CASE{"QuotedNamesWithSpaces",
                    BoardHeader("\"board with spaces\"") + RECT_OUTLINE +
                        ".PLACEMENT\n\"my geom\" \"part 1\" \"U 1\"\n20 20 0 0 TOP PLACED\n"
                        ".END_PLACEMENT\n",
                    OneOutlineLibrary("\"my geom\" \"part 1\" MM 1",
                                      "0 0 0 0\n0 1 0 0\n0 1 1 0\n0 0 0 0\n"),
                    2, ""},
        EXPORT_CASE{
            "ThouBoardWithMillimetreLibrary",
            BoardHeader("thou", "THOU") +
                ".BOARD_OUTLINE ECAD\n62\n0 0 0 0\n0 4000 0 0\n0 4000 2000 0\n"
                "0 0 2000 0\n0 0 0 0\n.END_BOARD_OUTLINE\n"
                ".DRILLED_HOLES\n40 500 500 PTH BOARD PIN ECAD\n.END_DRILLED_HOLES\n"
                ".PLACEMENT\n\"g\" \"p\" U1\n1000 1000 20 45 BOTTOM PLACED\n.END_PLACEMENT\n",
            OneOutlineLibrary("\"g\" \"p\" MM 1", "0 0 0 0\n0 1 0 0\n0 1 1 0\n0 0 0 0\n"), 2, ""},
        EXPORT_CASE{
            "Version2WithFiveFieldHoles",
            BoardHeader("v2", "MM", "2.0") + RECT_OUTLINE +
                ".DRILLED_HOLES\n1.0 10 10 PIN BOARD\n0.8 20 10 VIA U1\n"
                ".END_DRILLED_HOLES\n"
                ".PLACEMENT\n\"g\" \"p\" U1\n20 20 90 TOP PLACED\n.END_PLACEMENT\n",
            OneOutlineLibrary("\"g\" \"p\" MM 1", "0 0 0 0\n0 1 0 0\n0 1 1 0\n0 0 0 0\n", "2.0"), 2,
            ""},
        EXPORT_CASE{"OpenComponentLoop", BoardHeader() + RECT_OUTLINE + PLACE_U1,
                    OneOutlineLibrary("\"g\" \"p\" MM 1", "0 0 0 0\n0 1 0 0\n0 1 1 0\n"), 0,
                    "BOARD_OUTLINE::readOutlines(): invalid outline (not closed)\n"},
        EXPORT_CASE{"PanelDesignator",
                    BoardHeader() + RECT_OUTLINE +
                        ".PLACEMENT\n\"g\" \"p\" BOARD\n20 20 0 0 TOP PLACED\n.END_PLACEMENT\n",
                    "", 0,
                    "IDF3_COMP_OUTLINE_DATA::readPlaceData(): UNSUPPORTED FEATURE\n"
                    "* RefDes is 'BOARD', indicating this is a PANEL FILE (not supported)\n"}),
    [](const ::testing::TestParamInfo<EXPORT_CASE>& aInfo) { return aInfo.param.label; });

// The first argument holds identifier, thickness and side. As with the library helper, the loops
// must bring their own final newline.
std::string OtherOutline(const std::string& aRecord2, const std::string& aLoops) {
    return ".OTHER_OUTLINE ECAD\n" + aRecord2 + "\n" + aLoops + ".END_OTHER_OUTLINE\n";
}

// A 10 by 10 square, so its area is 100 and the expected volumes are 100 times the thickness. The
// first point is repeated at the end to close the loop.
const std::string SQUARE_LOOP = "0 10 10 0\n0 20 10 0\n0 20 20 0\n0 10 20 0\n0 10 10 0\n";

// The body grows away from the board face it stands on: 0.2 on top spans 0.8 to 1.0, and 0.5 below
// spans -1.3 to -0.8. The volume is that of the outline's shape alone, without the slab.
struct OTHER_CASE {
    const char* label;
    std::string board;
    double zMin;
    double zMax;
    double volume;
};

class OtherShapes : public SceneRun, public ::testing::WithParamInterface<OTHER_CASE> {};

TEST_P(OtherShapes, StandOnTheirFace) {
    const OTHER_CASE& c = GetParam();
    PROCESS_RESULT r = Convert(c.board, "");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(scene.shapes.size(), 2u);
    ExpectAllClosed();
    Bounds b = vrml_check::GetBounds(scene.shapes[1]);
    EXPECT_NEAR(b.min.z, c.zMin, 1e-9);
    EXPECT_NEAR(b.max.z, c.zMax, 1e-9);
    ExpectNearRel(vrml_check::Volume(scene.shapes[1]), c.volume, 1e-6);
    // These outlines are written in full even though the run uses the compact form, which shares
    // definitions only for components.
    EXPECT_EQ(Count("DEF "), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, OtherShapes,
    ::testing::Values(
        OTHER_CASE{"Top",
                   BoardHeader() + RECT_OUTLINE + OtherOutline("\"o1\" 0.2 TOP", SQUARE_LOOP), 0.8,
                   1.0, 100 * 0.2},
        OTHER_CASE{"Bottom",
                   BoardHeader() + RECT_OUTLINE + OtherOutline("\"o1\" 0.5 BOTTOM", SQUARE_LOOP),
                   -1.3, -0.8, 100 * 0.5},
        // Version 2 sections name no side: they stand on the top face.
        OTHER_CASE{"NoSideInVersion2",
                   BoardHeader("v2", "MM", "2.0") + RECT_OUTLINE + ".OTHER_OUTLINE\n\"o1\" 0.2\n" +
                       SQUARE_LOOP + ".END_OTHER_OUTLINE\n",
                   0.8, 1.0, 100 * 0.2},
        OTHER_CASE{"WithCutout",
                   BoardHeader() + RECT_OUTLINE +
                       OtherOutline("\"o1\" 1.0 TOP", SQUARE_LOOP + "1 15 15 0\n1 16 15 360\n"),
                   0.8, 1.8, 100 - PolygonArea(32, 1)}),
    [](const ::testing::TestParamInfo<OTHER_CASE>& aInfo) { return aInfo.param.label; });

// The file lists zeta before alpha and both before the component, yet the scene holds slab,
// component, alpha, zeta. Object numbers follow that order and go on from the components, while
// the colours start over.
TEST_F(SceneRun, OtherOutlinesAfterComponentsInIdentifierOrder) {
    const std::string board = BoardHeader() + RECT_OUTLINE +
                              OtherOutline("\"zeta\" 0.2 TOP", SQUARE_LOOP) +
                              OtherOutline("\"alpha\" 0.3 BOTTOM", SQUARE_LOOP) +
                              Placements({{"geom", "part", "U1", 50, 20, 0, 0, false}});
    PROCESS_RESULT r = Convert(board, LIBRARY, {"-m"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The object map goes to standard output, nothing else does.
    EXPECT_EQ(r.out, "* OBJECTn0 = 'geom_part'\n* OBJECTn1 = 'alpha'\n* OBJECTn2 = 'zeta'\n");
    EXPECT_EQ(r.err.find("OBJECTn"), std::string::npos) << r.err;
    ASSERT_EQ(scene.shapes.size(), 4u);
    // Their own colour cycle: 2, then 3.
    EXPECT_TRUE(SameColor(scene.shapes[2].diffuseColor, {0.659, 0.0, 0.463}));
    EXPECT_TRUE(SameColor(scene.shapes[3].diffuseColor, {0.659, 0.294, 0.0}));
    EXPECT_LT(vrml_check::GetBounds(scene.shapes[2]).max.z, 0.0);  // alpha, bottom
    EXPECT_GT(vrml_check::GetBounds(scene.shapes[3]).min.z, 0.0);  // zeta, top
    ExpectAllClosed();
    EXPECT_TRUE(idf_test::MatchesGolden(GOLDEN_DIR + "others_and_component.wrl", text));
}

// Zero-height outlines of this kind get the same red marker as components, 5 mm away from their
// face: up to 5.8 on top and down to -5.8 below. With "-z" both vanish and only the slab is left.
TEST_F(SceneRun, ZeroHeightOtherOutline) {
    const std::string board = BoardHeader() + RECT_OUTLINE +
                              OtherOutline("\"flat\" 0 TOP", SQUARE_LOOP) +
                              OtherOutline("\"under\" 0 BOTTOM", SQUARE_LOOP);
    PROCESS_RESULT r = Convert(board, "");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err.find("Errors writing"), std::string::npos) << r.err;
    ASSERT_EQ(scene.shapes.size(), 3u);
    ExpectAllClosed();
    EXPECT_TRUE(SameColor(scene.shapes[1].diffuseColor, {1.0, 0.0, 0.0}));
    EXPECT_NEAR(vrml_check::GetBounds(scene.shapes[1]).max.z, 5.8, 1e-9);
    EXPECT_TRUE(SameColor(scene.shapes[2].diffuseColor, {1.0, 0.0, 0.0}));
    EXPECT_NEAR(vrml_check::GetBounds(scene.shapes[2]).min.z, -5.8, 1e-9);

    r = Convert(board, "", {"-z"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(scene.shapes.size(), 1u);
    EXPECT_EQ(r.err.find("Errors writing"), std::string::npos) << r.err;
}

// Whole turns are taken off a placement's rotation before it is written: the compact Transform
// carries a short, finite angle, and both forms put the part where the remainder puts it.
TEST_P(FormRun, WholeTurnsTakenOffARotation) {
    // Whole turns reduce these to an angle within one turn: -725 becomes -5 and 3645 becomes 45.
    // Since 1e308 is a whole number and is printed in full, the program reads back the very value
    // that fmod reduces below. The sign is kept, so negative angles stay negative.
    const std::vector<PLACEMENT> turned = {{"geom", "part", "U1", 10, 10, 0, 1e308, false},
                                           {"geom", "part", "U2", 30, 10, 0.5, -725, true},
                                           {"arcy", "a1", "U3", 50, 30, 0, 3645, false},
                                           {"arcy", "a1", "U4", 70, 30, 0, -360, true}};
    std::vector<PLACEMENT> reduced = turned;
    for (PLACEMENT& p : reduced) p.rotation = std::fmod(p.rotation, 360.0);

    ASSERT_EQ(Convert(ComponentBoard(reduced), LIBRARY, GetParam().args).status, 0);
    // Kept as a copy because the next conversion replaces text. The two files must then be
    // identical to the last character, not merely close.
    const std::string expected = text;
    PROCESS_RESULT r = Convert(ComponentBoard(turned), LIBRARY, GetParam().args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(text, expected);
    ASSERT_EQ(scene.shapes.size(), 5u);
    ExpectAllClosed();
    for (size_t at = text.find("rotation 0 0 1 "); at != std::string::npos;
         at = text.find("rotation 0 0 1 ", at + 1)) {
        // The prefix searched for is 15 characters long, so the number starts right behind it.
        // Only turns written about the z axis in this form are examined; where the text has none,
        // the loop does nothing and the comparison above carries the test.
        const double angle = std::strtod(text.c_str() + at + 15, nullptr);
        EXPECT_LE(std::fabs(angle), 2 * M_PI) << text.substr(at, 40);
    }
}

// A thickness no board or part can have is refused with its name, like a coordinate that is
// out of range, so that no height of hundreds of digits is written.
TEST_P(FormRun, HugeOutlineHeightIsNamedAndLeftOut) {
    const std::string library = LIBRARY +
                                ".ELECTRICAL\n\"tall\" \"t1\" MM 2000000\n0 0 0 0\n0 1 0 0\n"
                                "0 1 1 0\n0 0 0 0\n.END_ELECTRICAL\n";
    PROCESS_RESULT r = Convert(ComponentBoard({{"tall", "t1", "U1", 10, 10, 0, 0, false},
                                               {"geom", "part", "U2", 30, 10, 0, 0, false}}),
                               library, GetParam().args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Cannot place outline 'tall_t1' of component 'U1': its height is beyond "
                         "1000000 mm; it is not written"),
              std::string::npos)
        << r.err;
    ASSERT_EQ(scene.shapes.size(), 2u);
    ExpectAllClosed();
}

// Every loop the reader accepts gives closed solids in both forms: points repeated before,
// after or between arc records, and corners closer than the written resolution.
TEST_P(FormRun, RepeatedAndNearPointsGiveClosedSolids) {
    const std::string board = BoardHeader() +
                              ".BOARD_OUTLINE ECAD\n1.6\n0 0 0 0\n0 0 0 0\n0 100 0 90\n"
                              "0 100 50 0\n0 100 50 0\n0 0 50 0\n0 0 0 0\n.END_BOARD_OUTLINE\n" +
                              Placements({{"near", "n1", "U1", 10, 10, 0, 30, false},
                                          {"near", "n1", "U2", 20, 10, 0, 0, true},
                                          {"rep", "r1", "U3", 40, 10, 0, 45, false},
                                          {"rep", "r1", "U4", 60, 10, 0, 0, true}});
    const std::string library = LibHeader() +
                                ".ELECTRICAL\n\"near\" \"n1\" MM 2.0\n0 0 0 0\n0 2 0 0\n"
                                "0 2 0.000008 0\n0 2 1 0\n0 0 1 0\n0 0.000002 0 0\n"
                                ".END_ELECTRICAL\n"
                                ".ELECTRICAL\n\"rep\" \"r1\" MM 1.0\n0 0 0 0\n0 0 0 0\n"
                                "0 4 0 0\n0 4 0 0\n0 4 2 180\n0 4 2 0\n0 0 2 -90\n0 0 2 0\n"
                                "0 0 0 0\n.END_ELECTRICAL\n";
    PROCESS_RESULT r = Convert(board, library, GetParam().args);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(scene.shapes.size(), 5u);
    ExpectAllClosed();
    // Closed as written, too: no two corners that the written digits make one.
    for (size_t i = 0; i < scene.shapes.size(); ++i) {
        std::string why;
        EXPECT_TRUE(
            vrml_check::IsClosedAndOriented(vrml_check::WeldByPosition(scene.shapes[i]), &why))
            << "shape " << i << ": " << why;
    }
}

// Runs the FormRun tests in both forms, at the original size and at ten times the size. This works
// because those tests compare no coordinates with fixed numbers; one that did would need its own
// fixture, as BottomPoint has.
INSTANTIATE_TEST_SUITE_P(Forms, FormRun,
                         ::testing::Values(FORM_CASE{"Compact", {}}, FORM_CASE{"Expanded", {"-k"}},
                                           FORM_CASE{"CompactTenfold", {"-s", "10"}},
                                           FORM_CASE{"ExpandedTenfold", {"-k", "-s", "10"}}),
                         [](const ::testing::TestParamInfo<FORM_CASE>& aInfo) {
                             return aInfo.param.label;
                         });

// The oversized outline is named and dropped while the next one is still written, so two shapes
// remain: the slab and "fine".
TEST_F(SceneRun, HugeOtherOutlineThicknessIsNamedAndLeftOut) {
    PROCESS_RESULT r =
        Convert(BoardHeader() + RECT_OUTLINE + OtherOutline("\"huge\" 1e300 TOP", SQUARE_LOOP) +
                    OtherOutline("\"fine\" 0.2 TOP", SQUARE_LOOP),
                "");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Cannot convert other outline 'huge': its thickness is beyond 1000000 "
                         "mm; it is not written"),
              std::string::npos)
        << r.err;
    ASSERT_EQ(scene.shapes.size(), 2u);
    ExpectAllClosed();
}

// Unlike an oversized part, an oversized board leaves nothing sensible to write. The whole run is
// refused with status 255 and no scene file appears.
TEST_F(SceneRun, HugeBoardThicknessIsRefused) {
    PROCESS_RESULT r = Convert(BoardHeader() +
                                   ".BOARD_OUTLINE ECAD\n1e308\n0 0 0 0\n0 100 0 0\n0 100 50 0\n"
                                   "0 0 50 0\n0 0 0 0\n.END_BOARD_OUTLINE\n",
                               "");
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find("Board thickness out of range (1e+308 mm); the limit is 1000000 mm"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(text.empty());
}

}  // namespace
