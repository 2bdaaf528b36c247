// The scene as a glTF document: nodes, meshes, materials and the binary buffer, gathered as
// the shapes are tessellated (one layer alive at a time) and serialised at the end.

#include "slabforge_gltf.h"

#include <wx/log.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <ostream>

#include "idf_helpers.h"
#include "idf_version.h"
#include "slabforge.h"
#include "slabforge_format.h"
#include "slabforge_model.h"
#include "vrml_layer.h"

namespace {

// glTF lengths are metres; the scene's output units are millimetres (times the scale).
constexpr double METRES_PER_UNIT = 0.001;

constexpr int FLOAT = 5126;
constexpr int UNSIGNED_SHORT = 5123;
constexpr int ARRAY_BUFFER = 34962;
constexpr int ELEMENT_ARRAY_BUFFER = 34963;

// Joins JSON values with commas.
class JSON_LIST {
public:
    void Add(const std::string& aValue) {
        if (!text.empty()) text += ',';
        text += aValue;
        ++count;
    }
    std::string Array() const { return "[" + text + "]"; }
    int Count() const { return count; }

private:
    std::string text;
    int count = 0;
};

void AppendFloat(std::vector<char>& aBlock, std::size_t& aAt, float aValue) {
    // glTF buffers are little-endian, as is every host this builds on.
    std::memcpy(aBlock.data() + aAt, &aValue, sizeof(aValue));
    aAt += sizeof(aValue);
}

class GLTF_DOCUMENT {
public:
    GLTF_DOCUMENT(const SCENE_MODEL& aScene, const WRITE_OPTIONS& aOptions)
        : scene(aScene), options(aOptions) {}

    // The mesh of a tessellated layer between two heights (output units), or -1 when the layer
    // has nothing to show (its reason logged under aObjectName, as the VRML writer does).
    int AddMesh(VRML_LAYER& aLayer, double aTop, double aBottom, int aColorRow,
                const std::string& aName, const std::string& aObjectName);

    // A node; aMesh -1 for none. Returns its index.
    int AddNode(const std::string& aFields) {
        nodes.Add("{" + aFields + "}");
        return nodes.Count() - 1;
    }

    // The document around the root node's children.
    std::string Json(const std::vector<int>& aChildren) const;
    const std::vector<std::vector<char>>& Binary() const { return blocks; }
    bool TooLarge() const { return binaryLength > std::numeric_limits<std::uint32_t>::max(); }

private:
    int Material(int aRow);
    int AddView(std::size_t aOffset, std::size_t aLength, int aTarget);

