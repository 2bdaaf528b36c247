// The text helpers: lines, fields, numbers, keywords, and the texts of layers, owners and
// placements.

#include <gtest/gtest.h>

#include <iostream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "idf_error.h"
#include "idf_helpers.h"

namespace {

using idf_test::CaseName;
using idf_test::CerrCapture;
using idf_test::FromMethod;

// Checks the text helpers from the outside in: cutting a stream into lines, a line into fields,
// and a field into a number, keyword, layer or owner, then the way back from values to text. Most
// groups are tables run by one parameterized test. Output arguments are loaded beforehand with
// values that differ from the expected result, which shows whether a helper wrote them or left
// them alone. Helpers that warn are run under a CerrCapture, and the locale tests restore the
// global locale before they check anything.
struct LineCase {
    const char* name;
    const char* input;
    // Expected return value: false for a blank line as well as for the end of the stream.
    bool usable;
    const char* line;
    bool comment;
};

class NextLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(NextLine, ReadsOneLine) {
    const LineCase& c = GetParam();
    std::istringstream in(c.input);
    // The text starts as something no row expects and the flag as the opposite of the expected
    // one, so the helper has to write both.
    std::string line = "previous";
    bool comment = !c.comment;
    std::streampos pos;

    EXPECT_EQ(c.usable, IDF3::NextIDFLine(in, line, comment, pos));
    EXPECT_EQ(c.line, line);
    EXPECT_EQ(c.comment, comment);
    // Each row reads its first line, so the reported start is 0 even for the empty stream.
    EXPECT_EQ(0, static_cast<long long>(pos));
}

// A hash marks a comment only in the first column; after leading spaces it is data and stays in
// the text. White space is trimmed at both ends, which also removes the carriage return of CR LF
// files.
INSTANTIATE_TEST_SUITE_P(
    Lines, NextLine,
    ::testing::Values(LineCase{"HashAfterSpacesIsData", "  # word\n", true, "# word", false},
                      LineCase{"LoneHashIsEmptyComment", "#\n", true, "", true},
                      LineCase{"CommentIsTrimmed", "#  some text \t\r\n", true, "some text", true},
                      LineCase{"SpacesAndTabsAreBlank", " \t  \t\n", false, "", false},
                      LineCase{"EmptyLineIsBlank", "\n", false, "", false},
                      LineCase{"LastLineWithoutNewline", "last words", true, "last words", false},
                      LineCase{"CrLfLikeLf", "  .HEADER\r\n", true, ".HEADER", false},
                      LineCase{"AllWhiteSpaceKindsTrimmed", "\v\f x y \v\f\r\n", true, "x y",
                               false},
                      LineCase{"EmptyStream", "", false, "", false}),
    CaseName());

TEST(NextLineStream, ReportsTheStartOfEachLine) {
    // Offsets by hand: A is at 0, the empty line at 2, the line with B at 3, the comment at 8 and
    // D at 11.
    std::istringstream in("A\n\n  B\r\n#c\nD");
    std::string line;
    bool comment = false;
    std::streampos pos;

    struct Expect {
        bool usable;
        std::string line;
        bool comment;
        long long pos;
    };
    // B is reported at 3, where its line begins, and not at 5, where the letter stands, so a seek
    // to the position reads the whole line again. D has no newline, so reading it sets the
    // end-of-file bit and the next call gets -1 as its position.
    const std::vector<Expect> expected = {{true, "A", false, 0},  {false, "", false, 2},
                                          {true, "B", false, 3},  {true, "c", true, 8},
                                          {true, "D", false, 11}, {false, "", false, -1}};

    for (const Expect& e : expected) {
        EXPECT_EQ(e.usable, IDF3::NextIDFLine(in, line, comment, pos)) << e.line;
        EXPECT_EQ(e.line, line);
        EXPECT_EQ(e.comment, comment) << e.line;
        EXPECT_EQ(e.pos, static_cast<long long>(pos)) << e.line;
    }

    EXPECT_TRUE(in.eof());
}

// With the stream already failed, the line is emptied but the comment flag keeps its old value, so
// a caller must look at the return value before the flag.
TEST(NextLineStream, FailedStreamLeavesCommentFlag) {
    std::istringstream in("data\n");
    in.setstate(std::ios::failbit);
    std::string line = "old";
    bool comment = true;
    std::streampos pos;

    EXPECT_FALSE(IDF3::NextIDFLine(in, line, comment, pos));
    EXPECT_EQ("", line);
    EXPECT_TRUE(comment);
}

struct Field {
    std::string text;
    bool quoted;
    // Index left by the call that returned this field, and so the place where the next call
    // starts.
    int indexAfter;
};

struct FieldCase {
    const char* name;
    std::string line;
    std::vector<Field> fields;
    // Index after the last call, the one that finds no further field.
    int finalIndex;
    // True for an unterminated quote, where the helper writes a warning; the other rows must leave
    // std::cerr silent.
    bool warns;
};

class Fields : public ::testing::TestWithParam<FieldCase> {};

// Walks the line the way a reader does: one index is carried from call to call, and the helper
// moves it past each field until it returns false.
TEST_P(Fields, SplitsTheLine) {
    const FieldCase& c = GetParam();
    CerrCapture capture;
    std::string field;
    bool quoted = false;
    int idx = 0;

    for (const Field& f : c.fields) {
        ASSERT_TRUE(IDF3::GetIDFString(c.line, field, quoted, idx)) << f.text;
        EXPECT_EQ(f.text, field);
        EXPECT_EQ(f.quoted, quoted) << f.text;
        EXPECT_EQ(f.indexAfter, idx) << f.text;
    }

    // A call that finds nothing must leave the text of the previous field in place.
    const std::string before = field;
    EXPECT_FALSE(IDF3::GetIDFString(c.line, field, quoted, idx));
    EXPECT_EQ(before, field);
    EXPECT_EQ(c.finalIndex, idx);

    // The warning is compared from the method name on, since the source line in its tag may
    // change.
    if (c.warns)
        EXPECT_EQ("IDF3::GetIDFString(): unterminated quote mark in line:\n",
                  FromMethod(capture.Text(), "IDF3::GetIDFString"));
    else
        EXPECT_EQ("", capture.Text());
}

// In the first row the quotes stand at 1 and 5, so the index after the field is 6; the c at 7 then
// leaves 8. A closing quote ends a field without a separator, while a quote inside an unquoted
// field is an ordinary character. Trailing spaces and unterminated quotes both move the index to
// the length of the line.
INSTANTIATE_TEST_SUITE_P(
    Lines, Fields,
    ::testing::Values(
        FieldCase{
            "QuotedWithSpaceThenWord", " \"a b\" c", {{"a b", true, 6}, {"c", false, 8}}, 8, false},
        FieldCase{"QuotedDirectlyFollowedByLetters",
                  "\"ab\"cd",
                  {{"ab", true, 4}, {"cd", false, 6}},
                  6,
                  false},
        FieldCase{"QuoteInsideUnquotedField",
                  "ab\"cd ef",
                  {{"ab\"cd", false, 5}, {"ef", false, 8}},
                  8,
                  false},
        FieldCase{"AdjacentQuotesAreEmptyField", "\"\"", {{"", true, 2}}, 2, false},
        FieldCase{"TabsSeparate", "1\t2", {{"1", false, 1}, {"2", false, 3}}, 3, false},
        FieldCase{"TrailingSpacesEndAtLength", "x   ", {{"x", false, 1}}, 4, false},
        FieldCase{"UnterminatedQuote", "  \"abc", {}, 6, true},
        FieldCase{"UnterminatedAfterField", "a \"b c", {{"a", false, 1}}, 6, true},
        FieldCase{"EmptyLine", "", {}, 0, false}),
    CaseName());

TEST(FieldsIndex, OutOfRangeChangesNothing) {
    std::string field = "keep";
    bool quoted = true;

    // The text has three characters, so 3 is already out of range: the index must lie below the
    // length. None of the starts may touch the index, the text or the flag.
    for (int start : {-1, 3, 4, 100}) {
        int idx = start;
        EXPECT_FALSE(IDF3::GetIDFString("abc", field, quoted, idx)) << start;
        EXPECT_EQ(start, idx);
        EXPECT_EQ("keep", field);
        EXPECT_TRUE(quoted);
    }
}

struct TokenCase {
    const char* name;
    const char* keyword;
    // A std::string, unlike the keyword, so that a row can hold a NUL inside the token.
    std::string token;
    bool match;
};

class Tokens : public ::testing::TestWithParam<TokenCase> {};

// Only the token is folded to upper case, so keywords have to be passed in upper case; a
// lower-case keyword fails even against itself.
TEST_P(Tokens, MatchIgnoringCaseOfTheToken) {
    const TokenCase& c = GetParam();
    EXPECT_EQ(c.match, IDF3::MatchToken(c.keyword, c.token));
}

// The explicit length 4 keeps the NUL in the token, which must not pass for a plain TOP. Bytes
// outside ASCII are compared as they are, and a null keyword is simply no match.
INSTANTIATE_TEST_SUITE_P(
    Keywords, Tokens,
    ::testing::Values(TokenCase{"Exact", ".END_NOTES", ".END_NOTES", true},
                      TokenCase{"LowerToken", ".END_NOTES", ".end_notes", true},
                      TokenCase{"MixedToken", "TOP", "tOp", true},
                      TokenCase{"LowerKeywordNeverMatches", "top", "top", false},
                      TokenCase{"LongerToken", "TOP", "TOPS", false},
                      TokenCase{"ShorterToken", "TOP", "TO", false},
                      TokenCase{"EmptyToken", "TOP", "", false},
                      TokenCase{"EmbeddedNulInToken", "TOP", std::string("TOP\0", 4), false},
                      TokenCase{"NonAsciiUntouched", "\xC3\xA4", "\xC3\xA4", true},
                      TokenCase{"NonAsciiNotFolded", "\xC3\x84", "\xC3\xA4", false},
                      TokenCase{"NullKeyword", nullptr, "X", false}),
    CaseName());

struct NumberCase {
    const char* name;
    const char* field;
    bool ok;
    // Used only when ok is true; otherwise the output has to keep its starting value.
    double value;
};

// 10^400 written out, times 10^-10: still far beyond a double, whatever the exponent's sign.
const std::string MANY_NINES = std::string(400, '9') + "e-10";

class Numbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Numbers, WholeFieldIsOneNumber) {
    const NumberCase& c = GetParam();
    // A marker that no row expects, to show that a refused field leaves the output untouched.
    double value = -99.0;
    EXPECT_EQ(c.ok, IDF3::ParseNumber(c.field, value));
    EXPECT_DOUBLE_EQ(c.ok ? c.value : -99.0, value);
}

