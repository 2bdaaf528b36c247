// slabforge's application layer: the output path, the precision from the scale, and file names
// and board texts in bytes that are not UTF-8.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <random>
#include <string>

#include "run_process.h"
#include "slabforge.h"

namespace {

using idf_test::TEMP_DIR;

// Each case pins one scale to the number of digits expected for it. Across the table the precision
// falls by one for every tenfold step in scale.
struct PRECISION_CASE {
    const char* label;
    double scale;
    int precision;
};

class PrecisionTest : public ::testing::TestWithParam<PRECISION_CASE> {};

TEST_P(PrecisionTest, FromScale) {
    EXPECT_EQ(PrecisionForScale(GetParam().scale), GetParam().precision);
}

// The cases sit on both sides of the decade borders, and a border belongs to the larger scale:
// 0.005 gives 8 but 0.01 gives 7, and 9.99 gives 5 but 10.0 gives 4.
INSTANTIATE_TEST_SUITE_P(
    Scales, PrecisionTest,
    ::testing::Values(PRECISION_CASE{"Min", 0.001, 8}, PRECISION_CASE{"Below0_01", 0.005, 8},
                      PRECISION_CASE{"At0_01", 0.01, 7}, PRECISION_CASE{"Below0_1", 0.05, 7},
                      PRECISION_CASE{"At0_1", 0.1, 6}, PRECISION_CASE{"Half", 0.5, 6},
                      PRECISION_CASE{"One", 1.0, 5}, PRECISION_CASE{"Below10", 9.99, 5},
                      PRECISION_CASE{"Ten", 10.0, 4}),
    [](const ::testing::TestParamInfo<PRECISION_CASE>& aInfo) { return aInfo.param.label; });

// Relative inputs are resolved against the working directory, so each test runs inside its own
// temporary one. That directory is process-wide state, which is why TearDown must put the old one
// back.
class OutputPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir.Path().empty());
        // With a null buffer getcwd allocates the result itself, so it is copied into saved and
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
    void TearDown() override { ASSERT_EQ(chdir(saved.c_str()), 0); }

    // Runs a UTF-8 name through MakeOutputPath and returns UTF-8 bytes. The result is copied into
    // a std::string because the buffer from utf8_str is a temporary.
    std::string Out(const char* aUtf8) {
        return std::string(MakeOutputPath(wxString::FromUTF8(aUtf8)).utf8_str());
    }

    // Destroyed after TearDown has run, so the process has normally left the directory by then.
    TEMP_DIR dir;
    std::string saved;
    // Absolute, link-free form of the temporary directory; the expected paths for relative inputs
    // start with it.
    std::string here;
};

TEST_F(OutputPathTest, ExtensionReplacedBesideInput) {
    EXPECT_EQ(Out("board.emn"), here + "/board.wrl");
    EXPECT_EQ(Out("sub/board.EMN"), here + "/sub/board.wrl");
    EXPECT_EQ(Out("board"), here + "/board.wrl");
    // Only the last extension is replaced; the earlier dot belongs to the name.
    EXPECT_EQ(Out("a.b.emn"), here + "/a.b.wrl");
}

