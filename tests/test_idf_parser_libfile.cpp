// Library file: header, component outline sections, duplicates.

#include <gtest/gtest.h>

#include "idf_parser_util.h"

using namespace parser_test;
using Access = IDF3_BOARD_TEST_ACCESS;

namespace {

// Messages are expected to start with the name of the method that raised them. The header reader
// and the section reader are told apart by these two strings, so a case also checks which of them
// refused the text.
const std::string LIB_HEADER_METHOD = "IDF3_BOARD::readLibHeader";
const std::string LIB_SECTION_METHOD = "IDF3_BOARD::readLibSection";
// A std::string, so that tests can append literals to it with +. It is 61 bytes long, which is why
// the positions expected below start at 61 for the first line after the header. File-scope objects
// are initialised in the order they are written, so this must stay above the tables that use it.
const std::string HEADER = LIB_HEADER;

// Builds one complete section. aNames goes in as written, so a caller can pass quoted names, and
// aLoop must bring its own line feeds. With "G1 P1", "2" and SQUARE the text is 12 + 11 + 40 + 16
// = 79 bytes, a length the expected positions of the duplicate cases depend on.
std::string Electrical(const std::string& aNames, const std::string& aHeight,
                       const std::string& aLoop) {
    return ".ELECTRICAL\n" + aNames + " MM " + aHeight + "\n" + aLoop + ".END_ELECTRICAL\n";
}

// Each line is loop label, X, Y and angle. The fifth point repeats the first to close the loop,
// and an angle of 0 makes a straight edge.
const std::string SQUARE = "0 0 0 0\n0 1 0 0\n0 1 1 0\n0 0 1 0\n0 0 0 0\n";
// One X is 0.002 mm off SQUARE, which is enough for a second section of the same name to be
// refused as a different outline.
const std::string SQUARE_MOVED = "0 0 0 0\n0 1.002 0 0\n0 1 1 0\n0 0 1 0\n0 0 0 0\n";
// One X is 0.001 mm off SQUARE, which still counts as the same outline. Together with SQUARE_MOVED
// it brackets the tolerance of the comparison.
const std::string SQUARE_NUDGED = "0 0 0 0\n0 1.001 0 0\n0 1 1 0\n0 0 1 0\n0 0 0 0\n";

// One refused library text. The text and the message are std::string because many are joined from
// pieces at run time; method points at one of the two name constants above, which live as long as
// the program.
struct LibErrorCase {
    const char* name;
    std::string text;
    const std::string* method;
    std::string message;  // from "(): " on
};

class LibraryError : public testing::TestWithParam<LibErrorCase> {};

// ErrorOf runs inside WarningsOf, so the failure has already been turned into text when the
// warning capture ends. The warnings themselves are dropped. The comparison covers the message to
// its last character, including the closing line feed that only some messages have.
TEST_P(LibraryError, IsRefusedWithItsText) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    std::string error;
    WarningsOf([&] { error = ErrorOf([&] { Access::ReadLibrary(board, GetParam().text); }); });
    EXPECT_EQ(FromMethod(error, *GetParam().method),
              *GetParam().method + "(): " + GetParam().message);
}

