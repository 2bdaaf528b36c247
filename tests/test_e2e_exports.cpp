// Quirks of real board exports, each in a small fixture of its own, converted by the program
// end to end: exit status, the exact warnings, closed meshes, and the compact and expanded
// forms giving the same scene.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "run_process.h"
#include "vrml_check.h"

namespace {

using idf_test::FileExists;
using idf_test::PROCESS_RESULT;
using idf_test::ReadFileText;
using idf_test::RunProcess;
using idf_test::TEMP_DIR;
using idf_test::WriteFileText;
using vrml_check::Scene;
using vrml_check::Shape;

const std::string EXPORTS_DIR = std::string(IDF_FIXTURES_DIR) + "/exports/";

struct CONVERSION {
    PROCESS_RESULT run;
    std::string text;  // the scene file; empty when none was written
    Scene scene;
};

// Converts <aFixture>.emn (with its .emp, where there is one) after aEdit has had its say on
// both files' text, inside a directory of its own.
CONVERSION Convert(const std::string& aFixture, std::vector<std::string> aArgs = {},
                   std::string (*aEdit)(const std::string&) = nullptr) {
    TEMP_DIR dir;
    CONVERSION c;
    for (const char* ext : {".emn", ".emp"}) {
        const std::string source = EXPORTS_DIR + aFixture + ext;
        if (!FileExists(source)) continue;
        std::string text = ReadFileText(source);
        if (aEdit) text = aEdit(text);
        EXPECT_TRUE(WriteFileText(dir.File(aFixture + ext), text));
    }
    aArgs.insert(aArgs.begin(), {SLABFORGE_BIN, "-f", aFixture + ".emn"});
    idf_test::PROCESS_OPTIONS options;
    options.workDir = dir.Path();
    c.run = RunProcess(aArgs, options);
    c.text = ReadFileText(dir.File(aFixture + ".wrl"));
    std::string error;
    if (!c.text.empty()) {
        EXPECT_TRUE(vrml_check::ParseSceneText(c.text, c.scene, error)) << error;
    }
    if (c.run.status == 0) {
        EXPECT_NE(c.run.err.find("Scene written to '" + dir.File(aFixture + ".wrl") + "'\n"),
                  std::string::npos)
            << c.run.err;
    }
    return c;
}

size_t CountOf(const std::string& aText, const std::string& aPart) {
    size_t n = 0;
    for (size_t at = aText.find(aPart); at != std::string::npos; at = aText.find(aPart, at + 1))
        ++n;
    return n;
}

void ExpectAllClosed(const Scene& aScene) {
    for (size_t i = 0; i < aScene.shapes.size(); ++i) {
        std::string why;
        EXPECT_TRUE(vrml_check::IsClosedAndOriented(aScene.shapes[i], &why))
            << "shape " << i << ": " << why;
        EXPECT_GT(vrml_check::Volume(aScene.shapes[i]), 0.0) << "shape " << i;
    }
}

// The compact scene (DEF/USE with transforms) and the expanded one (-k) hold the same shapes
// at the same places. The compact turn is written with five decimals.
void ExpectFormsAgree(const Scene& aCompact, const Scene& aExpanded) {
    ASSERT_EQ(aCompact.shapes.size(), aExpanded.shapes.size());
    const double tol = 2e-4;
    for (size_t i = 0; i < aCompact.shapes.size(); ++i) {
        SCOPED_TRACE("shape " + std::to_string(i));
        const Shape& a = aCompact.shapes[i];
        const Shape& b = aExpanded.shapes[i];
        EXPECT_NEAR(vrml_check::Volume(a), vrml_check::Volume(b),
                    1e-4 * std::fabs(vrml_check::Volume(b)));
        EXPECT_NEAR(a.diffuseColor.x, b.diffuseColor.x, 1e-9);
        EXPECT_NEAR(a.diffuseColor.y, b.diffuseColor.y, 1e-9);
        EXPECT_NEAR(a.diffuseColor.z, b.diffuseColor.z, 1e-9);
        const vrml_check::Bounds ba = vrml_check::GetBounds(a);
        const vrml_check::Bounds bb = vrml_check::GetBounds(b);
        EXPECT_NEAR(ba.min.x, bb.min.x, tol);
        EXPECT_NEAR(ba.min.y, bb.min.y, tol);
        EXPECT_NEAR(ba.min.z, bb.min.z, tol);
        EXPECT_NEAR(ba.max.x, bb.max.x, tol);
        EXPECT_NEAR(ba.max.y, bb.max.y, tol);
        EXPECT_NEAR(ba.max.z, bb.max.z, tol);
    }
}

struct EXPORT_CASE {
    const char* fixture;
    // Each part of the standard error text (diagnostics from the method name on) that must
    // appear exactly once.
    std::vector<std::string> warnings;
    std::string summary;  // the closing line
    size_t shapes;
};

std::ostream& operator<<(std::ostream& aOut, const EXPORT_CASE& aCase) {
    return aOut << aCase.fixture;
}

class Exports : public ::testing::TestWithParam<EXPORT_CASE> {};

TEST_P(Exports, ConvertWithTheirWarningsInBothForms) {
    const EXPORT_CASE& c = GetParam();
    const CONVERSION compact = Convert(c.fixture);
    ASSERT_EQ(compact.run.status, 0) << compact.run.err;
    for (const std::string& warning : c.warnings)
        EXPECT_EQ(CountOf(compact.run.err, warning), 1u) << warning << "\n" << compact.run.err;
    size_t flagged = 0;  // no other "* WARNING: " than those listed
    for (const std::string& warning : c.warnings) flagged += CountOf(warning, "* WARNING: ");
    EXPECT_EQ(CountOf(compact.run.err, "* WARNING: "), flagged) << compact.run.err;
    EXPECT_EQ(CountOf(compact.run.err, "Errors writing"), 0u) << compact.run.err;
    EXPECT_EQ(CountOf(compact.run.err, "Cannot"), 0u) << compact.run.err;
    EXPECT_NE(compact.run.err.find("\n" + c.summary + "\n"), std::string::npos) << compact.run.err;
    ASSERT_EQ(compact.scene.shapes.size(), c.shapes);
    ExpectAllClosed(compact.scene);

    const CONVERSION expanded = Convert(c.fixture, {"-k"});
    ASSERT_EQ(expanded.run.status, 0) << expanded.run.err;
    // The same diagnostics, up to the line that names the scene's (temporary) directory.
    EXPECT_EQ(expanded.run.err.substr(0, expanded.run.err.find("Scene written")),
              compact.run.err.substr(0, compact.run.err.find("Scene written")));
    EXPECT_NE(expanded.run.err.find("\n" + c.summary + "\n"), std::string::npos);
    ExpectAllClosed(expanded.scene);
    ExpectFormsAgree(compact.scene, expanded.scene);
}

const std::string LOOP_WARNING =
    "BOARD_OUTLINE::readOutlines(): invalid IDF3 file (BOARD_OUTLINE)\n* WARNING: ";
const std::string SPLIT_WARNING =
    "IDF3_COMP_OUTLINE_DATA::readPlaceData(): invalid IDF file\n* WARNING: 'U?' names a "
    "component on TOP (PLACED); this placement on BOTTOM (PLACED) becomes component ";

INSTANTIATE_TEST_SUITE_P(
    Quirks, Exports,
    ::testing::Values(
        // Allegro 16.2 winds every cut-out counter-clockwise, the board's and an other
        // outline's alike; a round cut-out has no winding to get wrong.
        EXPORT_CASE{"ccw_cutouts",
                    {LOOP_WARNING + "cutout 1 does not have points in CW order\n"
                                    "* file position: 209\n",
                     LOOP_WARNING + "cutout 2 does not have points in CW order\n"
                                    "* file position: 259\n",
                     LOOP_WARNING + "final cutout does not have points in CW order\n"
                                    "* file position: 331\n",
                     LOOP_WARNING + "final cutout does not have points in CW order\n"
                                    "* file position: 484\n"},
                    "Scene: 2 components, 1 other outline, 2 drilled holes; 0 outlines replaced "
                    "by the placeholder",
                    4},
        // Allegro 16.6 names its fiducials "U?", on both sides.
        EXPORT_CASE{"refdes_both_sides",
                    {SPLIT_WARNING + "'U?_2'\n* line: '95 5 0 0 BOTTOM PLACED'\n"
                                     "* file position: 252\n",
                     SPLIT_WARNING + "'U?_3'\n* line: '5 55 0 0 BOTTOM PLACED'\n"
                                     "* file position: 342\n",
                     SPLIT_WARNING + "'U?_4'\n* line: '50 55 0 0 BOTTOM PLACED'\n"
                                     "* file position: 431\n"},
                    "Scene: 4 components, 0 other outlines, 0 drilled holes; 0 outlines replaced "
                    "by the placeholder",
                    7},
        EXPORT_CASE{"bom_crlf",
                    {},
                    "Scene: 1 component, 0 other outlines, 1 drilled hole; 0 outlines replaced "
                    "by the placeholder",
                    2},
        // The placement records stand outside any section; the comment before them is left
        // pending to the end.
        EXPORT_CASE{"missing_placement_line",
                    {"IDF3_BOARD::readBoardFile(): invalid IDF file\n* WARNING: 5 lines outside "
                     "any section were skipped (first at line 14)\n"},
                    "Scene: 0 components, 0 other outlines, 0 drilled holes; 0 outlines replaced "
                    "by the placeholder",
                    1},
        // 54 of 56 holes off a board with rounded corners, one of them just past a corner's
        // arc; no library: a warning, and the board converts.
        EXPORT_CASE{"holes_outside",
                    {"* WARNING: 54 drilled holes lie wholly outside the board outline and are not "
                     "in the slab\n",
                     "IDF3_BOARD::ReadFile(): no associated library file (*.emp)\n"},
                    "Scene: 0 components, 0 other outlines, 2 drilled holes; 0 outlines replaced "
                    "by the placeholder",
                    1},
        EXPORT_CASE{"zero_height_part",
                    {},
                    "Scene: 3 components, 1 other outline, 0 drilled holes; 0 outlines replaced "
                    "by the placeholder",
                    5}),
    [](const ::testing::TestParamInfo<EXPORT_CASE>& aInfo) { return aInfo.param.fixture; });

// The board of holes_outside with only its corner hole off the board.
std::string OnlyTheCornerHoleOff(const std::string& aText) {
    std::string kept;
    size_t start = 0;
    while (start < aText.size()) {
        size_t end = aText.find('\n', start);
        end = end == std::string::npos ? aText.size() : end + 1;
        const std::string line = aText.substr(start, end - start);
        if (line.find(" PTH U1 ") == std::string::npos && line.find(" VIA ") == std::string::npos)
            kept += line;
        start = end;
    }
    return kept;
}

TEST(Exports, OneHoleOffTheBoardIsCountedInTheSingular) {
    const CONVERSION c = Convert("holes_outside", {}, OnlyTheCornerHoleOff);
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    EXPECT_NE(c.run.err.find("* WARNING: 1 drilled hole lies wholly outside the board outline "
                             "and is not in the slab\n"),
              std::string::npos)
        << c.run.err;
    EXPECT_NE(c.run.err.find("Scene: 0 components, 0 other outlines, 2 drilled holes; 0 outlines "
                             "replaced by the placeholder\n"),
              std::string::npos)
        << c.run.err;
}

// The loops stay as read; every consumer winds them itself, so the scene is the one of the
// same board with its cut-outs wound as the format asks.
TEST(Exports, CounterClockwiseCutoutsGiveTheSceneOfTheRewoundBoard) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"-k"}}) {
        const CONVERSION asExported = Convert("ccw_cutouts", args);
        const CONVERSION rewound = Convert("ccw_cutouts_rewound", args);
        ASSERT_EQ(asExported.run.status, 0) << asExported.run.err;
        ASSERT_EQ(rewound.run.status, 0) << rewound.run.err;
        EXPECT_EQ(CountOf(rewound.run.err, "WARNING"), 0u) << rewound.run.err;
        EXPECT_EQ(asExported.text, rewound.text);
    }
}

