// IDF_ERROR, its tags and composed messages, and the warnings written to std::cerr.

#include <gtest/gtest.h>

#include <iostream>
#include <locale>
#include <sstream>
#include <string>

#include "diagnostics.h"
#include "idf_error.h"

namespace {

using idf_test::CerrCapture;

// Pins down, character for character, the text of IDF_ERROR, the tags built for stored errors and
// the warnings sent to std::cerr. The table drives the constructor directly with fixed file names
// and line numbers; the macro tests then check that the same layout is filled from the place of
// the call. Warnings are read back through a CerrCapture that has to exist before the warning is
// written. One test swaps the global locale and puts it back before checking.
struct TagCase {
    const char* name;
    // May be null, as may the method; a bracketed placeholder then takes its place in the tag.
    const char* file;
    const char* method;
    int line;
    const char* message;
    const char* expected;
};

class ErrorText : public ::testing::TestWithParam<TagCase> {};

TEST_P(ErrorText, ComposesTagAndMessage) {
    const TagCase& c = GetParam();
    IDF_ERROR err(c.file, c.method, c.line, c.message);
    // Compares characters; EXPECT_EQ on two C strings would compare addresses.
    EXPECT_STREQ(c.expected, err.what());
}

// With a method the tag ends in "(): " and the message follows on the same line. Without one it
// ends in a colon, a newline and "* ", so the message starts a line of its own. Line numbers are
// printed as given, even -5, and no newline is added after the message.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ErrorText,
    ::testing::Values(
        TagCase{"Full", "src.cpp", "IDF_DRILL_DATA::read", 42,
                "invalid IDF file\n* Violation of specification: drill diameter is not numeric",
                "* src.cpp:42:IDF_DRILL_DATA::read(): invalid IDF file\n"
                "* Violation of specification: drill diameter is not numeric"},
        TagCase{"NoSourceFile", nullptr, "IDF3::WriteLayersText", 7, "x",
                "* [BUG: No Source File]:7:IDF3::WriteLayersText(): x"},
        TagCase{"NoSourceMethod", "a.cpp", nullptr, 3, "msg",
                "* a.cpp:3:[BUG: No Source Method]:\n* msg"},
        TagCase{"NeitherFileNorMethod", nullptr, nullptr, 0, "m",
                "* [BUG: No Source File]:0:[BUG: No Source Method]:\n* m"},
        TagCase{"EmptyMessageIsTagAlone", "b.cpp", "M::f", 1, "", "* b.cpp:1:M::f(): "},
        TagCase{"NoNewlineAdded", "b.cpp", "M::f", -5, "no newline",
                "* b.cpp:-5:M::f(): no newline"},
        TagCase{"MessageKeptVerbatim", "b.cpp", "M::f", 9, "\n* BUG: invalid UNIT type: 7\n",
                "* b.cpp:9:M::f(): \n* BUG: invalid UNIT type: 7\n"}),
    idf_test::CaseName());

TEST(ErrorObject, IsAStdExceptionAndCopiesItsText) {
    IDF_ERROR original("f.cpp", "X::y", 1, "text");
    IDF_ERROR copy(original);
    EXPECT_STREQ(original.what(), copy.what());
    // Compares the two pointers on purpose: the copy must hold its own text, not point into the
    // original.
    EXPECT_NE(original.what(), copy.what());

    try {
        // Caught as the base class below, so what() has to be reached through the virtual call.
        throw copy;
    } catch (const std::exception& e) {
        EXPECT_STREQ("* f.cpp:1:X::y(): text", e.what());
    }
}

TEST(ErrorMacro, CarriesFileLineAndComposedParts) {
    int line = 0;

    try {
        // Must stay directly above the IDF_THROW line, since the + 1 stands for exactly that
        // distance.
        line = __LINE__ + 1;
        IDF_THROW("CLASS::method", "value ", 12, " and ", 0.5, "\n");
    } catch (const std::exception& e) {
        std::string expected = std::string("* ") + __FILE__ + ":" + std::to_string(line) +
                               ":CLASS::method(): value 12 and 0.5\n";
        EXPECT_EQ(expected, e.what());
        // Leaves the test after a catch, so the FAIL at the end runs only when nothing was thrown.
        return;
    }

    FAIL() << "IDF_THROW did not throw";
}

