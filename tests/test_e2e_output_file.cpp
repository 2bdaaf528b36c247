// What both programs do to the file they write when a run is interrupted, when the log reader
// goes away, and when the output is protected: the directory keeps exactly what it held.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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
using idf_test::WaitForTemporaryFile;
using idf_test::WriteFileText;

using idf_test::LargeBoard;

const std::string SMALL_BOARD = idf_test::BoardHeader("\"small board\"") + idf_test::RECT_OUTLINE;

// Probes the directory itself, because support for O_TMPFILE depends on its file system. The probe
// leaves no entry behind: the file never has a name and is gone on close. Whatever the reason, a
// failed open counts as not offered.
bool UnnamedFilesOffered(const std::string& aDir) {
    int fd = open(aDir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// An ordinary user's own directory: when the tests run as root, the unprivileged runs are
// user "nobody", who must own what it is to write.
void GiveToRunner(const std::string& aPath) {
    // Without root the files already belong to the user who runs the tests, and chown to another
    // user would fail. The ASSERT leaves only this helper; the calling test carries on with the
    // failure recorded.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(aPath.c_str(), 65534, 65534), 0) << aPath;
    }
}

// The mask drops the file type bits, so the result compares directly with a chmod value such as
// 0640. A failed stat gives 0, which equals none of the modes tested here, so a vanished file
// fails the comparison.
mode_t ModeOf(const std::string& aPath) {
    struct stat st;
    return stat(aPath.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// googletest builds a new fixture object for each test, so each one starts with its own directory
// and can compare the complete listing, where a single leftover name is a failure.
class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.Path().empty());
        // Other users may enter and list the directory but not create files in it; a test whose
        // unprivileged run must write there has to open it further or make a subdirectory.
        chmod(dir.Path().c_str(), 0755);
    }

    void Write(const std::string& aName, const std::string& aText) {
        ASSERT_TRUE(WriteFileText(dir.File(aName), aText)) << aName;
    }

    // The board name stays relative, so the run also needs the working directory set by InDir().
    std::vector<std::string> Slabforge(const std::string& aBoard) const {
        return {SLABFORGE_BIN, "-f", aBoard};
    }

    PROCESS_OPTIONS InDir() const {
        PROCESS_OPTIONS options;
        options.workDir = dir.Path();
        return options;
    }

    TEMP_DIR dir;
};

class InterruptedConversion : public OutputFileTest, public ::testing::WithParamInterface<int> {};

TEST_P(InterruptedConversion, LeavesTheDirectoryAsItWas) {
    // SIGKILL cannot be caught, so no handler gets the chance to remove a named temporary file.
    if (GetParam() == SIGKILL && !UnnamedFilesOffered(dir.Path()))
        GTEST_SKIP() << "only an unnamed temporary file survives SIGKILL without a trace";
    Write("board.emn", LargeBoard(120));
    Write("board.wrl", "earlier scene\n");
    // Taken after both files are written and before the run starts, so that whatever the run
    // leaves behind shows up as an extra name.
    const std::vector<std::string> before = ListDir(dir.Path());

    RUNNING_PROCESS run(Slabforge("board.emn"), InDir());
    ASSERT_TRUE(run.Started());
    // The signal must wait until the temporary file exists. Sent earlier, it would end a run that
    // has nothing to clean up yet, and the test would prove nothing.
    ASSERT_TRUE(WaitForTemporaryFile(run, dir.Path())) << "the run ended before writing";
    ASSERT_TRUE(run.Signal(GetParam()));
    PROCESS_RESULT r = run.Wait();

    // The run has to end by the signal itself, not turn it into an ordinary exit. The status
    // follows the shell's convention: SIGTERM, 15, gives 143.
    EXPECT_TRUE(r.signaled) << r.status << "\n" << r.err;
    EXPECT_EQ(r.status, 128 + GetParam());
    EXPECT_EQ(ListDir(dir.Path()), before);
    // The listing compares names only, so an overwritten scene would go unnoticed without this
    // check.
    EXPECT_EQ(ReadFileText(dir.File("board.wrl")), "earlier scene\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedConversion,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGQUIT, SIGUSR1,
                                           SIGALRM, SIGABRT, SIGKILL),
                         [](const ::testing::TestParamInfo<int>& aInfo) {
                             // Yields "INT" for SIGINT, which suits a test name. The function
                             // returns null for a number that is no signal, so the table may hold
                             // real signals only.
                             return std::string(sigabbrev_np(aInfo.param));
                         });

