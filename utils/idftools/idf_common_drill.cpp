#include <istream>

#include "idf_common.h"
#include "idf_error.h"

namespace {

constexpr const char* METHOD = "IDF_DRILL_DATA::read";

// Reads a position field (X or Y) with its three checks.
double ReadPosition(const std::string& aLine, std::streampos aPos, int& aIndex, const char* aAxis) {
    std::string field;
    bool quoted = false;

    if (!IDF3::GetIDFString(aLine, field, quoted, aIndex))
        IDF_THROW(METHOD, "invalid IDF file\n* Violation of specification: missing ", aAxis,
                  " position for drilled hole");

    if (quoted)
        IDF_THROW(METHOD, "invalid IDF file\n* Violation of specification: ", aAxis,
                  " position in DRILLED HOLES section must not be in quotes");

    double value = 0.0;

    if (!IDF3::ParseNumber(field, value))
        IDF_THROW(METHOD, "invalid IDF file\n* Violation of specification: ", aAxis,
                  " position in DRILLED HOLES section is not numeric\n", IDF3::LineEcho(aLine),
                  IDF3::FilePosition(aPos));

    return value;
}

}  // namespace

bool IDF_DRILL_DATA::read(std::istream& aBoardFile, IDF3::UNIT_KIND aBoardUnit,
                          IDF3::READ_STAGE /* aBoardState */, IDF3::FILE_VERSION aIdfVersion) {
    std::string line;
    bool isComment = false;
    std::streampos pos;

    while (!IDF3::NextIDFLine(aBoardFile, line, isComment, pos) && aBoardFile.good()) {
    }

    if ((!aBoardFile.good() && !aBoardFile.eof()) || line.empty())
        IDF_THROW(METHOD, "problems reading board drilled holes");

    if (isComment)
        IDF_THROW(METHOD,
                  "invalid IDF file\n* Violation of specification: comment within a "
                  "section (DRILLED HOLES)");

    std::string field;
    bool quoted = false;
    int idx = 0;

    IDF3::GetIDFString(line, field, quoted, idx);

    if (quoted)
        IDF_THROW(METHOD,
                  "invalid IDF file\n* Violation of specification: drill diameter must "
                  "not be in quotes");

    if (IDF3::MatchToken(".END_DRILLED_HOLES", field)) return false;

    double dia = 0.0;

    if (!IDF3::ParseNumber(field, dia))
        IDF_THROW(METHOD,
                  "invalid IDF file\n* Violation of specification: drill diameter is not "
                  "numeric\n",
                  IDF3::LineEcho(line), IDF3::FilePosition(pos));

    // Limits are in the file's own unit, before conversion.
    if ((aBoardUnit == IDF3::UNIT_MM && dia < 0.001) ||
        (aBoardUnit == IDF3::UNIT_THOU && dia < 0.00039) ||
        (aBoardUnit == IDF3::UNIT_TNM && dia < 100.0))
        IDF_THROW(METHOD, "invalid IDF file\n", "* Invalid drill diameter (too small): '", field,
                  "'");

    diameter = dia;
    x = ReadPosition(line, pos, idx, "X");
    y = ReadPosition(line, pos, idx, "Y");

    const bool v3 = aIdfVersion == IDF3::VERSION_3;

    if (v3) {
        if (!IDF3::GetIDFString(line, field, quoted, idx))
            IDF_THROW(METHOD,
                      "invalid IDFv3 file\n* Violation of specification: missing PLATING "
                      "for drilled hole");

        if (IDF3::MatchToken("PTH", field))
            plating = IDF3::PLATING_PTH;
        else if (IDF3::MatchToken("NPTH", field))
            plating = IDF3::PLATING_NPTH;
        else
            IDF_THROW(METHOD, "invalid IDFv3 file\n",
                      "* Violation of specification: invalid PLATING type ('", field, "')");
    } else {
        plating = IDF3::PLATING_PTH;
    }

    std::string fieldA;
    std::string fieldB;

    if (!IDF3::GetIDFString(line, fieldA, quoted, idx)) {
        if (v3)
            IDF_THROW(METHOD,
                      "invalid IDFv3 file\n* Violation of specification: missing REFDES "
                      "for drilled hole");

        IDF_THROW(METHOD,
                  "invalid IDFv2 file\n* Violation of specification: missing HOLE TYPE "
                  "for drilled hole");
    }

    if (!IDF3::GetIDFString(line, fieldB, quoted, idx)) {
        if (v3)
            IDF_THROW(METHOD,
                      "invalid IDFv3 file\n* Violation of specification: missing HOLE "
                      "TYPE for drilled hole");

        IDF_THROW(METHOD,
                  "invalid IDFv2 file\n* Violation of specification: missing REFDES for "
                  "drilled hole");
    }

    const std::string& ref = v3 ? fieldA : fieldB;
    const std::string& type = v3 ? fieldB : fieldA;

    if (IDF3::MatchToken("BOARD", ref)) {
        refKind = IDF3::REF_BOARD;
    } else if (IDF3::MatchToken("NOREFDES", ref)) {
        refKind = IDF3::REF_NOREFDES;
    } else if (IDF3::MatchToken("PANEL", ref)) {
        refKind = IDF3::REF_PANEL;
    } else {
        refKind = IDF3::REF_COMPONENT;
        refDes = ref;
    }

    if (IDF3::MatchToken("PIN", type)) {
        holeKind = IDF3::HOLE_PIN;
    } else if (IDF3::MatchToken("VIA", type)) {
        holeKind = IDF3::HOLE_VIA;
    } else if (IDF3::MatchToken("MTG", type)) {
        holeKind = IDF3::HOLE_MTG;
    } else if (IDF3::MatchToken("TOOL", type)) {
        holeKind = IDF3::HOLE_TOOL;
    } else {
        holeKind = IDF3::HOLE_OTHER;
        holeType = type;
    }

    if (v3) {
        if (!IDF3::GetIDFString(line, field, quoted, idx))
            IDF_THROW(METHOD,
                      "invalid IDFv3 file\n* Violation of specification: missing OWNER "
                      "for drilled hole");

        if (!IDF3::ParseOwner(field, owner))
            IDF_THROW(METHOD, "invalid IDFv3 file\n",
                      "* Violation of specification: invalid OWNER for drilled hole ('", field,
                      "')");
    } else {
        owner = IDF3::OWNER_UNOWNED;
    }

    if (aBoardUnit == IDF3::UNIT_THOU) {
        diameter *= IDF3::THOU_TO_MM;
        x *= IDF3::THOU_TO_MM;
        y *= IDF3::THOU_TO_MM;
    } else if (aBoardUnit == IDF3::UNIT_TNM && !v3) {
        diameter *= IDF3::TNM_TO_MM;
        x *= IDF3::TNM_TO_MM;
        y *= IDF3::TNM_TO_MM;
    } else if (aBoardUnit != IDF3::UNIT_MM) {
        IDF_THROW(METHOD, "\n* BUG: invalid UNIT type: ", static_cast<int>(aBoardUnit));
    }

    return true;
}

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
