// Quirks of real board exports, each in a small fixture of its own, converted by the program
// end to end: exit status, the exact warnings, closed meshes, and the compact and expanded
// forms giving the same scene.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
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

// The name a board file's fixture goes by: its name without the extension.
std::string Stem(const std::string& aBoardFile) {
    return std::filesystem::path(aBoardFile).stem().string();
}

// Converts the board file aBoardFile (<name>.emn when it names no extension) with every file
// of the same name beside it (its library, whatever its extension), after aEdit has had its
// say on each file's text, inside a directory of its own.
CONVERSION Convert(const std::string& aBoardFile, std::vector<std::string> aArgs = {},
                   std::string (*aEdit)(const std::string&) = nullptr) {
    const std::string board =
        std::filesystem::path(aBoardFile).has_extension() ? aBoardFile : aBoardFile + ".emn";
    const std::string stem = Stem(board);
    TEMP_DIR dir;
    CONVERSION c;
    for (const auto& entry : std::filesystem::directory_iterator(EXPORTS_DIR)) {
        if (entry.path().stem().string() != stem) continue;
        std::string text = ReadFileText(entry.path().string());
        if (aEdit) text = aEdit(text);
        EXPECT_TRUE(WriteFileText(dir.File(entry.path().filename().string()), text));
    }
    EXPECT_TRUE(FileExists(dir.File(board))) << board;
    aArgs.insert(aArgs.begin(), {SLABFORGE_BIN, "-f", board});
    idf_test::PROCESS_OPTIONS options;
    options.workDir = dir.Path();
    c.run = RunProcess(aArgs, options);
    c.text = ReadFileText(dir.File(stem + ".wrl"));
    std::string error;
    if (!c.text.empty()) {
        EXPECT_TRUE(vrml_check::ParseSceneText(c.text, c.scene, error)) << error;
    }
    if (c.run.status == 0) {
        EXPECT_NE(c.run.err.find("Scene written to '" + dir.File(stem + ".wrl") + "'\n"),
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
    const char* fixture;  // the board file; <fixture>.emn when it names no extension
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
const std::string KEEPOUT_WARNING =
    "ROUTE_OUTLINE::readData(): \n* invalid outline: .ROUTE_KEEPOUT\n* WARNING: IDFv2 allows "
    "only TOP/BOTTOM/BOTH; layer was ";
const std::string MATCH_WARNING =
    "IDF3_COMP_OUTLINE_DATA::readPlaceData(): invalid IDF file\n* WARNING: no library outline "
    "for GeomName( ";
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
                    5},
        // Allegro's own names: the board file .bdf, its library .ldf.
        EXPORT_CASE{"allegro_pair.bdf",
                    {},
                    "Scene: 2 components, 0 other outlines, 1 drilled hole; 0 outlines replaced "
                    "by the placeholder",
                    3},
        // IDF 2.0 exporters: .brd and .lib.
        EXPORT_CASE{"idf2_pair.brd",
                    {},
                    "Scene: 2 components, 0 other outlines, 3 drilled holes; 0 outlines replaced "
                    "by the placeholder",
                    3},
        // .Emn goes with .Emp.
        EXPORT_CASE{"mixed_case.Emn",
                    {},
                    "Scene: 1 component, 0 other outlines, 0 drilled holes; 0 outlines replaced "
                    "by the placeholder",
                    2},
        // An export script that ends record 2 of both headers after the date.
        EXPORT_CASE{"header_without_version",
                    {"IDF3_BOARD::readLibHeader(): no Library File Version on the header (RECORD "
                     "2, FIELD 5); read as version 1\n* line: 'LIBRARY_FILE 3.0 "
                     "\"eagle_idf_export\" 2024/01/01.00:00:00'\n* file position: 8\n",
                     "IDF3_BOARD::readBrdHeader(): no Board File Version on the header (RECORD 2, "
                     "FIELD 5); read as version 1\n* line: 'BOARD_FILE 3.0 \"eagle_idf_export\" "
                     "2024/01/01.00:00:00'\n* file position: 8\n"},
                    "Scene: 1 component, 0 other outlines, 2 drilled holes; 0 outlines replaced "
                    "by the placeholder",
                    2},
        // Version 2 route keep-outs on ALL (as the format's own sample board has it) and
        // INNER: one warning each; BOTH is of the version and says nothing.
        EXPORT_CASE{"idf2_keepout_all.brd",
                    {KEEPOUT_WARNING + "'ALL'; read as written\n* line: 'ALL'\n* file position: "
                                       "194\n",
                     KEEPOUT_WARNING + "'INNER'; read as written\n* line: 'INNER'\n* file "
                                       "position: 292\n"},
                    "Scene: 1 component, 0 other outlines, 2 drilled holes; 0 outlines replaced "
                    "by the placeholder",
                    2},
        // Visula Expert writes the part number first; other pairs are swapped or carry a part
        // name of their own. Each pair is matched once; one outline is not in the library.
        EXPORT_CASE{"swapped_fields.brd",
                    {MATCH_WARNING + "827-3762-010 ), PartName( 8FP_28_MANUAL_0.058 ); matched by "
                                     "geometry name only, with geometry and part swapped: "
                                     "'8FP_28_MANUAL_0.058' '8FP_28_MANUAL_0.058'\n* line: "
                                     "'827-3762-010 8FP_28_MANUAL_0.058 U1'\n* file position: "
                                     "184\n",
                     MATCH_WARNING + "RC0805FR-0710KL ), PartName( RES0805 ); matched with "
                                     "geometry and part swapped: 'RES0805' 'RC0805FR-0710KL'\n"
                                     "* line: 'RC0805FR-0710KL RES0805 R1'\n* file position: "
                                     "294\n",
                     MATCH_WARNING + "CAP0603 ), PartName( GRM188R71H104 ); matched by geometry "
                                     "name only: 'CAP0603' 'C0603'\n* line: 'CAP0603 "
                                     "GRM188R71H104 C1'\n* file position: 341\n",
                     "IDF3_COMP_OUTLINE_DATA::readPlaceData(): MISSING OUTLINE\n* GeomName( "
                     "TP_PAD1 ), PartName( TESTPOINT )\n"},
                    "Scene: 5 components, 0 other outlines, 0 drilled holes; 1 outline replaced "
                    "by the placeholder",
                    6},
        // PADS: four connector pins 3.5 thou off the board edge, cut into it; a tooling hole
        // wholly off the board.
        EXPORT_CASE{"hole_on_edge",
                    {"* WARNING: 1 drilled hole lies wholly outside the board outline and is not "
                     "in the slab\n"},
                    "Scene: 1 component, 0 other outlines, 5 drilled holes; 0 outlines replaced "
                    "by the placeholder",
                    2}),
    [](const ::testing::TestParamInfo<EXPORT_CASE>& aInfo) { return Stem(aInfo.param.fixture); });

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

