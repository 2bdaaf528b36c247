// Board file header, section order and dispatch, and what may follow the placement section.

#include <gtest/gtest.h>

#include "idf_parser_util.h"

using namespace parser_test;
using Access = IDF3_BOARD_TEST_ACCESS;

namespace {

// Feeds board text to the parser at different depths: the header alone, the sections from a chosen
// stage, or a whole file. Access gives entry to the internal readers, so these tests need no file
// on disk; the ones about line numbers and byte-order marks go through ReadFile. The stage links
// the steps: a good header leads to STAGE_HEADER, the board outline has to come next, and after
// the placement section only comments may follow. Comments are collected on the way and handed to
// the next section that is stored. Errors are compared from the method name on, warnings as text
// captured from std::cerr.
const std::string HEADER_METHOD = "IDF3_BOARD::readBrdHeader";
const std::string SECTION_METHOD = "IDF3_BOARD::readBrdSection";

// One faulty header with the exact text it must produce. A good header has four records: .HEADER,
// the file line, the board line and .END_HEADER.
struct HeaderErrorCase {
    const char* name;
    const char* text;
    const char* message;  // from the method name on, without the "(): " that follows it
};

class BoardHeaderError : public testing::TestWithParam<HeaderErrorCase> {};

// Compares the whole rest of the text, including a line feed at its end. Some messages have one
// and some do not, so a change in the parser's wording has to be matched here character by
// character.
TEST_P(BoardHeaderError, IsRefusedWithItsText) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    std::string error = ErrorOf([&] { Access::ReadBoardHeader(board, GetParam().text); });
    EXPECT_EQ(FromMethod(error, HEADER_METHOD), HEADER_METHOD + "(): " + GetParam().message);
}

// Each row breaks one rule, roughly in the order of the records. The version is matched as text,
// not as a number: 3.00 and 3.0A are refused although they begin like 3.0. Comments are refused
// between any two records, while blank lines are accepted, as the table of good headers shows. The
// unit TNM is an error here because the file says 3.0; with 2.0 it is taken.
const HeaderErrorCase HEADER_ERRORS[] = {
    {"Empty", "", "problems reading board header"},
    {"CommentFirst", "# made by hand\n.HEADER\nBOARD_FILE 3.0 x y 1\nb MM\n.END_HEADER\n",
     "invalid IDF file\n* Violation of specification: first line must be .HEADER\n"},
    {"HeaderWithTrailingText", ".HEADER now\nBOARD_FILE 3.0 x y 1\nb MM\n.END_HEADER\n",
     "invalid IDF file\n* Violation of specification:\n* first line must be .HEADER and have no "
     "quotes or trailing text"},
    {"QuotedHeader", "\".HEADER\"\nBOARD_FILE 3.0 x y 1\nb MM\n.END_HEADER\n",
     "invalid IDF file\n* Violation of specification:\n* first line must be .HEADER and have no "
     "quotes or trailing text"},
    {"EndsAfterRecord1", ".HEADER\n", "problems reading board header, RECORD 2"},
    {"CommentAsRecord2", ".HEADER\n# no\nBOARD_FILE 3.0 x y 1\nb MM\n.END_HEADER\n",
     "invalid IDF file\n* Violation of specification: comment within .HEADER section"},
    {"QuotedFileType", ".HEADER\n\"BOARD_FILE\" 3.0 x y 1\nb MM\n.END_HEADER\n",
     "invalid IDF file\n* Violation of specification:\n* File Type in HEADER section must not be "
     "in quotes"},
    {"PanelFile", ".HEADER\nPANEL_FILE 3.0 x y 1\nb MM\n.END_HEADER\n",
     "not a board file\n* PANEL_FILE is not supported (expecting BOARD_FILE)"},
    {"LibraryFile", ".HEADER\nLIBRARY_FILE 3.0 x y 1\nb MM\n.END_HEADER\n",
     "invalid IDF file\n* Expecting string: BOARD_FILE"},
    {"NoVersion", ".HEADER\nBOARD_FILE\nb MM\n.END_HEADER\n",
     "invalid IDF file\n* Violation of specification: HEADER section, RECORD 2: no FIELD 2"},
    {"QuotedVersion", ".HEADER\nBOARD_FILE \"3.0\" x y 1\nb MM\n.END_HEADER\n",
     "invalid IDF file\n* Violation of specification: IDF Version must not be in quotes"},
    {"Version300", ".HEADER\nBOARD_FILE 3.00 x y 1\nb MM\n.END_HEADER\n",
     "unsupported IDF version\n* Expecting version to be a variant of '3.0', '2.0' (value: "
     "'3.00')\n"},
    {"Version30A", ".HEADER\nBOARD_FILE 3.0A x y 1\nb MM\n.END_HEADER\n",
     "unsupported IDF version\n* Expecting version to be a variant of '3.0', '2.0' (value: "
     "'3.0A')\n"},
    {"NoSourceSystem", ".HEADER\nBOARD_FILE 3.0\nb MM\n.END_HEADER\n",
     "invalid IDF file\n* Violation of specification:\n* HEADER section, RECORD 2, FIELD 3: no "
     "Source System string"},
    {"NoDate", ".HEADER\nBOARD_FILE 3.0 x\nb MM\n.END_HEADER\n",
     "invalid IDF file\n* Violation of specification:\n* HEADER section, RECORD 2, FIELD 4: no "
     "Date string"},
    {"QuotedFileVersion", ".HEADER\nBOARD_FILE 3.0 x y \"1\"\nb MM\n.END_HEADER\n",
     "invalid IDF file\n* Violation of specification:\n* HEADER section, RECORD 2, FIELD 5: "
     "Board File Version must not be in quotes"},
    {"EndsAfterRecord2", ".HEADER\nBOARD_FILE 3.0 x y 1\n",
     "problems reading board header, RECORD 3"},
    {"CommentAsRecord3", ".HEADER\nBOARD_FILE 3.0 x y 1\n#\nb MM\n.END_HEADER\n",
     "invalid IDF file\n* Violation of specification: comment within .HEADER section"},
    {"OneFieldRecord3", ".HEADER\nBOARD_FILE 3.0 x y 1\n\"my board\"\n.END_HEADER\n",
     "invalid IDF file\n* Violation of specification:\n* HEADER section, RECORD 3, FIELD 1: no "
     "Board Name"},
    {"QuotedUnit", ".HEADER\nBOARD_FILE 3.0 x y 1\nb \"MM\"\n.END_HEADER\n",
     "invalid IDF file\n* Violation of specification:\n* HEADER section, RECORD 3, FIELD 2: UNIT "
     "may not be in quotes"},
    {"TnmInVersion3", ".HEADER\nBOARD_FILE 3.0 x y 1\nb TNM\n.END_HEADER\n",
     "invalid IDF file\n* HEADER section, RECORD 3, FIELD 2: expecting MM or THOU (got 'TNM')\n"},
    {"InchUnit", ".HEADER\nBOARD_FILE 2.0 x y 1\nb INCH\n.END_HEADER\n",
     "invalid IDF file\n* HEADER section, RECORD 3, FIELD 2: expecting MM or THOU (got 'INCH')\n"},
    {"EndsAfterRecord3", ".HEADER\nBOARD_FILE 3.0 x y 1\nb MM\n",
     "problems reading board header, RECORD 4"},
    {"CommentAsRecord4", ".HEADER\nBOARD_FILE 3.0 x y 1\nb MM\n# late\n.END_HEADER\n",
     "invalid IDF file\n* Violation of specification: comment within .HEADER section\n"},
    {"EndHeaderWithTrailingText", ".HEADER\nBOARD_FILE 3.0 x y 1\nb MM\n.END_HEADER x\n",
     "invalid IDF file\n* Violation of specification: expected .END_HEADER\n* line: '.END_HEADER "
     "x'"},
};

