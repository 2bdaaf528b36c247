// The VRML scene writer: object names, the object map, titles, colours and the shapes written.

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "golden.h"
#include "idf_parser.h"
#include "slabforge.h"
#include "slabforge_format.h"
#include "slabforge_model.h"
#include "slabforge_scene.h"
#include "vrml_check.h"
#include "vrml_layer.h"
#include "wx_log_capture.h"

namespace {

// Checks the scene writer from the bottom up: titles first, then colour and name assignment, then
// single prisms, then whole boards. GetColor hands out an object from a table, and WriteTriangles
// turns that object and a tessellated layer into VRML text. The text is compared as a string and,
// in several tests, also parsed so that the geometry itself can be measured. Object names, the
// object map flag and the zero-height flag are global state, so the fixtures reset it around each
// test that depends on it. The last tests write the same board in two ways and require equal
// results.
const std::string GOLDEN_DIR = std::string(IDF_FIXTURES_DIR) + "/boards/golden/";

// A prism at the given precision, placed by a Transform when compact.
SHAPE_OPTIONS Prism(int aPrecision, bool aCompact) {
    SHAPE_OPTIONS options;
    options.precision = aPrecision;
    options.compact = aCompact;
    return options;
}

// The reset before each test makes names start again at OBJECTn0, which the literal names expected
// below rely on. The reset afterwards keeps a flag set by one test from reaching the next.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { ResetSceneGlobals(); }
    void TearDown() override { ResetSceneGlobals(); }

    // A tessellated counter-clockwise rectangle.
    static void MakeRectangle(VRML_LAYER& aLayer, double aW, double aH) {
        int c = aLayer.StartContour(false);
        aLayer.AddVertex(c, 0.0, 0.0);
        aLayer.AddVertex(c, aW, 0.0);
        aLayer.AddVertex(c, aW, aH);
        aLayer.AddVertex(c, 0.0, aH);
        // A fatal assertion in a helper returns from the helper only. The calling test carries on
        // with an untessellated layer, so look at this failure before any later one.
        ASSERT_TRUE(aLayer.Tesselate(nullptr, false)) << aLayer.GetError();
    }

    // WriteTriangles emits only nodes, so the header line the parser needs is put in front here. A
    // parse failure is recorded without stopping the test, and whatever was read so far is
    // returned.
    static vrml_check::Scene Parse(const std::string& aShapeText) {
        vrml_check::Scene scene;
        std::string error;
        EXPECT_TRUE(vrml_check::ParseSceneText("#VRML V2.0 utf8\n" + aShapeText, scene, error))
            << error << "\n"
            << aShapeText;
        return scene;
    }

    idf_test::WX_LOG_CAPTURE log;
};

struct TITLE_CASE {
    const char* label;
    std::string boardName;
    std::string title;
};

class SceneTitleTest : public ::testing::TestWithParam<TITLE_CASE> {};

TEST_P(SceneTitleTest, Title) {
    EXPECT_EQ(SceneTitle(GetParam().boardName), GetParam().title);
}

// The byte cases, worked out: E4 is a-umlaut in Latin-1 and becomes C3 A4. ED B2 80 would decode
// to the surrogate U+DC80, and F7 BF BF BF to 1FFFFF, above the limit of 10FFFF. Each whole
// sequence gives one U+FFFD (EF BF BD), not one per byte.
INSTANTIATE_TEST_SUITE_P(
    Names, SceneTitleTest,
    ::testing::Values(
        TITLE_CASE{"SpacesSlashesColons", "my board/rev2:final", "my_board_rev2_final"},
        TITLE_CASE{"Empty", "", "BoardWithNoName"},
        TITLE_CASE{"QuoteAndBackslashEscaped", "a\"b\\c", "a\\\"b\\\\c"},
        TITLE_CASE{"Utf8Untouched", "pl\xC3\xA4tine", "pl\xC3\xA4tine"},
        TITLE_CASE{"OtherPunctuationKept", "x#1?(2).b-c", "x#1?(2).b-c"},
        // The scene is declared utf8: a Latin-1 name is converted, not copied.
        TITLE_CASE{"Latin1MadeUtf8", "pl\xE4tine 1", "pl\xC3\xA4tine_1"},
        // Nothing UTF-8 may hold reaches a file declared utf8.
        TITLE_CASE{"SurrogateReplaced", "b\xED\xB2\x80rd", "b\xEF\xBF\xBDrd"},
        TITLE_CASE{"BeyondLastCodePointReplaced", "b\xF7\xBF\xBF\xBF", "b\xEF\xBF\xBD"}),
    [](const ::testing::TestParamInfo<TITLE_CASE>& aInfo) { return aInfo.param.label; });

