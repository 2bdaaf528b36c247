#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "idf_common.h"
#include "idf_outlines.h"
#include "idf_parser.h"
#include "run_process.h"
#include "vrml_check.h"

namespace {

std::string Fixture(const std::string& aName) {
    return std::string(IDF_FIXTURES_DIR) + "/dxf/" + aName;
}

// Runs tracelift in aDir with aAnswers piped on its standard input.
// aFileSizeLimit >= 0 limits the size of every file the program writes.
idf_test::PROCESS_RESULT RunTracelift(const idf_test::TEMP_DIR& aDir, const std::string& aAnswers,
                                      const std::vector<std::string>& aArgs = {},
                                      long long aFileSizeLimit = -1) {
    if (!idf_test::WriteFileText(aDir.File("answers.txt"), aAnswers)) return {};

    std::vector<std::string> args = {"/bin/sh", "-c", "exec \"$0\" \"$@\" < answers.txt",
                                     TRACELIFT_BIN};
    args.insert(args.end(), aArgs.begin(), aArgs.end());
    idf_test::PROCESS_OPTIONS options;
    options.workDir = aDir.Path();
    options.fileSizeLimit = aFileSizeLimit;
    return idf_test::RunProcess(args, options);
}

std::string Answers(const std::string& aDrawing, const std::string& aUnits,
                    const std::string& aOutput = "out.idf") {
    return aDrawing + "\n" + aUnits + "\nGEO\nPART\n2\n\n" + aOutput + "\n";
}

struct RECORD {
    std::string label;
    double x, y, angle;
};

// The component outline file as written: comments, section frame, header and loop records.
struct OUTLINE_FILE {
    std::vector<std::string> comments;
    std::string geometry, part, unit, height;
    std::vector<RECORD> records;
};

::testing::AssertionResult ParseOutlineFile(const std::string& aText, OUTLINE_FILE& aFile) {
    std::istringstream in(aText);
    std::string line;

    while (std::getline(in, line) && !line.empty() && line[0] == '#') {
        aFile.comments.push_back(line);
    }

    if (line != ".ELECTRICAL") return ::testing::AssertionFailure() << "section: '" << line << "'";

    static const std::regex header("^\"([^\"]*)\" \"([^\"]*)\" (MM|THOU) (\\S+)$");
    std::smatch m;

    if (!std::getline(in, line) || !std::regex_match(line, m, header)) {
        return ::testing::AssertionFailure() << "header: '" << line << "'";
    }

    aFile.geometry = m[1];
    aFile.part = m[2];
    aFile.unit = m[3];
    aFile.height = m[4];

    while (std::getline(in, line) && line != ".END_ELECTRICAL") {
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        RECORD r;
        std::string rest;

        if (!(fields >> r.label >> r.x >> r.y >> r.angle) || (fields >> rest)) {
            return ::testing::AssertionFailure() << "record: '" << line << "'";
        }

        aFile.records.push_back(r);
    }

    if (line != ".END_ELECTRICAL") return ::testing::AssertionFailure() << "no .END_ELECTRICAL";

    if (std::getline(in, line)) return ::testing::AssertionFailure() << "after the section";

    return ::testing::AssertionSuccess();
}

// One label throughout, a closed loop (or a circle of two records), and the label telling the
// loop's real orientation: 0 counter-clockwise, 1 clockwise.
::testing::AssertionResult CheckLoop(const std::vector<RECORD>& aRecords) {
    if (aRecords.size() < 2) return ::testing::AssertionFailure() << "too few records";

    for (const RECORD& r : aRecords) {
        if (r.label != aRecords.front().label) return ::testing::AssertionFailure() << "labels";
    }

    if (aRecords.front().angle != 0.0) return ::testing::AssertionFailure() << "first angle";

    IDF_OUTLINE loop;

    for (std::size_t i = 1; i < aRecords.size(); ++i) {
        IDF_COORD from(aRecords[i - 1].x, aRecords[i - 1].y);
        IDF_COORD to(aRecords[i].x, aRecords[i].y);
        auto edge = aRecords[i].angle == 0.0
                        ? std::make_unique<IDF_EDGE>(from, to)
                        : std::make_unique<IDF_EDGE>(from, to, aRecords[i].angle, false);

        if (!loop.push(edge.get())) return ::testing::AssertionFailure() << "push " << i;

        edge.release();
    }

    if (loop.IsCircle()) {
        if (aRecords.size() != 2) return ::testing::AssertionFailure() << "circle records";
    } else if (aRecords.front().x != aRecords.back().x || aRecords.front().y != aRecords.back().y) {
        return ::testing::AssertionFailure() << "loop not closed";
    }

    std::string expected = loop.IsCounterClockwise() ? "0" : "1";

    if (aRecords.front().label != expected) {
        return ::testing::AssertionFailure()
               << "label " << aRecords.front().label << " for a loop that needs " << expected;
    }

    return ::testing::AssertionSuccess();
}

// The written outline must be what the library reader and the converter accept: put it into a
// library beside a board that places it, read both with the board model, then convert them.
::testing::AssertionResult ReadsBackThroughLibrary(const idf_test::TEMP_DIR& aDir,
                                                   const std::string& aOutlineText) {
    std::string library =
        ".HEADER\nLIBRARY_FILE 3.0 \"tests\" 2026/12/20.00:00:00 1\n"
        ".END_HEADER\n" +
        aOutlineText;
    std::string board =
        ".HEADER\nBOARD_FILE 3.0 \"tests\" 2026/12/20.00:00:00 1\n"
        "readback MM\n.END_HEADER\n"
        ".BOARD_OUTLINE ECAD\n1.6\n"
        "0 -100 -100 0\n0 100 -100 0\n0 100 100 0\n0 -100 100 0\n0 -100 -100 0\n"
        ".END_BOARD_OUTLINE\n"
        ".PLACEMENT\n\"GEO\" \"PART\" U1\n0 0 0 0 TOP PLACED\n.END_PLACEMENT\n";

    if (!idf_test::WriteFileText(aDir.File("readback.emp"), library) ||
        !idf_test::WriteFileText(aDir.File("readback.emn"), board)) {
        return ::testing::AssertionFailure() << "cannot write the board files";
    }

    IDF3_BOARD model(IDF3::CAD_ELECTRICAL);

    if (!model.ReadFile(aDir.File("readback.emn"), true)) {
        return ::testing::AssertionFailure() << "board model: " << model.GetError();
    }

    IDF3_COMP_OUTLINE* outline = model.FindCompOutline("GEO_PART");

    if (!outline) return ::testing::AssertionFailure() << "GEO_PART not in the library";

    if (outline->GetCompType() != IDF3::COMP_ELECTRICAL || outline->GetLoops().size() != 1) {
        return ::testing::AssertionFailure() << "not one electrical loop";
    }

    if (outline->GetThickness() <= 0.0) return ::testing::AssertionFailure() << "no height";

    idf_test::PROCESS_OPTIONS options;
    options.workDir = aDir.Path();
    idf_test::PROCESS_RESULT run =
        idf_test::RunProcess({SLABFORGE_BIN, "-f", "readback.emn"}, options);

    if (run.status != 0) return ::testing::AssertionFailure() << "slabforge: " << run.err;

    vrml_check::Scene scene;
    std::string error;

    if (!vrml_check::ParseSceneFile(aDir.File("readback.wrl"), scene, error)) {
        return ::testing::AssertionFailure() << "scene: " << error;
    }

    if (scene.shapes.size() != 2) {
        return ::testing::AssertionFailure() << scene.shapes.size() << " shapes, not board + part";
    }

    for (const vrml_check::Shape& shape : scene.shapes) {
        std::string why;

        if (!vrml_check::IsClosedAndOriented(shape, &why)) {
            return ::testing::AssertionFailure() << "mesh: " << why;
        }

        if (!(vrml_check::Volume(shape) > 0.0)) return ::testing::AssertionFailure() << "volume";
    }

    return ::testing::AssertionSuccess();
}

struct DRAWING_CASE {
    const char* name;
    const char* fixture;
    const char* units;
    std::size_t records;
    int arcs;  // records with an angle other than 0 and 360
    const char* label;
    double minX, minY, maxX, maxY;  // of the written points
    const char* err;                // a line expected on standard error, or ""
};

class TraceliftDrawingTest : public ::testing::TestWithParam<DRAWING_CASE> {};

TEST_P(TraceliftDrawingTest, WritesOneClosedLoop) {
    const DRAWING_CASE& c = GetParam();
    idf_test::TEMP_DIR dir;

    idf_test::PROCESS_RESULT run = RunTracelift(dir, Answers(Fixture(c.fixture), c.units));

    ASSERT_EQ(run.status, 0) << run.err;
    OUTLINE_FILE file;
    ASSERT_TRUE(ParseOutlineFile(idf_test::ReadFileText(dir.File("out.idf")), file));
    bool inch = std::string(c.units) == "in" || std::string(c.units) == "IN";
    EXPECT_EQ(file.unit, inch ? "THOU" : "MM");
    EXPECT_EQ(file.records.size(), c.records);
    EXPECT_TRUE(CheckLoop(file.records));
    EXPECT_EQ(file.records.front().label, c.label);
    EXPECT_EQ(std::count_if(file.records.begin(), file.records.end(),
                            [](const RECORD& r) { return r.angle != 0.0 && r.angle != 360.0; }),
              c.arcs);

    double minX = file.records.front().x, maxX = minX;
    double minY = file.records.front().y, maxY = minY;

    for (const RECORD& r : file.records) {
        minX = std::min(minX, r.x);
        maxX = std::max(maxX, r.x);
        minY = std::min(minY, r.y);
        maxY = std::max(maxY, r.y);
    }

    EXPECT_NEAR(minX, c.minX, 1e-9);
    EXPECT_NEAR(minY, c.minY, 1e-9);
    EXPECT_NEAR(maxX, c.maxX, 1e-9);
    EXPECT_NEAR(maxY, c.maxY, 1e-9);

    if (*c.err) {
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }

    EXPECT_TRUE(ReadsBackThroughLibrary(dir, idf_test::ReadFileText(dir.File("out.idf"))));
}

const DRAWING_CASE kDrawingCases[] = {
    {"LineSquareR12Mm", "square_lines_r12.dxf", "mm", 5, 0, "0", 0, 0, 10, 10, ""},
    {"LineSquareR12UnitlessInInches", "square_lines_r12.dxf", "in", 5, 0, "0", 0, 0, 10000, 10000,
     ""},
    {"ClockwiseSquareMm", "square_lines_cw_r2000_mm.dxf", "mm", 5, 0, "1", 0, 0, 10, 10, ""},
    {"ClockwiseSquareMmInThou", "square_lines_cw_r2000_mm.dxf", "in", 5, 0, "1", 0, 0, 393, 393,
     ""},
    {"InchDrawingMm", "square_lines_r2000_in.dxf", "mm", 5, 0, "0", 0, 0, 25.4, 25.4, ""},
    {"InchDrawingInThou", "square_lines_r2000_in.dxf", "in", 5, 0, "0", 0, 0, 1000, 1000, ""},
    {"UnitlessDrawingMm", "square_lines_r2000_unitless.dxf", "MM", 5, 0, "0", 0, 0, 1, 1, ""},
    {"UnitlessDrawingInThou", "square_lines_r2000_unitless.dxf", "IN", 5, 0, "0", 0, 0, 1000, 1000,
     ""},
    {"CircleR2000Mm", "circle_r2000_mm.dxf", "mm", 2, 0, "0", 10, 20, 15, 20, ""},
    {"CircleR12InThou", "circle_r12.dxf", "in", 2, 0, "0", 10000, 20000, 15000, 20000, ""},
    {"ArcsAndLinesR2000", "rounded_rect_arcs_r2000.dxf", "mm", 9, 4, "0", 0, 0, 20, 10, ""},
    {"ArcsAndLinesR12", "rounded_rect_arcs_r12.dxf", "mm", 9, 4, "0", 0, 0, 20, 10, ""},
    {"LwpolylineRectangle", "lwpolyline_rect_r2000.dxf", "mm", 5, 0, "0", 0, 0, 30, 15, ""},
    {"LwpolylineBulges", "lwpolyline_rounded_r2000.dxf", "mm", 9, 4, "0", 0, 0, 20, 10, ""},
    {"LwpolylineOpen", "lwpolyline_open_r2000.dxf", "mm", 5, 0, "0", 0, 0, 30, 15, ""},
    {"OldPolylineR12", "polyline_rect_r12.dxf", "mm", 5, 0, "0", 0, 0, 30, 15, ""},
    {"OldPolylineBulgesR12", "polyline_rounded_r12.dxf", "mm", 9, 4, "0", 0, 0, 20, 10, ""},
    {"MirroredArc", "mirrored_arc_r2000.dxf", "mm", 3, 1, "0", 5, 0, 15, 0, ""},
    {"TiltedCircleLeftOut", "tilted_circle_r2000.dxf", "mm", 5, 0, "0", 0, 0, 10, 10,
     "[INFO] 1 CIRCLE entities ignored (not in the XY plane)\n"},
    {"ExtrasReported", "square_with_extras_r2000.dxf", "mm", 5, 0, "0", 0, 0, 10, 10,
     "[INFO] 66 segments not part of the outline\n"},
};

INSTANTIATE_TEST_SUITE_P(Drawings, TraceliftDrawingTest, ::testing::ValuesIn(kDrawingCases),
                         [](const auto& aInfo) { return std::string(aInfo.param.name); });

TEST(TraceliftProgram, MirroredArcBendsUpward) {
    idf_test::TEMP_DIR dir;
    idf_test::PROCESS_RESULT run =
        RunTracelift(dir, Answers(Fixture("mirrored_arc_r2000.dxf"), "mm"));

    ASSERT_EQ(run.status, 0) << run.err;
    OUTLINE_FILE file;
    ASSERT_TRUE(ParseOutlineFile(idf_test::ReadFileText(dir.File("out.idf")), file));
    // Counter-clockwise from (15, 0) over the top to (5, 0): the upper half disc.
    ASSERT_EQ(file.records.size(), 3u);
    EXPECT_EQ(file.records[0].x, 15.0);
    EXPECT_EQ(file.records[1].x, 5.0);
    EXPECT_EQ(file.records[1].angle, 180.0);
}

TEST(TraceliftProgram, EveryKindLeftOutIsReported) {
    idf_test::TEMP_DIR dir;
    idf_test::PROCESS_RESULT run =
        RunTracelift(dir, Answers(Fixture("square_with_extras_r2000.dxf"), "mm"));

    ASSERT_EQ(run.status, 0) << run.err;
    // The stray line, the inserted block's line and the 64 segments of the open spline.
    EXPECT_EQ(run.err,
              "[INFO] 2 POINT entities ignored\n"
              "[INFO] 1 TEXT entities ignored\n"
              "[INFO] 66 segments not part of the outline\n");
}

struct FAILURE_CASE {
    const char* name;
    std::string answers;
    const char* err;
};

class TraceliftFailureTest : public ::testing::TestWithParam<FAILURE_CASE> {};

TEST_P(TraceliftFailureTest, FailsWithoutAnOutputFile) {
    idf_test::TEMP_DIR dir;

    idf_test::PROCESS_RESULT run = RunTracelift(dir, GetParam().answers);

    EXPECT_FALSE(run.signaled);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(GetParam().err), std::string::npos) << run.err;
    EXPECT_EQ(idf_test::ListDir(dir.Path()), std::vector<std::string>{"answers.txt"});
}