// Cases follow the file from the first header line to the section names. "3.00" is refused
// although it equals 3.0 as a number, because the version is matched as text. Positions are the
// start of the refused line: 61 right after HEADER, 61 + 9 = 70 after the line "# before", and 61
// + 79 = 140 after one whole G1 P1 section. In the last case shape and height agree and only the
// section kind differs, so the kind takes part in the comparison while the stored name does not
// carry it.
const LibErrorCase LIB_ERRORS[] = {
    {"Empty", "", &LIB_HEADER_METHOD,
     "invalid IDF library file\n* premature end of file (no HEADER)"},
    {"CommentFirst", "# lib\n" + HEADER, &LIB_HEADER_METHOD,
     "invalid IDF library file\n* Violation of specification: first line must be .HEADER"},
    {"HeaderWithTrailingText", ".HEADER x\nLIBRARY_FILE 3.0 t d 1\n.END_HEADER\n",
     &LIB_HEADER_METHOD,
     "invalid IDF library file\n* Violation of specification:\n* first line must be .HEADER and "
     "have no quotes or trailing text"},
    {"EndsAfterRecord1", ".HEADER\n", &LIB_HEADER_METHOD,
     "invalid IDF library file\n* premature end of HEADER"},
    {"CommentAsRecord2", ".HEADER\n#\nLIBRARY_FILE 3.0 t d 1\n.END_HEADER\n", &LIB_HEADER_METHOD,
     "invalid IDF library file\n* Violation of specification: comment within .HEADER section"},
    {"QuotedFileType", ".HEADER\n\"LIBRARY_FILE\" 3.0 t d 1\n.END_HEADER\n", &LIB_HEADER_METHOD,
     "invalid IDF library file\n* Violation of specification:\n* file Type in HEADER section must "
     "not be in quotes"},
    {"BoardFileType", ".HEADER\nBOARD_FILE 3.0 t d 1\n.END_HEADER\n", &LIB_HEADER_METHOD,
     "invalid IDF library\n* Expecting string: LIBRARY_FILE (got 'BOARD_FILE')\n"},
    {"NoVersion", ".HEADER\nLIBRARY_FILE\n.END_HEADER\n", &LIB_HEADER_METHOD,
     "invalid IDF library file\n* Violation of specification: HEADER section, RECORD 2: no FIELD "
     "2"},
    {"QuotedVersion", ".HEADER\nLIBRARY_FILE \"3.0\" t d 1\n.END_HEADER\n", &LIB_HEADER_METHOD,
     "invalid IDF library file\n* Violation of specification: IDF Version must not be in quotes"},
    {"Version300", ".HEADER\nLIBRARY_FILE 3.00 t d 1\n.END_HEADER\n", &LIB_HEADER_METHOD,
     "unsupported IDF version\n* Expecting version to be a variant of '3.0', '2.0' (value: "
     "'3.00')\n"},
    {"NoSourceSystem", ".HEADER\nLIBRARY_FILE 3.0\n.END_HEADER\n", &LIB_HEADER_METHOD,
     "invalid IDF library file\n* Violation of specification:\n* HEADER section, RECORD 2, FIELD "
     "3: no Source System string"},
    {"NoDate", ".HEADER\nLIBRARY_FILE 3.0 t\n.END_HEADER\n", &LIB_HEADER_METHOD,
     "invalid IDF library file\n* Violation of specification:\n* HEADER section, RECORD 2, FIELD "
     "4: no Date string"},
    {"QuotedFileVersion", ".HEADER\nLIBRARY_FILE 3.0 t d \"2\"\n.END_HEADER\n", &LIB_HEADER_METHOD,
     "invalid IDF library file\n* Violation of specification:\n* HEADER section, RECORD 2, FIELD "
     "5: Library File Version must not be in quotes"},
    {"EndsAfterRecord2", ".HEADER\nLIBRARY_FILE 3.0 t d 1\n", &LIB_HEADER_METHOD,
     "problems reading library header, RECORD 3"},
    {"CommentAsRecord3", ".HEADER\nLIBRARY_FILE 3.0 t d 1\n# c\n.END_HEADER\n", &LIB_HEADER_METHOD,
     "invalid IDF library file\n* Violation of specification: comment within .HEADER section"},
    {"WrongRecord3", ".HEADER\nLIBRARY_FILE 3.0 t d 1\n.END_HEADER now\n", &LIB_HEADER_METHOD,
     "invalid IDF header\n* Violation of specification: expected .END_HEADER (got '.END_HEADER "
     "now')\n"},
    {"QuotedSectionName", HEADER + "\".ELECTRICAL\"\n", &LIB_SECTION_METHOD,
     "invalid IDF library\n* Violation of specification: quoted string where .ELECTRICAL or "
     ".MECHANICAL expected\n* line: '\".ELECTRICAL\"'\n* pos: 61"},
    {"OtherSectionName", HEADER + "# before\n.BOARD_OUTLINE\n", &LIB_SECTION_METHOD,
     "invalid IDF library\n* Expecting .ELECTRICAL or .MECHANICAL, got '.BOARD_OUTLINE'\n* line: "
     "'.BOARD_OUTLINE'\n* pos: 70"},
    {"ConflictingDuplicate",
     HEADER + Electrical("G1 P1", "2", SQUARE) + Electrical("G1 P1", "2", SQUARE_MOVED),
     &LIB_SECTION_METHOD,
     "invalid IDF library\nduplicate Component Outline: 'G1_P1'\n* Violation of specification: "
     "multiple outlines have the same GEOM and PART name\n* line: '.ELECTRICAL'\n* pos: 140"},
    {"MechanicalAndElectricalSameNames",
     HEADER + Electrical("G1 P1", "2", SQUARE) + ".MECHANICAL\nG1 P1 MM 2\n" + SQUARE +
         ".END_MECHANICAL\n",
     &LIB_SECTION_METHOD,
     "invalid IDF library\nduplicate Component Outline: 'G1_P1'\n* Violation of specification: "
     "multiple outlines have the same GEOM and PART name\n* line: '.MECHANICAL'\n* pos: 140"},
};

