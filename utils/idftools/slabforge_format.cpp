// Extension -> format -> writer: adding a format means a line in each of the three.

#include "slabforge_format.h"

#include <ostream>

#include "idf_helpers.h"
#include "slabforge.h"
#include "slabforge_gltf.h"
#include "slabforge_model.h"
#include "slabforge_scene.h"
#include "slabforge_step.h"

bool FormatForExtension(const std::string& aExtension, OUTPUT_FORMAT& aFormat) {
    if (IDF3::MatchToken("WRL", aExtension)) {
        aFormat = OUTPUT_FORMAT::VRML;
        return true;
    }
    if (IDF3::MatchToken("GLB", aExtension)) {
        aFormat = OUTPUT_FORMAT::GLB;
        return true;
    }
    if (IDF3::MatchToken("STEP", aExtension) || IDF3::MatchToken("STP", aExtension)) {
        aFormat = OUTPUT_FORMAT::STEP;
        return true;
    }
    return false;
}

std::string KnownExtensionsText() {
    return ".wrl, .glb, .step or .stp";
}

std::string TemporaryName(OUTPUT_FORMAT aFormat) {
    switch (aFormat) {
        case OUTPUT_FORMAT::GLB:
            return ".slabforge.glb";
        case OUTPUT_FORMAT::STEP:
            return ".slabforge.step";
        case OUTPUT_FORMAT::VRML:
            break;
    }
    return ".slabforge.wrl";
}

bool WriteScene(OUTPUT_FORMAT aFormat, const SCENE_MODEL& aScene, const WRITE_OPTIONS& aOptions,
                std::ostream& aOut, SCENE_SUMMARY& aSummary) {
    // -m: the VRML writer lists each object as GetColor names it; for the others the scene
    // lists the same names first.
    if (showObjectMap && aFormat != OUTPUT_FORMAT::VRML) PrintObjectMap(aScene);
    switch (aFormat) {
        case OUTPUT_FORMAT::GLB:
            return WriteGlbScene(aScene, aOptions, aOut, aSummary);
        case OUTPUT_FORMAT::STEP:
            return WriteStepScene(aScene, aOptions, aOut, aSummary);
        case OUTPUT_FORMAT::VRML:
            break;
    }
    return WriteVrmlScene(aScene, aOptions, aOut, aSummary);
}
