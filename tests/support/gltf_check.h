#pragma once

// A reading of the binary glTF files the converter writes, through tinygltf (a reader we did
// not write): every node that holds a mesh as one shape, its triangles in world space and
// brought back to the board's frame (millimetres, +Z up), so that the VRML checks (closed,
// oriented, volume, bounds) apply to both formats alike.

#include <map>
#include <string>
#include <vector>

#include "vrml_check.h"

namespace gltf_check {

struct Node {
    std::string name;
    int mesh = -1;
    std::map<std::string, std::string> extras;  // string and number extras, as text
    std::vector<double> translation;            // as written, empty when absent
    std::vector<double> rotation;
    bool scaled = false;  // a scale or a matrix is written
};

struct Scene {
    std::string generator;
    std::string rootName;
    std::vector<Node> nodes;  // the root's children, in order
    // One per child node with a mesh, in the same order; name = the node's name, points in
    // millimetres in board axes, triangles from every primitive of the mesh.
    std::vector<vrml_check::Shape> shapes;
    std::vector<std::size_t> shapePrimitives;  // primitives of each shape's mesh
    std::size_t meshCount = 0;
    std::size_t materialCount = 0;
    bool allIndicesNarrowWherePossible = true;  // 16-bit indices where the vertices allow
    bool positionsHaveMinMax = true;
};

bool ReadGlbFile(const std::string& aPath, Scene& aScene, std::string& aError);

}  // namespace gltf_check
