#pragma once

// The scene a board becomes, apart from any file format: the slab, one prototype per library
// outline and side, one instance per placement, the other outlines, their colours. It holds
// the exact loops (arcs as arcs, millimetres, unscaled) by reference into the board model, so
// it is cheap to build and the board must outlive it; the writers tessellate a shape (or take
// its loops as they are) when they come to it. Lengths are millimetres and angles degrees;
// `scale` is the user's factor, which every writer applies to every length it writes.

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "vrml_layer_options.h"

class IDF3_BOARD;
class IDF_OUTLINE;

namespace IDF3 {
enum LAYER_KIND : int;
enum PLACEMENT_KIND : int;
}  // namespace IDF3

using SCENE_LOOPS = std::list<std::unique_ptr<IDF_OUTLINE>>;

// A drilled hole cut through the slab.
struct SCENE_HOLE {
    double x = 0.0;
    double y = 0.0;
    double diameter = 0.0;
    bool plated = false;
    // The hole reaches the board outline (a hole wholly off it is cut too, but changes
    // nothing and is not counted).
    bool reachesBoard = true;
};

// The board itself: the outline's loops in board coordinates (the first the outer boundary,
// the rest cut-outs), centred on z = 0.
struct SCENE_SLAB {
    const SCENE_LOOPS* loops = nullptr;  // null when the board has no outline loop
    double thickness = 0.0;
    // The board's own holes in file order, then each component's (components in designator
    // order), as the slab cuts them.
    std::vector<SCENE_HOLE> holes;
    int colorRow = 0;
};

// One library outline as drawn on one side. A top prototype is the library loops as they
// are, standing on the board's top face from z = halfThickness to halfThickness + height; a
// bottom prototype is the same loops mirrored about the y axis (x -> -x, arcs reversed),
// hanging from the bottom face from z = -halfThickness down to -halfThickness - height. Its
// instances only turn it about z and move it, so no writer needs a mirroring transform.
struct SCENE_PROTOTYPE {
    const SCENE_LOOPS* loops = nullptr;  // the library outline's, unplaced
    bool bottom = false;
    std::string key;           // the outline's UID, geometry "_" part: colour and object key
    std::string geometryName;  // the package
    std::string partName;
    double thickness = 0.0;    // as in the library
    double height = 0.0;       // as drawn: thickness, or the marker's height
    bool marker = false;       // zero height, drawn as a red marker
    bool placeholder = false;  // the star standing in for an outline missing from the library
    int colorRow = 2;          // row of colorTable
    // The name of the key's object ("OBJECTn<k>"), as -m lists it and the messages name it.
    std::string objectName;
};

// One placed component outline. The prototype is placed by turning it about z by `angle`
// (counter-clockwise seen from +z for a top one; a bottom one is already mirrored and turns
// by -angle) and moving it by (x, y, z offset on top, -z offset on the bottom).
struct SCENE_INSTANCE {
    std::size_t prototype = 0;  // index into SCENE_MODEL::prototypes
    std::string designator;
    double x = 0.0;  // component position plus the outline's offsets
    double y = 0.0;
    double angle = 0.0;  // degrees: placement rotation plus the outline's rotation offset
    double zOffset = 0.0;
    bool bottom = false;
    IDF3::PLACEMENT_KIND placement{};
    double height = 0.0;  // as drawn
    // The signed rotation about z the prototype is turned by (angle, or -angle on the bottom).
    double TurnDegrees() const { return bottom ? -angle : angle; }
    // The z the prototype is moved by.
    double LiftZ() const { return bottom ? -zOffset : zOffset; }
};

// An .OTHER_OUTLINE section: its loops in board coordinates, standing on the top face (any
// side but the bottom) or hanging from the bottom face.
struct SCENE_OTHER {
    const SCENE_LOOPS* loops = nullptr;
    std::string identifier;
    IDF3::LAYER_KIND side{};
    bool bottom = false;
    double thickness = 0.0;
    double height = 0.0;  // as drawn
    bool marker = false;
    int colorRow = 2;
    std::string objectName;
};

struct SCENE_MODEL {
    std::string boardName;  // from the board file's header
    double scale = 1.0;
    int precision = 5;  // digits of the text formats
    // How the writers' layers tessellate the shapes (the run's choice; the default otherwise).
    LAYER_OPTIONS layers;
    double halfThickness = 0.0;
    SCENE_SLAB slab;
    // Prototypes in the order of their first instance.
    std::vector<SCENE_PROTOTYPE> prototypes;
    // Components in designator order, each one's placed outlines in file order; outlines
    // hidden by -z are left out.
    std::vector<SCENE_INSTANCE> instances;
    // In identifier order; hidden ones left out.
    std::vector<SCENE_OTHER> others;
};

// The scene of a board that has been read, with the user's scale and precision set on it.
// aHideZeroHeight leaves zero-height outlines out; otherwise they become markers.
SCENE_MODEL BuildSceneModel(const IDF3_BOARD& aBoard, bool aHideZeroHeight);

// -m for the writers that do not go through GetColor: each object name with its key, on
// standard output, in the order the VRML writer names them.
void PrintObjectMap(const SCENE_MODEL& aScene);

// The colours every writer draws with. Rows: diffuse r g b, emissive r g b, specular r g b,
// ambient intensity, transparency, shininess.
constexpr int COLOR_ROWS = 7;
extern const double colorTable[COLOR_ROWS][12];
// A row of colorTable, the first row for one outside it.
const double* ColorRow(int aRow);
// The row the next new key of an outline table gets: the placeholder's key red (1), any other
// the counter's row, which runs from 2 to 6 and round again.
int NextColorRow(int& aCounter, const std::string& aKey);

struct SCENE_SUMMARY;

// Counts the components a writer shows in aSummary: each once, however many of its placed
// outlines are written (they follow each other in the scene).
class COMPONENT_TALLY {
public:
    explicit COMPONENT_TALLY(SCENE_SUMMARY& aSummary) : summary(aSummary) {}
    void Shown(const SCENE_INSTANCE& aInst);

private:
    SCENE_SUMMARY& summary;
    const std::string* last = nullptr;
};

// The bottom and top z of the shapes as drawn, millimetres, unscaled: a prototype in its own
// frame (before its instance's z offset), an instance in board coordinates, an other outline.
void PrototypeHeights(const SCENE_MODEL& aScene, const SCENE_PROTOTYPE& aProto, double& aBottom,
                      double& aTop);
void InstanceHeights(const SCENE_MODEL& aScene, const SCENE_INSTANCE& aInst, double& aBottom,
                     double& aTop);
void OtherHeights(const SCENE_MODEL& aScene, const SCENE_OTHER& aOther, double& aBottom,
                  double& aTop);
