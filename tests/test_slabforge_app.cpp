/*
 * Checks how an output precision follows from a scale, how an output path is built from the input
 * name, and how board text becomes UTF-8. The precision and text cases are tables run through
 * parameterized tests. The path tests share a fixture that moves the process into a temporary
 * directory, so that relative names resolve against a place the tests know.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "run_process.h"
#include "slabforge.h"

namespace {

using idf_test::TEMP_DIR;

struct PRECISION_CASE {
    const char* label;
    double scale;
    int precision;
};

class PrecisionTest : public ::testing::TestWithParam<PRECISION_CASE> {};

TEST_P(PrecisionTest, FromScale) {
    EXPECT_EQ(PrecisionForScale(GetParam().scale), GetParam().precision);
}

// A limit belongs to the side with fewer digits: 0.005 gives 8 but 0.01 gives 7. Across the table
// a tenfold larger scale costs one digit, down to 4 at 10.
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
        // Given a null buffer, getcwd allocates one itself, so the text is copied and the buffer
        // then freed.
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
    // The working directory belongs to the whole process, so it is put back here, before the
    // destructor of dir runs.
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
    // The test creates no /tmp/x, so the dots have to be resolved from the text of the name.
    EXPECT_EQ(Out("/tmp/x/../y.emn"), "/tmp/y.wrl");
    // The shell has expanded the name already: no second expansion.
    EXPECT_EQ(Out("$HOME.emn"), here + "/$HOME.wrl");
    EXPECT_EQ(Out("~x.emn"), here + "/~x.wrl");
    EXPECT_EQ(Out("sub/${PWD}b.emn"), here + "/sub/${PWD}b.wrl");
}

TEST_F(OutputPathTest, Utf8NameKept) {
    EXPECT_EQ(Out("pl\xC3\xA4tine.emn"), here + "/pl\xC3\xA4tine.wrl");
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

// The literals are split before F because the hex escape would otherwise take that F as another
// digit. A lone C3 is not complete UTF-8, so it is read as Latin-1 and becomes C3 83.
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
