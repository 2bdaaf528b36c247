// The prisms of the placed component outlines and of the other outlines, one writing step
// each, apart from the slab.

#include <wx/log.h>

#include <cmath>
#include <string>
#include <utility>

#include "idf_parser.h"
#include "slabforge.h"
#include "vrml_layer.h"

namespace {

// Outlines thinner than this count as zero-height for -z.
constexpr double MIN_HEIGHT = 1e-8;

// Loops enclosing less than this (square output units, twice over) enclose nothing.
constexpr double MIN_AREA = 1e-12;

// A zero-height outline (test points, fiducials) is drawn as a red marker this tall (mm), in
// both forms, so that it is neither lost nor drawn differently by -k.
constexpr double MARKER_HEIGHT = 5.0;
constexpr int MARKER_COLOR = 1;

// The layer's bound for a coordinate, for the placement a compact shape writes itself.
constexpr double MAX_POSITION = 1e12;

// Why a placement cannot be written (a compact Transform would carry an infinite or huge
// number), or nullptr.
const char* PlacementProblem(double aX, double aY, double aOffsetZ, double aAngle) {
    if (!std::isfinite(aAngle)) return "its rotation is not a finite number";
    if (!(std::fabs(aX) <= MAX_POSITION) || !(std::fabs(aY) <= MAX_POSITION))
        return "its position is out of range";
    if (!(std::fabs(aOffsetZ) <= MAX_THICKNESS)) return "its z offset is out of range";
    return nullptr;
}

// The layer, the outline table and the colour cycle of one writing step.
struct SHAPE_STEP {
    VRML_LAYER layer;
    OUTLINE_TABLE table;
    int colorCounter = 2;
    double scale = 1.0;
    double halfThickness = 0.0;  // unscaled
    int precision = 5;

    explicit SHAPE_STEP(const IDF3_BOARD& aBoard) {
        scale = aBoard.GetUserScale();
        halfThickness = aBoard.GetBoardThickness() * 0.5;
        precision = aBoard.GetUserPrecision();

        int maxSeg = 0;
        double minLen = 0.0;
        double maxLen = 0.0;
        layer.GetArcLimits(maxSeg, minLen, maxLen);
        layer.SetArcLimits(maxSeg, minLen * scale, maxLen * scale);
        layer.SetMergeDistance(WrittenResolution(precision));
    }

    // Contour 0 is the solid, every later one a hole, whatever their order in the file. False,
    // with the reason in aWhy, when the loops make no solid.
    bool Tesselate(std::string& aWhy) {
        layer.EnsureWinding(0, false);
        for (int i = layer.GetContourCount() - 1; i > 0; --i) layer.EnsureWinding(i, true);
        if (layer.Tesselate(nullptr, false)) return true;

        aWhy = layer.GetError();
        if (layer.GetVertexCount() < 3) {
            aWhy = "fewer than 3 vertices";
        } else {
            bool area = false;
            for (int i = 0; i < layer.GetContourCount(); ++i)
                area = area || std::fabs(layer.GetContourArea(i)) > MIN_AREA;
            if (!area) aWhy = "no area";
        }
        return false;
    }

    // Prisms at the board's precision.
    SHAPE_OPTIONS Options(bool aCompact) const {
        SHAPE_OPTIONS options;
        options.precision = precision;
        options.compact = aCompact;
        return options;
    }

    // Scaled heights, lower one second.
    void ScaleHeights(double& aTop, double& aBottom) const {
        aTop *= scale;
        aBottom *= scale;
        if (aBottom > aTop) std::swap(aTop, aBottom);
    }
};

// Where a component sits: its placement, or the origin when it has none.
struct PLACEMENT {
    double x = 0.0;
    double y = 0.0;
    double angle = 0.0;
    bool bottom = false;

