#pragma once

// What the three-pass tessellation and the tiled fast path of VRML_LAYER share:
// making a GLU tessellator, turning its primitives into triangles, and answering its
// "combine" where the new point is one that already exists. Not part of the layer's
// interface.

#include <GL/glu.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "plane_geometry.h"
#include "vrml_layer.h"

namespace vrml_layer_detail {

// A new GLU tessellator that reports through the five data callbacks (polygon data passed
// to each), with +z as its normal; null when GLU has no memory for one.
template <typename BEGIN_FN, typename VERTEX_FN, typename END_FN, typename ERROR_FN,
          typename COMBINE_FN>
GLUtesselator* NewTessellator(BEGIN_FN aBegin, VERTEX_FN aVertex, END_FN aEnd, ERROR_FN aError,
                              COMBINE_FN aCombine) {
    GLUtesselator* tess = gluNewTess();

    if (!tess) return nullptr;

    const auto callback = [](auto aFunction) { return reinterpret_cast<_GLUfuncptr>(aFunction); };
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, callback(aBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, callback(aVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, callback(aEnd));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, callback(aError));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, callback(aCombine));
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    return tess;
}

// Pushes one vertex to GLU with the vertex itself as its data.
inline void PushVertex(GLUtesselator* aTess, LAYER_VERTEX* aVertex) {
    GLdouble coords[3] = {aVertex->x, aVertex->y, 0.0};
    gluTessVertex(aTess, coords, aVertex);
}

// Hands one contour to GLU. False as soon as GLU has run out of memory (aOutOfMemory, set by
// the error callback): GLU then goes on with a mesh that holds half-made edges, and any further
// call on that tessellator, even the one that would end the polygon, may follow a null
// pointer. The caller calls it no more and abandons it.
template <typename VERTEX_AT>
bool PushContour(GLUtesselator* aTess, const bool& aOutOfMemory, size_t aCount,
                 VERTEX_AT&& aVertexAt) {
    gluTessBeginContour(aTess);

    for (size_t i = 0; i < aCount; ++i) {
        PushVertex(aTess, aVertexAt(i));

        if (aOutOfMemory) return false;
    }

    gluTessEndContour(aTess);
    return true;
}

// A tessellator of one pass or one thread of the fast path, deleted with its owner.
class OWNED_TESS {
public:
    explicit OWNED_TESS(GLUtesselator* aTess) : tess(aTess) {}

    ~OWNED_TESS() {
        if (tess) gluDeleteTess(tess);
    }

    OWNED_TESS(const OWNED_TESS&) = delete;
    OWNED_TESS& operator=(const OWNED_TESS&) = delete;

    GLUtesselator* Get() const { return tess; }

    // After GLU ran out of memory inside it: never called again, not even to be deleted (that
    // walks the broken mesh). Its memory is given up; the run ends anyway.
    void Abandon() { tess = nullptr; }

private:
    GLUtesselator* tess;
};

// Calls aEmit(a, b, c) for every triangle of one GLU primitive (separate
// triangles, a strip or a fan), each counter-clockwise like the tessellator's own.
template <typename VERTEX, typename EMIT>
void DecodeTriangles(unsigned int aKind, const std::vector<VERTEX>& v, EMIT&& aEmit) {
    switch (aKind) {
        case GL_TRIANGLES:
            for (size_t i = 0; i + 2 < v.size(); i += 3) aEmit(v[i], v[i + 1], v[i + 2]);
            break;
        case GL_TRIANGLE_STRIP:
            // Every second triangle of a strip comes reversed.
            for (size_t i = 0; i + 2 < v.size(); ++i) {
                if (i & 1)
                    aEmit(v[i + 1], v[i], v[i + 2]);
                else
                    aEmit(v[i], v[i + 1], v[i + 2]);
            }
            break;
        case GL_TRIANGLE_FAN:
            for (size_t i = 2; i < v.size(); ++i) aEmit(v[0], v[i - 1], v[i]);
            break;
        default:
            break;
    }
}