// The whole field must be one decimal number: at most one sign, digits on at least one side of the
// point, and an exponent only with digits. Hexadecimal, nan and inf are refused although strtod
// would take them. The ends of the range differ: 1e999 is refused, while 1e-999 is accepted as
// zero.
INSTANTIATE_TEST_SUITE_P(
    Fields, Numbers,
    ::testing::Values(
        NumberCase{"Integer", "12", true, 12.0}, NumberCase{"TrailingLetters", "12abc", false, 0},
        NumberCase{"Negative", "-0.5", true, -0.5}, NumberCase{"LeadingPoint", ".25", true, 0.25},
        NumberCase{"TrailingPoint", "5.", true, 5.0}, NumberCase{"PlusSign", "+2.5", true, 2.5},
        NumberCase{"TwoSigns", "+-2", false, 0}, NumberCase{"SignAlone", "-", false, 0},
        NumberCase{"PointAlone", ".", false, 0}, NumberCase{"Exponent", "1e3", true, 1000.0},
        NumberCase{"UpperExponent", "2.5E-2", true, 0.025},
        NumberCase{"ExponentWithoutDigits", "1e", false, 0},
        NumberCase{"DecimalComma", "62,5", false, 0}, NumberCase{"TwoPoints", "1.2.3", false, 0},
        NumberCase{"Hexadecimal", "0x10", false, 0},
        NumberCase{"HexadecimalFloat", "0x1p-1074", false, 0},
        NumberCase{"InnerSpace", "1 2", false, 0}, NumberCase{"LeadingSpace", " 1", false, 0},
        NumberCase{"Letters", "abc", false, 0.0}, NumberCase{"Empty", "", false, 0.0},
        NumberCase{"NotANumber", "nan", false, 0.0}, NumberCase{"Infinity", "inf", false, 0.0},
        NumberCase{"SignedInfinity", "-infinity", false, 0.0},
        NumberCase{"Overflow", "1e999", false, 0.0},
        NumberCase{"ManyDigitsOverflow", MANY_NINES.c_str(), false, 0.0},
        // Too small for a double reads as zero, as formatted extraction did.
        NumberCase{"Underflow", "1e-999", true, 0.0},
        NumberCase{"SmallFractionUnderflow", "0.0001e-400", true, 0.0},
        NumberCase{"Subnormal", "4.9e-324", true, 4.9e-324}),
    CaseName());

