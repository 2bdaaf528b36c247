// The note records: their fields, defaults and faults, and the section they stand in.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "diagnostics.h"
#include "idf_common.h"
#include "idf_common_note.h"

namespace {

using idf_test::CaseName;

// Feeds text through string streams to IDF_NOTE::readNote and checks its three outcomes: true with
// the fields filled, false at the end keyword, and an exception with the state set to
// STAGE_INVALID. Two table-driven suites cover single records and faults: a row supplies the
// input, the test starts from a fresh note and STAGE_OUTLINE, and the results are compared with
// the row. Plain tests cover the end keyword, several records on one stream, and the defaults. The
// name held here is both the argument given to idf_test::FromMethod and the start of each expected
// fault message.
const std::string METHOD = "IDF_NOTE::readNote";

// The result is compared with text that begins at the method name, so the source file and line in
// front of it in an error tag don't matter to the fault rows.
std::string FromMethod(const std::string& aText) {
    return idf_test::FromMethod(aText, METHOD);
}

struct NoteCase {
    const char* name;
    const char* input;
    // Unit handed to readNote for the conversion; the numbers in the input carry no unit of their
    // own.
    IDF3::UNIT_KIND unit;
    // This and the next three are the values expected after conversion, not those written in the
    // input.
    double x;
    double y;
    double height;
    double length;
    const char* text;
};

class NoteRecord : public ::testing::TestWithParam<NoteCase> {};

TEST_P(NoteRecord, ReadsTheFields) {
    const NoteCase& c = GetParam();
    std::istringstream in(c.input);
    IDF3::READ_STAGE state = IDF3::STAGE_OUTLINE;
    IDF_NOTE note;

    // ASSERT rather than EXPECT: after a false return the getters would only show defaults and
    // bury the real cause.
    ASSERT_TRUE(note.readNote(in, state, c.unit));
    EXPECT_EQ(IDF3::STAGE_OUTLINE, state);
    // Conversion from thou multiplies by 0.0254, which has no exact binary form, hence a tolerance
    // instead of equality.
    EXPECT_NEAR(c.x, note.GetX(), 1e-12);
    EXPECT_NEAR(c.y, note.GetY(), 1e-12);
    EXPECT_NEAR(c.height, note.GetHeight(), 1e-12);
    EXPECT_NEAR(c.length, note.GetLength(), 1e-12);
    EXPECT_EQ(c.text, note.GetText());
}

// In the thou row 100 becomes 2.54, 2.5 becomes 0.0635 and 30 becomes 0.762, so sizes are scaled
// as well as positions. Quotes keep inner spaces, even double ones, while unquoted text ends at
// the first space. Blank lines are passed over within a single call.
INSTANTIATE_TEST_SUITE_P(
    Records, NoteRecord,
    ::testing::Values(
        NoteCase{"ThouQuotedText", "100 200 2.5 30 \"Do not  bend\"\n", IDF3::UNIT_THOU, 2.54, 5.08,
                 0.0635, 0.762, "Do not  bend"},
        NoteCase{"Millimetres", "1.5 -2 0.8 12 \"Rev A\"", IDF3::UNIT_MM, 1.5, -2, 0.8, 12,
                 "Rev A"},
        NoteCase{"UnquotedTextKeepsFirstWord", "1 2 3 4 several words here", IDF3::UNIT_MM, 1, 2, 3,
                 4, "several"},
        NoteCase{"EmptyQuotedText", "1 2 3 4 \"\"", IDF3::UNIT_MM, 1, 2, 3, 4, ""},
        NoteCase{"FieldsAfterTextIgnored", "1 2 3 4 \"a b\" extra", IDF3::UNIT_MM, 1, 2, 3, 4,
                 "a b"},
        NoteCase{"BlankLinesSkipped", "\n \t\n1 2 3 4 T\r\n", IDF3::UNIT_MM, 1, 2, 3, 4, "T"},
        NoteCase{"OtherUnitLeavesValues", "1 2 3 4 T", IDF3::UNIT_TNM, 1, 2, 3, 4, "T"}),
    CaseName());

struct FaultCase {
    const char* name;
    const char* input;
    // The part after the method name and "(): "; the test adds that prefix.
    const char* message;
};

class NoteFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(NoteFault, MarksTheFileInvalidAndRaises) {
    const FaultCase& c = GetParam();
    std::istringstream in(c.input);
    IDF3::READ_STAGE state = IDF3::STAGE_OUTLINE;
    IDF_NOTE note;

    try {
        note.readNote(in, state, IDF3::UNIT_MM);
        // Reached only when readNote returns normally; FAIL leaves the test at once, so the state
        // check below is skipped.
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_EQ(METHOD + "(): " + c.message, FromMethod(e.what()));
    }

