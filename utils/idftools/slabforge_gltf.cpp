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
#include "slabforge_model_mesh.h"
#include "vrml_layer.h"

namespace {

// glTF lengths are metres; the scene's output units are millimetres (times the scale).
constexpr double METRES_PER_UNIT = 0.001;

// Numeric codes that glTF takes over from OpenGL: the first two say how an accessor's components
// are stored, the last two what a buffer view feeds. They go into the JSON as plain decimals.
constexpr int FLOAT = 5126;
constexpr int UNSIGNED_SHORT = 5123;
constexpr int ARRAY_BUFFER = 34962;
constexpr int ELEMENT_ARRAY_BUFFER = 34963;

// Joins JSON values with commas.
class JSON_LIST {
public:
    // A comma goes before each value but the first, which is recognised by the text still being
    // empty, so a value must not be an empty string. The value just added has index Count() - 1,
    // and the document's cross-references are built from that.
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

// The caller sizes the block beforehand: nothing here grows it or checks the bounds. aAt moves on
// 4 bytes a call, so the calls must come in buffer order.
void AppendFloat(std::vector<char>& aBlock, std::size_t& aAt, float aValue) {
    // glTF buffers are little-endian, as is every host this builds on.
    std::memcpy(aBlock.data() + aAt, &aValue, sizeof(aValue));
    aAt += sizeof(aValue);
}

// Each glTF array is gathered as JSON text while the geometry's bytes go into blocks. Entries
// refer to each other by index, so they are only appended, not removed or reordered. AddMesh() is
// the way in for geometry: it takes a material, then has AddPrimitive() store each part with its
// views and accessors. Json() and Binary() belong together and are read when everything has been
// added.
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
    // One part's positions and indices appended to the buffer, with their views and
    // accessors; returns the primitive.
    std::string AddPrimitive(const GLTF_PRIMITIVE& aPart,
                             const std::vector<const LAYER_VERTEX*>& aPoints, double aTop,
                             double aBottom, int aMaterial);

