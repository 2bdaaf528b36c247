// tracelift's dialogue: every question in order, answers refused and asked again, the end of
// input, and the usage text.

#include <gtest/gtest.h>

#include <list>
#include <sstream>
#include <string>

#include "diagnostics.h"
#include "idf_version.h"
#include "tracelift_dialog.h"

namespace {

// The text is written out here a second time, so that a change of wording in the program shows up
// as a failure. The version comes from the macro and needs no edit for a new release.
const char* const USAGE =
    "tracelift " IDFTOOLS_VERSION
    "\n"
    "tracelift: this program takes line, arc, and circle segments\n"
    "         from a DXF file and creates an IDF component outline file.\n\n"
    "Input:\n"
    "         DXF filename: the input file, must end in '.dxf'\n"
    "         Units: mm, in (millimeters or inches)\n"
    "         Geometry Name: string, as per IDF version 3.0 specification\n"
    "         Part Name: as per IDF version 3.0 specification of Part Number\n"
    "         Height: extruded height of the outline\n"
    "         Comments: all non-empty lines are comments to be added to\n"
    "                   the IDF file. An empty line signifies the end of\n"
    "                   the comment block.\n"
    "         File name: output filename, must end in '.idf'\n\n";

int Count(const std::string& aText, const std::string& aPart) {
    int n = 0;

    // The search resumes behind the match, so overlapping matches are not counted. aPart must not
    // be empty, or the same position would be found again without end.
    for (auto pos = aText.find(aPart); pos != std::string::npos;
         pos = aText.find(aPart, pos + aPart.size())) {
        ++n;
    }

    return n;
}

// The two streams are kept apart so that a test can tell the prompts from the messages about
// refused answers.
struct DIALOGUE {
    bool ok;
    tracelift::ANSWERS answers;
    std::string out;
    std::string err;
};

DIALOGUE Ask(const std::string& aInput) {
    std::istringstream in(aInput);
    std::ostringstream out;
    std::ostringstream err;
    DIALOGUE d;
    d.ok = tracelift::AskAnswers(in, out, err, d.answers);
    d.out = out.str();
    d.err = err.str();
    return d;
}

TEST(TraceliftDialogue, AsksEveryQuestionInOrder) {
    // The empty line after the height closes the comment block at once, which is why the list of
    // comments is expected to be empty.
    DIALOGUE d = Ask("part.dxf\nmm\nGEO\nPART\n1.5\n\nout.idf\n");

    ASSERT_TRUE(d.ok);
    // The answers come from a string stream and are not echoed, so consecutive prompts stand on
    // one line. The first line feed belongs to the text about comments.
    EXPECT_EQ(d.out,
              "* DXF filename: * Units (mm,in): * Geometry name: * Part name: * Height: "
              "* COMMENTS: any non-blank line is a comment;\n"
              "            a blank line signifies the end of comments.\n"
              "* File name (*.idf): ");
    EXPECT_EQ(d.err, "");
    EXPECT_EQ(d.answers.drawingFile, "part.dxf");
    EXPECT_FALSE(d.answers.inch);
    EXPECT_EQ(d.answers.geometryName, "GEO");
    EXPECT_EQ(d.answers.partName, "PART");
    EXPECT_DOUBLE_EQ(d.answers.height, 1.5);
    EXPECT_TRUE(d.answers.comments.empty());
    EXPECT_EQ(d.answers.outputFile, "out.idf");
}

// Each case changes one step of a dialogue that is otherwise accepted at once.
struct STEP_CASE {
    const char* name;
    const char* drawing;  // the answers given at that step, one per line
    const char* units;
    const char* geometry;
    const char* part;
    const char* height;
    const char* comments;  // up to and including the empty line
    const char* output;
    const char* prompt;  // the prompt of the step under test
    // This is the number of refused answers plus one for the accepted answer.
    int prompts;         // how often it is written
    const char* err;     // standard error
};

// None of these prompts is contained in another, so counting one of them counts the rounds of a
// single step.
constexpr const char* DXF_PROMPT = "* DXF filename: ";
constexpr const char* UNITS_PROMPT = "* Units (mm,in): ";
constexpr const char* GEO_PROMPT = "* Geometry name: ";
constexpr const char* PART_PROMPT = "* Part name: ";
constexpr const char* HEIGHT_PROMPT = "* Height: ";
constexpr const char* FILE_PROMPT = "* File name (*.idf): ";

class TraceliftDialogueStepTest : public ::testing::TestWithParam<STEP_CASE> {
protected:
    static DIALOGUE Run(const STEP_CASE& aCase) {
        // The pieces are joined in the order in which the questions are asked, and each has to
        // bring its own line feeds. A new question in the dialogue needs a new piece here, or the
        // later answers would reach the wrong steps.
        std::string input = std::string(aCase.drawing) + aCase.units + aCase.geometry + aCase.part +
                            aCase.height + aCase.comments + aCase.output;
        return Ask(input);
    }
};

TEST_P(TraceliftDialogueStepTest, RepeatsUntilAccepted) {
    const STEP_CASE& c = GetParam();
    DIALOGUE d = Run(c);

    // Reaching the end also shows that the repeated step used up just its own lines: one line too
    // many or too few would shift the answers that follow.
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(Count(d.out, c.prompt), c.prompts);
    // The whole error output is compared, so a case with an empty text also demands that the
    // refusal is silent, as for the units and the height.
    EXPECT_EQ(d.err, c.err);
}

// Each of these is accepted at the first asking and ends in a line feed. The one for comments is
// the bare empty line that closes the block.
#define OK_DXF "part.dxf\n"
#define OK_UNITS "mm\n"
#define OK_GEO "GEO\n"
#define OK_PART "PART\n"
#define OK_HEIGHT "1\n"
#define OK_COMMENTS "\n"
#define OK_FILE "out.idf\n"

const STEP_CASE STEP_CASES[] = {
    {"DxfInTheMiddleRefused", "a.dxf.old\npart.dxf\n", OK_UNITS, OK_GEO, OK_PART, OK_HEIGHT,
     OK_COMMENTS, OK_FILE, DXF_PROMPT, 2, "[INFO] the drawing's name must end in '.dxf'\n"},
    {"CapitalDxfAccepted", "PART.DXF\n", OK_UNITS, OK_GEO, OK_PART, OK_HEIGHT, OK_COMMENTS, OK_FILE,
     DXF_PROMPT, 1, ""},
    {"MixedCaseDxfAccepted", "Part.Dxf\n", OK_UNITS, OK_GEO, OK_PART, OK_HEIGHT, OK_COMMENTS,
     OK_FILE, DXF_PROMPT, 1, ""},
    {"ShortDxfAnswersRefused", "\nx\n.dx\n.dxf\n", OK_UNITS, OK_GEO, OK_PART, OK_HEIGHT,
     OK_COMMENTS, OK_FILE, DXF_PROMPT, 4,
     "[INFO] the drawing's name must end in '.dxf'\n"
     "[INFO] the drawing's name must end in '.dxf'\n"
     "[INFO] the drawing's name must end in '.dxf'\n"},
    {"UnitsMixedCaseAndSpacesRefused", OK_DXF, "Mm\niN\n mm\nmm \nmm\n", OK_GEO, OK_PART, OK_HEIGHT,
     OK_COMMENTS, OK_FILE, UNITS_PROMPT, 5, ""},
    {"EmptyGeometryNameAskedAgain", OK_DXF, OK_UNITS, "\n\nGEO\n", OK_PART, OK_HEIGHT, OK_COMMENTS,
     OK_FILE, GEO_PROMPT, 3, ""},
    {"QuoteInGeometryName", OK_DXF, OK_UNITS, "a\"b\n\"\nGEO\n", OK_PART, OK_HEIGHT, OK_COMMENTS,
     OK_FILE, GEO_PROMPT, 3,
     "[INFO] geometry name may not contain quotation marks\n"
     "[INFO] geometry name may not contain quotation marks\n"},
    {"QuoteInPartName", OK_DXF, OK_UNITS, OK_GEO, "\n\"PART\"\nPART\n", OK_HEIGHT, OK_COMMENTS,
     OK_FILE, PART_PROMPT, 3, "[INFO] part name may not contain quotation marks\n"},
    {"HeightAtTheLimitRefused", OK_DXF, OK_UNITS, OK_GEO, OK_PART, "0.001\n0.0011\n", OK_COMMENTS,
     OK_FILE, HEIGHT_PROMPT, 2, ""},
    {"HeightWithoutLeadingNumberRefused", OK_DXF, OK_UNITS, OK_GEO, OK_PART,
     "abc\n\n-1\n0\n1e999\nnan\n2\n", OK_COMMENTS, OK_FILE, HEIGHT_PROMPT, 7, ""},
    {"HeightMustBeANumberThroughout", OK_DXF, OK_UNITS, OK_GEO, OK_PART,
     "5,5\n5abc\n 3\n3 \n0x10\n5\n", OK_COMMENTS, OK_FILE, HEIGHT_PROMPT, 6, ""},
    {"HeightBeyondAMillionMillimetresRefused", OK_DXF, OK_UNITS, OK_GEO, OK_PART,
     "1000000.5\n1e7\n1000000\n", OK_COMMENTS, OK_FILE, HEIGHT_PROMPT, 3, ""},
    {"HeightBeyondAMillionMillimetresInInchesRefused", OK_DXF, "in\n", OK_GEO, OK_PART,
     "39371\n39370\n", OK_COMMENTS, OK_FILE, HEIGHT_PROMPT, 2, ""},
    {"CapitalIdfAccepted", OK_DXF, OK_UNITS, OK_GEO, OK_PART, OK_HEIGHT, OK_COMMENTS, "OUT.IDF\n",
     FILE_PROMPT, 1, ""},
    {"IdfInTheMiddleRefused", OK_DXF, OK_UNITS, OK_GEO, OK_PART, OK_HEIGHT, OK_COMMENTS,
     "a.idf.txt\nidf\nout.idf\n", FILE_PROMPT, 3,
     "[INFO] the output file name must end in '.idf'\n"
     "[INFO] the output file name must end in '.idf'\n"},
    // Both checks once looked for the extension anywhere: this answer overwrote the drawing.
    {"OutputNamingTheDrawingRefused", "a.idf.dxf\n", OK_UNITS, OK_GEO, OK_PART, OK_HEIGHT,
     OK_COMMENTS, "a.idf.dxf\nout.idf\n", FILE_PROMPT, 2,
     "[INFO] the output file name must end in '.idf'\n"},
};

INSTANTIATE_TEST_SUITE_P(Steps, TraceliftDialogueStepTest, ::testing::ValuesIn(STEP_CASES),
                         idf_test::CaseName());

// The input is one whole text rather than one field per step, because some cases vary the line
// ends of the entire dialogue.
struct VALUE_CASE {
    const char* name;
    const char* input;
    bool inch;
    double height;
};

class TraceliftDialogueValueTest : public ::testing::TestWithParam<VALUE_CASE> {};

TEST_P(TraceliftDialogueValueTest, KeepsTheAcceptedAnswer) {
    DIALOGUE d = Ask(GetParam().input);

    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.answers.inch, GetParam().inch);
    // The height is kept in the unit of the answer: 2 in inches stays 2.0 and is not turned into
    // 50.8.
    EXPECT_DOUBLE_EQ(d.answers.height, GetParam().height);
}

