// The record reader: its fields, its faults worded with each field's name, and unit
// conversion.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "diagnostics.h"
#include "idf_error.h"
#include "idf_helpers_record.h"

namespace {

using idf_test::CaseName;
using idf_test::FromMethod;

// Namespace-scope constant, so the c_str() pointer handed to each reader stays valid for as long
// as the reader lives. The same text is what FromMethod looks for in a fault's message.
const std::string METHOD = "TEST::read";

// A wording of every fault, so that each helper's texts can be told apart.
const IDF3::WORDING WORDING = IDF3::WORDING("heading\n")
                                  .Missing(IDF3::PHRASE::Echoed("no {name} here\n"))
                                  .Quoted(IDF3::PHRASE::Bare("{name} is quoted\n"))
                                  .NotNumeric(IDF3::PHRASE::Echoed("{name} is no number\n"))
                                  .Invalid(IDF3::PHRASE::Echoed("bad {name} ('{value}')\n"));

// Reuses two phrases of WORDING, so it must stay below it: constants in one file are initialised
// in the order they are written. No Quoted text is set, and that absence is what lets a quoted
// field through.
const IDF3::WORDING QUOTES_ACCEPTED =
    IDF3::WORDING("heading\n").Missing(WORDING.missing).NotNumeric(WORDING.notNumeric);

// One record and the fault that reading a number and then a keyword from it should raise.
struct FieldCase {
    const char* name;
    const char* input;
    const char* message;  // from the method name on; empty: no fault
};

class FieldFault : public ::testing::TestWithParam<FieldCase> {};

// Reads "<number> <keyword>" with the helpers, after one record line has been read.
TEST_P(FieldFault, WordsTheFaultWithTheFieldsName) {
    const FieldCase& c = GetParam();
    std::istringstream in(c.input);
    IDF3::RECORD_READER reader(in, METHOD.c_str());

    try {
        ASSERT_TRUE(reader.Read());
        EXPECT_EQ(reader.Number(WORDING, "LENGTH"), 2.5);
        // The result is the index in the list, and a null entry still holds its place: TOP is 0,
        // the null 1, BOTTOM 2. The valid row spells it "bottom", so the match must also ignore
        // case.
        EXPECT_EQ(reader.Keyword(WORDING, "SIDE", {"TOP", nullptr, "BOTTOM"}), 2);
        // Reached only when neither helper threw. A row that expects a fault fails here, because
        // its message is not empty.
        EXPECT_STREQ(c.message, "");
    } catch (const IDF_ERROR& e) {
        EXPECT_EQ(METHOD + "(): " + c.message, FromMethod(e.what(), METHOD));
    }
}

// A Bare phrase ends with its own text, so the quoted row shows no line or position, while the
// Echoed rows show both. In MissingKeyword the blank first line takes one character, so the record
// "2.5" starts at position 1.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldFault,
    ::testing::Values(FieldCase{"Valid", "2.5 bottom", ""},
                      FieldCase{"Quoted", "\"2.5\" BOTTOM", "heading\nLENGTH is quoted\n"},
                      FieldCase{"NotNumeric", "x2 BOTTOM",
                                "heading\nLENGTH is no number\n* line: 'x2 BOTTOM'\n"
                                "* file position: 0"},
                      FieldCase{"MissingKeyword", "\n2.5",
                                "heading\nno SIDE here\n* line: '2.5'\n* file position: 1"},
                      // A null keyword is one the file's version does not have.
                      FieldCase{
                          "KeywordOfAnotherVersion", "2.5 NONE",
                          "heading\nbad SIDE ('NONE')\n* line: '2.5 NONE'\n* file position: 0"}),
    CaseName());

// A phrase form and the full text it should give for the fixed heading, name, value, line and
// position used in the test.
struct PhraseCase {
    const char* name;
    IDF3::PHRASE phrase;
    const char* words;
};

class PhraseForm : public ::testing::TestWithParam<PhraseCase> {};

// Each form puts the name and value into its text and ends it as its name says.
TEST_P(PhraseForm, WordsTheTextThenItsTail) {
    const PhraseCase& c = GetParam();
    // The value itself holds a marker. Filling in the name after the value had been inserted would
    // turn it into "VN" and fail the Bare row.
    const std::string value = "V{name}";
    // The heading's marker is filled in as well as the phrase's: "H {name}: " becomes "H N: " in
    // every row.
    EXPECT_EQ(c.phrase.Words("H {name}: ", "N", &value, "a b", std::streampos(12)), c.words);
}

