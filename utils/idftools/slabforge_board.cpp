// The board slab in the VRML scene, and the placing of outline loops into a layer that every
// shape goes through.

#include <wx/log.h>

#include <memory>
#include <string>

#include "idf_parser.h"
#include "plane_geometry.h"
#include "slabforge.h"
#include "slabforge_model.h"
#include "slabforge_model_mesh.h"
#include "slabforge_scene.h"
#include "vrml_layer.h"

namespace {

IDF_COORD Placed(const plane::PLACEMENT& aPlace, const IDF_COORD& aPoint) {
    const plane::POINT p = aPlace.Place(aPoint);
    return IDF_COORD(p.x, p.y);
}

// The segment where the placement puts it: its points, and an arc's radius and angles (a full
// circle has no start to turn).
IDF_EDGE Placed(const plane::PLACEMENT& aPlace, const IDF_EDGE& aSegment) {
    IDF_EDGE seg = aSegment;
    seg.start = Placed(aPlace, aSegment.start);
    seg.end = Placed(aPlace, aSegment.end);
    seg.centre = Placed(aPlace, aSegment.centre);

    if (seg.sweep != 0.0) {
        seg.radius = aPlace.Length(seg.radius);

        if (!seg.IsFullCircle()) {
            seg.sweep = aPlace.Sweep(seg.sweep);
            seg.startAngle = aPlace.StartAngle(seg.startAngle);
        }
    }

    return seg;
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

    // The angle is seen from the top: the mirrored outline of the bottom side turns back.
    const plane::PLACEMENT place(aBottom, aScale, aBottom ? -aAngle : aAngle, aDX, aDY);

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
            const IDF_EDGE seg = Placed(place, *source);

            if (!AddSegment(aLayer, seg, contour, index))
                return refuse(seg.IsFullCircle() && index > 0 ? "a circle after other segments"
                                                              : aLayer.GetError());
            ++index;
        }
    }

    return true;
}

bool WriteVrmlSlab(const SCENE_MODEL& aScene, std::ostream& aOut, SCENE_SUMMARY* aSummary) {
    std::unique_ptr<VRML_LAYER> spent;
    return WriteVrmlSlab(aScene, aOut, aSummary, spent);
}

bool WriteVrmlSlab(const SCENE_MODEL& aScene, std::ostream& aOut, SCENE_SUMMARY* aSummary,
                   std::unique_ptr<VRML_LAYER>& aSpent) {
    aSpent = std::make_unique<VRML_LAYER>();
    VRML_LAYER& layer = *aSpent;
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
