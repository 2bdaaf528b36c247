#include <wx/log.h>

#include <cmath>
#include <utility>

#include "idf_parser.h"
#include "slabforge.h"
#include "vrml_layer.h"

namespace {

// Outlines thinner than this count as zero-height for -z.
constexpr double MIN_HEIGHT = 1e-8;

// A zero-height outline (test points, fiducials) is drawn as a red marker this tall (mm), in
// both forms, so that it is neither lost nor drawn differently by -k.
constexpr double MARKER_HEIGHT = 5.0;
constexpr int MARKER_COLOR = 1;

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
    }

    // Contour 0 is the solid, every later one a hole, whatever their order in the file.
    void Tesselate() {
        layer.EnsureWinding(0, false);
        for (int i = layer.GetContourCount() - 1; i > 0; --i) layer.EnsureWinding(i, true);
        if (!layer.Tesselate(nullptr, false)) wxLogMessage("%s", TextForLog(layer.GetError()));
    }

    // Scaled heights, lower one second.
    void ScaleHeights(double& aTop, double& aBottom) const {
        aTop *= scale;
        aBottom *= scale;
        if (aBottom > aTop) std::swap(aTop, aBottom);
    }
};

}  // namespace

bool MakeComponentShapes(const IDF3_BOARD& aBoard, std::ostream& aOut, bool aCompact,
                         SCENE_SUMMARY* aSummary) {
    SHAPE_STEP step(aBoard);
    const double s = step.scale;
    const double t = step.halfThickness;
    bool allConverted = true;

    for (const auto& entry : aBoard.GetComponents()) {
        const IDF3_COMPONENT* comp = entry.second.get();

        double x = 0.0;
        double y = 0.0;
        double angle = 0.0;
        IDF3::LAYER_KIND side = IDF3::LAYER_INVALID;
        if (!comp->GetPosition(x, y, angle, side)) {
            x = 0.0;
            y = 0.0;
            angle = 0.0;
            side = IDF3::LAYER_INVALID;
        }
        const bool bottom = side == IDF3::LAYER_BOTTOM;
        bool shown = false;

        for (const std::unique_ptr<IDF3_COMP_OUTLINE_DATA>& data : comp->GetPlacedOutlines()) {
            IDF3_COMP_OUTLINE* outline = data ? data->GetCompOutline() : nullptr;
            if (!outline) {
                step.layer.Clear();
                continue;
            }

            const bool marker = outline->GetThickness() < MIN_HEIGHT;
            if (marker && hideZeroHeight) {
                step.layer.Clear();
                continue;
            }
            const double h = marker ? MARKER_HEIGHT : outline->GetThickness();

            double ox = 0.0;
            double oy = 0.0;
            double oz = 0.0;
            double oa = 0.0;
            data->GetOffsets(ox, oy, oz, oa);
            const double X = x + ox;
            const double Y = y + oy;
            const double A = angle + oa;

            const std::string& uid = outline->GetOutlineUID();
            OUTLINE_OBJECT* obj = GetColor(step.table, step.colorCounter, uid);
            const bool reuse = aCompact && obj->defined;

            bool populated = true;
            if (aCompact) {
                if (!obj->defined)
                    populated =
                        PopulateVRML(step.layer, outline->GetLoops(), false, s, 0.0, 0.0, 0.0);
                obj->tx = X * s;
                obj->ty = Y * s;
                obj->tz = oz * s;
                obj->rotation = A * M_PI / 180.0;
            } else {
                populated = PopulateVRML(step.layer, outline->GetLoops(), bottom, s, X, Y, A);
            }

            // One unusable library outline must not take every later component with it.
            if (!populated) {
                wxLogMessage("Cannot convert outline '%s' of component '%s'; it is not written",
                             TextForLog(uid), TextForLog(comp->GetRefDes()));
                allConverted = false;
                step.layer.Clear();
                continue;
            }

            if (!reuse) step.Tesselate();

            double top;
            double bot;
            if (aCompact) {
                bot = t;
                top = t + h;
            } else if (!bottom) {
                bot = oz + t;
                top = bot + h;
            } else {
                top = -t - oz;
                bot = top - h;
            }
            step.ScaleHeights(top, bot);

            obj = GetColor(step.table, step.colorCounter, uid);
            obj->bottomSide = bottom;
            if (marker) obj->colorIndex = MARKER_COLOR;

            WriteTriangles(aOut, obj, &step.layer, false, false, top, bot, step.precision,
                           aCompact);
            step.layer.Clear();
            shown = true;
            if (aSummary && outline->IsPlaceholder()) ++aSummary->placeholders;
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

        const bool marker = other->GetThickness() < MIN_HEIGHT;
        if (marker && hideZeroHeight) {
            step.layer.Clear();
            continue;
        }
        const double h = marker ? MARKER_HEIGHT : other->GetThickness();

        OUTLINE_OBJECT* obj =
            GetColor(step.table, step.colorCounter, other->GetOutlineIdentifier());

        // The loops are in board coordinates already: no mirroring, no placement.
        if (!PopulateVRML(step.layer, other->GetLoops(), false, s, 0.0, 0.0, 0.0)) {
            wxLogMessage("Cannot convert other outline '%s'; it is not written",
                         TextForLog(other->GetOutlineIdentifier()));
            allConverted = false;
            step.layer.Clear();
            continue;
        }

        step.Tesselate();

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

        WriteTriangles(aOut, obj, &step.layer, false, false, top, bot, step.precision, false);
        step.layer.Clear();
        if (aSummary) ++aSummary->others;
    }

    return allConverted;
}
