// Inputs that once broke (or nearly broke) the programs, found by fuzzing or by hand. Each one
// runs through the real program and must end with success and a complete output file, or
// with the failure status, its message, and no output file: never a crash, a hang or a
// half-written file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "run_process.h"
#include "vrml_check.h"

namespace {

using idf_test::FileExists;
using idf_test::ListDir;
using idf_test::PROCESS_RESULT;
using idf_test::ReadFileText;
using idf_test::RunProcess;
using idf_test::TEMP_DIR;
using idf_test::WriteFileText;

const std::string REGRESS_DIR = std::string(IDF_FIXTURES_DIR) + "/regress/";

// A run that takes longer than this is taken for a hang; the programs need well under a
// second for every input here.
const char* const TIME_BOUND_SECONDS = "120";

// Stands in for a scene of an earlier run, which a failed run must leave as it was.
const char* const EARLIER_SCENE = "#VRML V2.0 utf8\n# an earlier scene\n";

enum PROGRAM { SLABFORGE_RUN, TRACELIFT_RUN };

// slabforge ends a failed run with -1, tracelift with 1.
int FailureStatus(PROGRAM aProgram) {
    return aProgram == SLABFORGE_RUN ? 255 : 1;
}

struct REGRESS_CASE {
    const char* name;  // fixture base name: <name>.emn (+ <name>.emp) or <name>.dxf
    PROGRAM program;
    bool success;              // false: the program's failure status
    const char* message;       // part of the standard error text; "" when any text will do
    const char* units = "mm";  // tracelift's answer to the units question
    const char* scale = "1";   // slabforge's -s
};

std::ostream& operator<<(std::ostream& aOut, const REGRESS_CASE& aCase) {
    return aOut << aCase.name;
}

// Runs aArgs inside aDir, killed when it outlives the time bound.
PROCESS_RESULT RunBounded(const TEMP_DIR& aDir, std::vector<std::string> aArgs) {
    aArgs.insert(aArgs.begin(), {"/usr/bin/timeout", "-s", "KILL", TIME_BOUND_SECONDS});
    idf_test::PROCESS_OPTIONS options;
    options.workDir = aDir.Path();
    return RunProcess(aArgs, options);
}

::testing::AssertionResult EndedCleanly(const PROCESS_RESULT& aRun, PROGRAM aProgram,
                                        bool aSuccess) {
    const int failure = FailureStatus(aProgram);
    const int expected = aSuccess ? 0 : failure;
    if (aRun.status == 128 + 9)
        return ::testing::AssertionFailure() << "killed after " << TIME_BOUND_SECONDS << " s";
    if (aRun.signaled || (aRun.status != 0 && aRun.status != failure))
        return ::testing::AssertionFailure() << "status " << aRun.status << "\n" << aRun.err;
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"}) {
        if (aRun.err.find(report) != std::string::npos)
            return ::testing::AssertionFailure() << "sanitizer report:\n" << aRun.err;
    }
    if (aRun.status != expected)
        return ::testing::AssertionFailure()
               << "status " << aRun.status << ", expected " << expected << "\n"
               << aRun.err;
    return ::testing::AssertionSuccess();
}

// What tracelift writes is a library section: slabforge must read it and place it.
void ExpectReadBySlabforge(const std::string& aSection) {
    TEMP_DIR dir;
    ASSERT_FALSE(dir.Path().empty());
    ASSERT_TRUE(WriteFileText(
        dir.File("lib.emp"),
        ".HEADER\nLIBRARY_FILE 3.0 \"regress\" 2024/01/01 1\n.END_HEADER\n" + aSection));
    ASSERT_TRUE(WriteFileText(dir.File("lib.emn"),
                              ".HEADER\nBOARD_FILE 3.0 \"regress\" 2024/01/01 1\nlib MM\n"
                              ".END_HEADER\n.BOARD_OUTLINE ECAD\n1.6\n0 -100 -100 0\n"
                              "0 100 -100 0\n0 100 100 0\n0 -100 100 0\n0 -100 -100 0\n"
                              ".END_BOARD_OUTLINE\n.PLACEMENT\nGEO PART U1\n0 0 0 0 TOP PLACED\n"
                              ".END_PLACEMENT\n"));

    PROCESS_RESULT run = RunBounded(dir, {SLABFORGE_BIN, "-d", "-f", "lib.emn"});
    EXPECT_TRUE(EndedCleanly(run, SLABFORGE_RUN, true)) << aSection;
    EXPECT_EQ(run.err.find("MISSING OUTLINE"), std::string::npos) << run.err;
}

class Regress : public ::testing::TestWithParam<REGRESS_CASE> {
protected:
    void SetUp() override { ASSERT_FALSE(dir.Path().empty()); }

    void Copy(const std::string& aName) {
        std::string source = REGRESS_DIR + aName;
        if (FileExists(source)) {
            ASSERT_TRUE(WriteFileText(dir.File(aName), ReadFileText(source))) << aName;
        }
    }

