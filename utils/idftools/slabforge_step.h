#pragma once

// The scene as a STEP assembly (ISO 10303-21, AP214, millimetres times the user's scale): exact
// solids made with Open CASCADE from the scene's loops. A root product named after the board;
// the board as a part ("board"); one part per library outline and side, placed once per
// component as an instance named by its designator (compact), or a part per placement; the
// other outlines as parts named by their identifiers; the scene's colours.

#include <iosfwd>
#include <string>

struct SCENE_MODEL;
struct SCENE_SUMMARY;
struct WRITE_OPTIONS;

// Where the time of a STEP file goes, for the bench.
struct STEP_TIMES {
    double solids = 0.0;  // seconds: our solids and the XCAF document
    double write = 0.0;   // seconds: Open CASCADE's transfer to STEP entities and the text
};

// Zero-height outlines and placeholders are left out and counted in aSummary's leftOut text;
// a shape that cannot be made is logged and left out. False (and aOut failed) when the file
// cannot be made. aTimes, when given, receives the seconds of the two stages.
bool WriteStepScene(const SCENE_MODEL& aScene, const WRITE_OPTIONS& aOptions, std::ostream& aOut,
                    SCENE_SUMMARY& aSummary, STEP_TIMES* aTimes = nullptr);

// The root product's name for a board file name: the name without its extension.
std::string StepProductName(const std::string& aBoardFileName);