// Units are accepted wholly in lower or wholly in upper case. The last case ends without a line
// feed, and the end of input then closes the answer just as well.
const VALUE_CASE VALUE_CASES[] = {
    {"LowerMm", "a.dxf\nmm\nG\nP\n2\n\no.idf\n", false, 2.0},
    {"UpperMm", "a.dxf\nMM\nG\nP\n2\n\no.idf\n", false, 2.0},
    {"LowerIn", "a.dxf\nin\nG\nP\n2\n\no.idf\n", true, 2.0},
    {"UpperIn", "a.dxf\nIN\nG\nP\n2\n\no.idf\n", true, 2.0},
    {"HeightJustAboveLimit", "a.dxf\nmm\nG\nP\n0.0011\n\no.idf\n", false, 0.0011},
    {"HeightWithExponent", "a.dxf\nmm\nG\nP\n2.5e1\n\no.idf\n", false, 25.0},
    {"HeightWithSign", "a.dxf\nmm\nG\nP\n+3.25\n\no.idf\n", false, 3.25},
    {"CarriageReturnLineFeeds", "a.dxf\r\nin\r\nG\r\nP\r\n2\r\n\r\no.idf\r\n", true, 2.0},
    {"LastAnswerWithoutLineFeed", "a.dxf\nmm\nG\nP\n2\n\no.idf", false, 2.0},
};