    TEMP_DIR dir;
};

TEST_P(Regress, EndsWithSceneOrCleanFailure) {
    const REGRESS_CASE& c = GetParam();
    std::vector<std::string> before;
    std::string output;
    PROCESS_RESULT run;

    if (c.program == SLABFORGE_RUN) {
        const std::string base = c.name;
        ASSERT_TRUE(FileExists(REGRESS_DIR + base + ".emn")) << base;
        Copy(base + ".emn");
        Copy(base + ".emp");
        output = base + ".wrl";
        ASSERT_TRUE(WriteFileText(dir.File(output), EARLIER_SCENE));
        before = ListDir(dir.Path());
        run = RunBounded(dir, {SLABFORGE_BIN, "-s", c.scale, "-f", base + ".emn"});
    } else {
        const std::string drawing = std::string(c.name) + ".dxf";
        ASSERT_TRUE(FileExists(REGRESS_DIR + drawing)) << drawing;
        Copy(drawing);
        output = "out.idf";
        ASSERT_TRUE(WriteFileText(dir.File("answers.txt"),
                                  drawing + "\n" + c.units + "\nGEO\nPART\n2\n\n" + output + "\n"));
        ASSERT_TRUE(WriteFileText(dir.File(output), "# an earlier outline\n"));
        before = ListDir(dir.Path());
        run = RunBounded(
            dir, {"/bin/sh", "-c", "exec \"$0\" \"$@\" < answers.txt", TRACELIFT_BIN, "regress"});
    }

    ASSERT_TRUE(EndedCleanly(run, c.program, c.success));
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Nothing left beside the inputs: no temporary file, no second output.
    EXPECT_EQ(ListDir(dir.Path()), before);

    const std::string written = ReadFileText(dir.File(output));
    if (!c.success) {
        EXPECT_TRUE(written == EARLIER_SCENE || written == "# an earlier outline\n")
            << "the earlier output was changed:\n"
            << written.substr(0, 400);
        return;
    }

    if (c.program == SLABFORGE_RUN) {
        vrml_check::Scene scene;
        std::string error;
        EXPECT_TRUE(vrml_check::ParseSceneText(written, scene, error)) << error;
        ASSERT_GE(written.size(), 4u);
        EXPECT_EQ(written.substr(written.size() - 4), "]\n}\n");
        // Every prism that was written is closed.
        for (const vrml_check::Shape& shape : scene.shapes) {
            std::string why;
            if (!shape.triangles.empty()) {
                EXPECT_TRUE(vrml_check::IsClosedAllowingPinches(shape, &why))
                    << shape.name << ": " << why;
            }
        }
    } else {
        EXPECT_NE(written.find(".END_ELECTRICAL"), std::string::npos) << written;
        ExpectReadBySlabforge(written);
    }
}