    explicit PLACEMENT(const IDF3_COMPONENT& aComp) {
        // Without a position the getter gives 0, 0, 0 on no side.
        IDF3::LAYER_KIND side = IDF3::LAYER_INVALID;
        aComp.GetPosition(x, y, angle, side);
        bottom = side == IDF3::LAYER_BOTTOM;
    }
};

enum class SHAPE_RESULT { SKIPPED, WRITTEN, FAILED };

// The height an outline of aThickness is drawn with: the marker's where it has none (aMarker).
// False where -z hides such outlines.
bool DrawnHeight(double aThickness, double& aHeight, bool& aMarker) {
    aMarker = aThickness < MIN_HEIGHT;

    if (aMarker && hideZeroHeight) return false;

    aHeight = aMarker ? MARKER_HEIGHT : aThickness;
    return true;
}

// Heights of a component prism: above the board on the top side, below it on the bottom side;
// compact ones are drawn on the top side and turned over by their placement.
void ComponentHeights(const SHAPE_STEP& aStep, double aOffsetZ, double aHeight, bool aBottom,
                      bool aCompact, double& aTop, double& aBot) {
    const double t = aStep.halfThickness;
    if (aCompact) {
        aBot = t;
        aTop = t + aHeight;
    } else if (!aBottom) {
        aBot = aOffsetZ + t;
        aTop = aBot + aHeight;
    } else {
        aTop = -t - aOffsetZ;
        aBot = aTop - aHeight;
    }
    aStep.ScaleHeights(aTop, aBot);
}

// One placed outline of aComp as a prism; the layer is left empty for the next one.
SHAPE_RESULT WritePlacedOutline(SHAPE_STEP& aStep, const IDF3_COMPONENT& aComp,
                                const PLACEMENT& aPlace, const IDF3_COMP_OUTLINE_DATA* aData,
                                bool aCompact, std::ostream& aOut, SCENE_SUMMARY* aSummary) {
    IDF3_COMP_OUTLINE* outline = aData ? aData->GetCompOutline() : nullptr;
    bool marker = false;
    double h = 0.0;
    if (!outline || !DrawnHeight(outline->GetThickness(), h, marker)) {
        aStep.layer.Clear();
        return SHAPE_RESULT::SKIPPED;
    }
    const double s = aStep.scale;

    double ox = 0.0;
    double oy = 0.0;
    double oz = 0.0;
    double oa = 0.0;
    aData->GetOffsets(ox, oy, oz, oa);
    const double X = aPlace.x + ox;
    const double Y = aPlace.y + oy;
    const std::string& uid = outline->GetOutlineUID();

    const char* problem = PlacementProblem(X, Y, oz, aPlace.angle + oa);
    if (!problem && h > MAX_THICKNESS) problem = "its height is beyond 1000000 mm";
    if (problem) {
        wxLogMessage("Cannot place outline '%s' of component '%s': %s; it is not written",
                     TextForLog(uid), TextForLog(aComp.GetRefDes()), problem);
        aStep.layer.Clear();
        return SHAPE_RESULT::FAILED;
    }
    // Whole turns change nothing but the size of the number written.
    const double A = std::fmod(aPlace.angle + oa, 360.0);

    OUTLINE_OBJECT* obj = GetColor(aStep.table, aStep.colorCounter, uid);
    const bool reuse = aCompact && obj->defined;

    std::string why;
    bool converted = true;
    if (aCompact) {
        if (!obj->defined)
            converted =
                PopulateVRML(aStep.layer, outline->GetLoops(), false, s, 0.0, 0.0, 0.0, &why);
        obj->tx = X * s;
        obj->ty = Y * s;
        obj->tz = oz * s;
        obj->rotation = A * M_PI / 180.0;
    } else {
        converted = PopulateVRML(aStep.layer, outline->GetLoops(), aPlace.bottom, s, X, Y, A, &why);
    }

    if (converted && !reuse) converted = aStep.Tesselate(why);

    // One unusable library outline must not take every later component with it, nor leave an
    // empty shape behind.
    if (!converted) {
        wxLogMessage("Cannot convert outline '%s' of component '%s' (%s); it is not written",
                     TextForLog(uid), TextForLog(aComp.GetRefDes()), TextForLog(why));
        aStep.layer.Clear();
        return SHAPE_RESULT::FAILED;
    }

    double top;
    double bot;
    ComponentHeights(aStep, oz, h, aPlace.bottom, aCompact, top, bot);

    obj->bottomSide = aPlace.bottom;
    if (marker) obj->colorIndex = MARKER_COLOR;

    WriteTriangles(aOut, obj, &aStep.layer, top, bot, aStep.Options(aCompact));
    aStep.layer.Clear();
    if (aSummary && outline->IsPlaceholder()) ++aSummary->placeholders;
    return SHAPE_RESULT::WRITTEN;
}

}  // namespace

