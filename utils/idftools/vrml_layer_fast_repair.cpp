// The local repair of contours that touch or overlap (a drill repeated at one
// place, a slot drawn as two holes, a hole across the board edge or tangent to a
// mounting hole): exact duplicates are left out, and every group of touching
// contours is replaced by the boundary of what it makes, found by one GLU
// boundary pass over that group alone. The rest of the layer is not looked at
// again, so a defect costs what its group costs.

#include <GL/glu.h>

#include <algorithm>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#include "plane_geometry.h"
#include "vrml_layer_fast.h"
#include "vrml_layer_internal.h"

namespace vrml_layer_detail {

namespace {

// What one boundary pass hands back: closed loops of vertices.
struct LOOP_SINK {
    FAST_TESS* owner = nullptr;
    std::vector<std::vector<VP>> loops;
    std::vector<VP> prim;
    GLenum kind = 0;
    bool failed = false;
    bool outOfMemory = false;
};

void GLAPIENTRY loopEnd(void* aData) {
    auto* sink = static_cast<LOOP_SINK*>(aData);

    if (sink->kind != GL_LINE_LOOP) return;

    try {
        std::vector<VP> loop = WithoutRepeatedPoints(sink->prim);

        if (loop.size() >= 3) sink->loops.push_back(std::move(loop));
    } catch (const std::bad_alloc&) {
        sink->failed = true;
        sink->outOfMemory = true;
    }
}

// Where sides cross, the new point is made as the three passes make it: the
// existing vertex when it is that point, else a new one, plated only when all
// its sources are.
void GLAPIENTRY loopCombine(GLdouble aCoords[3], void* aVertexData[4], GLfloat[4], void** aOutData,
                            void* aData) {
    auto* sink = static_cast<LOOP_SINK*>(aData);
    LAYER_VERTEX* sources[4];

    for (int i = 0; i < 4; ++i) sources[i] = static_cast<VP>(aVertexData[i]);

    *aOutData = sources[0];

    if (VP same = CoincidentSource(aCoords, sources, sink->owner->Snap2())) {
        *aOutData = same;
        return;
    }

    try {
        *aOutData = sink->owner->NewVertex(aCoords[0], aCoords[1], AllPlated(sources));
    } catch (const std::bad_alloc&) {
        sink->failed = true;
        sink->outOfMemory = true;
    }
}

// A tessellator in boundary-only mode, for the repair's boundary passes.
GLUtesselator* NewBoundaryTess() {
    GLUtesselator* tess = NewTessellator(SinkBegin<LOOP_SINK>, SinkVertex<LOOP_SINK>, loopEnd,
                                         SinkError<LOOP_SINK>, loopCombine);

    if (tess) gluTessProperty(tess, GLU_TESS_BOUNDARY_ONLY, GL_TRUE);

    return tess;
}

// The groups of touching contours: each contour's root, whether a root heads a
// group, and the members of each group in contour order (the group sits where
// its first member was).
struct GROUPS {
    std::vector<int> root;
    std::vector<char> grouped;
    std::vector<std::vector<int>> members;
};

GROUPS groupContacts(int nc, const std::vector<std::pair<int, int>>& aContacts) {
    // A group is named by its first contour: the roots are joined under the smaller.
    plane::UNION_FIND sets(static_cast<std::size_t>(nc));

    for (const auto& c : aContacts) {
        std::size_t a = sets.Find(c.first), b = sets.Find(c.second);

        if (a != b) sets.Join(std::max(a, b), std::min(a, b));
    }

    GROUPS groups;
    groups.root.resize(nc);
    groups.grouped.assign(nc, 0);

    for (int k = 0; k < nc; ++k) groups.root[k] = static_cast<int>(sets.Find(k));

    for (const auto& c : aContacts) groups.grouped[groups.root[c.first]] = 1;

    groups.members.resize(nc);

    for (int k = 0; k < nc; ++k) {
        if (groups.grouped[groups.root[k]]) groups.members[groups.root[k]].push_back(k);
    }

    return groups;
}

// One boundary pass over the contours of aGroup into aSink. With a solid: what is
// inside it and in none of the holes. Holes alone: their union, turned round
// into hole loops. Throws bad_alloc when memory ran out, GLU's or ours.
void traceBoundary(GLUtesselator* aTess, const std::vector<VP>& pts, const std::vector<int>& cstart,
                   const std::vector<int>& aGroup, bool aSolids, LOOP_SINK& aSink) {
    gluTessProperty(aTess, GLU_TESS_WINDING_RULE,
                    aSolids ? GLU_TESS_WINDING_POSITIVE : GLU_TESS_WINDING_NEGATIVE);
    gluTessBeginPolygon(aTess, &aSink);

    for (int m : aGroup) {
        const VP* first = pts.data() + cstart[m];

        if (!PushContour(aTess, aSink.outOfMemory, static_cast<size_t>(cstart[m + 1] - cstart[m]),
                         [first](size_t i) { return first[i]; }))
            throw std::bad_alloc();
    }

    gluTessEndPolygon(aTess);

    if (aSink.outOfMemory) throw std::bad_alloc();
}

// The same over loops already traced (and over aSolid too, unless null).
void traceLoops(GLUtesselator* aTess, const std::vector<VP>* aSolid,
                const std::vector<std::vector<VP>>& aLoops, LOOP_SINK& aSink) {
    gluTessProperty(aTess, GLU_TESS_WINDING_RULE,
                    aSolid ? GLU_TESS_WINDING_POSITIVE : GLU_TESS_WINDING_NEGATIVE);
    gluTessBeginPolygon(aTess, &aSink);

    auto push = [&](const std::vector<VP>& aLoop) {
        gluTessBeginContour(aTess);

        for (VP v : aLoop) PushVertex(aTess, v);

        gluTessEndContour(aTess);
    };

    if (aSolid) push(*aSolid);

    for (const std::vector<VP>& loop : aLoops) push(loop);

    gluTessEndPolygon(aTess);
}

void reverseAll(std::vector<std::vector<VP>>& aLoops) {
    for (std::vector<VP>& loop : aLoops) std::reverse(loop.begin(), loop.end());
}

}  // namespace

// Contour lists being built anew, swapped in whole when complete.
struct FAST_TESS::CONTOUR_LISTS {
    std::vector<VP> pts;
    std::vector<int> start;
    std::vector<char> hole, holeEntity, resolved;
    std::vector<int> entity;
};

// Appends contour k as it is.
void FAST_TESS::keepContour(CONTOUR_LISTS& aLists, int k) const {
    aLists.start.push_back(static_cast<int>(aLists.pts.size()));
    aLists.pts.insert(aLists.pts.end(), pts.begin() + cstart[k], pts.begin() + cstart[k + 1]);
    aLists.hole.push_back(hole[k]);
    aLists.entity.push_back(entity[k]);
    aLists.holeEntity.push_back(holeEntity[k]);
    aLists.resolved.push_back(resolved[k]);
}

// Closes the lists and makes them the layer's contours.
void FAST_TESS::adoptContours(CONTOUR_LISTS& aLists) {
    aLists.start.push_back(static_cast<int>(aLists.pts.size()));
    pts.swap(aLists.pts);
    cstart.swap(aLists.start);
    hole.swap(aLists.hole);
    entity.swap(aLists.entity);
    holeEntity.swap(aLists.holeEntity);
    resolved.swap(aLists.resolved);
    nc = static_cast<int>(hole.size());
}

void FAST_TESS::compact(const std::vector<char>& aKeep) {
    CONTOUR_LISTS kept;
    kept.pts.reserve(pts.size());

    for (int k = 0; k < nc; ++k) {
        if (aKeep[k]) keepContour(kept, k);
    }

    adoptContours(kept);
}

void FAST_TESS::dropDuplicates() {
    // A drill repeated at the same place makes the same polygon twice, vertex
    // for vertex; the later copy takes nothing more away.
    std::vector<char> repeated = vrml_layer_detail::RepeatedLoops(
        static_cast<size_t>(nc),
        [&](size_t k) { return static_cast<size_t>(cstart[k + 1] - cstart[k]); },
        [&](size_t k, size_t i) -> const LAYER_VERTEX& { return *pts[cstart[k] + i]; },
        [&](size_t k) { return hole[k] != 0; });

    if (std::find(repeated.begin(), repeated.end(), 1) == repeated.end()) return;

    std::vector<char> keep(nc);

    for (int k = 0; k < nc; ++k) keep[k] = !repeated[k];

    compact(keep);
}

bool FAST_TESS::repairContacts() {
    const GROUPS groups = groupContacts(nc, contacts);
    OWNED_TESS tess(NewBoundaryTess());

    if (!tess.Get()) return fail("no GLU tessellator for the repair");

    CONTOUR_LISTS lists;
    lists.pts.reserve(pts.size());

    for (int k = 0; k < nc; ++k) {
        if (!groups.grouped[groups.root[k]]) {
            keepContour(lists, k);
            continue;
        }

        if (groups.root[k] != k) continue;

        try {
            if (!repairGroup(tess.Get(), groups.members[k], k, lists)) return false;
        } catch (const std::bad_alloc&) {
            // GLU may have been left mid-way through a broken mesh.
            tess.Abandon();
            throw;
        }
    }

    adoptContours(lists);
    contacts.clear();
    return true;
}

// Replaces the group of touching contours headed by contour k with the loops
// of what it makes, appended to aLists.
bool FAST_TESS::repairGroup(GLUtesselator* aTess, const std::vector<int>& aGroup, int k,
                            CONTOUR_LISTS& aLists) {
    std::vector<int> holes;
    int solid = -1;

    for (int m : aGroup) {
        if (!hole[m]) {
            // Two solids that touch are merged before any hole is cut, which the
            // passes of a group cannot do.
            if (solid >= 0) return fail("solid contours touch each other");

            solid = m;
        } else {
            holes.push_back(m);
        }
    }

    std::vector<std::vector<VP>> loops;
    bool united = false;

    if (holes.size() > MERGE_LEAF_CONTOURS) {
        // A large group: the holes' union (vrml_layer_fast_union.cpp), then the
        // solid's pass over it.
        bool declined = false;
        united = uniteLargeGroup(holes, loops, declined);

        if (!united && !declined) return false;

        if (united && solid >= 0) {
            std::vector<VP> outline(pts.begin() + cstart[solid], pts.begin() + cstart[solid + 1]);
            LOOP_SINK sink;
            sink.owner = this;
            traceLoops(aTess, &outline, loops, sink);

            if (sink.failed) return fail("GLU could not resolve touching contours");

            loops = std::move(sink.loops);
        }
    }

    if (!united) {
        LOOP_SINK sink;
        sink.owner = this;
        traceBoundary(aTess, pts, cstart, aGroup, solid >= 0, sink);

        if (sink.failed) return fail("GLU could not resolve touching contours");

        loops = std::move(sink.loops);

        if (solid < 0) reverseAll(loops);
    }

    // The loops' windings, on the threads where a field of holes leaves thousands.
    std::vector<double> sums(loops.size());
    constexpr size_t SUM_CHUNK = 1024;
    auto sumChunk = [&](int aChunk) {
        const size_t last = std::min(loops.size(), (aChunk + 1) * SUM_CHUNK);

        for (size_t i = aChunk * SUM_CHUNK; i < last; ++i) sums[i] = ClockwiseSum(loops[i]);

        return true;
    };
    const int sumChunks = static_cast<int>((loops.size() + SUM_CHUNK - 1) / SUM_CHUNK);

    if (!ShareOut(threads, sumChunks, 4, [&]() -> std::function<bool(int)> { return sumChunk; }))
        return fail("out of memory");

    for (size_t i = 0; i < loops.size(); ++i) {
        const std::vector<VP>& loop = loops[i];
        const double s = sums[i];

        if (s == 0.0) return fail("touching contours leave a loop of no area");

        // Holes that close a ring round some material leave a counter-clockwise loop:
        // the island, a solid of the hole's entity. Winding about a point inside it
        // adds the ring's -1 and the island's +1, so the nesting test counts the
        // point in no hole, and the tiles fill it.
        aLists.start.push_back(static_cast<int>(aLists.pts.size()));
        aLists.pts.insert(aLists.pts.end(), loop.begin(), loop.end());
        aLists.hole.push_back(s > 0.0);
        aLists.entity.push_back(entity[k]);
        aLists.holeEntity.push_back(solid >= 0 ? 0 : 1);
        aLists.resolved.push_back(1);
    }

    return true;
}

}  // namespace vrml_layer_detail
