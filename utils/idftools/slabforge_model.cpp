// The scene built from the board model: what every writer draws, in the order the VRML scene
// draws it, with the colours its outline tables give, and the palette every writer draws with.

#include "slabforge_model.h"

#include <wx/log.h>

#include <cmath>
#include <iostream>
#include <map>
#include <set>
#include <utility>

#include "idf_parser.h"
#include "slabforge.h"

const double colorTable[COLOR_ROWS][12] = {
    {0.0, 0.82, 0.247, 0, 0, 0, 0.0, 0.82, 0.247, 0.9, 0.0, 0.1},
    {1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.9, 0.0, 0.1},
    {0.659, 0.0, 0.463, 0, 0, 0, 0.659, 0.0, 0.463, 0.9, 0.0, 0.1},
    {0.659, 0.294, 0.0, 0, 0, 0, 0.659, 0.294, 0.0, 0.9, 0.0, 0.1},
    {0.0, 0.918, 0.659, 0, 0, 0, 0.0, 0.918, 0.659, 0.9, 0.0, 0.1},
    {0.808, 0.733, 0.071, 0, 0, 0, 0.808, 0.733, 0.071, 0.9, 0.0, 0.1},
    {0.102, 1.0, 0.984, 0, 0, 0, 0.102, 1.0, 0.984, 0.9, 0.0, 0.1}};

namespace {

// Outlines thinner than this count as zero-height for -z.
constexpr double MIN_HEIGHT = 1e-8;

// A zero-height outline (test points, fiducials) is drawn as a red marker this tall (mm), in
// both forms, so that it is neither lost nor drawn differently by -k.
constexpr double MARKER_HEIGHT = 5.0;
constexpr int MARKER_COLOR = 1;

// The colour and object name of each distinct key of one writing step, given in the order
// GetColor gives them to the VRML scene; names are numbered across the steps.
class COLOR_CYCLE {
public:
    explicit COLOR_CYCLE(int& aObjectCounter) : objectCounter(aObjectCounter) {}

    // The row and name of aKey; aKey takes them on first sight.
    const std::pair<int, std::string>& Take(const std::string& aKey) {
        auto found = rows.find(aKey);
        if (found != rows.end()) return found->second;

        const int row = NextColorRow(counter, aKey);
        std::string name = "OBJECTn" + std::to_string(objectCounter++);
        return rows.emplace(aKey, std::make_pair(row, std::move(name))).first->second;
    }

