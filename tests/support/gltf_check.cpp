// The binary glTF files read through tinygltf: nodes placed by their matrices, meshes and
// their accessors, extras as text.

#include "gltf_check.h"

#include <tiny_gltf.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace gltf_check {
namespace {

using MATRIX = std::array<double, 16>;  // column-major, as glTF

// Entry (row rr, column c) sits at c * 4 + rr. The product applies b first and then a, so a
// parent's matrix goes in as a.
MATRIX Multiply(const MATRIX& a, const MATRIX& b) {
    MATRIX r{};
    for (int c = 0; c < 4; ++c)
        for (int rr = 0; rr < 4; ++rr) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + rr] * b[c * 4 + k];
            r[c * 4 + rr] = s;
        }
    return r;
}

// A full 16-element matrix takes precedence. Otherwise translation, rotation and scale are
// combined, and a part the node leaves out keeps its identity default.
MATRIX LocalMatrix(const tinygltf::Node& aNode) {
    if (aNode.matrix.size() == 16) {
        MATRIX m;
        for (int i = 0; i < 16; ++i) m[i] = aNode.matrix[i];
        return m;
    }
    double t[3] = {0, 0, 0};
    double q[4] = {0, 0, 0, 1};
    double s[3] = {1, 1, 1};
    if (aNode.translation.size() == 3)
        for (int i = 0; i < 3; ++i) t[i] = aNode.translation[i];
    if (aNode.rotation.size() == 4)
        for (int i = 0; i < 4; ++i) q[i] = aNode.rotation[i];
    if (aNode.scale.size() == 3)
        for (int i = 0; i < 3; ++i) s[i] = aNode.scale[i];
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    // Each group of four entries is one column, and the formula holds for a unit quaternion. For q
    // = (0, 0, 0.7071, 0.7071) the first column becomes (0, 1, 0), a quarter turn taking +X to +Y.
    MATRIX m = {1 - 2 * (y * y + z * z),
                2 * (x * y + z * w),
                2 * (x * z - y * w),
                0,
                2 * (x * y - z * w),
                1 - 2 * (x * x + z * z),
                2 * (y * z + x * w),
                0,
                2 * (x * z + y * w),
                2 * (y * z - x * w),
                1 - 2 * (x * x + y * y),
                0,
                t[0],
                t[1],
                t[2],
                1};
    // Scaling whole columns gives rotation times scale, so the scale acts first. The translation
    // in the last column stays unscaled.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) m[c * 4 + r] *= s[c];
    return m;
}

// Returns a pointer into aModel's own buffer, so it is valid only while the model lives. Element i
// starts at i * aStride.
const unsigned char* AccessorData(const tinygltf::Model& aModel, const tinygltf::Accessor& aAcc,
                                  std::size_t& aStride, std::size_t aElementSize) {
    // An absent index is -1 in tinygltf; converted to an unsigned index it is out of range, so
    // at() throws.
    const tinygltf::BufferView& view = aModel.bufferViews.at(aAcc.bufferView);
    const tinygltf::Buffer& buffer = aModel.buffers.at(view.buffer);
    aStride = view.byteStride ? view.byteStride : aElementSize;
    const std::size_t begin = view.byteOffset + aAcc.byteOffset;
    // The last element needs its own size, not a whole stride: 3 elements of 12 bytes at stride 16
    // end 44 bytes after begin, not 48. The test for zero keeps the unsigned count - 1 from
    // wrapping.
    const std::size_t need = aAcc.count ? begin + aStride * (aAcc.count - 1) + aElementSize : 0;
    if (need > buffer.data.size() || view.byteOffset + view.byteLength > buffer.data.size())
        throw std::runtime_error("accessor beyond its buffer");
    return buffer.data.data() + begin;
}

// 17 significant digits let a double survive the trip through text, so 2 gives "2" but 0.1 gives
// "0.10000000000000001". Arrays, objects and null become "?".
std::string ValueText(const tinygltf::Value& aValue) {
    if (aValue.IsString()) return aValue.Get<std::string>();
    if (aValue.IsNumber()) {
        char text[64];
        std::snprintf(text, sizeof(text), "%.17g", aValue.GetNumberAsDouble());
        return text;
    }
    if (aValue.IsBool()) return aValue.Get<bool>() ? "true" : "false";
    return "?";
}

