// The board slab in the VRML scene, and the placing of outline loops into a layer that every
// shape goes through.

#include <wx/log.h>

#include <cmath>
#include <memory>
#include <string>

#include "idf_parser.h"
#include "slabforge.h"
#include "slabforge_model.h"
#include "slabforge_model_mesh.h"
#include "slabforge_scene.h"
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

bool WriteVrmlSlab(const SCENE_MODEL& aScene, std::ostream& aOut, SCENE_SUMMARY* aSummary) {
    VRML_LAYER layer;
    PrepareLayer(aScene, layer);
    if (!MeshSlab(aScene, layer, aSummary)) return false;

    const double top = aScene.slab.thickness * 0.5 * aScene.scale;
    const double bottom = -top;

    OUTLINE_OBJECT board;
    SHAPE_OPTIONS options;
    options.precision = aScene.precision;
    WriteTriangles(aOut, &board, &layer, top, bottom, options);
    return true;
}

bool MakeBoard(const IDF3_BOARD& aBoard, std::ostream& aOut, SCENE_SUMMARY* aSummary) {
    return WriteVrmlSlab(BuildSceneModel(aBoard, hideZeroHeight), aOut, aSummary);
}