// GoogleTest needs the names that CaseName() yields to be unique within the suite and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rules, LibraryError, testing::ValuesIn(LIB_ERRORS), CaseName());

TEST(LibraryHeader, ValuesAreStored) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    // Keywords are accepted in lower case, "2." is another spelling of version 2, and quotes let
    // the source and the date contain blanks. A header with no section after it is a complete
    // library.
    Access::ReadLibrary(board, ".header\nlibrary_file 2. \"Lib Tool\" \"1 Jan\" 4\n.end_header\n");

    EXPECT_EQ(board.GetIDFVersion(), IDF3::VERSION_2);
    EXPECT_EQ(board.GetLibSource(), "Lib Tool");
    EXPECT_EQ(board.GetLibDate(), "1 Jan");
    EXPECT_EQ(board.GetLibVersion(), 4);
}

// A file version that is not a number is no reason to refuse the library, unlike a quoted one,
// which LIB_ERRORS lists as an error.
TEST(LibraryHeader, UnreadableFileVersionWarnsAndBecomesOne) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    std::string warnings = WarningsOf(
        [&] { Access::ReadLibrary(board, ".HEADER\nLIBRARY_FILE 3.0 t d v2\n.END_HEADER\n"); });

    EXPECT_EQ(FromMethod(warnings, LIB_HEADER_METHOD),
              LIB_HEADER_METHOD +
                  "(): invalid Library File Version in header\n* Setting default version of 1\n");
    EXPECT_EQ(board.GetLibVersion(), 1);
}

// Field 5 may be missing, while a missing source or date is an error. The reported position 8 is
// the start of record 2, just after the 8 bytes of ".HEADER" and its line feed.
TEST(LibraryHeader, MissingFileVersionWarnsOnceAndBecomesOne) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    std::string warnings = WarningsOf([&] {
        Access::ReadLibrary(board, ".HEADER\nLIBRARY_FILE 3.0 t d\n.END_HEADER\n" +
                                       Electrical("G1 P1", "2", SQUARE));
    });

    EXPECT_EQ(FromMethod(warnings, LIB_HEADER_METHOD),
              LIB_HEADER_METHOD +
                  "(): no Library File Version on the header (RECORD 2, FIELD 5); read as "
                  "version 1\n* line: 'LIBRARY_FILE 3.0 t d'\n* file position: 8\n");
    EXPECT_EQ(board.GetLibVersion(), 1);
    // The section after the incomplete header must still be read, which shows that the warning
    // does not stop the reader.
    EXPECT_EQ(board.GetCompOutlines().size(), 1u);
}

