// Reads a library file: the header, then one component outline section after another.

#include <istream>
#include <locale>
#include <new>

#include "idf_error.h"
#include "idf_helpers_input.h"
#include "idf_helpers_record.h"
#include "idf_parser.h"
#include "idf_parser_internal.h"

namespace {

const char* const SECTION_METHOD = "IDF3_BOARD::readLibSection";

// The section line's faults echo it with a short position label.
const IDF3::WORDING NAME_WORDING =
    IDF3::WORDING("invalid IDF library\n")
        .Quoted(IDF3::PHRASE::Echoed("* Violation of specification: quoted string where "
                                     ".ELECTRICAL or .MECHANICAL expected\n",
                                     "pos"))
        .Invalid(
            IDF3::PHRASE::Echoed("* Expecting .ELECTRICAL or .MECHANICAL, got '{value}'\n", "pos"));

// Points of two segments within this distance are the same point.
constexpr double SAME_OUTLINE_TOLERANCE = 0.001;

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

        if (!edge->StartIsNear(other->start, SAME_OUTLINE_TOLERANCE) ||
            !edge->EndIsNear(other->end, SAME_OUTLINE_TOLERANCE))
            return false;
    }

    return true;
}

}  // namespace

void IDF3_BOARD::readLibFile(const std::string& aFileName) {
    IDF3::INPUT_FILE_BUF file;

    if (!file.Open(aFileName))
        IDF_THROW("IDF3_BOARD::readLibFile", "\n* could not open file: '", aFileName, "'");

    std::istream lib(&file);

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

void IDF3_BOARD::readLibSection(std::istream& aLibFile, IDF3::READ_STAGE* /*aLibState*/,
                                IDF3_BOARD* aBoard) {
    if (!aBoard) IDF_THROW(SECTION_METHOD, "\n* BUG: invoked with nullptr reference aBoard");

    std::unique_ptr<IDF3_COMP_OUTLINE> outline;

    try {
        outline = std::make_unique<IDF3_COMP_OUTLINE>(aBoard);
    } catch (const std::bad_alloc&) {
        IDF_THROW(SECTION_METHOD, "\n* memory allocation failure");
    }

    std::list<std::string> comments;
    IDF3::RECORD_READER reader(aLibFile, SECTION_METHOD);

    for (;;) {
        if (!aLibFile.good()) {
            if (aLibFile.eof()) return;

            IDF_THROW(SECTION_METHOD, "problems reading IDF library file");
        }

        if (!reader.Read()) {
            if (aLibFile.fail() && !aLibFile.eof())
                IDF_THROW(SECTION_METHOD, "problems reading library section");

            // End of file: comments at the end of a library are dropped without a word.
            return;
        }

        if (!reader.IsComment()) break;

        comments.push_back(reader.Line());
    }

    std::string name;
    reader.Next(name);
    reader.RefuseQuotes(NAME_WORDING, "section name");
    reader.KeywordOf(name, NAME_WORDING, "section name", {".ELECTRICAL", ".MECHANICAL"});

    const std::string echo = reader.Echo() + IDF3::FilePosition(reader.Position(), "pos");

    outline->readData(aLibFile, name, idfVer);

    for (const std::string& comment : comments) outline->AppendComment(comment);

    const std::string uid = outline->GetOutlineUID();
    const IDF3_COMP_OUTLINE* stored = aBoard->FindCompOutline(uid);

    if (!stored) {
        aBoard->compOutlines.emplace(uid, std::move(outline));
        return;
    }

    if (SameOutline(*outline, *stored)) return;

    IDF_THROW(SECTION_METHOD, "invalid IDF library\n", "duplicate Component Outline: '", uid, "'\n",
              "* Violation of specification: multiple outlines have the same GEOM and PART "
              "name\n",
              echo);
}