const REGRESS_CASE CASES[] = {
    // Complete files that every reader must take.
    {"all_sections_v3", SLABFORGE_RUN, true, ""},
    {"board_v2", SLABFORGE_RUN, true, ""},

    // Runs that never reach their end line stop at the end of the file.
    {"outline_without_end_line", SLABFORGE_RUN, false,
     "BOARD_OUTLINE::readOutlines(): problems reading file (premature end of outline)"},
    {"placement_without_end_line", SLABFORGE_RUN, false,
     "* violation: could not read PLACEMENT section"},
    {"loop_index_beyond_int", SLABFORGE_RUN, false,
     "RECORD 3, FIELD 1 of .BOARD_OUTLINE is not numeric"},

    // Sizes near the limits of double: the layer refuses the vertices instead of handing
    // them to GLU, which could spin for minutes; the scene is still completed.
    {"drill_of_absurd_diameter", SLABFORGE_RUN, true, "Cannot cut the drilled hole"},
    {"board_corners_near_double_limit", SLABFORGE_RUN, true,
     "AddVertex(): invalid coordinates (out of range)"},
    // A huge but representable circle is divided into a capped number of sides.
    {"board_circle_of_huge_radius", SLABFORGE_RUN, true, ""},
    // A board edge drawn as a shallow arc of large radius, converted to metres: its sides
    // were once so short that the faces were dropped as degenerate, leaving an open slab.
    {"shallow_arc_edge_at_small_scale", SLABFORGE_RUN, true, "", "mm", "0.001"},
    // Two corners 4 um apart, converted to metres: the triangle between them was dropped as
    // degenerate by a limit meant for millimetres, and the slab was left open.
    {"near_duplicate_corner_at_small_scale", SLABFORGE_RUN, true, "", "mm", "0.001"},
    // A plated hole half off the board edge (a castellation): GLU's point where the hole
    // meets the edge missed the hole's own vertex by 1e-8, and the slab had a crack there.
    {"hole_across_board_edge", SLABFORGE_RUN, true, ""},
    // The same 100 m drill twice: GLU's sweep over the two coincident circles of thousands of
    // sides ran for hours; the repeated copy is left out of the passes.
    {"repeated_drill_of_huge_diameter", SLABFORGE_RUN, true, ""},

    // A declared vertex count far beyond the file is refused before dxflib allocates it.
    {"lwpolyline_count_beyond_file", TRACELIFT_RUN, false,
     "* TRACELIFT: LWPOLYLINE entity declares 2000000000 items, more than the drawing holds"},
    // The same count behind a group code line "0" that ends in a stray control character,
    // which dxflib still reads as code 0.
    {"lwpolyline_count_after_stray_control_character", TRACELIFT_RUN, false,
     "* TRACELIFT: LWPOLYLINE entity declares 2000000000 items, more than the drawing holds"},
    // A blank value where a number belongs: dxflib leaves the number unset, so the outline
    // would be made of whatever was in memory.
    {"line_with_blank_coordinate", TRACELIFT_RUN, false,
     "* TRACELIFT: LINE has a blank number (group code 20)"},
    // The file ends inside an entity: what was read is used, the open chain closed.
    {"truncated_inside_entity", TRACELIFT_RUN, true, ""},
    // Millimetres near the top of double were written as numbers of hundreds of digits, and in
    // thou as "inf": no real part lies beyond 1e6 mm, and such a drawing is refused.
    {"square_near_double_limit", TRACELIFT_RUN, false,
     "* TRACELIFT: the drawing has a coordinate beyond 1000000 mm (1e+308 mm)", "mm"},
    {"square_near_double_limit", TRACELIFT_RUN, false,
     "* TRACELIFT: the drawing has a coordinate beyond 1000000 mm (inf mm)", "in"},
    {"circle_of_absurd_radius", TRACELIFT_RUN, false,
     "* TRACELIFT: the drawing has a coordinate beyond 1000000 mm (2.54e+301 mm)", "in"},
    // The first point is written in three decimals, the closing one in five: both must name
    // the same point, or slabforge finds the loop open.
    {"square_first_point_beyond_three_decimals", TRACELIFT_RUN, true, ""},
    // An arc whose end angle lies 25 turns past its start: its sweep is the remainder.
    {"arc_ending_turns_past_its_start", TRACELIFT_RUN, true, ""},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, Regress, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<REGRESS_CASE>& aInfo) {
                             std::string name = aInfo.param.name;
                             if (aInfo.param.program == TRACELIFT_RUN)
                                 name += std::string("_") + aInfo.param.units;
                             return name;
                         });

// Identical duplicates are tolerated: a library that repeats one outline many times is read
// in time proportional to its size, and the scene holds the component once.
TEST(RegressBounds, LibraryOfManyDuplicateOutlines) {
    TEMP_DIR dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string section =
        ".ELECTRICAL\n\"G1\" \"P1\" MM 2.0\n0 0 0 0\n0 1 0 0\n0 1 1 0\n"
        "0 0 1 0\n0 0 0 0\n.END_ELECTRICAL\n";
    std::string library = ".HEADER\nLIBRARY_FILE 3.0 \"regress\" 2024/01/01 1\n.END_HEADER\n";
    for (int i = 0; i < 20000; ++i) library += section;
    ASSERT_TRUE(WriteFileText(dir.File("dup.emp"), library));
    ASSERT_TRUE(WriteFileText(dir.File("dup.emn"),
                              ".HEADER\nBOARD_FILE 3.0 \"regress\" 2024/01/01 1\ndup MM\n"
                              ".END_HEADER\n.BOARD_OUTLINE ECAD\n1.6\n0 0 0 0\n0 10 0 0\n"
                              "0 10 10 0\n0 0 10 0\n0 0 0 0\n.END_BOARD_OUTLINE\n"
                              ".PLACEMENT\nG1 P1 U1\n2 2 0 0 TOP PLACED\n.END_PLACEMENT\n"));

    PROCESS_RESULT run = RunBounded(dir, {SLABFORGE_BIN, "-f", "dup.emn"});
    ASSERT_TRUE(EndedCleanly(run, SLABFORGE_RUN, true));

    vrml_check::Scene scene;
    std::string error;
    ASSERT_TRUE(vrml_check::ParseSceneFile(dir.File("dup.wrl"), scene, error)) << error;
    // The board and the one component.
    EXPECT_EQ(scene.shapes.size(), 2u);
}

// A fixture without a row would never run.
TEST(RegressFixtures, EveryFixtureHasACase) {
    std::set<std::string> named;
    for (const REGRESS_CASE& c : CASES) named.insert(c.name);

    for (const std::string& file : ListDir(REGRESS_DIR)) {
        std::filesystem::path path(file);
        std::string ext = path.extension().string();
        if (ext != ".emn" && ext != ".dxf") continue;
        EXPECT_GE(named.count(path.stem().string()), 1u) << file << " has no case";
    }
}

}  // namespace
