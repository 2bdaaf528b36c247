// Boards whose contours touch in a point (a drill tangent to the edge or to another drill,
// a cut-out corner on the edge or on another cut-out), converted by the slabforge program:
// the slab is closed and consistently oriented, small boards (the three GLU passes) and
// boards of more than a thousand holes (the tiled path, which keeps them) alike.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "run_process.h"
#include "vrml_check.h"

namespace {

using idf_test::PROCESS_RESULT;

// The area of the n-gon the converter makes of a circle of radius r.
double PolygonArea(int aSides, double aRadius) {
    return 0.5 * aSides * aRadius * aRadius * std::sin(2.0 * M_PI / aSides);
}

const char* const HEADER =
    ".HEADER\nBOARD_FILE 3.0 \"test\" 2026/12/20.00:00:00 1\n\"contact board\" MM\n"
    ".END_HEADER\n";

struct CONTACT {
    const char* name;
    const char* cutOuts;  // loop records after the 100 x 50 outline (clockwise)
    const char* drills;   // drilled-hole records
    double removed;       // area the cut-outs and drills take away
};

class SlabContact : public ::testing::TestWithParam<std::tuple<CONTACT, bool>> {};

TEST_P(SlabContact, ClosedAndOrientedWithTheRightVolume) {
    const CONTACT& c = std::get<0>(GetParam());
    const bool large = std::get<1>(GetParam());
    std::string board = std::string(HEADER) +
                        ".BOARD_OUTLINE ECAD\n1.6\n0 0 0 0\n0 100 0 0\n0 100 50 0\n0 0 50 0\n"
                        "0 0 0 0\n" +
                        c.cutOuts + ".END_BOARD_OUTLINE\n.DRILLED_HOLES\n" + c.drills;
    double removed = c.removed;

    // Enough vias, clear of the contacts, for the tiled path.
    if (large) {
        for (int j = 0; j < 20; ++j)
            for (int i = 0; i < 60; ++i)
                board += "0.3 " + std::to_string(60.5 + i * 0.6) + " " +
                         std::to_string(2.0 + j * 2.2) + " PTH BOARD VIA ECAD\n";
        removed += 1200 * PolygonArea(10, 0.15);
    }

    board += ".END_DRILLED_HOLES\n";

    idf_test::TEMP_DIR dir;
    ASSERT_TRUE(idf_test::WriteFileText(dir.File("board.emn"), board));
    idf_test::PROCESS_OPTIONS options;
    options.workDir = dir.Path();
    PROCESS_RESULT r = idf_test::RunProcess({SLABFORGE_BIN, "-f", "board.emn"}, options);
    ASSERT_EQ(r.status, 0) << r.err;
    // The large board stays off the three passes.
    EXPECT_EQ(r.err.find("large layer"), std::string::npos) << r.err;

    vrml_check::Scene scene;
    std::string error;
    ASSERT_TRUE(
        vrml_check::ParseSceneText(idf_test::ReadFileText(dir.File("board.wrl")), scene, error))
        << error;
    ASSERT_EQ(scene.shapes.size(), 1u);
    std::string why;
    EXPECT_TRUE(vrml_check::IsClosedAndOriented(scene.shapes[0], &why)) << why;
    // The scene holds coordinates to five decimals.
    double expected = (5000.0 - removed) * 1.6;
    EXPECT_NEAR(vrml_check::Volume(scene.shapes[0]), expected, 1e-6 * expected);
}

const CONTACT CONTACTS[] = {
    // A 1 mm drill is a polygon of 32 sides: its top and bottom corners touch the edges.
    {"HoleTangentToTheOutline", "",
     "1.0 20 49.5 NPTH BOARD OTHER ECAD\n1.0 30 0.5 NPTH BOARD OTHER ECAD\n",
     2 * PolygonArea(32, 0.5)},
    {"HoleTangentToAHole", "", "1.0 20 25 NPTH BOARD OTHER ECAD\n1.0 21 25 NPTH BOARD OTHER ECAD\n",
     2 * PolygonArea(32, 0.5)},
    // 20 and 10 sides: the via's corner meets the mounting hole's.
    {"ViaTangentToAMountingHole", "",
     "3.2 20 25 NPTH BOARD MTG ECAD\n0.3 21.75 25 PTH BOARD VIA ECAD\n",
     PolygonArea(20, 1.6) + PolygonArea(10, 0.15)},
    {"CutOutVertexOnTheOutline", "1 30 50 0\n1 33 46 0\n1 30 42 0\n1 27 46 0\n1 30 50 0\n", "",
     24.0},
    {"CutOutVertexOnAnotherCutOut",
     "1 10 25 0\n1 14 29 0\n1 18 25 0\n1 14 21 0\n1 10 25 0\n"
     "2 18 25 0\n2 22 29 0\n2 26 25 0\n2 22 21 0\n2 18 25 0\n",
     "", 64.0},
};

INSTANTIATE_TEST_SUITE_P(Boards, SlabContact,
                         ::testing::Combine(::testing::ValuesIn(CONTACTS), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<CONTACT, bool>>& aInfo) {
                             return std::string(std::get<0>(aInfo.param).name) +
                                    (std::get<1>(aInfo.param) ? "_ManyHoles" : "_FewHoles");
                         });

}  // namespace
