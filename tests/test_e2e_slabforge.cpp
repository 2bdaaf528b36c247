// The slabforge program as a user runs it: command line, exit status, messages, files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "boards.h"
#include "idf_version.h"
#include "run_process.h"
#include "vrml_check.h"

namespace {

using idf_test::FileExists;
using idf_test::ListDir;
using idf_test::PROCESS_OPTIONS;
using idf_test::PROCESS_RESULT;
using idf_test::ReadFileText;
using idf_test::RunProcess;
using idf_test::TEMP_DIR;
using idf_test::WriteFileText;

// Tests that need placements or holes append whole sections to this text, so it has to end with a
// complete line.
const std::string RECT_BOARD = idf_test::BoardHeader("\"rect board\"") + idf_test::RECT_OUTLINE;

// LibraryLookup depends on this pair of names being in SMALL_LIBRARY: with a library present, the
// outline must be found.
const char* const ONE_PLACEMENT = R"(.PLACEMENT
"geom" "part" U1
10 10 0 0 TOP PLACED
.END_PLACEMENT
)";

// Starts a test with an empty directory, so a test that compares the listing has to name just what
// it wrote itself and what the program should add. The input files are written by the tests, not
// by SetUp.
class SlabforgeRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.Path().empty());
        // Readable for the unprivileged runs as well.
        chmod(dir.Path().c_str(), 0755);
    }

    // The test directory is used only when the caller has set no working directory, so relative
    // names after -f and -o resolve there by default.
    PROCESS_RESULT Run(std::vector<std::string> aArgs, PROCESS_OPTIONS aOptions = {}) {
        aArgs.insert(aArgs.begin(), SLABFORGE_BIN);
        if (aOptions.workDir.empty()) aOptions.workDir = dir.Path();
        return RunProcess(aArgs, aOptions);
    }

    // The name may lead into a subdirectory, as in "sub/board.emn", but the test has to create
    // that directory first.
    void Write(const std::string& aName, const std::string& aText) {
        ASSERT_TRUE(WriteFileText(dir.File(aName), aText)) << aName;
    }

    // An empty aPart is found in any text, so an expected message of "" checks nothing.
    static bool Has(const std::string& aText, const std::string& aPart) {
        return aText.find(aPart) != std::string::npos;
    }

    TEMP_DIR dir;
};

TEST_F(SlabforgeRun, HelpShowsUsageAndSucceeds) {
    PROCESS_RESULT r = Run({"-h"});
    EXPECT_EQ(r.status, 0);
    // The two streams are joined so that the checks do not depend on which of them the usage text
    // goes to. The version line is expected at the very start, so nothing may come before it on
    // standard output.
    const std::string all = r.out + r.err;
    // The version on a line of its own, then the parser's usage.
    EXPECT_EQ(all.rfind("slabforge " IDFTOOLS_VERSION "\nUsage: ", 0), 0u) << all;
    // regex_match has to match the whole string: "1.2.3" passes, while "1.2" or "1.2.3-rc" does
    // not.
    EXPECT_TRUE(std::regex_match(IDFTOOLS_VERSION, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")));
    for (const char* help :
         {"input file name", "scale factor",
          "output file name; its extension chooses the format: wrl, glb, step, stp",
          "produce Tamsel-friendly VRML output; default is compact VRML",
          "suppress substitution of default outlines", "suppress rendering of zero-height outlines",
          "print object mapping to stdout for debugging", "display this message"})
        EXPECT_TRUE(Has(all, help)) << help << "\n" << all;
    // Asking for help must not leave a file behind.
    EXPECT_TRUE(ListDir(dir.Path()).empty());
}

struct CMDLINE_CASE {
    const char* label;
    std::vector<std::string> args;
    // Looked for in standard output and standard error joined together.
    const char* expected;  // part of the output
};

class CommandLineError : public SlabforgeRun, public ::testing::WithParamInterface<CMDLINE_CASE> {};

// The board file is present and valid, so the failure can come only from the arguments. That no
// "Reading file" line appears shows that the command line is judged before the input is opened.
TEST_P(CommandLineError, FailsWithUsage) {
    Write("board.emn", RECT_BOARD);
    PROCESS_RESULT r = Run(GetParam().args);
    // The program ends with -1, of which the exit status keeps the low eight bits: 255.
    EXPECT_EQ(r.status, 255);
    const std::string all = r.out + r.err;
    EXPECT_TRUE(Has(all, GetParam().expected)) << all;
    EXPECT_TRUE(Has(all, "Usage:")) << all;
    EXPECT_FALSE(Has(all, "Reading file")) << all;
    EXPECT_FALSE(FileExists(dir.File("board.wrl")));
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"board.emn"}));
}

