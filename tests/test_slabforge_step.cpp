// STEP assemblies of boards, read back with Open CASCADE's own reader: every solid valid, the
// parts, instances, names and colours, and volumes against the exact ones from the board file.

#include <gtest/gtest.h>

#include <BRepBndLib.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "idf_parser.h"
#include "run_process.h"
#include "slabforge.h"
#include "slabforge_format.h"
#include "slabforge_model.h"
#include "slabforge_scene.h"
#include "slabforge_step.h"
#include "step_read.h"
#include "wx_log_capture.h"

namespace {

using idf_test::TEMP_DIR;
using step_read::READ_INSTANCE;
using step_read::READ_PART;
using step_read::READ_STEP;
using step_read::ReadStep;

const std::string SOURCE_DIR = IDF_SOURCE_DIR;
const std::string FIXTURES = IDF_FIXTURES_DIR;

double Volume(const TopoDS_Shape& aShape) {
    GProp_GProps props;
    BRepGProp::VolumeProperties(aShape, props);
    return props.Mass();
}

std::size_t Solids(const TopoDS_Shape& aShape) {
    std::size_t n = 0;
    for (TopExp_Explorer it(aShape, TopAbs_SOLID); it.More(); it.Next()) ++n;
    return n;
}

// ---- Exact areas from the board model, computed here from the records' own angles.

double LoopArea(const IDF_OUTLINE& aLoop) {
    double area = 0.0;
    for (const IDF_EDGE* e : aLoop) {
        if (e->IsFullCircle()) return M_PI * e->radius * e->radius;
        area += 0.5 * (e->start.x * e->end.y - e->end.x * e->start.y);
        if (e->sweep != 0.0) {
            const double t = e->sweep * M_PI / 180.0;
            area += 0.5 * e->radius * e->radius * (t - std::sin(t));
        }
    }
    return std::fabs(area);
}

// Outline minus cut-outs.
double OutlineArea(const std::list<std::unique_ptr<IDF_OUTLINE>>& aLoops) {
    double area = 0.0;
    bool first = true;
    for (const auto& loop : aLoops) {
        area += first ? LoopArea(*loop) : -LoopArea(*loop);
        first = false;
    }
    return area;
}

// Area two disks share, their centres aD apart.
double Lens(double aR1, double aR2, double aD) {
    if (aD >= aR1 + aR2) return 0.0;
    if (aD <= std::fabs(aR1 - aR2)) return M_PI * std::pow(std::min(aR1, aR2), 2);
    const double a1 = std::acos((aD * aD + aR1 * aR1 - aR2 * aR2) / (2 * aD * aR1));
    const double a2 = std::acos((aD * aD + aR2 * aR2 - aR1 * aR1) / (2 * aD * aR2));
    return aR1 * aR1 * a1 + aR2 * aR2 * a2 -
           0.5 * std::sqrt((-aD + aR1 + aR2) * (aD + aR1 - aR2) * (aD - aR1 + aR2) *
                           (aD + aR1 + aR2));
}

// Every distinct drilled hole of the board, in millimetres.
std::vector<std::tuple<double, double, double>> DistinctHoles(const IDF3_BOARD& aBoard) {
    std::set<std::tuple<double, double, double>> holes;
    for (const auto& d : aBoard.GetBoardHoles())
        holes.insert({d->GetX(), d->GetY(), d->GetDiameter() * 0.5});
    for (const auto& c : aBoard.GetComponents())
        for (const auto& d : c.second->GetDrills())
            holes.insert({d->GetX(), d->GetY(), d->GetDiameter() * 0.5});
    return {holes.begin(), holes.end()};
}

// ---- Writing.

struct BOARD_RUN {
    idf_test::WX_LOG_CAPTURE log;
    IDF3_BOARD board{IDF3::CAD_ELECTRICAL};
    SCENE_SUMMARY summary;
    SCENE_SUMMARY sceneSummary;  // the VRML scene's, of the same board
    READ_STEP read;
    std::string path;
    bool written = false;
    bool read_ok = false;
};

void Convert(BOARD_RUN& aRun, const std::string& aBoardFile, const TEMP_DIR& aDir,
             double aScale = 1.0, bool aCompact = true) {
    ASSERT_TRUE(aRun.board.ReadFile(aBoardFile)) << aRun.board.GetError();
    aRun.board.SetUserScale(aScale);
    aRun.path = aDir.File("board.step");
    WRITE_OPTIONS options;
    options.rootName = "board file.emn";
    options.compact = aCompact;
    {
        const SCENE_MODEL scene = BuildSceneModel(aRun.board, false);
        std::ofstream out(aRun.path, std::ios::binary);
        aRun.written = WriteStepScene(scene, options, out, aRun.summary);
        std::ostringstream vrml;
        WriteVrmlScene(scene, options, vrml, aRun.sceneSummary);
    }
    ASSERT_TRUE(aRun.written) << aRun.log.All();
    aRun.read_ok = ReadStep(aRun.path, aRun.read);
    ASSERT_TRUE(aRun.read_ok);
}

// Every part valid; the board part's volume and each component's against the exact values.
void ExpectExactSolids(const BOARD_RUN& aRun, double aHoleArea, double aScale = 1.0) {
    const double s = aScale;
    for (const auto& entry : aRun.read.parts) {
        const READ_PART& part = entry.second;
        EXPECT_TRUE(BRepCheck_Analyzer(part.shape).IsValid()) << part.name;
        EXPECT_GE(Solids(part.shape), 1u) << part.name;
    }
    std::map<std::string, IDF3_COMP_OUTLINE*> outlines;
    for (const auto& c : aRun.board.GetComponents())
        for (const auto& d : c.second->GetPlacedOutlines())
            if (d->GetCompOutline())
                outlines[d->GetCompOutline()->GetOutlineUID()] = d->GetCompOutline();

    for (const READ_INSTANCE& i : aRun.read.instances) {
        const READ_PART& part = aRun.read.PartOf(i);
        const double volume = Volume(part.shape);
        if (part.name == "board") {
            const double expected =
                (OutlineArea(aRun.board.GetBoardOutline()->GetLoops()) - aHoleArea) * s * s *
                aRun.board.GetBoardThickness() * s;
            EXPECT_NEAR(volume, expected, expected * 1e-9) << "board";
            continue;
        }
        auto found = outlines.find(part.name);
        if (found == outlines.end()) continue;  // an other outline
        const double expected =
            OutlineArea(found->second->GetLoops()) * s * s * found->second->GetThickness() * s;
        EXPECT_NEAR(volume, expected, expected * 1e-9) << i.name << " " << part.name;
    }
}

double Disk(double aR) {
    return M_PI * aR * aR;
}

// ---- The demo board.

TEST(StepAssembly, DemoBoardPartsInstancesNamesAndColours) {
    TEMP_DIR dir;
    BOARD_RUN run;
    Convert(run, SOURCE_DIR + "/examples/demo.emn", dir);
    const READ_STEP& r = run.read;
    EXPECT_EQ(r.root, "board file");

    // The board, ten placements (U5 and U10 have no library outline), one other outline.
    EXPECT_EQ(r.instances.size(), 12u);
    EXPECT_EQ(run.summary.placeholders, 2u);
    EXPECT_EQ(run.summary.components, 10u);
    EXPECT_EQ(run.summary.others, 1u);
    ASSERT_EQ(r.Named("board").size(), 1u);
    EXPECT_EQ(r.PartOf(*r.Named("board")[0]).name, "board");
    ASSERT_EQ(r.Named("OTHER_0").size(), 1u);
    EXPECT_EQ(r.PartOf(*r.Named("OTHER_0")[0]).name, "OTHER_0");
    for (int n = 1; n <= 12; ++n) {
        ASSERT_EQ(r.Named("U" + std::to_string(n)).size(), n % 5 == 0 ? 0u : 1u) << n;
    }

    // Four library outlines; U4, U8 and U12 lie on the bottom side and get parts of that side.
    std::set<std::string> names;
    for (const auto& p : r.parts) names.insert(p.second.name);
    EXPECT_EQ(names, (std::set<std::string>{"board", "OTHER_0", "GEOM_0_PN-0", "GEOM_1_PN-1",
                                            "GEOM_2_PN-2", "GEOM_3_PN-3"}));
    EXPECT_EQ(r.parts.size(), 2u + 4u + 3u);
    EXPECT_EQ(r.PartOf(*r.Named("U1")[0]).name, "GEOM_0_PN-0");
    EXPECT_EQ(r.Named("U1")[0]->partEntry, r.Named("U6")[0]->partEntry);
    EXPECT_EQ(r.PartOf(*r.Named("U12")[0]).name, "GEOM_1_PN-1");
    EXPECT_NE(r.Named("U2")[0]->partEntry, r.Named("U12")[0]->partEntry);

    // The scene's colours: the board's row, then the cycle in order of first appearance, in
    // which the placeholder of U10 (not in the file) takes its turn as it does in the scene.
    auto expectRow = [&](const std::string& aInstance, int aRow) {
        const READ_PART& part = r.PartOf(*r.Named(aInstance)[0]);
        ASSERT_TRUE(part.colored) << aInstance;
        EXPECT_NEAR(part.color.Red(), colorTable[aRow][0], 1e-6) << aInstance;
        EXPECT_NEAR(part.color.Green(), colorTable[aRow][1], 1e-6) << aInstance;
        EXPECT_NEAR(part.color.Blue(), colorTable[aRow][2], 1e-6) << aInstance;
    };
    expectRow("board", 0);
    expectRow("U1", 2);
    expectRow("U12", 4);
    expectRow("U2", 4);
    expectRow("U3", 5);
    expectRow("U4", 6);
    expectRow("OTHER_0", 2);

    // Four 3.2 mm and two 1 mm holes, 24 vias of 0.4 mm, all clear of each other.
    ExpectExactSolids(run, 4 * Disk(1.6) + 2 * Disk(0.5) + 24 * Disk(0.2));

    // The summary names what the file leaves out.
    EXPECT_EQ(run.summary.leftOut,
              "0 zero-height outlines and 2 placeholders not in the STEP file");
}

// The ends of the scale range: every length, holes and heights too, exact at both.
class StepDemoScale : public ::testing::TestWithParam<double> {};

TEST_P(StepDemoScale, VolumesScaleAsCubes) {
    TEMP_DIR dir;
    BOARD_RUN run;
    Convert(run, SOURCE_DIR + "/examples/demo.emn", dir, GetParam());
    EXPECT_EQ(run.read.instances.size(), 12u);
    ExpectExactSolids(run, 4 * Disk(1.6) + 2 * Disk(0.5) + 24 * Disk(0.2), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Ends, StepDemoScale, ::testing::Values(0.001, 10.0));

// ---- Boards from real exports and regressions: every solid valid, exact volumes.

// The area the holes take from the board when every distinct hole lies clear inside it.
double ClearHoles(const IDF3_BOARD& aBoard) {
    double area = 0.0;
    for (const auto& h : DistinctHoles(aBoard)) area += Disk(std::get<2>(h));
    return area;
}

struct FIXTURE_CASE {
    const char* label;
    const char* file;  // under the fixtures directory
    double holeArea;   // < 0: every distinct hole clear inside the board
    std::size_t instances;
};

class StepFixture : public ::testing::TestWithParam<FIXTURE_CASE> {};

TEST_P(StepFixture, ValidSolidsOfExactVolume) {
    const FIXTURE_CASE& c = GetParam();
    TEMP_DIR dir;
    BOARD_RUN run;
    Convert(run, FIXTURES + "/" + c.file, dir);
    EXPECT_EQ(run.read.instances.size(), c.instances) << run.log.All();
    // The closing line counts holes and placeholders as the scene does.
    EXPECT_EQ(run.summary.holes, run.sceneSummary.holes);
    EXPECT_EQ(run.summary.placeholders, run.sceneSummary.placeholders);
    ASSERT_EQ(run.read.Named("board").size(), 1u) << run.log.All();
    ExpectExactSolids(run, c.holeArea < 0.0 ? ClearHoles(run.board) : c.holeArea);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, StepFixture,
    ::testing::Values(
        FIXTURE_CASE{"CcwCutouts", "exports/ccw_cutouts.emn", -1.0, 4},
        // Designators repeated on both sides: each placement its own instance.
        FIXTURE_CASE{"RefdesBothSides", "exports/refdes_both_sides.emn", -1.0, 7},
        FIXTURE_CASE{"ZeroHeightPart", "exports/zero_height_part.emn", -1.0, 2},
        FIXTURE_CASE{"BomCrlf", "exports/bom_crlf.emn", -1.0, 2},
        // Only two holes lie in the board; the rest are clear outside it.
        FIXTURE_CASE{"HolesOutside", "exports/holes_outside.emn", 2 * Disk(0.5), 1},
        // Half of the hole lies beyond the edge.
        FIXTURE_CASE{"HoleAcrossEdge", "regress/hole_across_board_edge.emn", Disk(0.5) / 2, 1},
        // A repeated drill far beyond the board takes nothing.
        FIXTURE_CASE{"RepeatedHugeDrill", "regress/repeated_drill_of_huge_diameter.emn", 0.0, 1},
        FIXTURE_CASE{"VersionTwo", "regress/board_v2.emn", -1.0, 2},
        // A zero-height outline and a placeholder are left out.
        FIXTURE_CASE{"AllSections", "regress/all_sections_v3.emn", -1.0, 4}),
    [](const ::testing::TestParamInfo<FIXTURE_CASE>& aInfo) { return aInfo.param.label; });

// ---- The bench generator's boards with the faults real exports have.

struct DEFECT_CASE {
    const char* defect;
    // What the fault changes in the area the holes take, against every distinct hole whole.
    double correction;
};

class StepDefectBoard : public ::testing::TestWithParam<DEFECT_CASE> {};

TEST_P(StepDefectBoard, HolesMergedAsTheSceneMergesThem) {
    const DEFECT_CASE& c = GetParam();
    TEMP_DIR dir;
    // The face check grows as the square of the holes in one face: a few hundred are enough.
    const std::string base = dir.File("defect");
    idf_test::PROCESS_RESULT gen =
        idf_test::RunProcess({"/usr/bin/python3", SOURCE_DIR + "/bench/gen_board.py", base,
                              "--holes", "400", "--comps", "120", "--defect", c.defect});
    ASSERT_EQ(gen.status, 0) << gen.err;

    BOARD_RUN run;
    Convert(run, base + ".emn", dir);
    // The board, 120 placements, three other outlines.
    EXPECT_EQ(run.read.instances.size(), 1u + 120u + 3u) << run.log.All();
    ASSERT_EQ(run.read.Named("board").size(), 1u);
    EXPECT_EQ(Solids(run.read.PartOf(*run.read.Named("board")[0]).shape), 1u);
    ExpectExactSolids(run, ClearHoles(run.board) - c.correction);
}

INSTANTIATE_TEST_SUITE_P(
    Defects, StepDefectBoard,
    ::testing::Values(DEFECT_CASE{"repeated-drill", 0.0},
                      // Two 1 mm holes 0.6 mm apart share a lens.
                      DEFECT_CASE{"slot", Lens(0.5, 0.5, 0.6)},
                      // Centred on the straight bottom edge: half of it is beyond the board.
                      DEFECT_CASE{"hole-across-edge", Disk(0.5) / 2},
                      DEFECT_CASE{"hole-tangent-edge", 0.0},
                      // Wholly in the cut-out: it takes nothing the cut-out has not taken.
                      DEFECT_CASE{"hole-in-cutout", Disk(0.5)}, DEFECT_CASE{"via-tangent-mtg", 0.0},
                      DEFECT_CASE{"via-overlap-mtg", Lens(1.6, 0.15, 1.70)}),
    [](const ::testing::TestParamInfo<DEFECT_CASE>& aInfo) {
        std::string name = aInfo.param.defect;
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

// ---- Placement, forms and scale on small boards of our own.

const char* const PLACED_BOARD = R"(.HEADER
BOARD_FILE 3.0 "test" 2026/12/20.00:00:00 1
"placed" MM
.END_HEADER
.BOARD_OUTLINE ECAD
1.6
0 0 0 0
0 40 0 0
0 40 30 0
0 0 30 0
0 0 0 0
.END_BOARD_OUTLINE
.PLACEMENT
"RECT" "P1" TOPPART
10 10 0 90 TOP PLACED
"RECT" "P1" BOTPART
20 10 0 90 BOTTOM PLACED
"RECT" "P1" LIFTED
30 20 0.5 0 TOP PLACED
"BOWTIE" "P2" CROSSED
5 25 0 0 TOP PLACED
.END_PLACEMENT
)";

// A 4 x 2 rectangle 3 tall, and a loop that crosses itself.
const char* const PLACED_LIBRARY = R"(.HEADER
LIBRARY_FILE 3.0 "test" 2026/12/20.00:00:00 1
.END_HEADER
.ELECTRICAL
"RECT" "P1" MM 3
0 0 0 0
0 4 0 0
0 4 2 0
0 0 2 0
0 0 0 0
.END_ELECTRICAL
.ELECTRICAL
"BOWTIE" "P2" MM 1
0 0 0 0
0 2 2 0
0 2 0 0
0 0 2 0
0 0 0 0
.END_ELECTRICAL
)";

Bnd_Box PlacedBox(const READ_STEP& aRead, const std::string& aInstance) {
    const std::vector<const READ_INSTANCE*> found = aRead.Named(aInstance);
    Bnd_Box box;
    if (found.size() != 1) return box;
    BRepBndLib::AddOptimal(aRead.PartOf(*found[0]).shape.Moved(TopLoc_Location(found[0]->where)),
                           box, false, false);
    return box;
}

void ExpectBox(const Bnd_Box& aBox, double aX0, double aY0, double aZ0, double aX1, double aY1,
               double aZ1) {
    ASSERT_FALSE(aBox.IsVoid());
    double x0, y0, z0, x1, y1, z1;
    aBox.Get(x0, y0, z0, x1, y1, z1);
    EXPECT_NEAR(x0, aX0, 1e-6);
    EXPECT_NEAR(y0, aY0, 1e-6);
    EXPECT_NEAR(z0, aZ0, 1e-6);
    EXPECT_NEAR(x1, aX1, 1e-6);
    EXPECT_NEAR(y1, aY1, 1e-6);
    EXPECT_NEAR(z1, aZ1, 1e-6);
}

class StepPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(idf_test::WriteFileText(dir.File("placed.emn"), PLACED_BOARD));
        ASSERT_TRUE(idf_test::WriteFileText(dir.File("placed.emp"), PLACED_LIBRARY));
    }
    TEMP_DIR dir;
};