const FAILURE_CASE kFailureCases[] = {
    {"SingleLine", Answers(Fixture("single_line_r2000.dxf"), "mm"),
     "* TRACELIFT: no closed outline can be made from the drawing\n"},
    {"EmptyDrawing", Answers(Fixture("empty_r2000.dxf"), "mm"), "* TRACELIFT: empty outline\n"},
    {"MissingDrawing", Answers("no_such_drawing.dxf", "mm"),
     "* TRACELIFT: cannot read the drawing 'no_such_drawing.dxf'\n"},
    {"InputEndsAtTheUnits", Fixture("circle_r12.dxf") + "\n", "input ended"},
    {"InputEndsInTheComments", Fixture("circle_r12.dxf") + "\nmm\nG\nP\n1\n# c\n", "input ended"},
    {"InputEndsAfterRefusedFileNames", Fixture("circle_r12.dxf") + "\nmm\nG\nP\n1\n\nOUT.IDF\n",
     "input ended"},
    {"OutputDirectoryMissing", Answers(Fixture("circle_r12.dxf"), "mm", "no/such/dir/out.idf"),
     "* TRACELIFT: cannot create the output file 'no/such/dir/out.idf'\n"},
};

INSTANTIATE_TEST_SUITE_P(Runs, TraceliftFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& aInfo) { return std::string(aInfo.param.name); });

