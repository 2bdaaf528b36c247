// The output file both programs write through: whole or not at all, the earlier file's mode
// kept, and no temporary file left behind by a failed run or any signal that ends the process,
// with an unnamed temporary file and with a named one.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "idf_helpers_output.h"
#include "run_process.h"

namespace {

using idf_test::FileExists;
using idf_test::ListDir;
using idf_test::ReadFileText;
using idf_test::TEMP_DIR;
using idf_test::WriteFileText;

class SafeOutputTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp() keeps the test body from running, so the tests below can build
    // paths from dir without checking it again.
    void SetUp() override { ASSERT_FALSE(dir.Path().empty()); }
    TEMP_DIR dir;
};

// The same promises with the unnamed temporary file (where the test directory's file system
// has them) and with the named one.
enum TEMP_PATH { UNNAMED, NAMED };

class BothPathsTest : public SafeOutputTest, public ::testing::WithParamInterface<TEMP_PATH> {
protected:
    // Opens aFile on the path under test; false when that path is not available here.
    bool OpenOnPath(SAFE_OUTPUT_FILE& aFile) {
        aFile.ForceNamedTemporary(GetParam() == NAMED);
        if (!aFile.Open()) return false;
        return aFile.IsUnnamed() == (GetParam() == UNNAMED);
    }
};

std::string PathName(const ::testing::TestParamInfo<TEMP_PATH>& aInfo) {
    return aInfo.param == UNNAMED ? "Unnamed" : "Named";
}

TEST_P(BothPathsTest, CommitReplacesTarget) {
    const std::string target = dir.File("scene.wrl");
    ASSERT_TRUE(WriteFileText(target, "old content that is longer than the new one\n"));
    {
        SAFE_OUTPUT_FILE file(target);
        ASSERT_TRUE(OpenOnPath(file));
        file.Stream() << "new\n";
        // Nothing visible under the target's name before the commit.
        EXPECT_EQ(ReadFileText(target), "old content that is longer than the new one\n");
        if (GetParam() == NAMED) {
            EXPECT_TRUE(FileExists(file.GetTempPath()));
        } else {
            EXPECT_TRUE(file.GetTempPath().empty());
            EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"scene.wrl"});
        }
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(ReadFileText(target), "new\n");
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"scene.wrl"});
}

TEST_P(BothPathsTest, NewTargetCreated) {
    const std::string target = dir.File("scene.wrl");
    SAFE_OUTPUT_FILE file(target);
    ASSERT_TRUE(OpenOnPath(file));
    file.Stream() << "first\n";
    EXPECT_TRUE(ListDir(dir.Path()).size() == (GetParam() == NAMED ? 1u : 0u));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadFileText(target), "first\n");
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"scene.wrl"});
}

TEST_P(BothPathsTest, UncommittedLeavesNoTrace) {
    const std::string target = dir.File("scene.wrl");
    ASSERT_TRUE(WriteFileText(target, "keep\n"));
    {
        SAFE_OUTPUT_FILE file(target);
        ASSERT_TRUE(OpenOnPath(file));
        file.Stream() << "half a scene";
    }
    EXPECT_EQ(ReadFileText(target), "keep\n");
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"scene.wrl"});
}

TEST_P(BothPathsTest, FailedStreamDoesNotCommit) {
    const std::string target = dir.File("scene.wrl");
    ASSERT_TRUE(WriteFileText(target, "keep\n"));
    SAFE_OUTPUT_FILE file(target);
    ASSERT_TRUE(OpenOnPath(file));
    file.Stream() << "data";
    file.Stream().setstate(std::ios::badbit);
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(ReadFileText(target), "keep\n");
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"scene.wrl"});
}

// With no earlier file there is no mode to keep, and the umask decides: 0666 & ~027 gives 0640.
TEST_F(SafeOutputTest, PermissionsOfANewFile) {
    const std::string target = dir.File("scene.wrl");
    mode_t old = umask(027);
    SAFE_OUTPUT_FILE file(target);
    // The umask belongs to the whole process. Failures are collected in a bool until it is
    // restored, because an ASSERT here would return at once and leave 027 in force for the tests
    // that follow.
    bool opened = file.Open();
    if (opened) {
        file.Stream() << "x";
        opened = file.Commit();
    }
    umask(old);
    ASSERT_TRUE(opened);
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_P(BothPathsTest, LinkAtTargetIsReplacedNotFollowed) {
    const std::string elsewhere = dir.File("elsewhere.txt");
    const std::string target = dir.File("scene.wrl");
    ASSERT_TRUE(WriteFileText(elsewhere, "precious\n"));
    ASSERT_EQ(symlink(elsewhere.c_str(), target.c_str()), 0);
    SAFE_OUTPUT_FILE file(target);
    ASSERT_TRUE(OpenOnPath(file));
    file.Stream() << "scene\n";
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadFileText(elsewhere), "precious\n");
    EXPECT_EQ(ReadFileText(target), "scene\n");
}