TEST_F(StepPlacement, TopTurnsBottomMirrorsAndTurnsBack) {
    BOARD_RUN run;
    Convert(run, dir.File("placed.emn"), dir);
    // Turned by +90: x from -2 to 0, y from 0 to 4, then moved; standing on the top face.
    ExpectBox(PlacedBox(run.read, "TOPPART"), 8, 10, 0.8, 10, 14, 3.8);
    // Mirrored (x from -4 to 0), turned by -90 (x 0..2, y 0..4), moved; hanging below.
    ExpectBox(PlacedBox(run.read, "BOTPART"), 20, 10, -3.8, 22, 14, -0.8);
    // The z offset lifts it off the board.
    ExpectBox(PlacedBox(run.read, "LIFTED"), 30, 20, 1.3, 34, 22, 4.3);
    ExpectBox(PlacedBox(run.read, "board"), 0, 0, -0.8, 40, 30, 0.8);
    // One part per outline and side.
    EXPECT_EQ(run.read.Named("TOPPART")[0]->partEntry, run.read.Named("LIFTED")[0]->partEntry);
    EXPECT_NE(run.read.Named("TOPPART")[0]->partEntry, run.read.Named("BOTPART")[0]->partEntry);
}

TEST_F(StepPlacement, AnOutlineThatCannotBeMadeIsNamedAndTheRestWritten) {
    BOARD_RUN run;
    Convert(run, dir.File("placed.emn"), dir);
    EXPECT_TRUE(run.read.Named("CROSSED").empty());
    EXPECT_EQ(run.read.instances.size(), 4u);
    EXPECT_NE(run.log.All().find("Cannot make the solid of outline 'BOWTIE_P2' of component "
                                 "'CROSSED': its loops make no valid solid"),
              std::string::npos)
        << run.log.All();
    ExpectExactSolids(run, 0.0);
}