    // Held by reference, as are the options: both must outlive the document.
    const SCENE_MODEL& scene;
    const WRITE_OPTIONS& options;
    JSON_LIST nodes;
    JSON_LIST meshes;
    JSON_LIST accessors;
    JSON_LIST views;
    JSON_LIST materials;
    std::map<int, int> materialOfRow;
    // One block per primitive: positions, then indices, then padding to 4 bytes. The offsets in
    // the views count on the blocks being written in this order with nothing between them.
    std::vector<std::vector<char>> blocks;
    // The size of all blocks so far, which is also where the next one starts. It has 64 bits so
    // that passing 4 GiB shows in TooLarge() instead of wrapping round.
    std::uint64_t binaryLength = 0;
};

// A material is made when its row is first asked for and found in the map after that. A row out of
// range takes the colours of row 0 but is remembered under its own number, so it gets a separate
// entry.
int GLTF_DOCUMENT::Material(int aRow) {
    auto found = materialOfRow.find(aRow);
    if (found != materialOfRow.end()) return found->second;

    const int row = (aRow < 0 || aRow >= COLOR_ROWS) ? 0 : aRow;
    const double* c = ColorRow(row);
    // glTF wants opacity and roughness, the complements of the table's last two columns: 0.0 and
    // 0.1 there become alpha 1 and roughness 0.9.
    const double alpha = 1.0 - c[10];
    std::string m = "{\"name\":" + JsonString("colour " + std::to_string(row));
    m += ",\"pbrMetallicRoughness\":{\"baseColorFactor\":[" + JsonNumber(c[0]) + "," +
         JsonNumber(c[1]) + "," + JsonNumber(c[2]) + "," + JsonNumber(alpha) +
         "],\"metallicFactor\":0,\"roughnessFactor\":" + JsonNumber(1.0 - c[11]) + "}";
    if (c[3] > 0.0 || c[4] > 0.0 || c[5] > 0.0)
        m += ",\"emissiveFactor\":[" + JsonNumber(c[3]) + "," + JsonNumber(c[4]) + "," +
             JsonNumber(c[5]) + "]";
    // The default mode, OPAQUE, ignores alpha, so a see-through colour has to ask for blending.
    if (alpha < 1.0) m += ",\"alphaMode\":\"BLEND\"";
    m += "}";
    materials.Add(m);
    materialOfRow[aRow] = materials.Count() - 1;
    return materials.Count() - 1;
}

// aOffset counts from the start of the block being built, so this must run before binaryLength
// grows by that block. With 80 bytes stored and 36 bytes of positions in the new block, the
// position view starts at 80 and the index view at 116.
int GLTF_DOCUMENT::AddView(std::size_t aOffset, std::size_t aLength, int aTarget) {
    views.Add("{\"buffer\":0,\"byteOffset\":" + std::to_string(binaryLength + aOffset) +
              ",\"byteLength\":" + std::to_string(aLength) +
              ",\"target\":" + std::to_string(aTarget) + "}");
    return views.Count() - 1;
}

// The reason a tessellated layer cannot be written between two heights, as the VRML writer
// words it, or nullptr.
const char* PrismProblem(VRML_LAYER& aLayer, double aTop, double aBottom,
                         std::vector<const LAYER_VERTEX*>& aPoints, std::string& aError) {
    // The returned pointer refers to aError's text, so the caller must keep that string alive and
    // unchanged while it uses the reason.
    if (!aLayer.GetOutputPoints(aPoints)) {
        aError = aLayer.GetError();
        return aError.c_str();
    }
    // Written as a negation so that a NaN height is refused here too. An infinite top over a
    // finite bottom passes, and the next check catches it.
    if (!(aTop > aBottom)) return "Write3DVertices(): top <= bottom";
    if (!(std::isfinite(aTop) && std::isfinite(aBottom)))
        return "Write3DVertices(): the heights are not finite";
    return nullptr;
}

// The prism's triangles in parts with 16-bit indices: the prism's own numbering where it fits.
std::vector<GLTF_PRIMITIVE> PrismParts(VRML_LAYER& aLayer,
                                       const std::vector<const LAYER_VERTEX*>& aPoints) {
    const std::size_t n = aPoints.size();
    // With n = 32767 there are 65534 vertices and the highest index is 65533; n = 32768 gives
    // 65536 and has to be split. Index 65535 must stay unused, because glTF forbids the primitive
    // restart value.
    if (2 * n > 65535) return SplitPrism(aLayer, aPoints);

    std::vector<GLTF_PRIMITIVE> parts(1);
    GLTF_PRIMITIVE& part = parts.back();
    part.vertices.resize(2 * n);
    // Local and prism numbers are the same here, so the triangles' indices can be stored as they
    // come.
    for (std::size_t k = 0; k < 2 * n; ++k) part.vertices[k] = static_cast<std::uint32_t>(k);
    part.indices.reserve(aLayer.CountPrismTriangles(false) * 3);
    aLayer.ForEachPrismTriangle(false, [&](int a, int b, int c) {
        part.indices.insert(part.indices.end(),
                            {static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b),
                             static_cast<std::uint16_t>(c)});
    });
    return parts;
}

std::string Vec3Text(double aX, double aY, double aZ) {
    return "[" + JsonNumber(aX) + "," + JsonNumber(aY) + "," + JsonNumber(aZ) + "]";
}

