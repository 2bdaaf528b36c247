#pragma once

// The output formats of the converter, chosen by the output file's extension, and the one
// place that hands the scene to the writer of a format.

#include <iosfwd>
#include <string>

struct SCENE_MODEL;
struct SCENE_SUMMARY;

enum class OUTPUT_FORMAT { VRML, GLB, STEP };

// The format an extension (without its dot, any letter case) names; false for any other.
bool FormatForExtension(const std::string& aExtension, OUTPUT_FORMAT& aFormat);

// The extensions the command line accepts, for its messages: ".wrl, .glb, .step or .stp".
std::string KnownExtensionsText();

// The name of the temporary file in the target's directory where the target's own name
// leaves no room for a suffix.
std::string TemporaryName(OUTPUT_FORMAT aFormat);

// How a writer draws the scene.
struct WRITE_OPTIONS {
    bool compact = true;   // shared shapes (VRML DEF/USE, one glTF mesh per outline)
    std::string rootName;  // the file's root: the board file's name
};

// Writes the whole scene in aFormat; false when the stream failed. Shapes that cannot be
// made are logged by the writer and left out, as in every format.
bool WriteScene(OUTPUT_FORMAT aFormat, const SCENE_MODEL& aScene, const WRITE_OPTIONS& aOptions,
                std::ostream& aOut, SCENE_SUMMARY& aSummary);
