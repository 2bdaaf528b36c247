// The reader of the .PLACEMENT section and the placed outline it makes of each record pair;
// apart from the board because it files components as it reads.

#include <climits>
#include <iostream>
#include <map>
#include <new>
#include <utility>

#include "idf_error.h"
#include "idf_helpers_record.h"
#include "idf_parser.h"

namespace {

const char* const METHOD = "IDF3_COMP_OUTLINE_DATA::readPlaceData";

const char* const INVALID_FILE = "invalid IDF file\n";

// Every violation of a placement record echoes its line and position.
using IDF3::PHRASE;

const IDF3::WORDING RECORD2_WORDING =
    IDF3::WORDING(INVALID_FILE)
        .Missing(PHRASE::Echoed("* violation: no {name} in PLACEMENT RECORD2\n"));

const IDF3::WORDING RECORD3_WORDING =
    IDF3::WORDING(INVALID_FILE)
        .Missing(PHRASE::Echoed("* violation: no {name} value (PLACEMENT RECORD 3)\n"))
        .NotNumeric(
            PHRASE::Echoed("* violation: {name} value is not numeric (PLACEMENT RECORD 3)\n"));

const IDF3::WORDING Z_WORDING = IDF3::WORDING("invalid IDFv3 file\n")
                                    .Missing(RECORD3_WORDING.missing)
                                    .NotNumeric(RECORD3_WORDING.notNumeric);

// The first field, taken before the others: its quotes are worded apart.
const IDF3::WORDING X_WORDING = RECORD3_WORDING.Quoted(
    PHRASE::Echoed("* violation: {name} value must not be in quotes (PLACEMENT RECORD 3)\n"));

const IDF3::WORDING SIDE_WORDING =
    IDF3::WORDING(INVALID_FILE)
        .Missing(RECORD3_WORDING.missing)
        .Invalid(PHRASE::Echoed("* violation: invalid {name} value in PLACEMENT RECORD 3 "
                                "('{value}'); must be one of TOP/BOTTOM\n"));

const IDF3::WORDING STATUS_WORDING =
    IDF3::WORDING(INVALID_FILE)
        .Missing(PHRASE::Echoed("* violation: no {name} value in PLACEMENT RECORD 3\n"))
        .Invalid(PHRASE::Echoed(
            "* violation: invalid {name} value ('{value}') in PLACEMENT RECORD 3\n"));

// What one placement record pair says, before it is filed.
struct PLACEMENT_RECORD {
    std::string geometry;
    std::string part;
    std::string refdes;
    bool norefdes = false;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double rotation = 0.0;
    IDF3::LAYER_KIND side = IDF3::LAYER_INVALID;
    IDF3::PLACEMENT_KIND status = IDF3::PLACEMENT_INVALID;
    std::string namesLine;  // record 2, for messages about the names
    std::streampos namesPosition;
};

// A violation of the current line: heading, text, the line and its position.
[[noreturn]] void Violation(const IDF3::RECORD_READER& aReader, const std::string& aText,
                            const char* aHeading = INVALID_FILE) {
    IDF_THROW(METHOD, aHeading, aText, aReader.Echo(), aReader.Where());
}

// RECORD 2: geometry name, part name, designator. False for the .END_PLACEMENT line.
bool ReadRecord2(IDF3::RECORD_READER& aReader, PLACEMENT_RECORD& aRecord) {
    aRecord.namesLine = aReader.Line();
    aRecord.namesPosition = aReader.Position();
    aReader.Next(aRecord.geometry);

    if (!aReader.Quoted() && IDF3::MatchToken(".END_PLACEMENT", aRecord.geometry)) return false;

    aRecord.part = aReader.Text(RECORD2_WORDING, "PART NAME");
    aRecord.refdes = aReader.Text(RECORD2_WORDING, "REFDES");

    if (IDF3::MatchToken("NOREFDES", aRecord.refdes)) {
        aRecord.norefdes = true;
    } else if (IDF3::MatchToken("BOARD", aRecord.refdes)) {
        Violation(aReader, "* RefDes is 'BOARD', indicating this is a PANEL FILE (not supported)\n",
                  "UNSUPPORTED FEATURE\n");
    } else if (IDF3::MatchToken("PANEL", aRecord.refdes)) {
        Violation(aReader, "* violation: RefDes in PLACEMENT RECORD2 is 'PANEL'\n");
    } else if (aRecord.refdes.empty()) {
        Violation(aReader, "* violation: empty RefDes string in PLACEMENT RECORD2\n");
    }

    return true;
}

// RECORD 3: X, Y, Z (version 3 only), rotation, side, placement status.
void ReadRecord3(IDF3::RECORD_READER& aReader, IDF3::FILE_VERSION aVersion, IDF3::CAD_KIND aCadType,
                 PLACEMENT_RECORD& aRecord) {
    std::string field;
    aReader.Next(field);
    aReader.RefuseQuotes(X_WORDING, "X");
    aRecord.x = aReader.NumberOf(field, X_WORDING, "X");
    aRecord.y = aReader.Number(RECORD3_WORDING, "Y");

    if (aVersion == IDF3::VERSION_3) aRecord.z = aReader.Number(Z_WORDING, "Z");

    aRecord.rotation = aReader.Number(RECORD3_WORDING, "rotation");
    aRecord.side = aReader.Keyword(SIDE_WORDING, "SIDE", {"TOP", "BOTTOM"}) == 0
                       ? IDF3::LAYER_TOP
                       : IDF3::LAYER_BOTTOM;

    const bool v3 = aVersion == IDF3::VERSION_3;
    const bool v2 = aVersion == IDF3::VERSION_2;
    // Fixed by the other side of the exchange.
    const IDF3::PLACEMENT_KIND fixed =
        aCadType == IDF3::CAD_ELECTRICAL ? IDF3::PLACEMENT_MCAD : IDF3::PLACEMENT_ECAD;
    const IDF3::PLACEMENT_KIND kinds[] = {IDF3::PLACEMENT_PLACED, IDF3::PLACEMENT_UNPLACED,
                                          IDF3::PLACEMENT_MCAD, IDF3::PLACEMENT_ECAD, fixed};
    aRecord.status = kinds[aReader.Keyword(STATUS_WORDING, "PLACEMENT",
                                           {"PLACED", "UNPLACED", v3 ? "MCAD" : nullptr,
                                            v3 ? "ECAD" : nullptr, v2 ? "FIXED" : nullptr})];
}

// The line of record 2; false for the .END_PLACEMENT line.
bool ReadFirstLine(IDF3::RECORD_READER& aReader, PLACEMENT_RECORD& aRecord) {
    if (!aReader.ReadIntact())
        IDF_THROW(METHOD, INVALID_FILE, "* violation: could not read PLACEMENT section\n",
                  aReader.Where());

    if (aReader.IsComment()) Violation(aReader, "* violation: comment within PLACEMENT section\n");

    return ReadRecord2(aReader, aRecord);
}

// The line of record 3.
void ReadSecondLine(IDF3::RECORD_READER& aReader, IDF3::FILE_VERSION aVersion,
                    IDF3::CAD_KIND aCadType, PLACEMENT_RECORD& aRecord) {
    std::istream& file = aReader.Stream();

    if (!aReader.Read() || !file.good())
        IDF_THROW(METHOD, INVALID_FILE, "* problems reading PLACEMENT SECTION, RECORD 3\n",
                  aReader.Where());

    if (aReader.IsComment()) Violation(aReader, "* violation: comment within PLACEMENT section\n");

    ReadRecord3(aReader, aVersion, aCadType, aRecord);
}

// A designator for a placement that cannot join the component of its own: the designator,
// "_" and the lowest counter from 2 that names no component yet. Components are only ever
// added while a file is read, so the search for a designator resumes where it last ended
// (aNext), and thousands of "U?" placements stay linear.
std::string SplitDesignator(const IDF3_BOARD::COMPONENT_MAP& aComponents,
                            const std::string& aRefDes, int& aNext,
                            const IDF3::RECORD_READER& aReader) {
    for (int& counter = aNext; counter < INT_MAX; ++counter) {
        std::string name = aRefDes + "_" + std::to_string(counter);

        if (!aComponents.count(name)) return name;
    }

    Violation(aReader, "* violation: too many placements of one designator\n");
}

// Finds or creates the component of the record's designator. The first placement of a
// designator gives the component its position; the record's x, y and rotation become the
// offsets from it.
IDF3_COMPONENT* FileComponent(IDF3_BOARD* aBoard, std::map<std::string, int>& aSplitCounters,
                              PLACEMENT_RECORD& aRecord, const IDF3::RECORD_READER& aReader) {
    const IDF3_BOARD::COMPONENT_MAP& components = aBoard->GetComponents();
    auto it = components.find(aRecord.refdes);

    // Real exports reuse a designator such as "U?" for parts on both sides (fiducials): such a
    // placement cannot be an offset from the first one, so it becomes a component of its own.
    // The holes of the designator stay with its first component.
    if (it != components.end() && it->second->HasPosition() &&
        (it->second->GetSide() != aRecord.side || it->second->GetPlacement() != aRecord.status)) {
        const IDF3_COMPONENT& first = *it->second;
        // The map entry starts at 2 for a designator met the first time.
        int& next = aSplitCounters.emplace(aRecord.refdes, 2).first->second;
        const std::string name = SplitDesignator(components, aRecord.refdes, next, aReader);

        IDF_WARN(METHOD, INVALID_FILE, "* WARNING: '", aRecord.refdes, "' names a component on ",
                 IDF3::LayerText(first.GetSide()), " (", IDF3::PlacementText(first.GetPlacement()),
                 "); this placement on ", IDF3::LayerText(aRecord.side), " (",
                 IDF3::PlacementText(aRecord.status), ") becomes component '", name, "'\n",
                 aReader.Echo(), aReader.Where(), "\n");
        aRecord.refdes = name;
        it = components.end();
    }

    if (it == components.end()) {
        std::unique_ptr<IDF3_COMPONENT> created;

        try {
            created = std::make_unique<IDF3_COMPONENT>(aBoard);
        } catch (const std::bad_alloc&) {
            IDF_THROW(METHOD, "cannot create component object");
        }

        if (!created->SetRefDes(aRecord.refdes) ||
            !created->SetPosition(aRecord.x, aRecord.y, aRecord.rotation, aRecord.side) ||
            !created->SetPlacement(aRecord.status))
            Violation(aReader, created->GetError() + "\n");

        IDF3_COMPONENT* component = created.get();

        if (!aBoard->AddComponent(std::move(created)))
            Violation(aReader, aBoard->GetError() + "\n");

        aRecord.x = 0.0;
        aRecord.y = 0.0;
        aRecord.rotation = 0.0;
        return component;
    }

    IDF3_COMPONENT* component = it->second.get();
    component->ClearError();

    if (component->HasPosition()) {
        double x = 0.0;
        double y = 0.0;
        double rotation = 0.0;
        IDF3::LAYER_KIND side = IDF3::LAYER_INVALID;
        component->GetPosition(x, y, rotation, side);

        // Later placements of a designator are offsets from its first one.
        aRecord.x -= x;
        aRecord.y -= y;
        aRecord.rotation -= rotation;
    } else {
        // A component filed for its drilled holes gets its position from this placement.
        if (!component->SetPosition(aRecord.x, aRecord.y, aRecord.rotation, aRecord.side) ||
            !component->SetPlacement(aRecord.status))
            Violation(aReader, component->GetError() + "\n");

        aRecord.x = 0.0;
        aRecord.y = 0.0;
        aRecord.rotation = 0.0;
    }

    return component;
}

// The one library outline (no placeholder) whose geometry name is aGeometry; null when none
// has it or more than one. Outlines are filed under "<geometry>_<part>", so those of one
// geometry sit together among the names that begin with it.
IDF3_COMP_OUTLINE* OnlyOutlineOfGeometry(const IDF3_BOARD::COMP_OUTLINE_MAP& aOutlines,
                                         const std::string& aGeometry) {
    const std::string prefix = aGeometry + "_";
    IDF3_COMP_OUTLINE* found = nullptr;

    for (auto it = aOutlines.lower_bound(prefix);
         it != aOutlines.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
        IDF3_COMP_OUTLINE* outline = it->second.get();

        if (outline->IsPlaceholder() || outline->GetGeomName() != aGeometry) continue;

        if (found) return nullptr;

        found = outline;
    }

    return found;
}

// Exporters that write the part number first, or a part name of their own, name a pair the
// library does not hold. The library outline such a pair means, by the first rule that finds
// exactly one: the pair swapped; the geometry name alone; the part field taken as the
// geometry name. Each pair is matched (and warned of) once; null when no rule finds one.
IDF3_COMP_OUTLINE* MatchLibraryOutline(const IDF3_BOARD::COMP_OUTLINE_MAP& aOutlines,
                                       IDF3_BOARD::OUTLINE_MATCHES& aMatches,
                                       const PLACEMENT_RECORD& aRecord) {
    const auto key = std::make_pair(aRecord.geometry, aRecord.part);
    auto known = aMatches.find(key);

    if (known != aMatches.end()) return known->second;

    IDF3_COMP_OUTLINE* match = nullptr;
    const char* rule = nullptr;
    auto swapped = aOutlines.find(aRecord.part + "_" + aRecord.geometry);

    if (swapped != aOutlines.end() && !swapped->second->IsPlaceholder()) {
        match = swapped->second.get();
        rule = "matched with geometry and part swapped";
    } else if ((match = OnlyOutlineOfGeometry(aOutlines, aRecord.geometry))) {
        rule = "matched by geometry name only";
    } else if ((match = OnlyOutlineOfGeometry(aOutlines, aRecord.part))) {
        rule = "matched by geometry name only, with geometry and part swapped";
    }

    if (match)
        IDF_WARN(METHOD, INVALID_FILE, "* WARNING: no library outline for GeomName( ",
                 aRecord.geometry, " ), PartName( ", aRecord.part, " ); ", rule, ": '",
                 match->GetGeomName(), "' '", match->GetPartName(), "'\n",
                 IDF3::LineEcho(aRecord.namesLine), IDF3::FilePosition(aRecord.namesPosition),
                 "\n");

    aMatches.emplace(key, match);
    return match;
}

}  // namespace