TEST_F(OutputPathTest, DotsResolvedOnly) {
    EXPECT_EQ(Out("./sub/../board.emn"), here + "/board.wrl");
    // Nothing here creates /tmp/x: the ".." is expected to cancel the component before it by name.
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

// Some literals are split because a hex escape takes in every hex digit after it: "\xB5F" would be
// one escape, not B5 followed by F. In the Latin-1 cases each high byte becomes the code point of
// the same value, so B5 turns into C2 B5 and a lone C3 into C3 83. In the replaced cases a whole
// malformed sequence yields one U+FFFD: ED A0 80 would be the surrogate D800, F4 90 80 80 the
// value 110000, and C0 AF a two-byte slash.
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
                      TEXT_CASE{"TruncatedUtf8AsLatin1", "a\xC3", "a\xC3\x83"},
                      TEXT_CASE{"FourBytesKept", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
                      TEXT_CASE{"LastCodePointKept", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
                      // Shaped like UTF-8 but nothing UTF-8 may hold: one U+FFFD each.
                      TEXT_CASE{"SurrogateReplaced", "a\xED\xA0\x80z", "a\xEF\xBF\xBDz"},
                      TEXT_CASE{"PairOfSurrogatesReplaced", "\xED\xA0\xBD\xED\xB8\x80",
                                "\xEF\xBF\xBD\xEF\xBF\xBD"},
                      TEXT_CASE{"BeyondLastCodePointReplaced", "x\xF4\x90\x80\x80",
                                "x\xEF\xBF\xBD"},
                      TEXT_CASE{"OverlongSlashReplaced",
                                "a\xC0\xAF"
                                "b",
                                "a\xEF\xBF\xBD"
                                "b"},
                      TEXT_CASE{"OverlongNulReplaced", "\xE0\x80\x80", "\xEF\xBF\xBD"},
                      TEXT_CASE{"FiveBytesReplaced", "\xF8\x88\x80\x80\x80", "\xEF\xBF\xBD"},
                      TEXT_CASE{"SixBytesReplaced", "\xFC\x84\x80\x80\x80\x80", "\xEF\xBF\xBD"},
                      // Not shaped like UTF-8 at all: Latin-1, as before.
                      TEXT_CASE{"ByteFFAsLatin1", "\xFF", "\xC3\xBF"},
                      TEXT_CASE{"SurrogateCutShortAsLatin1", "\xED\xA0", "\xC3\xAD\xC2\xA0"}),
    [](const ::testing::TestParamInfo<TEXT_CASE>& aInfo) { return aInfo.param.label; });

// Valid UTF-8 by the table of RFC 3629, written apart from the converter's own decoder.
bool IsValidUtf8(const std::string& aText) {
    // Plain char may be signed, and bytes from 0x80 up would then compare as negative.
    const unsigned char* s = reinterpret_cast<const unsigned char*>(aText.data());
    const size_t n = aText.size();
    auto in = [](unsigned char c, int lo, int hi) { return c >= lo && c <= hi; };
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        // Stays 0 for a byte that cannot start a sequence: 80 to C1, and F5 upwards.
        size_t len = 0;
        if (c <= 0x7F) {
            len = 1;
        } else if (in(c, 0xC2, 0xDF)) {
            // C0 and C1 are left out because they could only encode values that fit in one byte.
            len = 2;
        } else if (c == 0xE0) {
            // A second byte below A0 would encode a value under 0x800, which fits in two bytes.
            len = i + 1 < n && in(s[i + 1], 0xA0, 0xBF) ? 3 : 0;
        } else if (c == 0xED) {
            // ED needs its own branch ahead of the E1 to EF range: a second byte from A0 up would
            // encode a surrogate.
            len = i + 1 < n && in(s[i + 1], 0x80, 0x9F) ? 3 : 0;
        } else if (in(c, 0xE1, 0xEF)) {
            len = 3;
        } else if (c == 0xF0) {
            len = i + 1 < n && in(s[i + 1], 0x90, 0xBF) ? 4 : 0;
        } else if (c == 0xF4) {
            // F4 8F BF BF is 10FFFF, the last code point, so a second byte above 8F goes too far.
            len = i + 1 < n && in(s[i + 1], 0x80, 0x8F) ? 4 : 0;
        } else if (in(c, 0xF1, 0xF3)) {
            len = 4;
        }
        // Rejecting a cut-off sequence here also keeps the loop below from reading past the end.
        if (len == 0 || i + len > n) return false;
        for (size_t k = 1; k < len; ++k)
            if (!in(s[i + k], 0x80, 0xBF)) return false;
        i += len;
    }
    return true;
}

// Random bytes, biased towards the lead and continuation bytes where decoders go wrong.
std::string RandomBytes(std::mt19937& aRandom) {
    static const unsigned char interesting[] = {0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xC1, 0xC2,
                                                0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xF8,
                                                0xFC, 0xFE, 0xFF, 0xA0, 0x8F, 0x90};
    // Lengths run from 0 to 11, so empty texts and sequences cut off at the end both occur.
    std::string bytes(aRandom() % 12, '\0');
    for (char& c : bytes)
        c = static_cast<char>(aRandom() % 2 ? interesting[aRandom() % sizeof(interesting)]
                                            : aRandom() % 256);
    return bytes;
}

TEST(BoardTextProperty, AlwaysValidUtf8AndUnchangedWhenValid) {
    // The fixed seed makes a failing run repeatable.
    std::mt19937 random(20270102);
    for (int i = 0; i < 200000; ++i) {
        const std::string bytes = RandomBytes(random);
        const std::string utf8 = TextAsUtf8(bytes);
        ASSERT_TRUE(IsValidUtf8(utf8)) << testing::PrintToString(bytes);
        // Only valid input must come back unchanged; other bytes have to be converted to become
        // valid.
        if (IsValidUtf8(bytes)) {
            ASSERT_EQ(utf8, bytes);
        }
    }
}

// File names are bytes: whatever an argument holds comes back byte for byte, and its log form
// is readable.
TEST(PathBytesProperty, RoundTripAndReadableLog) {
    std::mt19937 random(42);
    for (int i = 0; i < 200000; ++i) {
        const std::string bytes = RandomBytes(random);
        const wxString path = PathFromBytes(bytes);
        ASSERT_EQ(PathBytes(path), bytes) << testing::PrintToString(bytes);
        // The log form only has to be valid UTF-8; it need not lead back to the original bytes.
        ASSERT_TRUE(IsValidUtf8(std::string(PathForLog(path).utf8_str())));
    }
}

TEST(PathBytes, ValidUtf8DecodedOtherBytesKept) {
    EXPECT_EQ(PathFromBytes("pl\xC3\xA4tine.emn"), wxString::FromUTF8("pl\xC3\xA4tine.emn"));
    // E9 announces a three-byte sequence, but the "i" after it is no continuation byte, so the
    // name is not UTF-8.
    const wxString latin1 = PathFromBytes("lat\xE9in1.emn");
    EXPECT_EQ(PathBytes(latin1), "lat\xE9in1.emn");
    EXPECT_EQ(std::string(PathForLog(latin1).utf8_str()), "lat\xC3\xA9in1.emn");
    // The output path keeps the bytes through the framework's file-name handling.
    const std::string out = PathBytes(MakeOutputPath(PathFromBytes("/tmp/d\xFCr/lat\xE9in1.emn")));
    // The stray bytes survive in both the directory and the file name while the extension changes.
    EXPECT_EQ(out, "/tmp/d\xFCr/lat\xE9in1.wrl");
}

}  // namespace