// A memory limit ("ulimit -v") at which the run may fail anywhere: in the reader, in GLU on
// any tile thread, in a thread that cannot start, in the writer. Either the whole scene is
// written, or the run says why and ends with 255, the earlier scene and the directory as they
// were; never a crash.
class MemoryLimit : public OutputFileTest, public ::testing::WithParamInterface<int> {
protected:
    // The address space the program needs just to load its libraries (Open CASCADE's among
    // them), found once: each limit of the table is counted on top of it, so that every row
    // tests the run, not the dynamic loader.
    static long long StartupLimit() {
        // Tries 8 MB, 16 MB and so on up to 1024 MB and keeps the first limit, in bytes, at which
        // "-h" exits with 0; the result is 0 if none does. Being a static, the search runs once
        // for all rows. The steps mean the result can exceed the real need by almost 8 MB.
        static const long long found = [] {
            for (long long mb = 8; mb <= 1024; mb += 8) {
                PROCESS_OPTIONS options;
                options.memoryLimit = mb << 20;
                if (idf_test::RunProcess({SLABFORGE_BIN, "-h"}, options).status == 0)
                    return mb << 20;
            }
            return 0LL;
        }();
        return found;
    }
};

TEST_P(MemoryLimit, EndsWithTheSceneOrCleanly) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit here";
#endif
    Write("board.emn", LargeBoard(120));
    const std::string earlier = "earlier scene\n";
    Write("board.wrl", earlier);
    const std::vector<std::string> before = ListDir(dir.Path());
    PROCESS_OPTIONS options = InDir();
    ASSERT_GT(StartupLimit(), 0) << "slabforge -h does not start under 1 GB of address space";
    // If startup takes 200 MB, the row 48 runs under 248 MB. The cast comes before the shift so
    // that the bytes are counted in 64 bits; 2048 << 20 would not fit an int.
    options.memoryLimit = StartupLimit() + (static_cast<long long>(GetParam()) << 20);
    PROCESS_RESULT r = idf_test::RunProcess(Slabforge("board.emn"), options);

    ASSERT_FALSE(r.signaled) << r.status << "\n" << r.err;
    // One comparison serves both outcomes, since board.wrl existed beforehand: success replaces it
    // and failure keeps it.
    EXPECT_EQ(ListDir(dir.Path()), before);
    const std::string scene = ReadFileText(dir.File("board.wrl"));
    if (r.status == 0) {
        // rfind from position 0 can match only at the very start, so 0 means "begins with". The
        // header alone would also pass for a scene cut short, hence the check of the last four
        // characters.
        EXPECT_EQ(scene.rfind("#VRML V2.0 utf8\n", 0), 0u);
        EXPECT_EQ(scene.substr(scene.size() - 4), "]\n}\n");
    } else {
        EXPECT_EQ(r.status, 255) << r.err;
        EXPECT_NE(r.err.find("Could not write file: 'board.wrl'"), std::string::npos) << r.err;
        EXPECT_EQ(scene, earlier);
    }
}

INSTANTIATE_TEST_SUITE_P(Megabytes, MemoryLimit,
                         ::testing::Values(8, 16, 24, 32, 40, 48, 64, 80, 96, 128, 160, 192, 256),
                         [](const ::testing::TestParamInfo<int>& aInfo) {
                             return "Limit" + std::to_string(aInfo.param) + "MB";
                         });

TEST_F(OutputFileTest, FileSizeLimitSignalLeavesNoTemporaryFile) {
    Write("board.emn", LargeBoard(40));
    const std::vector<std::string> before = ListDir(dir.Path());
    PROCESS_OPTIONS options = InDir();
    // The limit must stay below the size of this board's scene, or the run would finish normally
    // and no signal would come.
    options.fileSizeLimit = 200000;  // more than the board, less than its scene
    options.fileSizeSignal = true;
    PROCESS_RESULT r = idf_test::RunProcess(Slabforge("board.emn"), options);
    EXPECT_TRUE(r.signaled);
    EXPECT_EQ(r.status, 128 + SIGXFSZ);
    EXPECT_EQ(ListDir(dir.Path()), before);
}

