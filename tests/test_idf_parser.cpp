// The board model's entry: file lookup, reading both files, Clear and the settings.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <utility>
#include <vector>

#include "idf_parser_util.h"

using namespace parser_test;

namespace {

// Writes small board and library files to disk, reads them through IDF3_BOARD::ReadFile and
// compares three results: the model, the text sent to std::cerr and the text kept by GetError.
// Parameter tables drive the name lookup, the failures and the two setters, while single tests
// cover what needs its own setup. A failed read must leave an empty model that still holds its
// error text, and ExpectEmpty is the shared check for that. The tests of Clear and of the defaults
// work on a board without touching any file.
const std::string READ_FILE = "IDF3_BOARD::ReadFile";

// Small enough to count by hand: the hole marked BOARD is the one board hole, the one marked U1
// becomes a drill of that component, and U1 and U2 both place the same G1 P1 outline. A full read
// therefore gives 1 board hole, 2 components and 1 outline with 2 references.
const std::string BOARD = std::string(HEADER_V3_MM) + BOARD_OUTLINE_SECTION +
                          ".DRILLED_HOLES\n1.0 50 25 NPTH BOARD MTG UNOWNED\n"
                          "0.8 10 10 PTH U1 PIN ECAD\n.END_DRILLED_HOLES\n"
                          ".PLACEMENT\nG1 P1 U1\n10 10 0 0 TOP PLACED\n"
                          "G1 P1 U2\n20 10 0 90 BOTTOM PLACED\n.END_PLACEMENT\n";
// Defines the one outline that BOARD places. LIB_HEADER alone is used further down as a library
// that reads well but lacks it.
const std::string LIBRARY = std::string(LIB_HEADER) + ELECTRICAL_G1;

// Reads aName and returns what went to std::cerr; the result lands in aOk.
std::string ReadCapturing(IDF3_BOARD& aBoard, const std::string& aName, bool& aOk,
                          bool aNoSubstitute = false) {
    // The lambda stores the result through the reference, so aOk has its value only once
    // WarningsOf has returned; read it in a later statement, not in the same expression.
    return WarningsOf([&] { aOk = aBoard.ReadFile(aName, aNoSubstitute); });
}

// Lists what a cleared model must show, down to the header values: unit MM, scale 1.0 and both
// file versions 0. Board thickness, precision and CAD type are left out on purpose of the check,
// because they survive a failed read. The checks are EXPECTs, so one run reports all the
// leftovers.
void ExpectEmpty(const IDF3_BOARD& aBoard) {
    EXPECT_TRUE(aBoard.GetComponents().empty());
    EXPECT_TRUE(aBoard.GetCompOutlines().empty());
    EXPECT_TRUE(aBoard.GetBoardHoles().empty());
    EXPECT_TRUE(aBoard.GetNotes().empty());
    EXPECT_TRUE(aBoard.GetOtherOutlines().empty());
    EXPECT_TRUE(aBoard.GetDrillComments().empty());
    EXPECT_EQ(aBoard.CountBoardLoops(), 0u);
    EXPECT_EQ(aBoard.GetBoardName(), "");
    EXPECT_EQ(aBoard.GetUnit(), IDF3::UNIT_MM);
    EXPECT_EQ(aBoard.GetUserScale(), 1.0);
    EXPECT_EQ(aBoard.GetBoardVersion(), 0);
    EXPECT_EQ(aBoard.GetLibVersion(), 0);
}

// The order shows in the silence: had the board been read before the library, G1 P1 would be
// unknown at its placements and a substitute would be reported.
TEST(ReadFile, ReadsTheLibraryFirstThenTheBoard) {
    TempDir dir;
    const std::string name = dir.File("board.emn", BOARD);
    dir.File("board.emp", LIBRARY);

    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    bool ok = false;
    std::string warnings = ReadCapturing(board, name, ok);

    ASSERT_TRUE(ok) << board.GetError();
    // Covers two things at once, since both a library that is not found and a substituted outline
    // would write to std::cerr.
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(board.GetError(), "");
    EXPECT_EQ(board.GetBoardName(), "demo board");
    EXPECT_EQ(board.CountBoardLoops(), 1u);
    EXPECT_EQ(board.GetBoardHoles().size(), 1u);
    ASSERT_EQ(board.GetComponents().size(), 2u);
    EXPECT_EQ(board.GetComponents().at("U1")->GetDrills().size(), 1u);
    // The outline is shared, not copied: the placements of U1 and U2 each add one reference,
    // giving 2 on a single entry.
    EXPECT_EQ(board.FindCompOutline("G1_P1")->GetRefCount(), 2);
    EXPECT_EQ(board.GetCompOutlines().size(), 1u);
}

// A missing library is no failure. ReadFile still returns true and leaves its traces only in the
// warnings and in the outline it made up.
TEST(ReadFile, WithoutLibraryWarnsAndSubstitutes) {
    TempDir dir;
    const std::string name = dir.File("board.emn", BOARD);

    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    bool ok = false;
    std::string warnings = ReadCapturing(board, name, ok);

    ASSERT_TRUE(ok) << board.GetError();
    EXPECT_NE(warnings.find(READ_FILE + "(): no associated library file (*.emp)\n"),
              std::string::npos)
        << warnings;
    // Two placements need G1 P1, but only the first one creates and reports the substitute; the
    // second finds it under the same key, hence 1 warning and 2 references.
    EXPECT_EQ(CountOf(warnings, "MISSING OUTLINE"), 1) << warnings;
    ASSERT_NE(board.FindCompOutline("G1_P1"), nullptr);
    EXPECT_EQ(board.FindCompOutline("G1_P1")->GetRefCount(), 2);
}

TEST(ReadFile, MissingLibraryWarningNamesThePathsTried) {
    const struct {
        const char* board;
        // Expected paths in the order of the search. The paired extension comes first and takes
        // over the case letter by letter (Brd gives Lib), then emp and EMP follow. A path is not
        // listed twice, so b.EMN gives only two, and the board file itself is left out, so b.emp
        // gives only b.EMP.
        std::vector<const char*> tried;
    } cases[] = {{"b.bdf", {"b.ldf", "b.emp", "b.EMP"}},
                 {"b.EMN", {"b.EMP", "b.emp"}},
                 {"b.Brd", {"b.Lib", "b.emp", "b.EMP"}},
                 {"b.emp", {"b.EMP"}}};

    for (const auto& c : cases) {
        SCOPED_TRACE(c.board);
        // A fresh directory for each case, so that a file of one case cannot turn up as the
        // library of another.
        TempDir dir;
        const std::string name = dir.File(c.board, BOARD);
        std::string tried;
        // Builds the list as the warning prints it, quoted and separated by commas: for b.EMN that
        // is 'b.EMP', 'b.emp', each with the directory in front.
        for (const char* path : c.tried)
            tried += (tried.empty() ? "'" : ", '") + dir.Name(path) + "'";

        IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
        bool ok = false;
        const std::string warnings = ReadCapturing(board, name, ok);
        ASSERT_TRUE(ok) << board.GetError();
        // The line feed directly after the list matters: with it, an additional path at the end
        // would break the match.
        EXPECT_EQ(CountOf(warnings, READ_FILE +
                                        "(): no associated library file (*.emp)\n* looked "
                                        "for: " +
                                        tried + "\n"),
                  1)
            << warnings;
    }
}

// A panel is not a board: it is refused from its header, before its library is looked for.
TEST(ReadFile, PanelFileIsRefusedBeforeTheLibrary) {
    TempDir dir;
    // The byte-order mark, the blank line and the lower-case keyword must not hide the panel from
    // the early check. The message still spells PANEL_FILE in capitals.
    const std::string name =
        dir.File("p.emn", "\xEF\xBB\xBF\n.HEADER\npanel_file 3.0 x y 1\np MM\n.END_HEADER\n");

    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    // Starts as the opposite of the expected result, so that the false below can only come from
    // ReadFile.
    bool ok = true;
    const std::string warnings = ReadCapturing(board, name, ok);
    EXPECT_FALSE(ok);
    // There is no library next to the panel file, so a search for one would have left a warning
    // here.
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(FromMethod(board.GetError(), "IDF3_BOARD::readBrdHeader"),
              "IDF3_BOARD::readBrdHeader(): not a board file\n* PANEL_FILE is not supported "
              "(expecting BOARD_FILE)");
}

// The fourth argument of ReadCapturing turns substitution off. The read still succeeds and keeps
// the placements, but they point to no outline.
TEST(ReadFile, WithoutLibraryAndWithoutSubstitutionPlacementsHaveNoOutline) {
    TempDir dir;
    const std::string name = dir.File("board.emn", BOARD);

    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    bool ok = false;
    std::string warnings = ReadCapturing(board, name, ok, true);

    ASSERT_TRUE(ok) << board.GetError();
    EXPECT_EQ(CountOf(warnings, "MISSING OUTLINE"), 0) << warnings;
    EXPECT_TRUE(board.GetCompOutlines().empty());
    // Code that walks over placed outlines must expect a null outline in this mode.
    EXPECT_EQ(board.GetComponents().at("U2")->GetPlacedOutlines().front()->GetCompOutline(),
              nullptr);
}

// Which files a name leads to: the board file read and whether its library was found.
struct LookupCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // name, content
    // May name a file that is not among those written; the lookup then has to find one under
    // another extension or case.
    std::string given;
    // When false, the read still succeeds, with one library warning and one substituted outline.
    bool libraryRead;
    // True when the given name has no extension or one that is not known. The read succeeds and
    // yet leaves an [INFO] text, so a filled GetError alone does not mean failure.
    bool infoText;
};

