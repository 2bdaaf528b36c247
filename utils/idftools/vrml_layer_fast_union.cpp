// The union of a large group of touching holes (a row of drill hits drawn as a slot, a
// comb of vias, a field of overlapping holes), for the local repair. One GLU boundary
// pass over such a group walks the growing face at every join and every pocket, which
// is quadratic in the group; here the group is split in halves across its longer side,
// each half united on its own and the two unions joined, with Boost.Geometry's polygon
// union, whose cost follows the edges it is given. The loops come back as the repair's
// loops: every vertex the contours had is the same vertex, a point where two sides
// cross is a new one.

// Points where sides cross are computed in doubles, as GLU computes them, not on the
// library's rescaled integer grid, whose rounding would show in the slab's volume.
#define BOOST_GEOMETRY_NO_ROBUSTNESS

#include <algorithm>
#include <atomic>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/multi/geometries/multi_polygon.hpp>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "vrml_layer_fast.h"
#include "vrml_layer_internal.h"

namespace vrml_layer_detail {

namespace {

namespace bg = boost::geometry;

// A half of a group with fewer holes than this is not worth a thread of its own.
constexpr size_t PARALLEL_UNION_HOLES = 512;
// Fewer vertices than this are put in one table by one thread.
constexpr size_t PARALLEL_TABLE_VERTICES = 65536;
// Then in 2^8 shards, each of a few thousand vertices.
constexpr int SHARD_BITS = 8;
// The crossings of a group are told apart in shards from this many.
constexpr size_t PARALLEL_CROSSINGS = 4096;
using POINT = bg::model::d2::point_xy<double>;
// Counter-clockwise outer rings, closed (the first point repeated at the end).
using POLYGON = bg::model::polygon<POINT, false, true>;
using REGION = bg::model::multi_polygon<POLYGON>;

// The contour's vertices by their exact coordinates, so that a point of the union that
// is a contour vertex becomes that vertex again.
struct POINT_KEY {
    std::uint64_t x;
    std::uint64_t y;

    bool operator==(const POINT_KEY& o) const { return x == o.x && y == o.y; }
};

std::uint64_t hashOf(const POINT_KEY& k) {
    // The low bits of nearby coordinates hardly differ: both are mixed through.
    std::uint64_t h = k.x * 0x9E3779B97F4A7C15ULL;
    h ^= (k.y + 0x632BE59BD9B4E019ULL + (h << 6) + (h >> 2)) * 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 31;
    return h;
}

POINT_KEY keyOf(double x, double y) {
    // +0.0 and -0.0 are one point.
    x += 0.0;
    y += 0.0;
    POINT_KEY k;
    std::memcpy(&k.x, &x, sizeof x);
    std::memcpy(&k.y, &y, sizeof y);
    return k;
}

// A vertex with the hash of its point; HASHED{} is the empty entry.
struct HASHED {
    VP v;
    std::uint64_t hash;
};

// The vertices of a group by their exact coordinates, the first one given for a point
// kept: an open table of vertex and hash, two million vertices of a field of holes
// being too many for a node per entry (a node allocated and freed for each took more
// time than the union itself). Its size is not rounded up to a power of two (the
// tables of a field of holes would take half as much again): a hash's low half picks
// the slot by a multiply and a shift.
class VERTEX_TABLE {
public:
    // Room for aCount vertices, and no more go in; allocated and cleared by the thread
    // that fills the table, nothing put in before.
    void Reserve(size_t aCount) { slots.assign(aCount + aCount / 2 + 16, HASHED{}); }

    // aEntry's vertex, unless a vertex is kept at its point already.
    void Insert(const HASHED& aEntry) {
        HASHED* s = probe(keyOf(aEntry.v->x, aEntry.v->y), aEntry.hash);

        if (!s->v) *s = aEntry;
    }

    VP Find(const POINT_KEY& aKey, std::uint64_t aHash) const {
        return const_cast<VERTEX_TABLE*>(this)->probe(aKey, aHash)->v;
    }

private:
    // The slot holding aKey, else the empty one where it would go; a vertex is read
    // only where the hashes agree.
    HASHED* probe(const POINT_KEY& aKey, std::uint64_t aHash) {
        const size_t n = slots.size();
        size_t i = static_cast<size_t>(((aHash & 0xFFFFFFFFULL) * n) >> 32);

        for (;; i = (i + 1 == n ? 0 : i + 1)) {
            HASHED& s = slots[i];

            if (!s.v || (s.hash == aHash && keyOf(s.v->x, s.v->y) == aKey)) return &s;
        }
    }