std::string WithoutMarkAndCarriageReturns(const std::string& aText) {
    std::string text = aText.rfind("\xEF\xBB\xBF", 0) == 0 ? aText.substr(3) : aText;
    std::string plain;
    for (char c : text)
        if (c != '\r') plain += c;
    return plain;
}

TEST(Exports, ByteOrderMarkAndCrLfGiveTheSceneOfThePlainFiles) {
    const CONVERSION windows = Convert("bom_crlf");
    const CONVERSION plain = Convert("bom_crlf", {}, WithoutMarkAndCarriageReturns);
    ASSERT_EQ(windows.run.status, 0) << windows.run.err;
    ASSERT_EQ(plain.run.status, 0) << plain.run.err;
    EXPECT_FALSE(windows.text.empty());
    EXPECT_EQ(windows.text, plain.text);
    EXPECT_EQ(windows.scene.title, "windows_export");
}

TEST(Exports, ZeroHeightPartsAreTheRedMarkerOrLeftOut) {
    const CONVERSION shown = Convert("zero_height_part");
    ASSERT_EQ(shown.run.status, 0) << shown.run.err;
    ASSERT_EQ(shown.scene.shapes.size(), 5u);
    // Components in designator order (TP1, TP2, U1), then the other outline.
    for (size_t i : {1u, 2u, 4u}) {
        SCOPED_TRACE("shape " + std::to_string(i));
        const Shape& marker = shown.scene.shapes[i];
        EXPECT_EQ(marker.diffuseColor.x, 1.0);
        EXPECT_EQ(marker.diffuseColor.y, 0.0);
        const vrml_check::Bounds b = vrml_check::GetBounds(marker);
        EXPECT_NEAR(b.max.z - b.min.z, 5.0, 1e-5);
    }
    EXPECT_GT(vrml_check::GetBounds(shown.scene.shapes[1]).min.z, 0.0);  // TP1, top
    EXPECT_LT(vrml_check::GetBounds(shown.scene.shapes[2]).max.z, 0.0);  // TP2, bottom
    EXPECT_LT(vrml_check::GetBounds(shown.scene.shapes[4]).max.z, 0.0);  // label, bottom

    for (const char* form : {"", "-k"}) {
        std::vector<std::string> args = {"-z"};
        if (*form) args.push_back(form);
        const CONVERSION hidden = Convert("zero_height_part", args);
        ASSERT_EQ(hidden.run.status, 0) << hidden.run.err;
        EXPECT_EQ(hidden.scene.shapes.size(), 2u) << form;
        EXPECT_NE(hidden.run.err.find("Scene: 1 component, 0 other outlines, 0 drilled holes; 0 "
                                      "outlines replaced by the placeholder\n"),
                  std::string::npos)
            << hidden.run.err;
    }
}

