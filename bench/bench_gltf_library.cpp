// The compact GLB of a board written through tinygltf instead of the converter's own writer:
// the same scene, the same meshes (cut into 16-bit parts the same way), a tinygltf::Model
// filled and serialised by the library. Only for weighing the two writers:
//   bench_gltf_library BOARD.emn OUT.glb

#include <tiny_gltf.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "idf_parser.h"
#include "slabforge.h"
#include "slabforge_gltf.h"
#include "slabforge_model.h"
#include "slabforge_model_mesh.h"
#include "vrml_layer.h"

namespace {

// Appends the prism between aBottom and aTop to the model as one mesh and returns its index, or -1
// when the layer has no points or no triangles, which leaves a node without geometry. Each part
// becomes a primitive whose vertices and indices follow each other in buffer 0, so that buffer
// must exist before the first call.
int AddMesh(tinygltf::Model& aModel, VRML_LAYER& aLayer, double aTop, double aBottom) {
    std::vector<const LAYER_VERTEX*> points;
    if (!aLayer.GetOutputPoints(points) || aLayer.CountPrismTriangles(false) == 0) return -1;
    const std::size_t n = points.size();
    std::vector<GLTF_PRIMITIVE> parts = SplitPrism(aLayer, points);

    tinygltf::Buffer& buffer = aModel.buffers[0];
    tinygltf::Mesh mesh;
    for (GLTF_PRIMITIVE& part : parts) {
        const std::size_t start = buffer.data.size();
        double lo[3] = {1e300, 1e300, 1e300};
        double hi[3] = {-1e300, -1e300, -1e300};
        for (std::uint32_t v : part.vertices) {
            // A vertex number below n is an outline point on the top face, one from n up the same
            // point on the bottom: with n = 4, vertex 6 is point 2 at aBottom. Millimetres become
            // metres and height becomes Y; negating y keeps the axes right-handed, so triangles
            // keep their facing. Point (10, 20) at 0.8 is stored as (0.01, 0.0008, -0.02).
            const float p[3] = {float(points[v % n]->x * 0.001),
                                float((v < n ? aTop : aBottom) * 0.001),
                                float(-points[v % n]->y * 0.001)};
            for (int k = 0; k < 3; ++k) {
                // Taken from the rounded floats, not the source doubles, so the bounds match the
                // stored values exactly.
                lo[k] = std::min(lo[k], double(p[k]));
                hi[k] = std::max(hi[k], double(p[k]));
            }
            const unsigned char* bytes = reinterpret_cast<const unsigned char*>(p);
            buffer.data.insert(buffer.data.end(), bytes, bytes + 12);
        }
        const std::size_t indexStart = buffer.data.size();
        const unsigned char* idx = reinterpret_cast<const unsigned char*>(part.indices.data());
        // Padding after the indices keeps the next part's floats on a 4-byte boundary: 9 indices
        // take 18 bytes and get 2 more. The view's length below leaves the padding out.
        buffer.data.insert(buffer.data.end(), idx, idx + part.indices.size() * 2);
        while (buffer.data.size() % 4) buffer.data.push_back(0);

        tinygltf::BufferView pv;
        pv.buffer = 0;
        pv.byteOffset = start;
        pv.byteLength = indexStart - start;
        pv.target = TINYGLTF_TARGET_ARRAY_BUFFER;
        aModel.bufferViews.push_back(pv);
        tinygltf::BufferView iv;
        iv.buffer = 0;
        iv.byteOffset = indexStart;
        iv.byteLength = part.indices.size() * 2;
        iv.target = TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER;
        aModel.bufferViews.push_back(iv);

        tinygltf::Accessor pa;
        // Both views are already pushed, so the positions are second to last and the indices last;
        // the accessors below follow the same order.
        pa.bufferView = int(aModel.bufferViews.size()) - 2;
        pa.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
        pa.count = part.vertices.size();
        pa.type = TINYGLTF_TYPE_VEC3;
        pa.minValues = {lo[0], lo[1], lo[2]};
        pa.maxValues = {hi[0], hi[1], hi[2]};
        aModel.accessors.push_back(pa);
        tinygltf::Accessor ia;
        ia.bufferView = int(aModel.bufferViews.size()) - 1;
        ia.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
        ia.count = part.indices.size();
        ia.type = TINYGLTF_TYPE_SCALAR;
        aModel.accessors.push_back(ia);

        tinygltf::Primitive prim;
        prim.attributes["POSITION"] = int(aModel.accessors.size()) - 2;
        prim.indices = int(aModel.accessors.size()) - 1;
        prim.material = 0;
        prim.mode = TINYGLTF_MODE_TRIANGLES;
        mesh.primitives.push_back(prim);
        // Releases the part's arrays once copied, so they don't pile up beside the growing buffer.
        part = GLTF_PRIMITIVE();
    }
    aModel.meshes.push_back(mesh);
    return int(aModel.meshes.size()) - 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: bench_gltf_library BOARD.emn OUT.glb\n";
        return 2;
    }
    wxInitializer init;
    if (!init.IsOk()) return 1;
    wxLog::SetLogLevel(wxLOG_Warning);

    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    if (!board.ReadFile(std::string(argv[1]))) return 1;
    board.SetUserScale(1.0);
    board.SetUserPrecision(5);
    const SCENE_MODEL scene = BuildSceneModel(board, false);

    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "slabforge bench (tinygltf)";
    // AddMesh writes into buffer 0 and refers to material 0, so both are set up before any mesh.
    model.buffers.resize(1);
    tinygltf::Material material;
    material.pbrMetallicRoughness.baseColorFactor = {0.0, 0.82, 0.247, 1.0};
    material.pbrMetallicRoughness.metallicFactor = 0.0;
    model.materials.push_back(material);

