#pragma once

// The scene as binary glTF 2.0 (.glb): one buffer, metres, +Y up; a root node named after the
// board file, a "board" node, one node per placed component outline (named by designator, its
// part, package, side, placement and height in extras) and one per other outline; one
// material per colour of the VRML scene. Compact: one mesh per outline and side, shared by its
// placements; expanded: one mesh per placement.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

struct SCENE_MODEL;
struct SCENE_SUMMARY;
struct WRITE_OPTIONS;

// False when the stream failed or the scene does not fit a GLB file (4 GiB); the reason is
// logged.
bool WriteGlbScene(const SCENE_MODEL& aScene, const WRITE_OPTIONS& aOptions, std::ostream& aOut,
                   SCENE_SUMMARY& aSummary);

// The container of a GLB file around a JSON text and a binary buffer: 12-byte header, JSON
// chunk padded with spaces, BIN chunk padded with zeros (left out when aBinary is empty).
// aBinary is a list of blocks written one after the other, each already padded to 4 bytes.
// False when the total passes the format's 32-bit length or the stream fails.
bool WriteGlbContainer(const std::string& aJson, const std::vector<std::vector<char>>& aBinary,
                       std::ostream& aOut);

// aText (UTF-8) as a JSON string literal, quotes included.
std::string JsonString(const std::string& aText);
// A finite number in the shortest form that reads back as the same double; 0 for others.
std::string JsonNumber(double aValue);

class VRML_LAYER;
struct LAYER_VERTEX;

// A part of a mesh small enough for 16-bit indices: the prism's vertices it uses (as the
// prism numbers them: k on top, k + n at the bottom) and its triangles in those.
struct GLTF_PRIMITIVE {
    std::vector<std::uint32_t> vertices;
    std::vector<std::uint16_t> indices;
};

// The triangles of a tessellated layer's prism (aPoints its output vertices) in parts of at
// most 65535 vertices, grouped by where they lie so that few vertices are needed twice. Every
// triangle is in exactly one part, in the writers' order within it.
std::vector<GLTF_PRIMITIVE> SplitPrism(VRML_LAYER& aLayer,
                                       const std::vector<const LAYER_VERTEX*>& aPoints);
