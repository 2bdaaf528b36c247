#pragma once

// An independent reading of the VRML 2.0 scenes the converter writes, for
// checking geometry in tests: shapes with world-space triangles (Transform
// translation/rotation/scale/center applied, DEF/USE resolved) and mesh
// invariants. It shares no code with the writers.

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace vrml_check {

struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct Shape {
    // Innermost DEF name on the path from the root to the shape ("" if none).
    std::string name;
    // The shape was reached through a USE somewhere on its path.
    bool fromUse = false;
    bool solid = true;
    bool ccw = true;
    bool hasMaterial = false;
    Vec3 diffuseColor;
    std::vector<Vec3> localPoints;  // as written in the Coordinate node
    std::vector<Vec3> points;       // the same, in world space
    // Every face of coordIndex fanned into triangles (indices into points).
    std::vector<std::array<int, 3>> triangles;
    std::size_t faceCount = 0;  // faces as written in coordIndex
};

struct Scene {
    std::string title;  // WorldInfo title, unescaped; empty if absent
    std::vector<Shape> shapes;
};

// Each returns false and a message (with the line number) on malformed input.
bool ParseScene(std::istream& aIn, Scene& aScene, std::string& aError);
bool ParseSceneText(const std::string& aText, Scene& aScene, std::string& aError);
bool ParseSceneFile(const std::string& aPath, Scene& aScene, std::string& aError);

// Every directed edge (by vertex index) meets its reverse exactly once, and
// no triangle repeats a vertex. aWhy receives the first violation found.
bool IsClosedAndOriented(const Shape& aShape, std::string* aWhy = nullptr);

// Weaker: every directed edge is met by as many reverse edges as it has
// copies. Holds for a closed, oriented mesh whose region touches itself at a
// point (the walls then share a vertical edge four ways).
bool IsClosedAllowingPinches(const Shape& aShape, std::string* aWhy = nullptr);

// Signed volume of the world-space mesh (divergence theorem); positive for a
// closed mesh whose faces look outward, with ccw true.
double Volume(const Shape& aShape);
double SurfaceArea(const Shape& aShape);

struct Bounds {
    Vec3 min;
    Vec3 max;
};
// World-space bounding box of the shape's points (zero box when empty).
Bounds GetBounds(const Shape& aShape);

inline std::size_t VertexCount(const Shape& aShape) {
    return aShape.points.size();
}
inline std::size_t TriangleCount(const Shape& aShape) {
    return aShape.triangles.size();
}

// A copy whose points with identical world coordinates are merged into one.
Shape WeldByPosition(const Shape& aShape);

}  // namespace vrml_check
