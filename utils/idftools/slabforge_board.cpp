// The board slab: its outline, cut-outs and holes placed into one layer, and the placing of
// outline loops into a layer that every shape builder uses.

#include <wx/log.h>

#include <cmath>
#include <memory>
#include <string>

#include "idf_parser.h"
#include "slabforge.h"
#include "vrml_layer.h"

namespace {

// Placement angles this close to 0 (degrees) are taken as no rotation.
constexpr double MIN_ROTATION = 0.01;

void Rotate(IDF_COORD& aPoint, double aCos, double aSin) {
    double x = aPoint.x * aCos - aPoint.y * aSin;
    double y = aPoint.y * aCos + aPoint.x * aSin;
    aPoint.x = x;
    aPoint.y = y;
}

}  // namespace

bool AddSegment(VRML_LAYER& aLayer, const IDF_EDGE& aSegment, int aContour, int aIndex) {
    bool added;
    if (aSegment.sweep == 0.0) {
        // The end point is the next segment's start; the loop closes by itself.
        added = aLayer.AddVertex(aContour, aSegment.start.x, aSegment.start.y);
    } else if (!aSegment.IsFullCircle()) {
        added = aLayer.AppendArc(aSegment.centre.x, aSegment.centre.y, aSegment.radius,
                                 aSegment.startAngle, aSegment.sweep, aContour);
    } else if (aIndex == 0) {
        added = aLayer.AppendCircle(aSegment.centre.x, aSegment.centre.y, aSegment.radius, aContour,
                                    false);
    } else {
        wxLogMessage("Adding a circle to an existing vertex list");
        return false;
    }

    // Unreported, the outline would just be missing from a scene that looks successful.
    if (!added) wxLogMessage("%s", TextForLog(aLayer.GetError()));
    return added;
}

bool PopulateVRML(VRML_LAYER& aLayer, const std::list<std::unique_ptr<IDF_OUTLINE>>& aLoops,
                  bool aBottom, double aScale, double aDX, double aDY, double aAngle,
                  std::string* aWhy) {
    auto refuse = [aWhy](const std::string& aReason) {
        if (aWhy) *aWhy = aReason;
        return false;
    };

    if (aLoops.empty()) return refuse("no points");

    const double r = aBottom ? -aAngle : aAngle;
    const bool rotate = r > MIN_ROTATION || r < -MIN_ROTATION;
    const double rad = r * M_PI / 180.0;
    const double cosR = std::cos(rad);
    const double sinR = std::sin(rad);
    const double tx = aDX * aScale;
    const double ty = aDY * aScale;

    for (const std::unique_ptr<IDF_OUTLINE>& loop : aLoops) {
        int contour = aLayer.StartContour(false);
        if (contour < 0) {
            wxLogMessage("Cannot create an outline");
            return refuse(aLayer.GetError());
        }

        if (!loop || loop->empty()) {
            wxLogMessage("Invalid contour: no vertices");
            return refuse("a loop without points");
        }

        int index = 0;
        for (const IDF_EDGE* source : *loop) {
            IDF_EDGE seg = *source;

            // Mirror, scale, rotate about the origin, move: the order matters.
            if (aBottom) {
                seg.start.x = -seg.start.x;
                seg.end.x = -seg.end.x;
                seg.centre.x = -seg.centre.x;
            }

            seg.start.x *= aScale;
            seg.start.y *= aScale;
            seg.end.x *= aScale;
            seg.end.y *= aScale;
            seg.centre.x *= aScale;
            seg.centre.y *= aScale;

            if (rotate) {
                Rotate(seg.start, cosR, sinR);
                Rotate(seg.end, cosR, sinR);
                if (seg.sweep != 0.0) Rotate(seg.centre, cosR, sinR);
            }

            seg.start.x += tx;
            seg.start.y += ty;
            seg.end.x += tx;
            seg.end.y += ty;
            seg.centre.x += tx;
            seg.centre.y += ty;

            if (seg.sweep != 0.0) {
                seg.radius *= aScale;

                if (aBottom && !seg.IsFullCircle()) {
                    seg.sweep = -seg.sweep;
                    seg.startAngle =
                        seg.startAngle > 0.0 ? 180.0 - seg.startAngle : -seg.startAngle - 180.0;
                }

                if (rotate) seg.startAngle += r;
            }

            if (!AddSegment(aLayer, seg, contour, index))
                return refuse(seg.IsFullCircle() && index > 0 ? "a circle after other segments"
                                                              : aLayer.GetError());
            ++index;
        }
    }

    return true;
}

bool MakeBoard(const IDF3_BOARD& aBoard, std::ostream& aOut, SCENE_SUMMARY* aSummary) {
    VRML_LAYER layer;

    if (aBoard.CountBoardLoops() == 0) {
        wxLogMessage("Cannot proceed; no board outline in IDF object");
        return false;
    }

    const double s = aBoard.GetUserScale();

    // Arcs are divided at the same physical resolution whatever the scale.
    int maxSeg = 0;
    double minLen = 0.0;
    double maxLen = 0.0;
    layer.GetArcLimits(maxSeg, minLen, maxLen);
    layer.SetArcLimits(maxSeg, minLen * s, maxLen * s);
    layer.SetMergeDistance(WrittenResolution(aBoard.GetUserPrecision()));

    if (!PopulateVRML(layer, aBoard.GetBoardOutline()->GetLoops(), false, s, 0.0, 0.0, 0.0))
        return false;

    layer.EnsureWinding(0, false);
    for (int i = layer.GetContourCount() - 1; i > 0; --i) layer.EnsureWinding(i, true);

    // Every hole goes through the board, plated or not; AddCircle makes them clockwise. A hole
    // the layer refuses is named rather than silently left out of the slab; one wholly off the
    // board is cut too, but changes nothing and is not counted.
    std::unique_ptr<BOARD_HOLE_CHECK> onBoard;
    if (aSummary) onBoard = std::make_unique<BOARD_HOLE_CHECK>(aBoard);
    auto addHole = [&](const IDF_DRILL_DATA& aDrill) {
        if (layer.AddCircle(aDrill.GetX() * s, aDrill.GetY() * s, aDrill.GetDiameter() * s * 0.5,
                            true, false)) {
            if (aSummary && onBoard->Reaches(aDrill)) ++aSummary->holes;
        } else {
            wxLogMessage("Cannot cut the drilled hole of diameter %g at (%g, %g)\n%s",
                         aDrill.GetDiameter(), aDrill.GetX(), aDrill.GetY(),
                         TextForLog(layer.GetError()));
        }
    };
    for (const std::unique_ptr<IDF_DRILL_DATA>& drill : aBoard.GetBoardHoles()) addHole(*drill);
    for (const auto& entry : aBoard.GetComponents()) {
        for (const std::unique_ptr<IDF_DRILL_DATA>& drill : entry.second->GetDrills())
            addHole(*drill);
    }

    // The three passes take minutes on a large board: say why before they start.
    layer.SetFastPathNotice([](const std::string& aReason) {
        wxLogMessage("* large layer: %s; tessellating with the full passes", TextForLog(aReason));
    });

    if (!layer.Tesselate(nullptr, false)) wxLogMessage("%s", TextForLog(layer.GetError()));

    const double top = aBoard.GetBoardThickness() * 0.5 * s;
    const double bottom = -top;

    OUTLINE_OBJECT board;
    SHAPE_OPTIONS options;
    options.precision = aBoard.GetUserPrecision();
    WriteTriangles(aOut, &board, &layer, top, bottom, options);
    return true;
}