    const SCENE_MODEL& scene;
    const WRITE_OPTIONS& options;
    JSON_LIST nodes;
    JSON_LIST meshes;
    JSON_LIST accessors;
    JSON_LIST views;
    JSON_LIST materials;
    std::map<int, int> materialOfRow;
    std::vector<std::vector<char>> blocks;
    std::uint64_t binaryLength = 0;
};

int GLTF_DOCUMENT::Material(int aRow) {
    auto found = materialOfRow.find(aRow);
    if (found != materialOfRow.end()) return found->second;

    int row = (aRow < 0 || aRow >= COLOR_ROWS) ? 0 : aRow;
    const double* c = colorTable[row];
    const double alpha = 1.0 - c[10];
    std::string m = "{\"name\":" + JsonString("colour " + std::to_string(row));
    m += ",\"pbrMetallicRoughness\":{\"baseColorFactor\":[" + JsonNumber(c[0]) + "," +
         JsonNumber(c[1]) + "," + JsonNumber(c[2]) + "," + JsonNumber(alpha) +
         "],\"metallicFactor\":0,\"roughnessFactor\":" + JsonNumber(1.0 - c[11]) + "}";
    if (c[3] > 0.0 || c[4] > 0.0 || c[5] > 0.0)
        m += ",\"emissiveFactor\":[" + JsonNumber(c[3]) + "," + JsonNumber(c[4]) + "," +
             JsonNumber(c[5]) + "]";
    if (alpha < 1.0) m += ",\"alphaMode\":\"BLEND\"";
    m += "}";
    materials.Add(m);
    materialOfRow[aRow] = materials.Count() - 1;
    return materials.Count() - 1;
}

int GLTF_DOCUMENT::AddView(std::size_t aOffset, std::size_t aLength, int aTarget) {
    views.Add("{\"buffer\":0,\"byteOffset\":" + std::to_string(binaryLength + aOffset) +
              ",\"byteLength\":" + std::to_string(aLength) +
              ",\"target\":" + std::to_string(aTarget) + "}");
    return views.Count() - 1;
}

int GLTF_DOCUMENT::AddMesh(VRML_LAYER& aLayer, double aTop, double aBottom, int aColorRow,
                           const std::string& aName, const std::string& aObjectName) {
    std::vector<const LAYER_VERTEX*> points;
    bool ok = aLayer.GetOutputPoints(points);
    if (ok && !(aTop > aBottom)) {
        wxLogMessage("Errors writing 3D vertices to %s\n%s", TextForLog(aObjectName),
                     "Write3DVertices(): top <= bottom");
        return -1;
    }
    if (ok && !(std::isfinite(aTop) && std::isfinite(aBottom))) {
        wxLogMessage("Errors writing 3D vertices to %s\n%s", TextForLog(aObjectName),
                     "Write3DVertices(): the heights are not finite");
        return -1;
    }
    if (!ok) {
        wxLogMessage("Errors writing 3D vertices to %s\n%s", TextForLog(aObjectName),
                     TextForLog(aLayer.GetError()));
        return -1;
    }
    if (aLayer.CountPrismTriangles(false) == 0) return -1;

    const std::size_t n = points.size();
    std::vector<GLTF_PRIMITIVE> parts;
    if (2 * n <= 65535) {
        // The usual case: one part, the prism's own numbering.
        parts.emplace_back();
        GLTF_PRIMITIVE& part = parts.back();
        part.vertices.resize(2 * n);
        for (std::size_t k = 0; k < 2 * n; ++k) part.vertices[k] = static_cast<std::uint32_t>(k);
        part.indices.reserve(aLayer.CountPrismTriangles(false) * 3);
        aLayer.ForEachPrismTriangle(false, [&](int a, int b, int c) {
            part.indices.insert(part.indices.end(),
                                {static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b),
                                 static_cast<std::uint16_t>(c)});
        });
    } else {
        parts = SplitPrism(aLayer, points);
    }

    const float up[2] = {static_cast<float>(aTop * METRES_PER_UNIT),
                         static_cast<float>(aBottom * METRES_PER_UNIT)};
    auto vec3 = [](const float* aV) {
        return "[" + JsonNumber(aV[0]) + "," + JsonNumber(aV[1]) + "," + JsonNumber(aV[2]) + "]";
    };
    JSON_LIST primitives;
    const int material = Material(aColorRow);

    for (GLTF_PRIMITIVE& part : parts) {
        const std::size_t positionBytes = part.vertices.size() * 12;
        const std::size_t indexBytes = part.indices.size() * 2;
        std::vector<char> block(positionBytes + ((indexBytes + 3) & ~std::size_t(3)), 0);
        std::size_t at = 0;
        float lo[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                       std::numeric_limits<float>::max()};
        float hi[3] = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
                       std::numeric_limits<float>::lowest()};
        for (std::uint32_t v : part.vertices) {
            const LAYER_VERTEX* pt = points[v % n];
            // The board's +Z is glTF's +Y: (x, y, z) -> (x, z, -y).
            const float p[3] = {static_cast<float>(pt->x * METRES_PER_UNIT), up[v < n ? 0 : 1],
                                static_cast<float>(-pt->y * METRES_PER_UNIT)};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], p[k]);
                hi[k] = std::max(hi[k], p[k]);
                AppendFloat(block, at, p[k]);
            }
        }
        std::memcpy(block.data() + at, part.indices.data(), indexBytes);

        const int positionView = AddView(0, positionBytes, ARRAY_BUFFER);
        const int indexView = AddView(positionBytes, indexBytes, ELEMENT_ARRAY_BUFFER);
        binaryLength += block.size();
        blocks.push_back(std::move(block));

        accessors.Add("{\"bufferView\":" + std::to_string(positionView) + ",\"componentType\":" +
                      std::to_string(FLOAT) + ",\"count\":" + std::to_string(part.vertices.size()) +
                      ",\"type\":\"VEC3\",\"min\":" + vec3(lo) + ",\"max\":" + vec3(hi) + "}");
        const int positionAccessor = accessors.Count() - 1;
        accessors.Add("{\"bufferView\":" + std::to_string(indexView) +
                      ",\"componentType\":" + std::to_string(UNSIGNED_SHORT) + ",\"count\":" +
                      std::to_string(part.indices.size()) + ",\"type\":\"SCALAR\"}");
        const int indexAccessor = accessors.Count() - 1;
        // Flat faces only, as in the VRML scene (no crease angle): no normals, so every viewer
        // shades them flat.
        primitives.Add("{\"attributes\":{\"POSITION\":" + std::to_string(positionAccessor) +
                       "},\"indices\":" + std::to_string(indexAccessor) +
                       ",\"material\":" + std::to_string(material) + "}");
        part = GLTF_PRIMITIVE();
    }

    meshes.Add("{\"name\":" + JsonString(TextAsUtf8(aName)) +
               ",\"primitives\":" + primitives.Array() + "}");
    return meshes.Count() - 1;
}

