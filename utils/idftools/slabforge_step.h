#pragma once

// The board as a STEP assembly (ISO 10303-21, AP214, millimetres): exact solids made with Open
// CASCADE from the outline loops, one part per library outline and side, placed as instances.

#include <cstddef>
#include <iosfwd>
#include <string>

class IDF3_BOARD;

// What the STEP file holds and what it leaves out, for the closing line.
struct STEP_SUMMARY {
    std::size_t components = 0;    // components with at least one solid
    std::size_t others = 0;        // other outlines written as solids
    std::size_t holes = 0;         // drilled-hole records of the board and its components
    std::size_t zeroHeight = 0;    // outlines without height, not in the file
    std::size_t placeholders = 0;  // placements of the placeholder outline, not in the file
    std::size_t failed = 0;        // shapes that could not be made (each one logged)
};

struct STEP_OPTIONS {
    std::string productName;  // the root product, named after the board
    std::string fileName;     // the file's name, for its header
    bool compact = true;      // one part per library outline and side; false: one per placement
};

// Builds the assembly of aBoard at its user scale and writes the STEP text to aOut. A shape that
// cannot be made is logged and left out; false when the file itself cannot be made.
bool WriteStepAssembly(const IDF3_BOARD& aBoard, const STEP_OPTIONS& aOptions, std::ostream& aOut,
                       STEP_SUMMARY& aSummary);

// The run's closing line for a STEP file.
void LogStepSummary(const STEP_SUMMARY& aSummary);