// The three vectors run in parallel: entry i holds the colour and name expected from the i-th
// call. They must be equally long, because the loop is bounded by keys alone.
struct COLOR_CASE {
    const char* label;
    std::vector<std::string> keys;
    std::vector<int> colors;
    std::vector<std::string> names;
};

// Deriving from SceneTest as well brings in the reset, without which the second case would no
// longer start at OBJECTn0.
class GetColorTest : public SceneTest, public ::testing::WithParamInterface<COLOR_CASE> {};

TEST_P(GetColorTest, ColoursAndNames) {
    const COLOR_CASE& c = GetParam();
    OUTLINE_TABLE table;
    int counter = 0;  // below 2: starts the cycle at 2
    for (size_t i = 0; i < c.keys.size(); ++i) {
        OUTLINE_OBJECT* obj = GetColor(table, counter, c.keys[i]);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->colorIndex, c.colors[i]) << "key " << i;
        EXPECT_EQ(obj->name, c.names[i]) << "key " << i;
        // Looking an object up does not mark it as written; WriteTriangles sets the flag once the
        // shape is out.
        EXPECT_FALSE(obj->defined);
    }
}

// Ordinary keys cycle through colours 2 to 6, so the sixth key is back at 2. NOGEOM_NOPART takes
// colour 1 and leaves the cycle where it was, yet uses up a name: "a", NOGEOM_NOPART, "b" gives
// colours 2, 1, 3 and names 0, 1, 2.
INSTANTIATE_TEST_SUITE_P(
    Tables, GetColorTest,
    ::testing::Values(
        COLOR_CASE{"SixDistinctCycle",
                   {"a", "b", "c", "d", "e", "f"},
                   {2, 3, 4, 5, 6, 2},
                   {"OBJECTn0", "OBJECTn1", "OBJECTn2", "OBJECTn3", "OBJECTn4", "OBJECTn5"}},
        COLOR_CASE{"DefaultFirstIsRedAndKeepsCycle",
                   {"NOGEOM_NOPART", "a"},
                   {1, 2},
                   {"OBJECTn0", "OBJECTn1"}},
        COLOR_CASE{"DefaultSecond",
                   {"a", "NOGEOM_NOPART", "b"},
                   {2, 1, 3},
                   {"OBJECTn0", "OBJECTn1", "OBJECTn2"}},
        COLOR_CASE{"RepeatedKeyIsSameObject",
                   {"a", "b", "a"},
                   {2, 3, 2},
                   {"OBJECTn0", "OBJECTn1", "OBJECTn0"}},
        COLOR_CASE{"KeysCompareExactly", {"a", "A"}, {2, 3}, {"OBJECTn0", "OBJECTn1"}}),
    [](const ::testing::TestParamInfo<COLOR_CASE>& aInfo) { return aInfo.param.label; });

// Names are numbered across all tables, while the colour follows the counter passed in. The same
// key in a second table is therefore a new object, OBJECTn1, but again has colour 2.
TEST_F(SceneTest, ObjectNamesAreUniqueAcrossTables) {
    OUTLINE_TABLE first;
    OUTLINE_TABLE second;
    int c1 = 2;
    int c2 = 2;
    EXPECT_EQ(GetColor(first, c1, "a")->name, "OBJECTn0");
    OUTLINE_OBJECT* other = GetColor(second, c2, "a");
    EXPECT_EQ(other->name, "OBJECTn1");
    EXPECT_EQ(other->colorIndex, 2);
}

TEST_F(SceneTest, ObjectMapPrintsEachNewKeyOnceToStandardOutput) {
    showObjectMap = true;
    OUTLINE_TABLE table;
    int counter = 2;
    testing::internal::CaptureStdout();
    GetColor(table, counter, "key");
    GetColor(table, counter, "key");
    GetColor(table, counter, "other");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "* OBJECTn0 = 'key'\n* OBJECTn1 = 'other'\n");
    EXPECT_TRUE(log.messages.empty());
}

TEST_F(SceneTest, ObjectMapIsQuietByDefault) {
    OUTLINE_TABLE table;
    int counter = 2;
    testing::internal::CaptureStdout();
    GetColor(table, counter, "key");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(log.messages.empty());
}