TEST_F(OutputFileTest, ClosedLogPipeStillWritesTheScene) {
    Write("board.emn", SMALL_BOARD);
    ASSERT_EQ(idf_test::RunProcess(Slabforge("board.emn"), InDir()).status, 0);
    const std::string expected = ReadFileText(dir.File("board.wrl"));
    ASSERT_FALSE(expected.empty());
    // The reference scene is removed so that the second run cannot pass by leaving it in place.
    // The two are then compared byte for byte, so nothing in a scene may vary from run to run.
    ASSERT_EQ(unlink(dir.File("board.wrl").c_str()), 0);

    PROCESS_OPTIONS options = InDir();
    options.closedStderr = true;
    PROCESS_RESULT r = idf_test::RunProcess(Slabforge("board.emn"), options);
    // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process.
    EXPECT_FALSE(r.signaled) << r.status;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadFileText(dir.File("board.wrl")), expected);
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"board.emn", "board.wrl"}));
}

// The earlier scene in a directory the (unprivileged) user owns.
struct PROTECTED_CASE {
    const char* label;
    // Set on the earlier scene before the run and expected unchanged after it, whether the scene
    // was replaced or refused.
    mode_t mode;
    bool ownedByRunner;  // else by the test (root): not writable for "nobody" whatever the mode
    bool replaced;
};

class ProtectedScene : public OutputFileTest,
                       public ::testing::WithParamInterface<PROTECTED_CASE> {};

TEST_P(ProtectedScene, ReplacedWithItsModeOrRefused) {
    const PROTECTED_CASE& c = GetParam();
    if (!c.ownedByRunner && geteuid() != 0) GTEST_SKIP() << "needs root to own a foreign file";
    ASSERT_EQ(mkdir(dir.File("own").c_str(), 0755), 0);
    // The runner owns the directory, so the directory's permissions alone would let it rename a
    // new file over even a read-only scene. A refusal therefore has to come from the program
    // looking at the scene's own permissions.
    GiveToRunner(dir.File("own"));
    Write("own/board.emn", SMALL_BOARD);
    Write("own/board.wrl", "earlier scene\n");
    if (c.ownedByRunner) GiveToRunner(dir.File("own/board.wrl"));
    // Comes last because a mode such as 0444 would stop a test without root from writing the text
    // above.
    ASSERT_EQ(chmod(dir.File("own/board.wrl").c_str(), c.mode), 0);

    PROCESS_OPTIONS options = InDir();
    options.unprivileged = true;
    PROCESS_RESULT r = idf_test::RunProcess(Slabforge("own/board.emn"), options);

    EXPECT_EQ(ListDir(dir.File("own")), (std::vector<std::string>{"board.emn", "board.wrl"}));
    EXPECT_EQ(ModeOf(dir.File("own/board.wrl")), c.mode);
    if (c.replaced) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadFileText(dir.File("own/board.wrl")).rfind("#VRML V2.0 utf8", 0), 0u);
    } else {
        EXPECT_EQ(r.status, 255);
        // The message names the bare file, although the board was given as own/board.emn.
        EXPECT_NE(r.err.find("Could not open file: 'board.wrl'"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFileText(dir.File("own/board.wrl")), "earlier scene\n");
    }
}

// The first three rows vary the mode of the runner's own file; the last two are foreign files and
// need root. 0600 appears in both groups with opposite outcomes, so ownership decides there.
INSTANTIATE_TEST_SUITE_P(
    Modes, ProtectedScene,
    ::testing::Values(PROTECTED_CASE{"PrivateKept", 0600, true, true},
                      PROTECTED_CASE{"GroupReadableKept", 0640, true, true},
                      PROTECTED_CASE{"WriteProtectedRefused", 0444, true, false},
                      PROTECTED_CASE{"OwnerOnlyWritableRefused", 0600, false, false},
                      PROTECTED_CASE{"OthersFileRefused", 0644, false, false}),
    [](const ::testing::TestParamInfo<PROTECTED_CASE>& aInfo) { return aInfo.param.label; });

// tracelift: the answers come from a file, the outline goes to aOutput.
// The drawing and the answers are copied beside the output and read from there: the source
// tree may sit where the unprivileged runs cannot enter.
PROCESS_RESULT RunTracelift(const TEMP_DIR& aDir, const std::string& aOutput,
                            PROCESS_OPTIONS aOptions = {}) {
    const std::string drawing = std::string(IDF_FIXTURES_DIR) + "/dxf/circle_r2000_mm.dxf";
    // The answers are taken one per line in the order of the prompts, the output name last. The
    // empty line is an answer too: without it the output name would move up one prompt.
    if (!WriteFileText(aDir.File("drawing.dxf"), ReadFileText(drawing)) ||
        !WriteFileText(aDir.File("answers.txt"),
                       "drawing.dxf\nmm\nGEO\nPART\n2\n\n" + aOutput + "\n"))
        return {};
    // Replaces the caller's working directory and standard input; limits, closed streams and the
    // unprivileged flag pass through. The options are a copy, so the caller's own stay as they
    // were.
    aOptions.workDir = aDir.Path();
    aOptions.stdinFile = aDir.File("answers.txt");
    return idf_test::RunProcess({TRACELIFT_BIN}, aOptions);
}