class ReadFileLookup : public testing::TestWithParam<LookupCase> {};

// All rows hold the same board, so a row differs only in how the files are found. The board name
// proves that the right board file was read, and the two warning counts prove which library was.
TEST_P(ReadFileLookup, FindsBoardAndLibrary) {
    TempDir dir;
    for (const auto& file : GetParam().files) dir.File(file.first, file.second);

    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    bool ok = false;
    const std::string given = dir.Name(GetParam().given);
    std::string warnings = ReadCapturing(board, given, ok);

    ASSERT_TRUE(ok) << board.GetError();
    EXPECT_EQ(board.GetBoardName(), "demo board");
    EXPECT_EQ(CountOf(warnings, "no associated library file (*.emp)\n"),
              GetParam().libraryRead ? 0 : 1)
        << warnings;
    // Needed besides the count above: a library with only a header would be found without a
    // warning, but it has no G1 P1, so the substitute gives it away.
    EXPECT_EQ(CountOf(warnings, "MISSING OUTLINE"), GetParam().libraryRead ? 0 : 1) << warnings;

    if (GetParam().infoText) {
        const std::string info = ": IDF3_BOARD::ReadFile: ";
        // Must stop the test on failure, because the position found here is used below to cut the
        // text.
        ASSERT_NE(board.GetError().find(info), std::string::npos) << board.GetError();
        const std::string end = "\n* [INFO] invalid file name: '" + given + "'";
        // Guards the subtraction on the next line, which is unsigned and would wrap around for a
        // text shorter than the ending.
        ASSERT_GE(board.GetError().size(), end.size());
        EXPECT_EQ(board.GetError().substr(board.GetError().size() - end.size()), end);
        // "<source file>: IDF3_BOARD::ReadFile: <line>\n"
        std::string line = board.GetError().substr(board.GetError().find(info) + info.size());
        // Only the digits up to the line feed are kept. The number itself is not compared, since
        // it moves with edits of the parser source.
        line = line.substr(0, line.find('\n'));
        EXPECT_FALSE(line.empty());
        EXPECT_EQ(line.find_first_not_of("0123456789"), std::string::npos) << line;
    } else {
        EXPECT_EQ(board.GetError(), "");
    }
}