bool MakeComponentShapes(const IDF3_BOARD& aBoard, std::ostream& aOut, bool aCompact,
                         SCENE_SUMMARY* aSummary) {
    SHAPE_STEP step(aBoard);
    bool allConverted = true;

    for (const auto& entry : aBoard.GetComponents()) {
        const IDF3_COMPONENT& comp = *entry.second;
        const PLACEMENT place(comp);
        bool shown = false;

        for (const std::unique_ptr<IDF3_COMP_OUTLINE_DATA>& data : comp.GetPlacedOutlines()) {
            SHAPE_RESULT result =
                WritePlacedOutline(step, comp, place, data.get(), aCompact, aOut, aSummary);
            if (result == SHAPE_RESULT::FAILED) allConverted = false;
            if (result == SHAPE_RESULT::WRITTEN) shown = true;
        }

        if (aSummary && shown) ++aSummary->components;
    }

    return allConverted;
}

bool MakeOtherShapes(const IDF3_BOARD& aBoard, std::ostream& aOut, SCENE_SUMMARY* aSummary) {
    SHAPE_STEP step(aBoard);
    const double s = step.scale;
    const double t = step.halfThickness;
    bool allConverted = true;

    for (const auto& entry : aBoard.GetOtherOutlines()) {
        const OTHER_OUTLINE* other = entry.second.get();

        bool marker = false;
        double h = 0.0;
        if (!DrawnHeight(other->GetThickness(), h, marker)) {
            step.layer.Clear();
            continue;
        }

        if (h > MAX_THICKNESS) {
            wxLogMessage(
                "Cannot convert other outline '%s': its thickness is beyond 1000000 mm; it is "
                "not written",
                TextForLog(other->GetOutlineIdentifier()));
            allConverted = false;
            step.layer.Clear();
            continue;
        }

        OUTLINE_OBJECT* obj =
            GetColor(step.table, step.colorCounter, other->GetOutlineIdentifier());

        // The loops are in board coordinates already: no mirroring, no placement.
        std::string why;
        if (!PopulateVRML(step.layer, other->GetLoops(), false, s, 0.0, 0.0, 0.0, &why) ||
            !step.Tesselate(why)) {
            wxLogMessage("Cannot convert other outline '%s' (%s); it is not written",
                         TextForLog(other->GetOutlineIdentifier()), TextForLog(why));
            allConverted = false;
            step.layer.Clear();
            continue;
        }

        const bool bottom = other->GetSide() == IDF3::LAYER_BOTTOM;
        double top;
        double bot;
        if (bottom) {
            top = -t;
            bot = -t - h;
        } else {
            bot = t;
            top = t + h;
        }
        step.ScaleHeights(top, bot);
        obj->bottomSide = bottom;
        if (marker) obj->colorIndex = MARKER_COLOR;

        WriteTriangles(aOut, obj, &step.layer, top, bot, step.Options(false));
        step.layer.Clear();
        if (aSummary) ++aSummary->others;
    }

    return allConverted;
}