struct IntegerCase {
    const char* name;
    const char* field;
    bool ok;
    int value;
};

class Integers : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(Integers, WholeFieldIsOneInteger) {
    const IntegerCase& c = GetParam();
    int value = -99;
    EXPECT_EQ(c.ok, IDF3::ParseInteger(c.field, value));
    EXPECT_EQ(c.ok ? c.value : -99, value);
}

// The bound is a 32-bit int: 2147483647 is accepted and one more is refused instead of wrapping
// around. A fraction is refused too, not cut to 1.
INSTANTIATE_TEST_SUITE_P(Fields, Integers,
                         ::testing::Values(IntegerCase{"Plain", "12", true, 12},
                                           IntegerCase{"Negative", "-3", true, -3},
                                           IntegerCase{"PlusSign", "+7", true, 7},
                                           IntegerCase{"Largest", "2147483647", true, 2147483647},
                                           IntegerCase{"BeyondInt", "2147483648", false, 0},
                                           IntegerCase{"Fraction", "1.5", false, 0},
                                           IntegerCase{"TrailingLetters", "1a", false, 0},
                                           IntegerCase{"Hexadecimal", "0x10", false, 0},
                                           IntegerCase{"Empty", "", false, 0}),
                         CaseName());

// A negative value that rounds to zero loses its minus sign unless the third argument is true:
// -0.0004 with three decimals gives 0.000 or -0.000. Large values are written in full, without an
// exponent.
TEST(NumberTexts, FixedPointWithOrWithoutANegativeZero) {
    EXPECT_EQ(IDF3::FixedText(2.5, 3), "2.500");
    EXPECT_EQ(IDF3::FixedText(-1.23456, 2), "-1.23");
    EXPECT_EQ(IDF3::FixedText(-0.0004, 3), "0.000");
    EXPECT_EQ(IDF3::FixedText(-0.0004, 3, true), "-0.000");
    EXPECT_EQ(IDF3::FixedText(-0.0, 1), "0.0");
    EXPECT_EQ(IDF3::FixedText(1e6, 5), "1000000.00000");
}