INSTANTIATE_TEST_SUITE_P(Rules, BoardHeaderError, testing::ValuesIn(HEADER_ERRORS), CaseName());

struct HeaderCase {
    const char* name;
    const char* text;
    // Version and unit are what later sections depend on: the unit decides how lengths are
    // converted, the version which sections and units are allowed.
    IDF3::FILE_VERSION version;
    IDF3::UNIT_KIND unit;
    const char* boardName;
    int fileVersion;
};

class BoardHeaderAccepted : public testing::TestWithParam<HeaderCase> {};

// Takes the stage from STAGE_START to STAGE_HEADER, the value that lets the section reader accept
// a board outline.
TEST_P(BoardHeaderAccepted, StoresItsValues) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    IDF3::READ_STAGE state = IDF3::STAGE_START;
    std::string warnings =
        WarningsOf([&] { state = Access::ReadBoardHeader(board, GetParam().text); });

    EXPECT_EQ(state, IDF3::STAGE_HEADER);
    // None of the variants may even warn; the ones that do have tests of their own below.
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(board.GetIDFVersion(), GetParam().version);
    EXPECT_EQ(board.GetUnit(), GetParam().unit);
    // The outline holds its own copy of the unit, and it has to agree with the board's before any
    // point is read.
    EXPECT_EQ(board.GetBoardOutline()->GetUnit(), GetParam().unit);
    EXPECT_EQ(board.GetBoardName(), GetParam().boardName);
    EXPECT_EQ(board.GetBoardVersion(), GetParam().fileVersion);
}

// Shows how much freedom a header has: keywords in lower case, short version numbers, blank lines,
// fields after the last expected one and CR LF line ends. An empty board name in quotes is a field
// and is accepted, unlike a missing one, which the table above refuses.
const HeaderCase HEADERS_ACCEPTED[] = {
    {"Version3Mm",
     ".HEADER\nBOARD_FILE 3.0 \"Tool X\" \"2024 01 01\" 7\n\"my board\" MM\n"
     ".END_HEADER\n",
     IDF3::VERSION_3, IDF3::UNIT_MM, "my board", 7},
    {"LowerCaseKeywords", ".header\nboard_file 3.0 t d 1\nb thou\n.end_header\n", IDF3::VERSION_3,
     IDF3::UNIT_THOU, "b", 1},
    {"Version3Dot", ".HEADER\nBOARD_FILE 3. t d 1\nb MM\n.END_HEADER\n", IDF3::VERSION_3,
     IDF3::UNIT_MM, "b", 1},
    {"Version3Bare", ".HEADER\nBOARD_FILE 3 t d 1\nb MM\n.END_HEADER\n", IDF3::VERSION_3,
     IDF3::UNIT_MM, "b", 1},
    {"Version2Bare", ".HEADER\nBOARD_FILE 2 t d 1\nb MM\n.END_HEADER\n", IDF3::VERSION_2,
     IDF3::UNIT_MM, "b", 1},
    {"TnmInVersion2", ".HEADER\nBOARD_FILE 2.0 t d 3\nb TNM\n.END_HEADER\n", IDF3::VERSION_2,
     IDF3::UNIT_TNM, "b", 3},
    {"BlankLinesAndExtraFields",
     "\n  \n.HEADER\n\nBOARD_FILE 3.0 t d 12 extra\n\n"
     "b MM more\n\n.END_HEADER\n",
     IDF3::VERSION_3, IDF3::UNIT_MM, "b", 12},
    {"EmptyQuotedBoardName", ".HEADER\nBOARD_FILE 3.0 t d 1\n\"\" MM\n.END_HEADER\n",
     IDF3::VERSION_3, IDF3::UNIT_MM, "", 1},
    {"CrLfLineEnds", ".HEADER\r\nBOARD_FILE 3.0 t d 1\r\nb MM\r\n.END_HEADER\r\n", IDF3::VERSION_3,
     IDF3::UNIT_MM, "b", 1},
};

