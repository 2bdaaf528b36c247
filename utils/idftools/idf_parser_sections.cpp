// The board file's section dispatch: which reader takes the section that comes next, and the
// readers of the drilled holes, notes and placement sections that fill the board.

#include <new>

#include "idf_error.h"
#include "idf_helpers_record.h"
#include "idf_parser.h"

namespace {

const char* const SECTION_METHOD = "IDF3_BOARD::readBrdSection";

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
const SECTION_ENTRY SECTIONS[] = {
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

// The echo runs straight on into the position here, as it always has.
const IDF3::WORDING NAME_WORDING =
    IDF3::WORDING("invalid IDF file\n")
        .Quoted(IDF3::PHRASE::Quoting("* Violation of specification: quoted string where "
                                      "SECTION HEADER expected\n",
                                      "position"));

const SECTION_ENTRY* FindSection(const std::string& aName) {
    for (const SECTION_ENTRY& entry : SECTIONS) {
        if (IDF3::MatchToken(entry.keyword, aName)) return &entry;
    }

    return nullptr;
}

// What the reader of one outline section needs besides the object it makes.
struct SECTION_CALL {
    IDF3_OUTLINE_PARENT* board;
    IDF3::UNIT_KIND unit;
    IDF3::FILE_VERSION version;
    const IDF3::RECORD_READER& reader;  // holds the section line
    const std::list<std::string>& comments;
    const char* objectName;  // for the allocation failure text
};

// Creates the outline object of one section, lets it read the section body and gives it the
// comments that stood before the section. The object is handed over only when complete.
template <typename OUTLINE>
std::unique_ptr<OUTLINE> ReadOutlineSection(const SECTION_CALL& aCall) {
    std::unique_ptr<OUTLINE> outline;

    try {
        outline = std::make_unique<OUTLINE>(aCall.board);
    } catch (const std::bad_alloc&) {
        IDF_THROW(SECTION_METHOD, "could not create ", aCall.objectName, " object");
    }

    outline->SetUnit(aCall.unit);
    outline->readData(aCall.reader.Stream(), aCall.reader.Line(), aCall.version);

    for (const std::string& comment : aCall.comments) outline->AppendComment(comment);

    return outline;
}

template <typename OUTLINE>
void AppendSection(std::list<std::unique_ptr<OUTLINE>>& aList, const SECTION_CALL& aCall) {
    aList.push_back(ReadOutlineSection<OUTLINE>(aCall));
}

void AppendComments(std::list<std::string>& aTarget, const std::list<std::string>& aComments) {
    aTarget.insert(aTarget.end(), aComments.begin(), aComments.end());
}

// Reads up to the next section line, gathering the comments before it. Anything else between
// sections is skipped, but counted: a lost section line would otherwise drop its whole section
// without a word. Null at the end of the file.
const SECTION_ENTRY* FindNextSection(IDF3::RECORD_READER& aReader, IDF3::READ_STAGE aState,
                                     std::list<std::string>& aComments, long long& aStrayLines,
                                     std::streampos& aFirstStrayLine) {
    std::istream& file = aReader.Stream();

    for (;;) {
        // A last line without a final line feed is still a line to be dealt with: a section
        // name there must not vanish without a trace.
        if (!aReader.Read()) {
            if ((file.fail() && !file.eof()) ||
                (aState != IDF3::STAGE_HEADER && aState != IDF3::STAGE_OUTLINE &&
                 aState != IDF3::STAGE_PLACEMENT))
                IDF_THROW(SECTION_METHOD, "problems reading board section");

            if (!aComments.empty())
                IDF_WARN(SECTION_METHOD,
                         "[warning]: trailing comments in IDF file (comments will be lost)\n");

            return nullptr;
        }

        if (aReader.IsComment()) {
            aComments.push_back(aReader.Line());
            continue;
        }

        std::string name;
        aReader.Next(name);
        aReader.RefuseQuotes(NAME_WORDING, "SECTION HEADER");

        if (const SECTION_ENTRY* section = FindSection(name)) return section;

        // Its comments wait for the next section.
        if (aStrayLines++ == 0) aFirstStrayLine = aReader.Position();
    }
}

}  // namespace

void IDF3_BOARD::readBrdSection(std::istream& aBoardFile, IDF3::READ_STAGE* aBoardState,
                                bool aNoSubstituteOutlines) {
    if (!aBoardFile.good()) return;

    std::list<std::string> comments;
    IDF3::RECORD_READER reader(aBoardFile, SECTION_METHOD);
    const SECTION_ENTRY* section =
        FindNextSection(reader, *aBoardState, comments, strayLines, firstStrayLine);

    if (!section) return;

    if (section->kind == SECTION_BOARD) {
        readBrdOutline(aBoardFile, aBoardState, reader.Line(), comments);
        return;
    }

    if (section->kind == SECTION_PANEL) IDF_THROW(SECTION_METHOD, "PANEL_OUTLINE not supported");

    if (*aBoardState != IDF3::STAGE_OUTLINE)
        IDF_THROW(SECTION_METHOD,
                  "invalid IDF file\n* Violation of specification: expecting .BOARD_OUTLINE, "
                  "have ",
                  section->keyword);

    const SECTION_CALL call{this, unit, idfVer, reader, comments, section->objectName};

    switch (section->kind) {
        case SECTION_OTHER: {
            auto outline = ReadOutlineSection<OTHER_OUTLINE>(call);
            const std::string id = outline->GetOutlineIdentifier();

            if (olnOther.count(id))
                IDF_THROW(SECTION_METHOD, "invalid IDF file\n",
                          "* Violation of specification. Non-unique ID in OTHER_OUTLINE '", id,
                          "'\n", reader.Echo(), IDF3::FilePosition(reader.Position(), "pos"));

            olnOther.emplace(id, std::move(outline));
            break;
        }
        case SECTION_ROUTE:
            AppendSection(olnRoute, call);
            break;
        case SECTION_PLACE:
            AppendSection(olnPlace, call);
            break;
        case SECTION_ROUTE_KEEPOUT:
            AppendSection(olnRouteKeepout, call);
            break;
        case SECTION_VIA_KEEPOUT:
            AppendSection(olnViaKeepout, call);
            break;
        case SECTION_PLACE_KEEPOUT:
            AppendSection(olnPlaceKeepout, call);
            break;
        case SECTION_PLACE_REGION: {
            auto outline = ReadOutlineSection<GROUP_OUTLINE>(call);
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
}

void IDF3_BOARD::readBrdOutline(std::istream& aBoardFile, IDF3::READ_STAGE* aBoardState,
                                const std::string& aLine, const std::list<std::string>& aComments) {
    if (*aBoardState != IDF3::STAGE_HEADER) {
        *aBoardState = IDF3::STAGE_INVALID;
        IDF_THROW(SECTION_METHOD,
                  "invalid IDF file\n* Violation of specification: no HEADER section");
    }

    olnBoard.readData(aBoardFile, aLine, idfVer);

    for (const std::string& comment : aComments) olnBoard.AppendComment(comment);

    *aBoardState = IDF3::STAGE_OUTLINE;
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
        IDF_THROW(SECTION_METHOD,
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