// The format comes from the extension of the last path component: "board.stl" gives 'stl', while
// "board" and "scene.glb/board" both give '', the dot in the directory name not counting. The
// labels become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineError,
    ::testing::Values(CMDLINE_CASE{"NoArguments", {}, "'f'"},
                      CMDLINE_CASE{"SlashIsNoOptionMarker", {"/f", "board.emn"}, "/f"},
                      CMDLINE_CASE{"UnknownOption", {"-f", "board.emn", "-x"}, "x"},
                      CMDLINE_CASE{"NoLongOptions", {"--help"}, "help"},
                      CMDLINE_CASE{"ScaleNotANumber", {"-f", "board.emn", "-s", "big"}, "big"},
                      CMDLINE_CASE{"MissingValue", {"-f"}, "f"},
                      CMDLINE_CASE{"UnknownOutputFormat",
                                   {"-f", "board.emn", "-o", "board.stl"},
                                   "unknown output format: 'stl' (use .wrl, .glb, .step or .stp)"},
                      CMDLINE_CASE{"OutputWithoutExtension",
                                   {"-f", "board.emn", "-o", "board"},
                                   "unknown output format: '' (use .wrl, .glb, .step or .stp)"},
                      CMDLINE_CASE{"OutputFormatInTheDirectoryOnly",
                                   {"-f", "board.emn", "-o", "scene.glb/board"},
                                   "unknown output format: '' (use .wrl, .glb, .step or .stp)"},
                      CMDLINE_CASE{"OutputWithoutValue", {"-f", "board.emn", "-o"}, "o"}),
    [](const ::testing::TestParamInfo<CMDLINE_CASE>& aInfo) { return aInfo.param.label; });

// A row gives one value for -s and the exit status it must lead to. A status of 0 also selects the
// branch of the test that expects a scene and ignores the message.
struct SCALE_CASE {
    const char* label;
    const char* scale;
    int status;
    const char* message;  // when refused
};

class ScaleBounds : public SlabforgeRun, public ::testing::WithParamInterface<SCALE_CASE> {};

// An accepted factor must produce the scene. A refused one must fail with its message before the
// input is read, and leave the board as the only file in the directory.
TEST_P(ScaleBounds, CheckedBeforeReading) {
    Write("board.emn", RECT_BOARD);
    PROCESS_RESULT r = Run({"-f", "board.emn", "-s", GetParam().scale});
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    if (GetParam().status == 0) {
        EXPECT_TRUE(FileExists(dir.File("board.wrl")));
    } else {
        EXPECT_TRUE(Has(r.err, GetParam().message)) << r.err;
        EXPECT_FALSE(Has(r.err, "Reading file")) << r.err;
        EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"board.emn"});
    }
}

// Both limits belong to the range: 0.001 and 10 are accepted, 0.0009 and 10.01 are not. NaN needs
// its own row because it compares false with every number, so a test of the form "below the
// minimum or above the maximum" would let it through. Its message is checked only up to the
// bracket, leaving the spelling of the value open.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScaleBounds,
    ::testing::Values(SCALE_CASE{"LowestAccepted", "0.001", 0, ""},
                      SCALE_CASE{"HighestAccepted", "10", 0, ""},
                      SCALE_CASE{"JustBelow", "0.0009", 255,
                                 "scale factor out of range (0.0009); range is 0.001 to 10.0"},
                      SCALE_CASE{"JustAbove", "10.01", 255,
                                 "scale factor out of range (10.01); range is 0.001 to 10.0"},
                      SCALE_CASE{"Negative", "-1", 255,
                                 "scale factor out of range (-1); range is 0.001 to 10.0"},
                      SCALE_CASE{"NotANumberValue", "nan", 255, "scale factor out of range ("}),
    [](const ::testing::TestParamInfo<SCALE_CASE>& aInfo) { return aInfo.param.label; });

TEST_F(SlabforgeRun, MissingInputIsReported) {
    PROCESS_RESULT r = Run({"-f", "missing.emn"});
    EXPECT_EQ(r.status, 255);
    // The name is logged before the file is looked for, so this line appears even when there is
    // nothing to read.
    EXPECT_TRUE(Has(r.err, "Reading file: 'missing.emn'")) << r.err;
    EXPECT_TRUE(Has(r.err, "Failed to read IDF data: ")) << r.err;
    EXPECT_TRUE(Has(r.err, "* no such file: 'missing.emn'")) << r.err;
    EXPECT_TRUE(ListDir(dir.Path()).empty());
}

