#include <algorithm>
#include <fstream>
#include <locale>

#include "idf_error.h"
#include "idf_parser.h"
#include "idf_parser_internal.h"

using IDF3::PARSER::ReadRecord;

namespace {

const char* const kHeaderMethod = "IDF3_BOARD::readBrdHeader";

// RECORD 2: file type, IDF version, source system, date, board file version. Each value is
// stored as soon as it has been read.
void readRecord2(const std::string& aLine, IDF3::FILE_VERSION& aVersion, std::string& aSource,
                 std::string& aDate, int& aFileVersion) {
    std::string token;
    bool quoted = false;
    int idx = 0;

    IDF3::GetIDFString(aLine, token, quoted, idx);

    if (quoted)
        IDF_THROW(kHeaderMethod,
                  "invalid IDF file\n* Violation of specification:\n* File Type in HEADER section "
                  "must not be in quotes");

    if (!IDF3::MatchToken("BOARD_FILE", token)) {
        if (IDF3::MatchToken("PANEL_FILE", token))
            IDF_THROW(kHeaderMethod,
                      "not a board file\n* PANEL_FILE is not supported (expecting BOARD_FILE)");

        IDF_THROW(kHeaderMethod, "invalid IDF file\n* Expecting string: BOARD_FILE");
    }

    if (!IDF3::GetIDFString(aLine, token, quoted, idx))
        IDF_THROW(kHeaderMethod,
                  "invalid IDF file\n* Violation of specification: HEADER section, RECORD 2: no "
                  "FIELD 2");

    if (quoted)
        IDF_THROW(kHeaderMethod,
                  "invalid IDF file\n* Violation of specification: IDF Version must not be in "
                  "quotes");

    if (!IDF3::PARSER::ParseHeaderVersion(token, aVersion))
        IDF_THROW(kHeaderMethod, "unsupported IDF version\n",
                  "* Expecting version to be a variant of '3.0', '2.0' (value: '", token, "')\n");

    if (!IDF3::GetIDFString(aLine, token, quoted, idx))
        IDF_THROW(kHeaderMethod,
                  "invalid IDF file\n* Violation of specification:\n* HEADER section, RECORD 2, "
                  "FIELD 3: no Source System string");

    aSource = token;

    if (!IDF3::GetIDFString(aLine, token, quoted, idx))
        IDF_THROW(kHeaderMethod,
                  "invalid IDF file\n* Violation of specification:\n* HEADER section, RECORD 2, "
                  "FIELD 4: no Date string");

    aDate = token;

    if (!IDF3::GetIDFString(aLine, token, quoted, idx))
        IDF_THROW(kHeaderMethod,
                  "invalid IDF file\n* Violation of specification:\n* HEADER section, RECORD 2, "
                  "FIELD 5: no Board File Version number");

    if (!IDF3::ParseInteger(token, aFileVersion)) {
        IDF_WARN(kHeaderMethod, "invalid Board File Version in header\n",
                 "* Setting default version of 1\n");
        aFileVersion = 1;
    }

    if (quoted)
        IDF_THROW(kHeaderMethod,
                  "invalid IDF file\n* Violation of specification:\n* HEADER section, RECORD 2, "
                  "FIELD 5: Board File Version must not be in quotes");
}

// RECORD 3: board name, unit.
void readRecord3(const std::string& aLine, IDF3::FILE_VERSION aVersion, std::string& aBoardName,
                 IDF3::UNIT_KIND& aUnit) {
    std::string token;
    bool quoted = false;
    int idx = 0;

    IDF3::GetIDFString(aLine, token, quoted, idx);
    aBoardName = token;

    if (!IDF3::GetIDFString(aLine, token, quoted, idx))
        IDF_THROW(kHeaderMethod,
                  "invalid IDF file\n* Violation of specification:\n* HEADER section, RECORD 3, "
                  "FIELD 1: no Board Name");

    if (quoted)
        IDF_THROW(kHeaderMethod,
                  "invalid IDF file\n* Violation of specification:\n* HEADER section, RECORD 3, "
                  "FIELD 2: UNIT may not be in quotes");

    if (IDF3::MatchToken("MM", token)) {
        aUnit = IDF3::UNIT_MM;
    } else if (IDF3::MatchToken("THOU", token)) {
        aUnit = IDF3::UNIT_THOU;
    } else if (aVersion == IDF3::VERSION_2 && IDF3::MatchToken("TNM", token)) {
        aUnit = IDF3::UNIT_TNM;
    } else {
        IDF_THROW(kHeaderMethod, "invalid IDF file\n",
                  "* HEADER section, RECORD 3, FIELD 2: expecting MM or THOU (got '", token,
                  "')\n");
    }
}

}  // namespace

void IDF3_BOARD::readBoardFile(const std::string& aFileName, bool aNoSubstituteOutlines) {
    std::ifstream brd;
    brd.open(aFileName, std::ios_base::in | std::ios_base::binary);

    if (!brd.is_open())
        IDF_THROW("IDF3_BOARD::readBoardFile", "\n* could not open file: '", aFileName, "'");

    // Only a bad stream raises; end of file and failed extractions are tested by the readers.
    // The stream closes on every way out, the throwing ones included.
    brd.exceptions(std::ios_base::badbit);
    brd.imbue(std::locale::classic());
    // Windows tools may open the file with a byte-order mark; it is no part of the header.
    IDF3::PARSER::SkipByteOrderMark(brd);

    IDF3::READ_STAGE state = IDF3::STAGE_START;
    readBrdHeader(brd, &state);
    readBrdBody(brd, &state, aNoSubstituteOutlines, aFileName);
}