TEST_F(SceneTest, MissingObjectOrLayerWritesNothing) {
    VRML_LAYER layer;
    OUTLINE_OBJECT obj;
    std::ostringstream out;
    EXPECT_FALSE(WriteTriangles(out, nullptr, &layer, 1, 0, Prism(5, false)));
    EXPECT_FALSE(WriteTriangles(out, &obj, nullptr, 1, 0, Prism(5, false)));
    EXPECT_EQ(out.str(), "");
}

TEST_F(SceneTest, PlainShapeMatchesGolden) {
    VRML_LAYER layer;
    MakeRectangle(layer, 10.0, 5.0);
    OUTLINE_OBJECT board;  // colour row 0, no name: no placement
    std::ostringstream out;
    // Top and bottom are absolute heights, top first: 0.8 and -0.8 make a prism 1.6 tall, with a
    // volume of 10 x 5 x 1.6 = 80.
    ASSERT_TRUE(WriteTriangles(out, &board, &layer, 0.8, -0.8, Prism(5, false)));
    EXPECT_TRUE(idf_test::MatchesGolden(GOLDEN_DIR + "shape_plain_rectangle.wrl", out.str()));
    EXPECT_TRUE(board.defined);
    EXPECT_TRUE(log.messages.empty()) << log.All();

    vrml_check::Scene scene = Parse(out.str());
    ASSERT_EQ(scene.shapes.size(), 1u);
    // The golden text only shows that the output has not changed; this shows that the triangles
    // enclose a solid with consistent winding.
    EXPECT_TRUE(vrml_check::IsClosedAndOriented(scene.shapes[0]));
    EXPECT_NEAR(vrml_check::Volume(scene.shapes[0]), 10.0 * 5.0 * 1.6, 1e-9);
}