std::string GLTF_DOCUMENT::Json(const std::vector<int>& aChildren) const {
    std::string children;
    for (int c : aChildren) {
        if (!children.empty()) children += ',';
        children += std::to_string(c);
    }
    std::string root = "{\"name\":" + JsonString(TextAsUtf8(options.rootName));
    if (!aChildren.empty()) root += ",\"children\":[" + children + "]";
    root += "}";

    JSON_LIST allNodes = nodes;
    allNodes.Add(root);

    std::string json = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"slabforge " +
                       std::string(IDFTOOLS_VERSION) + "\"}";
    json += ",\"scene\":0,\"scenes\":[{\"name\":" + JsonString(TextAsUtf8(scene.boardName)) +
            ",\"nodes\":[" + std::to_string(allNodes.Count() - 1) + "]}]";
    json += ",\"nodes\":" + allNodes.Array();
    if (meshes.Count() > 0) {
        json += ",\"meshes\":" + meshes.Array();
        json += ",\"materials\":" + materials.Array();
        json += ",\"accessors\":" + accessors.Array();
        json += ",\"bufferViews\":" + views.Array();
        json += ",\"buffers\":[{\"byteLength\":" + std::to_string(binaryLength) + "}]";
    }
    json += "}";
    return json;
}

std::string Vec3Text(double aX, double aY, double aZ) {
    return "[" + JsonNumber(aX) + "," + JsonNumber(aY) + "," + JsonNumber(aZ) + "]";
}

// A node's translation from board coordinates (output units).
std::string Translation(double aX, double aY, double aZ) {
    return ",\"translation\":" +
           Vec3Text(aX * METRES_PER_UNIT, aZ * METRES_PER_UNIT, -aY * METRES_PER_UNIT);
}

// A turn about the board's +Z, which is glTF's +Y; none for 0.
std::string Rotation(double aDegrees) {
    const double half = aDegrees * M_PI / 360.0;
    if (std::sin(half) == 0.0) return "";
    return ",\"rotation\":[0," + JsonNumber(std::sin(half)) + ",0," + JsonNumber(std::cos(half)) +
           "]";
}

std::string SideText(bool aBottom) {
    return aBottom ? "\"BOTTOM\"" : "\"TOP\"";
}

std::string InstanceFields(const SCENE_PROTOTYPE& aProto, const SCENE_INSTANCE& aInst) {
    return "\"name\":" + JsonString(TextAsUtf8(aInst.designator)) +
           ",\"extras\":{\"part\":" + JsonString(TextAsUtf8(aProto.partName)) +
           ",\"package\":" + JsonString(TextAsUtf8(aProto.geometryName)) +
           ",\"side\":" + SideText(aInst.bottom) +
           ",\"placement\":" + JsonString(IDF3::PlacementText(aInst.placement)) +
           ",\"height\":" + JsonNumber(aProto.thickness) + "}";
}

}  // namespace

