// The output file both programs write through: whole or not at all, the earlier file's mode
// kept, and no temporary file left behind by a failed run or a terminating signal.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "idf_helpers.h"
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

// The old text is longer than the new one, so writing over it in place without truncating would
// leave its tail after "new\n" and fail the last comparison. The inner block ends the file
// object's life before the directory is listed, so the listing also covers what the destructor
// does after a commit.
TEST_F(SafeOutputTest, CommitReplacesTarget) {
    const std::string target = dir.File("scene.wrl");
    ASSERT_TRUE(WriteFileText(target, "old content that is longer than the new one\n"));
    {
        SAFE_OUTPUT_FILE file(target);
        ASSERT_TRUE(file.Open());
        file.Stream() << "new\n";
        // Nothing visible under the target's name before the commit.
        EXPECT_EQ(ReadFileText(target), "old content that is longer than the new one\n");
        EXPECT_TRUE(FileExists(file.GetTempPath()));
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(ReadFileText(target), "new\n");
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"scene.wrl"});
}

// Commit() is not called, so leaving the inner block makes the destructor alone responsible for
// removing the temporary file and leaving the target as it was.
TEST_F(SafeOutputTest, UncommittedLeavesNoTrace) {
    const std::string target = dir.File("scene.wrl");
    ASSERT_TRUE(WriteFileText(target, "keep\n"));
    {
        SAFE_OUTPUT_FILE file(target);
        ASSERT_TRUE(file.Open());
        file.Stream() << "half a scene";
    }
    EXPECT_EQ(ReadFileText(target), "keep\n");
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"scene.wrl"});
}

TEST_F(SafeOutputTest, FailedStreamDoesNotCommit) {
    const std::string target = dir.File("scene.wrl");
    ASSERT_TRUE(WriteFileText(target, "keep\n"));
    SAFE_OUTPUT_FILE file(target);
    ASSERT_TRUE(file.Open());
    file.Stream() << "data";
    // Setting badbit by hand imitates a write error, which a stream reports only through its state
    // unless exceptions are switched on.
    file.Stream().setstate(std::ios::badbit);
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(ReadFileText(target), "keep\n");
    // The file object is still alive here, so it is the failed Commit() that must have removed the
    // temporary file, not the destructor.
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

// The link itself must give way to a regular file. Writing through it would put "scene\n" into
// elsewhere.txt, which the first comparison after the commit would catch.
TEST_F(SafeOutputTest, LinkAtTargetIsReplacedNotFollowed) {
    const std::string elsewhere = dir.File("elsewhere.txt");
    const std::string target = dir.File("scene.wrl");
    ASSERT_TRUE(WriteFileText(elsewhere, "precious\n"));
    ASSERT_EQ(symlink(elsewhere.c_str(), target.c_str()), 0);
    SAFE_OUTPUT_FILE file(target);
    ASSERT_TRUE(file.Open());
    file.Stream() << "scene\n";
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadFileText(elsewhere), "precious\n");
    EXPECT_EQ(ReadFileText(target), "scene\n");
}

TEST_F(SafeOutputTest, MissingDirectoryCannotOpen) {
    SAFE_OUTPUT_FILE file(dir.File("no/such/dir/scene.wrl"));
    EXPECT_FALSE(file.Open());
}

TEST_F(SafeOutputTest, LongNameFallsBackToShortTemporaryName) {
    // The name is 250 + 4 = 254 characters, one below the usual Linux limit of 255, so a temporary
    // name that adds a suffix to it cannot be created. The second constructor argument supplies
    // the short name to use instead.
    const std::string target = dir.File(std::string(250, 'n') + ".wrl");
    SAFE_OUTPUT_FILE file(target, ".slabforge.wrl");
    ASSERT_TRUE(file.Open());
    EXPECT_NE(file.GetTempPath().find(".slabforge.wrl.tmp"), std::string::npos);
    file.Stream() << "x";
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadFileText(target), "x");
}

// The output is 300 chunks of 1001 bytes, 300300 in all, far more than a usual stream buffer
// holds. Data still buffered at the commit would show up as a short file.
TEST_F(SafeOutputTest, LargeOutputArrivesWhole) {
    const std::string target = dir.File("big.wrl");
    std::string chunk(1000, 'a');
    chunk += '\n';
    SAFE_OUTPUT_FILE file(target);
    ASSERT_TRUE(file.Open());
    for (int i = 0; i < 300; ++i) file.Stream() << chunk;
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadFileText(target).size(), chunk.size() * 300);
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

// A child process opens the file, writes part of it and is ended by the signal; the parent
// sees the signal in the exit status and no temporary file in the directory.
class SignalCleanupTest : public SafeOutputTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalCleanupTest, TemporaryFileRemovedAndSignalKept) {
    const std::string target = dir.File("scene.wrl");
    ASSERT_TRUE(WriteFileText(target, "earlier\n"));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit() or the signal, so it runs no destructors and never returns
    // into the test runner. Its exit codes tell the parent which step failed: 3 for the open, 4
    // for a missing temporary file, 5 for a signal that did not end the process.
    if (pid == 0) {
        SAFE_OUTPUT_FILE file(target);
        if (!file.Open()) _exit(3);
        file.Stream() << std::string(100000, 'x');
        file.Stream().flush();
        if (!FileExists(file.GetTempPath())) _exit(4);
        raise(GetParam());
        _exit(5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Cleaning up and then exiting normally is not enough: the process must still die of the
    // signal, so that a calling shell or script can tell it was interrupted.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), GetParam());
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"scene.wrl"});
    EXPECT_EQ(ReadFileText(target), "earlier\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalCleanupTest,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGXFSZ),
                         [](const ::testing::TestParamInfo<int>& aInfo) {
                             return std::string(sigabbrev_np(aInfo.param));
                         });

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
