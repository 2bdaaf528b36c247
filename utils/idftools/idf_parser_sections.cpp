#include <new>

#include "idf_error.h"
#include "idf_parser.h"
#include "idf_parser_internal.h"

using IDF3::PARSER::ReadRecord;

namespace {

const char* const kSectionMethod = "IDF3_BOARD::readBrdSection";

enum SECTION_KIND {
    SECTION_BOARD,
    SECTION_PANEL,
    SECTION_OTHER,
    SECTION_ROUTE,
    SECTION_PLACE,
    SECTION_ROUTE_KEEPOUT,
    SECTION_VIA_KEEPOUT,
    SECTION_PLACE_KEEPOUT,
    SECTION_PLACE_REGION,
    SECTION_DRILLS,
    SECTION_NOTES,
    SECTION_PLACEMENT,
    SECTION_UNKNOWN
};

struct SECTION_ENTRY {
    const char* keyword;
    SECTION_KIND kind;
    const char* objectName;  // for the allocation failure text of the outline sections
};

// Looked up in this order; the first match decides.
const SECTION_ENTRY kSections[] = {
    {".BOARD_OUTLINE", SECTION_BOARD, nullptr},
    {".PANEL_OUTLINE", SECTION_PANEL, nullptr},
    {".OTHER_OUTLINE", SECTION_OTHER, "OTHER_OUTLINE"},
    {".ROUTE_OUTLINE", SECTION_ROUTE, "ROUTE_OUTLINE"},
    {".PLACE_OUTLINE", SECTION_PLACE, "PLACE_OUTLINE"},
    {".ROUTE_KEEPOUT", SECTION_ROUTE_KEEPOUT, "ROUTE_KEEPOUT"},
    {".VIA_KEEPOUT", SECTION_VIA_KEEPOUT, "VIA_KEEPOUT"},
    {".PLACE_KEEPOUT", SECTION_PLACE_KEEPOUT, "PLACE_KEEPOUT"},
    {".PLACE_REGION", SECTION_PLACE_REGION, "PLACE_REGION"},
    {".DRILLED_HOLES", SECTION_DRILLS, nullptr},
    {".NOTES", SECTION_NOTES, nullptr},
    {".PLACEMENT", SECTION_PLACEMENT, nullptr},
};

const SECTION_ENTRY* FindSection(const std::string& aName) {
    for (const SECTION_ENTRY& entry : kSections) {
        if (IDF3::MatchToken(entry.keyword, aName)) return &entry;
    }

    return nullptr;
}

// Creates the outline object of one section, lets it read the section body and gives it the
// comments that stood before the section. The object is handed over only when complete.
template <typename OUTLINE>
std::unique_ptr<OUTLINE> ReadOutlineSection(IDF3_OUTLINE_PARENT* aBoard, IDF3::UNIT_KIND aUnit,
                                            IDF3::FILE_VERSION aVersion, std::istream& aFile,
                                            const std::string& aSectionLine,
                                            const std::list<std::string>& aComments,
                                            const char* aObjectName) {
    std::unique_ptr<OUTLINE> outline;

    try {
        outline = std::make_unique<OUTLINE>(aBoard);
    } catch (const std::bad_alloc&) {
        IDF_THROW(kSectionMethod, "could not create ", aObjectName, " object");
    }

    outline->SetUnit(aUnit);
    outline->readData(aFile, aSectionLine, aVersion);

    for (const std::string& comment : aComments) outline->AppendComment(comment);

    return outline;
}

void AppendComments(std::list<std::string>& aTarget, const std::list<std::string>& aComments) {
    aTarget.insert(aTarget.end(), aComments.begin(), aComments.end());
}

}  // namespace

