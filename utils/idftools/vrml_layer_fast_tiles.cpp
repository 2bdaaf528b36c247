// GLU on the tiles: each tile's closed loops (pieces of big contours and of the
// cut lines) and its small contours go through GLU on their own. Tiles are
// independent; their triangles are kept apart and joined in tile order, so the
// result is the same on any number of threads.

#include <GL/glu.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "vrml_layer_fast.h"
#include "vrml_layer_internal.h"

namespace vrml_layer_detail {

namespace {

struct TILE_SINK {
    std::vector<TRI>* out = nullptr;
    std::vector<VP> prim;
    GLenum kind = 0;
    bool failed = false;
    bool outOfMemory = false;
};

void GLAPIENTRY sinkEnd(void* aData) {
    auto* sink = static_cast<TILE_SINK*>(aData);
    const std::vector<VP>& v = sink->prim;

    try {
        DecodeTriangles(sink->kind, v, [sink](VP a, VP b, VP c) {
            sink->out->push_back({a, b, c});
        });
    } catch (const std::bad_alloc&) {
        sink->failed = true;
        sink->outOfMemory = true;
    }

    sink->prim.clear();
    sink->kind = 0;
}

// Two references to one point are answered with the existing vertex; a true
// intersection would need a new vertex that the walls do not have.
void GLAPIENTRY sinkCombine(GLdouble aCoords[3], void* aVertexData[4], GLfloat[4], void** aOutData,
                            void* aData) {
    LAYER_VERTEX* sources[4];

    for (int i = 0; i < 4; ++i) sources[i] = static_cast<VP>(aVertexData[i]);

    *aOutData = sources[0];

    if (VP same = CoincidentSource(aCoords, sources, 0.0)) {
        *aOutData = same;
        return;
    }

    static_cast<TILE_SINK*>(aData)->failed = true;
}

// A tessellator of triangles under the positive winding rule, for the tiles.
GLUtesselator* NewTileTess() {
    GLUtesselator* tess = NewTessellator(SinkBegin<TILE_SINK>, SinkVertex<TILE_SINK>, sinkEnd,
                                         SinkError<TILE_SINK>, sinkCombine);

    if (!tess) return nullptr;

    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_POSITIVE);
    gluTessProperty(tess, GLU_TESS_BOUNDARY_ONLY, GL_FALSE);
    return tess;
}

// The loop of the tile's sides edges[aEb .. aEe) from unused side aFirst, each side
// followed by an unused one from its end, until the loop closes. False where a side has
// none, or the loop would be longer than the tile's sides.
bool joinLoop(const std::vector<TILE_EDGE>& aEdges, int aEb, int aEe, int aFirst,
              std::vector<char>& aUsed, std::vector<VP>& aLoop) {
    VP first = aEdges[aFirst].from;
    int cur = aFirst;
    aLoop.clear();

    while (true) {
        aUsed[cur] = 1;
        aLoop.push_back(aEdges[cur].from);
        VP to = aEdges[cur].to;

        if (to == first) return true;

        auto it = std::lower_bound(aEdges.begin() + aEb, aEdges.begin() + aEe, to,
                                   [](const TILE_EDGE& e, VP v) { return e.from->id < v->id; });
        int found = -1;

        for (; it != aEdges.begin() + aEe && it->from == to; ++it) {
            int at = static_cast<int>(it - aEdges.begin());

            if (!aUsed[at]) {
                found = at;
                break;
            }
        }

        if (found < 0 || static_cast<int>(aLoop.size()) > aEe - aEb) return false;

        cur = found;
    }
}

bool tessellateTile(const CHECKED_CONTOURS& aIn, const TILE_SIDES& aSides, GLUtesselator* aTess,
                    int aTile, std::vector<char>& aUsed, std::vector<TRI>& aOut) {
    const std::vector<TILE_EDGE>& edges = aSides.edges;
    int eb = aSides.edgeStart[aTile], ee = aSides.edgeStart[aTile + 1];
    int sb = aSides.smallByTile.Begin(aTile), se = aSides.smallByTile.End(aTile);

    if (eb == ee && sb == se) return true;

    TILE_SINK sink;
    sink.out = &aOut;
    std::vector<VP> loop;

    gluTessBeginPolygon(aTess, &sink);

    // The tile's sides (pieces of big contours and of the cut lines) joined
    // into closed loops; where a vertex starts two sides either choice gives
    // the same winding.
    for (int i = eb; i < ee; ++i) {
        if (aUsed[i]) continue;

        if (!joinLoop(edges, eb, ee, i, aUsed, loop)) {
            sink.failed = true;
            break;
        }

        if (!PushContour(aTess, sink.outOfMemory, loop.size(),
                         [&loop](size_t k) { return loop[k]; }))
            throw std::bad_alloc();
    }

    if (!sink.failed) {
        for (int s = sb; s < se; ++s) {
            int k = aSides.smallByTile.items[s];
            const VP* first = aIn.pts.data() + aIn.cstart[k];

            if (!PushContour(aTess, sink.outOfMemory,
                             static_cast<size_t>(aIn.cstart[k + 1] - aIn.cstart[k]),
                             [first](size_t i) { return first[i]; }))
                throw std::bad_alloc();
        }
    }

    gluTessEndPolygon(aTess);

    if (sink.outOfMemory) throw std::bad_alloc();

    return !sink.failed;
}

}  // namespace

OUTCOME<std::vector<std::vector<TRI>>> TessellateTiles(const CHECKED_CONTOURS& aIn,
                                                       const TILE_SIDES& aSides, int aThreads) {
    using TRIANGLES = OUTCOME<std::vector<std::vector<TRI>>>;
    const int ntiles = aSides.Tiles();
    TRIANGLES out;
    std::vector<std::vector<TRI>>& tileTris = out.value;
    tileTris.resize(ntiles);
    std::vector<char> used(aSides.edges.size(), 0);

    // Tiles are independent; each tile's triangles are kept apart and joined in
    // tile order, so the result does not depend on the threads.
    bool done = ShareOut(aThreads, ntiles, 16, [&]() -> std::function<bool(int)> {
        auto tess = std::make_shared<OWNED_TESS>(NewTileTess());

        if (!tess->Get()) return nullptr;

        return [&aIn, &aSides, &tileTris, tess, &used](int t) {
            try {
                return tessellateTile(aIn, aSides, tess->Get(), t, used, tileTris[t]);
            } catch (const std::bad_alloc&) {
                // GLU may have been left mid-way through a broken mesh.
                tess->Abandon();
                throw;
            }
        };
    });

    if (!done) return TRIANGLES::Failed("GLU could not tessellate a tile without new vertices");

    return out;
}

}  // namespace vrml_layer_detail