// The label argument replaces "file position". Quoting adds no line break after the line, so with
// a label the position follows directly, as in 'a b'* position: 12.
INSTANTIATE_TEST_SUITE_P(
    Table, PhraseForm,
    ::testing::Values(
        // A value that holds a marker is put in as it is.
        PhraseCase{"Bare", IDF3::PHRASE::Bare("no {name} ('{value}')\n"),
                   "H N: no N ('V{name}')\n"},
        PhraseCase{"Echoed", IDF3::PHRASE::Echoed("{name}\n"),
                   "H N: N\n* line: 'a b'\n* file position: 12"},
        PhraseCase{"EchoedWithItsOwnLabel", IDF3::PHRASE::Echoed("{name}\n", "pos"),
                   "H N: N\n* line: 'a b'\n* pos: 12"},
        PhraseCase{"Placed", IDF3::PHRASE::Placed("{name}\n"), "H N: N\n* file position: 12"},
        PhraseCase{"Quoting", IDF3::PHRASE::Quoting("{name}\n"), "H N: N\n* line: 'a b'"},
        PhraseCase{"QuotingWithPosition", IDF3::PHRASE::Quoting("{name}\n", "position"),
                   "H N: N\n* line: 'a b'* position: 12"}),
    CaseName());

TEST(RecordReader, OptionalFieldsComeBackEmptyAndAreCheckedWhenPresent) {
    std::istringstream in("4 x\n");
    IDF3::RECORD_READER reader(in, METHOD.c_str());
    ASSERT_TRUE(reader.Read());
    EXPECT_EQ(reader.OptionalNumber(WORDING, "A"), 4.0);

    try {
        // The field "x" is present, so being optional does not excuse it from being a number.
        reader.OptionalNumber(WORDING, "B");
        // FAIL returns from the test, so a missing exception is reported here and the checks below
        // do not run.
        FAIL() << "no exception";
    } catch (const IDF_ERROR& e) {
        EXPECT_EQ(FromMethod(e.what(), METHOD),
                  METHOD + "(): heading\nB is no number\n* line: '4 x'\n* file position: 0");
    }

    // The refused "x" was used up by the failed call, so the record has no fields left and both
    // optional reads come back empty without a fault.
    EXPECT_FALSE(reader.OptionalText(WORDING, "C"));
    EXPECT_FALSE(reader.OptionalNumber(WORDING, "D"));
}

// The tag of the fault aCall raises: "* <file>:<line>:<method>".
std::string FaultTag(const std::function<void()>& aCall) {
    try {
        aCall();
    } catch (const IDF_ERROR& e) {
        const std::string text = e.what();
        // Cuts before the "(): " that follows the method name, leaving file, line and method.
        // Without that separator the whole text is returned, which then fails the comparison.
        return text.substr(0, text.find("(): "));
    }

    // Cannot equal a tag built by the test, so a call that raises nothing fails the comparison.
    return "no fault";
}

// A helper's fault is tagged with the place the reader called it, as the reader's own are.
TEST(RecordReader, FaultsNameTheCallersFileAndLine) {
    std::istringstream in("x2 NONE\n");
    IDF3::RECORD_READER reader(in, METHOD.c_str());
    ASSERT_TRUE(reader.Read());
    // Builds the expected tag from this file's own __FILE__, so it matches however the compiler
    // was given the path.
    const auto at = [](int aLine) {
        return std::string("* ") + __FILE__ + ":" + std::to_string(aLine) + ":" + METHOD;
    };

    // __LINE__ + 1 is the line of the statement below. Keep the reader call directly under this
    // one and on a single line, or the expected number no longer matches; the two later cases
    // depend on the same layout.
    int line = __LINE__ + 1;
    std::string tag = FaultTag([&] { reader.Number(WORDING, "LENGTH"); });
    EXPECT_EQ(tag, at(line));

    line = __LINE__ + 1;
    tag = FaultTag([&] { reader.Keyword(WORDING, "SIDE", {"TOP", "BOTTOM"}); });
    EXPECT_EQ(tag, at(line));

    // A value that names no unit, so the conversion is refused without needing a field from the
    // record.
    const auto badUnit = static_cast<IDF3::UNIT_KIND>(7);
    line = __LINE__ + 1;
    tag = FaultTag([&] { reader.Millimetres(1.0, badUnit, IDF3::VERSION_3); });
    EXPECT_EQ(tag, at(line));
}

TEST(RecordReader, QuotesPassWhereTheWordingHasNoText) {
    std::istringstream in("\"7\" \"TOP\"");
    IDF3::RECORD_READER reader(in, METHOD.c_str());
    ASSERT_TRUE(reader.Read());
    EXPECT_EQ(reader.Number(QUOTES_ACCEPTED, "N"), 7.0);
    EXPECT_EQ(reader.Text(QUOTES_ACCEPTED, "T"), "TOP");
    // Quoted() tells about the field taken last, here "TOP".
    EXPECT_TRUE(reader.Quoted());
    std::string rest = "kept";
    // At the end of the record Next returns false and leaves its argument as it was.
    EXPECT_FALSE(reader.Next(rest));
    EXPECT_EQ(rest, "kept");
}

