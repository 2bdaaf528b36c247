#pragma once

// The text of one loop's records, in the library's own format or in the stricter one tracelift
// writes: one writer, so that everything that writes a loop writes it by the same rules.

#include <cstddef>
#include <string>

#include "idf_common.h"

namespace IDF3 {

// Loop records close on a point this near (mm) to the loop's first point.
constexpr double LOOP_CLOSURE_TOLERANCE = 1e-5;

// How loop records are written. The defaults are the library's own format.
struct LOOP_FORMAT {
    // Lengths in thou, else in millimetres.
    bool thou = false;
    // The loop's lengths are inches (a drawing without a unit) rather than millimetres.
    bool inchLengths = false;
    // Millimetre decimals of the first two records, and of the others.
    int leadDecimals = 5;
    int decimals = 5;
    // Thou as whole numbers truncated toward zero, else with one decimal.
    bool wholeThou = false;
    // The fewest decimals of an arc's sweep; more where these would read back as a line.
    int sweepDecimals = 3;
    // A value that rounds to zero keeps its minus sign ("-0.00000"), as a stream writes it.
    bool negativeZero = true;
    // For a section of one loop: points that meet at the written precision are merged, and a
    // loop that comes back to its first point early is cut there, keeping the part of larger
    // area, whose winding then gives the label. Otherwise such a loop is refused.
    bool fitToPrecision = false;
};

enum class LOOP_FAULT {
    NONE,
    // A point other than the closing one meets the first point at the written precision.
    MEETS_START,
    // Fitted to the written precision, nothing with an area is left.
    NO_AREA
};

struct LOOP_TEXT {
    // The records, one per line; empty on a fault.
    std::string text;
    LOOP_FAULT fault = LOOP_FAULT::NONE;
    // For MEETS_START: the point, in the loop's own lengths.
    IDF_COORD meeting;
    // The loop was cut where it came back to its first point early.
    bool cut = false;
};

// aLoop (one full circle, or two or more segments) as records labelled aLabel, written the
// other way round for aReverse. The loop's last point is first made equal to its first, and
// the closing record names the first point as its text reads back, so the loop closes exactly.
LOOP_TEXT LoopText(IDF_OUTLINE& aLoop, std::size_t aLabel, bool aReverse,
                   const LOOP_FORMAT& aFormat);

}  // namespace IDF3