TEST_F(OutputFileTest, TraceliftKeepsTheModeOfTheFileItReplaces) {
    Write("out.idf", "earlier\n");
    ASSERT_EQ(chmod(dir.File("out.idf").c_str(), 0600), 0);
    PROCESS_RESULT r = RunTracelift(dir, "out.idf");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ModeOf(dir.File("out.idf")), 0600u);
    EXPECT_EQ(ReadFileText(dir.File("out.idf")).rfind(".ELECTRICAL\n", 0), 0u);
    EXPECT_EQ(ListDir(dir.Path()),
              (std::vector<std::string>{"answers.txt", "drawing.dxf", "out.idf"}));
}

TEST_F(OutputFileTest, TraceliftRefusesAWriteProtectedOutput) {
    // Lets "nobody" create and rename files here, so that only the mode of out.idf can be the
    // reason for the refusal.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    Write("out.idf", "earlier\n");
    GiveToRunner(dir.File("out.idf"));
    ASSERT_EQ(chmod(dir.File("out.idf").c_str(), 0444), 0);
    PROCESS_OPTIONS options;
    options.unprivileged = true;
    PROCESS_RESULT r = RunTracelift(dir, "out.idf", options);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("* TRACELIFT: cannot create the output file 'out.idf'\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFileText(dir.File("out.idf")), "earlier\n");
    EXPECT_EQ(ModeOf(dir.File("out.idf")), 0444u);
}

TEST_F(OutputFileTest, TraceliftNeverReplacesWhatIsNotAFile) {
    // Nobody reads this pipe, so a plain blocking open for writing would hang, and a rename over
    // it would turn it into a regular file.
    ASSERT_EQ(mkfifo(dir.File("pipe.idf").c_str(), 0644), 0);
    PROCESS_RESULT r = RunTracelift(dir, "pipe.idf");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("* TRACELIFT: cannot create the output file 'pipe.idf'\n"),
              std::string::npos)
        << r.err;
    struct stat st;
    ASSERT_EQ(lstat(dir.File("pipe.idf").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(ListDir(dir.Path()),
              (std::vector<std::string>{"answers.txt", "drawing.dxf", "pipe.idf"}));
}

TEST_F(OutputFileTest, TraceliftReplacesALinkWithoutWritingThroughIt) {
    Write("precious.txt", "precious\n");
    ASSERT_EQ(symlink("precious.txt", dir.File("out.idf").c_str()), 0);
    PROCESS_RESULT r = RunTracelift(dir, "out.idf");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFileText(dir.File("precious.txt")), "precious\n");
    struct stat st;
    // lstat looks at the name itself. stat would follow a surviving link to precious.txt, a
    // regular file, and the check would pass wrongly.
    ASSERT_EQ(lstat(dir.File("out.idf").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(OutputFileTest, TraceliftWithItsPromptsPipedNowhereStillWrites) {
    PROCESS_OPTIONS options;
    options.closedStdout = true;
    options.closedStderr = true;
    PROCESS_RESULT r = RunTracelift(dir, "out.idf", options);
    EXPECT_FALSE(r.signaled) << r.status;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadFileText(dir.File("out.idf")).rfind(".ELECTRICAL\n", 0), 0u);
}

TEST_F(OutputFileTest, TraceliftStoppedBySizeLimitLeavesNoTemporaryFile) {
    PROCESS_OPTIONS options;
    // The ".ELECTRICAL" line takes 12 of the 20 bytes, so the limit strikes soon after it. The
    // inputs are longer but are written by the test process before the run starts.
    options.fileSizeLimit = 20;
    options.fileSizeSignal = true;
    PROCESS_RESULT r = RunTracelift(dir, "out.idf", options);
    EXPECT_TRUE(r.signaled);
    EXPECT_EQ(r.status, 128 + SIGXFSZ);
    // There was no earlier out.idf, so neither a partial output nor a temporary file may stand
    // beside the two inputs.
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"answers.txt", "drawing.dxf"}));
}

}  // namespace