    // A marker's key is drawn red from then on.
    void MarkRed(const std::string& aKey) { rows[aKey].first = MARKER_COLOR; }

private:
    int& objectCounter;
    int counter = 2;
    std::map<std::string, std::pair<int, std::string>> rows;
};

// The layer's bound for a coordinate, for the placement a compact shape writes itself.
constexpr double MAX_POSITION = 1e12;

// Why a placement cannot be written (a Transform or a node would carry an infinite or huge
// number), or nullptr.
const char* PlacementProblem(double aX, double aY, double aOffsetZ, double aAngle) {
    if (!std::isfinite(aAngle)) return "its rotation is not a finite number";
    if (!(std::fabs(aX) <= MAX_POSITION) || !(std::fabs(aY) <= MAX_POSITION))
        return "its position is out of range";
    if (!(std::fabs(aOffsetZ) <= MAX_THICKNESS)) return "its z offset is out of range";
    return nullptr;
}

bool DrawnHeight(double aThickness, bool aHideZeroHeight, double& aHeight, bool& aMarker) {
    aMarker = aThickness < MIN_HEIGHT;
    if (aMarker && aHideZeroHeight) return false;
    aHeight = aMarker ? MARKER_HEIGHT : aThickness;
    return true;
}

void AddSlab(const IDF3_BOARD& aBoard, SCENE_MODEL& aScene) {
    SCENE_SLAB& slab = aScene.slab;
    slab.thickness = aBoard.GetBoardThickness();
    if (aBoard.CountBoardLoops() > 0) slab.loops = &aBoard.GetBoardOutline()->GetLoops();

    const BOARD_HOLE_CHECK onBoard(aBoard);
    ForEachDrill(aBoard, [&](const IDF_DRILL_DATA& aDrill) {
        slab.holes.push_back({aDrill.GetX(), aDrill.GetY(), aDrill.GetDiameter(),
                              aDrill.GetPlating() == IDF3::PLATING_PTH, onBoard.Reaches(aDrill)});
    });
}

// A library outline as drawn on one side; its colour and name come when every placement has
// been seen.
SCENE_PROTOTYPE MakePrototype(IDF3_COMP_OUTLINE& aOutline, bool aBottom, double aHeight,
                              bool aMarker) {
    SCENE_PROTOTYPE proto;
    proto.loops = &aOutline.GetLoops();
    proto.bottom = aBottom;
    proto.key = aOutline.GetOutlineUID();
    proto.geometryName = aOutline.GetGeomName();
    proto.partName = aOutline.GetPartName();
    proto.thickness = aOutline.GetThickness();
    proto.height = aHeight;
    proto.marker = aMarker;
    proto.placeholder = aOutline.IsPlaceholder();
    return proto;
}

void AddComponents(const IDF3_BOARD& aBoard, bool aHideZeroHeight, int& aObjectCounter,
                   SCENE_MODEL& aScene) {
    COLOR_CYCLE colors(aObjectCounter);
    // (key, bottom) -> prototype index
    std::map<std::pair<std::string, bool>, std::size_t> protoIndex;

    for (const auto& entry : aBoard.GetComponents()) {
        const IDF3_COMPONENT& comp = *entry.second;
        // Without a position the getter gives 0, 0, 0 on no side.
        double x = 0.0;
        double y = 0.0;
        double angle = 0.0;
        IDF3::LAYER_KIND side = IDF3::LAYER_INVALID;
        comp.GetPosition(x, y, angle, side);
        const bool bottom = side == IDF3::LAYER_BOTTOM;

        for (const std::unique_ptr<IDF3_COMP_OUTLINE_DATA>& data : comp.GetPlacedOutlines()) {
            IDF3_COMP_OUTLINE* outline = data ? data->GetCompOutline() : nullptr;
            bool marker = false;
            double h = 0.0;
            if (!outline || !DrawnHeight(outline->GetThickness(), aHideZeroHeight, h, marker))
                continue;

            const std::string& key = outline->GetOutlineUID();

            double ox = 0.0;
            double oy = 0.0;
            double oz = 0.0;
            double oa = 0.0;
            data->GetOffsets(ox, oy, oz, oa);

            const char* problem = PlacementProblem(x + ox, y + oy, oz, angle + oa);
            if (!problem && h > MAX_THICKNESS) problem = "its height is beyond 1000000 mm";
            if (problem) {
                wxLogMessage("Cannot place outline '%s' of component '%s': %s; it is not written",
                             TextForLog(key), TextForLog(comp.GetRefDes()), problem);
                continue;
            }

            colors.Take(key);
            if (marker) colors.MarkRed(key);

            auto found = protoIndex.find({key, bottom});
            if (found == protoIndex.end()) {
                aScene.prototypes.push_back(MakePrototype(*outline, bottom, h, marker));
                found =
                    protoIndex.emplace(std::make_pair(key, bottom), aScene.prototypes.size() - 1)
                        .first;
            }

            SCENE_INSTANCE inst;
            inst.prototype = found->second;
            inst.designator = comp.GetRefDes();
            inst.x = x + ox;
            inst.y = y + oy;
            // Whole turns change nothing but the size of the number written.
            inst.angle = std::fmod(angle + oa, 360.0);
            inst.zOffset = oz;
            inst.bottom = bottom;
            inst.placement = comp.GetPlacement();
            inst.height = h;
            aScene.instances.push_back(std::move(inst));
        }
    }

    // Colours are final only once every placement has been seen.
    for (SCENE_PROTOTYPE& proto : aScene.prototypes) {
        const std::pair<int, std::string>& row = colors.Take(proto.key);
        proto.colorRow = row.first;
        proto.objectName = row.second;
    }
}

void AddOthers(const IDF3_BOARD& aBoard, bool aHideZeroHeight, int& aObjectCounter,
               SCENE_MODEL& aScene) {
    COLOR_CYCLE colors(aObjectCounter);

    for (const auto& entry : aBoard.GetOtherOutlines()) {
        const OTHER_OUTLINE* other = entry.second.get();
        bool marker = false;
        double h = 0.0;
        if (!DrawnHeight(other->GetThickness(), aHideZeroHeight, h, marker)) continue;

        if (h > MAX_THICKNESS) {
            wxLogMessage(
                "Cannot convert other outline '%s': its thickness is beyond 1000000 mm; it is "
                "not written",
                TextForLog(other->GetOutlineIdentifier()));
            continue;
        }

        SCENE_OTHER shape;
        shape.loops = &other->GetLoops();
        shape.identifier = other->GetOutlineIdentifier();
        shape.side = other->GetSide();
        shape.bottom = shape.side == IDF3::LAYER_BOTTOM;
        shape.thickness = other->GetThickness();
        shape.height = h;
        shape.marker = marker;
        const std::pair<int, std::string>& row = colors.Take(shape.identifier);
        shape.colorRow = marker ? MARKER_COLOR : row.first;
        shape.objectName = row.second;
        aScene.others.push_back(std::move(shape));
    }
}

}  // namespace