// Merges all primitives of the mesh into aShape. The flags in aScene are only ever cleared here,
// so one offending primitive marks the whole scene.
void AddMesh(const tinygltf::Model& aModel, const tinygltf::Mesh& aMesh, const MATRIX& aWorld,
             Scene& aScene, vrml_check::Shape& aShape) {
    for (const tinygltf::Primitive& prim : aMesh.primitives) {
        if (prim.mode != TINYGLTF_MODE_TRIANGLES) throw std::runtime_error("not triangles");
        const tinygltf::Accessor& pos = aModel.accessors.at(prim.attributes.at("POSITION"));
        if (pos.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || pos.type != TINYGLTF_TYPE_VEC3)
            throw std::runtime_error("positions are not float VEC3");
        if (pos.minValues.size() != 3 || pos.maxValues.size() != 3)
            aScene.positionsHaveMinMax = false;

        std::size_t stride = 0;
        const unsigned char* p = AccessorData(aModel, pos, stride, 12);
        // Indices count from zero within each primitive, so they are shifted by the points already
        // collected: after 8 points, index 2 becomes 10.
        const int base = static_cast<int>(aShape.points.size());
        for (std::size_t i = 0; i < pos.count; ++i) {
            float v[3];
            // Copied bytewise because the buffer gives no guarantee of alignment for float.
            std::memcpy(v, p + i * stride, 12);
            double w[3];
            for (int r = 0; r < 3; ++r)
                w[r] =
                    aWorld[r] * v[0] + aWorld[4 + r] * v[1] + aWorld[8 + r] * v[2] + aWorld[12 + r];
            // glTF (x, y, z) metres, +Y up -> board (x, -z, y) millimetres.
            vrml_check::Vec3 b{w[0] * 1000.0, -w[2] * 1000.0, w[1] * 1000.0};
            // The same point without aWorld, in the mesh's own frame. The axis change is a pure
            // rotation, so triangles keep their winding: (0.1, 0.0016, -0.05) becomes (100, 50,
            // 1.6).
            vrml_check::Vec3 local{v[0] * 1000.0, -v[2] * 1000.0, v[1] * 1000.0};
            aShape.points.push_back(b);
            aShape.localPoints.push_back(local);
        }

        const tinygltf::Accessor& idx = aModel.accessors.at(prim.indices);
        std::size_t size = 0;
        if (idx.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT)
            size = 2;
        else if (idx.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
            size = 4;
        else
            throw std::runtime_error("indices neither 16 nor 32 bits");
        // 65535 is the primitive restart value in 16 bits, so the highest usable index is 65534
        // and up to 65535 vertices fit.
        if (size == 4 && pos.count <= 65535) aScene.allIndicesNarrowWherePossible = false;
        const unsigned char* d = AccessorData(aModel, idx, stride, size);
        if (idx.count % 3 != 0) throw std::runtime_error("index count not a multiple of 3");
        for (std::size_t i = 0; i < idx.count; i += 3) {
            std::array<int, 3> t{};
            for (int k = 0; k < 3; ++k) {
                std::uint32_t v = 0;
                if (size == 2) {
                    std::uint16_t s16;
                    std::memcpy(&s16, d + (i + k) * stride, 2);
                    v = s16;
                } else {
                    std::memcpy(&v, d + (i + k) * stride, 4);
                }
                // Checked against this primitive's own count, before base is added; afterwards a
                // bad index could land on another primitive's points.
                if (v >= pos.count) throw std::runtime_error("index beyond the positions");
                t[k] = base + static_cast<int>(v);
            }
            aShape.triangles.push_back(t);
        }
        aShape.faceCount += idx.count / 3;
    }
}

// Returning false makes tinygltf fail the load when it hands over an image.
bool NoImages(tinygltf::Image*, const int, std::string* aErr, std::string*, int, int,
              const unsigned char*, int, void*) {
    if (aErr) *aErr = "images are not expected";
    return false;
}

}  // namespace

// A failed load leaves aScene untouched, while a failure in the checks below can leave it partly
// filled.
bool ReadGlbFile(const std::string& aPath, Scene& aScene, std::string& aError) {
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(NoImages, nullptr);
    tinygltf::Model model;
    std::string warn;
    if (!loader.LoadBinaryFromFile(&model, &aError, &warn, aPath)) return false;
    if (!warn.empty()) {
        aError = "warning: " + warn;
        return false;
    }

    try {
        // Resets a reused scene, including the flags that AddMesh only clears.
        aScene = Scene();
        aScene.generator = model.asset.generator;
        aScene.meshCount = model.meshes.size();
        aScene.materialCount = model.materials.size();
        if (model.scenes.empty()) throw std::runtime_error("no scene");
        const tinygltf::Scene& scene =
            model.scenes.at(model.defaultScene < 0 ? 0 : model.defaultScene);
        if (scene.nodes.size() != 1) throw std::runtime_error("the scene has not one root node");
        const tinygltf::Node& root = model.nodes.at(scene.nodes[0]);
        aScene.rootName = root.name;
        const MATRIX rootMatrix = LocalMatrix(root);

        for (int child : root.children) {
            const tinygltf::Node& node = model.nodes.at(child);
            // Only the root and its direct children are walked, so a deeper node would go unread;
            // it is rejected instead.
            if (!node.children.empty()) throw std::runtime_error("nested nodes");
            Node info;
            info.name = node.name;
            info.mesh = node.mesh;
            info.translation = node.translation;
            info.rotation = node.rotation;
            // Presence alone counts, even a scale of 1, 1, 1.
            info.scaled = !node.scale.empty() || !node.matrix.empty();
            if (node.extras.IsObject())
                for (const std::string& key : node.extras.Keys())
                    info.extras[key] = ValueText(node.extras.Get(key));
            aScene.nodes.push_back(info);
            // A node without a mesh is listed in nodes but gets no shape, so the two vectors'
            // indices can differ.
            if (node.mesh < 0) continue;

            vrml_check::Shape shape;
            shape.name = node.name;
            shape.hasMaterial = true;
            const tinygltf::Mesh& mesh = model.meshes.at(node.mesh);
            // The first primitive's material stands for the whole shape, and alpha is dropped.
            if (!mesh.primitives.empty() && mesh.primitives[0].material >= 0) {
                const auto& f = model.materials.at(mesh.primitives[0].material)
                                    .pbrMetallicRoughness.baseColorFactor;
                shape.diffuseColor = {f[0], f[1], f[2]};
            }
            AddMesh(model, mesh, Multiply(rootMatrix, LocalMatrix(node)), aScene, shape);
            aScene.shapes.push_back(std::move(shape));
            aScene.shapePrimitives.push_back(mesh.primitives.size());
        }
    } catch (const std::exception& e) {
        // Out-of-range lookups through at() end here too, along with the explicit throws.
        aError = e.what();
        return false;
    }
    return true;
}

}  // namespace gltf_check
