// The reader of one .DRILLED_HOLES record: it sits in the common layer with the hole's plain
// value, beneath the board reader that files the holes. Every violation echoes its line.

#include "idf_common_drill.h"

#include <istream>

#include "idf_common.h"
#include "idf_error.h"
#include "idf_helpers_record.h"

namespace {

constexpr const char* METHOD = "IDF_DRILL_DATA::read";

using IDF3::PHRASE;

// No phrase for a missing value: the diameter is the record's first field, already read when this
// wording comes into use.
const IDF3::WORDING DIAMETER_WORDING =
    IDF3::WORDING("invalid IDF file\n* Violation of specification: ")
        .Quoted(PHRASE::Echoed("{name} must not be in quotes\n"))
        .NotNumeric(PHRASE::Echoed("{name} is not numeric\n"));

const IDF3::WORDING POSITION_WORDING =
    IDF3::WORDING("invalid IDF file\n* Violation of specification: ")
        .Missing(PHRASE::Echoed("missing {name} position for drilled hole\n"))
        .Quoted(PHRASE::Echoed("{name} position in DRILLED HOLES section must not be in quotes\n"))
        .NotNumeric(PHRASE::Echoed("{name} position in DRILLED HOLES section is not numeric\n"));

const IDF3::WORDING V3_WORDING = IDF3::WORDING("invalid IDFv3 file\n* Violation of specification: ")
                                     .Missing(PHRASE::Echoed("missing {name} for drilled hole\n"))
                                     .Invalid(PHRASE::Echoed("invalid {name} type ('{value}')\n"));

// Plating and owner, the fields checked against a set of words, are read only for version 3, so
// version 2 needs just the phrase for a missing field.
const IDF3::WORDING V2_WORDING = IDF3::WORDING("invalid IDFv2 file\n* Violation of specification: ")
                                     .Missing(PHRASE::Echoed("missing {name} for drilled hole\n"));

const IDF3::WORDING TOO_SMALL_WORDING =
    IDF3::WORDING("invalid IDF file\n")
        .Invalid(PHRASE::Echoed("* Invalid drill diameter (too small): '{value}'\n"));

// Passed to Fault in place of V3_WORDING.invalid, whose text speaks of a "type" and suits the
// plating field.
const PHRASE INVALID_OWNER = PHRASE::Echoed("invalid {name} for drilled hole ('{value}')\n");

// The line that holds the record, or false for the section's end.
bool ReadRecordLine(IDF3::RECORD_READER& aReader, std::string& aDiameter) {
    // An empty line raises the same error as a failed read; only the end token closes the section
    // without one.
    if (!aReader.ReadIntact() || aReader.Line().empty())
        IDF_THROW(METHOD, "problems reading board drilled holes");

    if (aReader.IsComment())
        IDF_THROW(METHOD, "invalid IDF file\n* Violation of specification: comment within a ",
                  "section (", aReader.Section(), ")\n", aReader.Echo(), aReader.Where());

    // The first field is either the end token or the diameter, so it goes back to the caller as
    // text and is turned into a number only once it is known not to be the token.
    aReader.Next(aDiameter);
    aReader.RefuseQuotes(DIAMETER_WORDING, "drill diameter");
    return !IDF3::MatchToken(".END_DRILLED_HOLES", aDiameter);
}

// Limits are in the file's own unit, before conversion.
bool TooSmall(double aDiameter, IDF3::UNIT_KIND aUnit) {
    // The comparisons are strict: in millimetres 0.001 passes and 0.0009 does not. Zero and
    // negative diameters fall below the limits too.
    return (aUnit == IDF3::UNIT_MM && aDiameter < 0.001) ||
           (aUnit == IDF3::UNIT_THOU && aDiameter < 0.00039) ||
           (aUnit == IDF3::UNIT_TNM && aDiameter < 100.0);
}

}  // namespace