// Rows that hold several candidates give the wrong one a content that shows: a library with only
// its header, or a board that cannot be parsed. PairNotFound offers b.lib to b.bdf, but lib is the
// partner of brd, so it is not tried. Rows such as EmpBeforeEMP keep b.emp and b.EMP side by side,
// which needs a file system that tells upper from lower case.
const LookupCase LOOKUPS[] = {
    {"LowerCase", {{"b.emn", BOARD}, {"b.emp", LIBRARY}}, "b.emn", true, false},
    {"UpperCase", {{"b.EMN", BOARD}, {"b.EMP", LIBRARY}}, "b.EMN", true, false},
    // After the paired extension come emp and EMP, for every board extension.
    {"UpperCaseBoardFallsBackToLowerCaseLibrary",
     {{"b.EMN", BOARD}, {"b.emp", LIBRARY}},
     "b.EMN",
     true,
     false},
    {"AllegroPair", {{"b.bdf", BOARD}, {"b.ldf", LIBRARY}}, "b.bdf", true, false},
    {"AllegroPairUpperCase", {{"b.BDF", BOARD}, {"b.LDF", LIBRARY}}, "b.BDF", true, false},
    {"Idf2Pair", {{"b.brd", BOARD}, {"b.lib", LIBRARY}}, "b.brd", true, false},
    {"MixedCaseKeepsItsCase", {{"b.Emn", BOARD}, {"b.Emp", LIBRARY}}, "b.Emn", true, false},
    {"PairedBeforeEmp",
     {{"b.bdf", BOARD}, {"b.ldf", LIBRARY}, {"b.emp", LIB_HEADER}},
     "b.bdf",
     true,
     false},
    {"EmpBeforeEMP",
     {{"b.brd", BOARD}, {"b.emp", LIBRARY}, {"b.EMP", LIB_HEADER}},
     "b.brd",
     true,
     false},
    {"AllegroBoardWithEMP", {{"b.bdf", BOARD}, {"b.EMP", LIBRARY}}, "b.bdf", true, false},
    {"OtherExtensionIsTheBoardFile",
     {{"b.txt", BOARD}, {"b.emp", LIBRARY}, {"b.emn", "not this one"}},
     "b.txt",
     true,
     true},
    {"PairNotFound", {{"b.bdf", BOARD}, {"b.lib", LIBRARY}}, "b.bdf", false, false},
    {"NoExtensionFindsLowerCase", {{"b.emn", BOARD}, {"b.emp", LIBRARY}}, "b", true, true},
    {"NoExtensionFindsUpperCase", {{"b.EMN", BOARD}, {"b.EMP", LIBRARY}}, "b", true, true},
    {"MissingLowerCaseNameFindsUpperCase",
     {{"b.EMN", BOARD}, {"b.EMP", LIBRARY}},
     "b.emn",
     true,
     false},
    {"MissingUpperCaseNameFindsLowerCase",
     {{"b.emn", BOARD}, {"b.emp", LIBRARY}},
     "b.EMN",
     true,
     false},
    // A missing name of another extension still leads to the emn file and its emp library.
    {"MissingOtherExtensionFindsLowerCase",
     {{"b.emn", BOARD}, {"b.emp", LIBRARY}},
     "b.txt",
     true,
     true},
    {"NonAsciiName",
     {{"pl\xC3\xA1ta.emn", BOARD}, {"pl\xC3\xA1ta.emp", LIBRARY}},
     "pl\xC3\xA1ta.emn",
     true,
     false},
};