TEST_F(SlabforgeRun, UnreadableInputIsReported) {
    Write("board.emn", RECT_BOARD);
    // With mode 0 the file exists but cannot be opened, which must give a different message from
    // that of a missing file.
    ASSERT_EQ(chmod(dir.File("board.emn").c_str(), 0), 0);
    PROCESS_OPTIONS options;
    // Root is not held back by permission bits, so the test would prove nothing if the suite ran
    // as root and the program did too.
    options.unprivileged = true;
    PROCESS_RESULT r = Run({"-f", "board.emn"}, options);
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(Has(r.err, "Failed to read IDF data: ")) << r.err;
    EXPECT_TRUE(Has(r.err, "* cannot read file: 'board.emn'")) << r.err;
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"board.emn"});
}

TEST_F(SlabforgeRun, BrokenBoardCreatesNoFile) {
    // The header is well formed up to the file type, so the refusal has to name PANEL_FILE rather
    // than report a general read error.
    Write("board.emn", ".HEADER\nPANEL_FILE 3.0 x y 1\n");
    // This is the path the scene of board.emn would take, so a run that opened its output before
    // reading the board would destroy this text.
    Write("board.wrl", "earlier scene\n");
    PROCESS_RESULT r = Run({"-f", "board.emn"});
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(Has(r.err, "Failed to read IDF data: ")) << r.err;
    EXPECT_TRUE(Has(r.err, "PANEL_FILE is not supported")) << r.err;
    EXPECT_EQ(ReadFileText(dir.File("board.wrl")), "earlier scene\n");
}

// Every failure ends with -1 and its message, and leaves an earlier scene and the directory as
// they were: no new file, no temporary file.
struct FAILURE_CASE {
    const char* label;
    std::string board;  // content of board.emn
    // The row passes the whole command line, including -f, so that a case can also spoil the
    // options.
    std::vector<std::string> args;
    // Usage errors and read errors may go to different streams, so the test searches both.
    const char* message;
};

class FailureKeepsEarlierScene : public SlabforgeRun,
                                 public ::testing::WithParamInterface<FAILURE_CASE> {};

// The earlier scene lies at the default output path. Its text shows that it was not rewritten, and
// the listing shows that nothing was added beside it.
TEST_P(FailureKeepsEarlierScene, StatusMessageAndFiles) {
    Write("board.emn", GetParam().board);
    Write("board.wrl", "earlier scene\n");
    PROCESS_RESULT r = Run(GetParam().args);
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(Has(r.out + r.err, GetParam().message)) << r.out << r.err;
    EXPECT_EQ(ReadFileText(dir.File("board.wrl")), "earlier scene\n");
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"board.emn", "board.wrl"}));
}

// The rows fail at different stages: the scale check, the option parser, a file with a header and
// no content, and a loop record with "x" where its number belongs. The message for the empty file
// is matched only up to the opening quote, so the way the path is written does not matter.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailureKeepsEarlierScene,
    ::testing::Values(
        FAILURE_CASE{"ScaleTooSmall",
                     RECT_BOARD,
                     {"-f", "board.emn", "-s", "0.0009"},
                     "scale factor out of range (0.0009); range is 0.001 to 10.0"},
        FAILURE_CASE{"ScaleTooLarge",
                     RECT_BOARD,
                     {"-f", "board.emn", "-s", "10.01"},
                     "scale factor out of range (10.01); range is 0.001 to 10.0"},
        FAILURE_CASE{"UnknownOption", RECT_BOARD, {"-f", "board.emn", "-x"}, "Usage:"},
        FAILURE_CASE{"HeaderOnly",
                     ".HEADER\nBOARD_FILE 3.0 x y 1\nb MM\n.END_HEADER\n",
                     {"-f", "board.emn"},
                     "* empty IDF file: '"},
        FAILURE_CASE{"BadLoopRecord",
                     ".HEADER\nBOARD_FILE 3.0 x y 1\nb MM\n.END_HEADER\n.BOARD_OUTLINE\n1.6\n"
                     "0 0 0 0\nx 10 0 0\n.END_BOARD_OUTLINE\n",
                     {"-f", "board.emn"},
                     "Failed to read IDF data: "}),
    [](const ::testing::TestParamInfo<FAILURE_CASE>& aInfo) { return aInfo.param.label; });

