// The readers' input file: the same lines, positions, seeks and failures as std::ifstream, the
// position taken from the buffer.

#include <gtest/gtest.h>

#include <fstream>
#include <ios>
#include <istream>
#include <string>
#include <utility>
#include <vector>

#include "idf_helpers.h"
#include "idf_helpers_input.h"
#include "run_process.h"

namespace {

using idf_test::TEMP_DIR;
using idf_test::WriteFileText;

// Each line read with NextIDFLine and the position it reported, to the end of the stream.
std::vector<std::pair<std::string, long long>> Lines(std::istream& aIn) {
    std::vector<std::pair<std::string, long long>> lines;
    std::string line;
    bool comment = false;
    std::streampos at;
    while (aIn.good()) {
        IDF3::NextIDFLine(aIn, line, comment, at);
        lines.emplace_back(line, static_cast<long long>(at));
    }
    return lines;
}

struct InputCase {
    const char* name;
    std::string text;
};

class InputFileTest : public ::testing::TestWithParam<InputCase> {
protected:
    TEMP_DIR dir;
};

std::string Long(int aLines, const char* aEnd) {
    std::string text;
    for (int i = 0; i < aLines; ++i)
        text += std::to_string(i) + " 1.25 -3.5 " + std::string(i % 37, 'x') + aEnd;
    return text;
}

TEST_P(InputFileTest, LinesAndPositionsAsFromAFileStream) {
    const std::string path = dir.File("board.emn");
    ASSERT_TRUE(WriteFileText(path, GetParam().text));

    std::ifstream reference(path, std::ios_base::in | std::ios_base::binary);
    IDF3::INPUT_FILE_BUF buf;
    ASSERT_TRUE(buf.Open(path));
    std::istream in(&buf);
    const auto expected = Lines(reference);
    EXPECT_EQ(Lines(in), expected);

    // Back to every tenth line's position, after the end: the same line again, as the readers
    // do when a record ends a section.
    for (size_t i = 0; i < expected.size(); i += 10) {
        if (expected[i].second < 0) continue;
        in.clear();
        in.seekg(expected[i].second);
        std::string line;
        bool comment = false;
        std::streampos at;
        IDF3::NextIDFLine(in, line, comment, at);
        EXPECT_EQ(line, expected[i].first) << i;
        EXPECT_EQ(static_cast<long long>(at), expected[i].second) << i;
    }

    in.clear();
    EXPECT_EQ(static_cast<long long>(in.seekg(0, std::ios_base::end).tellg()),
              static_cast<long long>(GetParam().text.size()));
    in.seekg(-3, std::ios_base::cur);
    char tail[4] = {0, 0, 0, 0};
    if (GetParam().text.size() >= 3) {
        in.read(tail, 3);
        EXPECT_EQ(std::string(tail), GetParam().text.substr(GetParam().text.size() - 3));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, InputFileTest,
    ::testing::Values(InputCase{"empty", ""}, InputCase{"one_line_no_feed", ".HEADER"},
                      InputCase{"crlf", ".HEADER\r\nBOARD_FILE 3.0\r\n\r\n# note\r\n.END_HEADER"},
                      InputCase{"many_buffers", Long(20000, "\n")},
                      InputCase{"many_buffers_crlf_no_final_feed", Long(9000, "\r\n") + "end"},
                      InputCase{"long_line", std::string(200000, 'a') + "\nb\n"}),
    [](const ::testing::TestParamInfo<InputCase>& aInfo) { return std::string(aInfo.param.name); });

TEST(InputFile, MissingFileDoesNotOpen) {
    TEMP_DIR dir;
    IDF3::INPUT_FILE_BUF buf;
    EXPECT_FALSE(buf.Open(dir.File("none.emn")));
    EXPECT_FALSE(buf.IsOpen());
}

// A read the system refuses is a bad stream, raised where the stream raises on badbit, as with
// std::ifstream; never an end of file that would pass for a short board.
TEST(InputFile, FailedReadIsABadStream) {
    TEMP_DIR dir;
    IDF3::INPUT_FILE_BUF buf;
    ASSERT_TRUE(buf.Open(dir.Path()));
    std::istream in(&buf);
    std::string line;
    std::getline(in, line);
    EXPECT_TRUE(in.bad());

    IDF3::INPUT_FILE_BUF again;
    ASSERT_TRUE(again.Open(dir.Path()));
    std::istream raising(&again);
    raising.exceptions(std::ios_base::badbit);
    EXPECT_THROW(std::getline(raising, line), std::ios_base::failure);
}

}  // namespace