// The board of hole_on_edge with a field of 1000 vias: enough contours for the tiled fast path.
std::string WithViaField(const std::string& aText) {
    std::string vias;
    for (int i = 0; i < 1000; ++i)
        vias += "12.0 " + std::to_string(1000 + (i % 40) * 60) + " " +
                std::to_string(400 + (i / 40) * 60) + " PTH BOARD VIA ECAD\n";
    const size_t end = aText.find(".END_DRILLED_HOLES");
    return end == std::string::npos ? aText : aText.substr(0, end) + vias + aText.substr(end);
}

// The pins off the edge are cut into it: the slab's edge has a notch at each, as deep as the
// part of the hole on the board (20 - 3.5 thou); the tooling hole off the board leaves no mark.
// So it is in the three passes and in the fast path, and the count says so.
TEST(Exports, HolesAcrossTheEdgeAreNotchesInTheSlab) {
    for (const bool fast : {false, true}) {
        for (const char* form : {"", "-k"}) {
            SCOPED_TRACE(std::string(form) + (fast ? " fast path" : ""));
            std::vector<std::string> args;
            if (*form) args.push_back(form);
            const CONVERSION c = Convert("hole_on_edge", args, fast ? WithViaField : nullptr);
            ASSERT_EQ(c.run.status, 0) << c.run.err;
            EXPECT_EQ(CountOf(c.run.err, "large layer"), 0u) << c.run.err;
            EXPECT_EQ(CountOf(c.run.err, "* WARNING: 1 drilled hole lies wholly outside"), 1u)
                << c.run.err;
            EXPECT_EQ(CountOf(c.run.err, fast ? "1005 drilled holes" : "5 drilled holes;"), 1u)
                << c.run.err;
            ASSERT_GE(c.scene.shapes.size(), 1u);
            const Shape& slab = c.scene.shapes[0];
            const double depth = (20.0 - 3.5) * 0.0254;
            for (double pin : {1000.0, 1100.0, 1200.0, 1300.0}) {
                double deepest = 0.0;
                for (const vrml_check::Vec3& p : slab.points) {
                    if (std::fabs(p.y - pin * 0.0254) < 0.508 && p.x < 1.0)
                        deepest = std::max(deepest, p.x);
                }
                EXPECT_NEAR(deepest, depth, 0.01) << pin;
            }
            EXPECT_GE(vrml_check::GetBounds(slab).min.x, 0.0);
            std::string why;
            EXPECT_TRUE(vrml_check::IsClosedAndOriented(slab, &why)) << why;
        }
    }
}