INSTANTIATE_TEST_SUITE_P(Values, TraceliftDialogueValueTest, ::testing::ValuesIn(VALUE_CASES),
                         idf_test::CaseName());

TEST(TraceliftDialogue, CarriageReturnLineFeedsAreReadLikeLineFeeds) {
    // The last answer ends in a lone carriage return with no line feed behind it, and that one has
    // to be dropped too. The empty line closing the comments arrives as "\r\n" and must still
    // count as empty.
    DIALOGUE d = Ask("a.dxf\r\nMM\r\nG\r\nP\r\n2\r\n# c\r\nd\r\n\r\no.idf\r");

    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.answers.drawingFile, "a.dxf");
    EXPECT_EQ(d.answers.geometryName, "G");
    EXPECT_EQ(d.answers.partName, "P");
    EXPECT_EQ(d.answers.comments, (std::list<std::string>{"# c", "# d"}));
    EXPECT_EQ(d.answers.outputFile, "o.idf");
}

// The input is a std::string because a plain character pointer would end at the NUL byte and lose
// the rest of the dialogue.
struct NUL_CASE {
    const char* name;
    std::string input;
    const char* prompt;  // of the step that gets the NUL byte
    int prompts;
};

class TraceliftDialogueNulTest : public ::testing::TestWithParam<NUL_CASE> {};