TEST_F(SlabforgeRun, SceneLandsBesideInput) {
    ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
    Write("sub/board.emn", RECT_BOARD);
    PROCESS_RESULT r = Run({"-f", "sub/board.emn"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.err, "Reading file: 'sub/board.emn'")) << r.err;
    // The log shows the name without its directory, so it cannot tell where the scene went; the
    // two file checks that follow do.
    EXPECT_TRUE(Has(r.err, "Writing file: 'board.wrl'")) << r.err;
    EXPECT_TRUE(FileExists(dir.File("sub/board.wrl")));
    // The program runs in the parent directory, which is where a scene opened by its bare name
    // would land.
    EXPECT_FALSE(FileExists(dir.File("board.wrl")));
}

// "board" itself does not exist, so the program has to try the name with a board extension, and
// the scene is then named after the same base.
TEST_F(SlabforgeRun, NameWithoutExtensionFindsBoardFile) {
    Write("board.emn", RECT_BOARD);
    PROCESS_RESULT r = Run({"-f", "board"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(FileExists(dir.File("board.wrl")));
}

TEST_F(SlabforgeRun, SceneHeaderNamesProgramAndVersion) {
    Write("board.emn", RECT_BOARD);
    PROCESS_RESULT r = Run({"-f", "board.emn"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The match is tied to the start of the file and spans the blank line before WorldInfo, so an
    // extra header line would fail it too.
    EXPECT_EQ(ReadFileText(dir.File("board.wrl"))
                  .rfind("#VRML V2.0 utf8\n# slabforge " IDFTOOLS_VERSION "\n\nWorldInfo {\n", 0),
              0u);
}

TEST_F(SlabforgeRun, ExistingSceneIsReplacedWhole) {
    Write("board.emn", RECT_BOARD);
    // If a shorter scene were written over this file without truncating it, a tail of x characters
    // would remain, which the search for "xxx" would find.
    Write("board.wrl", std::string(100000, 'x'));
    PROCESS_RESULT r = Run({"-f", "board.emn"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string scene = ReadFileText(dir.File("board.wrl"));
    EXPECT_EQ(scene.rfind("#VRML V2.0 utf8\n", 0), 0u);
    EXPECT_FALSE(Has(scene, "xxx"));
    // The scene has to end with its closing brackets: nothing cut off, nothing left after them.
    EXPECT_EQ(scene.substr(scene.size() - 4), "]\n}\n");
}

TEST_F(SlabforgeRun, Utf8NameUnderCLocale) {
    // C3 A4 is the UTF-8 form of one letter. A hex escape takes in all hex digits that follow it,
    // so the next character must not be one; here it is "t".
    const std::string name = "pl\xC3\xA4tine";
    Write(name + ".emn", RECT_BOARD);
    PROCESS_OPTIONS options;
    // LC_ALL overrides the other locale variables. In the C locale a name converted through the
    // locale could lose its non-ASCII bytes, so the run shows that the name reaches the file
    // system and the log unchanged.
    options.env = {"LC_ALL=C", "LANG=C"};
    PROCESS_RESULT r = Run({"-f", name + ".emn"}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.err, "Reading file: '" + name + ".emn'")) << r.err;
    EXPECT_TRUE(Has(r.err, "Writing file: '" + name + ".wrl'")) << r.err;
    EXPECT_TRUE(FileExists(dir.File(name + ".wrl")));
}

// The message has to show the name intact as well; an error path could treat the text differently
// from the ordinary log line.
TEST_F(SlabforgeRun, Utf8NameMissingIsNamedInMessage) {
    PROCESS_OPTIONS options;
    options.env = {"LC_ALL=C", "LANG=C"};
    PROCESS_RESULT r = Run({"-f", "\xC3\xBC.emn"}, options);
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(Has(r.err, "* no such file: '\xC3\xBC.emn'")) << r.err;
}

// File names are bytes: a board named in Latin-1 (or any other encoding) is read, its scene
// written beside it under the same bytes, and the log shows the names readably.
TEST_F(SlabforgeRun, NameInAnyEncodingIsRead) {
    // E9 on its own, followed by "i", is not valid UTF-8, so code that insists on UTF-8 names
    // would fail here.
    const std::string name = "lat\xE9in1";
    Write(name + ".emn", RECT_BOARD);
    PROCESS_OPTIONS options;
    options.env = {"LC_ALL=C", "LANG=C"};
    PROCESS_RESULT r = Run({"-f", name + ".emn"}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    // The log turns the byte into UTF-8: E9 becomes C3 A9. The name on disk keeps the single byte,
    // as the checks of the files below show.
    EXPECT_TRUE(Has(r.err, "Reading file: 'lat\xC3\xA9in1.emn'")) << r.err;
    EXPECT_TRUE(Has(r.err, "Writing file: 'lat\xC3\xA9in1.wrl'")) << r.err;
    EXPECT_TRUE(FileExists(dir.File(name + ".wrl")));
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{name + ".emn", name + ".wrl"}));
}

TEST_F(SlabforgeRun, ReadOnlyDirectoryKeepsEarlierScene) {
    ASSERT_EQ(mkdir(dir.File("ro").c_str(), 0755), 0);
    Write("ro/board.emn", RECT_BOARD);
    Write("ro/board.wrl", "earlier scene\n");
    // Both files have to be in place before write permission is taken away. Afterwards no new file
    // can be created in the directory, which is what writing through a temporary file needs.
    ASSERT_EQ(chmod(dir.File("ro").c_str(), 0555), 0);
    PROCESS_OPTIONS options;
    // Root could still write into the directory, and the run would then succeed.
    options.unprivileged = true;
    PROCESS_RESULT r = Run({"-f", "ro/board.emn"}, options);
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(Has(r.err, "Could not open file: 'board.wrl'")) << r.err;
    EXPECT_EQ(ReadFileText(dir.File("ro/board.wrl")), "earlier scene\n");
    EXPECT_EQ(ListDir(dir.File("ro")), (std::vector<std::string>{"board.emn", "board.wrl"}));
}

TEST_F(SlabforgeRun, FullDiskKeepsEarlierScene) {
    // Enough holes that the scene is far larger than the file size limit.
    std::string board = RECT_BOARD;
    board += ".DRILLED_HOLES\n";
    // The holes are 1 mm wide and 2 mm apart, from x = 5 to x = 5 + 2 * 39 = 83, so they do not
    // touch one another.
    for (int i = 0; i < 40; ++i)
        board += "1.0 " + std::to_string(5 + 2 * i) + " 25 PTH BOARD PIN ECAD\n";
    board += ".END_DRILLED_HOLES\n";
    Write("board.emn", board);
    Write("board.wrl", "earlier scene\n");
    PROCESS_OPTIONS options;
    // The limit stands in for the full disk: writing fails partway, after the output has been
    // opened.
    options.fileSizeLimit = 4096;
    PROCESS_RESULT r = Run({"-f", "board.emn"}, options);
    EXPECT_EQ(r.status, 255);
    // On POSIX systems a write past the file size limit raises SIGXFSZ, which by default kills the
    // process. The program has to end by itself instead, with its message and its cleanup.
    EXPECT_FALSE(r.signaled);
    EXPECT_TRUE(Has(r.err, "Could not write file: 'board.wrl'")) << r.err;
    EXPECT_EQ(ReadFileText(dir.File("board.wrl")), "earlier scene\n");
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"board.emn", "board.wrl"}));
}

TEST_F(SlabforgeRun, NewSceneGetsUsualPermissions) {
    Write("board.emn", RECT_BOARD);
    PROCESS_RESULT r = Run({"-f", "board.emn"});
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st;
    ASSERT_EQ(stat(dir.File("board.wrl").c_str(), &st), 0);
    // umask can be read only by setting it, so it is set to 0 and put back at once. The program
    // inherits the same mask from the test process.
    mode_t mask = umask(0);
    umask(mask);
    // With a mask of 022 this expects 0644. A temporary file made by mkstemp has mode 0600, so a
    // rename without setting the mode would fail here.
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

TEST_F(SlabforgeRun, InputNamedLikeTheSceneIsNotReplaced) {
    // The file named is the board file, whatever its extension; writing the scene over it
    // would destroy an input.
    Write("board.emn", RECT_BOARD);
    // The content is a valid board, so the refusal cannot come from a read error. With board.emn
    // beside it, the test also shows that an existing file is taken as named and not exchanged for
    // the .emn.
    Write("board.wrl", RECT_BOARD);
    PROCESS_RESULT r = Run({"-f", "board.wrl"});
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(Has(r.err, "Output file would replace the input file: 'board.wrl'")) << r.err;
    EXPECT_EQ(ReadFileText(dir.File("board.wrl")), RECT_BOARD);
}

// The argument is the same as in the test before, but here board.wrl does not exist. The name then
// leads to board.emn, and writing board.wrl replaces no input.
TEST_F(SlabforgeRun, SceneNameGivenForMissingFileFindsBoard) {
    Write("board.emn", RECT_BOARD);
    PROCESS_RESULT r = Run({"-f", "board.wrl"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFileText(dir.File("board.wrl")).rfind("#VRML V2.0 utf8\n", 0), 0u);
}

// Which library file goes with which board file: a placement whose outline is not in the
// library gets a placeholder, with a warning.
struct LIBRARY_CASE {
    const char* label;
    const char* boardName;
    // An empty string means that no library file is written.
    const char* libraryName;
    // The name passed to -f, which can differ from the file on disk: one row asks for board.emn
    // while only board.EMN exists.
    const char* given;
    bool found;  // the placement found its outline in the library
    const char* scene;
};

class LibraryLookup : public SlabforgeRun, public ::testing::WithParamInterface<LIBRARY_CASE> {};

// The run must succeed whether or not there is a library, since a missing outline is only a
// warning. Comparing each message with !found checks both directions: the two warnings appear
// together without a library and are both absent with one.
TEST_P(LibraryLookup, PairsBoardWithLibrary) {
    const LIBRARY_CASE& c = GetParam();
    Write(c.boardName, std::string(RECT_BOARD) + ONE_PLACEMENT);
    // Tests the first character, so that an empty name does not become a write to the directory
    // itself.
    if (*c.libraryName) Write(c.libraryName, idf_test::SMALL_LIBRARY);
    PROCESS_RESULT r = Run({"-f", c.given});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Has(r.err, "MISSING OUTLINE"), !c.found) << r.err;
    EXPECT_EQ(Has(r.err, "no associated library file (*.emp)"), !c.found) << r.err;
    EXPECT_TRUE(FileExists(dir.File(c.scene)));
}

// The library extension follows that of the board: emn goes with emp, bdf with ldf, brd with lib,
// and the case is kept, as in Emn and Emp. An upper-case board also accepts a lower-case library.
// The scene gets a lower-case .wrl in all rows, even for board.EMN.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryLookup,
    ::testing::Values(
        LIBRARY_CASE{"LowerCase", "board.emn", "board.emp", "board.emn", true, "board.wrl"},
        LIBRARY_CASE{"UpperCase", "board.EMN", "board.EMP", "board.EMN", true, "board.wrl"},
        LIBRARY_CASE{"UpperCaseFallsBackToLowerCase", "board.EMN", "board.emp", "board.EMN", true,
                     "board.wrl"},
        LIBRARY_CASE{"Allegro", "board.bdf", "board.ldf", "board.bdf", true, "board.wrl"},
        LIBRARY_CASE{"Idf2", "board.brd", "board.lib", "board.brd", true, "board.wrl"},
        LIBRARY_CASE{"MixedCase", "board.Emn", "board.Emp", "board.Emn", true, "board.wrl"},
        LIBRARY_CASE{"NoLibrary", "board.emn", "", "board.emn", false, "board.wrl"},
        LIBRARY_CASE{"MissingNameFindsUpperCase", "board.EMN", "board.EMP", "board.emn", true,
                     "board.wrl"},
        // Another extension: the file given is the board file, its library the emp beside it.
        LIBRARY_CASE{"OtherExtension", "board.txt", "board.emp", "board.txt", true, "board.wrl"}),
    [](const ::testing::TestParamInfo<LIBRARY_CASE>& aInfo) { return aInfo.param.label; });

// The side of the board is an unknown word ending in the byte C4, so the placement is refused and
// the message quotes the word. The log shows the byte as UTF-8, C3 84, which keeps the diagnostic
// readable. Unlike a missing outline, this ends the run with the failure status.
TEST_F(SlabforgeRun, Latin1LineInDiagnosticIsShown) {
    Write("board.emn", std::string(RECT_BOARD) +
                           ".PLACEMENT\n\"geom\" \"part\" U1\n10 10 0 0 OBEN\xC4 PLACED\n"
                           ".END_PLACEMENT\n");
    PROCESS_RESULT r = Run({"-f", "board.emn"});
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(Has(r.err, "('OBEN\xC3\x84')")) << r.err;
}

}  // namespace
