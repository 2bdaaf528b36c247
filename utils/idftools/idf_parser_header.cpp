// The .HEADER sections of the board and the library file. Their record 2 is one record with
// one keyword and one word different, so one reader takes both.

#include <istream>
#include <locale>
#include <optional>
#include <string>

#include "idf_error.h"
#include "idf_helpers_input.h"
#include "idf_helpers_record.h"
#include "idf_parser.h"
#include "idf_parser_internal.h"

namespace {

// The IDF version field of a header, compared byte for byte. False for anything else.
bool ParseHeaderVersion(const std::string& aField, IDF3::FILE_VERSION& aVersion) {
    if (aField == "3.0" || aField == "3." || aField == "3") {
        aVersion = IDF3::VERSION_3;
        return true;
    }

    if (aField == "2.0" || aField == "2." || aField == "2") {
        aVersion = IDF3::VERSION_2;
        return true;
    }

    return false;
}

const char* const BOARD_METHOD = "IDF3_BOARD::readBrdHeader";
const char* const LIBRARY_METHOD = "IDF3_BOARD::readLibHeader";

const char* const PANEL_FILE_TEXT =
    "not a board file\n* PANEL_FILE is not supported (expecting BOARD_FILE)";

using IDF3::PHRASE;

// What tells the two headers apart in record 2.
struct HEADER_KIND {
    const char* heading;   // "invalid IDF file\n"
    const char* fileWord;  // "Board" in the file version warnings
    PHRASE typeQuoted;     // the file type in quotes
    PHRASE fileVersionQuoted;
    void (*checkType)(IDF3::RECORD_READER& aReader, const std::string& aType);
};

void CheckBoardType(IDF3::RECORD_READER& aReader, const std::string& aType) {
    static const IDF3::WORDING wording =
        IDF3::WORDING().Invalid(PHRASE::Bare("invalid IDF file\n* Expecting string: BOARD_FILE"));

    if (aReader.KeywordOf(aType, wording, "file type", {"BOARD_FILE", "PANEL_FILE"}) == 1)
        IDF_THROW(BOARD_METHOD, PANEL_FILE_TEXT);
}

void CheckLibraryType(IDF3::RECORD_READER& aReader, const std::string& aType) {
    static const IDF3::WORDING wording =
        IDF3::WORDING("invalid IDF library\n")
            .Invalid(PHRASE::Bare("* Expecting string: LIBRARY_FILE (got '{value}')\n"));

    aReader.KeywordOf(aType, wording, "file type", {"LIBRARY_FILE"});
}

const HEADER_KIND BOARD_HEADER = {
    "invalid IDF file\n", "Board",
    PHRASE::Bare("* Violation of specification:\n* File Type in HEADER section must not be in "
                 "quotes"),
    PHRASE::Bare("* Violation of specification:\n* HEADER section, RECORD 2, FIELD 5: Board File "
                 "Version must not be in quotes"),
    CheckBoardType};
const HEADER_KIND LIBRARY_HEADER = {
    "invalid IDF library file\n", "Library",
    PHRASE::Bare("* Violation of specification:\n* file Type in HEADER section must not be in "
                 "quotes"),
    PHRASE::Bare("* Violation of specification:\n* HEADER section, RECORD 2, FIELD 5: Library "
                 "File Version must not be in quotes"),
    CheckLibraryType};

const IDF3::WORDING VERSION_WORDING =
    IDF3::WORDING("unsupported IDF version\n")
        .Invalid(PHRASE::Bare("* Expecting version to be a variant of '3.0', "
                              "'2.0' (value: '{value}')\n"));

// The values of record 2; each is stored as soon as it has been read.
struct HEADER_VALUES {
    IDF3::FILE_VERSION& version;
    std::string& source;
    std::string& date;
    int& fileVersion;
};

// RECORD 2: file type, IDF version, source system, date, file version.
void ReadRecord2(IDF3::RECORD_READER& aReader, const HEADER_KIND& aKind, HEADER_VALUES aValues) {
    const char* const method = aReader.Method();
    const IDF3::WORDING heading(aKind.heading);

    // A missing file type is worded by the type check; an unterminated quote is a quoted one.
    std::string type;
    aReader.Next(type);
    aReader.RefuseQuotes(heading.Quoted(aKind.typeQuoted), "file type");
    aKind.checkType(aReader, type);

    const std::string version = aReader.Text(
        heading
            .Missing(
                PHRASE::Bare("* Violation of specification: HEADER section, RECORD 2: no FIELD 2"))
            .Quoted(
                PHRASE::Bare("* Violation of specification: IDF Version must not be in quotes")),
        "IDF version");

    if (!ParseHeaderVersion(version, aValues.version))
        aReader.Fault(VERSION_WORDING, VERSION_WORDING.invalid, "IDF version", &version);

    aValues.source = aReader.Text(
        heading.Missing(PHRASE::Bare("* Violation of specification:\n* HEADER section, RECORD 2, "
                                     "FIELD 3: no Source System string")),
        "source system");
    aValues.date = aReader.Text(
        heading.Missing(PHRASE::Bare("* Violation of specification:\n* HEADER section, RECORD 2, "
                                     "FIELD 4: no Date string")),
        "date");

    // Some export scripts end record 2 after the date; the file version says nothing the
    // reader uses, so its absence costs one warning, not the board. Its quotes are refused
    // only after the number has been tried.
    const std::optional<std::string> fileVersion = aReader.OptionalText(heading, "file version");

    if (!fileVersion) {
        IDF_WARN(method, "no ", aKind.fileWord,
                 " File Version on the header (RECORD 2, FIELD 5); read as version 1\n",
                 aReader.Echo(), aReader.Where(), "\n");
        aValues.fileVersion = 1;
        return;
    }

    if (!IDF3::ParseInteger(*fileVersion, aValues.fileVersion)) {
        IDF_WARN(method, "invalid ", aKind.fileWord, " File Version in header\n",
                 "* Setting default version of 1\n");
        aValues.fileVersion = 1;
    }

    aReader.RefuseQuotes(heading.Quoted(aKind.fileVersionQuoted), "file version");
}

// RECORD 3 of the board header: board name, unit.
void ReadBoardRecord3(IDF3::RECORD_READER& aReader, IDF3::FILE_VERSION aVersion,
                      std::string& aBoardName, IDF3::UNIT_KIND& aUnit) {
    // A record of one field has no unit; it has always been worded as a missing name.
    static const IDF3::WORDING unitWording =
        IDF3::WORDING("invalid IDF file\n")
            .Missing(PHRASE::Bare("* Violation of specification:\n* HEADER section, RECORD 3, "
                                  "FIELD 1: no Board Name"))
            .Quoted(PHRASE::Bare("* Violation of specification:\n* HEADER section, RECORD 3, "
                                 "FIELD 2: UNIT may not be in quotes"))
            .Invalid(PHRASE::Bare("* HEADER section, RECORD 3, FIELD 2: expecting MM or THOU (got "
                                  "'{value}')\n"));

    aBoardName = aReader.OptionalText(IDF3::WORDING(), "board name").value_or("");

    const IDF3::UNIT_KIND units[] = {IDF3::UNIT_MM, IDF3::UNIT_THOU, IDF3::UNIT_TNM};
    aUnit = units[aReader.Keyword(unitWording, "UNIT",
                                  {"MM", "THOU", aVersion == IDF3::VERSION_2 ? "TNM" : nullptr})];
}

// A header record that is neither the first nor the last: read, and no comment.
void ReadInnerRecord(IDF3::RECORD_READER& aReader, const char* aProblem, const char* aCommentText) {
    aReader.Read();

    if (!aReader.Stream().good()) IDF_THROW(aReader.Method(), aProblem);

    if (aReader.IsComment()) IDF_THROW(aReader.Method(), aCommentText);
}

// RECORD 1: ".HEADER" alone.
void ReadFirstRecord(IDF3::RECORD_READER& aReader, const char* aProblem, const char* aComment,
                     const char* aNotHeader) {
    ReadInnerRecord(aReader, aProblem, aComment);

    if (!IDF3::MatchToken(".HEADER", aReader.Line())) IDF_THROW(aReader.Method(), aNotHeader);
}

// The last record, ".END_HEADER" alone: false when it is some other line.
bool ReadLastRecord(IDF3::RECORD_READER& aReader, const char* aProblem, const char* aComment) {
    if (!aReader.ReadIntact()) IDF_THROW(aReader.Method(), aProblem);

    if (aReader.IsComment()) IDF_THROW(aReader.Method(), aComment);

    return IDF3::MatchToken(".END_HEADER", aReader.Line());
}

}  // namespace