TEST_P(TraceliftDialogueNulTest, AnswerHoldingANulByteIsAskedAgain) {
    const NUL_CASE& c = GetParam();
    DIALOGUE d = Ask(c.input);

    ASSERT_TRUE(d.ok);
    // Two prompts mean that the answer was refused once. A comment is not asked for again but
    // dropped, so that case expects the next prompt a single time.
    EXPECT_EQ(Count(d.out, c.prompt), c.prompts);
    // The expected answers are the same for all the cases, since each dialogue repeats the spoilt
    // answer correctly or, for the comment, does without it.
    EXPECT_EQ(d.answers.drawingFile, "a.dxf");
    EXPECT_EQ(d.answers.geometryName, "G");
    EXPECT_EQ(d.answers.partName, "P");
    EXPECT_DOUBLE_EQ(d.answers.height, 2.0);
    // In the case CommentLeftOut a second comment with a NUL byte follows "c"; it must not turn up
    // here, not even shortened to "# d".
    EXPECT_EQ(d.answers.comments, std::list<std::string>{"# c"});
    EXPECT_EQ(d.answers.outputFile, "o.idf");
}

// Built with a length, since appending the literal "\0" would append nothing. It has to stand
// before NUL_CASES: objects at namespace scope are initialised in the order of their definition,
// and the table uses this one.
const std::string NUL(1, '\0');

const NUL_CASE NUL_CASES[] = {
    {"DrawingName", "a.dxf" + NUL + "x\na.dxf\nmm\nG\nP\n2\nc\n\no.idf\n", DXF_PROMPT, 2},
    {"Units", "a.dxf\nmm" + NUL + "\nmm\nG\nP\n2\nc\n\no.idf\n", UNITS_PROMPT, 2},
    {"GeometryName", "a.dxf\nmm\nG" + NUL + "\nG\nP\n2\nc\n\no.idf\n", GEO_PROMPT, 2},
    {"PartName", "a.dxf\nmm\nG\n" + NUL + "P\nP\n2\nc\n\no.idf\n", PART_PROMPT, 2},
    {"Height", "a.dxf\nmm\nG\nP\n2" + NUL + "\n2\nc\n\no.idf\n", HEIGHT_PROMPT, 2},
    {"CommentLeftOut", "a.dxf\nmm\nG\nP\n2\nc\nd" + NUL + "\n\no.idf\n", FILE_PROMPT, 1},
    {"OutputName", "a.dxf\nmm\nG\nP\n2\nc\n\no.idf" + NUL + "\no.idf\n", FILE_PROMPT, 2},
};

INSTANTIATE_TEST_SUITE_P(Steps, TraceliftDialogueNulTest, ::testing::ValuesIn(NUL_CASES),
                         idf_test::CaseName());

TEST(TraceliftDialogue, NamesKeepSpacesAndCase) {
    // The blanks around the geometry name are part of the answer and stay, unlike in the units and
    // the height, where a blank leads to a refusal.
    DIALOGUE d = Ask("a.dxf\nmm\n My Geo \nPart No. 7\n1\n\no.idf\n");

    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.answers.geometryName, " My Geo ");
    EXPECT_EQ(d.answers.partName, "Part No. 7");
}

