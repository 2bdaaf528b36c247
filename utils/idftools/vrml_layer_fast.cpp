// The fast path of Tesselate, for layers with many contours (boards with tens of
// thousands of holes). GLU's sweep slows down with the number of edges side by
// side, so the region is cut into tiles along lines that cross no small contour,
// and each tile goes through GLU on its own. The two boundary passes are skipped
// once a spatial grid has shown that the contours neither touch nor nest wrongly:
// the boundary is then the contours themselves. Contours that do touch or overlap
// are resolved where they are, with a GLU boundary pass over each small group.
// Anything else unexpected (a wrong nesting, a vertex GLU would have to make
// inside a tile, a GLU error) sends the layer back to the three passes.

#include "vrml_layer_fast.h"

#include <GL/glu.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "vrml_layer.h"
#include "vrml_layer_internal.h"

namespace vrml_layer_detail {

bool ShareOut(int aThreads, int aItems, int aItemsPerThread,
              const std::function<std::function<bool(int)>()>& aMakeWork) {
    std::atomic<int> nextItem{0};
    std::atomic<bool> failed{false};
    // Running out of memory on any thread ends the whole work, in the calling thread, once
    // every thread has stopped.
    std::atomic<bool> outOfMemory{false};

    auto run = [&]() {
        try {
            std::function<bool(int)> work = aMakeWork();

            if (!work) {
                failed = true;
                return;
            }

            while (!failed) {
                int item = nextItem++;

                if (item >= aItems) break;

                if (!work(item)) failed = true;
            }
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
            failed = true;
        }
    };

    unsigned hw = std::thread::hardware_concurrency();
    int nthreads = std::min(aThreads, static_cast<int>(hw == 0 ? 1 : hw));
    nthreads = std::min(nthreads, std::max(1, aItems / std::max(1, aItemsPerThread)));
    std::vector<std::thread> pool;

    try {
        for (int i = 1; i < nthreads; ++i) pool.emplace_back(run);
    } catch (const std::exception&) {
        // Fewer threads than hoped: the others do the work.
    }

    run();

    for (std::thread& th : pool) th.join();

    if (outOfMemory) throw std::bad_alloc();

    return !failed;
}

// The checks and repairs, on the contour lists they share: afterwards no two contours
// touch (or those that do came out of one repair) and they nest as the tiles expect.
bool FAST_TESS::checkContours() {
    nc = static_cast<int>(hole.size());

    if (nc == 0) return fail("no contours");

    entity.resize(nc);
    holeEntity.assign(hole.begin(), hole.end());
    resolved.assign(nc, 0);

    for (int k = 0; k < nc; ++k) entity[k] = k;

    dropDuplicates();

    if (!measure() || !findContacts()) return false;

    if (!contacts.empty()) {
        if (!repairContacts() || !measure()) return false;
    }

    chooseProbes();
    return checkNesting();
}

bool FAST_TESS::Run() {
    if (!checkContours()) return false;

    // From here on each stage takes what the ones before it made.
    const CHECKED_CONTOURS in = checked();
    const CUT_LINES lines = ChooseLines(in);
    OUTCOME<CUTS> cuts = CutContours(in, lines, extra);

    if (!cuts.Ok()) return fail(cuts.failure);

    OUTCOME<std::vector<TILE_EDGE>> borders =
        CollectBorders(lines, std::move(cuts.value.points), extra);

    if (!borders.Ok()) return fail(borders.failure);

    const TILE_SIDES sides = CollectTiles(in, lines, cuts.value.refined, std::move(borders.value));
    OUTCOME<std::vector<std::vector<TRI>>> triangles = TessellateTiles(in, sides, threads);

    if (!triangles.Ok()) return fail(triangles.failure);

    refined = std::move(cuts.value.refined);
    tileTris = std::move(triangles.value);
    return true;
}

VP NEW_VERTICES::Make(double x, double y, bool aPlated) {
    auto v = std::make_unique<LAYER_VERTEX>();
    v->x = x;
    v->y = y;
    v->id = nextId++;
    v->outIndex = -1;
    v->plated = aPlated;
    list.push_back(std::move(v));
    return list.back().get();
}

}  // namespace vrml_layer_detail

using vrml_layer_detail::FAST_TESS;
using vrml_layer_detail::TRI;

void VRML_LAYER::SetOptions(const LAYER_OPTIONS& aOptions) {
    options = aOptions;
    options.threads = std::max(1, std::min(aOptions.threads, LAYER_OPTIONS::MAX_THREADS));
}

void VRML_LAYER::SetFastPath(int aMinContours, int aTileVertices) {
    fastMinContours = aMinContours;
    fastTileVertices = aTileVertices > 0 ? aTileVertices : FAST_PATH_TILE_VERTICES;
}
bool VRML_LAYER::tesselateFast() {
    try {
        FAST_TESS fast(nextVertexId, fastTileVertices,
                       vrml_layer_detail::DegenerateLimit(minSideLength));
        fast.threads = options.threads;

        if (!loadFastContours(fast)) return false;

        if (!fast.Run()) {
            fastPathFallback = fast.reason;
            return false;
        }

        // Results are built in the layer's own members only from here on;
        // any failure below leaves them to DropResults.
        extraVertices = std::move(fast.extra.list);
        nextExtraId = nextVertexId + static_cast<int>(extraVertices.size());
        ordmap.reserve(fast.pts.size() + extraVertices.size());
        takeFastOutlines(fast);
        takeFastTriangles(fast);
    } catch (const std::bad_alloc&) {
        // The three passes run on one thread and often need less; where they run out too,
        // Tesselate says so.
        fastPathFallback = "out of memory";
        return false;
    }

    usedFastPath = true;
    return true;
}