// Marks every loop that repeats an earlier one vertex for vertex, of the same kind (hole or
// solid): a drill repeated at the same place takes nothing more away. aSize(k) is the vertex
// count of loop k, aPoint(k, i) its i-th vertex, aHole(k) its kind; loops of fewer than three
// vertices are never marked. The first of a set of copies is kept.
template <typename SIZE, typename POINT, typename HOLE>
std::vector<char> RepeatedLoops(size_t aCount, SIZE&& aSize, POINT&& aPoint, HOLE&& aHole) {
    std::vector<std::pair<std::uint64_t, size_t>> keys;
    keys.reserve(aCount);

    for (size_t k = 0; k < aCount; ++k) {
        if (aSize(k) < 3) continue;

        std::uint64_t h = 1469598103934665603ull ^ (aHole(k) ? 1u : 0u);

        for (size_t i = 0; i < aSize(k); ++i) {
            const LAYER_VERTEX& p = aPoint(k, i);

            for (double c : {p.x, p.y}) {
                double value = c == 0.0 ? 0.0 : c;  // -0 and 0 are one place
                std::uint64_t bits;
                std::memcpy(&bits, &value, sizeof bits);
                h = (h ^ bits) * 1099511628211ull;
            }
        }

        keys.emplace_back(h, k);
    }

    std::sort(keys.begin(), keys.end());

    auto same = [&](size_t a, size_t b) {
        if (aHole(a) != aHole(b) || aSize(a) != aSize(b)) return false;

        for (size_t i = 0; i < aSize(a); ++i) {
            const LAYER_VERTEX& p = aPoint(a, i);
            const LAYER_VERTEX& q = aPoint(b, i);

            if (p.x != q.x || p.y != q.y) return false;
        }

        return true;
    };

    // Equal keys are sorted by loop: the first of a run is the one kept.
    std::vector<char> repeated(aCount, 0);

    for (size_t i = 0; i < keys.size(); ++i) {
        if (repeated[keys[i].second]) continue;

        for (size_t j = i + 1; j < keys.size() && keys[j].first == keys[i].first; ++j) {
            if (!repeated[keys[j].second] && same(keys[i].second, keys[j].second))
                repeated[keys[j].second] = 1;
        }
    }

    return repeated;
}

// Squared distance below which two vertices are one point, for a layer whose
// shortest arc side is aMinSideLength.
double DegenerateLimit(double aMinSideLength);

// The squared distance of two vertices, for the degeneracy rule of a triangle.
inline double Dist2(const LAYER_VERTEX* a, const LAYER_VERTEX* b) {
    double dx = a->x - b->x;
    double dy = a->y - b->y;
    return dx * dx + dy * dy;
}

// The source vertex that GLU's combined point coincides with: exactly, or within
// the squared distance aLimit; nullptr when it is a new point.
LAYER_VERTEX* CoincidentSource(const double aCoords[3], LAYER_VERTEX* const aSources[4],
                               double aLimit);

// The loop's vertices without a point that repeats the one before (or the last that repeats
// the first): a side between two copies of one point would be a zero-width wall whose edges
// no face shares.
template <typename VERTEX>
std::vector<VERTEX> WithoutRepeatedPoints(const std::vector<VERTEX>& aLoop) {
    const auto same = [](VERTEX a, VERTEX b) { return a->x == b->x && a->y == b->y; };
    std::vector<VERTEX> kept;
    kept.reserve(aLoop.size());

    for (VERTEX v : aLoop) {
        if (kept.empty() || !same(v, kept.back())) kept.push_back(v);
    }

    while (kept.size() > 1 && same(kept.back(), kept.front())) kept.pop_back();

    return kept;
}

// Twice the loop's signed area by its sides' trapezoids, positive for a clockwise loop.
template <typename VERTEX>
double ClockwiseSum(const std::vector<VERTEX>& aLoop) {
    return plane::ClockwiseSum(aLoop.size(),
                               [&](size_t i) -> const LAYER_VERTEX& { return *aLoop[i]; });
}

// A new point GLU makes of these sources is plated only when every source is.
inline bool AllPlated(LAYER_VERTEX* const aSources[4]) {
    for (int i = 0; i < 4; ++i) {
        if (aSources[i] && !aSources[i]->plated) return false;
    }

    return true;
}

// The begin, vertex and error callbacks of a sink that gathers a primitive's vertices in its
// `prim`, the primitive's kind in `kind`, any failure in `failed` and a lack of memory (GLU's
// or ours) also in `outOfMemory`.
template <typename SINK>
void GLAPIENTRY SinkBegin(GLenum aType, void* aData) {
    auto* sink = static_cast<SINK*>(aData);
    sink->kind = aType;
    sink->prim.clear();
}

template <typename SINK>
void GLAPIENTRY SinkVertex(void* aVertex, void* aData) {
    auto* sink = static_cast<SINK*>(aData);

    try {
        sink->prim.push_back(static_cast<LAYER_VERTEX*>(aVertex));
    } catch (const std::bad_alloc&) {
        sink->failed = true;
        sink->outOfMemory = true;
    }
}

template <typename SINK>
void GLAPIENTRY SinkError(GLenum aError, void* aData) {
    auto* sink = static_cast<SINK*>(aData);
    sink->failed = true;

    if (aError == GLU_OUT_OF_MEMORY) sink->outOfMemory = true;
}

}  // namespace vrml_layer_detail
