// Binary glTF scenes judged by readers we did not write: the Khronos validator, three.js's
// GLTFLoader in headless Chromium and tinygltf, each side by side with the VRML scene of the
// same board and options (the demo board, every board fixture and a bench board).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gltf_check.h"
#include "idf_version.h"
#include "run_process.h"
#include "vrml_check.h"

namespace {

using idf_test::PROCESS_OPTIONS;
using idf_test::PROCESS_RESULT;
using idf_test::RunProcess;
using idf_test::TEMP_DIR;

const std::string SOURCE = IDF_SOURCE_DIR;
const std::string JUDGES = SOURCE + "/tests/js";

std::string FindOnPath(const std::string& aName) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        std::string candidate = (dir.empty() ? "." : dir) + "/" + aName;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// One line of JSON per file from the judges: the few fields the tests read, without a JSON
// library (the lines are flat apart from arrays of numbers and strings).
std::string JsonField(const std::string& aLine, const std::string& aKey) {
    const std::string key = "\"" + aKey + "\":";
    std::size_t at = aLine.find(key);
    if (at == std::string::npos) return "";
    at += key.size();
    std::size_t end = at;
    if (aLine[at] == '"') {
        for (end = at + 1; end < aLine.size() && aLine[end] != '"'; ++end)
            if (aLine[end] == '\\') ++end;
        return aLine.substr(at + 1, end - at - 1);
    }
    if (aLine[at] == '[') {
        int depth = 0;
        for (end = at; end < aLine.size(); ++end) {
            if (aLine[end] == '"') {
                for (++end; end < aLine.size() && aLine[end] != '"'; ++end)
                    if (aLine[end] == '\\') ++end;
            } else if (aLine[end] == '[') {
                ++depth;
            } else if (aLine[end] == ']' && --depth == 0) {
                break;
            }
        }
        return aLine.substr(at, end - at + 1);
    }
    while (end < aLine.size() && aLine[end] != ',' && aLine[end] != '}') ++end;
    return aLine.substr(at, end - at);
}

std::vector<double> JsonNumbers(const std::string& aArray) {
    std::vector<double> values;
    std::string text = aArray;
    for (char& c : text)
        if (c == '[' || c == ']' || c == ',') c = ' ';
    std::istringstream in(text);
    double v;
    while (in >> v) values.push_back(v);
    return values;
}

std::vector<std::string> JsonStrings(const std::string& aArray) {
    std::vector<std::string> values;
    for (std::size_t at = aArray.find('"'); at != std::string::npos;) {
        std::string s;
        std::size_t end = at + 1;
        for (; end < aArray.size() && aArray[end] != '"'; ++end) {
            if (aArray[end] == '\\') ++end;
            s += aArray[end];
        }
        values.push_back(s);
        at = aArray.find('"', end + 1);
    }
    return values;
}

std::map<std::string, std::string> LinesByFile(const std::string& aOut) {
    std::map<std::string, std::string> lines;
    std::istringstream in(aOut);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] == '{') lines[JsonField(line, "file")] = line;
    return lines;
}

// One board converted with the same options to both formats.
struct RUN {
    std::string label;
    std::string wrl;
    std::string glb;
    bool expanded = false;
    PROCESS_RESULT vrmlRun;
    PROCESS_RESULT glbRun;
};