SCENE_MODEL BuildSceneModel(const IDF3_BOARD& aBoard, bool aHideZeroHeight) {
    SCENE_MODEL scene;
    scene.boardName = aBoard.GetBoardName();
    scene.scale = aBoard.GetUserScale();
    scene.precision = aBoard.GetUserPrecision();
    scene.halfThickness = aBoard.GetBoardThickness() * 0.5;

    AddSlab(aBoard, scene);
    int objectNumber = 0;
    AddComponents(aBoard, aHideZeroHeight, objectNumber, scene);
    AddOthers(aBoard, aHideZeroHeight, objectNumber, scene);
    return scene;
}

namespace {

// A shape standing on the top face, or hanging from the bottom face.
void OnFace(const SCENE_MODEL& aScene, bool aBottom, double aHeight, double& aLow, double& aHigh) {
    const double t = aScene.halfThickness;
    if (aBottom) {
        aHigh = -t;
        aLow = -t - aHeight;
    } else {
        aLow = t;
        aHigh = t + aHeight;
    }
}

}  // namespace

void PrototypeHeights(const SCENE_MODEL& aScene, const SCENE_PROTOTYPE& aProto, double& aBottom,
                      double& aTop) {
    OnFace(aScene, aProto.bottom, aProto.height, aBottom, aTop);
}

void InstanceHeights(const SCENE_MODEL& aScene, const SCENE_INSTANCE& aInst, double& aBottom,
                     double& aTop) {
    const double t = aScene.halfThickness;
    if (aInst.bottom) {
        aTop = -t - aInst.zOffset;
        aBottom = aTop - aInst.height;
    } else {
        aBottom = aInst.zOffset + t;
        aTop = aBottom + aInst.height;
    }
}

void OtherHeights(const SCENE_MODEL& aScene, const SCENE_OTHER& aOther, double& aBottom,
                  double& aTop) {
    OnFace(aScene, aOther.bottom, aOther.height, aBottom, aTop);
}

const double* ColorRow(int aRow) {
    return colorTable[(aRow < 0 || aRow >= COLOR_ROWS) ? 0 : aRow];
}

int NextColorRow(int& aCounter, const std::string& aKey) {
    if (aCounter < 2) aCounter = 2;
    int row = 1;
    if (aKey != DEFAULT_OUTLINE_KEY) row = aCounter++;
    if (aCounter > 6) aCounter = 2;
    return row;
}

void COMPONENT_TALLY::Shown(const SCENE_INSTANCE& aInst) {
    if (last && *last == aInst.designator) return;
    ++summary.components;
    last = &aInst.designator;
}

void PrintObjectMap(const SCENE_MODEL& aScene) {
    std::set<std::string> shown;
    for (const SCENE_PROTOTYPE& proto : aScene.prototypes) {
        if (shown.insert(proto.key).second)
            std::cout << "* " << proto.objectName << " = '" << TextAsUtf8(proto.key) << "'\n";
    }
    for (const SCENE_OTHER& other : aScene.others)
        std::cout << "* " << other.objectName << " = '" << TextAsUtf8(other.identifier) << "'\n";
}
