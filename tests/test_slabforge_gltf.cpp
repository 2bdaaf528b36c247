// The GLB writer: its container and JSON pieces, and the document it makes of a board, read
// back through tinygltf and compared with a golden file.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gltf_check.h"
#include "golden.h"
#include "idf_helpers.h"
#include "idf_parser.h"
#include "idf_version.h"
#include "run_process.h"
#include "slabforge.h"
#include "slabforge_format.h"
#include "slabforge_gltf.h"
#include "slabforge_model.h"
#include "vrml_layer.h"
#include "wx_log_capture.h"

namespace {

const std::string GOLDEN_DIR = std::string(IDF_FIXTURES_DIR) + "/boards/golden/";

// Reads four bytes as little-endian, starting from the highest one: 2C 00 00 00 gives 44. The cast
// to unsigned char keeps bytes from 0x80 up from being sign-extended into the higher bits. The
// caller must make sure that aAt + 3 is inside the string.
std::uint32_t U32(const std::string& aBytes, std::size_t aAt) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(aBytes[aAt + i]);
    return v;
}

TEST(GlbContainer, HeaderChunksAndPadding) {
    std::ostringstream out;
    // The two blocks end up back to back in a single BIN chunk, which is why one length of 8 is
    // expected for both.
    const std::vector<std::vector<char>> binary = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    ASSERT_TRUE(WriteGlbContainer("{\"a\":1}", binary, out));
    const std::string bytes = out.str();
    // 12 header + 8 + 8 (7 padded with a space) + 8 + 8 binary.
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "glTF");
    EXPECT_EQ(U32(bytes, 4), 2u);
    EXPECT_EQ(U32(bytes, 8), 44u);
    // The chunk length includes the padding: 7 characters of JSON count as 8.
    EXPECT_EQ(U32(bytes, 12), 8u);
    EXPECT_EQ(bytes.substr(16, 4), "JSON");
    EXPECT_EQ(bytes.substr(20, 8), "{\"a\":1} ");
    EXPECT_EQ(U32(bytes, 28), 8u);
    // The explicit length keeps the closing NUL of the chunk type, where a plain literal would end
    // after three characters.
    EXPECT_EQ(bytes.substr(32, 4), std::string("BIN\0", 4));
    EXPECT_EQ(bytes.substr(36), std::string("\1\2\3\4\5\6\7\x08", 8));
}

TEST(GlbContainer, NoBinaryChunkWithoutData) {
    std::ostringstream out;
    ASSERT_TRUE(WriteGlbContainer("{}", {}, out));
    // 12 bytes of header, 8 of chunk header and 4 of JSON, as "{}" is filled up with two spaces.
    // An empty block list leaves out the BIN chunk altogether rather than writing one of length 0.
    EXPECT_EQ(out.str().size(), 24u);
    EXPECT_EQ(U32(out.str(), 8), 24u);
    EXPECT_EQ(out.str().substr(20), "{}  ");
}

TEST(GlbContainer, UnpaddedBinaryIsRefused) {
    std::ostringstream out;
    EXPECT_FALSE(WriteGlbContainer("{}", {{1, 2, 3}}, out));
    // The block sizes are checked before the header goes out, so a refusal leaves the stream
    // untouched.
    EXPECT_TRUE(out.str().empty());
}

struct JSON_CASE {
    const char* label;
    std::string text;
    std::string json;
};

class JsonText : public ::testing::TestWithParam<JSON_CASE> {};

