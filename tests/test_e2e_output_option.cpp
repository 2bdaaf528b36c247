// -o: the output file by name, its format by extension, under every rule of today's output
// file (temporary file and rename, signals, kept modes, the input never replaced).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "boards.h"
#include "run_process.h"

namespace {

using idf_test::FileExists;
using idf_test::ListDir;
using idf_test::PROCESS_OPTIONS;
using idf_test::PROCESS_RESULT;
using idf_test::ReadFileText;
using idf_test::RUNNING_PROCESS;
using idf_test::TEMP_DIR;
using idf_test::WriteFileText;

// The summary line checked in WritesTheFormatOfTheExtension counts these two placements; a part,
// hole or other outline added here changes its "2 components, 0 other outlines, 0 drilled holes".
const std::string BOARD =
    idf_test::BoardHeader("\"option board\"") + idf_test::RECT_OUTLINE + R"(.PLACEMENT
"geom" "part" U1
10 10 0 0 TOP PLACED
"geom" "part" U2
30 10 90 0 BOTTOM PLACED
.END_PLACEMENT
)";

bool Has(const std::string& aText, const std::string& aPart) {
    return aText.find(aPart) != std::string::npos;
}

// Gives a test its own directory holding just board.emn and board.emp. The tests that compare the
// whole directory listing build on these two names, so a file added in SetUp has to be added to
// their expected lists too.
class OutputOption : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps googletest from running the test body, so no test works
        // with an empty path.
        ASSERT_FALSE(dir.Path().empty());
        Write("board.emn", BOARD);
        Write("board.emp", idf_test::SMALL_LIBRARY);
    }

    // ASSERT_TRUE returns from this helper only: a failed write marks the test as failed, but a
    // test body that called it carries on.
    void Write(const std::string& aName, const std::string& aText) {
        ASSERT_TRUE(WriteFileText(dir.File(aName), aText)) << aName;
    }

    // Puts the program in front of the arguments and sets the working directory, replacing one the
    // caller may have set, so relative names on the command line resolve inside dir. It returns
    // after the program has ended; a test that must act during the run starts a RUNNING_PROCESS
    // itself.
    PROCESS_RESULT Run(std::vector<std::string> aArgs, PROCESS_OPTIONS aOptions = {}) {
        aArgs.insert(aArgs.begin(), SLABFORGE_BIN);
        aOptions.workDir = dir.Path();
        return idf_test::RunProcess(aArgs, aOptions);
    }

    TEMP_DIR dir;
};

struct NAME_CASE {
    const char* label;
    const char* option;  // the -o value
    const char* file;    // where the scene lands, relative to the directory
    const char* magic;   // the file's first bytes
};

class OutputName : public OutputOption, public ::testing::WithParamInterface<NAME_CASE> {};

TEST_P(OutputName, WritesTheFormatOfTheExtension) {
    const NAME_CASE& c = GetParam();
    // Made for all cases, also those that write elsewhere, so that "sub" can stand in the expected
    // listing unconditionally.
    ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
    PROCESS_RESULT r = Run({"-f", "board.emn", "-o", c.option});
    ASSERT_EQ(r.status, 0) << r.err;

    const std::string file = c.file;
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name; for
    // "sub/scene.glb" the slash is at 3 and the name starts at 4.
    const std::string name = file.substr(file.rfind('/') + 1);
    // rfind with position 0 can match only at the start, so 0 means that the file begins with the
    // magic bytes.
    EXPECT_EQ(ReadFileText(dir.File(c.file)).rfind(c.magic, 0), 0u);
    EXPECT_TRUE(Has(r.err, "Writing file: '" + name + "'")) << r.err;
    // The first message shows the bare name, this one the full path with its dots resolved:
    // "sub/../sub/./scene.wrl" is reported as sub/scene.wrl below the directory.
    EXPECT_TRUE(Has(r.err, "Scene written to '" + dir.File(c.file) + "'")) << r.err;
    EXPECT_TRUE(Has(r.err, "Scene: 2 components, 0 other outlines, 0 drilled holes")) << r.err;
    // Nothing beside it: no default scene, no temporary file.
    std::vector<std::string> expected = {"board.emn", "board.emp", "sub"};
    // A scene inside sub does not show in the listing of the top directory.
    if (file.find('/') == std::string::npos) expected.push_back(file);
    // The vectors are compared element by element, and upper case sorts first: "SCENE.GLB" belongs
    // before "board.emn", not at the end where push_back put it.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListDir(dir.Path()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OutputName,
    ::testing::Values(NAME_CASE{"Glb", "scene.glb", "scene.glb", "glTF"},
                      NAME_CASE{"GlbUpperCase", "SCENE.GLB", "SCENE.GLB", "glTF"},
                      NAME_CASE{"WrlMixedCase", "scene.Wrl", "scene.Wrl", "#VRML V2.0 utf8"},
                      NAME_CASE{"InAnotherDirectory", "sub/scene.glb", "sub/scene.glb", "glTF"},
                      NAME_CASE{"DotsResolved", "sub/../sub/./scene.wrl", "sub/scene.wrl",
                                "#VRML V2.0 utf8"}),
    [](const ::testing::TestParamInfo<NAME_CASE>& aInfo) { return aInfo.param.label; });

