#pragma once

// The note record of a board (IDF version 3 only), and the reader of one record.

#include <iosfwd>
#include <string>

#include "idf_helpers.h"

// One record of a .NOTES section (IDF version 3 only). A plain value.
struct IDF_NOTE {
    std::string text;  // without its quotes
    double x = 0.0;    // anchor, millimetres once read
    double y = 0.0;
    double height = 0.0;
    double length = 0.0;

    // Reads one record; false at ".END_NOTES" (the note is then unchanged). Every violation
    // sets aBoardState to STAGE_INVALID and raises IDF_ERROR.
    bool readNote(std::istream& aBoardFile, IDF3::READ_STAGE& aBoardState,
                  IDF3::UNIT_KIND aBoardUnit);

    const std::string& GetText() const { return text; }
    double GetX() const { return x; }
    double GetY() const { return y; }
    double GetHeight() const { return height; }
    double GetLength() const { return length; }
};