// A value very close to a whole number is first moved onto it, and only then is the fraction cut
// off. So 999.9999999 gives 1000, where plain truncation would give 999, while 999.99 is too far
// away and gives 999. The cut goes towards zero, so -62.5 becomes -62.
TEST(NumberTexts, WholeThouSnapThenTruncate) {
    EXPECT_EQ(IDF3::WholeThouText(25.4 / 0.0254), "1000");
    EXPECT_EQ(IDF3::WholeThouText(999.9999999), "1000");
    EXPECT_EQ(IDF3::WholeThouText(999.99), "999");
    EXPECT_EQ(IDF3::WholeThouText(62.5), "62");
    EXPECT_EQ(IDF3::WholeThouText(-62.5), "-62");
    // Cutting -0.5 leaves zero, which is written without a minus sign.
    EXPECT_EQ(IDF3::WholeThouText(-0.5), "0");
    // Larger than a 32-bit integer can hold, so the conversion may not pass through one.
    EXPECT_EQ(IDF3::WholeThouText(1e12), "1000000000000");
}

struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(NumbersLocale, IgnoresTheGlobalLocale) {
    // Both directions run under a comma locale, in which a stream with the global settings would
    // write 1,50. The results are kept and the old locale restored before anything is checked.
    std::locale old = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    double value = 0.0;
    bool ok = IDF3::ParseNumber("1.5", value);
    std::string written = IDF3::FixedText(1.5, 2);
    std::locale::global(old);

    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(1.5, value);
    EXPECT_EQ(written, "1.50");
}