TEST(Exports, DecimalCommaIsRefusedWithLineAndPosition) {
    const CONVERSION c = Convert("decimal_commas");
    EXPECT_EQ(c.run.status, 255);
    EXPECT_NE(c.run.err.find("Failed to read IDF data: "), std::string::npos) << c.run.err;
    EXPECT_NE(c.run.err.find("IDF3_COMP_OUTLINE_DATA::readPlaceData(): invalid IDF file\n"
                             "* violation: X value is not numeric (PLACEMENT RECORD 3)\n"
                             "* line: '62,5 20 0 0 TOP PLACED'\n* file position: 208\n"),
              std::string::npos)
        << c.run.err;
    EXPECT_TRUE(c.text.empty());
}

TEST(Exports, PlaceholderOutlinesAreCounted) {
    // Without its library every placement of the board is drawn as the placeholder.
    TEMP_DIR dir;
    ASSERT_TRUE(WriteFileText(dir.File("b.emn"), ReadFileText(EXPORTS_DIR + "ccw_cutouts.emn")));
    idf_test::PROCESS_OPTIONS options;
    options.workDir = dir.Path();
    const PROCESS_RESULT r = RunProcess({SLABFORGE_BIN, "-f", "b.emn"}, options);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Scene: 2 components, 1 other outline, 2 drilled holes; 2 outlines "
                         "replaced by the placeholder\n"),
              std::string::npos)
        << r.err;
}

}  // namespace