TEST(LibraryFile, OnlyCommentsAndBlankLinesGiveNoOutlinesAndNoMessage) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    // The last comment has no line feed, so this also covers a library whose final line is cut
    // short by the end of the file.
    std::string warnings =
        WarningsOf([&] { Access::ReadLibrary(board, HEADER + "\n# one\n\n   \n# two"); });

    EXPECT_EQ(warnings, "");
    EXPECT_TRUE(board.GetCompOutlines().empty());
}

TEST(LibraryFile, OutlinesAreStoredUnderTheirUidWithTheirComments) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    // Comments belong to the section that follows them. The second outline must hold "housing"
    // alone, so the list has to start afresh after each section. The comment sign and the blank
    // after it are not stored.
    Access::ReadLibrary(board, HEADER + "# resistor\n" + Electrical("\"G1\" \"P1\"", "2", SQUARE) +
                                   "# housing\n.mechanical\n\"\" \"BOX\" MM 10\n" + SQUARE +
                                   ".end_mechanical\n");

    ASSERT_EQ(board.GetCompOutlines().size(), 2u);
    // The UID is geometry name, underscore, part name, with the quotes removed.
    const IDF3_COMP_OUTLINE* g1 = board.FindCompOutline("G1_P1");
    ASSERT_NE(g1, nullptr);
    EXPECT_EQ(g1->GetCompType(), IDF3::COMP_ELECTRICAL);
    EXPECT_DOUBLE_EQ(g1->GetThickness(), 2.0);
    EXPECT_EQ(g1->GetComments(), (std::list<std::string>{"resistor"}));
    EXPECT_EQ(g1->GetParent(), &board);

    // An empty geometry name leaves its place in the UID empty, giving "_BOX". Placements treat
    // empty names differently: they ask for NOGEOM and NOPART.
    const IDF3_COMP_OUTLINE* box = board.FindCompOutline("_BOX");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetCompType(), IDF3::COMP_MECHANICAL);
    EXPECT_EQ(box->GetComments(), (std::list<std::string>{"housing"}));
}

// second is the whole text of the section that repeats G1 P1 after the first one.
struct DuplicateCase {
    const char* name;
    std::string second;
};

class LibraryDuplicateKept : public testing::TestWithParam<DuplicateCase> {};

// A second section under a known UID that passes the equivalence test is dropped silently;
// the first one stays.
TEST_P(LibraryDuplicateKept, FirstOutlineStays) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    std::string warnings = WarningsOf([&] {
        Access::ReadLibrary(board, HEADER + Electrical("G1 P1", "2", SQUARE) + GetParam().second);
    });

    EXPECT_EQ(warnings, "");
    ASSERT_EQ(board.GetCompOutlines().size(), 1u);
    // The height tells which outline was kept: in OnlyHeightDiffers the second section says 5, so
    // 2 can only come from the first.
    EXPECT_DOUBLE_EQ(board.FindCompOutline("G1_P1")->GetThickness(), 2.0);
}

// Height is left out of the equivalence test, a shift of 0.001 mm is within tolerance, and quoted
// names give the same UID as plain ones.
const DuplicateCase DUPLICATES_KEPT[] = {
    {"Identical", Electrical("G1 P1", "2", SQUARE)},
    {"OnlyHeightDiffers", Electrical("G1 P1", "5", SQUARE)},
    {"PointWithinTolerance", Electrical("G1 P1", "2", SQUARE_NUDGED)},
    {"QuotedNamesSameText", Electrical("\"G1\" \"P1\"", "2", SQUARE)},
};

INSTANTIATE_TEST_SUITE_P(Rules, LibraryDuplicateKept, testing::ValuesIn(DUPLICATES_KEPT),
                         CaseName());

// The library is read before the board header, so the version of the model is first the library's
// and then the board's. Placements read after both follow the board.
TEST(LibraryFile, LibraryVersionIsOverriddenByTheBoardHeader) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    Access::ReadLibrary(board, ".HEADER\nLIBRARY_FILE 2.0 t d 1\n.END_HEADER\n");
    ASSERT_EQ(board.GetIDFVersion(), IDF3::VERSION_2);

    Access::ReadBoardHeader(board, HEADER_V3_MM);
    EXPECT_EQ(board.GetIDFVersion(), IDF3::VERSION_3);
}