TEST_F(StepPlacement, ExpandedFormGivesEveryPlacementItsOwnPart) {
    BOARD_RUN run;
    Convert(run, dir.File("placed.emn"), dir, 1.0, false);
    EXPECT_EQ(run.read.instances.size(), 4u);
    EXPECT_EQ(run.read.parts.size(), 4u);
    ExpectBox(PlacedBox(run.read, "BOTPART"), 20, 10, -3.8, 22, 14, -0.8);
    EXPECT_EQ(run.read.PartOf(*run.read.Named("LIFTED")[0]).name, "RECT_P1");
}

TEST_F(StepPlacement, ScaleAppliesToEveryLength) {
    BOARD_RUN run;
    Convert(run, dir.File("placed.emn"), dir, 0.5);
    ExpectBox(PlacedBox(run.read, "BOTPART"), 10, 5, -1.9, 11, 7, -0.4);
    ExpectBox(PlacedBox(run.read, "board"), 0, 0, -0.4, 20, 15, 0.4);
    ExpectExactSolids(run, 0.0, 0.5);
}

TEST(StepAssembly, ZeroHeightOutlinesAreLeftOutAndCounted) {
    TEMP_DIR dir;
    BOARD_RUN run;
    Convert(run, FIXTURES + "/exports/zero_height_part.emn", dir);
    // Two test points and a label of no height; the board and U1 remain.
    EXPECT_EQ(run.read.instances.size(), 2u);
    ASSERT_EQ(run.read.Named("U1").size(), 1u);
    EXPECT_EQ(run.summary.leftOut,
              "3 zero-height outlines and 0 placeholders not in the STEP file");
}

