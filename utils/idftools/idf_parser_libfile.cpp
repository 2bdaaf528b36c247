#include <fstream>
#include <locale>
#include <new>

#include "idf_error.h"
#include "idf_parser.h"
#include "idf_parser_internal.h"

using IDF3::PARSER::ReadRecord;

namespace {

const char* const kLibHeaderMethod = "IDF3_BOARD::readLibHeader";
const char* const kLibSectionMethod = "IDF3_BOARD::readLibSection";

// Points of two segments within this distance are the same point.
constexpr double kSameOutlineTolerance = 0.001;

// RECORD 2 of the library header: file type, IDF version, source system, date, library file
// version. Each value is stored as soon as it has been read.
void readLibRecord2(const std::string& aLine, IDF3::FILE_VERSION& aVersion, std::string& aSource,
                    std::string& aDate, int& aFileVersion) {
    std::string token;
    bool quoted = false;
    int idx = 0;

    IDF3::GetIDFString(aLine, token, quoted, idx);

    if (quoted)
        IDF_THROW(kLibHeaderMethod,
                  "invalid IDF library file\n* Violation of specification:\n* file Type in HEADER "
                  "section must not be in quotes");

    if (!IDF3::MatchToken("LIBRARY_FILE", token))
        IDF_THROW(kLibHeaderMethod, "invalid IDF library\n",
                  "* Expecting string: LIBRARY_FILE (got '", token, "')\n");

    if (!IDF3::GetIDFString(aLine, token, quoted, idx))
        IDF_THROW(kLibHeaderMethod,
                  "invalid IDF library file\n* Violation of specification: HEADER section, "
                  "RECORD 2: no FIELD 2");

    if (quoted)
        IDF_THROW(kLibHeaderMethod,
                  "invalid IDF library file\n* Violation of specification: IDF Version must not "
                  "be in quotes");

    if (!IDF3::PARSER::ParseHeaderVersion(token, aVersion))
        IDF_THROW(kLibHeaderMethod, "unsupported IDF version\n",
                  "* Expecting version to be a variant of '3.0', '2.0' (value: '", token, "')\n");

    if (!IDF3::GetIDFString(aLine, token, quoted, idx))
        IDF_THROW(kLibHeaderMethod,
                  "invalid IDF library file\n* Violation of specification:\n* HEADER section, "
                  "RECORD 2, FIELD 3: no Source System string");

    aSource = token;

    if (!IDF3::GetIDFString(aLine, token, quoted, idx))
        IDF_THROW(kLibHeaderMethod,
                  "invalid IDF library file\n* Violation of specification:\n* HEADER section, "
                  "RECORD 2, FIELD 4: no Date string");

    aDate = token;

    if (!IDF3::GetIDFString(aLine, token, quoted, idx))
        IDF_THROW(kLibHeaderMethod,
                  "invalid IDF library file\n* Violation of specification:\n* HEADER section, "
                  "RECORD 2, FIELD 5: no Library File Version number");

    if (!IDF3::ParseInteger(token, aFileVersion)) {
        IDF_WARN(kLibHeaderMethod, "invalid Library File Version in header\n",
                 "* Setting default version of 1\n");
        aFileVersion = 1;
    }

    if (quoted)
        IDF_THROW(kLibHeaderMethod,
                  "invalid IDF library file\n* Violation of specification:\n* HEADER section, "
                  "RECORD 2, FIELD 5: Library File Version must not be in quotes");
}

// Two outlines under one UID are the same when their kind, their number of loops and the
// points of their first loops agree; heights, units and properties are not compared.
bool SameOutline(const IDF3_COMP_OUTLINE& aNew, const IDF3_COMP_OUTLINE& aStored) {
    if (aNew.GetCompType() != aStored.GetCompType()) return false;

    if (aNew.CountLoops() != aStored.CountLoops()) return false;

    if (aNew.CountLoops() == 0) return true;

    const IDF_OUTLINE& newLoop = *aNew.GetLoops().front();
    const IDF_OUTLINE& storedLoop = *aStored.GetLoops().front();

    if (newLoop.size() != storedLoop.size()) return false;

    auto storedIt = storedLoop.begin();

    for (const IDF_EDGE* edge : newLoop) {
        const IDF_EDGE* other = *storedIt;
        ++storedIt;

        if (!edge->StartIsNear(other->start, kSameOutlineTolerance) ||
            !edge->EndIsNear(other->end, kSameOutlineTolerance))
            return false;
    }

    return true;
}

}  // namespace

void IDF3_BOARD::readLibFile(const std::string& aFileName) {
    std::ifstream lib;
    lib.open(aFileName, std::ios_base::in | std::ios_base::binary);

    if (!lib.is_open())
        IDF_THROW("IDF3_BOARD::readLibFile", "\n* could not open file: '", aFileName, "'");

    lib.exceptions(std::ios_base::badbit);
    lib.imbue(std::locale::classic());
    IDF3::PARSER::SkipByteOrderMark(lib);

    IDF3::READ_STAGE state = IDF3::STAGE_START;
    readLibHeader(lib, &state);
    readLibBody(lib, &state);
}