// The last argument supplies the test names, which googletest requires to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Names, ReadFileLookup, testing::ValuesIn(LOOKUPS), CaseName());

// The files are created under UTF-8 names and opened through the wide overload. U+00E1 is C3 A1
// and U+20AC is E2 82 AC, so the conversion has to handle both two-byte and three-byte characters.
TEST(ReadFile, WideNameIsTakenAsUnicode) {
    TempDir dir;
    dir.File("pl\xC3\xA1ta \xE2\x82\xAC.emn", BOARD);
    dir.File("pl\xC3\xA1ta \xE2\x82\xAC.emp", LIBRARY);

    std::wstring wide;
    // Widens the directory byte by byte, which gives the right text for an ASCII path. The cast
    // through unsigned char prevents a high byte from becoming a negative value.
    for (char c : dir.path) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    wide += L"/pl\u00E1ta \u20AC.emn";

    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    bool ok = false;
    std::string warnings = WarningsOf([&] { ok = board.ReadFile(wide); });
    EXPECT_TRUE(ok) << board.GetError();
    EXPECT_EQ(warnings, "");
}

TEST(ReadFile, WideNameThatIsNoUnicodeIsRefused) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    std::wstring wide = L"bad";
    wide += static_cast<wchar_t>(0xD800);
    wide += L".emn";
    EXPECT_FALSE(board.ReadFile(wide));
    // The surrogate is shown as the replacement character U+FFFD, whose UTF-8 bytes are EF BF BD.
    // The name is refused as invalid, not reported as missing.
    EXPECT_EQ(FromMethod(board.GetError(), READ_FILE),
              READ_FILE + "(): \n* invalid file name: 'bad\xEF\xBF\xBD.emn'");
}