// aPart.vertices holds prism numbers: v % n picks the outline point and v < n the height. With n =
// 4, vertex 6 is point 2 at aBottom. aPart.indices already count within aPart.vertices, so they
// are copied unchanged.
std::string GLTF_DOCUMENT::AddPrimitive(const GLTF_PRIMITIVE& aPart,
                                        const std::vector<const LAYER_VERTEX*>& aPoints,
                                        double aTop, double aBottom, int aMaterial) {
    const std::size_t n = aPoints.size();
    const float up[2] = {static_cast<float>(aTop * METRES_PER_UNIT),
                         static_cast<float>(aBottom * METRES_PER_UNIT)};
    // A position takes 12 bytes, so the indices always start on a multiple of 4. Their own length
    // is rounded up: one triangle has 6 bytes of indices and gets 8, the zero fill supplying the
    // rest.
    const std::size_t positionBytes = aPart.vertices.size() * 12;
    const std::size_t indexBytes = aPart.indices.size() * 2;
    std::vector<char> block(positionBytes + ((indexBytes + 3) & ~std::size_t(3)), 0);
    std::size_t at = 0;
    // glTF requires bounds on a position accessor. They are taken from the rounded floats that are
    // stored, not from the doubles, so that they match the buffer exactly.
    float lo[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                   std::numeric_limits<float>::max()};
    float hi[3] = {std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
                   std::numeric_limits<float>::lowest()};
    // The change of axes is a rotation, not a mirroring, so the triangles keep their winding.
    for (std::uint32_t v : aPart.vertices) {
        const LAYER_VERTEX* pt = aPoints[v % n];
        // The board's +Z is glTF's +Y: (x, y, z) -> (x, z, -y).
        const float p[3] = {static_cast<float>(pt->x * METRES_PER_UNIT), up[v < n ? 0 : 1],
                            static_cast<float>(-pt->y * METRES_PER_UNIT)};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
            AppendFloat(block, at, p[k]);
        }
    }
    std::memcpy(block.data() + at, aPart.indices.data(), indexBytes);

    const int positionView = AddView(0, positionBytes, ARRAY_BUFFER);
    const int indexView = AddView(positionBytes, indexBytes, ELEMENT_ARRAY_BUFFER);
    // Only now, because both AddView() calls needed the old length as the block's start, and
    // before the move, which empties the block.
    binaryLength += block.size();
    blocks.push_back(std::move(block));

    accessors.Add("{\"bufferView\":" + std::to_string(positionView) + ",\"componentType\":" +
                  std::to_string(FLOAT) + ",\"count\":" + std::to_string(aPart.vertices.size()) +
                  ",\"type\":\"VEC3\",\"min\":" + Vec3Text(lo[0], lo[1], lo[2]) +
                  ",\"max\":" + Vec3Text(hi[0], hi[1], hi[2]) + "}");
    const int positionAccessor = accessors.Count() - 1;
    accessors.Add("{\"bufferView\":" + std::to_string(indexView) +
                  ",\"componentType\":" + std::to_string(UNSIGNED_SHORT) +
                  ",\"count\":" + std::to_string(aPart.indices.size()) + ",\"type\":\"SCALAR\"}");
    const int indexAccessor = accessors.Count() - 1;
    // Flat faces only, as in the VRML scene (no crease angle): no normals, so every viewer
    // shades them flat.
    return "{\"attributes\":{\"POSITION\":" + std::to_string(positionAccessor) +
           "},\"indices\":" + std::to_string(indexAccessor) +
           ",\"material\":" + std::to_string(aMaterial) + "}";
}

// aLayer must be tessellated already, and clearing it is left to the caller. The material is asked
// for after both early returns, so a shape that shows nothing adds no unused material.
int GLTF_DOCUMENT::AddMesh(VRML_LAYER& aLayer, double aTop, double aBottom, int aColorRow,
                           const std::string& aName, const std::string& aObjectName) {
    std::vector<const LAYER_VERTEX*> points;
    std::string error;
    if (const char* problem = PrismProblem(aLayer, aTop, aBottom, points, error)) {
        LogUnwrittenPrism(aObjectName, problem);
        return -1;
    }
    if (aLayer.CountPrismTriangles(false) == 0) return -1;

    std::vector<GLTF_PRIMITIVE> parts = PrismParts(aLayer, points);
    JSON_LIST primitives;
    const int material = Material(aColorRow);
    for (GLTF_PRIMITIVE& part : parts) {
        primitives.Add(AddPrimitive(part, points, aTop, aBottom, material));
        // Frees the part as soon as its bytes are in a block, so that a big split shape is not
        // held twice to the end.
        part = GLTF_PRIMITIVE();
    }

    meshes.Add("{\"name\":" + JsonString(TextAsUtf8(aName)) +
               ",\"primitives\":" + primitives.Array() + "}");
    return meshes.Count() - 1;
}