TEST(Layers, ParseEveryKeywordInAnyCase) {
    const std::vector<std::pair<std::string, IDF3::LAYER_KIND>> table = {
        {"TOP", IDF3::LAYER_TOP},
        {"bottom", IDF3::LAYER_BOTTOM},
        {"Both", IDF3::LAYER_BOTH},
        {"inner", IDF3::LAYER_INNER},
        {"ALL", IDF3::LAYER_ALL}};

    for (const auto& entry : table) {
        // Starts as invalid, so a parse that returned true without writing the layer would fail.
        IDF3::LAYER_KIND layer = IDF3::LAYER_INVALID;
        EXPECT_TRUE(IDF3::ParseIDFLayer(entry.first, layer)) << entry.first;
        EXPECT_EQ(entry.second, layer) << entry.first;
    }
}

// An unknown layer overwrites the output with LAYER_INVALID, unlike an unknown owner, which leaves
// it alone. TOPX also shows that a keyword followed by more letters is no match.
TEST(Layers, UnknownGivesInvalidAndWarning) {
    CerrCapture capture;
    IDF3::LAYER_KIND layer = IDF3::LAYER_TOP;
    EXPECT_FALSE(IDF3::ParseIDFLayer("TOPX", layer));
    EXPECT_EQ(IDF3::LAYER_INVALID, layer);
    EXPECT_EQ("IDF3::ParseIDFLayer(): unrecognized IDF LAYER: 'TOPX'\n",
              FromMethod(capture.Text(), "IDF3::ParseIDFLayer"));
}

TEST(Owners, ParseEveryKeywordInAnyCase) {
    const std::vector<std::pair<std::string, IDF3::OWNER_KIND>> table = {
        {"UNOWNED", IDF3::OWNER_UNOWNED}, {"ecad", IDF3::OWNER_ECAD}, {"Mcad", IDF3::OWNER_MCAD}};

    for (const auto& entry : table) {
        // Outside the three values in the table, so the helper has to write the result itself.
        IDF3::OWNER_KIND owner = static_cast<IDF3::OWNER_KIND>(7);
        EXPECT_TRUE(IDF3::ParseOwner(entry.first, owner)) << entry.first;
        EXPECT_EQ(entry.second, owner) << entry.first;
    }
}

// The output keeps its value here, so a caller that ignores the false return goes on with the
// owner it had before.
TEST(Owners, UnknownLeavesOutputAndWarns) {
    CerrCapture capture;
    IDF3::OWNER_KIND owner = IDF3::OWNER_MCAD;
    EXPECT_FALSE(IDF3::ParseOwner("nobody", owner));
    EXPECT_EQ(IDF3::OWNER_MCAD, owner);
    EXPECT_EQ("IDF3::ParseOwner(): unrecognized IDF OWNER: 'nobody'\n",
              FromMethod(capture.Text(), "IDF3::ParseOwner"));
}

TEST(WriteLayers, WritesKeywordWithoutSeparator) {
    std::ostringstream out;

    // Relies on the valid layers being consecutive from LAYER_TOP to LAYER_ALL; the joined text
    // below also fixes their order.
    for (int v = IDF3::LAYER_TOP; v <= IDF3::LAYER_ALL; ++v)
        EXPECT_TRUE(IDF3::WriteLayersText(out, static_cast<IDF3::LAYER_KIND>(v)));

    EXPECT_EQ("TOPBOTTOMBOTHINNERALL", out.str());
}