TEST_P(BothPathsTest, MissingDirectoryCannotOpen) {
    SAFE_OUTPUT_FILE file(dir.File("no/such/dir/scene.wrl"));
    file.ForceNamedTemporary(GetParam() == NAMED);
    EXPECT_FALSE(file.Open());
}

TEST_F(SafeOutputTest, LongNameFallsBackToShortTemporaryName) {
    const std::string target = dir.File(std::string(250, 'n') + ".wrl");
    SAFE_OUTPUT_FILE file(target, ".slabforge.wrl");
    file.ForceNamedTemporary(true);
    ASSERT_TRUE(file.Open());
    EXPECT_NE(file.GetTempPath().find(".slabforge.wrl.tmp"), std::string::npos);
    file.Stream() << "x";
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadFileText(target), "x");
}

// An unnamed file replacing a file whose name leaves no room for a suffix is named by the
// short name for the moment of the rename.
TEST_P(BothPathsTest, LongNameReplaced) {
    const std::string target = dir.File(std::string(250, 'n') + ".wrl");
    ASSERT_TRUE(WriteFileText(target, "old"));
    SAFE_OUTPUT_FILE file(target, ".slabforge.wrl");
    ASSERT_TRUE(OpenOnPath(file));
    file.Stream() << "x";
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadFileText(target), "x");
    EXPECT_EQ(ListDir(dir.Path()).size(), 1u);
}

TEST_P(BothPathsTest, LargeOutputArrivesWhole) {
    const std::string target = dir.File("big.wrl");
    std::string chunk(1000, 'a');
    chunk += '\n';
    SAFE_OUTPUT_FILE file(target);
    ASSERT_TRUE(OpenOnPath(file));
    for (int i = 0; i < 300; ++i) file.Stream() << chunk;
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadFileText(target).size(), chunk.size() * 300);
}

// Blocks smaller than the file's buffer, as large and larger, between single characters: the
// file holds exactly what was written, in order, whichever way each block went out.
TEST_P(BothPathsTest, BlocksOfEverySizeArriveInOrder) {
    const std::string target = dir.File("blocks.wrl");
    const size_t sizes[] = {1, 65535, 3, 65536, 65537, 0, 200000, 7, 131072, 65530, 12};
    std::string expected;
    SAFE_OUTPUT_FILE file(target);
    ASSERT_TRUE(OpenOnPath(file));
    char fill = 'a';
    for (size_t size : sizes) {
        std::string block(size, fill);
        for (size_t i = 0; i < size; i += 997) block[i] = '\n';
        fill = fill == 'z' ? 'a' : static_cast<char>(fill + 1);
        file.Stream().write(block.data(), static_cast<std::streamsize>(block.size()));
        file.Stream().put('|');
        expected += block + '|';
    }
    file.Stream() << "end\n";
    expected += "end\n";
    ASSERT_TRUE(file.Stream().good());
    ASSERT_TRUE(file.Commit());
    EXPECT_TRUE(ReadFileText(target) == expected);
}

// Tens of megabytes, of which the earlier part is sent to the disk while the rest is written:
// all of it arrives, in order, and replaces the earlier file only on Commit.
TEST_P(BothPathsTest, OutputOfManyMegabytesArrivesWhole) {
    const std::string target = dir.File("large.wrl");
    ASSERT_TRUE(WriteFileText(target, "keep\n"));
    std::string expected;
    SAFE_OUTPUT_FILE file(target);
    ASSERT_TRUE(OpenOnPath(file));
    for (int i = 0; i < 300; ++i) {
        std::string block = std::to_string(i) + ' ' + std::string(70000 + 37 * i, 'a' + i % 26);
        block += '\n';
        file.Stream() << block;
        expected += block;
    }
    ASSERT_TRUE(file.Stream().good());
    EXPECT_EQ(ReadFileText(target), "keep\n");
    ASSERT_TRUE(file.Commit());
    EXPECT_TRUE(ReadFileText(target) == expected);
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"large.wrl"});
}

class ReplacedModeTest : public SafeOutputTest, public ::testing::WithParamInterface<mode_t> {};

