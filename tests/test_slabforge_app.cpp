#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "run_process.h"
#include "slabforge.h"

namespace {

using idf_test::FileExists;
using idf_test::ListDir;
using idf_test::ReadFileText;
using idf_test::TEMP_DIR;
using idf_test::WriteFileText;

struct PRECISION_CASE {
    const char* label;
    double scale;
    int precision;
};

class PrecisionTest : public ::testing::TestWithParam<PRECISION_CASE> {};

TEST_P(PrecisionTest, FromScale) {
    EXPECT_EQ(PrecisionForScale(GetParam().scale), GetParam().precision);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, PrecisionTest,
    ::testing::Values(PRECISION_CASE{"Min", 0.001, 8}, PRECISION_CASE{"Below0_01", 0.005, 8},
                      PRECISION_CASE{"At0_01", 0.01, 7}, PRECISION_CASE{"Below0_1", 0.05, 7},
                      PRECISION_CASE{"At0_1", 0.1, 6}, PRECISION_CASE{"Half", 0.5, 6},
                      PRECISION_CASE{"One", 1.0, 5}, PRECISION_CASE{"Below10", 9.99, 5},
                      PRECISION_CASE{"Ten", 10.0, 4}),
    [](const ::testing::TestParamInfo<PRECISION_CASE>& aInfo) { return aInfo.param.label; });

class OutputPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.Path().empty());
        char* cwd = getcwd(nullptr, 0);
        ASSERT_NE(cwd, nullptr);
        saved = cwd;
        free(cwd);
        ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
        ASSERT_EQ(chdir(dir.Path().c_str()), 0);
        // The temporary directory may sit behind a symbolic link; compare with the real path.
        char* real = realpath(".", nullptr);
        here = real;
        free(real);
    }
    void TearDown() override { ASSERT_EQ(chdir(saved.c_str()), 0); }

    std::string Out(const char* aUtf8) {
        return std::string(MakeOutputPath(wxString::FromUTF8(aUtf8)).utf8_str());
    }

    TEMP_DIR dir;
    std::string saved;
    std::string here;
};

TEST_F(OutputPathTest, ExtensionReplacedBesideInput) {
    EXPECT_EQ(Out("board.emn"), here + "/board.wrl");
    EXPECT_EQ(Out("sub/board.EMN"), here + "/sub/board.wrl");
    EXPECT_EQ(Out("board"), here + "/board.wrl");
    EXPECT_EQ(Out("a.b.emn"), here + "/a.b.wrl");
}

TEST_F(OutputPathTest, DotsResolvedOnly) {
    EXPECT_EQ(Out("./sub/../board.emn"), here + "/board.wrl");
    EXPECT_EQ(Out("/tmp/x/../y.emn"), "/tmp/y.wrl");
    // The shell has expanded the name already: no second expansion.
    EXPECT_EQ(Out("$HOME.emn"), here + "/$HOME.wrl");
    EXPECT_EQ(Out("~x.emn"), here + "/~x.wrl");
    EXPECT_EQ(Out("sub/${PWD}b.emn"), here + "/sub/${PWD}b.wrl");
}

TEST_F(OutputPathTest, Utf8NameKept) {
    EXPECT_EQ(Out("pl\xC3\xA4tine.emn"), here + "/pl\xC3\xA4tine.wrl");
}

class SafeOutputTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir.Path().empty()); }
    TEMP_DIR dir;
};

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
    file.Stream().setstate(std::ios::badbit);
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(ReadFileText(target), "keep\n");
    EXPECT_EQ(ListDir(dir.Path()), std::vector<std::string>{"scene.wrl"});
}

TEST_F(SafeOutputTest, PermissionsOfANewFile) {
    const std::string target = dir.File("scene.wrl");
    mode_t old = umask(027);
    SAFE_OUTPUT_FILE file(target);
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
    const std::string target = dir.File(std::string(250, 'n') + ".wrl");
    SAFE_OUTPUT_FILE file(target);
    ASSERT_TRUE(file.Open());
    EXPECT_NE(file.GetTempPath().find(".slabforge.wrl.tmp"), std::string::npos);
    file.Stream() << "x";
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadFileText(target), "x");
}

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

struct TEXT_CASE {
    const char* label;
    std::string bytes;
    std::string utf8;
};

class BoardTextTest : public ::testing::TestWithParam<TEXT_CASE> {};

TEST_P(BoardTextTest, NeverLost) {
    EXPECT_EQ(TextAsUtf8(GetParam().bytes), GetParam().utf8);
    EXPECT_EQ(std::string(TextForLog(GetParam().bytes).utf8_str()), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BoardTextTest,
    ::testing::Values(TEXT_CASE{"Empty", "", ""}, TEXT_CASE{"Ascii", "R1 10k", "R1 10k"},
                      TEXT_CASE{"Utf8Kept",
                                "10\xC2\xB5"
                                "F",
                                "10\xC2\xB5"
                                "F"},
                      TEXT_CASE{"Latin1Converted",
                                "10\xB5"
                                "F",
                                "10\xC2\xB5"
                                "F"},
                      TEXT_CASE{"TruncatedUtf8AsLatin1", "a\xC3", "a\xC3\x83"}),
    [](const ::testing::TestParamInfo<TEXT_CASE>& aInfo) { return aInfo.param.label; });

}  // namespace