INSTANTIATE_TEST_SUITE_P(Rules, BoardHeaderAccepted, testing::ValuesIn(HEADERS_ACCEPTED),
                         CaseName());

// Unlike the IDF version, the file version is not essential: x1 is no number, so the reader warns,
// stores 1 and goes on.
TEST(BoardHeader, UnreadableFileVersionWarnsAndBecomesOne) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    std::string warnings = WarningsOf([&] {
        Access::ReadBoardHeader(board, ".HEADER\nBOARD_FILE 3.0 t d x1\nb MM\n.END_HEADER\n");
    });

    EXPECT_EQ(FromMethod(warnings, HEADER_METHOD),
              HEADER_METHOD +
                  "(): invalid Board File Version in header\n* Setting default version of 1\n");
    EXPECT_EQ(board.GetBoardVersion(), 1);
}

// Export scripts that end record 2 after the date: the rest of the header still counts.
TEST(BoardHeader, MissingFileVersionWarnsOnceAndBecomesOne) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    IDF3::READ_STAGE state = IDF3::STAGE_START;
    std::string warnings = WarningsOf([&] {
        state = Access::ReadBoardHeader(
            board, ".HEADER\nBOARD_FILE 3.0 \"x\" 2024/01/01.00:00:00\nb THOU\n.END_HEADER\n");
    });

    // Position 8 is where record 2 begins, right after the eight characters of .HEADER and its
    // line feed.
    EXPECT_EQ(FromMethod(warnings, HEADER_METHOD),
              HEADER_METHOD +
                  "(): no Board File Version on the header (RECORD 2, FIELD 5); read as version "
                  "1\n* line: 'BOARD_FILE 3.0 \"x\" 2024/01/01.00:00:00'\n* file position: 8\n");
    EXPECT_EQ(state, IDF3::STAGE_HEADER);
    EXPECT_EQ(board.GetBoardVersion(), 1);
    EXPECT_EQ(board.GetBoardSource(), "x");
    EXPECT_EQ(board.GetBoardDate(), "2024/01/01.00:00:00");
    // Comes from record 3, so it proves that the reader went on after the short record 2.
    EXPECT_EQ(board.GetUnit(), IDF3::UNIT_THOU);
}

TEST(BoardHeader, SourceAndDateAreKept) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    Access::ReadBoardHeader(board, HEADER_V3_MM);
    EXPECT_EQ(board.GetBoardSource(), "Tool 1.0");
    EXPECT_EQ(board.GetBoardDate(), "2024/01/01.12:00:00");
}

// The other tests cut off the part before the method name; here that part is checked too.
TEST(BoardHeader, ErrorTextHasTheFullTagLayout) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    std::string error = ErrorOf([&] { Access::ReadBoardHeader(board, ".HEADER x\n"); });

    // "* <source file>:<line>:<method>(): <message>"
    ASSERT_EQ(error.rfind("* ", 0), 0u) << error;
    // The search includes the colon, and the 5 added below is the length of this piece. In
    // "x.cpp:120:..." it is found at 1, the number starts at 6, the next colon is at 9, and 9 - 1
    // - 5 = 3 digits are cut out.
    std::string::size_type file_end = error.find(".cpp:");
    ASSERT_NE(file_end, std::string::npos) << error;
    std::string::size_type line_end = error.find(':', file_end + 5);
    ASSERT_NE(line_end, std::string::npos);
    std::string line_no = error.substr(file_end + 5, line_end - file_end - 5);
    EXPECT_FALSE(line_no.empty());
    // Only digits are required, not a certain number, because the line moves whenever the parser
    // source is edited.
    EXPECT_EQ(line_no.find_first_not_of("0123456789"), std::string::npos) << line_no;
    // The 4 added to the length covers the "(): " between method and message.
    EXPECT_EQ(error.substr(line_end + 1, HEADER_METHOD.size() + 4), HEADER_METHOD + "(): ");
}

// Whole board files: the header, the sections and what may follow them.

struct BoardFileCase {
    const char* name;
    std::string text;
    // Left empty in the rows that are read without error, where it is not used.
    const char* method;
    const char* message;  // "" when the file is read without error
};

class BoardFile : public testing::TestWithParam<BoardFileCase> {};

// Reads the whole text in one go, so the header has to be good before a row can reach its own
// point.
TEST_P(BoardFile, ReadsOrFailsWithItsText) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    std::string error;
    // The outer call only keeps warnings out of the test output; the error is taken by the inner
    // one, which has to catch it before it can leave WarningsOf.
    WarningsOf([&] { error = ErrorOf([&] { Access::ReadBoard(board, GetParam().text); }); });

    if (std::string(GetParam().message).empty()) {
        EXPECT_EQ(error, "");
    } else {
        EXPECT_EQ(FromMethod(error, GetParam().method),
                  std::string(GetParam().method) + "(): " + GetParam().message);
    }
}