TEST_P(ReplacedModeTest, KeptFromTheReplacedFile) {
    const std::string target = dir.File("scene.wrl");
    ASSERT_TRUE(WriteFileText(target, "old\n"));
    // The mode is set explicitly because the one WriteFileText() leaves depends on the umask.
    ASSERT_EQ(chmod(target.c_str(), GetParam()), 0);
    SAFE_OUTPUT_FILE file(target);
    // Root may write a read-only file; an ordinary user is refused (the end-to-end tests).
    if (geteuid() != 0 && !(GetParam() & S_IWUSR)) GTEST_SKIP() << "needs root";
    ASSERT_TRUE(file.Open());
    file.Stream() << "new\n";
    ASSERT_TRUE(file.Commit());
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // The set-user-ID bit is not carried over: 04755 must come back as 0755. Comparing under 07777
    // is what makes a leftover bit visible.
    EXPECT_EQ(st.st_mode & 07777, GetParam() & 0777);
    EXPECT_EQ(ReadFileText(target), "new\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, ReplacedModeTest, ::testing::Values(0600, 0640, 0444, 0755, 04755),
                         [](const ::testing::TestParamInfo<mode_t>& aInfo) {
                             // The number is printed in decimal, so 0600 appears in the test name
                             // as Mode384 and 04755 as Mode2541.
                             return "Mode" + std::to_string(aInfo.param & 07777);
                         });

INSTANTIATE_TEST_SUITE_P(Paths, BothPathsTest, ::testing::Values(UNNAMED, NAMED), PathName);

// A child process opens the file, writes part of it and is ended by the signal; the parent
// sees the signal in the exit status and no temporary file in the directory.
class SignalCleanupTest : public SafeOutputTest,
                          public ::testing::WithParamInterface<std::tuple<int, TEMP_PATH>> {};

TEST_P(SignalCleanupTest, TemporaryFileRemovedAndSignalKept) {
    const int signalNumber = std::get<0>(GetParam());
    const bool named = std::get<1>(GetParam()) == NAMED;
    const std::string target = dir.File("scene.wrl");
    ASSERT_TRUE(WriteFileText(target, "earlier\n"));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The sanitizers catch the faults themselves; a plain process ends by them.
        signal(signalNumber, SIG_DFL);
        SAFE_OUTPUT_FILE file(target);
        file.ForceNamedTemporary(named);
        if (!file.Open()) _exit(3);
        if (file.IsUnnamed() == named) _exit(6);
        file.Stream() << std::string(100000, 'x');
        file.Stream().flush();
        if (named && !FileExists(file.GetTempPath())) _exit(4);
        raise(signalNumber);
        _exit(5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 6) GTEST_SKIP() << "no unnamed files here";
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signalNumber);
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"scene.wrl"});
    EXPECT_EQ(ReadFileText(target), "earlier\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalCleanupTest,
                         ::testing::Combine(::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGXFSZ,
                                                              SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                                              SIGVTALRM, SIGPROF, SIGABRT, SIGSEGV,
                                                              SIGBUS, SIGFPE, SIGILL),
                                            ::testing::Values(UNNAMED, NAMED)),
                         [](const ::testing::TestParamInfo<std::tuple<int, TEMP_PATH>>& aInfo) {
                             return std::string(sigabbrev_np(std::get<0>(aInfo.param))) +
                                    (std::get<1>(aInfo.param) == UNNAMED ? "Unnamed" : "Named");
                         });

// Nothing can clean up after SIGKILL; an unnamed file needs nothing to. The named one is left,
// which is why the unnamed file comes first.
TEST_F(SafeOutputTest, KilledWhileWritingLeavesNothing) {
    const std::string target = dir.File("scene.wrl");
    ASSERT_TRUE(WriteFileText(target, "earlier\n"));
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(pipeFds[0]);
        SAFE_OUTPUT_FILE file(target);
        if (!file.Open()) _exit(3);
        char unnamed = file.IsUnnamed() ? 'u' : 'n';
        for (;;) {
            file.Stream() << std::string(100000, 'x');
            file.Stream().flush();
            if (unnamed) {
                if (write(pipeFds[1], &unnamed, 1) != 1) _exit(4);
                unnamed = 0;
            }
        }
    }
    close(pipeFds[1]);
    char kind = 0;
    ASSERT_EQ(read(pipeFds[0], &kind, 1), 1);
    close(pipeFds[0]);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    if (kind != 'u') GTEST_SKIP() << "no unnamed files here";
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"scene.wrl"});
    EXPECT_EQ(ReadFileText(target), "earlier\n");
}

TEST_F(SafeOutputTest, IgnoredSignalStaysIgnored) {
    const std::string target = dir.File("scene.wrl");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // SIGHUP is ignored before Open(), as nohup does for the program it starts. If opening
        // installed a handler regardless, the raise below would end the child and WIFEXITED would
        // be false in the parent.
        signal(SIGHUP, SIG_IGN);
        SAFE_OUTPUT_FILE file(target);
        if (!file.Open()) _exit(3);
        raise(SIGHUP);
        file.Stream() << "whole\n";
        _exit(file.Commit() ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFileText(target), "whole\n");
}

}  // namespace