    std::vector<HASHED> slots;
};

// The table split by the top bits of the hash into shards small enough to stay in the
// cache while they are filled (one table of two million vertices misses it at every
// insert). Each shard is filled from its own list of the vertices, in group order, so
// the first vertex given for a point is kept whatever the threads.
class GROUP_VERTICES {
public:
    explicit GROUP_VERTICES(int aBits) : shards(size_t(1) << aBits), bits(aBits) {}

    size_t Shards() const { return shards.size(); }

    size_t ShardOf(std::uint64_t aHash) const { return shardOf(aHash); }

    // The vertices aFirst .. aFirst + aCount, all of shard aShard, into it: see Insert.
    void FillShard(size_t aShard, const HASHED* aFirst, size_t aCount) {
        VERTEX_TABLE& table = shards[aShard];
        table.Reserve(aCount);

        for (size_t i = 0; i < aCount; ++i) table.Insert(aFirst[i]);
    }

    VP Find(const POINT_KEY& aKey) const {
        const std::uint64_t h = hashOf(aKey);
        return shards[shardOf(h)].Find(aKey, h);
    }

private:
    size_t shardOf(std::uint64_t aHash) const {
        return bits == 0 ? 0 : static_cast<size_t>(aHash >> (64 - bits));
    }

    std::vector<VERTEX_TABLE> shards;
    int bits = 0;
};

// Runs aWork(item) for every item 0 .. aItems - 1, on the threads where they can take
// them, and here what they could not take; an exception of any item (the library's
// own, or running out of memory) is thrown here once every thread has stopped.
void Share(int aThreads, int aItems, int aItemsPerThread, const std::function<void(int)>& aWork) {
    std::vector<char> done(static_cast<size_t>(std::max(0, aItems)), 0);
    std::exception_ptr failed;
    std::atomic<bool> stop{false};
    std::mutex failing;

    ShareOut(aThreads, aItems, aItemsPerThread, [&]() -> std::function<bool(int)> {
        return [&](int aItem) {
            if (stop) return false;

            try {
                aWork(aItem);
                done[static_cast<size_t>(aItem)] = 1;
                return true;
            } catch (...) {
                std::lock_guard<std::mutex> lock(failing);

                if (!failed) failed = std::current_exception();

                stop = true;
                return false;
            }
        };
    });

    if (failed) std::rethrow_exception(failed);

    for (int i = 0; i < aItems; ++i) {
        if (!done[static_cast<size_t>(i)]) aWork(i);
    }
}

// A point of the union that is no vertex of the group (where two sides cross), as
// found in ring r at place i, with its key.
struct CROSSING {
    size_t ring;
    size_t place;
    POINT_KEY key;
    std::uint64_t hash;
    // Its number among the crossings in ring order, and that of the first at its point.
    size_t index;
    size_t first;
};

// Whether the ring of aCount points, point(i) the i-th counter-clockwise, is plainly a
// simple polygon: finite, every corner a clear left turn, and turning once round. Such
// a ring is valid for the union; any other is left to the library's own test.
template <typename POINT_AT>
bool plainlyConvex(size_t aCount, POINT_AT&& aPoint) {
    if (aCount < 3) return false;

    int wraps = 0;

    for (size_t i = 0; i < aCount; ++i) {
        const LAYER_VERTEX* a = aPoint(i == 0 ? aCount - 1 : i - 1);
        const LAYER_VERTEX* b = aPoint(i);
        const LAYER_VERTEX* c = aPoint(i + 1 == aCount ? 0 : i + 1);

        if (!std::isfinite(b->x) || !std::isfinite(b->y)) return false;

        const double ux = b->x - a->x, uy = b->y - a->y;
        const double vx = c->x - b->x, vy = c->y - b->y;
        const double cross = ux * vy - uy * vx;

        // Far from straight, by a margin no rounding of the library's own test reaches.
        if (!(cross > 1e-6 * std::hypot(ux, uy) * std::hypot(vx, vy))) return false;

        // A left turn from below the x axis to on or above it passes the direction of +x:
        // the sides' direction goes round once for each time.
        if (uy < 0.0 && vy >= 0.0) ++wraps;
    }

    return wraps == 1;
}

// A large group of touching holes and what its stages read of the layer.
struct GROUP {
    const std::vector<int>& holes;
    const std::vector<VP>& pts;
    const std::vector<int>& cstart;
    const std::vector<BOX>& boxes;
    int threads;
};

using RINGS = std::vector<POLYGON::ring_type>;

// Turns the per-chunk counts aCounts[chunk * shards + shard] into each chunk's first place
// in its shard's list, the shards one after another in shard order, chunks in chunk order
// within a shard; aStart[shard] is where each shard's list begins, aStart[shards] the total.
void ChunkPlacesInShards(std::vector<size_t>& aCounts, int aChunks, size_t aShards,
                         std::vector<size_t>& aStart) {
    size_t at = 0;

    for (size_t shard = 0; shard < aShards; ++shard) {
        aStart[shard] = at;

        for (int c = 0; c < aChunks; ++c) {
            size_t& slot = aCounts[size_t(c) * aShards + shard];
            const size_t n = slot;
            slot = at;
            at += n;
        }
    }

    aStart[aShards] = at;
}

// Hole m's vertices in order, each with its key's hash, put at aTo[aAt] on.
void putHashed(const GROUP& aGroup, int m, HASHED* aTo, size_t& aAt) {
    for (int e = aGroup.cstart[m]; e < aGroup.cstart[m + 1]; ++e)
        aTo[aAt++] = HASHED{aGroup.pts[e], hashOf(keyOf(aGroup.pts[e]->x, aGroup.pts[e]->y))};
}

// The vertices in shards, found on the threads: each chunk of holes counts its
// vertices per shard, then puts them in their shard's list at its own place, so that
// every list holds its vertices in group order. Then each shard's table is filled.
void fillKnown(const GROUP& aGroup, size_t aVertices, GROUP_VERTICES& aKnown) {
    const std::vector<int>& holes = aGroup.holes;
    const size_t shards = aKnown.Shards();
    constexpr int HOLE_CHUNK = 512;
    const int holeChunks = static_cast<int>((holes.size() + HOLE_CHUNK - 1) / HOLE_CHUNK);
    auto chunkHoles = [&](int aChunk, size_t& aFirst, size_t& aLast) {
        aFirst = size_t(aChunk) * HOLE_CHUNK;
        aLast = std::min(holes.size(), aFirst + HOLE_CHUNK);
    };
    std::vector<size_t> place(static_cast<size_t>(holeChunks) * shards, 0);
    std::vector<size_t> shardStart(shards + 1, 0);
    // Left unset here: the threads that fill it touch its pages first.
    std::unique_ptr<HASHED[]> byShard(new HASHED[aVertices]);
    auto key = [&](int e) { return hashOf(keyOf(aGroup.pts[e]->x, aGroup.pts[e]->y)); };

    if (shards == 1) {
        size_t n = 0;

        for (int m : holes) putHashed(aGroup, m, byShard.get(), n);

        shardStart[1] = n;
    } else {
        Share(aGroup.threads, holeChunks, 4, [&](int aChunk) {
            size_t first, last;
            chunkHoles(aChunk, first, last);
            size_t* count = &place[size_t(aChunk) * shards];

            for (size_t h = first; h < last; ++h) {
                const int m = holes[h];

                for (int e = aGroup.cstart[m]; e < aGroup.cstart[m + 1]; ++e)
                    ++count[aKnown.ShardOf(key(e))];
            }
        });

        ChunkPlacesInShards(place, holeChunks, shards, shardStart);
        Share(aGroup.threads, holeChunks, 4, [&](int aChunk) {
            size_t first, last;
            chunkHoles(aChunk, first, last);
            size_t* next = &place[size_t(aChunk) * shards];

            for (size_t h = first; h < last; ++h) {
                const int m = holes[h];

                for (int e = aGroup.cstart[m]; e < aGroup.cstart[m + 1]; ++e) {
                    const HASHED entry{aGroup.pts[e], key(e)};
                    byShard[next[aKnown.ShardOf(entry.hash)]++] = entry;
                }
            }
        });
    }

    Share(aGroup.threads, static_cast<int>(shards), 1, [&](int aShard) {
        const size_t shard = static_cast<size_t>(aShard);
        aKnown.FillShard(shard, byShard.get() + shardStart[shard],
                         shardStart[shard + 1] - shardStart[shard]);
    });
}

// Hole m as a counter-clockwise polygon (the holes run clockwise).
POLYGON polygonOf(const GROUP& aGroup, int m) {
    POLYGON poly;
    auto& ring = poly.outer();

    for (int e = aGroup.cstart[m + 1] - 1; e >= aGroup.cstart[m]; --e)
        ring.emplace_back(aGroup.pts[e]->x, aGroup.pts[e]->y);

    ring.push_back(ring.front());
    return poly;
}

// The union is defined for simple polygons only: a hole that crosses itself or folds
// back along a side sends its group to the GLU pass instead. Checked in chunks on the
// worker threads (each hole on its own, so the answer does not depend on them); a
// plainly convex hole (every drilled one) needs no more.
bool allSimple(const GROUP& aGroup) {
    const std::vector<int>& holes = aGroup.holes;
    constexpr int VALID_CHUNK = 512;
    const int chunks = static_cast<int>((holes.size() + VALID_CHUNK - 1) / VALID_CHUNK);
    std::atomic<bool> invalid{false};

    Share(aGroup.threads, chunks, 4, [&](int aChunk) {
        const size_t end = std::min(holes.size(), size_t(aChunk + 1) * VALID_CHUNK);

        for (size_t i = size_t(aChunk) * VALID_CHUNK; i < end && !invalid; ++i) {
            const int m = holes[i];
            const int last = aGroup.cstart[m + 1] - 1;
            auto point = [&](size_t j) { return aGroup.pts[last - static_cast<int>(j)]; };

            if (!plainlyConvex(static_cast<size_t>(aGroup.cstart[m + 1] - aGroup.cstart[m]),
                               point) &&
                !bg::is_valid(polygonOf(aGroup, m)))
                invalid = true;
        }
    });

    return !invalid;
}

// The group's holes united in halves: their order (rearranged as the halves are
// found) and how far a hole reaches from its centre.
struct HALVING {
    const GROUP& group;
    std::vector<int> order;
    double reach;
};

// How far a hole of the group reaches from its centre, with room to spare.
double reachOf(const GROUP& aGroup) {
    double reach = 0.0;

    for (int m : aGroup.holes) {
        const BOX& b = aGroup.boxes[m];
        reach = std::max({reach, 0.5 * (b.x1 - b.x0), 0.5 * (b.y1 - b.y0)});
    }

    return reach + CLEAR;
}

// Every hole of a half has its centre in the half's cell, and every other hole's lies
// outside it: a ring deeper in the cell than a hole reaches meets no other hole.
bool inside(const HALVING& aHalving, const POLYGON::ring_type& aRing, const BOX& aCell) {
    const double reach = aHalving.reach;

    for (const POINT& p : aRing) {
        if (!(p.x() > aCell.x0 + reach && p.x() < aCell.x1 - reach && p.y() > aCell.y0 + reach &&
              p.y() < aCell.y1 - reach))
            return false;
    }

    return true;
}

// Moves the polygons and islands of aRegion that lie deep in aCell to aSettled, so
// that the unions above meet only what lies along the splits and do not test each of
// many islands against a long boundary.
void settle(const HALVING& aHalving, REGION& aRegion, const BOX& aCell, RINGS& aSettled) {
    REGION kept;

    for (POLYGON& poly : aRegion) {
        if (inside(aHalving, poly.outer(), aCell)) {
            aSettled.push_back(std::move(poly.outer()));

            for (auto& inner : poly.inners()) aSettled.push_back(std::move(inner));

            continue;
        }

        auto& inners = poly.inners();
        size_t out = 0;

        for (size_t i = 0; i < inners.size(); ++i) {
            if (inside(aHalving, inners[i], aCell)) {
                aSettled.push_back(std::move(inners[i]));
            } else {
                // Never moved onto itself: that would empty it.
                if (out != i) inners[out] = std::move(inners[i]);

                ++out;
            }
        }

        inners.resize(out);
        kept.push_back(std::move(poly));
    }

    aRegion.swap(kept);
}

// How a part of the group, order[first .. last) with its centres in aCell, is halved.
struct HALVES {
    size_t mid;
    BOX lowCell;
    BOX highCell;
};

// The part halved across its longer side, at the middle centre.
HALVES halve(HALVING& aHalving, size_t first, size_t last, const BOX& aCell) {
    const std::vector<BOX>& boxes = aHalving.group.boxes;
    std::vector<int>& order = aHalving.order;
    BOX span = boxes[order[first]];

    for (size_t i = first; i < last; ++i) {
        const BOX& b = boxes[order[i]];
        span.x0 = std::min(span.x0, b.x0);
        span.y0 = std::min(span.y0, b.y0);
        span.x1 = std::max(span.x1, b.x1);
        span.y1 = std::max(span.y1, b.y1);
    }

    const bool alongX = span.x1 - span.x0 >= span.y1 - span.y0;
    auto centre = [&](int m) {
        return 0.5 * (alongX ? boxes[m].x0 + boxes[m].x1 : boxes[m].y0 + boxes[m].y1);
    };
    // Ties broken by contour order, so that the halves do not depend on the sort.
    auto before = [&](int a, int b) {
        double ca = centre(a), cb = centre(b);
        return ca < cb || (ca == cb && a < b);
    };
    HALVES h;
    h.mid = first + (last - first) / 2;
    std::nth_element(order.begin() + first, order.begin() + h.mid, order.begin() + last, before);
    // The lower half's centres lie at or below the middle one, the upper half's at or
    // above it.
    const double split = centre(order[h.mid]);
    h.lowCell = aCell;
    h.highCell = aCell;
    (alongX ? h.lowCell.x1 : h.lowCell.y1) = split;
    (alongX ? h.highCell.x0 : h.highCell.y0) = split;
    return h;
}

// The two halves' unions joined: their rings set aside go first, in order, then what
// lies deep in each half.
REGION join(const HALVING& aHalving, REGION& aLow, RINGS& aLowSettled, const BOX& aLowCell,
            REGION& aHigh, RINGS& aHighSettled, const BOX& aHighCell, RINGS& aSettled) {
    for (RINGS* part : {&aLowSettled, &aHighSettled}) {
        for (auto& ring : *part) aSettled.push_back(std::move(ring));
    }

    settle(aHalving, aLow, aLowCell, aSettled);
    settle(aHalving, aHigh, aHighCell, aSettled);
    REGION out;
    bg::union_(aLow, aHigh, out);
    return out;
}

// The union of order[first .. last), whose centres lie in aCell, in halves; rings set
// aside go to aSettled.
REGION unite(HALVING& aHalving, size_t first, size_t last, const BOX& aCell, RINGS& aSettled) {
    if (last - first == 1) {
        REGION out;
        out.push_back(polygonOf(aHalving.group, aHalving.order[first]));
        return out;
    }

    const HALVES h = halve(aHalving, first, last, aCell);
    RINGS lowSettled, highSettled;
    REGION low = unite(aHalving, first, h.mid, h.lowCell, lowSettled);
    REGION high = unite(aHalving, h.mid, last, h.highCell, highSettled);
    return join(aHalving, low, lowSettled, h.lowCell, high, highSettled, h.highCell, aSettled);
}

// A part of the halving's first levels: its holes, its cell, its halves (none for a
// last part) and, once united, its union and the rings it set aside.
struct PART {
    size_t first;
    size_t last;
    BOX cell;
    int low = -1;
    int high = -1;
    BOX lowCell;
    BOX highCell;
    REGION region;
    RINGS settled;
};

// The first levels of the halving as a tree of parts, level by level, down to a few
// last parts for each thread, so that the threads stay busy however unequal they are.
void splitParts(HALVING& aHalving, std::vector<PART>& aParts,
                std::vector<std::vector<int>>& aLevels) {
    const int threads = aHalving.group.threads;
    aParts.assign(1, PART());
    aParts[0].first = 0;
    aParts[0].last = aHalving.order.size();
    aParts[0].cell = {-HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL};
    aLevels = {{0}};
    int maxDepth = 0;

    while (threads > 1 && (1 << maxDepth) < 4 * threads && maxDepth < 8) ++maxDepth;

    for (int depth = 0; depth < maxDepth; ++depth) {
        std::vector<int> next;

        for (int p : aLevels.back()) {
            if (aParts[p].last - aParts[p].first < PARALLEL_UNION_HOLES) continue;

            const HALVES h = halve(aHalving, aParts[p].first, aParts[p].last, aParts[p].cell);
            aParts[p].lowCell = h.lowCell;
            aParts[p].highCell = h.highCell;
            aParts[p].low = static_cast<int>(aParts.size());
            aParts[p].high = aParts[p].low + 1;
            next.push_back(aParts[p].low);
            next.push_back(aParts[p].high);
            PART low, high;
            low.first = aParts[p].first;
            low.last = h.mid;
            low.cell = h.lowCell;
            high.first = h.mid;
            high.last = aParts[p].last;
            high.cell = h.highCell;
            aParts.push_back(std::move(low));
            aParts.push_back(std::move(high));
        }

        if (next.empty()) break;

        aLevels.push_back(std::move(next));
    }
}

// The union of the whole group and the rings set aside: the last parts united on the
// threads, then each level's joins on them too. Every part is the same whatever the
// threads, and so is the union.
REGION uniteByHalves(const GROUP& aGroup, RINGS& aSettled) {
    HALVING halving{aGroup, aGroup.holes, reachOf(aGroup)};
    std::vector<PART> parts;
    std::vector<std::vector<int>> levels;
    splitParts(halving, parts, levels);
    std::vector<int> leaves;

    for (size_t p = 0; p < parts.size(); ++p) {
        if (parts[p].low < 0) leaves.push_back(static_cast<int>(p));
    }

    Share(aGroup.threads, static_cast<int>(leaves.size()), 1, [&](int aLeaf) {
        PART& part = parts[static_cast<size_t>(leaves[static_cast<size_t>(aLeaf)])];
        part.region = unite(halving, part.first, part.last, part.cell, part.settled);
    });

    for (size_t level = levels.size(); level-- > 0;) {
        std::vector<int> joins;

        for (int p : levels[level]) {
            if (parts[p].low >= 0) joins.push_back(p);
        }

        Share(aGroup.threads, static_cast<int>(joins.size()), 1, [&](int aJoin) {
            PART& part = parts[static_cast<size_t>(joins[static_cast<size_t>(aJoin)])];
            PART& low = parts[static_cast<size_t>(part.low)];
            PART& high = parts[static_cast<size_t>(part.high)];
            part.region = join(halving, low.region, low.settled, part.lowCell, high.region,
                               high.settled, part.highCell, part.settled);
            REGION().swap(low.region);
            REGION().swap(high.region);
        });
    }

    aSettled = std::move(parts[0].settled);
    return std::move(parts[0].region);
}

// Outer rings become hole loops (clockwise), inner rings islands (counter-clockwise):
// the union's rings, then those set aside, in that order.
std::vector<const POLYGON::ring_type*> ringsOf(const REGION& aUnited, const RINGS& aSettled) {
    std::vector<const POLYGON::ring_type*> rings;

    for (const POLYGON& poly : aUnited) {
        rings.push_back(&poly.outer());

        for (const auto& inner : poly.inners()) rings.push_back(&inner);
    }

    for (const POLYGON::ring_type& ring : aSettled) rings.push_back(&ring);

    return rings;
}

// Each ring's loop (turned round, its closing point left out) with the vertices it
// meets, and the crossings it meets listed by chunk of rings.
struct RING_POINTS {
    static constexpr int RING_CHUNK = 256;
    std::vector<std::vector<VP>> found;
    int ringChunks = 0;
    std::vector<std::vector<CROSSING>> chunkCrossings;
};

// Each ring's points looked up, and the crossings listed, a chunk of rings a thread.
void lookUpRings(int aThreads, const GROUP_VERTICES& aKnown,
                 const std::vector<const POLYGON::ring_type*>& aRings, RING_POINTS& aPoints) {
    constexpr int RING_CHUNK = RING_POINTS::RING_CHUNK;
    aPoints.found.resize(aRings.size());
    aPoints.ringChunks = static_cast<int>((aRings.size() + RING_CHUNK - 1) / RING_CHUNK);
    aPoints.chunkCrossings.resize(static_cast<size_t>(aPoints.ringChunks));

    Share(aThreads, aPoints.ringChunks, 8, [&](int aChunk) {
        const size_t end = std::min(aRings.size(), size_t(aChunk + 1) * RING_CHUNK);
        std::vector<CROSSING>& crossings = aPoints.chunkCrossings[static_cast<size_t>(aChunk)];

        for (size_t r = size_t(aChunk) * RING_CHUNK; r < end; ++r) {
            const POLYGON::ring_type& ring = *aRings[r];
            std::vector<VP>& loop = aPoints.found[r];
            loop.reserve(ring.size() - 1);

            for (size_t i = ring.size() - 1; i > 0; --i) {
                const POINT_KEY key = keyOf(ring[i].x(), ring[i].y());
                VP v = aKnown.Find(key);

                if (!v) crossings.push_back({r, loop.size(), key, hashOf(key), 0, 0});

                loop.push_back(v);
            }
        }
    });
}

// The crossings numbered in ring order, and each one's first place among them (one
// vertex for each point however often it is met), found on the threads: the crossings
// in shards by their hash, each shard's in ring order. Returns how many there are.
size_t firstPlaces(int aThreads, bool aParallel, RING_POINTS& aPoints) {
    std::vector<std::vector<CROSSING>>& chunkCrossings = aPoints.chunkCrossings;
    const int ringChunks = aPoints.ringChunks;
    std::vector<size_t> chunkFirst(chunkCrossings.size() + 1, 0);

    for (size_t c = 0; c < chunkCrossings.size(); ++c)
        chunkFirst[c + 1] = chunkFirst[c] + chunkCrossings[c].size();

    const size_t crossingCount = chunkFirst.back();
    const int crossingBits = aParallel && crossingCount >= PARALLEL_CROSSINGS ? 6 : 0;
    const size_t crossingShards = size_t(1) << crossingBits;
    auto crossingShard = [&](const CROSSING& c) {
        return crossingBits == 0 ? 0 : static_cast<size_t>(c.hash >> (64 - crossingBits));
    };
    std::vector<size_t> slotOf(static_cast<size_t>(ringChunks) * crossingShards, 0);

    Share(aThreads, ringChunks, 8, [&](int aChunk) {
        std::vector<CROSSING>& list = chunkCrossings[static_cast<size_t>(aChunk)];
        size_t* count = &slotOf[size_t(aChunk) * crossingShards];

        for (size_t i = 0; i < list.size(); ++i) {
            list[i].index = chunkFirst[static_cast<size_t>(aChunk)] + i;
            ++count[crossingShard(list[i])];
        }
    });

    std::vector<size_t> shardBegin(crossingShards + 1, 0);
    ChunkPlacesInShards(slotOf, ringChunks, crossingShards, shardBegin);
    std::unique_ptr<CROSSING*[]> byHash(new CROSSING*[crossingCount + 1]);

    Share(aThreads, ringChunks, 8, [&](int aChunk) {
        size_t* next = &slotOf[size_t(aChunk) * crossingShards];

        for (CROSSING& c : chunkCrossings[static_cast<size_t>(aChunk)])
            byHash[next[crossingShard(c)]++] = &c;
    });

    Share(aThreads, static_cast<int>(crossingShards), 1, [&](int aShard) {
        const size_t first = shardBegin[static_cast<size_t>(aShard)];
        const size_t count = shardBegin[static_cast<size_t>(aShard) + 1] - first;
        size_t slots = 16;

        while (slots < count + count / 2) slots <<= 1;

        std::vector<const CROSSING*> seen(slots, nullptr);

        for (size_t k = first; k < first + count; ++k) {
            CROSSING& c = *byHash[k];
            size_t i = static_cast<size_t>(c.hash) & (slots - 1);

            while (seen[i] && !(seen[i]->key == c.key)) i = (i + 1) & (slots - 1);

            if (!seen[i]) seen[i] = &c;

            c.first = seen[i]->index;
        }
    });

    return crossingCount;
}

// The loops without repeated points, on the threads, kept in ring order; those left
// with fewer than three points dropped.
void finalLoops(int aThreads, RING_POINTS& aPoints, std::vector<std::vector<VP>>& aLoops) {
    constexpr int RING_CHUNK = RING_POINTS::RING_CHUNK;
    std::vector<std::vector<VP>>& found = aPoints.found;

    Share(aThreads, aPoints.ringChunks, 8, [&](int aChunk) {
        const size_t end = std::min(found.size(), size_t(aChunk + 1) * RING_CHUNK);

        for (size_t r = size_t(aChunk) * RING_CHUNK; r < end; ++r)
            found[r] = WithoutRepeatedPoints(found[r]);
    });

    aLoops.clear();

    for (std::vector<VP>& loop : found) {
        if (loop.size() >= 3) aLoops.push_back(std::move(loop));
    }
}

}  // namespace

bool FAST_TESS::uniteLargeGroup(const std::vector<int>& aHoles,
                                std::vector<std::vector<VP>>& aLoops, bool& aDeclined) {
    aDeclined = false;

    try {
        const GROUP group{aHoles, pts, cstart, boxes, threads};
        bool allPlated = true;
        size_t vertices = 0;

        for (int m : aHoles) vertices += static_cast<size_t>(cstart[m + 1] - cstart[m]);

        for (int m : aHoles) {
            for (int e = cstart[m]; e < cstart[m + 1]; ++e) allPlated = allPlated && pts[e]->plated;
        }

        const bool parallel = threads > 1 && vertices >= PARALLEL_TABLE_VERTICES;
        GROUP_VERTICES known(parallel ? SHARD_BITS : 0);
        fillKnown(group, vertices, known);

        if (!allSimple(group)) {
            aDeclined = true;
            return false;
        }

        RINGS settled;
        const REGION united = uniteByHalves(group, settled);
        aLoops.clear();
        // The points that are vertices already are looked up on the worker threads;
        // the new ones (where sides cross) are made here, in ring order, so that their
        // numbers do not depend on the threads.
        const std::vector<const POLYGON::ring_type*> rings = ringsOf(united, settled);
        RING_POINTS points;
        lookUpRings(threads, known, rings, points);
        const size_t crossingCount = firstPlaces(threads, parallel, points);
        std::vector<std::vector<CROSSING>>& chunkCrossings = points.chunkCrossings;
        const int ringChunks = points.ringChunks;
        std::vector<std::vector<VP>>& found = points.found;

        // The new vertices allocated on the threads, then numbered and kept here in
        // ring order, as NewVertex would make them one by one.
        std::vector<std::unique_ptr<LAYER_VERTEX>> fresh(crossingCount);

        Share(threads, ringChunks, 8, [&](int aChunk) {
            for (const CROSSING& c : chunkCrossings[static_cast<size_t>(aChunk)]) {
                if (c.first != c.index) continue;

                const POINT& p = (*rings[c.ring])[rings[c.ring]->size() - 1 - c.place];
                auto v = std::make_unique<LAYER_VERTEX>();
                v->x = p.x();
                v->y = p.y();
                v->outIndex = -1;
                v->plated = allPlated;
                fresh[c.index] = std::move(v);
            }
        });

        std::vector<VP> made(crossingCount);
        size_t firsts = 0;

        for (const auto& v : fresh) firsts += v ? 1 : 0;

        extra.list.reserve(extra.list.size() + firsts);

        for (const auto& list : chunkCrossings) {
            for (const CROSSING& c : list) {
                if (c.first == c.index) {
                    fresh[c.index]->id = extra.nextId++;
                    made[c.index] = fresh[c.index].get();
                    extra.list.push_back(std::move(fresh[c.index]));
                } else {
                    made[c.index] = made[c.first];
                }

                found[c.ring][c.place] = made[c.index];
            }
        }

        std::vector<std::vector<CROSSING>>().swap(chunkCrossings);

        finalLoops(threads, points, aLoops);
    } catch (const std::exception&) {
        // Out of memory, or an overlay the library could not resolve.
        return fail("the union of touching holes failed");
    }

    return true;
}

}  // namespace vrml_layer_detail
