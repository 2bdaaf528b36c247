#include <climits>
#include <iostream>
#include <map>
#include <new>

#include "idf_error.h"
#include "idf_parser.h"
#include "idf_parser_internal.h"

using IDF3::PARSER::ReadRecord;

namespace {

const char* const kPlaceMethod = "IDF3_COMP_OUTLINE_DATA::readPlaceData";

// A violation of a placement record: heading, text, the offending line and its position.
#define PLACE_THROW(heading, text, line, pos) \
    IDF_THROW(kPlaceMethod, heading, text, IDF3::LineEcho(line), IDF3::FilePosition(pos))

const char* const kInvalidFile = "invalid IDF file\n";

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
};

// RECORD 2: geometry name, part name, designator. False for the .END_PLACEMENT line.
bool ReadRecord2(const std::string& aLine, std::streampos aPos, PLACEMENT_RECORD& aRecord) {
    bool quoted = false;
    int idx = 0;

    IDF3::GetIDFString(aLine, aRecord.geometry, quoted, idx);

    if (!quoted && IDF3::MatchToken(".END_PLACEMENT", aRecord.geometry)) return false;

    if (!IDF3::GetIDFString(aLine, aRecord.part, quoted, idx))
        PLACE_THROW(kInvalidFile, "* violation: no PART NAME in PLACEMENT RECORD2\n", aLine, aPos);

    if (!IDF3::GetIDFString(aLine, aRecord.refdes, quoted, idx))
        PLACE_THROW(kInvalidFile, "* violation: no REFDES in PLACEMENT RECORD2\n", aLine, aPos);

    if (IDF3::MatchToken("NOREFDES", aRecord.refdes)) {
        aRecord.norefdes = true;
    } else if (IDF3::MatchToken("BOARD", aRecord.refdes)) {
        PLACE_THROW("UNSUPPORTED FEATURE\n",
                    "* RefDes is 'BOARD', indicating this is a PANEL FILE (not supported)\n", aLine,
                    aPos);
    } else if (IDF3::MatchToken("PANEL", aRecord.refdes)) {
        PLACE_THROW(kInvalidFile, "* violation: RefDes in PLACEMENT RECORD2 is 'PANEL'\n", aLine,
                    aPos);
    } else if (aRecord.refdes.empty()) {
        PLACE_THROW(kInvalidFile, "* violation: empty RefDes string in PLACEMENT RECORD2\n", aLine,
                    aPos);
    }

    return true;
}

// One numeric field of record 3; aMissing is null where a missing field cannot happen.
double ReadNumber(const std::string& aLine, std::streampos aPos, int& aIdx, const char* aHeading,
                  const char* aMissing, const char* aNotNumeric) {
    std::string field;
    bool quoted = false;

    if (!IDF3::GetIDFString(aLine, field, quoted, aIdx))
        PLACE_THROW(aHeading, aMissing, aLine, aPos);

    double value = 0.0;

    if (!IDF3::ParseNumber(field, value)) PLACE_THROW(aHeading, aNotNumeric, aLine, aPos);

    return value;
}