IDF3_COMP_OUTLINE_DATA::IDF3_COMP_OUTLINE_DATA() = default;

IDF3_COMP_OUTLINE_DATA::IDF3_COMP_OUTLINE_DATA(IDF3_COMPONENT* aParent, IDF3_COMP_OUTLINE* aOutline,
                                               double aXoff, double aYoff, double aZoff,
                                               double aAngleOff)
    : xoff(aXoff), yoff(aYoff), zoff(aZoff), aoff(aAngleOff), outline(aOutline), parent(aParent) {
    if (outline) outline->incrementRef();
}

IDF3_COMP_OUTLINE_DATA::~IDF3_COMP_OUTLINE_DATA() {
    if (outline) outline->decrementRef();
}

void IDF3_COMP_OUTLINE_DATA::GetOffsets(double& aXoff, double& aYoff, double& aZoff,
                                        double& aAngleOff) const {
    aXoff = xoff;
    aYoff = yoff;
    aZoff = zoff;
    aAngleOff = aoff;
}

bool IDF3_COMP_OUTLINE_DATA::readPlaceData(std::istream& aBoardFile, IDF3::READ_STAGE* aBoardState,
                                           IDF3_BOARD* aBoard, IDF3::FILE_VERSION aIdfVersion,
                                           bool aNoSubstituteOutlines) {
    if (!aBoard) IDF_THROW(METHOD, "\n* BUG: invoked with no reference to the parent IDF_BOARD");

    outline = nullptr;
    parent = nullptr;

    IDF3::RECORD_READER reader(aBoardFile, METHOD, "PLACEMENT");
    PLACEMENT_RECORD record;

    if (!ReadFirstLine(reader, record)) {
        *aBoardState = IDF3::STAGE_PLACEMENT;
        return false;
    }

    if (record.norefdes) {
        // Every generated designator names a component of its own, also when the file itself
        // happens to use one of the generated names.
        do {
            if (aBoard->iRefDes == INT_MAX)
                Violation(reader, "* violation: too many NOREFDES placements\n");

            record.refdes = "NOREFDESn" + std::to_string(aBoard->iRefDes++);
        } while (aBoard->components.count(record.refdes));
    }

    ReadSecondLine(reader, aIdfVersion, aBoard->cadType, record);

    const std::string uid = record.geometry + "_" + record.part;
    IDF3_COMP_OUTLINE* placed = aBoard->FindCompOutline(uid);

    if (!placed) placed = MatchLibraryOutline(aBoard->compOutlines, aBoard->outlineMatches, record);

    if (!placed && !aNoSubstituteOutlines) {
        IDF_WARN(METHOD, "MISSING OUTLINE\n", "* GeomName( ", record.geometry, " ), PartName( ",
                 record.part, " )\n", "* Substituting default outline.\n");
        placed = aBoard->GetInvalidOutline(record.geometry, record.part);

        if (!placed) IDF_THROW(METHOD, "\n* missing outline: cannot create default");
    }

    // The rotation is an angle, never converted.
    record.x = reader.Millimetres(record.x, aBoard->unit, aIdfVersion);
    record.y = reader.Millimetres(record.y, aBoard->unit, aIdfVersion);
    record.z = reader.Millimetres(record.z, aBoard->unit, aIdfVersion);

    IDF3_COMPONENT* component = FileComponent(aBoard, aBoard->splitCounters, record, reader);

    std::unique_ptr<IDF3_COMP_OUTLINE_DATA> data;

    try {
        data = std::make_unique<IDF3_COMP_OUTLINE_DATA>(component, placed, record.x, record.y,
                                                        record.z, record.rotation);
    } catch (const std::bad_alloc&) {
        IDF_THROW(METHOD, "could not add outline data object");
    }

    if (!component->AddOutlineData(std::move(data)))
        IDF_THROW(METHOD, "could not add outline data object");

    return true;
}