// Twelve overlapping holes in a ring leave an island of board inside it, which holds a hole of
// its own; a drill tangent to another from outside the ring touches it at one point.
std::string RingBoard() {
    std::string board = R"(.HEADER
BOARD_FILE 3.0 "test" 2026/12/20.00:00:00 1
"ring" MM
.END_HEADER
.BOARD_OUTLINE ECAD
1.6
0 0 0 0
0 30 0 0
0 30 20 0
0 0 20 0
0 0 0 0
.END_BOARD_OUTLINE
.DRILLED_HOLES
1.0 10 10 PTH BOARD PIN ECAD
1.0 22 10 PTH BOARD PIN ECAD
1.0 23 10 PTH BOARD PIN ECAD
)";
    for (int k = 0; k < 12; ++k) {
        const double a = 2.0 * M_PI * k / 12;
        char line[128];
        std::snprintf(line, sizeof(line), "2.4 %.9f %.9f NPTH BOARD OTHER ECAD\n",
                      10 + 4 * std::cos(a), 10 + 4 * std::sin(a));
        board += line;
    }
    return board + ".END_DRILLED_HOLES\n";
}

TEST(StepAssembly, HolesRingingAnIslandLeaveItInTheBoard) {
    TEMP_DIR dir;
    ASSERT_TRUE(idf_test::WriteFileText(dir.File("ring.emn"), RingBoard()));
    BOARD_RUN run;
    Convert(run, dir.File("ring.emn"), dir);
    ASSERT_EQ(run.read.Named("board").size(), 1u) << run.log.All();
    // The board around the ring and the island inside it.
    EXPECT_EQ(Solids(run.read.PartOf(*run.read.Named("board")[0]).shape), 2u);
    // Only neighbours in the ring overlap; the two drills at x = 22 and 23 touch in a point.
    const double neighbours = 2 * 4 * std::sin(M_PI / 12);
    const double ring = 12 * Disk(1.2) - 12 * Lens(1.2, 1.2, neighbours);
    ExpectExactSolids(run, ring + 3 * Disk(0.5));
}