// Kept as a std::string so that the rows below can join the pieces with +. These strings stand
// above the table because objects at this level are initialised in the order of their definition.
const std::string HEADER = HEADER_V3_MM;
const std::string OUTLINE = BOARD_OUTLINE_SECTION;
// The smallest text that puts the reader behind the placement section, where only comments and
// blank lines may follow.
const std::string EMPTY_PLACEMENT = ".PLACEMENT\n.END_PLACEMENT\n";

// A file needs at least one known section: comments alone or an unknown name still count as empty.
// The board outline must come first, and a second one is refused with the text about the missing
// header. Positions count characters from the start: 84 is the length of HEADER, where the quoted
// line begins, and 186 is the end of a file whose last ten characters are .PLACEMENT. The error
// about drilled holes comes from the end of the text before .END_DRILLED_HOLES.
const BoardFileCase BOARD_FILES[] = {
    {"OutlineOnly", HEADER + OUTLINE, "", ""},
    {"OutlineWithoutFinalLineFeed", HEADER + OUTLINE.substr(0, OUTLINE.size() - 1), "", ""},
    {"OutlineAndPlacement", HEADER + OUTLINE + EMPTY_PLACEMENT, "", ""},
    {"PlacementWithoutFinalLineFeed", HEADER + OUTLINE + ".PLACEMENT\n.END_PLACEMENT", "", ""},
    {"CrLfLineEnds",
     ".HEADER\r\nBOARD_FILE 3.0 t d 1\r\nb MM\r\n.END_HEADER\r\n.BOARD_OUTLINE UNOWNED\r\n"
     "1.6\r\n0 0 0 0\r\n0 10 0 0\r\n0 10 10 0\r\n0 0 10 0\r\n0 0 0 0\r\n"
     ".END_BOARD_OUTLINE\r\n.PLACEMENT\r\n.END_PLACEMENT\r\n",
     "", ""},
    {"EndsAfterHeader", HEADER, "IDF3_BOARD::readBoardFile", "\n* empty IDF file: 'board.emn'"},
    {"OnlyCommentsAfterHeader", HEADER + "# nothing\n\n# else\n", "IDF3_BOARD::readBoardFile",
     "\n* empty IDF file: 'board.emn'"},
    {"UnknownSectionsOnly", HEADER + ".MYSTERY\n", "IDF3_BOARD::readBoardFile",
     "\n* empty IDF file: 'board.emn'"},
    {"RouteOutlineFirst", HEADER + ".ROUTE_OUTLINE ECAD\nTOP\n.END_ROUTE_OUTLINE\n",
     SECTION_METHOD.c_str(),
     "invalid IDF file\n* Violation of specification: expecting .BOARD_OUTLINE, have "
     ".ROUTE_OUTLINE"},
    {"DrilledHolesFirst", HEADER + ".drilled_holes\n.END_DRILLED_HOLES\n", SECTION_METHOD.c_str(),
     "invalid IDF file\n* Violation of specification: expecting .BOARD_OUTLINE, have "
     ".DRILLED_HOLES"},
    {"PlacementFirst", HEADER + EMPTY_PLACEMENT, SECTION_METHOD.c_str(),
     "invalid IDF file\n* Violation of specification: expecting .BOARD_OUTLINE, have .PLACEMENT"},
    {"SecondBoardOutline", HEADER + OUTLINE + OUTLINE, SECTION_METHOD.c_str(),
     "invalid IDF file\n* Violation of specification: no HEADER section"},
    {"PanelOutline", HEADER + ".PANEL_OUTLINE\n", SECTION_METHOD.c_str(),
     "PANEL_OUTLINE not supported"},
    {"QuotedSectionName", HEADER + "\".BOARD_OUTLINE\" UNOWNED\n", SECTION_METHOD.c_str(),
     "invalid IDF file\n* Violation of specification: quoted string where SECTION HEADER "
     "expected\n* line: '\".BOARD_OUTLINE\" UNOWNED'* position: 84"},
    {"NotesInVersion2", std::string(HEADER_V2_MM) + OUTLINE + ".NOTES\n.END_NOTES\n",
     SECTION_METHOD.c_str(),
     "invalid IDFv2 file\n* Violation of specification: NOTES section not in specification"},
    {"NonCommentAfterPlacement", HEADER + OUTLINE + EMPTY_PLACEMENT + "\n.NOTES\n",
     "IDF3_BOARD::readBoardFile",
     "invalid IDF file\n* Violation of specification: non-comment lines after PLACEMENT "
     "section"},
    {"SectionNameAsLastLine", HEADER + OUTLINE + ".PLACEMENT",
     "IDF3_COMP_OUTLINE_DATA::readPlaceData",
     "invalid IDF file\n* violation: could not read PLACEMENT section\n* file position: 186"},
    {"DrillsInterruptedByEnd", HEADER + OUTLINE + ".DRILLED_HOLES\n1.0 5 5 PTH BOARD PIN ECAD\n",
     "IDF_DRILL_DATA::read", "problems reading board drilled holes"},
};

INSTANTIATE_TEST_SUITE_P(Sections, BoardFile, testing::ValuesIn(BOARD_FILES), CaseName());