TEST_P(JsonText, IsEscaped) {
    EXPECT_EQ(JsonString(GetParam().text), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonText,
    ::testing::Values(JSON_CASE{"Plain", "U1", "\"U1\""},
                      JSON_CASE{"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
                      JSON_CASE{"ControlCharacters", std::string("a\tb\nc\x01", 6),
                                "\"a\\u0009b\\u000ac\\u0001\""},
                      JSON_CASE{"Utf8KeptAsIs", "R\xc3\xa9sistance", "\"R\xc3\xa9sistance\""}),
    [](const ::testing::TestParamInfo<JSON_CASE>& aInfo) { return aInfo.param.label; });

TEST(JsonNumbers, ShortestFiniteForms) {
    EXPECT_EQ(JsonNumber(0.1), "0.1");
    EXPECT_EQ(JsonNumber(-0.0), "0");
    EXPECT_EQ(JsonNumber(1.0), "1");
    EXPECT_EQ(JsonNumber(1e-7), "1e-07");
    // JSON has no way to write NaN or infinity, so both become 0 and the document stays parseable.
    EXPECT_EQ(JsonNumber(std::numeric_limits<double>::quiet_NaN()), "0");
    EXPECT_EQ(JsonNumber(std::numeric_limits<double>::infinity()), "0");
    // Short forms must not lose precision: the text has to read back as exactly the same double.
    EXPECT_EQ(std::stod(JsonNumber(0.016666666666666666)), 0.016666666666666666);
}

TEST(OutputFormats, ChosenByExtensionInAnyCase) {
    // Each successful call expects the format that f doesn't hold yet, so a call that left f alone
    // would fail the test.
    OUTPUT_FORMAT f = OUTPUT_FORMAT::VRML;
    EXPECT_TRUE(FormatForExtension("glb", f));
    EXPECT_EQ(f, OUTPUT_FORMAT::GLB);
    EXPECT_TRUE(FormatForExtension("Wrl", f));
    EXPECT_EQ(f, OUTPUT_FORMAT::VRML);
    EXPECT_TRUE(FormatForExtension("GLB", f));
    EXPECT_EQ(f, OUTPUT_FORMAT::GLB);
    // Apart from case the whole extension must match: a trailing space or an extra letter is
    // enough to refuse it.
    for (const char* other : {"", "gltf", "stl", "wrl ", "glbx"})
        EXPECT_FALSE(FormatForExtension(other, f)) << other;
}

// The demo board written by the writer itself, read back by tinygltf.
class DemoDocument : public ::testing::TestWithParam<bool> {
protected:
    // Runs the whole path from board file to scene model to GLB bytes, then has them parsed back
    // from a temporary file. A failed ASSERT in here makes gtest skip the test body, so the tests
    // can rely on a filled scene.
    void SetUp() override {
        idf_test::WX_LOG_CAPTURE log;
        IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
        ASSERT_TRUE(board.ReadFile(std::string(IDF_SOURCE_DIR) + "/examples/demo.emn"));
        board.SetUserScale(1.0);
        board.SetUserPrecision(5);
        const SCENE_MODEL model = BuildSceneModel(board, false);
        prototypes = model.prototypes.size();
        WRITE_OPTIONS options;
        options.compact = GetParam();
        options.rootName = "demo.emn";
        std::ostringstream out;
        SCENE_SUMMARY summary;
        ASSERT_TRUE(WriteGlbScene(model, options, out, summary));
        bytes = out.str();
        ASSERT_TRUE(idf_test::WriteFileText(dir.File("demo.glb"), bytes));
        std::string error;
        ASSERT_TRUE(gltf_check::ReadGlbFile(dir.File("demo.glb"), scene, error)) << error;
    }

    idf_test::TEMP_DIR dir;
    std::string bytes;
    gltf_check::Scene scene;
    // Kept from the model, which is gone after SetUp, to work out the expected number of meshes.
    std::size_t prototypes = 0;
};

// The parameter is the compact option: true compares with demo.glb, false with demo_k.glb.
TEST_P(DemoDocument, MatchesGoldenFile) {
    EXPECT_TRUE(
        idf_test::MatchesGolden(GOLDEN_DIR + (GetParam() ? "demo.glb" : "demo_k.glb"), bytes));
}

TEST_P(DemoDocument, NamedNodesWithTheirPartsAndNoMirroring) {
    EXPECT_EQ(scene.generator, std::string("slabforge ") + IDFTOOLS_VERSION);
    EXPECT_EQ(scene.rootName, "demo.emn");
    // The board, 12 components and one other outline, in that order; the loop below relies on it.
    ASSERT_EQ(scene.nodes.size(), 14u);
    EXPECT_EQ(scene.nodes.front().name, "board");
    EXPECT_EQ(scene.nodes.back().name, "OTHER_0");
    EXPECT_EQ(scene.nodes.back().extras["side"], "TOP");

    std::set<std::string> sides;
    // Leaves out the first and last node, which are not components and lack these properties.
    // Writing i + 1 < size avoids the unsigned wrap of size - 1.
    for (std::size_t i = 1; i + 1 < scene.nodes.size(); ++i) {
        gltf_check::Node n = scene.nodes[i];
        // rfind with position 0 can match only at the start, so this tests for the prefix "U".
        EXPECT_EQ(n.name.rfind("U", 0), 0u) << n.name;
        EXPECT_FALSE(n.extras["part"].empty()) << n.name;
        EXPECT_FALSE(n.extras["package"].empty()) << n.name;
        EXPECT_EQ(n.extras["placement"], "PLACED") << n.name;
        EXPECT_GT(std::stod(n.extras["height"]), 0.0) << n.name;
        sides.insert(n.extras["side"]);
        // Bottom-side parts have meshes of their own side: only turns and moves.
        EXPECT_FALSE(n.scaled) << n.name;
        // glTF stores a rotation as the quaternion x, y, z, w. With x and z at 0 the part turns
        // only about Y, the up axis of glTF; any other value would tilt it out of the board's
        // plane.
        if (!n.rotation.empty()) {
            ASSERT_EQ(n.rotation.size(), 4u);
            EXPECT_EQ(n.rotation[0], 0.0);
            EXPECT_EQ(n.rotation[2], 0.0);
        }
        // In the expanded form the placement is already in each mesh's vertices, so a transform on
        // the node would apply it twice.
        if (!GetParam()) {
            EXPECT_TRUE(n.translation.empty()) << n.name;
            EXPECT_TRUE(n.rotation.empty()) << n.name;
        }
    }
    // Both sides must occur, or the check against mirrored nodes would say nothing about bottom
    // parts.
    EXPECT_EQ(sides, (std::set<std::string>{"TOP", "BOTTOM"}));

    // Compact: one mesh per outline and side (the glTF DEF/USE); expanded: one per node.
    const std::size_t meshes = GetParam() ? prototypes + 2 : scene.nodes.size();
    // The 2 stands for the slab and OTHER_0, which have no prototype.
    EXPECT_EQ(scene.meshCount, meshes);
}

INSTANTIATE_TEST_SUITE_P(Forms, DemoDocument, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& aInfo) {
                             return std::string(aInfo.param ? "Compact" : "Expanded");
                         });

}  // namespace