// The contours of three or more vertices into the fast path, each with its
// winding; false when one has no area.
bool VRML_LAYER::loadFastContours(FAST_TESS& aFast) {
    aFast.pts.reserve(vertices.size());
    aFast.cstart.reserve(contours.size() + 1);
    aFast.hole.reserve(contours.size());

    for (size_t i = 0; i < contours.size(); ++i) {
        const std::vector<int>& contour = contours[i];

        if (contour.size() < 3) continue;

        if (contourAreas[i] == 0.0) {
            fastPathFallback = "a contour has no area";
            return false;
        }

        aFast.cstart.push_back(static_cast<int>(aFast.pts.size()));
        aFast.hole.push_back(contourAreas[i] > 0.0);

        for (int id : contour) aFast.pts.push_back(&vertices[id]);
    }

    aFast.cstart.push_back(static_cast<int>(aFast.pts.size()));
    return true;
}

// One boundary loop per contour: a big contour's with its cut points, a small
// one as it is.
void VRML_LAYER::takeFastOutlines(const FAST_TESS& aFast) {
    int nc = static_cast<int>(aFast.hole.size());
    outlines.reserve(outlines.size() + static_cast<size_t>(nc));
    outlineSolid.reserve(outlineSolid.size() + static_cast<size_t>(nc));

    for (int k = 0; k < nc; ++k) {
        auto loop = std::make_unique<std::vector<int>>();
        loop->reserve(aFast.big[k] ? aFast.refined[k].size()
                                   : static_cast<size_t>(aFast.cstart[k + 1] - aFast.cstart[k]));

        if (aFast.big[k]) {
            for (LAYER_VERTEX* v : aFast.refined[k]) loop->push_back(outputIndexOf(v));
        } else {
            for (int e = aFast.cstart[k]; e < aFast.cstart[k + 1]; ++e)
                loop->push_back(outputIndexOf(aFast.pts[e]));
        }

        outlines.push_back(std::move(loop));
        outlineSolid.push_back(!aFast.hole[k]);
    }
}

// The tiles' triangles in tile order, each tile's freed once it is taken. A vertex is
// numbered where it is first met, in tile order; the contours' vertices already are, so
// only the few triangles with a new corner are numbered in order, and the rest is done
// a tile a thread.
void VRML_LAYER::takeFastTriangles(FAST_TESS& aFast) {
    const int tiles = static_cast<int>(aFast.tileTris.size());
    std::vector<std::vector<int>> fresh(tiles);
    std::vector<std::vector<LAYER_TRIPLET>> kept(tiles);
    const double limit = vrml_layer_detail::DegenerateLimit(minSideLength);
    auto numbered = [](const TRI& t) {
        return t.a->outIndex >= 0 && t.b->outIndex >= 0 && t.c->outIndex >= 0;
    };
    auto findFresh = [&](int aTile) {
        const std::vector<TRI>& tris = aFast.tileTris[aTile];

        for (size_t i = 0; i < tris.size(); ++i) {
            if (!numbered(tris[i])) fresh[aTile].push_back(static_cast<int>(i));
        }

        return true;
    };
    // The same degeneracy rule as the three passes.
    auto keep = [&](int aTile) {
        std::vector<TRI>& tris = aFast.tileTris[aTile];
        std::vector<LAYER_TRIPLET>& out = kept[aTile];
        out.reserve(tris.size());

        for (const TRI& t : tris) {
            using vrml_layer_detail::Dist2;

            if (Dist2(t.a, t.b) < limit || Dist2(t.a, t.c) < limit || Dist2(t.b, t.c) < limit)
                continue;

            out.emplace_back(t.a->outIndex, t.b->outIndex, t.c->outIndex);
        }

        std::vector<TRI>().swap(tris);
        return true;
    };
    auto share = [&](const std::function<bool(int)>& aWork) {
        if (!vrml_layer_detail::ShareOut(aFast.threads, tiles, 16,
                                         [&]() -> std::function<bool(int)> { return aWork; }))
            throw std::bad_alloc();
    };

    share(findFresh);

    for (int tile = 0; tile < tiles; ++tile) {
        for (int i : fresh[tile]) {
            const TRI& t = aFast.tileTris[tile][i];
            outputIndexOf(t.a);
            outputIndexOf(t.b);
            outputIndexOf(t.c);
        }
    }

    share(keep);
    size_t total = 0;

    for (const auto& tile : kept) total += tile.size();

    triangleList.reserve(total);

    for (auto& tile : kept) {
        triangleList.insert(triangleList.end(), tile.begin(), tile.end());
        std::vector<LAYER_TRIPLET>().swap(tile);
    }
}