// An invalid layer raises instead of returning false, and the message carries its numeric value.
// The value has to be checked before writing, since the stream must still be empty afterwards.
TEST(WriteLayers, InvalidLayerRaises) {
    std::ostringstream out;

    try {
        IDF3::WriteLayersText(out, IDF3::LAYER_INVALID);
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_EQ("IDF3::WriteLayersText(): invalid IDF layer: 5",
                  FromMethod(e.what(), "IDF3::WriteLayersText"));
    }

    EXPECT_EQ("", out.str());
}

// A stream that can't be written to is reported through the return value and not by an exception.
TEST(WriteLayers, FailedStreamGivesFalse) {
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    EXPECT_FALSE(IDF3::WriteLayersText(out, IDF3::LAYER_TOP));
}

// Unlike WriteLayersText, these give a text for invalid values too, with the number in it, so they
// can be used while composing a message. The wording for an unknown owner differs from that for
// layers and placements.
TEST(KeywordTexts, ValidAndInvalidValues) {
    EXPECT_EQ("TOP", IDF3::LayerText(IDF3::LAYER_TOP));
    EXPECT_EQ("BOTTOM", IDF3::LayerText(IDF3::LAYER_BOTTOM));
    EXPECT_EQ("BOTH", IDF3::LayerText(IDF3::LAYER_BOTH));
    EXPECT_EQ("INNER", IDF3::LayerText(IDF3::LAYER_INNER));
    EXPECT_EQ("ALL", IDF3::LayerText(IDF3::LAYER_ALL));
    EXPECT_EQ("[INVALID LAYER VALUE]:5", IDF3::LayerText(IDF3::LAYER_INVALID));
    EXPECT_EQ("[INVALID LAYER VALUE]:-1", IDF3::LayerText(static_cast<IDF3::LAYER_KIND>(-1)));

    EXPECT_EQ("UNOWNED", IDF3::OwnerText(IDF3::OWNER_UNOWNED));
    EXPECT_EQ("MCAD", IDF3::OwnerText(IDF3::OWNER_MCAD));
    EXPECT_EQ("ECAD", IDF3::OwnerText(IDF3::OWNER_ECAD));
    EXPECT_EQ("UNKNOWN: 3", IDF3::OwnerText(static_cast<IDF3::OWNER_KIND>(3)));

    EXPECT_EQ("UNPLACED", IDF3::PlacementText(IDF3::PLACEMENT_UNPLACED));
    EXPECT_EQ("PLACED", IDF3::PlacementText(IDF3::PLACEMENT_PLACED));
    EXPECT_EQ("MCAD", IDF3::PlacementText(IDF3::PLACEMENT_MCAD));
    EXPECT_EQ("ECAD", IDF3::PlacementText(IDF3::PLACEMENT_ECAD));
    EXPECT_EQ("[INVALID PLACEMENT VALUE]:4", IDF3::PlacementText(IDF3::PLACEMENT_INVALID));
}

// The numbers show up in texts, such as the 5 for an invalid layer, so inserting or reordering
// enumerators would change messages as well as values.
TEST(EnumValues, AreTheFileIndependentIntegers) {
    EXPECT_EQ(2, IDF3::OWNER_ECAD);
    EXPECT_EQ(5, IDF3::LAYER_INVALID);
    EXPECT_EQ(4, IDF3::PLACEMENT_INVALID);
    EXPECT_EQ(2, IDF3::UNIT_TNM);
    EXPECT_EQ(1, IDF3::VERSION_3);
    EXPECT_EQ(1, IDF3::CAD_MECHANICAL);
    EXPECT_EQ(2, IDF3::COMP_INVALID);
    EXPECT_EQ(4, IDF3::STAGE_INVALID);
}

}  // namespace