// The boards: the demo, every board fixture, a bench board; compact and expanded.
class GltfBoards : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = std::make_unique<TEMP_DIR>();
        std::vector<std::pair<std::string, std::string>> boards;  // label, .emn path
        boards.push_back({"demo", SOURCE + "/examples/demo.emn"});
        for (const char* sub : {"exports", "regress"}) {
            const std::string from = std::string(IDF_FIXTURES_DIR) + "/" + sub;
            for (const std::string& name : idf_test::ListDir(from)) {
                if (name.size() > 4 && name.substr(name.size() - 4) == ".emn")
                    boards.push_back({std::string(sub) + "_" + name.substr(0, name.size() - 4),
                                      from + "/" + name});
            }
        }

        // A bench board: a thousand holes, a hundred components, both sides.
        const std::string benchDir = dir->File("bench_small");
        ::mkdir(benchDir.c_str(), 0755);
        PROCESS_RESULT gen =
            RunProcess({"/usr/bin/python3", SOURCE + "/bench/gen_board.py",
                        benchDir + "/bench_small", "--holes", "1000", "--comps", "100"});
        if (gen.status == 0) boards.push_back({"bench_small", benchDir + "/bench_small.emn"});

        for (const auto& board : boards) {
            // -m everywhere, so that the object map is compared too; -z and -d on the demo.
            std::vector<std::pair<std::string, std::vector<std::string>>> forms = {
                {"", {"-m"}}, {"_k", {"-m", "-k"}}};
            if (board.first == "demo") {
                forms.push_back({"_zd", {"-m", "-z", "-d"}});
                forms.push_back({"_quarter", {"-m", "-s", "0.25"}});
                forms.push_back({"_ten_k", {"-m", "-s", "10", "-k"}});
            }
            for (const auto& form : forms) {
                RUN run;
                run.label = board.first + form.first;
                run.expanded = form.first == "_k";
                const std::string work = dir->File(run.label);
                ::mkdir(work.c_str(), 0755);
                const std::string stem = board.second.substr(0, board.second.size() - 4);
                for (const char* ext : {".emn", ".emp"}) {
                    std::string text = idf_test::ReadFileText(stem + ext);
                    if (!text.empty()) idf_test::WriteFileText(work + "/board" + ext, text);
                }
                PROCESS_OPTIONS options;
                options.workDir = work;
                std::vector<std::string> args = {SLABFORGE_BIN, "-f", "board.emn"};
                args.insert(args.end(), form.second.begin(), form.second.end());
                run.vrmlRun = RunProcess(args, options);
                args.insert(args.end(), {"-o", run.label + ".glb"});
                run.glbRun = RunProcess(args, options);
                run.wrl = work + "/board.wrl";
                run.glb = work + "/" + run.label + ".glb";
                runs.push_back(std::move(run));
            }
        }
    }

    static void TearDownTestSuite() {
        runs.clear();
        dir.reset();
    }

    // The runs that wrote a scene.
    static std::vector<const RUN*> Written() {
        std::vector<const RUN*> written;
        for (const RUN& run : runs)
            if (run.vrmlRun.status == 0 && idf_test::FileExists(run.glb)) written.push_back(&run);
        return written;
    }

    static std::unique_ptr<TEMP_DIR> dir;
    static std::vector<RUN> runs;
};

std::unique_ptr<TEMP_DIR> GltfBoards::dir;
std::vector<RUN> GltfBoards::runs;

// Every message, its order and the exit status are those of the VRML run; only the file
// names differ.
TEST_F(GltfBoards, SameStatusAndMessagesAsTheVrmlRun) {
    ASSERT_GE(Written().size(), 20u);
    for (const RUN& run : runs) {
        EXPECT_EQ(run.glbRun.status, run.vrmlRun.status) << run.label << "\n" << run.glbRun.err;
        std::string log = run.glbRun.err;
        for (std::string from : {run.label + ".glb"}) {
            for (std::size_t at = log.find(from); at != std::string::npos;
                 at = log.find(from, at + 1))
                log.replace(at, from.size(), "board.wrl");
        }
        EXPECT_EQ(log, run.vrmlRun.err) << run.label;
        EXPECT_EQ(run.glbRun.out, run.vrmlRun.out) << run.label;
        // A failed run writes nothing.
        if (run.vrmlRun.status != 0) {
            EXPECT_FALSE(idf_test::FileExists(run.glb)) << run.label;
        }
    }
}