// RECORD 3: X, Y, Z (version 3 only), rotation, side, placement status.
void ReadRecord3(const std::string& aLine, std::streampos aPos, IDF3::FILE_VERSION aVersion,
                 IDF3::CAD_KIND aCadType, PLACEMENT_RECORD& aRecord) {
    std::string field;
    bool quoted = false;
    int idx = 0;

    IDF3::GetIDFString(aLine, field, quoted, idx);

    if (quoted)
        PLACE_THROW(kInvalidFile,
                    "* violation: X value must not be in quotes (PLACEMENT RECORD 3)\n", aLine,
                    aPos);

    if (!IDF3::ParseNumber(field, aRecord.x))
        PLACE_THROW(kInvalidFile, "* violation: X value is not numeric (PLACEMENT RECORD 3)\n",
                    aLine, aPos);

    aRecord.y =
        ReadNumber(aLine, aPos, idx, kInvalidFile, "* violation: no Y value (PLACEMENT RECORD 3)\n",
                   "* violation: Y value is not numeric (PLACEMENT RECORD 3)\n");

    if (aVersion == IDF3::VERSION_3)
        aRecord.z = ReadNumber(aLine, aPos, idx, "invalid IDFv3 file\n",
                               "* violation: no Z value (PLACEMENT RECORD 3)\n",
                               "* violation: Z value is not numeric (PLACEMENT RECORD 3)\n");

    aRecord.rotation = ReadNumber(
        aLine, aPos, idx, kInvalidFile, "* violation: no rotation value (PLACEMENT RECORD 3)\n",
        "* violation: rotation value is not numeric (PLACEMENT RECORD 3)\n");

    if (!IDF3::GetIDFString(aLine, field, quoted, idx))
        PLACE_THROW(kInvalidFile, "* violation: no SIDE value (PLACEMENT RECORD 3)\n", aLine, aPos);

    if (IDF3::MatchToken("TOP", field)) {
        aRecord.side = IDF3::LAYER_TOP;
    } else if (IDF3::MatchToken("BOTTOM", field)) {
        aRecord.side = IDF3::LAYER_BOTTOM;
    } else {
        IDF_THROW(kPlaceMethod, kInvalidFile,
                  "* violation: invalid SIDE value in PLACEMENT RECORD 3 ('", field,
                  "'); must be one of TOP/BOTTOM\n", IDF3::LineEcho(aLine),
                  IDF3::FilePosition(aPos));
    }

    if (!IDF3::GetIDFString(aLine, field, quoted, idx))
        PLACE_THROW(kInvalidFile, "* violation: no PLACEMENT value in PLACEMENT RECORD 3\n", aLine,
                    aPos);

    if (IDF3::MatchToken("PLACED", field)) {
        aRecord.status = IDF3::PLACEMENT_PLACED;
    } else if (IDF3::MatchToken("UNPLACED", field)) {
        aRecord.status = IDF3::PLACEMENT_UNPLACED;
    } else if (aVersion == IDF3::VERSION_3 && IDF3::MatchToken("MCAD", field)) {
        aRecord.status = IDF3::PLACEMENT_MCAD;
    } else if (aVersion == IDF3::VERSION_3 && IDF3::MatchToken("ECAD", field)) {
        aRecord.status = IDF3::PLACEMENT_ECAD;
    } else if (aVersion == IDF3::VERSION_2 && IDF3::MatchToken("FIXED", field)) {
        // Fixed by the other side of the exchange.
        aRecord.status =
            aCadType == IDF3::CAD_ELECTRICAL ? IDF3::PLACEMENT_MCAD : IDF3::PLACEMENT_ECAD;
    } else {
        IDF_THROW(kPlaceMethod, kInvalidFile, "* violation: invalid PLACEMENT value ('", field,
                  "') in PLACEMENT RECORD 3\n", IDF3::LineEcho(aLine), IDF3::FilePosition(aPos));
    }
}

// A designator for a placement that cannot join the component of its own: the designator,
// "_" and the lowest counter from 2 that names no component yet. Components are only ever
// added while a file is read, so the search for a designator resumes where it last ended
// (aNext), and thousands of "U?" placements stay linear.
std::string SplitDesignator(const IDF3_BOARD::COMPONENT_MAP& aComponents,
                            const std::string& aRefDes, int& aNext, const std::string& aLine,
                            std::streampos aPos) {
    for (int& counter = aNext; counter < INT_MAX; ++counter) {
        std::string name = aRefDes + "_" + std::to_string(counter);

        if (!aComponents.count(name)) return name;
    }

    PLACE_THROW(kInvalidFile, "* violation: too many placements of one designator\n", aLine, aPos);
}