TEST_F(SceneTest, CompactFirstInstanceIsDefinedInsidePlacement) {
    VRML_LAYER layer;
    MakeRectangle(layer, 2.0, 1.0);
    OUTLINE_TABLE table;
    int counter = 2;
    OUTLINE_OBJECT* obj = GetColor(table, counter, "geom_part");
    obj->tx = 10.0;
    obj->ty = 20.0;
    obj->tz = 0.5;
    // Radians: pi / 2 is printed as 1.57080.
    obj->rotation = M_PI / 2.0;
    std::ostringstream out;
    ASSERT_TRUE(WriteTriangles(out, obj, &layer, 2.8, 0.8, Prism(5, true)));
    const std::string text = out.str();
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" test.
    EXPECT_EQ(text.rfind("Transform {\n"
                         "translation 10.00000 20.00000 0.50000\n"
                         "rotation 0 0 1 1.57080\n"
                         "children [\n"
                         "DEF OBJECTn0 Transform {\n"
                         "children [\n"
                         "Group {\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("diffuseColor 0.659 0.000 0.463\n"), std::string::npos);
    // The placement adds one level of brackets.
    const std::string closing = "\n]\n}\n}\n]\n}\n]\n}\n]\n}\n";
    ASSERT_GE(text.size(), closing.size());
    EXPECT_EQ(text.substr(text.size() - closing.size()), closing);

    vrml_check::Scene scene = Parse(text);
    ASSERT_EQ(scene.shapes.size(), 1u);
    vrml_check::Bounds b = vrml_check::GetBounds(scene.shapes[0]);
    // Local (0..2, 0..1) turned by 90 degrees and moved to (10, 20): x 9..10, y 20..22.
    EXPECT_NEAR(b.min.x, 9.0, 1e-5);
    // The printed angle 1.57080 is about 3.7e-6 too large, which shifts the corner 2 units from
    // the origin by about 7.3e-6. The tolerance of 1e-5 just covers that; a longer shape would
    // need a wider one.
    EXPECT_NEAR(b.max.x, 10.0, 1e-5);
    EXPECT_NEAR(b.min.y, 20.0, 1e-5);
    EXPECT_NEAR(b.max.y, 22.0, 1e-5);
    // Local heights 0.8 to 2.8 are raised by tz = 0.5.
    EXPECT_NEAR(b.min.z, 1.3, 1e-5);
    EXPECT_NEAR(b.max.z, 3.3, 1e-5);
}

TEST_F(SceneTest, CompactLaterInstanceIsUse) {
    // Left empty on purpose: once an object is defined, the compact form only refers to it by name
    // and needs no geometry.
    VRML_LAYER layer;
    OUTLINE_OBJECT obj;
    obj.name = "OBJECTn3";
    obj.defined = true;
    obj.tx = 1.0;
    obj.ty = 2.0;
    obj.tz = 3.0;
    std::ostringstream out;
    ASSERT_TRUE(WriteTriangles(out, &obj, &layer, 1, 0, Prism(5, true)));
    EXPECT_EQ(out.str(),
              "Transform {\n"
              "translation 1.00000 2.00000 3.00000\n"
              "rotation 0 0 1 0.00000\n"
              "children [\n"
              "USE OBJECTn3\n"
              "]\n"
              "}\n");
}

// A bottom part is turned over by pi about an axis lying in the board plane, which is the Y axis
// at rotation 0, and its z offset changes sign: 1 becomes -1.
TEST_F(SceneTest, CompactBottomInstanceIsHalfTurn) {
    VRML_LAYER layer;
    OUTLINE_OBJECT obj;
    obj.name = "OBJECTn0";
    obj.defined = true;
    obj.bottomSide = true;
    obj.tz = 1.0;
    std::ostringstream out;
    ASSERT_TRUE(WriteTriangles(out, &obj, &layer, 1, 0, Prism(5, true)));
    EXPECT_NE(out.str().find("translation 0.00000 0.00000 -1.00000\n"
                             "rotation 0.00000 1.00000 0 3.14159\n"),
              std::string::npos)
        << out.str();
}

TEST_F(SceneTest, PlacementUsesBoardPrecision) {
    VRML_LAYER layer;
    OUTLINE_OBJECT obj;
    obj.name = "OBJECTn0";
    obj.defined = true;
    obj.tx = 0.125;
    std::ostringstream out;
    WriteTriangles(out, &obj, &layer, 1, 0, Prism(8, true));
    EXPECT_NE(out.str().find("translation 0.12500000 0.00000000 0.00000000\n"), std::string::npos);
    // The rotation angle keeps five digits whatever the precision.
    EXPECT_NE(out.str().find("rotation 0 0 1 0.00000\n"), std::string::npos);
}

// The zero-height marker is the builders' business (both forms alike); the writer itself
// refuses a prism whose top is not above its bottom, in either form.
TEST_F(SceneTest, TopNotAboveBottomHasEmptyListsInBothForms) {
    for (bool compact : {true, false}) {
        SCOPED_TRACE(compact ? "compact" : "expanded");
        // The capture lasts for the whole test, so the first pass's message must go or the count
        // of one below would fail on the second.
        log.messages.clear();
        VRML_LAYER layer;
        MakeRectangle(layer, 1.0, 1.0);
        OUTLINE_OBJECT obj;
        obj.name = "OBJECTn7";
        obj.colorIndex = 2;
        std::ostringstream out;
        // Equal heights already count as "not above". The call still returns true: a bad prism is
        // logged and written as an empty shape, which keeps the file readable.
        ASSERT_TRUE(WriteTriangles(out, &obj, &layer, 0.8, 0.8, Prism(5, compact)));
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_EQ(log.messages[0],
                  "Errors writing 3D vertices to OBJECTn7\nWrite3DVertices(): top <= bottom");
        EXPECT_EQ(obj.colorIndex, 2);
        EXPECT_NE(out.str().find("point [\n\n]\n}\ncoordIndex [\n\n]\n"), std::string::npos)
            << out.str();
        vrml_check::Scene scene = Parse(out.str());
        ASSERT_EQ(scene.shapes.size(), 1u);
        EXPECT_EQ(vrml_check::TriangleCount(scene.shapes[0]), 0u);
    }
}

TEST_F(SceneTest, FailedTessellationLeavesBothListsEmpty) {
    // The object has no name either, hence the blank just before the line break in the expected
    // message.
    VRML_LAYER layer;  // nothing added: no result to write
    OUTLINE_OBJECT obj;
    std::ostringstream out;
    ASSERT_TRUE(WriteTriangles(out, &obj, &layer, 1, 0, Prism(5, false)));
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0],
              "Errors writing 3D vertices to \nWrite3DVertices(): insufficient vertices");
    EXPECT_NE(out.str().find("point [\n\n]\n}\ncoordIndex [\n\n]\n"), std::string::npos);
    // Called for the check inside it; the scene is not used.
    Parse(out.str());
}