// Both runs share the input and -k and differ only in how the output is named, so a scene that
// recorded its own file name would break the equality.
TEST_F(OutputOption, WrlByNameIsTheDefaultSceneByteForByte) {
    PROCESS_RESULT plain = Run({"-f", "board.emn", "-k"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    PROCESS_RESULT named = Run({"-f", "board.emn", "-k", "-o", "named.wrl"});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(ReadFileText(dir.File("named.wrl")), ReadFileText(dir.File("board.wrl")));
}

TEST_F(OutputOption, NeverReplacesTheInputFile) {
    // The file named is the board file, whatever its extension.
    Write("board.glb", BOARD);
    // The link points back to its own directory, so "here/board.glb" is the input under another
    // path. Comparing the path texts would not notice that.
    ASSERT_EQ(::symlink(".", dir.File("here").c_str()), 0);
    for (const char* target : {"board.glb", "./board.glb", "here/board.glb"}) {
        PROCESS_RESULT r = Run({"-f", "board.glb", "-o", target});
        EXPECT_EQ(r.status, 255) << target << "\n" << r.err;
        EXPECT_TRUE(Has(r.err, "Output file would replace the input file: 'board.glb'"))
            << target << "\n"
            << r.err;
        EXPECT_EQ(ReadFileText(dir.File("board.glb")), BOARD) << target;
    }
}

TEST_F(OutputOption, MissingDirectoryIsReported) {
    PROCESS_RESULT r = Run({"-f", "board.emn", "-o", "nowhere/scene.glb"});
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(Has(r.err, "Could not open file: 'scene.glb'")) << r.err;
    // The listing also shows that the program did not create "nowhere" itself.
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"board.emn", "board.emp"}));
}

TEST_F(OutputOption, ReplacedGlbKeepsItsMode) {
    Write("scene.glb", "earlier scene\n");
    // Under the common umask 022 a new file would get 0644, so 0640 can only come from the file
    // that was replaced.
    ASSERT_EQ(::chmod(dir.File("scene.glb").c_str(), 0640), 0);
    PROCESS_RESULT r = Run({"-f", "board.emn", "-o", "scene.glb"});
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st;
    ASSERT_EQ(::stat(dir.File("scene.glb").c_str(), &st), 0);
    // 07777 drops the file type bits and keeps the permissions with the set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFileText(dir.File("scene.glb")).rfind("glTF", 0), 0u);
}

TEST_F(OutputOption, SizeLimitLeavesTheEarlierGlb) {
    Write("scene.glb", "earlier scene\n");
    PROCESS_OPTIONS options;
    // Has to stay below the size of the scene made from BOARD, or the run would succeed.
    options.fileSizeLimit = 1024;
    PROCESS_RESULT r = Run({"-f", "board.emn", "-o", "scene.glb"}, options);
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(Has(r.err, "Could not write file: 'scene.glb'")) << r.err;
    EXPECT_EQ(ReadFileText(dir.File("scene.glb")), "earlier scene\n");
    EXPECT_EQ(ListDir(dir.Path()),
              (std::vector<std::string>{"board.emn", "board.emp", "scene.glb"}));
}

using idf_test::LargeBoard;

TEST_F(OutputOption, SignalDuringAGlbRunLeavesTheDirectoryAsItWas) {
    // The board must be large enough that the run is still writing when the signal arrives; a
    // small one could finish first.
    Write("large.emn", LargeBoard(120));
    Write("large.glb", "earlier scene\n");
    // Taken after both files are written and before the program starts, so a leftover temporary
    // file shows up as a difference.
    const std::vector<std::string> before = ListDir(dir.Path());

    PROCESS_OPTIONS options;
    options.workDir = dir.Path();
    RUNNING_PROCESS run({SLABFORGE_BIN, "-f", "large.emn", "-o", "large.glb"}, options);
    ASSERT_TRUE(run.Started());
    // Before the temporary file exists there is nothing to clean up, so a signal sent too early
    // would let the test pass without testing anything.
    ASSERT_TRUE(idf_test::WaitForTemporaryFile(run, dir.Path())) << "the run ended before writing";
    ASSERT_TRUE(run.Signal(SIGTERM));
    PROCESS_RESULT r = run.Wait();

    EXPECT_TRUE(r.signaled) << r.status << "\n" << r.err;
    // SIGTERM is 15, so the status is 143; the check of signaled above tells a death by signal
    // from an ordinary exit with that number.
    EXPECT_EQ(r.status, 128 + SIGTERM);
    EXPECT_EQ(ListDir(dir.Path()), before);
    EXPECT_EQ(ReadFileText(dir.File("large.glb")), "earlier scene\n");
}

}  // namespace