    tinygltf::Node root;
    root.name = argv[1];
    {
        VRML_LAYER slab;
        PrepareLayer(scene, slab);
        if (MeshSlab(scene, slab, nullptr)) {
            // The slab is centred on height zero: a thickness of 1.6 runs from -0.8 to 0.8.
            const double top = scene.slab.thickness * 0.5;
            tinygltf::Node node;
            node.name = "board";
            node.mesh = AddMesh(model, slab, top, -top);
            model.nodes.push_back(node);
            root.children.push_back(int(model.nodes.size()) - 1);
        }
    }
    VRML_LAYER layer;
    PrepareLayer(scene, layer);
    // Mesh index by prototype: -2 is not tried yet, -1 tried without a result, anything else a
    // mesh that instances share.
    std::vector<int> protoMesh(scene.prototypes.size(), -2);
    for (const SCENE_INSTANCE& inst : scene.instances) {
        const SCENE_PROTOTYPE& proto = scene.prototypes[inst.prototype];
        if (protoMesh[inst.prototype] == -2) {
            // Set before meshing, so a prototype that fails is not tried again for its next
            // instance.
            protoMesh[inst.prototype] = -1;
            if (MeshLoops(scene, *proto.loops, proto.bottom, 0.0, 0.0, 0.0, layer)) {
                double bot, top;
                PrototypeHeights(scene, proto, bot, top);
                protoMesh[inst.prototype] = AddMesh(model, layer, top, bot);
            }
            // The one layer serves every prototype, so it is emptied after a failed attempt too.
            layer.Clear();
        }
        tinygltf::Node node;
        node.name = inst.designator;
        node.mesh = protoMesh[inst.prototype];
        node.translation = {inst.x * 0.001, inst.LiftZ() * 0.001, -inst.y * 0.001};
        // A quaternion takes half the angle, hence 360 rather than 180. A turn of 90 degrees gives
        // about (0, 0.707, 0, 0.707), which swings board +x to board +y around the vertical axis.
        const double half = inst.TurnDegrees() * M_PI / 360.0;
        node.rotation = {0.0, std::sin(half), 0.0, std::cos(half)};
        tinygltf::Value::Object extras;
        extras["part"] = tinygltf::Value(proto.partName);
        extras["package"] = tinygltf::Value(proto.geometryName);
        extras["side"] = tinygltf::Value(std::string(inst.bottom ? "BOTTOM" : "TOP"));
        extras["height"] = tinygltf::Value(proto.thickness);
        node.extras = tinygltf::Value(extras);
        model.nodes.push_back(node);
        root.children.push_back(int(model.nodes.size()) - 1);
    }
    // Added last, when its list of children is complete, because push_back stores a copy.
    model.nodes.push_back(root);
    tinygltf::Scene s;
    s.nodes.push_back(int(model.nodes.size()) - 1);
    model.scenes.push_back(s);
    model.defaultScene = 0;

    tinygltf::TinyGLTF writer;
    // The final flag selects the binary container; the others leave images and buffers unembedded
    // and the JSON compact.
    return writer.WriteGltfSceneToFile(&model, argv[2], false, false, false, true) ? 0 : 1;
}