namespace {

// A slab of 50 x 50 holes: too many vertices for 16-bit indices in one part.
TEST(SplitPrism, EveryTriangleOnceInPartsOf16BitIndices) {
    VRML_LAYER layer;
    const int outline = layer.StartContour(false);
    for (auto [x, y] : {std::pair{0.0, 0.0}, {300.0, 0.0}, {300.0, 200.0}, {0.0, 200.0}})
        ASSERT_TRUE(layer.AddVertex(outline, x, y));
    // Centres run from 5 to 289.2 in x and from 5 to 191.2 in y. With radius 0.6 the gaps are 4.6
    // and 2.6, so the holes touch neither each other nor the outline.
    for (int i = 0; i < 50; ++i)
        for (int j = 0; j < 50; ++j)
            ASSERT_TRUE(layer.AddCircle(5.0 + i * 5.8, 5.0 + j * 3.8, 0.6, true, false));
    ASSERT_TRUE(layer.Tesselate(nullptr, false)) << layer.GetError();

    std::vector<const LAYER_VERTEX*> points;
    ASSERT_TRUE(layer.GetOutputPoints(points));
    const std::size_t n = points.size();
    // The prism uses each point twice, on its upper and lower face. This confirms that the slab
    // really is too big for one part, without which the split would go untested.
    ASSERT_GT(2 * n, 65535u);

    // A multiset, so that a triangle written twice is noticed. The triples keep their order, so a
    // changed winding counts as a difference too.
    std::multiset<std::array<std::uint32_t, 3>> expected;
    layer.ForEachPrismTriangle(false, [&](int a, int b, int c) {
        expected.insert({std::uint32_t(a), std::uint32_t(b), std::uint32_t(c)});
    });
    ASSERT_EQ(expected.size(), layer.CountPrismTriangles(false));

    const std::vector<GLTF_PRIMITIVE> parts = SplitPrism(layer, points);
    ASSERT_GT(parts.size(), 1u);
    std::multiset<std::array<std::uint32_t, 3>> found;
    std::size_t vertices = 0;
    for (const GLTF_PRIMITIVE& part : parts) {
        // With 65535 vertices the highest index is 65534; glTF reserves 65535 in 16-bit indices
        // for primitive restart.
        EXPECT_LE(part.vertices.size(), 65535u);
        EXPECT_EQ(std::set<std::uint32_t>(part.vertices.begin(), part.vertices.end()).size(),
                  part.vertices.size());
        ASSERT_EQ(part.indices.size() % 3, 0u);
        for (std::size_t i = 0; i < part.indices.size(); i += 3) {
            std::array<std::uint32_t, 3> t;
            for (int k = 0; k < 3; ++k) {
                // Must come before the next line, which uses the index to look up the vertex.
                ASSERT_LT(part.indices[i + k], part.vertices.size());
                // Indices count within the part, and its vertex list leads back to the numbers of
                // the whole prism, which the expected triples use.
                t[k] = part.vertices[part.indices[i + k]];
            }
            found.insert(t);
        }
        vertices += part.vertices.size();
    }
    EXPECT_EQ(found, expected);
    // Only the cells' borders are repeated.
    EXPECT_LT(vertices, 2 * n * 105 / 100);
}

}  // namespace