bool IDF_DRILL_DATA::read(std::istream& aBoardFile, IDF3::UNIT_KIND aBoardUnit,
                          IDF3::READ_STAGE /* aBoardState */, IDF3::FILE_VERSION aIdfVersion) {
    IDF3::RECORD_READER reader(aBoardFile, METHOD, "DRILLED HOLES");
    std::string field;

    if (!ReadRecordLine(reader, field)) return false;

    // Kept in a local until it has passed the size check, so a bad diameter raises before any
    // member is written.
    const double dia = reader.NumberOf(field, DIAMETER_WORDING, "drill diameter");

    if (TooSmall(dia, aBoardUnit))
        reader.Fault(TOO_SMALL_WORDING, TOO_SMALL_WORDING.invalid, "drill diameter", &field);

    // From here members are filled as the fields arrive, in the file's unit until the conversion
    // at the end. An error further on leaves the record partly filled, so a caller that catches it
    // should not use the object.
    diameter = dia;
    x = reader.Number(POSITION_WORDING, "X");
    y = reader.Number(POSITION_WORDING, "Y");

    const bool v3 = aIdfVersion == IDF3::VERSION_3;

    // Version 2 has no plating field: the short circuit skips Keyword, so nothing is taken from
    // the line and the hole counts as plated. Otherwise index 0 is "PTH".
    plating = !v3 || reader.Keyword(V3_WORDING, "PLATING", {"PTH", "NPTH"}) == 0
                  ? IDF3::PLATING_PTH
                  : IDF3::PLATING_NPTH;

    // Version 3 writes the designator first, version 2 the hole type.
    const IDF3::WORDING& wording = v3 ? V3_WORDING : V2_WORDING;
    // Two separate statements keep the reads in the order of the line; the references then give
    // each text its role. "U1 PIN" in version 3 and "PIN U1" in version 2 both yield ref "U1" and
    // type "PIN".
    const std::string first = reader.Text(wording, v3 ? "REFDES" : "HOLE TYPE");
    const std::string second = reader.Text(wording, v3 ? "HOLE TYPE" : "REFDES");
    const std::string& ref = v3 ? first : second;
    const std::string& type = v3 ? second : first;

    // Text that is none of the three reserved words is taken as a component's designator. Only
    // that case writes refDes; the others leave it as it was until RefDesText is called.
    switch (IDF3::RECORD_READER::KeywordIndex(ref, {"BOARD", "NOREFDES", "PANEL"})) {
        case 0:
            refKind = IDF3::REF_BOARD;
            break;
        case 1:
            refKind = IDF3::REF_NOREFDES;
            break;
        case 2:
            refKind = IDF3::REF_PANEL;
            break;
        default:
            refKind = IDF3::REF_COMPONENT;
            refDes = ref;
    }

    // Must stay in the order of the keyword list below, whose index selects the entry: "MTG" gives
    // 2, hence HOLE_MTG. An unknown type gives a negative index and is kept as text, not refused.
    const IDF3::HOLE_KIND kinds[] = {IDF3::HOLE_PIN, IDF3::HOLE_VIA, IDF3::HOLE_MTG,
                                     IDF3::HOLE_TOOL};
    const int kind = IDF3::RECORD_READER::KeywordIndex(type, {"PIN", "VIA", "MTG", "TOOL"});
    holeKind = kind < 0 ? IDF3::HOLE_OTHER : kinds[kind];

    if (kind < 0) holeType = type;

    // Stands for version 2, which has no owner field.
    owner = IDF3::OWNER_UNOWNED;

    if (v3) {
        field = reader.Text(V3_WORDING, "OWNER");

        if (!IDF3::ParseOwner(field, owner))
            reader.Fault(V3_WORDING, INVALID_OWNER, "OWNER", &field);
    }

    // Converted last, since the size limits apply to the file's own unit.
    diameter = reader.Millimetres(diameter, aBoardUnit, aIdfVersion);
    x = reader.Millimetres(x, aBoardUnit, aIdfVersion);
    y = reader.Millimetres(y, aBoardUnit, aIdfVersion);
    return true;
}

// Not const, because it rewrites refDes for the reserved kinds; a designator stored earlier is
// lost if refKind has since changed to one of them.
std::string IDF_DRILL_DATA::RefDesText() {
    switch (refKind) {
        case IDF3::REF_BOARD:
            refDes = "BOARD";
            break;
        case IDF3::REF_PANEL:
            refDes = "PANEL";
            break;
        case IDF3::REF_COMPONENT:
            break;
        default:
            refDes = "NOREFDES";
            break;
    }

    return refDes;
}