    // The state is passed by reference, so it must be set before the exception leaves readNote.
    EXPECT_EQ(IDF3::STAGE_INVALID, state);
}

// A macro and not a constant, because the rows rely on the compiler joining adjacent string
// literals.
#define V3 "invalid IDFv3 file\n* Violation of specification: "

// Fields are checked from left to right. Only the not-numeric faults echo the line and its
// position, which is 0 because each input has one line. A quoted end keyword is taken as a quoted
// X, not as the end of the section, and input that runs out before the end keyword gets a message
// without the violation prefix.
INSTANTIATE_TEST_SUITE_P(
    Violations, NoteFault,
    ::testing::Values(
        FaultCase{"EndOfFileBeforeEnd", "", "problems reading board notes"},
        FaultCase{"OnlyBlankLines", "\n\n   \n", "problems reading board notes"},
        FaultCase{"Comment", "# remark\n", V3 "comment within a section (NOTES)"},
        FaultCase{"QuotedX", "\"1\" 2 3 4 T",
                  V3 "X position in NOTES section must not be in quotes"},
        FaultCase{"QuotedEndKeyword", "\".END_NOTES\"",
                  V3 "X position in NOTES section must not be in quotes"},
        FaultCase{"XNotNumeric", "x 2 3 4 T",
                  V3 "X position in NOTES section is not numeric\n* line: 'x 2 3 4 T'\n"
                     "* file position: 0"},
        FaultCase{"MissingY", "1", V3 "Y position in NOTES section is missing"},
        FaultCase{"QuotedY", "1 \"2\" 3 4 T",
                  V3 "Y position in NOTES section must not be in quotes"},
        FaultCase{"YNotNumeric", "1 y 3 4 T",
                  V3 "Y position in NOTES section is not numeric\n* line: '1 y 3 4 T'\n"
                     "* file position: 0"},
        FaultCase{"MissingHeight", "1 2", V3 "text height in NOTES section is missing"},
        FaultCase{"QuotedHeight", "1 2 \"3\" 4 T",
                  V3 "text height in NOTES section must not be in quotes"},
        FaultCase{"HeightNotNumeric", "1 2 h 4 T",
                  V3 "text height in NOTES section is not numeric\n* line: '1 2 h 4 T'\n"
                     "* file position: 0"},
        FaultCase{"MissingLength", "1 2 3", V3 "text length in NOTES section is missing"},
        FaultCase{"QuotedLength", "1 2 3 \"4\" T",
                  V3 "text length in NOTES section must not be in quotes"},
        FaultCase{"LengthNotNumeric", "1 2 3 l T",
                  V3 "text length in NOTES section is not numeric\n* line: '1 2 3 l T'\n"
                     "* file position: 0"},
        FaultCase{"MissingText", "1 2 3 4", V3 "text value in NOTES section is missing"},
        FaultCase{"UnterminatedText", "1 2 3 4 \"open",
                  V3 "text value in NOTES section is missing"}),
    CaseName());

#undef V3

TEST(NoteSection, EndKeywordInAnyCaseLeavesNoteAndStateUnchanged) {
    for (const char* end : {".END_NOTES", ".end_notes", "\t.End_Notes trailing"}) {
        // A valid record follows the keyword, so reading on past it would change the note.
        std::istringstream in(std::string(end) + "\n1 2 3 4 T\n");
        IDF3::READ_STAGE state = IDF3::STAGE_OUTLINE;
        IDF_NOTE note;
        // Values that differ from the defaults, so that a reset of the note would show as well as
        // an overwrite.
        note.text = "keep";
        note.x = 9;

        EXPECT_FALSE(note.readNote(in, state, IDF3::UNIT_MM)) << end;
        EXPECT_EQ("keep", note.text);
        EXPECT_EQ(9.0, note.x);
        EXPECT_EQ(IDF3::STAGE_OUTLINE, state);
    }
}

// One note object serves all calls, as each successful read replaces the fields of the one before.
// The blank line between records costs no extra call, and the third call meets the end keyword.
TEST(NoteSection, ReadsRecordsInOrderUntilTheEnd) {
    std::istringstream in(
        "0 0 1 10 \"first\"\n"
        "\n"
        "5 5 2 20 second\n"
        ".END_NOTES\n");
    IDF3::READ_STAGE state = IDF3::STAGE_OUTLINE;
    IDF_NOTE note;

    ASSERT_TRUE(note.readNote(in, state, IDF3::UNIT_MM));
    EXPECT_EQ("first", note.text);
    ASSERT_TRUE(note.readNote(in, state, IDF3::UNIT_MM));
    EXPECT_EQ("second", note.text);
    EXPECT_EQ(20.0, note.length);
    EXPECT_FALSE(note.readNote(in, state, IDF3::UNIT_MM));
    EXPECT_EQ(IDF3::STAGE_OUTLINE, state);
}

TEST(NoteDefaults, EmptyAndZero) {
    IDF_NOTE note;
    EXPECT_EQ("", note.GetText());
    EXPECT_EQ(0.0, note.GetX());
    EXPECT_EQ(0.0, note.GetY());
    EXPECT_EQ(0.0, note.GetHeight());
    EXPECT_EQ(0.0, note.GetLength());
}

}  // namespace