void IDF3_BOARD::readBrdSection(std::istream& aBoardFile, IDF3::READ_STAGE* aBoardState,
                                bool aNoSubstituteOutlines) {
    if (!aBoardFile.good()) return;

    std::list<std::string> comments;
    std::string line;
    bool isComment = false;
    std::streampos pos;

    for (;;) {
        // A last line without a final line feed is still a line to be dealt with: a section
        // name there must not vanish without a trace.
        if (!ReadRecord(aBoardFile, line, isComment, pos)) {
            if ((aBoardFile.fail() && !aBoardFile.eof()) ||
                (*aBoardState != IDF3::STAGE_HEADER && *aBoardState != IDF3::STAGE_OUTLINE &&
                 *aBoardState != IDF3::STAGE_PLACEMENT))
                IDF_THROW(kSectionMethod, "problems reading board section");

            if (!comments.empty())
                IDF_WARN(kSectionMethod,
                         "[warning]: trailing comments in IDF file (comments will be lost)\n");

            return;
        }

        if (isComment) {
            comments.push_back(line);
            continue;
        }

        std::string name;
        bool quoted = false;
        int idx = 0;
        IDF3::GetIDFString(line, name, quoted, idx);

        if (quoted)
            IDF_THROW(kSectionMethod, "invalid IDF file\n",
                      "* Violation of specification: quoted string where SECTION HEADER "
                      "expected\n",
                      "* line: '", line, "'", "* position: ", static_cast<long long>(pos));

        const SECTION_ENTRY* section = FindSection(name);

        // Anything else between sections is skipped, but counted: a lost section line would
        // otherwise drop its whole section without a word. Its comments wait for the next one.
        if (!section) {
            if (strayLines++ == 0) firstStrayLine = pos;

            continue;
        }

        if (section->kind == SECTION_BOARD) {
            if (*aBoardState != IDF3::STAGE_HEADER) {
                *aBoardState = IDF3::STAGE_INVALID;
                IDF_THROW(kSectionMethod,
                          "invalid IDF file\n* Violation of specification: no HEADER section");
            }

            olnBoard.readData(aBoardFile, line, idfVer);

            for (const std::string& comment : comments) olnBoard.AppendComment(comment);

            *aBoardState = IDF3::STAGE_OUTLINE;
            return;
        }

        if (section->kind == SECTION_PANEL)
            IDF_THROW(kSectionMethod, "PANEL_OUTLINE not supported");

        if (*aBoardState != IDF3::STAGE_OUTLINE)
            IDF_THROW(kSectionMethod,
                      "invalid IDF file\n* Violation of specification: expecting .BOARD_OUTLINE, "
                      "have ",
                      section->keyword);

        switch (section->kind) {
            case SECTION_OTHER: {
                auto outline = ReadOutlineSection<OTHER_OUTLINE>(
                    this, unit, idfVer, aBoardFile, line, comments, section->objectName);
                const std::string id = outline->GetOutlineIdentifier();

                if (olnOther.count(id))
                    IDF_THROW(kSectionMethod, "invalid IDF file\n",
                              "* Violation of specification. Non-unique ID in OTHER_OUTLINE '", id,
                              "'\n", "* line: '", line, "'\n",
                              "* pos: ", static_cast<long long>(pos));

                olnOther.emplace(id, std::move(outline));
                break;
            }
            case SECTION_ROUTE:
                olnRoute.push_back(ReadOutlineSection<ROUTE_OUTLINE>(
                    this, unit, idfVer, aBoardFile, line, comments, section->objectName));
                break;
            case SECTION_PLACE:
                olnPlace.push_back(ReadOutlineSection<PLACE_OUTLINE>(
                    this, unit, idfVer, aBoardFile, line, comments, section->objectName));
                break;
            case SECTION_ROUTE_KEEPOUT:
                olnRouteKeepout.push_back(ReadOutlineSection<ROUTE_KO_OUTLINE>(
                    this, unit, idfVer, aBoardFile, line, comments, section->objectName));
                break;
            case SECTION_VIA_KEEPOUT:
                olnViaKeepout.push_back(ReadOutlineSection<VIA_KO_OUTLINE>(
                    this, unit, idfVer, aBoardFile, line, comments, section->objectName));
                break;
            case SECTION_PLACE_KEEPOUT:
                olnPlaceKeepout.push_back(ReadOutlineSection<PLACE_KO_OUTLINE>(
                    this, unit, idfVer, aBoardFile, line, comments, section->objectName));
                break;
            case SECTION_PLACE_REGION: {
                auto outline = ReadOutlineSection<GROUP_OUTLINE>(
                    this, unit, idfVer, aBoardFile, line, comments, section->objectName);
                // A multimap inserts after the entries of an equal key, which keeps file order.
                const std::string group = outline->GetGroupName();
                olnGroup.emplace(group, std::move(outline));
                break;
            }
            case SECTION_DRILLS:
                readBrdDrills(aBoardFile, aBoardState);
                AppendComments(drillComments, comments);
                break;
            case SECTION_NOTES:
                readBrdNotes(aBoardFile, aBoardState);
                AppendComments(noteComments, comments);
                break;
            case SECTION_PLACEMENT:
                readBrdPlacement(aBoardFile, aBoardState, aNoSubstituteOutlines);
                AppendComments(placeComments, comments);
                break;
            default:
                break;
        }

        return;
    }
}

void IDF3_BOARD::readBrdDrills(std::istream& aBoardFile, IDF3::READ_STAGE* aBoardState) {
    for (;;) {
        // A fresh record each time, so that no stored hole carries text of an earlier one.
        IDF_DRILL_DATA scratch;

        if (!scratch.read(aBoardFile, unit, *aBoardState, idfVer)) break;

        auto drill = std::make_unique<IDF_DRILL_DATA>(scratch);
        const std::string refdes = drill->RefDesText();

        if (IDF3::MatchToken("BOARD", refdes) || IDF3::MatchToken("PANEL", refdes)) {
            board_drills.push_back(std::move(drill));
            continue;
        }

        if (!addCompDrill(std::move(drill)))
            IDF_THROW("IDF3_BOARD::readBrdDrills",
                      "\n* BUG: could not add drill data; cannot continue reading the file");
    }
}

void IDF3_BOARD::readBrdNotes(std::istream& aBoardFile, IDF3::READ_STAGE* aBoardState) {
    if (idfVer == IDF3::VERSION_2)
        IDF_THROW(kSectionMethod,
                  "invalid IDFv2 file\n* Violation of specification: NOTES section not in "
                  "specification");

    for (;;) {
        IDF_NOTE scratch;

        if (!scratch.readNote(aBoardFile, *aBoardState, unit)) break;

        notes.push_back(std::make_unique<IDF_NOTE>(scratch));
    }
}

void IDF3_BOARD::readBrdPlacement(std::istream& aBoardFile, IDF3::READ_STAGE* aBoardState,
                                  bool aNoSubstituteOutlines) {
    IDF3_COMP_OUTLINE_DATA scratch;

    while (scratch.readPlaceData(aBoardFile, aBoardState, this, idfVer, aNoSubstituteOutlines)) {
    }
}