namespace {

// Names from the board file reach the JSON as valid UTF-8 whatever the file's encoding.
TEST(GlbNames, Latin1DesignatorsBecomeUtf8) {
    idf_test::TEMP_DIR dir;
    // The bytes F6 and E9 are Latin-1 letters and not valid UTF-8 where they stand. The designator
    // also holds a quote, so it needs both conversion and escaping.
    const std::string board =
        ".HEADER\nBOARD_FILE 3.0 \"t\" 2026/12/20.00:00:00 1\n\"B\xf6rd\" MM\n.END_HEADER\n"
        ".BOARD_OUTLINE ECAD\n1.6\n0 0 0 0\n0 10 0 0\n0 10 10 0\n0 0 10 0\n0 0 0 0\n"
        ".END_BOARD_OUTLINE\n.PLACEMENT\n\"g\xe9o\" \"p\" R\xe9\"1\n1 1 0 0 TOP PLACED\n"
        ".END_PLACEMENT\n";
    const std::string library =
        ".HEADER\nLIBRARY_FILE 3.0 \"t\" 2026/12/20.00:00:00 1\n.END_HEADER\n"
        ".ELECTRICAL\n\"g\xe9o\" \"p\" MM 1.0\n0 0 0 0\n0 1 0 0\n0 1 1 0\n0 0 0 0\n"
        ".END_ELECTRICAL\n";
    ASSERT_TRUE(idf_test::WriteFileText(dir.File("b.emn"), board));
    // The library shares the board's base name and directory, as ReadFile is given only the path
    // of the .emn file.
    ASSERT_TRUE(idf_test::WriteFileText(dir.File("b.emp"), library));

    idf_test::WX_LOG_CAPTURE log;
    IDF3_BOARD model(IDF3::CAD_ELECTRICAL);
    ASSERT_TRUE(model.ReadFile(dir.File("b.emn"))) << model.GetError();
    model.SetUserScale(1.0);
    WRITE_OPTIONS options;
    options.rootName = "b\xe9.emn";
    std::ostringstream out;
    SCENE_SUMMARY summary;
    ASSERT_TRUE(WriteGlbScene(BuildSceneModel(model, false), options, out, summary));
    const std::string bytes = out.str();
    // The JSON begins after the 12-byte file header and its own 8-byte chunk header; its length is
    // stored at offset 12.
    const std::string json = bytes.substr(20, U32(bytes, 12));
    EXPECT_NE(json.find("\"B\xc3\xb6rd\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"R\xc3\xa9\\\"1\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"package\":\"g\xc3\xa9o\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"b\xc3\xa9.emn\""), std::string::npos) << json;
    // In UTF-8 the letter is C3 A9, so a remaining E9 would be a byte copied without conversion.
    EXPECT_EQ(json.find('\xe9'), std::string::npos);
}

}  // namespace