TEST(BoardSections, SecondBoardOutlineLeavesTheStateInvalid) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    // Starts as if an outline had been read already, so the single OUTLINE in the text is the
    // second one.
    IDF3::READ_STAGE state = IDF3::STAGE_OUTLINE;
    EXPECT_NE(ErrorOf([&] { Access::ReadSections(board, OUTLINE, state); }), "");
    // The stage is passed by reference and has to be changed even though the call ends with an
    // exception.
    EXPECT_EQ(state, IDF3::STAGE_INVALID);
}

TEST(BoardSections, OutlineIsReadWithItsComments) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    // Three comment lines, of which the middle one is empty. The text is kept without the # and
    // without the blank after it.
    Access::ReadBoard(board, HEADER + "# first\n#\n# second\n" + OUTLINE);

    EXPECT_EQ(board.CountBoardLoops(), 1u);
    EXPECT_DOUBLE_EQ(board.GetBoardThickness(), 1.6);
    // The empty comment is dropped by the outline.
    EXPECT_EQ(board.GetBoardOutline()->GetComments(), (std::list<std::string>{"first", "second"}));
}

// An unknown section is passed over without using up the comments collected so far: "holes" stands
// before it, "more" after it, and both end up with the drilled holes.
TEST(BoardSections, CommentsBeforeAnUnknownSectionGoToTheNextOne) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    Access::ReadBoard(board, HEADER + OUTLINE + "# holes\n.BOGUS_SECTION 1 2\n# more\n" +
                                 ".DRILLED_HOLES\n.END_DRILLED_HOLES\n");

    EXPECT_EQ(board.GetDrillComments(), (std::list<std::string>{"holes", "more"}));
}

TEST(BoardSections, CommentsBeforeNotesAndPlacementAreKept) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    // The comments are written without a blank after the #, which must not cost them their first
    // letter. Each group goes to the section right below it, so "n" must not appear among the
    // placement comments.
    Access::ReadBoard(board,
                      HEADER + OUTLINE + "#n\n.NOTES\n.END_NOTES\n#p1\n#p2\n" + EMPTY_PLACEMENT);

    EXPECT_EQ(board.GetNoteComments(), (std::list<std::string>{"n"}));
    EXPECT_EQ(board.GetPlacementComments(), (std::list<std::string>{"p1", "p2"}));
}

// Without a section after them, the comments have no owner and are dropped. Two comments give one
// warning, since it speaks for the whole group.
TEST(BoardSections, TrailingCommentsWithoutPlacementWarnOnce) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    std::string warnings =
        WarningsOf([&] { Access::ReadBoard(board, HEADER + OUTLINE + "# a\n# b\n\n"); });

    // One line feed means one line of output, so nothing else was reported either.
    EXPECT_EQ(CountOf(warnings, "\n"), 1) << warnings;
    EXPECT_EQ(FromMethod(warnings, SECTION_METHOD),
              SECTION_METHOD +
                  "(): [warning]: trailing comments in IDF file (comments will be "
                  "lost)\n");
}

// A last line without a line feed meets the end of the text while it is being read; it must still
// be handled as a line.
TEST(BoardSections, TrailingCommentWithoutFinalLineFeedStillWarns) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    std::string warnings =
        WarningsOf([&] { Access::ReadBoard(board, HEADER + OUTLINE + "# last"); });

    EXPECT_EQ(CountOf(warnings, "[warning]: trailing comments in IDF file"), 1) << warnings;
}

// Behind the placement section the rule differs from the one above: each comment line is reported
// by itself. The blank line does not count, and the last comment has no line feed, so the count is
// 2.
TEST(BoardSections, CommentsAfterPlacementWarnOncePerLine) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    std::string warnings = WarningsOf(
        [&] { Access::ReadBoard(board, HEADER + OUTLINE + EMPTY_PLACEMENT + "# a\n\n# b"); });

    EXPECT_EQ(CountOf(warnings,
                      "IDF3_BOARD::readBoardFile(): [warning]: trailing comments after "
                      "PLACEMENT\n"),
              2)
        << warnings;
}

// The quotes around a text with blanks are removed, and a single word needs none.
TEST(BoardSections, NotesAreKeptInFileOrder) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    Access::ReadBoard(board, HEADER + OUTLINE +
                                 ".NOTES\n1 2 1.5 20 \"first note\"\n3 4 1.5 20 second\n"
                                 ".END_NOTES\n");

    ASSERT_EQ(board.GetNotes().size(), 2u);
    EXPECT_EQ(board.GetNotes().front()->GetText(), "first note");
    EXPECT_EQ(board.GetNotes().back()->GetText(), "second");
    EXPECT_DOUBLE_EQ(board.GetNotes().back()->GetX(), 3.0);
}