TEST_F(GltfBoards, KhronosValidatorFindsNoErrorsOrWarnings) {
    const std::string node = FindOnPath("node");
    ASSERT_FALSE(node.empty()) << "node is not on PATH (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(idf_test::FileExists(JUDGES + "/node_modules/gltf-validator/package.json"))
        << "the test judges are missing: make test installs them (npm ci in tests/js)";

    std::vector<std::string> args = {node, JUDGES + "/validate.mjs"};
    for (const RUN* run : Written()) args.push_back(run->glb);
    PROCESS_RESULT r = RunProcess(args);
    std::map<std::string, std::string> lines = LinesByFile(r.out);

    for (const RUN* run : Written()) {
        ASSERT_TRUE(lines.count(run->glb)) << run->label << "\n" << r.out << r.err;
        const std::string& line = lines[run->glb];
        EXPECT_EQ(JsonField(line, "errors"), "0") << run->label << ": " << line;
        EXPECT_EQ(JsonField(line, "warnings"), "0") << run->label << ": " << line;
        EXPECT_EQ(JsonField(line, "generator"), std::string("slabforge ") + IDFTOOLS_VERSION);
    }
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// three.js in a browser sees the shapes of the VRML scene, named, in the same place.
TEST_F(GltfBoards, ThreeJsInChromiumLoadsTheVrmlScenesShapes) {
    const std::string node = FindOnPath("node");
    ASSERT_FALSE(node.empty()) << "node is not on PATH (scripts/install-deps.sh installs it)";
    ASSERT_TRUE(idf_test::FileExists(JUDGES + "/node_modules/puppeteer-core/package.json"))
        << "the test judges are missing: make test installs them (npm ci in tests/js)";

    // Screenshots stay in the build tree, to be looked at.
    const std::string shots = "gltf-screenshots";
    std::vector<std::string> args = {node, JUDGES + "/render.mjs", shots};
    for (const RUN* run : Written()) args.push_back(run->glb);
    PROCESS_RESULT r = RunProcess(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::map<std::string, std::string> lines = LinesByFile(r.out);

    for (const RUN* run : Written()) {
        ASSERT_TRUE(lines.count(run->glb)) << run->label << "\n" << r.out << r.err;
        const std::string& line = lines[run->glb];
        SCOPED_TRACE(run->label + ": " + line.substr(0, 400));

        vrml_check::Scene vrml;
        std::string error;
        ASSERT_TRUE(vrml_check::ParseSceneFile(run->wrl, vrml, error)) << error;
        std::size_t drawn = 0;
        for (const vrml_check::Shape& shape : vrml.shapes)
            if (!shape.triangles.empty()) ++drawn;

        gltf_check::Scene gltf;
        ASSERT_TRUE(gltf_check::ReadGlbFile(run->glb, gltf, error)) << error;
        ASSERT_EQ(gltf.shapes.size(), drawn);
        // three.js makes a mesh of every primitive.
        std::size_t primitives = 0;
        for (std::size_t p : gltf.shapePrimitives) primitives += p;
        EXPECT_EQ(std::stoul(JsonField(line, "meshes")), primitives);
        std::size_t triangles = 0;
        for (const vrml_check::Shape& shape : vrml.shapes) triangles += shape.triangles.size();
        EXPECT_EQ(std::stoul(JsonField(line, "triangles")), triangles);
        // The root and each of its children.
        EXPECT_EQ(std::stoul(JsonField(line, "nodes")), gltf.nodes.size() + 1);

        std::vector<std::string> names = JsonStrings(JsonField(line, "names"));
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names[0], "board.emn");
        std::vector<std::string> expected = {"board.emn"};
        for (const gltf_check::Node& n : gltf.nodes) expected.push_back(n.name);
        EXPECT_EQ(names, expected);

        if (drawn == 0) continue;
        // The VRML extent in glTF's frame: metres, board +Z as +Y, board +Y as -Z.
        vrml_check::Vec3 lo{1e300, 1e300, 1e300};
        vrml_check::Vec3 hi{-1e300, -1e300, -1e300};
        for (const vrml_check::Shape& shape : vrml.shapes) {
            if (shape.triangles.empty()) continue;
            vrml_check::Bounds b = vrml_check::GetBounds(shape);
            lo = {std::min(lo.x, b.min.x), std::min(lo.y, b.min.y), std::min(lo.z, b.min.z)};
            hi = {std::max(hi.x, b.max.x), std::max(hi.y, b.max.y), std::max(hi.z, b.max.z)};
        }
        const std::vector<double> min = JsonNumbers(JsonField(line, "min"));
        const std::vector<double> max = JsonNumbers(JsonField(line, "max"));
        ASSERT_EQ(min.size(), 3u);
        ASSERT_EQ(max.size(), 3u);
        const double span = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}) * 1e-3;
        // Float precision of the larger of the extent and the distance from the origin.
        const double tol = 1e-6 * std::max({span, std::fabs(lo.x) * 1e-3, std::fabs(hi.x) * 1e-3,
                                            std::fabs(lo.y) * 1e-3, std::fabs(hi.y) * 1e-3, 1e-3}) +
                           1e-8;
        EXPECT_NEAR(min[0], lo.x * 1e-3, tol);
        EXPECT_NEAR(max[0], hi.x * 1e-3, tol);
        EXPECT_NEAR(min[1], lo.z * 1e-3, tol);
        EXPECT_NEAR(max[1], hi.z * 1e-3, tol);
        EXPECT_NEAR(min[2], -hi.y * 1e-3, tol);
        EXPECT_NEAR(max[2], -lo.y * 1e-3, tol);
        EXPECT_TRUE(idf_test::FileExists(JsonField(line, "screenshot")));
    }
}