bool WriteGlbScene(const SCENE_MODEL& aScene, const WRITE_OPTIONS& aOptions, std::ostream& aOut,
                   SCENE_SUMMARY& aSummary) {
    if (showObjectMap) PrintObjectMap(aScene);

    GLTF_DOCUMENT doc(aScene, aOptions);
    std::vector<int> children;
    const double s = aScene.scale;

    {
        VRML_LAYER slab;
        PrepareLayer(aScene, slab);
        if (MeshSlab(aScene, slab, &aSummary)) {
            const double top = aScene.slab.thickness * 0.5 * s;
            int mesh = doc.AddMesh(slab, top, -top, aScene.slab.colorRow, "board", "");
            std::string fields = "\"name\":\"board\"";
            if (mesh >= 0) fields += ",\"mesh\":" + std::to_string(mesh);
            children.push_back(doc.AddNode(fields));
        }
    }

    VRML_LAYER layer;
    PrepareLayer(aScene, layer);
    std::vector<int> protoMesh(aScene.prototypes.size(), -1);
    std::vector<char> protoMade(aScene.prototypes.size(), 0);
    const std::string* counted = nullptr;

    for (const SCENE_INSTANCE& inst : aScene.instances) {
        const SCENE_PROTOTYPE& proto = aScene.prototypes[inst.prototype];
        std::string fields = InstanceFields(proto, inst);
        std::string why;
        int mesh = -1;
        bool made;
        double bot;
        double top;

        if (aOptions.compact) {
            // One mesh per outline and side, made at its first placement and shared after.
            made = protoMade[inst.prototype] != 0;
            if (!made) {
                made = MeshLoops(aScene, *proto.loops, proto.bottom, 0.0, 0.0, 0.0, layer, &why);
                if (made) {
                    PrototypeHeights(aScene, proto, bot, top);
                    protoMesh[inst.prototype] = doc.AddMesh(
                        layer, top * s, bot * s, proto.colorRow,
                        proto.key + (proto.bottom ? " bottom" : " top"), proto.objectName);
                    protoMade[inst.prototype] = 1;
                }
                layer.Clear();
            }
            mesh = protoMesh[inst.prototype];
            fields += Translation(inst.x * s, inst.y * s, inst.LiftZ() * s);
            fields += Rotation(inst.TurnDegrees());
        } else {
            made = MeshPlaced(aScene, inst, layer, &why);
            if (made) {
                InstanceHeights(aScene, inst, bot, top);
                mesh = doc.AddMesh(layer, top * s, bot * s, proto.colorRow, inst.designator,
                                   proto.objectName);
            }
            layer.Clear();
        }

        if (!made) {
            // One unusable library outline must not take every later component with it.
            LogUnconvertedOutline(proto, inst, why);
            continue;
        }
        if (mesh >= 0) fields += ",\"mesh\":" + std::to_string(mesh);
        children.push_back(doc.AddNode(fields));
        if (proto.placeholder) ++aSummary.placeholders;
        // The placed outlines of one component follow each other.
        if (!counted || *counted != inst.designator) {
            ++aSummary.components;
            counted = &inst.designator;
        }
    }

    for (const SCENE_OTHER& other : aScene.others) {
        std::string why;
        if (!MeshOther(aScene, other, layer, &why)) {
            LogUnconvertedOther(other, why);
            layer.Clear();
            continue;
        }
        double bot;
        double top;
        OtherHeights(aScene, other, bot, top);
        int mesh = doc.AddMesh(layer, top * s, bot * s, other.colorRow, other.identifier,
                               other.objectName);
        layer.Clear();

        std::string fields = "\"name\":" + JsonString(TextAsUtf8(other.identifier)) +
                             ",\"extras\":{\"side\":" + JsonString(IDF3::LayerText(other.side)) +
                             ",\"height\":" + JsonNumber(other.thickness) + "}";
        if (mesh >= 0) fields += ",\"mesh\":" + std::to_string(mesh);
        children.push_back(doc.AddNode(fields));
        ++aSummary.others;
    }

    if (doc.TooLarge()) {
        wxLogMessage("The scene does not fit a GLB file (4 GiB at most)");
        return false;
    }
    return WriteGlbContainer(doc.Json(children), doc.Binary(), aOut);
}
