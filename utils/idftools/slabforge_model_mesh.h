#pragma once

// The mesher every writer that needs triangles shares: a scene shape turned into contours of
// a layer (scaled to output units) and tessellated. On failure the reason is logged, and the
// layer must be cleared before it is used again. Beside it, the messages every writer gives
// about a shape it leaves out, worded once.

#include <string>

#include "slabforge_model.h"

class VRML_LAYER;
struct SCENE_SUMMARY;

// Gives a fresh layer the arc settings of the scale and the scene's layer options, once (Clear
// keeps them): arcs are divided at the same physical resolution whatever the scale.
void PrepareLayer(const SCENE_MODEL& aScene, VRML_LAYER& aLayer);
// The slab with its cut-outs and holes, into a prepared layer; counts the holes cut into aSummary.
// False (and the reason logged) when the board has no outline or its loops cannot be made into
// contours.
bool MeshSlab(const SCENE_MODEL& aScene, VRML_LAYER& aLayer, SCENE_SUMMARY* aSummary);
// Loops placed as PopulateVRML places them (mirrored for aBottom, turned by aAngle degrees,
// moved by (aX, aY) mm), then tessellated; contour 0 is the solid, the later ones holes.
// False, with the reason in aWhy when given ("no points", "no area", ...), when the loops
// make no solid.
bool MeshLoops(const SCENE_MODEL& aScene, const SCENE_LOOPS& aLoops, bool aBottom, double aX,
               double aY, double aAngle, VRML_LAYER& aLayer, std::string* aWhy = nullptr);
// The same for the two shapes every writer makes alike: a placed outline where its placement
// puts it (a shape per placement), and an other outline, in board coordinates already.
bool MeshPlaced(const SCENE_MODEL& aScene, const SCENE_INSTANCE& aInst, VRML_LAYER& aLayer,
                std::string* aWhy);
bool MeshOther(const SCENE_MODEL& aScene, const SCENE_OTHER& aOther, VRML_LAYER& aLayer,
               std::string* aWhy);
// False, and the message every writer gives, when the board has no outline to make a slab of.
bool SlabHasOutline(const SCENE_MODEL& aScene);
// The message naming a drilled hole the slab cannot take, and why.
void LogUncutHole(const SCENE_HOLE& aHole, const std::string& aWhy);
// The message naming a shape whose vertices cannot be written (aObjectName its object).
void LogUnwrittenPrism(const std::string& aObjectName, const std::string& aWhy);
// The message naming a component outline that could not be meshed and is left out.
void LogUnconvertedOutline(const SCENE_PROTOTYPE& aProto, const SCENE_INSTANCE& aInst,
                           const std::string& aWhy);
// The same for an other outline.
void LogUnconvertedOther(const SCENE_OTHER& aOther, const std::string& aWhy);