TEST(TraceliftProgram, EndlessInputWithoutLineFeedsIsRefused) {
    idf_test::TEMP_DIR dir;
    idf_test::PROCESS_OPTIONS options;
    options.workDir = dir.Path();

    idf_test::PROCESS_RESULT run =
        idf_test::RunProcess({"/bin/sh", "-c", "exec \"$0\" < /dev/zero", TRACELIFT_BIN}, options);

    EXPECT_FALSE(run.signaled);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("an answer is longer than 1048576 bytes; no file written\n"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(idf_test::ListDir(dir.Path()).empty());
}

TEST(TraceliftProgram, OutputThatCannotBeWrittenWholeLeavesNoFile) {
    idf_test::TEMP_DIR dir;

    // The file can be created, but the system refuses every byte past the twentieth.
    idf_test::PROCESS_RESULT run =
        RunTracelift(dir, Answers(Fixture("circle_r2000_mm.dxf"), "mm"), {}, 20);

    EXPECT_FALSE(run.signaled);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("* TRACELIFT: cannot write the output file 'out.idf'\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(idf_test::ListDir(dir.Path()), std::vector<std::string>{"answers.txt"});
}

TEST(TraceliftProgram, WholeDialogueWithRefusedAnswers) {
    idf_test::TEMP_DIR dir;
    std::string answers = "x\n" + Fixture("circle_r12.dxf").substr(0, 3) + "\n" +
                          Fixture("CIRCLE.DXF") + "\n" + Fixture("circle_r12.dxf") +
                          "\n"
                          "Mm\n in\nIN\n"
                          "\nsay \"hi\"\nMy Geometry\n"
                          "\"\nPN 100-2\n"
                          "0.001\nabc\n0.0625abc\n0.0625\n"
                          "# kept as is\nmade by a test\n \n\n"
                          "out.IDF\nout.idf\n";

    idf_test::PROCESS_RESULT run = RunTracelift(dir, answers);

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "[INFO] geometry name may not contain quotation marks\n"
              "[INFO] part name may not contain quotation marks\n");
    EXPECT_EQ(run.out.rfind("tracelift: this program", 0), 0u);

    const std::string expected =
        "# kept as is\n"
        "# made by a test\n"
        "#  \n"
        ".ELECTRICAL\n"
        "\"My Geometry\" \"PN 100-2\" THOU 62\n"
        "0 10000 20000 0\n"
        "0 15000 20000 360\n"
        ".END_ELECTRICAL\n";
    EXPECT_EQ(idf_test::ReadFileText(dir.File("out.idf")), expected);
}

TEST(TraceliftProgram, ArgumentsSkipTheUsageText) {
    idf_test::TEMP_DIR dir;

    idf_test::PROCESS_RESULT run =
        RunTracelift(dir, Answers(Fixture("circle_r2000_mm.dxf"), "mm"), {"ignored", "args"});

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("* DXF filename: ", 0), 0u) << run.out;
    EXPECT_EQ(idf_test::ReadFileText(dir.File("out.idf")),
              ".ELECTRICAL\n"
              "\"GEO\" \"PART\" MM 2.000\n"
              "0 10.000 20.000 0\n"
              "0 15.000 20.000 360\n"
              ".END_ELECTRICAL\n");
}

TEST(TraceliftProgram, ExistingOutputFileIsReplaced) {
    idf_test::TEMP_DIR dir;
    ASSERT_TRUE(idf_test::WriteFileText(dir.File("out.idf"), std::string(10000, 'x')));

    idf_test::PROCESS_RESULT run = RunTracelift(dir, Answers(Fixture("circle_r2000_mm.dxf"), "mm"));

    ASSERT_EQ(run.status, 0) << run.err;
    OUTLINE_FILE file;
    EXPECT_TRUE(ParseOutlineFile(idf_test::ReadFileText(dir.File("out.idf")), file));
}

}  // namespace