// The root goes into a copy of the node list, which leaves the document unchanged. Being last, it
// does not shift its children's indices: after three nodes, 0 to 2, the root is node 3.
std::string GLTF_DOCUMENT::Json(const std::vector<int>& aChildren) const {
    std::string children;
    for (int c : aChildren) {
        if (!children.empty()) children += ',';
        children += std::to_string(c);
    }
    std::string root = "{\"name\":" + JsonString(TextAsUtf8(options.rootName));
    // glTF arrays may not be empty, so a root without children leaves the key out.
    if (!aChildren.empty()) root += ",\"children\":[" + children + "]";
    root += "}";

    JSON_LIST allNodes = nodes;
    allNodes.Add(root);

    std::string json = "{\"asset\":{\"version\":\"2.0\",\"generator\":\"slabforge " +
                       std::string(IDFTOOLS_VERSION) + "\"}";
    json += ",\"scene\":0,\"scenes\":[{\"name\":" + JsonString(TextAsUtf8(scene.boardName)) +
            ",\"nodes\":[" + std::to_string(allNodes.Count() - 1) + "]}]";
    json += ",\"nodes\":" + allNodes.Array();
    // A successful AddMesh() has put something into each of these lists, so the mesh count speaks
    // for them all. Without meshes there are no bytes either, and no buffer may be declared.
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

// A node's translation from board coordinates (output units).
std::string Translation(double aX, double aY, double aZ) {
    return ",\"translation\":" +
           Vec3Text(aX * METRES_PER_UNIT, aZ * METRES_PER_UNIT, -aY * METRES_PER_UNIT);
}

// A turn about the board's +Z, which is glTF's +Y; none for 0.
std::string Rotation(double aDegrees) {
    // A quaternion (x, y, z, w) takes half the angle: 90 degrees gives about 0.7071 for both the
    // sine and the cosine.
    const double half = aDegrees * M_PI / 360.0;
    if (std::sin(half) == 0.0) return "";
    return ",\"rotation\":[0," + JsonNumber(std::sin(half)) + ",0," + JsonNumber(std::cos(half)) +
           "]";
}

std::string SideText(bool aBottom) {
    return aBottom ? "\"BOTTOM\"" : "\"TOP\"";
}

// The fields come without braces, since the caller may still append a transform and a mesh. The
// height is the outline's own unscaled thickness, so a zero-height outline drawn as a 5 mm marker
// still reports its real value.
std::string InstanceFields(const SCENE_PROTOTYPE& aProto, const SCENE_INSTANCE& aInst) {
    return "\"name\":" + JsonString(TextAsUtf8(aInst.designator)) +
           ",\"extras\":{\"part\":" + JsonString(TextAsUtf8(aProto.partName)) +
           ",\"package\":" + JsonString(TextAsUtf8(aProto.geometryName)) +
           ",\"side\":" + SideText(aInst.bottom) +
           ",\"placement\":" + JsonString(IDF3::PlacementText(aInst.placement)) +
           ",\"height\":" + JsonNumber(aProto.thickness) + "}";
}

// The scene's walk into one document: the slab, the components, the other outlines, each a
// node of the root, each shape tessellated in turn into one reused layer.
class GLB_WRITER {
public:
    GLB_WRITER(const SCENE_MODEL& aScene, const WRITE_OPTIONS& aOptions, SCENE_SUMMARY& aSummary)
        : scene(aScene),
          options(aOptions),
          summary(aSummary),
          doc(aScene, aOptions),
          protoMesh(aScene.prototypes.size(), -1),
          protoMade(aScene.prototypes.size(), 0),
          tally(aSummary) {
        PrepareLayer(aScene, layer);
    }

    void WriteSlab();
    void WriteComponents();
    void WriteOthers();
    bool Finish(std::ostream& aOut) const;

private:
    // One placed outline's node; false (logged) when its loops make no solid.
    bool WritePlacedOutline(const SCENE_INSTANCE& aInst);
    // The node under the root; aMesh -1 for none.
    void AddChild(std::string aFields, int aMesh) {
        // A node without a mesh is kept, so its name and extras still reach the file.
        if (aMesh >= 0) aFields += ",\"mesh\":" + std::to_string(aMesh);
        children.push_back(doc.AddNode(aFields));
    }

    const SCENE_MODEL& scene;
    const WRITE_OPTIONS& options;
    SCENE_SUMMARY& summary;
    GLTF_DOCUMENT doc;
    VRML_LAYER layer;
    std::vector<int> children;
    // Compact: each prototype's mesh, made at its first placement and shared after.
    std::vector<int> protoMesh;
    // Needed beside protoMesh, where -1 can mean either not made yet or made with nothing to show.
    std::vector<char> protoMade;
    COMPONENT_TALLY tally;
};

void GLB_WRITER::WriteSlab() {
    // The largest layer, gone before the first component is tessellated.
    VRML_LAYER slab;
    PrepareLayer(scene, slab);
    if (!MeshSlab(scene, slab, &summary)) return;
    // The slab is centred on height 0: a thickness of 1.6 at scale 1 runs from 0.8 down to -0.8.
    const double top = scene.slab.thickness * 0.5 * scene.scale;
    AddChild("\"name\":\"board\"", doc.AddMesh(slab, top, -top, scene.slab.colorRow, "board", ""));
}

bool GLB_WRITER::WritePlacedOutline(const SCENE_INSTANCE& aInst) {
    const SCENE_PROTOTYPE& proto = scene.prototypes[aInst.prototype];
    const double s = scene.scale;
    std::string fields = InstanceFields(proto, aInst);
    std::string why;
    int mesh = -1;
    bool made;
    double bot;
    double top;

    if (options.compact) {
        made = protoMade[aInst.prototype] != 0;
        if (!made) {
            // Built at the origin, unturned and without a z offset, since each node's translation
            // and rotation do the placing. After a failure protoMade stays 0, so the next
            // placement tries again and is logged in its own right.
            made = MeshLoops(scene, *proto.loops, proto.bottom, 0.0, 0.0, 0.0, layer, &why);
            if (made) {
                PrototypeHeights(scene, proto, bot, top);
                protoMesh[aInst.prototype] =
                    doc.AddMesh(layer, top * s, bot * s, proto.colorRow,
                                proto.key + (proto.bottom ? " bottom" : " top"), proto.objectName);
                // Set even if AddMesh() returned -1: trying again would only repeat its log
                // message.
                protoMade[aInst.prototype] = 1;
            }
            // Also after a failure, because the next shape uses the same layer.
            layer.Clear();
        }
        mesh = protoMesh[aInst.prototype];
        fields += Translation(aInst.x * s, aInst.y * s, aInst.LiftZ() * s);
        fields += Rotation(aInst.TurnDegrees());
    } else {
        // Here the vertices and heights carry the placement, z offset included, so the node gets
        // no transform; adding one would move the shape twice.
        made = MeshPlaced(scene, aInst, layer, &why);
        if (made) {
            InstanceHeights(scene, aInst, bot, top);
            mesh = doc.AddMesh(layer, top * s, bot * s, proto.colorRow, aInst.designator,
                               proto.objectName);
        }
        layer.Clear();
    }

    if (!made) {
        LogUnconvertedOutline(proto, aInst, why);
        return false;
    }
    AddChild(fields, mesh);
    if (proto.placeholder) ++summary.placeholders;
    return true;
}

// Shown() counts a run of instances with one designator once: U1, U1, R1 adds 2. This relies on a
// component's outlines standing next to each other in the scene, as BuildSceneModel() leaves them.
void GLB_WRITER::WriteComponents() {
    // One unusable library outline must not take every later component with it.
    for (const SCENE_INSTANCE& inst : scene.instances)
        if (WritePlacedOutline(inst)) tally.Shown(inst);
}

// These outlines are not shared, so each gets its own mesh and no transform, with or without the
// compact option. One whose loops fail is logged and skipped, and is not counted.
void GLB_WRITER::WriteOthers() {
    const double s = scene.scale;
    for (const SCENE_OTHER& other : scene.others) {
        std::string why;
        if (!MeshOther(scene, other, layer, &why)) {
            LogUnconvertedOther(other, why);
            layer.Clear();
            continue;
        }
        double bot;
        double top;
        OtherHeights(scene, other, bot, top);
        const int mesh = doc.AddMesh(layer, top * s, bot * s, other.colorRow, other.identifier,
                                     other.objectName);
        layer.Clear();

        AddChild("\"name\":" + JsonString(TextAsUtf8(other.identifier)) +
                     ",\"extras\":{\"side\":" + JsonString(IDF3::LayerText(other.side)) +
                     ",\"height\":" + JsonNumber(other.thickness) + "}",
                 mesh);
        ++summary.others;
    }
}

// The early check saves building the JSON text for nothing. WriteGlbContainer() checks again with
// the headers and the JSON included.
bool GLB_WRITER::Finish(std::ostream& aOut) const {
    if (doc.TooLarge()) {
        wxLogMessage("The scene does not fit a GLB file (4 GiB at most)");
        return false;
    }
    return WriteGlbContainer(doc.Json(children), doc.Binary(), aOut);
}

}  // namespace

// The order of the steps is the order of the root's children: board, components, other outlines.
// Finish() comes last because it serialises what they gathered; the summary keeps their counts
// even when it returns false.
bool WriteGlbScene(const SCENE_MODEL& aScene, const WRITE_OPTIONS& aOptions, std::ostream& aOut,
                   SCENE_SUMMARY& aSummary) {
    GLB_WRITER writer(aScene, aOptions, aSummary);
    writer.WriteSlab();
    writer.WriteComponents();
    writer.WriteOthers();
    return writer.Finish(aOut);
}