// Shape by shape, in scene order: the same triangles, closed and oriented alike, the same
// volume and extent as the VRML shape.
TEST_F(GltfBoards, EveryMeshMatchesItsVrmlShape) {
    std::size_t split = 0;
    for (const RUN* run : Written()) {
        SCOPED_TRACE(run->label);
        vrml_check::Scene vrml;
        gltf_check::Scene gltf;
        std::string error;
        ASSERT_TRUE(vrml_check::ParseSceneFile(run->wrl, vrml, error)) << error;
        ASSERT_TRUE(gltf_check::ReadGlbFile(run->glb, gltf, error)) << error;
        EXPECT_TRUE(gltf.positionsHaveMinMax);
        EXPECT_TRUE(gltf.allIndicesNarrowWherePossible);

        std::vector<const vrml_check::Shape*> drawn;
        for (const vrml_check::Shape& shape : vrml.shapes)
            if (!shape.triangles.empty()) drawn.push_back(&shape);
        ASSERT_EQ(gltf.shapes.size(), drawn.size());

        for (std::size_t i = 0; i < drawn.size(); ++i) {
            const vrml_check::Shape& v = *drawn[i];
            const vrml_check::Shape& g = gltf.shapes[i];
            SCOPED_TRACE("shape " + std::to_string(i) + " (" + g.name + ")");
            EXPECT_EQ(g.triangles.size(), v.triangles.size());
            if (gltf.shapePrimitives[i] == 1) {
                EXPECT_EQ(g.points.size(), v.points.size());
                EXPECT_EQ(vrml_check::IsClosedAndOriented(g), vrml_check::IsClosedAndOriented(v));
                EXPECT_EQ(vrml_check::IsClosedAllowingPinches(g),
                          vrml_check::IsClosedAllowingPinches(v));
            } else {
                // Parts of one mesh repeat the vertices on their borders: one mesh again once
                // the repeats are joined.
                const vrml_check::Shape wg = vrml_check::WeldByPosition(g);
                const vrml_check::Shape wv = vrml_check::WeldByPosition(v);
                EXPECT_EQ(wg.points.size(), wv.points.size());
                EXPECT_EQ(vrml_check::IsClosedAllowingPinches(wg),
                          vrml_check::IsClosedAllowingPinches(wv));
                EXPECT_TRUE(vrml_check::IsClosedAllowingPinches(wg));
                ++split;
            }
            vrml_check::Bounds bv = vrml_check::GetBounds(v);
            vrml_check::Bounds bg = vrml_check::GetBounds(g);
            // The VRML text keeps 1e-5 output units; a float keeps 2^-23 of the coordinate.
            const double far =
                std::max({std::fabs(bv.min.x), std::fabs(bv.max.x), std::fabs(bv.min.y),
                          std::fabs(bv.max.y), std::fabs(bv.min.z), std::fabs(bv.max.z)});
            const double tol = 2e-5 + 2.5e-7 * far;
            const double area = vrml_check::SurfaceArea(v);
            EXPECT_NEAR(vrml_check::Volume(g), vrml_check::Volume(v), area * tol);
            EXPECT_NEAR(vrml_check::SurfaceArea(g), area, area * 1e-5 + tol * tol * 1e3);
            EXPECT_NEAR(bg.min.x, bv.min.x, tol);
            EXPECT_NEAR(bg.max.x, bv.max.x, tol);
            EXPECT_NEAR(bg.min.y, bv.min.y, tol);
            EXPECT_NEAR(bg.max.y, bv.max.y, tol);
            EXPECT_NEAR(bg.min.z, bv.min.z, tol);
            EXPECT_NEAR(bg.max.z, bv.max.z, tol);
            // The VRML scene's diffuse colour is the glTF base colour.
            EXPECT_NEAR(g.diffuseColor.x, v.diffuseColor.x, 1e-9);
            EXPECT_NEAR(g.diffuseColor.y, v.diffuseColor.y, 1e-9);
            EXPECT_NEAR(g.diffuseColor.z, v.diffuseColor.z, 1e-9);
        }
    }
    // The bench board's slab needs more than 16-bit indices can number in one part.
    EXPECT_GT(split, 0u);
}

}  // namespace