TEST(StepAssembly, AnOutlineCrossingItselfIsNamedAndLeftOut) {
    TEMP_DIR dir;
    ASSERT_TRUE(idf_test::WriteFileText(dir.File("bowtie.emn"), R"(.HEADER
BOARD_FILE 3.0 "test" 2026/12/20.00:00:00 1
"bowtie" MM
.END_HEADER
.BOARD_OUTLINE ECAD
1.6
0 0 0 0
0 20 20 0
0 20 0 0
0 0 20 0
0 0 0 0
.END_BOARD_OUTLINE
)"));
    BOARD_RUN run;
    Convert(run, dir.File("bowtie.emn"), dir);
    EXPECT_TRUE(run.read.Named("board").empty());
    EXPECT_NE(run.log.All().find("Cannot make the board solid: the outline's loop crosses or "
                                 "touches itself; it is not in the STEP file"),
              std::string::npos)
        << run.log.All();
}

// ---- Cut-outs that meet the outline, as exports draw notches.

struct CUTOUT_CASE {
    const char* label;
    const char* cutouts;  // loop records after the outline's
    double area;          // of the board left
    std::size_t solids;
};

class StepCutout : public ::testing::TestWithParam<CUTOUT_CASE> {};

TEST_P(StepCutout, TakesWhatTheSceneTakes) {
    const CUTOUT_CASE& c = GetParam();
    TEMP_DIR dir;
    const std::string board = std::string(R"(.HEADER
BOARD_FILE 3.0 "test" 2026/12/20.00:00:00 1
"notch" MM
.END_HEADER
.BOARD_OUTLINE ECAD
1.6
0 0 0 0
0 100 0 0
0 100 50 0
0 0 50 0
0 0 0 0
)") + c.cutouts + R"(.END_BOARD_OUTLINE
.DRILLED_HOLES
1.0 10 10 PTH BOARD PIN ECAD
1.0 50 12 PTH BOARD PIN ECAD
.END_DRILLED_HOLES
)";
    ASSERT_TRUE(idf_test::WriteFileText(dir.File("notch.emn"), board));
    BOARD_RUN run;
    Convert(run, dir.File("notch.emn"), dir);
    ASSERT_EQ(run.read.Named("board").size(), 1u) << run.log.All();
    const TopoDS_Shape& slab = run.read.PartOf(*run.read.Named("board")[0]).shape;
    EXPECT_TRUE(BRepCheck_Analyzer(slab).IsValid());
    EXPECT_EQ(Solids(slab), c.solids);
    const double expected = (c.area - 2 * Disk(0.5)) * 1.6;
    EXPECT_NEAR(Volume(slab), expected, expected * 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, StepCutout,
    ::testing::Values(
        // A notch on the bottom edge, drawn as a cut-out that shares part of the edge.
        CUTOUT_CASE{"SharesTheEdge", "1 40 0 0\n1 40 10 0\n1 60 10 0\n1 60 0 0\n1 40 0 0\n",
                    5000 - 200, 1},
        // The same notch drawn past the edge.
        CUTOUT_CASE{"CrossesTheEdge", "1 40 -5 0\n1 40 10 0\n1 60 10 0\n1 60 -5 0\n1 40 -5 0\n",
                    5000 - 200, 1},
        // A slot across the whole board: two pieces.
        CUTOUT_CASE{"CutsTheBoardInTwo", "1 30 -1 0\n1 30 51 0\n1 32 51 0\n1 32 -1 0\n1 30 -1 0\n",
                    5000 - 100, 2},
        // Two cut-outs that overlap each other inside the board.
        CUTOUT_CASE{"OverlapEachOther",
                    "1 60 20 0\n1 60 30 0\n1 70 30 0\n1 70 20 0\n1 60 20 0\n"
                    "2 65 25 0\n2 65 35 0\n2 75 35 0\n2 75 25 0\n2 65 25 0\n",
                    5000 - 175, 1}),
    [](const ::testing::TestParamInfo<CUTOUT_CASE>& aInfo) { return aInfo.param.label; });

}  // namespace