struct FailureCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::string given;  // "" stays empty, otherwise inside the directory
    // Names the method that must raise the error, which also shows how far the read got before it
    // stopped.
    std::string method;
    std::string message;  // "@" stands for the given name
};

class ReadFileFailure : public testing::TestWithParam<FailureCase> {};

// Covers failures before, during and after the library is read. Wherever the read stops, the model
// must be empty and the error text must remain.
TEST_P(ReadFileFailure, ClearsTheModelAndKeepsTheText) {
    TempDir dir;
    for (const auto& file : GetParam().files) dir.File(file.first, file.second);

    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    // An empty name has to bypass dir.Name, otherwise the case would ask for something inside the
    // directory.
    const std::string given = GetParam().given.empty() ? "" : dir.Name(GetParam().given);
    bool ok = true;
    ReadCapturing(board, given, ok);

    EXPECT_FALSE(ok);
    std::string expected = GetParam().method + "(): " + GetParam().message;
    // Replaces the first @ only, so a message can hold one placeholder.
    if (expected.find('@') != std::string::npos) expected.replace(expected.find('@'), 1, given);
    EXPECT_EQ(FromMethod(board.GetError(), GetParam().method), expected);
    EXPECT_EQ(board.GetError().rfind("* ", 0), 0u) << "the complete IDF_ERROR text, tag included";
    ExpectEmpty(board);
}

// Fails late, after a drill and a good placement have been stored, so there is something to clear.
// The comma in 1,5 is the error. Its record is number 3 although it is the fourth data line of the
// section, because the count starts again for each placement. Position 286 is where that line
// begins: 176 characters of header and outline plus 110 from .DRILLED_HOLES on.
const std::string BROKEN_PLACEMENT =
    std::string(HEADER_V3_MM) + BOARD_OUTLINE_SECTION +
    ".DRILLED_HOLES\n0.8 10 10 PTH U1 PIN ECAD\n" +
    ".END_DRILLED_HOLES\n.PLACEMENT\nG1 P1 U1\n10 10 0 0 TOP PLACED\nG1 P1 U1\n1,5 1 0 0 BOTTOM "
    "PLACED\n.END_PLACEMENT\n";

// In BrokenLibraryStopsBeforeTheBoard both files are bad, and the error from readLibHeader proves
// that the library is read first. LibraryNamedIsReadAsTheBoard has a good b.emn beside it, which
// must not be picked instead.
const FailureCase FAILURES[] = {
    {"EmptyName", {}, "", READ_FILE, "\n* invalid file name: ''"},
    {"NoSuchFile", {}, "nothing.emn", READ_FILE, "\n* no such file: '@'"},
    {"NoSuchFileWithoutExtension", {}, "nothing", READ_FILE, "\n* no such file: '@'"},
    {"DirectoryName", {}, "sub/", READ_FILE, "\n* invalid file name: '@'"},
    // The file named is read as the board file, even when it is a library.
    {"LibraryNamedIsReadAsTheBoard",
     {{"b.lib", LIBRARY}, {"b.emn", BOARD}},
     "b.lib",
     "IDF3_BOARD::readBrdHeader",
     "invalid IDF file\n* Expecting string: BOARD_FILE"},
    {"BrokenLibraryStopsBeforeTheBoard",
     {{"b.emn", "not read at all"}, {"b.emp", ".HEADER\nBOARD_FILE 3.0 t d 1\n.END_HEADER\n"}},
     "b.emn",
     "IDF3_BOARD::readLibHeader",
     "invalid IDF library\n* Expecting string: LIBRARY_FILE (got 'BOARD_FILE')\n"},
    {"BrokenBoardAfterGoodLibrary",
     {{"b.emn", BROKEN_PLACEMENT}, {"b.emp", LIBRARY}},
     "b.emn",
     "IDF3_COMP_OUTLINE_DATA::readPlaceData",
     "invalid IDF file\n* violation: X value is not numeric (PLACEMENT RECORD 3)\n"
     "* line: '1,5 1 0 0 BOTTOM PLACED'\n* file position: 286"},
    {"EmptyBoardFile",
     {{"b.emn", ""}},
     "b.emn",
     "IDF3_BOARD::readBrdHeader",
     "problems reading board header"},
};

