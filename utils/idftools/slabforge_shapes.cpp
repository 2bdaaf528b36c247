// The VRML prisms of the placed component outlines and of the other outlines, one writing
// step each, apart from the slab. The scene says what is drawn; the VRML form (one object per
// outline key, DEF once and USE after, a half turn for the bottom side) is decided here.

#include <wx/log.h>

#include <cmath>
#include <string>
#include <utility>

#include "idf_parser.h"
#include "plane_geometry.h"
#include "slabforge.h"
#include "slabforge_model.h"
#include "slabforge_model_mesh.h"
#include "slabforge_scene.h"
#include "vrml_layer.h"

namespace {

constexpr int MARKER_COLOR = 1;

// The layer, the outline table and the colour cycle of one writing step.
struct SHAPE_STEP {
    VRML_LAYER layer;
    OUTLINE_TABLE table;
    int colorCounter = 2;
    const SCENE_MODEL& scene;

    explicit SHAPE_STEP(const SCENE_MODEL& aScene) : scene(aScene) { PrepareLayer(aScene, layer); }

    // Prisms at the board's precision.
    SHAPE_OPTIONS Options(bool aCompact) const {
        SHAPE_OPTIONS options;
        options.precision = scene.precision;
        options.compact = aCompact;
        return options;
    }

    // Scaled heights, lower one second.
    void ScaleHeights(double& aTop, double& aBottom) const {
        aTop *= scene.scale;
        aBottom *= scene.scale;
        if (aBottom > aTop) std::swap(aTop, aBottom);
    }
};

// One placed outline as a prism; the layer is left empty for the next one. False when its
// loops could not be made into contours.
bool WritePlacedOutline(SHAPE_STEP& aStep, const SCENE_INSTANCE& aInst, bool aCompact,
                        std::ostream& aOut, SCENE_SUMMARY* aSummary) {
    const SCENE_MODEL& scene = aStep.scene;
    const SCENE_PROTOTYPE& proto = scene.prototypes[aInst.prototype];
    const double s = scene.scale;

    OUTLINE_OBJECT* obj = GetColor(aStep.table, aStep.colorCounter, proto.key);
    const bool reuse = aCompact && obj->defined;

    std::string why;
    bool populated = true;
    double top;
    double bot;
    if (aCompact) {
        // One object for both sides: drawn on the top side, turned over by its placement.
        if (!reuse)
            populated = MeshLoops(scene, *proto.loops, false, 0.0, 0.0, 0.0, aStep.layer, &why);
        obj->tx = aInst.x * s;
        obj->ty = aInst.y * s;
        obj->tz = aInst.zOffset * s;
        obj->rotation = plane::DegreesToRadians(aInst.angle);
        bot = scene.halfThickness;
        top = bot + aInst.height;
    } else {
        populated = MeshPlaced(scene, aInst, aStep.layer, &why);
        InstanceHeights(scene, aInst, bot, top);
    }

    // One unusable library outline must not take every later component with it, nor leave an
    // empty shape behind.
    if (!populated) {
        LogUnconvertedOutline(proto, aInst, why);
        aStep.layer.Clear();
        return false;
    }

    aStep.ScaleHeights(top, bot);
    obj->bottomSide = aInst.bottom;
    if (proto.marker) obj->colorIndex = MARKER_COLOR;

    WriteTriangles(aOut, obj, &aStep.layer, top, bot, aStep.Options(aCompact));
    aStep.layer.Clear();
    if (aSummary && proto.placeholder) ++aSummary->placeholders;
    return true;
}

}  // namespace

bool WriteVrmlComponents(const SCENE_MODEL& aScene, std::ostream& aOut, bool aCompact,
                         SCENE_SUMMARY* aSummary) {
    SHAPE_STEP step(aScene);
    bool allConverted = true;

    const std::vector<SCENE_INSTANCE>& instances = aScene.instances;
    for (std::size_t i = 0; i < instances.size();) {
        // The placed outlines of one component follow each other.
        bool shown = false;
        std::size_t end = i;
        while (end < instances.size() && instances[end].designator == instances[i].designator) {
            if (WritePlacedOutline(step, instances[end], aCompact, aOut, aSummary))
                shown = true;
            else
                allConverted = false;
            ++end;
        }
        if (aSummary && shown) ++aSummary->components;
        i = end;
    }

    return allConverted;
}

bool WriteVrmlOthers(const SCENE_MODEL& aScene, std::ostream& aOut, SCENE_SUMMARY* aSummary) {
    SHAPE_STEP step(aScene);
    bool allConverted = true;

    for (const SCENE_OTHER& other : aScene.others) {
        OUTLINE_OBJECT* obj = GetColor(step.table, step.colorCounter, other.identifier);

        std::string why;
        if (!MeshOther(aScene, other, step.layer, &why)) {
            LogUnconvertedOther(other, why);
            allConverted = false;
            step.layer.Clear();
            continue;
        }

        double top;
        double bot;
        OtherHeights(aScene, other, bot, top);
        step.ScaleHeights(top, bot);
        obj->bottomSide = other.bottom;
        if (other.marker) obj->colorIndex = MARKER_COLOR;

        WriteTriangles(aOut, obj, &step.layer, top, bot, step.Options(false));
        step.layer.Clear();
        if (aSummary) ++aSummary->others;
    }

    return allConverted;
}

bool MakeComponentShapes(const IDF3_BOARD& aBoard, std::ostream& aOut, bool aCompact,
                         SCENE_SUMMARY* aSummary) {
    return WriteVrmlComponents(BuildSceneModel(aBoard, hideZeroHeight), aOut, aCompact, aSummary);
}

bool MakeOtherShapes(const IDF3_BOARD& aBoard, std::ostream& aOut, SCENE_SUMMARY* aSummary) {
    return WriteVrmlOthers(BuildSceneModel(aBoard, hideZeroHeight), aOut, aSummary);
}
