#pragma once

// The VRML writer: the scene as a VRML 2.0 file. Its text, the per-outline objects and their
// colours (slabforge_scene.cpp), the slab (slabforge_board.cpp), the component and
// other-outline prisms (slabforge_shapes.cpp). Like every writer it reads the scene only;
// MakeBoard and the other board-taking steps build the scene and go through the same steps.

#include <iosfwd>
#include <map>
#include <memory>
#include <string>

class IDF3_BOARD;
class VRML_LAYER;
struct SCENE_MODEL;
struct SCENE_SUMMARY;
struct WRITE_OPTIONS;

// The whole VRML file: header, slab, components (compact or not, as aOptions say), other
// outlines, closing text. False when the stream failed.
bool WriteVrmlScene(const SCENE_MODEL& aScene, const WRITE_OPTIONS& aOptions, std::ostream& aOut,
                    SCENE_SUMMARY& aSummary);

// Its steps, each adding to aSummary when one is given.
bool WriteVrmlSlab(const SCENE_MODEL& aScene, std::ostream& aOut, SCENE_SUMMARY* aSummary);
// The same, leaving the slab's layer, written, in aSpent for the caller to free: on a large
// board that takes a while, which need not hold up the rest of the scene.
bool WriteVrmlSlab(const SCENE_MODEL& aScene, std::ostream& aOut, SCENE_SUMMARY* aSummary,
                   std::unique_ptr<VRML_LAYER>& aSpent);
bool WriteVrmlComponents(const SCENE_MODEL& aScene, std::ostream& aOut, bool aCompact,
                         SCENE_SUMMARY* aSummary);
bool WriteVrmlOthers(const SCENE_MODEL& aScene, std::ostream& aOut, SCENE_SUMMARY* aSummary);

// The same steps from the board model.
// The board slab with its cut-outs and holes, centred on z = 0.
bool MakeBoard(const IDF3_BOARD& aBoard, std::ostream& aOut, SCENE_SUMMARY* aSummary = nullptr);
// One prism per placed component outline; compact: DEF once, USE for every further placement.
bool MakeComponentShapes(const IDF3_BOARD& aBoard, std::ostream& aOut, bool aCompact,
                         SCENE_SUMMARY* aSummary = nullptr);
// One prism per .OTHER_OUTLINE section.
bool MakeOtherShapes(const IDF3_BOARD& aBoard, std::ostream& aOut,
                     SCENE_SUMMARY* aSummary = nullptr);

// One per distinct outline key within one writing step.
struct OUTLINE_OBJECT {
    int colorIndex = 0;
    std::string name;
    bool defined = false;
    bool bottomSide = false;
    double tx = 0.0;
    double ty = 0.0;
    double tz = 0.0;
    double rotation = 0.0;  // radians
};

using OUTLINE_TABLE = std::map<std::string, std::unique_ptr<OUTLINE_OBJECT>>;

// The WorldInfo title for a board name: " ", "/", ":" become "_"; '"' and '\' are escaped.
std::string SceneTitle(const std::string& aBoardName);
bool WriteSceneHeader(const IDF3_BOARD& aBoard, std::ostream& aOut);
// The object of aKey in aTable, made with the next colour of the cycle and the next name
// (objectCounter) on first sight, and listed for -m.
OUTLINE_OBJECT* GetColor(OUTLINE_TABLE& aTable, int& aColorCounter, const std::string& aKey);

// How WriteTriangles writes a shape.
struct SHAPE_OPTIONS {
    int precision = 5;     // digits after the point
    bool planar = false;   // one face at the top height instead of a prism
    bool topFace = false;  // planar: the face looks up
    bool compact = false;  // a named object is placed by a Transform, DEF once, USE after
};
// One shape of aLayer between the heights aBottom and aTop, in aObject's colour.
bool WriteTriangles(std::ostream& aOut, OUTLINE_OBJECT* aObject, VRML_LAYER* aLayer, double aTop,
                    double aBottom, const SHAPE_OPTIONS& aOptions);