// The owner field decides where a hole goes. BOARD and PANEL, in either case, mean the board
// itself; other names create a component when there is none yet. The four holes split into two for
// the board and one each for U1 and NOREFDES.
TEST(BoardSections, BoardAndPanelHolesStayWithTheBoard) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    Access::ReadBoard(board, HEADER + OUTLINE +
                                 ".DRILLED_HOLES\n"
                                 "1.0 5 5 PTH BOARD PIN ECAD\n"
                                 "1.1 6 5 NPTH panel MTG UNOWNED\n"
                                 "0.8 7 5 PTH U1 PIN ECAD\n"
                                 "0.3 8 5 PTH NOREFDES VIA ECAD\n"
                                 ".END_DRILLED_HOLES\n");

    ASSERT_EQ(board.GetBoardHoles().size(), 2u);
    EXPECT_DOUBLE_EQ(board.GetBoardHoles().front()->GetDiameter(), 1.0);
    EXPECT_DOUBLE_EQ(board.GetBoardHoles().back()->GetDiameter(), 1.1);

    const auto& components = board.GetComponents();
    ASSERT_EQ(components.size(), 2u);
    ASSERT_TRUE(components.count("U1"));
    ASSERT_TRUE(components.count("NOREFDES"));

    const IDF3_COMPONENT* u1 = components.at("U1").get();
    ASSERT_EQ(u1->GetDrills().size(), 1u);
    EXPECT_DOUBLE_EQ(u1->GetDrills().front()->GetX(), 7.0);
    // U1 exists only because a hole named it. Until a placement is read it has drills but no
    // position and no valid placement status, so code that uses components has to check for that.
    EXPECT_FALSE(u1->HasPosition());
    EXPECT_EQ(u1->GetPlacement(), IDF3::PLACEMENT_INVALID);
}

// The model holds millimetres whatever the file says: 40 x 0.0254 = 1.016 for the diameter, 200 x
// 0.0254 = 5.08 for y and 62 x 0.0254 = 1.5748 for the thickness.
TEST(BoardSections, HolesInThouAreConverted) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    Access::ReadBoard(board, std::string(HEADER_V3_THOU) +
                                 ".BOARD_OUTLINE MCAD\n62\n0 0 0 0\n0 1000 0 0\n0 1000 1000 0\n"
                                 "0 0 0 0\n.END_BOARD_OUTLINE\n"
                                 ".DRILLED_HOLES\n40 100 200 PTH BOARD PIN ECAD\n"
                                 ".END_DRILLED_HOLES\n");

    ASSERT_EQ(board.GetBoardHoles().size(), 1u);
    EXPECT_NEAR(board.GetBoardHoles().front()->GetDiameter(), 1.016, 1e-12);
    EXPECT_NEAR(board.GetBoardHoles().front()->GetY(), 5.08, 1e-12);
    EXPECT_NEAR(board.GetBoardThickness(), 1.5748, 1e-12);
}

// A component is stored under its designator, so a hole with an empty one has no place to go. The
// read stops instead of skipping the hole.
TEST(BoardSections, HoleWithEmptyDesignatorIsRefused) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    std::string error = ErrorOf([&] {
        Access::ReadBoard(board, HEADER + OUTLINE +
                                     ".DRILLED_HOLES\n1.0 5 5 PTH \"\" PIN ECAD\n"
                                     ".END_DRILLED_HOLES\n");
    });

    EXPECT_EQ(FromMethod(error, "IDF3_BOARD::readBrdDrills"),
              "IDF3_BOARD::readBrdDrills(): \n* BUG: could not add drill data; cannot continue "
              "reading the file");
    // No component may be left behind under an empty key.
    EXPECT_EQ(board.GetComponents().size(), 0u);
}

// A square loop of one outline section, 2 x 2 at (x, 0).
std::string Square(int aX) {
    // For aX = 10 the points are (10,0), (12,0), (12,2), (10,2) and (10,0) again; repeating the
    // first point closes the loop. The last field is the angle, 0 for a straight edge.
    const std::string x0 = std::to_string(aX);
    const std::string x1 = std::to_string(aX + 2);
    return "0 " + x0 + " 0 0\n0 " + x1 + " 0 0\n0 " + x1 + " 2 0\n0 " + x0 + " 2 0\n0 " + x0 +
           " 0 0\n";
}

std::string OtherOutline(const std::string& aId, int aX) {
    // The second record holds identifier, thickness and side, in this order; the tests for
    // duplicate identifiers vary only the first of them.
    return ".OTHER_OUTLINE MCAD\n" + aId + " 0.5 TOP\n" + Square(aX) + ".END_OTHER_OUTLINE\n";
}

std::string PlaceRegion(const std::string& aGroup, int aX) {
    // Here the side comes first and then the group name, under which the region is filed.
    return ".PLACE_REGION UNOWNED\nTOP " + aGroup + "\n" + Square(aX) + ".END_PLACE_REGION\n";
}