TEST(LibraryFile, SectionsAreReadWithTheLibraryVersion) {
    // Properties belong to version 3; in a version 2 library the PROP line ends the loop and
    // is then refused as the end line.
    const std::string section =
        ".ELECTRICAL\nG1 P1 MM 2\n" + SQUARE + "PROP A 1\n.END_ELECTRICAL\n";

    // Both boards get the same section text; only the version in the library header differs, so
    // the different results come from the version alone.
    IDF3_BOARD v3(IDF3::CAD_ELECTRICAL);
    Access::ReadLibrary(v3, HEADER + section);
    ASSERT_NE(v3.FindCompOutline("G1_P1"), nullptr);
    EXPECT_EQ(v3.FindCompOutline("G1_P1")->GetProperties().at("A"), "1");

    IDF3_BOARD v2(IDF3::CAD_ELECTRICAL);
    std::string error = ErrorOf([&] {
        Access::ReadLibrary(v2, ".HEADER\nLIBRARY_FILE 2.0 t d 1\n.END_HEADER\n" + section);
    });
    EXPECT_NE(error.find("* violation: no .END_ELECTRICAL found\n"), std::string::npos) << error;
}

// The outline is handed to the board given as argument, so a null one is refused with a message
// marked as a programming error, not as a fault in the file.
TEST(LibrarySection, RefusesAMissingBoard) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    std::string error =
        ErrorOf([&] { Access::ReadLibSection(board, Electrical("G1 P1", "2", SQUARE), nullptr); });

    EXPECT_EQ(FromMethod(error, LIB_SECTION_METHOD),
              LIB_SECTION_METHOD + "(): \n* BUG: invoked with nullptr reference aBoard");
}

// The board that runs the reader and the board that receives the outline may be two objects. The
// outline must be found in the target, with the target as parent, and the reader must stay empty.
TEST(LibrarySection, StoresTheOutlineInTheGivenBoard) {
    IDF3_BOARD reader(IDF3::CAD_ELECTRICAL);
    IDF3_BOARD target(IDF3::CAD_MECHANICAL);
    Access::ReadLibSection(reader, Electrical("G1 P1", "2", SQUARE), &target);

    EXPECT_TRUE(reader.GetCompOutlines().empty());
    ASSERT_NE(target.FindCompOutline("G1_P1"), nullptr);
    EXPECT_EQ(target.FindCompOutline("G1_P1")->GetParent(), &target);
}

// The text ends right after record 2 of the second section. The reader stores outlines one section
// at a time, so G1 P1 is already in the board when G2 P2 fails.
TEST(LibrarySection, ErrorInsideASectionKeepsEarlierOutlines) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    std::string error;
    WarningsOf([&] {
        error = ErrorOf([&] {
            Access::ReadLibrary(
                board, HEADER + Electrical("G1 P1", "2", SQUARE) + ".ELECTRICAL\nG2 P2 MM 2\n");
        });
    });

    EXPECT_NE(error.find("premature end"), std::string::npos) << error;
    // Filed before the failure; ReadFile clears the model afterwards.
    EXPECT_EQ(board.GetCompOutlines().size(), 1u);
}