TEST(RecordReader, StartTakesTheFieldsOfAnotherLineAndKeepsThePosition) {
    std::istringstream in("# note\nnext\n");
    IDF3::RECORD_READER reader(in, METHOD.c_str());
    ASSERT_TRUE(reader.Read());
    std::string field;
    // One field is taken before Start, so a reader that kept its old place in the record would
    // miss ".HEADER" below.
    ASSERT_TRUE(reader.Next(field));
    reader.Start(".HEADER \"MCAD\"");
    EXPECT_FALSE(reader.IsComment());
    // The position is still that of the "# note" line read from the stream, since the text given
    // to Start has none of its own.
    EXPECT_EQ(static_cast<long long>(reader.Position()), 0);
    ASSERT_TRUE(reader.Next(field));
    EXPECT_EQ(field, ".HEADER");
    EXPECT_FALSE(reader.Quoted());
    ASSERT_TRUE(reader.Next(field));
    EXPECT_EQ(field, "MCAD");
    EXPECT_TRUE(reader.Quoted());
    EXPECT_FALSE(reader.Next(field));
    // Start did not touch the stream: the next Read continues after "# note".
    ASSERT_TRUE(reader.Read());
    EXPECT_EQ(reader.Line(), "next");
}

TEST(RecordReader, CommentsAreRecordsAndBlankLinesAreNot) {
    std::istringstream in("\n# note\n\n1 2\n");
    IDF3::RECORD_READER reader(in, METHOD.c_str());
    ASSERT_TRUE(reader.Read());
    EXPECT_TRUE(reader.IsComment());
    // The comment marker and the space after it are not part of the line.
    EXPECT_EQ(reader.Line(), "note");
    EXPECT_EQ(static_cast<long long>(reader.Position()), 1);
    ASSERT_TRUE(reader.Read());
    EXPECT_FALSE(reader.IsComment());
    EXPECT_EQ(reader.Line(), "1 2");
    EXPECT_EQ(static_cast<long long>(reader.Position()), 9);
    EXPECT_FALSE(reader.Read());
}

TEST(RecordReader, AtTheEndThePositionIsWhereTheStreamStopped) {
    std::istringstream in("1 2");
    IDF3::RECORD_READER reader(in, METHOD.c_str());
    ASSERT_TRUE(reader.Read());
    EXPECT_FALSE(reader.Read());
    // The failed Read moves the position from 0, the start of the record, to 3, the length of the
    // input.
    EXPECT_EQ(static_cast<long long>(reader.Position()), 3);
}

struct UnitCase {
    const char* name;
    IDF3::UNIT_KIND unit;
    IDF3::FILE_VERSION version;
    double expected;  // of 1000 file units; negative: refused
};

class UnitConversion : public ::testing::TestWithParam<UnitCase> {};

TEST_P(UnitConversion, FollowsTheUnitAndTheVersion) {
    const UnitCase& c = GetParam();
    double value = 1000.0;
    EXPECT_EQ(IDF3::ToMillimetres(value, c.unit, c.version), c.expected >= 0.0);
    // A refused conversion must leave the caller's value at 1000.
    EXPECT_DOUBLE_EQ(value, c.expected >= 0.0 ? c.expected : 1000.0);

    // The stream stays empty: Millimetres converts the number it is given and needs no record read
    // first.
    std::istringstream in;
    IDF3::RECORD_READER reader(in, METHOD.c_str());

    if (c.expected >= 0.0) {
        EXPECT_DOUBLE_EQ(reader.Millimetres(1000.0, c.unit, c.version), c.expected);
        return;
    }

    try {
        reader.Millimetres(1000.0, c.unit, c.version);
        FAIL() << "no exception";
    } catch (const IDF_ERROR& e) {
        // The refusal reports the unit by its number, since a bad value has no name to print.
        EXPECT_EQ(FromMethod(e.what(), METHOD), METHOD + "(): \n* BUG: invalid UNIT type: " +
                                                    std::to_string(static_cast<int>(c.unit)));
    }
}

// A thou is 0.0254 mm, so 1000 give 25.4. Ten nanometres are 0.00001 mm, so 1000 give 0.01, and
// that unit is accepted for version 2 only.
INSTANTIATE_TEST_SUITE_P(
    Table, UnitConversion,
    ::testing::Values(UnitCase{"Millimetre", IDF3::UNIT_MM, IDF3::VERSION_3, 1000.0},
                      UnitCase{"ThouVersion3", IDF3::UNIT_THOU, IDF3::VERSION_3, 25.4},
                      UnitCase{"ThouVersion2", IDF3::UNIT_THOU, IDF3::VERSION_2, 25.4},
                      UnitCase{"TenNanometreVersion2", IDF3::UNIT_TNM, IDF3::VERSION_2, 0.01},
                      UnitCase{"TenNanometreVersion3", IDF3::UNIT_TNM, IDF3::VERSION_3, -1.0},
                      UnitCase{"Unknown", static_cast<IDF3::UNIT_KIND>(3), IDF3::VERSION_2, -1.0}),
    CaseName());

}  // namespace
