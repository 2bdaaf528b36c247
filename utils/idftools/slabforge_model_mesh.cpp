// The shapes of the scene as tessellated layers, made the same way for every writer: the
// loops placed into contours, the windings set, the layer tessellated.

#include "slabforge_model_mesh.h"

#include <wx/log.h>

#include <cmath>
#include <string>

#include "slabforge.h"
#include "slabforge_model.h"
#include "vrml_layer.h"

void PrepareLayer(const SCENE_MODEL& aScene, VRML_LAYER& aLayer) {
    const double s = aScene.scale;
    int maxSeg = 0;
    double minLen = 0.0;
    double maxLen = 0.0;
    aLayer.GetArcLimits(maxSeg, minLen, maxLen);
    aLayer.SetArcLimits(maxSeg, minLen * s, maxLen * s);
    aLayer.SetMergeDistance(WrittenResolution(aScene.precision));
    aLayer.SetOptions(aScene.layers);
}

namespace {

// Loops enclosing less than this (square output units, twice over) enclose nothing.
constexpr double MIN_AREA = 1e-12;

// Contour 0 is the solid, every later one a hole, whatever their order in the file.
void SetWindings(VRML_LAYER& aLayer) {
    aLayer.EnsureWinding(0, false);
    for (int i = aLayer.GetContourCount() - 1; i > 0; --i) aLayer.EnsureWinding(i, true);
}

}  // namespace

bool SlabHasOutline(const SCENE_MODEL& aScene) {
    if (aScene.slab.loops) return true;
    wxLogMessage("Cannot proceed; no board outline in IDF object");
    return false;
}

bool MeshSlab(const SCENE_MODEL& aScene, VRML_LAYER& aLayer, SCENE_SUMMARY* aSummary) {
    if (!SlabHasOutline(aScene)) return false;

    const double s = aScene.scale;

    if (!PopulateVRML(aLayer, *aScene.slab.loops, false, s, 0.0, 0.0, 0.0)) return false;

    SetWindings(aLayer);

    // Every hole goes through the board, plated or not; AddCircle makes them clockwise. A hole
    // the layer refuses is named rather than silently left out of the slab; one wholly off the
    // board is cut too, but changes nothing and is not counted.
    for (const SCENE_HOLE& hole : aScene.slab.holes) {
        if (aLayer.AddCircle(hole.x * s, hole.y * s, hole.diameter * s * 0.5, true, false)) {
            if (aSummary && hole.reachesBoard) ++aSummary->holes;
        } else {
            LogUncutHole(hole, aLayer.GetError());
        }
    }

    // The three passes take minutes on a large board: say why before they start.
    aLayer.SetFastPathNotice([](const std::string& aReason) {
        wxLogMessage("* large layer: %s; tessellating with the full passes", TextForLog(aReason));
    });

    if (!aLayer.Tesselate(nullptr, false)) wxLogMessage("%s", TextForLog(aLayer.GetError()));
    return true;
}

bool MeshLoops(const SCENE_MODEL& aScene, const SCENE_LOOPS& aLoops, bool aBottom, double aX,
               double aY, double aAngle, VRML_LAYER& aLayer, std::string* aWhy) {
    std::string why;
    if (!PopulateVRML(aLayer, aLoops, aBottom, aScene.scale, aX, aY, aAngle, &why)) {
        if (aWhy) *aWhy = why;
        return false;
    }
    SetWindings(aLayer);
    if (aLayer.Tesselate(nullptr, false)) return true;

    // Say what is wrong with the outline, not only what the tessellator met.
    why = aLayer.GetError();
    if (aLayer.GetVertexCount() < 3) {
        why = "fewer than 3 vertices";
    } else {
        bool area = false;
        for (int i = 0; i < aLayer.GetContourCount(); ++i)
            area = area || std::fabs(aLayer.GetContourArea(i)) > MIN_AREA;
        if (!area) why = "no area";
    }
    if (aWhy) *aWhy = why;
    return false;
}

bool MeshPlaced(const SCENE_MODEL& aScene, const SCENE_INSTANCE& aInst, VRML_LAYER& aLayer,
                std::string* aWhy) {
    const SCENE_LOOPS& loops = *aScene.prototypes[aInst.prototype].loops;
    return MeshLoops(aScene, loops, aInst.bottom, aInst.x, aInst.y, aInst.angle, aLayer, aWhy);
}

bool MeshOther(const SCENE_MODEL& aScene, const SCENE_OTHER& aOther, VRML_LAYER& aLayer,
               std::string* aWhy) {
    // No mirroring, no placement.
    return MeshLoops(aScene, *aOther.loops, false, 0.0, 0.0, 0.0, aLayer, aWhy);
}

void LogUnconvertedOutline(const SCENE_PROTOTYPE& aProto, const SCENE_INSTANCE& aInst,
                           const std::string& aWhy) {
    wxLogMessage("Cannot convert outline '%s' of component '%s' (%s); it is not written",
                 TextForLog(aProto.key), TextForLog(aInst.designator), TextForLog(aWhy));
}

void LogUncutHole(const SCENE_HOLE& aHole, const std::string& aWhy) {
    wxLogMessage("Cannot cut the drilled hole of diameter %g at (%g, %g)\n%s", aHole.diameter,
                 aHole.x, aHole.y, TextForLog(aWhy));
}

void LogUnwrittenPrism(const std::string& aObjectName, const std::string& aWhy) {
    wxLogMessage("Errors writing 3D vertices to %s\n%s", TextForLog(aObjectName), TextForLog(aWhy));
}

void LogUnconvertedOther(const SCENE_OTHER& aOther, const std::string& aWhy) {
    wxLogMessage("Cannot convert other outline '%s' (%s); it is not written",
                 TextForLog(aOther.identifier), TextForLog(aWhy));
}