INSTANTIATE_TEST_SUITE_P(Names, ReadFileFailure, testing::ValuesIn(FAILURES), CaseName());

TEST(ReadFile, UnreadableFilesAreReported) {
    // The super-user can read a file whatever its mode, so the locked files would open and the
    // test would fail for no reason.
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the super-user";

    for (const char* locked : {"b.emn", "b.emp"}) {
        TempDir dir;
        const std::string name = dir.File("b.emn", BOARD);
        const std::string lib = dir.File("b.emp", LIBRARY);
        ::chmod(dir.Name(locked).c_str(), 0);

        IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
        bool ok = true;
        ReadCapturing(board, name, ok);
        EXPECT_FALSE(ok);
        // The wording tells which of the two files could not be opened; a locked library ends the
        // read and is not treated like a missing one.
        const std::string expected = std::string(locked) == "b.emn"
                                         ? "\n* cannot read file: '" + name + "'"
                                         : "\n* cannot read library file: '" + lib + "'";
        EXPECT_EQ(FromMethod(board.GetError(), READ_FILE), READ_FILE + "(): " + expected);
    }
}

TEST(ReadFile, OnlyRegularFilesAreBoardFiles) {
    TempDir dir;
    // Opening a pipe for reading waits until somebody writes to it, so a reader that opened it
    // without checking its kind would hang here.
    ASSERT_EQ(::mkfifo(dir.Name("pipe.emn").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.Name("dir.emn"));

    for (const char* name : {"pipe.emn", "dir.emn"}) {
        IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
        bool ok = true;
        ReadCapturing(board, dir.Name(name), ok);
        EXPECT_FALSE(ok);
        // Both count as missing, not as unreadable: the check looks at the kind of file before its
        // content.
        EXPECT_EQ(FromMethod(board.GetError(), READ_FILE),
                  READ_FILE + "(): \n* no such file: '" + dir.Name(name) + "'");
    }
}

// Texts as ECAD exporters write them: version 2 with five-field holes, names with '#' and
// '?', quoted and unquoted names, many placements of one outline.
TEST(ReadFile, ExportQuirksAreRead) {
    TempDir dir;
    const std::string name =
        dir.File("quirks.emn",
                 ".HEADER\nBOARD_FILE 2.0 \"Exporter 9\" 2001/02/03.04:05:06 1\nquirks THOU\n"
                 ".END_HEADER\n"
                 ".BOARD_OUTLINE\n62.0\n0 0 0 0\n0 4000 0 0\n0 4000 2000 0\n0 0 2000 0\n0 0 0 0\n"
                 "1 1000 1000 0\n1 1200 1000 360\n.END_BOARD_OUTLINE\n"
                 ".DRILLED_HOLES\n31.5 100 100 PIN J#1\n40 -50 5000 MTG BOARD\n.END_DRILLED_HOLES\n"
                 ".PLACEMENT\n\"CONN#2\" \"PN?X\" J#1\n100 100 90 TOP PLACED\n"
                 "CONN#2 PN?X J#1\n200 100 90 TOP PLACED\n"
                 "SOT23 BC\"847 Q1\n-500 9000 0 BOTTOM FIXED\n"
                 "SOT23 BC\"847 Q2\n600 100 45 BOTTOM FIXED\n.END_PLACEMENT\n");
    dir.File("quirks.emp",
             ".HEADER\nLIBRARY_FILE 2.0 \"Exporter 9\" 2001/02/03 1\n.END_HEADER\n"
             ".ELECTRICAL\n\"CONN#2\" \"PN?X\" THOU 200\n0 0 0 0\n0 100 0 0\n0 100 50 0\n"
             "0 0 50 0\n0 0 0 0\n.END_ELECTRICAL\n"
             ".MECHANICAL\nSOT23 BC\"847 MM 1.1\n0 0 0 0\n0 1 0 180\n0 0 0 180\n"
             ".END_MECHANICAL\n");

    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    bool ok = false;
    std::string warnings = ReadCapturing(board, name, ok);
    ASSERT_TRUE(ok) << board.GetError();
    EXPECT_EQ(CountOf(warnings, "MISSING OUTLINE"), 0) << warnings;

    EXPECT_EQ(board.GetIDFVersion(), IDF3::VERSION_2);
    // The rectangle is the first loop. The second is a circle, written as a centre, a point and
    // the angle 360.
    EXPECT_EQ(board.CountBoardLoops(), 2u);
    ASSERT_EQ(board.GetBoardHoles().size(), 1u);
    // The file is in thou: 5000 x 0.0254 = 127.0 mm. The other hole names J#1 and is counted with
    // that component.
    EXPECT_NEAR(board.GetBoardHoles().front()->GetY(), 127.0, 1e-9);

    ASSERT_EQ(board.GetComponents().size(), 3u);
    const IDF3_COMPONENT* j1 = board.GetComponents().at("J#1").get();
    EXPECT_EQ(j1->GetDrills().size(), 1u);
    ASSERT_EQ(j1->GetPlacedOutlines().size(), 2u);
    double xo, yo, zo, ao;
    j1->GetPlacedOutlines().back()->GetOffsets(xo, yo, zo, ao);
    // The first placement puts J#1 at x = 100 thou, and later ones are kept as offsets from there:
    // 200 - 100 = 100 thou = 2.54 mm.
    EXPECT_NEAR(xo, 2.54, 1e-9);
    // The board names this outline once with quotes and once without; both forms must lead to the
    // same key.
    EXPECT_EQ(j1->GetPlacedOutlines().back()->GetCompOutline(),
              board.FindCompOutline("CONN#2_PN?X"));

    const IDF3_COMPONENT* q1 = board.GetComponents().at("Q1").get();
    EXPECT_EQ(q1->GetPlacement(), IDF3::PLACEMENT_MCAD);
    EXPECT_EQ(q1->GetSide(), IDF3::LAYER_BOTTOM);
    // A quote in the middle of a word is an ordinary character. The outline comes from the
    // .MECHANICAL section, which is looked up in the same way as the electrical one.
    EXPECT_EQ(board.FindCompOutline("SOT23_BC\"847")->GetRefCount(), 2);
}

TEST(ReadFile, FailureKeepsTheBoardThicknessAndSettings) {
    TempDir dir;
    const std::string good = dir.File("good.emn", std::string(HEADER_V3_MM) +
                                                      ".BOARD_OUTLINE ECAD\n2.4\n0 0 0 0\n0 9 0 0\n"
                                                      "0 9 9 0\n0 0 0 0\n.END_BOARD_OUTLINE\n");
    // Fails in its header, before its own board outline could change the thickness.
    const std::string bad = dir.File("bad.emn", ".HEADER\nBOARD_FILE 3.0 t d 1\n");

    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    bool ok = false;
    ReadCapturing(board, good, ok);
    ASSERT_TRUE(ok) << board.GetError();
    ASSERT_TRUE(board.SetUserScale(2.0));
    ASSERT_TRUE(board.SetUserPrecision(3));

    ReadCapturing(board, bad, ok);
    EXPECT_FALSE(ok);
    // Includes the scale, so the 2.0 set above has to be back at 1.0, while the precision of 3
    // below stays.
    ExpectEmpty(board);
    // The value of the first file, which differs from the default of 1.6, so a reset would be
    // noticed.
    EXPECT_DOUBLE_EQ(board.GetBoardThickness(), 2.4);
    EXPECT_EQ(board.GetUserPrecision(), 3);
    EXPECT_EQ(board.GetCadType(), IDF3::CAD_ELECTRICAL);
}

TEST(ReadFile, ASecondReadAddsToTheModel) {
    TempDir dir;
    const std::string first = dir.File("a.emn", BOARD);
    const std::string second =
        dir.File("b.emn", std::string(HEADER_V3_MM) + BOARD_OUTLINE_SECTION +
                              ".PLACEMENT\nG1 P1 U9\n1 1 0 0 TOP PLACED\n.END_PLACEMENT\n");

    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    bool ok = false;
    ReadCapturing(board, first, ok);
    ASSERT_TRUE(ok) << board.GetError();
    ReadCapturing(board, second, ok);
    ASSERT_TRUE(ok) << board.GetError();
    // U1 and U2 of the first file plus U9 of the second. ReadFile does not clear the model before
    // a read; a caller who wants a fresh one has to call Clear.
    EXPECT_EQ(board.GetComponents().size(), 3u);
    // Components add up, but the outline does not: two files with one loop each still give 1.
    EXPECT_EQ(board.CountBoardLoops(), 1u);
}

TEST(BoardModel, StartsWithItsDefaults) {
    IDF3_BOARD board(IDF3::CAD_MECHANICAL);
    EXPECT_EQ(board.GetCadType(), IDF3::CAD_MECHANICAL);
    EXPECT_EQ(board.GetIDFVersion(), IDF3::VERSION_3);
    EXPECT_EQ(board.GetUnit(), IDF3::UNIT_MM);
    EXPECT_EQ(board.GetUserPrecision(), 5);
    EXPECT_EQ(board.GetUserScale(), 1.0);
    EXPECT_DOUBLE_EQ(board.GetBoardThickness(), 1.6);
    // The outline refers back to its board by address, so this link has to exist from construction
    // on.
    EXPECT_EQ(board.GetBoardOutline()->GetParent(), &board);
    EXPECT_EQ(board.GetError(), "");
}

TEST(BoardModel, ClearEmptiesEverything) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    // Goes in before the board text, so that the placements find their outline.
    IDF3_BOARD_TEST_ACCESS::ReadLibrary(board, LIBRARY);
    IDF3_BOARD_TEST_ACCESS::ReadBoard(board, BOARD);
    // Without content beforehand, the checks after Clear would pass even if it did nothing.
    ASSERT_FALSE(board.GetComponents().empty());

    board.Clear();
    ExpectEmpty(board);
    EXPECT_DOUBLE_EQ(board.GetBoardThickness(), 1.6);
    EXPECT_EQ(IDF3_BOARD_TEST_ACCESS::NoRefDesCounter(board), 0);
}