void IDF3_BOARD::readLibBody(std::istream& aLibFile, IDF3::READ_STAGE* aLibState) {
    while (aLibFile.good()) readLibSection(aLibFile, aLibState, this);
}

void IDF3_BOARD::readLibHeader(std::istream& aLibFile, IDF3::READ_STAGE* aLibState) {
    std::string line;
    bool isComment = false;
    std::streampos pos;

    // RECORD 1: ".HEADER" alone
    ReadRecord(aLibFile, line, isComment, pos);

    if (!aLibFile.good())
        IDF_THROW(kLibHeaderMethod,
                  "invalid IDF library file\n* premature end of file (no HEADER)");

    if (isComment)
        IDF_THROW(kLibHeaderMethod,
                  "invalid IDF library file\n* Violation of specification: first line must be "
                  ".HEADER");

    if (!IDF3::MatchToken(".HEADER", line))
        IDF_THROW(kLibHeaderMethod,
                  "invalid IDF library file\n* Violation of specification:\n* first line must be "
                  ".HEADER and have no quotes or trailing text");

    ReadRecord(aLibFile, line, isComment, pos);

    if (!aLibFile.good())
        IDF_THROW(kLibHeaderMethod, "invalid IDF library file\n* premature end of HEADER");

    if (isComment)
        IDF_THROW(kLibHeaderMethod,
                  "invalid IDF library file\n* Violation of specification: comment within "
                  ".HEADER section");

    readLibRecord2(line, idfVer, libSource, libDate, libFileVersion);

    // RECORD 3: ".END_HEADER" alone
    bool haveLine = ReadRecord(aLibFile, line, isComment, pos);

    if (!haveLine || (aLibFile.fail() && !aLibFile.eof()))
        IDF_THROW(kLibHeaderMethod, "problems reading library header, RECORD 3");

    if (isComment)
        IDF_THROW(kLibHeaderMethod,
                  "invalid IDF library file\n* Violation of specification: comment within "
                  ".HEADER section");

    if (!IDF3::MatchToken(".END_HEADER", line))
        IDF_THROW(kLibHeaderMethod, "invalid IDF header\n",
                  "* Violation of specification: expected .END_HEADER (got '", line, "')\n");

    *aLibState = IDF3::STAGE_HEADER;
}

void IDF3_BOARD::readLibSection(std::istream& aLibFile, IDF3::READ_STAGE* /*aLibState*/,
                                IDF3_BOARD* aBoard) {
    if (!aBoard) IDF_THROW(kLibSectionMethod, "\n* BUG: invoked with nullptr reference aBoard");

    std::unique_ptr<IDF3_COMP_OUTLINE> outline;

    try {
        outline = std::make_unique<IDF3_COMP_OUTLINE>(aBoard);
    } catch (const std::bad_alloc&) {
        IDF_THROW(kLibSectionMethod, "\n* memory allocation failure");
    }

    std::list<std::string> comments;
    std::string line;
    bool isComment = false;
    std::streampos pos;

    for (;;) {
        if (!aLibFile.good()) {
            if (aLibFile.eof()) return;

            IDF_THROW(kLibSectionMethod, "problems reading IDF library file");
        }

        if (!ReadRecord(aLibFile, line, isComment, pos)) {
            if (aLibFile.fail() && !aLibFile.eof())
                IDF_THROW(kLibSectionMethod, "problems reading library section");

            // End of file: comments at the end of a library are dropped without a word.
            return;
        }

        if (!isComment) break;

        comments.push_back(line);
    }

    std::string name;
    bool quoted = false;
    int idx = 0;
    IDF3::GetIDFString(line, name, quoted, idx);

    const std::string echo =
        IDF3::Compose("* line: '", line, "'\n", "* pos: ", static_cast<long long>(pos));

    if (quoted)
        IDF_THROW(kLibSectionMethod, "invalid IDF library\n",
                  "* Violation of specification: quoted string where .ELECTRICAL or .MECHANICAL "
                  "expected\n",
                  echo);

    if (!IDF3::MatchToken(".ELECTRICAL", name) && !IDF3::MatchToken(".MECHANICAL", name))
        IDF_THROW(kLibSectionMethod, "invalid IDF library\n",
                  "* Expecting .ELECTRICAL or .MECHANICAL, got '", name, "'\n", echo);

    outline->readData(aLibFile, name, idfVer);

    for (const std::string& comment : comments) outline->AppendComment(comment);

    const std::string uid = outline->GetOutlineUID();
    const IDF3_COMP_OUTLINE* stored = aBoard->FindCompOutline(uid);

    if (!stored) {
        aBoard->compOutlines.emplace(uid, std::move(outline));
        return;
    }

    if (SameOutline(*outline, *stored)) return;

    IDF_THROW(kLibSectionMethod, "invalid IDF library\n", "duplicate Component Outline: '", uid,
              "'\n",
              "* Violation of specification: multiple outlines have the same GEOM and PART "
              "name\n",
              echo);
}