// Uses one section of each outline kind, each with its own comment and its own place on the x
// axis, so an outline or comment filed under the wrong kind is noticed. The file is in thou, which
// also checks the conversion of thickness and height.
TEST(BoardSections, EveryOutlineKindIsFiledWithItsComments) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    Access::ReadBoard(
        board, std::string(HEADER_V3_THOU) + ".BOARD_OUTLINE ECAD\n62\n" + Square(0) +
                   ".END_BOARD_OUTLINE\n" + "# other\n" + OtherOutline("LOGO", 10) +
                   "# route\n.ROUTE_OUTLINE ECAD\nALL\n" + Square(20) + ".END_ROUTE_OUTLINE\n" +
                   "# place\n.PLACE_OUTLINE MCAD\nTOP 100\n" + Square(30) + ".END_PLACE_OUTLINE\n" +
                   "# rko\n.ROUTE_KEEPOUT ECAD\nINNER\n" + Square(40) + ".END_ROUTE_KEEPOUT\n" +
                   "# vko\n.VIA_KEEPOUT ECAD\n" + Square(50) + ".END_VIA_KEEPOUT\n" +
                   "# pko\n.PLACE_KEEPOUT MCAD\nBOTTOM 50\n" + Square(60) + ".END_PLACE_KEEPOUT\n" +
                   "# region\n" + PlaceRegion("G", 70));

    ASSERT_EQ(board.GetOtherOutlines().size(), 1u);
    const OTHER_OUTLINE* other = board.GetOtherOutlines().at("LOGO").get();
    EXPECT_EQ(other->GetComments(), (std::list<std::string>{"other"}));
    // The outline must point to the board that owns it and take over the unit of its file.
    EXPECT_EQ(other->GetParent(), &board);
    EXPECT_EQ(other->GetUnit(), IDF3::UNIT_THOU);
    EXPECT_NEAR(other->GetThickness(), 0.5 * 0.0254, 1e-12);

    ASSERT_EQ(board.GetRouteOutlines().size(), 1u);
    EXPECT_EQ(board.GetRouteOutlines().front()->GetComments(), (std::list<std::string>{"route"}));
    EXPECT_EQ(board.GetRouteOutlines().front()->GetLayers(), IDF3::LAYER_ALL);

    ASSERT_EQ(board.GetPlaceOutlines().size(), 1u);
    EXPECT_EQ(board.GetPlaceOutlines().front()->GetComments(), (std::list<std::string>{"place"}));
    // The height limit of 100 thou is 100 x 0.0254 = 2.54 mm.
    EXPECT_NEAR(board.GetPlaceOutlines().front()->GetMaxHeight(), 2.54, 1e-12);

    ASSERT_EQ(board.GetRouteKeepouts().size(), 1u);
    EXPECT_EQ(board.GetRouteKeepouts().front()->GetComments(), (std::list<std::string>{"rko"}));
    ASSERT_EQ(board.GetViaKeepouts().size(), 1u);
    EXPECT_EQ(board.GetViaKeepouts().front()->GetComments(), (std::list<std::string>{"vko"}));
    ASSERT_EQ(board.GetPlaceKeepouts().size(), 1u);
    EXPECT_EQ(board.GetPlaceKeepouts().front()->GetSide(), IDF3::LAYER_BOTTOM);

    // Regions are kept in a container by group name, so the outline is the second half of the
    // entry.
    ASSERT_EQ(board.GetPlaceRegions().size(), 1u);
    EXPECT_EQ(board.GetPlaceRegions().begin()->second->GetComments(),
              (std::list<std::string>{"region"}));
}

// A duplicate ends the read; it neither replaces the first outline nor is skipped.
TEST(BoardSections, OtherOutlineIdentifiersMustBeUnique) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    const std::string text = HEADER + OUTLINE + OtherOutline("LOGO", 10) + OtherOutline("LOGO", 20);
    std::string error = ErrorOf([&] { Access::ReadBoard(board, text); });

    // Searching from the end finds the second section. The error names the position of that
    // section line, not of the record with the identifier.
    const std::string::size_type secondAt = text.rfind(".OTHER_OUTLINE");
    EXPECT_EQ(FromMethod(error, SECTION_METHOD),
              SECTION_METHOD +
                  "(): invalid IDF file\n* Violation of specification. Non-unique "
                  "ID in OTHER_OUTLINE 'LOGO'\n* line: '.OTHER_OUTLINE MCAD'\n"
                  "* pos: " +
                  std::to_string(secondAt));
    // The internal reader leaves the model as it was when the error came up; emptying it is done
    // by ReadFile.
    EXPECT_EQ(board.GetOtherOutlines().size(), 1u);
}

// Identifiers are compared exactly, unlike section names and keywords, which may be written in
// either case.
TEST(BoardSections, OtherOutlineIdentifiersDifferingInCaseAreBothKept) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    Access::ReadBoard(board,
                      HEADER + OUTLINE + OtherOutline("logo", 10) + OtherOutline("LOGO", 20));

    EXPECT_EQ(board.GetOtherOutlines().size(), 2u);
    // The order is that of the keys, not of the file: capital letters sort before small ones, so
    // LOGO is first although logo was read first.
    EXPECT_EQ(board.GetOtherOutlines().begin()->first, "LOGO");
}

// Several regions may share a group. Entries with equal keys stay in the order they were added, so
// B gives the region at 10 and then the one at 30, although the region of A stands between them in
// the file.
TEST(BoardSections, PlaceRegionsOfOneGroupKeepFileOrder) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    Access::ReadBoard(board, HEADER + OUTLINE + PlaceRegion("B", 10) + PlaceRegion("A", 20) +
                                 PlaceRegion("B", 30));

    const auto& regions = board.GetPlaceRegions();
    ASSERT_EQ(regions.size(), 3u);
    EXPECT_EQ(regions.count("B"), 2u);
    // The count of 2 checked above is what allows std::next to be applied to the start of this
    // range.
    auto range = regions.equal_range("B");
    const IDF_OUTLINE* first = range.first->second->GetLoops().front().get();
    const IDF_OUTLINE* second = std::next(range.first)->second->GetLoops().front().get();
    EXPECT_DOUBLE_EQ(first->front()->start.x, 10.0);
    EXPECT_DOUBLE_EQ(second->front()->start.x, 30.0);
}

// The text ends inside the section. The error has to get out of the section reader, and the
// half-read outline must not be added to the board.
TEST(BoardSections, ErrorInsideAnOutlineSectionPropagates) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    std::string error;
    WarningsOf([&] {
        error = ErrorOf([&] {
            Access::ReadBoard(board, HEADER + OUTLINE + "# lost\n.ROUTE_OUTLINE ECAD\nTOP\n");
        });
    });

    // Only the presence of an error is checked, because its wording belongs to the outline reader.
    EXPECT_NE(error, "");
    EXPECT_TRUE(board.GetRouteOutlines().empty());
}

}  // namespace