// Read, write every outline, read the written text again: the same outlines come back.
TEST(LibraryFile, RoundTripGivesTheSameOutlines) {
    // The sample covers what the writer has to keep: names with blanks, thou units, a 90 degree
    // arc, quoted properties, a comment, an empty part name, and a circle given as centre (5, 5),
    // a point on it (8, 5) and a sweep of 360.
    const std::string library =
        HEADER + "# a resistor\n" +
        ".ELECTRICAL\n\"RES 0603\" \"R-10k\" THOU 25\n0 0 0 0\n0 60 0 0\n0 60 30 90\n"
        "0 0 30 0\n0 0 0 0\nPROP CAPACITANCE 1\nPROP \"Tol\" \"1 %\"\n.END_ELECTRICAL\n" +
        ".MECHANICAL\nHOUSING \"\" MM 12.5\n0 5 5 0\n0 8 5 360\n.END_MECHANICAL\n";

    IDF3_BOARD first(IDF3::CAD_ELECTRICAL);
    Access::ReadLibrary(first, library);
    ASSERT_EQ(first.GetCompOutlines().size(), 2u);

    std::ostringstream written;
    // The classic locale fixes the decimal point and leaves out digit grouping, whatever the
    // global locale is.
    written.imbue(std::locale::classic());
    // writeData gives a section without a file header, so the header is put in front to make the
    // text a library again.
    written << HEADER;
    for (const auto& entry : first.GetCompOutlines()) {
        entry.second->incrementRef();  // only outlines in use are written
        entry.second->writeData(written);
    }

    IDF3_BOARD second(IDF3::CAD_ELECTRICAL);
    Access::ReadLibrary(second, written.str());
    ASSERT_EQ(second.GetCompOutlines().size(), first.GetCompOutlines().size()) << written.str();

    for (const auto& entry : first.GetCompOutlines()) {
        const IDF3_COMP_OUTLINE* before = entry.second.get();
        const IDF3_COMP_OUTLINE* after = second.FindCompOutline(entry.first);
        ASSERT_NE(after, nullptr) << entry.first;
        EXPECT_EQ(after->GetCompType(), before->GetCompType());
        EXPECT_EQ(after->GetUnit(), before->GetUnit());
        // Lengths have passed through decimal text and, for the first outline, a unit conversion,
        // so they are compared with a tolerance. Properties and comments must match exactly.
        EXPECT_NEAR(after->GetThickness(), before->GetThickness(), 1e-4);
        EXPECT_EQ(after->GetProperties(), before->GetProperties());
        EXPECT_EQ(after->GetComments(), before->GetComments());
        ASSERT_EQ(after->CountLoops(), before->CountLoops());

        // Both sample outlines have a single loop, so comparing the front loop covers all their
        // geometry.
        const IDF_OUTLINE& a = *after->GetLoops().front();
        const IDF_OUTLINE& b = *before->GetLoops().front();
        // The loop below advances both lists in step and checks only the end of a. Equal sizes
        // keep the iterator into b from running past its end.
        ASSERT_EQ(a.size(), b.size());
        auto it = b.begin();
        for (const IDF_EDGE* edge : a) {
            const IDF_EDGE* original = *it++;
            EXPECT_TRUE(edge->StartIsNear(original->start, 1e-4)) << entry.first;
            EXPECT_TRUE(edge->EndIsNear(original->end, 1e-4)) << entry.first;
            EXPECT_NEAR(edge->sweep, original->sweep, 1e-3) << entry.first;
        }
    }
}

}  // namespace

// Windows tools may begin the library with a byte-order mark and end its lines in CRLF.
TEST(LibraryFile, ByteOrderMarkAndCrLfAreRead) {
    TempDir dir;
    std::string library = std::string(LIB_HEADER) + ELECTRICAL_G1;
    std::string crlf;
    // Each line feed becomes a carriage return and a line feed, so every record of the library
    // ends the way Windows writes it.
    for (char c : library) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    dir.File("b.emp", "\xEF\xBB\xBF" + crlf);
    // Only the board path is passed to ReadFile. The library is found through the shared base
    // name, b.emn and b.emp, so the two names must stay in step.
    const std::string board = dir.File("b.emn", std::string(HEADER_V3_MM) + BOARD_OUTLINE_SECTION);

    IDF3_BOARD model(IDF3::CAD_ELECTRICAL);
    bool ok = false;
    const std::string warnings = WarningsOf([&] { ok = model.ReadFile(board); });
    ASSERT_TRUE(ok) << model.GetError();
    // No warning may appear, so neither the mark before .HEADER nor the extra carriage returns may
    // reach a field or a keyword.
    EXPECT_EQ(warnings, "");
    ASSERT_NE(model.FindCompOutline("G1_P1"), nullptr);
    EXPECT_EQ(model.FindCompOutline("G1_P1")->CountLoops(), 1u);
}