struct SettingCase {
    const char* name;
    // Calls one setter and, in the accepted rows, also compares the getter, so true means both
    // taken and stored.
    std::function<bool(IDF3_BOARD&)> set;
    bool accepted;
    std::string error;  // from the method on
};

class BoardSetting : public testing::TestWithParam<SettingCase> {};

TEST_P(BoardSetting, IsStoredOrRefused) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    EXPECT_EQ(GetParam().set(board), GetParam().accepted);

    if (GetParam().accepted) {
        EXPECT_EQ(board.GetError(), "");
    } else {
        EXPECT_NE(board.GetError().find(GetParam().error), std::string::npos) << board.GetError();
        // Texts of failed reads do begin with a star, as the failure tests above require; those of
        // the setters do not.
        EXPECT_NE(board.GetError().rfind("* ", 0), 0u) << "stored texts carry no leading star";
        // A refused value must leave both settings at their defaults.
        EXPECT_EQ(board.GetUserScale(), 1.0);
        EXPECT_EQ(board.GetUserPrecision(), 5);
    }
}

// Tests the precision at both ends of its range, 1 and 8, and one step outside, 0 and 9. For the
// scale only 0 is refused; a negative factor is accepted and kept as given.
const SettingCase SETTINGS[] = {
    {"ScaleZero", [](IDF3_BOARD& b) { return b.SetUserScale(0.0); }, false,
     ":IDF3_BOARD::SetUserScale():\n* BUG: user scale factor must not be 0"},
    {"ScaleNegative",
     [](IDF3_BOARD& b) { return b.SetUserScale(-2.0) && b.GetUserScale() == -2.0; }, true, ""},
    {"PrecisionZero", [](IDF3_BOARD& b) { return b.SetUserPrecision(0); }, false,
     ":IDF3_BOARD::SetUserPrecision():\n* precision value (0) must be 1..8"},
    {"PrecisionNine", [](IDF3_BOARD& b) { return b.SetUserPrecision(9); }, false,
     ":IDF3_BOARD::SetUserPrecision():\n* precision value (9) must be 1..8"},
    {"PrecisionOne",
     [](IDF3_BOARD& b) { return b.SetUserPrecision(1) && b.GetUserPrecision() == 1; }, true, ""},
    {"PrecisionEight",
     [](IDF3_BOARD& b) { return b.SetUserPrecision(8) && b.GetUserPrecision() == 8; }, true, ""},
};

INSTANTIATE_TEST_SUITE_P(Settings, BoardSetting, testing::ValuesIn(SETTINGS), CaseName());

}  // namespace