namespace {

const std::string BOARD_METHOD = "IDF3_BOARD::readBoardFile";

// The text says "lines" for any count, so a single stray line is announced as "1 lines". aLine
// counts from 1.
std::string StrayWarning(int aCount, int aLine) {
    return BOARD_METHOD + "(): invalid IDF file\n* WARNING: " + std::to_string(aCount) +
           " lines outside any section were skipped (first at line " + std::to_string(aLine) +
           ")\n";
}

}  // namespace

// A lost section line leaves its records between sections: they are skipped, but counted.
TEST(BoardSections, LinesOutsideAnySectionAreCountedInOneWarning) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    // Header 4 lines, outline 8: the first stray line is line 14, after a comment and a
    // blank line, which do not count.
    const std::string text = HEADER + OUTLINE + "# lost\n\n0.8 1 1 PTH BOARD PIN ECAD\n" +
                             "0.8 2 2 PTH BOARD PIN ECAD\n.END_DRILLED_HOLES\n  \n" +
                             "G1 P1 U1\n1 1 0 0 TOP PLACED\n.END_PLACEMENT\n";
    // Fixes the number the line count rests on; if the shared header or outline text gets longer
    // or shorter, the test stops here instead of failing with a confusing line number.
    ASSERT_EQ(CountOf(HEADER + OUTLINE, "\n"), 12);
    std::string warnings = WarningsOf([&] { Access::ReadBoard(board, text); });

    EXPECT_EQ(CountOf(warnings, "* WARNING: "), 1) << warnings;
    EXPECT_NE(warnings.find(StrayWarning(6, 15)), std::string::npos) << warnings;
    // Skipped records must not be stored, even though they look like good holes and placements.
    EXPECT_TRUE(board.GetBoardHoles().empty());
    EXPECT_TRUE(board.GetComponents().empty());
}

// Comments and blank lines between sections belong to a normal file and must not be taken for
// stray ones.
TEST(BoardSections, NoStrayLinesNoWarning) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    std::string warnings = WarningsOf(
        [&] { Access::ReadBoard(board, HEADER + OUTLINE + "# a comment\n\n" + EMPTY_PLACEMENT); });
    EXPECT_EQ(warnings.find("lines outside any section"), std::string::npos) << warnings;
}

// The warning comes after the read, also when the file has no placement section at all, and a
// byte-order mark does not shift the line count.
TEST(BoardFileRead, StrayLineIsNamedByItsLineAfterAByteOrderMark) {
    TempDir dir;
    const std::string name = dir.File("b.emn", "\xEF\xBB\xBF" + HEADER + OUTLINE + "stray words\n");
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    bool ok = false;
    std::string warnings = WarningsOf([&] { ok = board.ReadFile(name); });
    EXPECT_TRUE(ok) << board.GetError();
    EXPECT_NE(warnings.find(StrayWarning(1, 13)), std::string::npos) << warnings;
}

struct MARK_CASE {
    const char* name;
    std::string board;
    bool ok;
    // Compared as a part only, since ReadFile puts the source file, line and method in front.
    // Empty in the good rows, where it is not looked at.
    const char* error;  // part of the error text
};

class ByteOrderMark : public testing::TestWithParam<MARK_CASE> {};

// Goes through ReadFile with a real file. No library is written, which costs only a warning, and
// that is captured and dropped.
TEST_P(ByteOrderMark, IsSkippedOnlyAtTheVeryStart) {
    TempDir dir;
    const std::string name = dir.File("b.emn", GetParam().board);
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    bool ok = false;
    WarningsOf([&] { ok = board.ReadFile(name); });
    EXPECT_EQ(ok, GetParam().ok) << board.GetError();
    if (!GetParam().ok) {
        EXPECT_NE(board.GetError().find(GetParam().error), std::string::npos) << board.GetError();
    } else {
        // Reaching the outline proves that the mark was removed from the text and not merely
        // tolerated in the first line.
        EXPECT_EQ(board.CountBoardLoops(), 1u);
    }
}

// Twice shows that only one mark is removed: the second becomes part of the first line and spoils
// .HEADER. MarkAlone ends like an empty file. WithCrLf also mixes line ends, as OUTLINE brings its
// own. When adding rows, mind that a \x escape takes in all hex digits after it; here it is
// followed by a dot, a line end or the end of the literal.
const MARK_CASE MARKS[] = {
    {"AtTheStart", "\xEF\xBB\xBF" + HEADER + OUTLINE, true, ""},
    {"WithCrLf", "\xEF\xBB\xBF.HEADER\r\nBOARD_FILE 3.0 t d 1\r\nb MM\r\n.END_HEADER\r\n" + OUTLINE,
     true, ""},
    // Anywhere else it is text like any other.
    {"AfterABlankLine", "\n\xEF\xBB\xBF" + HEADER + OUTLINE, false,
     "first line must be .HEADER and have no quotes or trailing text"},
    {"Twice", "\xEF\xBB\xBF\xEF\xBB\xBF" + HEADER + OUTLINE, false,
     "first line must be .HEADER and have no quotes or trailing text"},
    {"PartOfAMark", "\xEF\xBB" + HEADER + OUTLINE, false,
     "first line must be .HEADER and have no quotes or trailing text"},
    {"MarkAlone", "\xEF\xBB\xBF", false, "problems reading board header"},
};

INSTANTIATE_TEST_SUITE_P(Files, ByteOrderMark, testing::ValuesIn(MARKS), CaseName());
