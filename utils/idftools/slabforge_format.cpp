// Extension -> format -> writer: adding a format means a line in each of the three.

#include "slabforge_format.h"

#include <ostream>

#include "idf_helpers.h"
#include "slabforge.h"
#include "slabforge_gltf.h"
#include "slabforge_model.h"

bool FormatForExtension(const std::string& aExtension, OUTPUT_FORMAT& aFormat) {
    if (IDF3::MatchToken("WRL", aExtension)) {
        aFormat = OUTPUT_FORMAT::VRML;
        return true;
    }
    if (IDF3::MatchToken("GLB", aExtension)) {
        aFormat = OUTPUT_FORMAT::GLB;
        return true;
    }
    return false;
}

std::string KnownExtensionsText() {
    return ".wrl or .glb";
}

std::string TemporaryName(OUTPUT_FORMAT aFormat) {
    switch (aFormat) {
        case OUTPUT_FORMAT::GLB:
            return ".slabforge.glb";
        case OUTPUT_FORMAT::VRML:
            break;
    }
    return ".slabforge.wrl";
}

bool WriteScene(OUTPUT_FORMAT aFormat, const SCENE_MODEL& aScene, const WRITE_OPTIONS& aOptions,
                std::ostream& aOut, SCENE_SUMMARY& aSummary) {
    switch (aFormat) {
        case OUTPUT_FORMAT::GLB:
            return WriteGlbScene(aScene, aOptions, aOut, aSummary);
        case OUTPUT_FORMAT::VRML:
            break;
    }
    return WriteVrmlScene(aScene, aOptions.compact, aOut, aSummary);
}