TEST(TraceliftDialogue, CommentsGetAHashUnlessTheyHaveOne) {
    // The line with a single blank is not empty, so it does not end the block. It becomes "# "
    // plus that blank, a hash with two blanks, while the lone "#" already has its hash and stays
    // as it is.
    DIALOGUE d = Ask("a.dxf\nmm\nG\nP\n1\n# kept\nplain\n \n#\n\no.idf\n");

    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.answers.comments, (std::list<std::string>{"# kept", "# plain", "#  ", "#"}));
}

class TraceliftDialogueEndTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TraceliftDialogueEndTest, EndOfInputAtAnyStepFails) {
    EXPECT_FALSE(Ask(GetParam()).ok);
}

// The inputs stop before the first answer, after accepted answers and after refused ones: "x" as
// drawing, a quotation mark as geometry name, 0 as height and "x" as output file. The case with
// the open comment block shows that the end of input does not stand in for the empty line.
INSTANTIATE_TEST_SUITE_P(Steps, TraceliftDialogueEndTest,
                         ::testing::Values("", "x\n", "a.dxf\n", "a.dxf\nmm\n", "a.dxf\nmm\n\"\n",
                                           "a.dxf\nmm\nG\n", "a.dxf\nmm\nG\nP\n",
                                           "a.dxf\nmm\nG\nP\n0\n",
                                           "a.dxf\nmm\nG\nP\n1\n# no end of comments\n",
                                           "a.dxf\nmm\nG\nP\n1\n\n", "a.dxf\nmm\nG\nP\n1\n\nx\n"));

struct LENGTH_CASE {
    const char* name;
    // The line feed is not included: an answer of exactly 1048576 bytes is accepted with its line
    // feed on top.
    std::size_t length;  // of the geometry name answer
    bool accepted;
};

class TraceliftDialogueLengthTest : public ::testing::TestWithParam<LENGTH_CASE> {};

TEST_P(TraceliftDialogueLengthTest, AnswersHaveABoundedLength) {
    const LENGTH_CASE& c = GetParam();
    DIALOGUE d = Ask("a.dxf\nmm\n" + std::string(c.length, 'g') + "\nP\n1\n\no.idf\n");

    EXPECT_EQ(d.ok, c.accepted);

    // The size is compared as well, so that an answer cut down to some shorter length would not
    // pass as accepted.
    if (c.accepted) {
        EXPECT_EQ(d.answers.geometryName.size(), c.length);
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, TraceliftDialogueLengthTest,
                         ::testing::Values(LENGTH_CASE{"OneMebibyte", 1u << 20, true},
                                           LENGTH_CASE{"OneByteMore", (1u << 20) + 1, false}),
                         idf_test::CaseName());

TEST(TraceliftRun, OverlongAnswerIsReportedAsSuch) {
    // The overlong answer is given for the units and a valid "mm" follows. That line must not
    // rescue the dialogue: too long an answer ends it, where a merely wrong one is asked again.
    std::istringstream in("a.dxf\n" + std::string((1u << 20) + 10, 'm') + "\nmm\n");
    std::ostringstream out;
    std::ostringstream err;

    // With an argument count of 2 the usage text is left out; the error output below is compared
    // as a whole.
    EXPECT_EQ(tracelift::Run(2, in, out, err), 1);
    EXPECT_EQ(err.str(),
              "\n* TRACELIFT: an answer is longer than 1048576 bytes; no file written\n");
}

TEST(TraceliftRun, UsageOnlyWithoutArguments) {
    // The count includes the program's own name, so 1 means no arguments. The empty input makes
    // the first question fail in each round, hence the non-zero result whatever the count.
    for (int argc : {1, 2, 3}) {
        std::istringstream in("");
        std::ostringstream out;
        std::ostringstream err;

        EXPECT_NE(tracelift::Run(argc, in, out, err), 0);

        // Searching backwards from position 0 can match at the very start alone, so this asks
        // whether the output begins with the usage text.
        EXPECT_EQ(out.str().rfind(USAGE, 0) == 0, argc == 1) << "argc " << argc;
        // The line above looks at the beginning; this one makes sure that with arguments the text
        // does not appear further on either.
        EXPECT_EQ(out.str().find("tracelift: this program") == std::string::npos, argc != 1);
        EXPECT_NE(err.str().find("input ended before all answers were given"), std::string::npos);
    }
}

TEST(TraceliftRun, UsageTextIsExact) {
    std::ostringstream out;
    tracelift::WriteUsage(out);
    EXPECT_EQ(out.str(), USAGE);
}

}  // namespace
