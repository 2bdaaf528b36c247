#pragma once

// The drilled-hole record of a board: its kinds, and the reader of one record.

#include <iosfwd>
#include <string>

#include "idf_helpers.h"

namespace IDF3 {

enum PLATING_KIND : int { PLATING_PTH = 0, PLATING_NPTH };

enum HOLE_REF_KIND : int { REF_BOARD = 0, REF_NOREFDES, REF_PANEL, REF_COMPONENT };

enum HOLE_KIND : int { HOLE_PIN = 0, HOLE_VIA, HOLE_MTG, HOLE_TOOL, HOLE_OTHER };

}  // namespace IDF3

// One record of a .DRILLED_HOLES section. A plain value, copied whole by the section reader.
struct IDF_DRILL_DATA {
    double diameter = 0.0;  // millimetres once read
    double x = 0.0;
    double y = 0.0;
    IDF3::PLATING_KIND plating = IDF3::PLATING_NPTH;
    IDF3::HOLE_REF_KIND refKind = IDF3::REF_NOREFDES;
    IDF3::HOLE_KIND holeKind = IDF3::HOLE_MTG;
    std::string refDes;    // as written; meaningful for REF_COMPONENT
    std::string holeType;  // as written; meaningful for HOLE_OTHER
    IDF3::OWNER_KIND owner = IDF3::OWNER_UNOWNED;

    // Reads one record; false at ".END_DRILLED_HOLES" (the object is then unchanged). Every
    // violation raises IDF_ERROR, with the line and its position. aBoardState is accepted and
    // not used.
    bool read(std::istream& aBoardFile, IDF3::UNIT_KIND aBoardUnit, IDF3::READ_STAGE aBoardState,
              IDF3::FILE_VERSION aIdfVersion);

    double GetDiameter() const { return diameter; }
    double GetX() const { return x; }
    double GetY() const { return y; }
    IDF3::PLATING_KIND GetPlating() const { return plating; }
    IDF3::HOLE_REF_KIND GetRefKind() const { return refKind; }
    IDF3::HOLE_KIND GetHoleKind() const { return holeKind; }
    const std::string& GetHoleType() const { return holeType; }
    IDF3::OWNER_KIND GetOwner() const { return owner; }

    // "BOARD", "PANEL", the designator for REF_COMPONENT, else "NOREFDES"; for every kind but
    // REF_COMPONENT the text is also stored in refDes so field and kind agree.
    std::string RefDesText();
};