// Finds or creates the component of the record's designator. The first placement of a
// designator gives the component its position; the record's x, y and rotation become the
// offsets from it.
IDF3_COMPONENT* FileComponent(IDF3_BOARD* aBoard, std::map<std::string, int>& aSplitCounters,
                              PLACEMENT_RECORD& aRecord, const std::string& aLine,
                              std::streampos aPos) {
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
        const std::string name = SplitDesignator(components, aRecord.refdes, next, aLine, aPos);

        IDF_WARN(kPlaceMethod, kInvalidFile, "* WARNING: '", aRecord.refdes,
                 "' names a component on ", IDF3::LayerText(first.GetSide()), " (",
                 IDF3::PlacementText(first.GetPlacement()), "); this placement on ",
                 IDF3::LayerText(aRecord.side), " (", IDF3::PlacementText(aRecord.status),
                 ") becomes component '", name, "'\n", IDF3::LineEcho(aLine),
                 IDF3::FilePosition(aPos), "\n");
        aRecord.refdes = name;
        it = components.end();
    }

    if (it == components.end()) {
        std::unique_ptr<IDF3_COMPONENT> created;

        try {
            created = std::make_unique<IDF3_COMPONENT>(aBoard);
        } catch (const std::bad_alloc&) {
            IDF_THROW(kPlaceMethod, "cannot create component object");
        }

        if (!created->SetRefDes(aRecord.refdes) ||
            !created->SetPosition(aRecord.x, aRecord.y, aRecord.rotation, aRecord.side) ||
            !created->SetPlacement(aRecord.status))
            IDF_THROW(kPlaceMethod, kInvalidFile, created->GetError(), "\n", IDF3::LineEcho(aLine),
                      IDF3::FilePosition(aPos));

        IDF3_COMPONENT* component = created.get();

        if (!aBoard->AddComponent(std::move(created)))
            IDF_THROW(kPlaceMethod, kInvalidFile, aBoard->GetError(), "\n", IDF3::LineEcho(aLine),
                      IDF3::FilePosition(aPos));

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
            IDF_THROW(kPlaceMethod, kInvalidFile, component->GetError(), "\n",
                      IDF3::LineEcho(aLine), IDF3::FilePosition(aPos));

        aRecord.x = 0.0;
        aRecord.y = 0.0;
        aRecord.rotation = 0.0;
    }

    return component;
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
    if (!aBoard)
        IDF_THROW(kPlaceMethod, "\n* BUG: invoked with no reference to the parent IDF_BOARD");

    outline = nullptr;
    parent = nullptr;

    std::string line;
    bool isComment = false;
    std::streampos pos;
    PLACEMENT_RECORD record;

    if (!ReadRecord(aBoardFile, line, isComment, pos) || (aBoardFile.fail() && !aBoardFile.eof()))
        IDF_THROW(kPlaceMethod, kInvalidFile, "* violation: could not read PLACEMENT section\n",
                  IDF3::FilePosition(pos));

    if (isComment)
        PLACE_THROW(kInvalidFile, "* violation: comment within PLACEMENT section\n", line, pos);

    if (!ReadRecord2(line, pos, record)) {
        *aBoardState = IDF3::STAGE_PLACEMENT;
        return false;
    }

    if (record.norefdes) {
        // Every generated designator names a component of its own, also when the file itself
        // happens to use one of the generated names.
        do {
            if (aBoard->iRefDes == INT_MAX)
                PLACE_THROW(kInvalidFile, "* violation: too many NOREFDES placements\n", line, pos);

            record.refdes = "NOREFDESn" + std::to_string(aBoard->iRefDes++);
        } while (aBoard->components.count(record.refdes));

        aBoard->sRefDes = record.refdes;
    }

    if (!ReadRecord(aBoardFile, line, isComment, pos) || !aBoardFile.good())
        IDF_THROW(kPlaceMethod, kInvalidFile, "* problems reading PLACEMENT SECTION, RECORD 3\n",
                  IDF3::FilePosition(pos));

    if (isComment)
        PLACE_THROW(kInvalidFile, "* violation: comment within PLACEMENT section\n", line, pos);

    ReadRecord3(line, pos, aIdfVersion, aBoard->cadType, record);

    const std::string uid = record.geometry + "_" + record.part;
    IDF3_COMP_OUTLINE* placed = aBoard->FindCompOutline(uid);

    if (!placed && !aNoSubstituteOutlines) {
        IDF_WARN(kPlaceMethod, "MISSING OUTLINE\n", "* GeomName( ", record.geometry,
                 " ), PartName( ", record.part, " )\n", "* Substituting default outline.\n");
        placed = aBoard->GetInvalidOutline(record.geometry, record.part);

        if (!placed) IDF_THROW(kPlaceMethod, "\n* missing outline: cannot create default");
    }

    if (aBoard->unit == IDF3::UNIT_THOU) {
        record.x *= IDF3::THOU_TO_MM;
        record.y *= IDF3::THOU_TO_MM;
        record.z *= IDF3::THOU_TO_MM;
    } else if (aBoard->unit == IDF3::UNIT_TNM) {
        record.x *= IDF3::TNM_TO_MM;
        record.y *= IDF3::TNM_TO_MM;
        record.z *= IDF3::TNM_TO_MM;
    }

    IDF3_COMPONENT* component = FileComponent(aBoard, aBoard->splitCounters, record, line, pos);

    std::unique_ptr<IDF3_COMP_OUTLINE_DATA> data;

    try {
        data = std::make_unique<IDF3_COMP_OUTLINE_DATA>(component, placed, record.x, record.y,
                                                        record.z, record.rotation);
    } catch (const std::bad_alloc&) {
        IDF_THROW(kPlaceMethod, "could not add outline data object");
    }

    if (!component->AddOutlineData(std::move(data)))
        IDF_THROW(kPlaceMethod, "could not add outline data object");

    return true;
}