// The tooling hole of hole_on_edge moved so far off the board that the layer refuses it.
std::string WithToolingHoleBeyondRange(const std::string& aText) {
    std::string text = aText;
    const size_t at = text.find("62.0 -100 1500");
    if (at != std::string::npos) text.replace(at, 14, "62.0 -1e30 1500");
    return text;
}

// A hole off the board that the layer also refuses is named twice, and subtracted once: the
// count stays that of the holes in the slab.
TEST(Exports, RefusedHoleOffTheBoardIsNotSubtractedTwice) {
    const CONVERSION c = Convert("hole_on_edge", {}, WithToolingHoleBeyondRange);
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    EXPECT_EQ(CountOf(c.run.err,
                      "Cannot cut the drilled hole of diameter 1.5748 at (-2.54e+28, "
                      "38.1)"),
              1u)
        << c.run.err;
    EXPECT_EQ(CountOf(c.run.err, "* WARNING: 1 drilled hole lies wholly outside"), 1u) << c.run.err;
    EXPECT_EQ(CountOf(c.run.err, "Scene: 1 component, 0 other outlines, 5 drilled holes;"), 1u)
        << c.run.err;
}

// A panel is refused from its header, before anything is said about its library.
TEST(Exports, PanelIsRefusedBeforeItsLibraryIsLookedFor) {
    const CONVERSION c = Convert("panel");
    EXPECT_EQ(c.run.status, 255);
    EXPECT_NE(c.run.err.find("IDF3_BOARD::readBrdHeader(): not a board file\n* PANEL_FILE is not "
                             "supported (expecting BOARD_FILE)"),
              std::string::npos)
        << c.run.err;
    EXPECT_EQ(CountOf(c.run.err, "no associated library file"), 0u) << c.run.err;
    EXPECT_TRUE(c.text.empty());
}

// Mechanical outlines without a single point: each placement says why it is left out.
TEST(Exports, OutlinesWithoutPointsSayWhyTheyAreLeftOut) {
    const CONVERSION c = Convert("empty_outlines");
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    for (int i = 1; i <= 5; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(
            CountOf(c.run.err, "Cannot convert outline 'M_FRAME" + n + "_MECH' of component 'M" +
                                   n + "' (no points); it is not written\n"),
            1u)
            << c.run.err;
    }
    EXPECT_EQ(CountOf(c.run.err, "Cannot"), 5u) << c.run.err;
    ASSERT_EQ(c.scene.shapes.size(), 2u);
    ExpectAllClosed(c.scene);
    EXPECT_NE(c.run.err.find("Scene: 1 component, 0 other outlines, 0 drilled holes; 0 outlines "
                             "replaced by the placeholder\n"),
              std::string::npos)
        << c.run.err;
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