void IDF3_BOARD::readBrdBody(std::istream& aBoardFile, IDF3::READ_STAGE* aBoardState,
                             bool aNoSubstituteOutlines, const std::string& aFileName) {
    strayLines = 0;

    while (*aBoardState != IDF3::STAGE_PLACEMENT && aBoardFile.good())
        readBrdSection(aBoardFile, aBoardState, aNoSubstituteOutlines);

    if (!aBoardFile.good()) {
        if (aBoardFile.eof() &&
            (*aBoardState == IDF3::STAGE_OUTLINE || *aBoardState == IDF3::STAGE_PLACEMENT)) {
            warnStrayLines(aBoardFile);
            return;
        }

        IDF_THROW("IDF3_BOARD::readBoardFile", "\n* empty IDF file: '", aFileName, "'");
    }

    // After the placement records only comments may follow; they cannot be kept.
    std::string line;
    bool isComment = false;
    std::streampos pos;

    while (ReadRecord(aBoardFile, line, isComment, pos)) {
        if (!isComment)
            IDF_THROW("IDF3_BOARD::readBoardFile",
                      "invalid IDF file\n* Violation of specification: non-comment lines after "
                      "PLACEMENT section");

        IDF_WARN("IDF3_BOARD::readBoardFile", "[warning]: trailing comments after PLACEMENT\n");
    }

    warnStrayLines(aBoardFile);
}

void IDF3_BOARD::warnStrayLines(std::istream& aBoardFile) {
    if (strayLines == 0) return;

    // Line numbers are counted only now, and only up to the first stray line: reading never
    // needs them otherwise.
    aBoardFile.clear();
    aBoardFile.seekg(0);
    std::streamoff remaining = firstStrayLine;
    long long lineNumber = 1;
    char chunk[4096];

    while (remaining > 0 && aBoardFile) {
        aBoardFile.read(chunk, std::min<std::streamoff>(remaining, sizeof(chunk)));
        const std::streamsize got = aBoardFile.gcount();

        if (got <= 0) break;

        lineNumber += std::count(chunk, chunk + got, '\n');
        remaining -= got;
    }

    IDF_WARN("IDF3_BOARD::readBoardFile", "invalid IDF file\n", "* WARNING: ", strayLines,
             " lines outside any section were skipped (first at line ", lineNumber, ")\n");
}

void IDF3_BOARD::readBrdHeader(std::istream& aBoardFile, IDF3::READ_STAGE* aBoardState) {
    std::string line;
    bool isComment = false;
    std::streampos pos;

    // RECORD 1: ".HEADER" alone
    ReadRecord(aBoardFile, line, isComment, pos);

    if (!aBoardFile.good()) IDF_THROW(kHeaderMethod, "problems reading board header");

    if (isComment)
        IDF_THROW(kHeaderMethod,
                  "invalid IDF file\n* Violation of specification: first line must be .HEADER\n");

    if (!IDF3::MatchToken(".HEADER", line))
        IDF_THROW(kHeaderMethod,
                  "invalid IDF file\n* Violation of specification:\n* first line must be .HEADER "
                  "and have no quotes or trailing text");

    ReadRecord(aBoardFile, line, isComment, pos);

    if (!aBoardFile.good()) IDF_THROW(kHeaderMethod, "problems reading board header, RECORD 2");

    if (isComment)
        IDF_THROW(kHeaderMethod,
                  "invalid IDF file\n* Violation of specification: comment within .HEADER "
                  "section");

    readRecord2(line, idfVer, brdSource, brdDate, brdFileVersion);

    ReadRecord(aBoardFile, line, isComment, pos);

    if (!aBoardFile.good()) IDF_THROW(kHeaderMethod, "problems reading board header, RECORD 3");

    if (isComment)
        IDF_THROW(kHeaderMethod,
                  "invalid IDF file\n* Violation of specification: comment within .HEADER "
                  "section");

    readRecord3(line, idfVer, boardName, unit);
    olnBoard.SetUnit(unit);

    // RECORD 4: ".END_HEADER" alone
    bool haveLine = ReadRecord(aBoardFile, line, isComment, pos);

    if (!haveLine || (aBoardFile.fail() && !aBoardFile.eof()))
        IDF_THROW(kHeaderMethod, "problems reading board header, RECORD 4");

    if (isComment)
        IDF_THROW(kHeaderMethod,
                  "invalid IDF file\n* Violation of specification: comment within .HEADER "
                  "section\n");

    if (!IDF3::MatchToken(".END_HEADER", line))
        IDF_THROW(kHeaderMethod, "invalid IDF file\n",
                  "* Violation of specification: expected .END_HEADER\n", "* line: '", line, "'");

    *aBoardState = IDF3::STAGE_HEADER;
}