// A locale whose decimal point is a comma: the messages must not pick it up.
struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    // The character with value 3 asks for groups of three digits; with the separator below,
    // 1234567 would print as 1.234.567.
    std::string do_grouping() const override { return "\3"; }
    char do_thousands_sep() const override { return '.'; }
};

TEST(Compose, UsesClassicLocaleAndDefaultFormatting) {
    // New streams take the global locale, so a Compose that did not choose its own would pick up
    // the comma. The std::locale object owns the facet and deletes it.
    std::locale old = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    std::string text = IDF3::Compose(1234567, " ", 2.5, " ", 1.0 / 3.0, " ", 1e-7, " ", 'c');
    // Restored before the checks, so that a failure report and later tests run under the former
    // locale.
    std::locale::global(old);

    // Default formatting gives six significant digits, so 1.0 / 3.0 shows as 0.333333 and 1e-7 in
    // exponent form.
    EXPECT_EQ("1234567 2.5 0.333333 1e-07 c", text);
    EXPECT_EQ("", IDF3::Compose());
}

// The last argument of StoredErrorTag decides on the leading "* ". TagStem stops at the method
// name, without the "():" and newline of the full tag.
TEST(StoredTags, EndInColonNewline) {
    EXPECT_EQ("f.cpp:10:BOARD_OUTLINE::SetUnit():\n",
              IDF3::StoredErrorTag("f.cpp", 10, "BOARD_OUTLINE::SetUnit", false));
    EXPECT_EQ("* f.cpp:10:BOARD_OUTLINE::SetUnit():\n",
              IDF3::StoredErrorTag("f.cpp", 10, "BOARD_OUTLINE::SetUnit", true));
    EXPECT_EQ("f.cpp:3:IDF3_COMPONENT::SetRefDes",
              IDF3::TagStem("f.cpp", 3, "IDF3_COMPONENT::SetRefDes", false));

    std::string fromMacro = IDF_STORED_TAG("A::b");
    EXPECT_EQ(0u, fromMacro.find(__FILE__));
    // The expected ending is 8 characters long, the newline included; the line number in front of
    // it is left open.
    EXPECT_EQ("A::b():\n", fromMacro.substr(fromMacro.size() - 8));
    EXPECT_EQ("* ", std::string(IDF_STORED_TAG_STAR("A::b")).substr(0, 2));
}

TEST(Warnings, GoToCerrWithTheErrorTag) {
    CerrCapture capture;
    IDF3::WriteWarning("w.cpp", 5, "IDF_OUTLINE::push",
                       "INVALID GEOMETRY\n* a line is being added to a circular outline\n");
    EXPECT_EQ(
        "* w.cpp:5:IDF_OUTLINE::push(): INVALID GEOMETRY\n"
        "* a line is being added to a circular outline\n",
        capture.Text());
    // The same tag as heads the warning above, so both come out in one layout.
    EXPECT_EQ(IDF3::MessageTag("w.cpp", 5, "IDF_OUTLINE::push"), "* w.cpp:5:IDF_OUTLINE::push(): ");
}

TEST(Warnings, MacroComposesParts) {
    CerrCapture capture;
    IDF_WARN("IDF3::ParseOwner", "unrecognized IDF OWNER: '", "X", "'\n");
    std::string text = capture.Text();
    // Position 0 means the text starts with the tag; the line number after the colon is not
    // checked.
    EXPECT_EQ(0u, text.find(std::string("* ") + __FILE__ + ":"));
    EXPECT_NE(std::string::npos, text.find(":IDF3::ParseOwner(): unrecognized IDF OWNER: 'X'\n"));
}

TEST(Echoes, LineAndFilePosition) {
    // The line echo brings its own newline but the file position does not, so the two can be
    // joined in that order to end a message.
    EXPECT_EQ("* line: '.END_X'\n", IDF3::LineEcho(".END_X"));
    EXPECT_EQ("* file position: 1234", IDF3::FilePosition(std::streampos(1234)));
    // -1 is what tellg reports on failure; it is printed like any other position.
    EXPECT_EQ("* file position: -1", IDF3::FilePosition(std::streampos(-1)));
}

}  // namespace