TEST_F(SceneTest, FailedStreamIsReported) {
    VRML_LAYER layer;
    MakeRectangle(layer, 1.0, 1.0);
    OUTLINE_OBJECT obj;
    std::ostringstream out;
    // A broken stream makes the call return false, unlike bad geometry, which is logged and
    // returns true.
    out.setstate(std::ios::badbit);
    EXPECT_FALSE(WriteTriangles(out, &obj, &layer, 1, 0, Prism(5, false)));
}

// One board and the options for writing it, applied alike to both ways of writing.
struct BOARD_STEPS_CASE {
    const char* label;
    const char* board;  // under the source tree
    bool compact;
    bool hideZeroHeight;
};

// The steps that take the board model build the one scene and write through the VRML
// writer's steps: the same file, object map and counts as the scene written whole.
class BoardStepsTest : public SceneTest, public ::testing::WithParamInterface<BOARD_STEPS_CASE> {
protected:
    // What the run prints on standard output (the -m map) while aWrite runs.
    template <typename WRITE>
    static std::string Printed(WRITE aWrite) {
        // Swapping the buffer catches only what goes through std::cout. The old buffer must be put
        // back before this local stream is destroyed, or std::cout would be left pointing at a
        // dead one.
        std::ostringstream printed;
        std::streambuf* saved = std::cout.rdbuf(printed.rdbuf());
        aWrite();
        std::cout.rdbuf(saved);
        return printed.str();
    }
};

TEST_P(BoardStepsTest, WriteWhatTheSceneWriterWrites) {
    const BOARD_STEPS_CASE& c = GetParam();
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    ASSERT_TRUE(board.ReadFile(std::string(IDF_SOURCE_DIR) + "/" + c.board)) << board.GetError();

    std::ostringstream byBoard;
    SCENE_SUMMARY boardSummary;
    // The step functions read this setting from the global; the scene route below gets the same
    // value as an argument.
    hideZeroHeight = c.hideZeroHeight;
    showObjectMap = true;
    const std::string boardMap = Printed([&] {
        WriteSceneHeader(board, byBoard);
        MakeBoard(board, byBoard, &boardSummary);
        MakeComponentShapes(board, byBoard, c.compact, &boardSummary);
        MakeOtherShapes(board, byBoard, &boardSummary);
        // The steps leave the scene's outermost brackets open, so the caller closes them after the
        // last one.
        byBoard << "]\n}\n";
    });

    // Starts the names at OBJECTn0 again, as the first run did; otherwise the text and the map
    // would differ in every name. The map flag has to be set again after it.
    ResetSceneGlobals();
    showObjectMap = true;
    std::ostringstream byScene;
    SCENE_SUMMARY sceneSummary;
    WRITE_OPTIONS options;
    options.compact = c.compact;
    const std::string sceneMap = Printed([&] {
        WriteVrmlScene(BuildSceneModel(board, c.hideZeroHeight), options, byScene, sceneSummary);
    });

    EXPECT_EQ(byBoard.str(), byScene.str());
    // Two empty maps would also compare equal, so this makes sure there was something to compare.
    // The component count at the end does the same for the summaries.
    EXPECT_FALSE(sceneMap.empty());
    EXPECT_EQ(boardMap, sceneMap);
    EXPECT_EQ(boardSummary.components, sceneSummary.components);
    EXPECT_EQ(boardSummary.others, sceneSummary.others);
    EXPECT_EQ(boardSummary.holes, sceneSummary.holes);
    EXPECT_EQ(boardSummary.placeholders, sceneSummary.placeholders);
    EXPECT_GT(sceneSummary.components, 0u);
}

// The zero-height board is run both with its markers kept and with them hidden, once in each form,
// so the two routes must agree on that setting too.
INSTANTIATE_TEST_SUITE_P(
    Boards, BoardStepsTest,
    ::testing::Values(BOARD_STEPS_CASE{"DemoCompact", "examples/demo.emn", true, false},
                      BOARD_STEPS_CASE{"DemoExpanded", "examples/demo.emn", false, false},
                      BOARD_STEPS_CASE{"ZeroHeightMarked",
                                       "tests/fixtures/exports/zero_height_part.emn", true, false},
                      BOARD_STEPS_CASE{"ZeroHeightHidden",
                                       "tests/fixtures/exports/zero_height_part.emn", false, true}),
    [](const ::testing::TestParamInfo<BOARD_STEPS_CASE>& aInfo) { return aInfo.param.label; });

}  // namespace