void IDF3::PARSER::RefusePanelFile(const std::string& aFileName) {
    IDF3::INPUT_FILE_BUF buf;

    if (!buf.Open(aFileName)) return;

    std::istream file(&buf);

    file.imbue(std::locale::classic());
    SkipByteOrderMark(file);

    IDF3::RECORD_READER reader(file, BOARD_METHOD, "HEADER");
    std::string type;

    if (!reader.Read() || reader.IsComment() || !IDF3::MatchToken(".HEADER", reader.Line())) return;

    if (!reader.Read() || reader.IsComment() || !reader.Next(type) || reader.Quoted()) return;

    if (IDF3::MatchToken("PANEL_FILE", type)) IDF_THROW(BOARD_METHOD, PANEL_FILE_TEXT);
}

void IDF3_BOARD::readBrdHeader(std::istream& aBoardFile, IDF3::READ_STAGE* aBoardState) {
    IDF3::RECORD_READER reader(aBoardFile, BOARD_METHOD, "HEADER");
    const char* const comment =
        "invalid IDF file\n* Violation of specification: comment within .HEADER section";

    ReadFirstRecord(reader, "problems reading board header",
                    "invalid IDF file\n* Violation of specification: first line must be .HEADER\n",
                    "invalid IDF file\n* Violation of specification:\n* first line must be .HEADER "
                    "and have no quotes or trailing text");

    ReadInnerRecord(reader, "problems reading board header, RECORD 2", comment);
    ReadRecord2(reader, BOARD_HEADER, {idfVer, brdSource, brdDate, brdFileVersion});

    ReadInnerRecord(reader, "problems reading board header, RECORD 3", comment);
    ReadBoardRecord3(reader, idfVer, boardName, unit);
    olnBoard.SetUnit(unit);

    if (!ReadLastRecord(reader, "problems reading board header, RECORD 4",
                        "invalid IDF file\n* Violation of specification: comment within .HEADER "
                        "section\n"))
        IDF_THROW(BOARD_METHOD, "invalid IDF file\n",
                  "* Violation of specification: expected .END_HEADER\n",
                  IDF3::LineQuote(reader.Line()));

    *aBoardState = IDF3::STAGE_HEADER;
}

void IDF3_BOARD::readLibHeader(std::istream& aLibFile, IDF3::READ_STAGE* aLibState) {
    IDF3::RECORD_READER reader(aLibFile, LIBRARY_METHOD, "HEADER");
    const char* const comment =
        "invalid IDF library file\n* Violation of specification: comment within .HEADER "
        "section";

    ReadFirstRecord(reader, "invalid IDF library file\n* premature end of file (no HEADER)",
                    "invalid IDF library file\n* Violation of specification: first line must be "
                    ".HEADER",
                    "invalid IDF library file\n* Violation of specification:\n* first line must be "
                    ".HEADER and have no quotes or trailing text");

    ReadInnerRecord(reader, "invalid IDF library file\n* premature end of HEADER", comment);
    ReadRecord2(reader, LIBRARY_HEADER, {idfVer, libSource, libDate, libFileVersion});

    if (!ReadLastRecord(reader, "problems reading library header, RECORD 3", comment))
        IDF_THROW(LIBRARY_METHOD, "invalid IDF header\n",
                  "* Violation of specification: expected .END_HEADER (got '", reader.Line(),
                  "')\n");

    *aLibState = IDF3::STAGE_HEADER;
}
