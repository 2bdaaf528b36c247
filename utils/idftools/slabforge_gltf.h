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
