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
#include <thread>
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

// The vertices of a group by their exact coordinates, the first one given for a point
// kept: an open table of vertex and hash, two million vertices of a field of holes
// being too many for a node per entry (a node allocated and freed for each took more
// time than the union itself).
class VERTEX_TABLE {
public:
    // Room for about aExpected vertices, allocated and cleared by the thread that fills
    // the table; nothing may be put in before.
    void Reserve(size_t aExpected) {
        size_t want = 16;

        while (want < aExpected + aExpected / 2) want <<= 1;

        slots.assign(want, SLOT{});
    }

    // The vertex already at aV's point, else aV, now kept.
    VP Insert(VP aV) {
        const POINT_KEY key = keyOf(aV->x, aV->y);
        const std::uint64_t h = hashOf(key);
        SLOT* s = probe(key, h);

        if (s->v) return s->v;

        s->v = aV;
        s->hash = h;

        if (++used > slots.size() - slots.size() / 4) grow();

        return aV;
    }

    VP Find(double x, double y) const {
        const POINT_KEY key = keyOf(x, y);
        return const_cast<VERTEX_TABLE*>(this)->probe(key, hashOf(key))->v;
    }

private:
    struct SLOT {
        VP v = nullptr;
        std::uint64_t hash = 0;
    };

    // The slot holding aKey, else the empty one where it would go.
    SLOT* probe(const POINT_KEY& aKey, std::uint64_t aHash) {
        const size_t mask = slots.size() - 1;

        for (size_t i = static_cast<size_t>(aHash) & mask;; i = (i + 1) & mask) {
            SLOT& s = slots[i];

            if (!s.v) return &s;

            if (s.hash == aHash && keyOf(s.v->x, s.v->y) == aKey) return &s;
        }
    }

    void grow() {
        std::vector<SLOT> old(slots.size() * 2);
        old.swap(slots);
        const size_t mask = slots.size() - 1;

        for (const SLOT& s : old) {
            if (!s.v) continue;

            size_t i = static_cast<size_t>(s.hash) & mask;

            while (slots[i].v) i = (i + 1) & mask;

            slots[i] = s;
        }
    }

    std::vector<SLOT> slots;
    size_t used = 0;
};

// The table split by the top bits of the hash, so that the shards are filled at
// once, each by a thread that reads every vertex in order and keeps its own: the
// first vertex given for a point is kept whatever the threads.
class GROUP_VERTICES {
public:
    GROUP_VERTICES(size_t aExpected, size_t aShards) {
        while ((size_t(1) << bits) < aShards) ++bits;

        shards.resize(size_t(1) << bits);
        perShard = aExpected / shards.size() + 1;
    }

    void ReserveShard(size_t aShard) { shards[aShard].Reserve(perShard); }

    size_t Shards() const { return shards.size(); }

    size_t ShardOf(VP aV) const { return shardOf(hashOf(keyOf(aV->x, aV->y))); }

    // aV into its shard, which must be aShard: see Insert.
    void InsertInShard(size_t aShard, VP aV) { shards[aShard].Insert(aV); }

    VP Insert(VP aV) { return shards[ShardOf(aV)].Insert(aV); }

    VP Find(double x, double y) const { return shards[shardOf(hashOf(keyOf(x, y)))].Find(x, y); }

private:
    size_t shardOf(std::uint64_t aHash) const {
        return bits == 0 ? 0 : static_cast<size_t>(aHash >> (64 - bits));
    }

    std::vector<VERTEX_TABLE> shards;
    size_t perShard = 0;
    int bits = 0;
};

}  // namespace

bool FAST_TESS::uniteLargeGroup(const std::vector<int>& aHoles,
                                std::vector<std::vector<VP>>& aLoops, bool& aDeclined) {
    aDeclined = false;

    try {
        bool allPlated = true;
        size_t vertices = 0;

        for (int m : aHoles) vertices += static_cast<size_t>(cstart[m + 1] - cstart[m]);

        for (int m : aHoles) {
            for (int e = cstart[m]; e < cstart[m + 1]; ++e) allPlated = allPlated && pts[e]->plated;
        }

        // Room for the crossings too, so that the table is not rebuilt as it fills.
        GROUP_VERTICES known(vertices + vertices / 4,
                             threads > 1 && vertices >= PARALLEL_TABLE_VERTICES ? 16 : 1);
        // The group's vertices in order, each with its shard, found on the threads.
        std::vector<VP> groupPts;
        groupPts.reserve(vertices);

        for (int m : aHoles)
            groupPts.insert(groupPts.end(), pts.begin() + cstart[m], pts.begin() + cstart[m + 1]);

        constexpr int SHARD_CHUNK = 16384;
        const int shardChunks = static_cast<int>((vertices + SHARD_CHUNK - 1) / SHARD_CHUNK);
        std::vector<unsigned char> shardOf(known.Shards() > 1 ? vertices : 0);
        auto fillShard = [&](size_t aShard) {
            known.ReserveShard(aShard);

            for (size_t i = 0; i < groupPts.size(); ++i) {
                if (shardOf.empty() || shardOf[i] == aShard)
                    known.InsertInShard(aShard, groupPts[i]);
            }
        };
        // Shards first found, then filled: items below shardChunks are chunks of
        // vertices, the rest shards; a thread can only take a shard once every chunk is
        // done, which ShareOut's order does not promise, so the two run apart.
        if (!shardOf.empty()) {
            std::vector<char> done(static_cast<size_t>(shardChunks), 0);
            auto classify = [&](int aChunk) {
                const size_t end = std::min(vertices, size_t(aChunk + 1) * SHARD_CHUNK);

                for (size_t i = size_t(aChunk) * SHARD_CHUNK; i < end; ++i)
                    shardOf[i] = static_cast<unsigned char>(known.ShardOf(groupPts[i]));
            };

            ShareOut(threads, shardChunks, 4, [&]() -> std::function<bool(int)> {
                return [&](int aChunk) {
                    classify(aChunk);
                    done[static_cast<size_t>(aChunk)] = 1;
                    return true;
                };
            });

            for (int c = 0; c < shardChunks; ++c) {
                if (!done[c]) classify(c);
            }
        }

        std::vector<char> filled(known.Shards(), 0);

        ShareOut(threads, static_cast<int>(known.Shards()), 1, [&]() -> std::function<bool(int)> {
            return [&](int aShard) {
                fillShard(static_cast<size_t>(aShard));
                filled[static_cast<size_t>(aShard)] = 1;
                return true;
            };
        });

        // Shards no thread could fill are filled here.
        for (size_t shard = 0; shard < known.Shards(); ++shard) {
            if (!filled[shard]) fillShard(shard);
        }

        // Each hole as a counter-clockwise polygon (the holes run clockwise).
        auto polygonOf = [&](int m) {
            POLYGON poly;
            auto& ring = poly.outer();

            for (int e = cstart[m + 1] - 1; e >= cstart[m]; --e)
                ring.emplace_back(pts[e]->x, pts[e]->y);

            ring.push_back(ring.front());
            return poly;
        };

        // The union is defined for simple polygons only: a hole that crosses itself or
        // folds back along a side goes, with its group, to the GLU pass instead.
        // Checked in chunks on the worker threads (each hole on its own, so the answer
        // does not depend on them).
        constexpr int VALID_CHUNK = 512;
        const int chunks = static_cast<int>((aHoles.size() + VALID_CHUNK - 1) / VALID_CHUNK);
        std::vector<char> checked(static_cast<size_t>(chunks), 0);
        std::atomic<bool> invalid{false};

        ShareOut(threads, chunks, 4, [&]() -> std::function<bool(int)> {
            return [&](int aChunk) {
                const size_t end = std::min(aHoles.size(), size_t(aChunk + 1) * VALID_CHUNK);

                for (size_t i = size_t(aChunk) * VALID_CHUNK; i < end; ++i) {
                    if (!bg::is_valid(polygonOf(aHoles[i]))) {
                        invalid = true;
                        return false;
                    }
                }

                checked[static_cast<size_t>(aChunk)] = 1;
                return true;
            };
        });

        // Chunks no thread could take are checked here.
        for (int c = 0; c < chunks && !invalid; ++c) {
            const size_t end = std::min(aHoles.size(), size_t(c + 1) * VALID_CHUNK);

            for (size_t i = size_t(c) * VALID_CHUNK; i < end && !checked[c]; ++i) {
                if (!bg::is_valid(polygonOf(aHoles[i]))) invalid = true;
            }
        }

        if (invalid) {
            aDeclined = true;
            return false;
        }

        std::vector<int> order(aHoles);
        // Rings no hole outside their half can reach any more, set aside: they are final.
        using RINGS = std::vector<POLYGON::ring_type>;
        RINGS settled;
        // How far a hole reaches from its centre.
        double reach = 0.0;

        for (int m : aHoles)
            reach = std::max(
                {reach, 0.5 * (boxes[m].x1 - boxes[m].x0), 0.5 * (boxes[m].y1 - boxes[m].y0)});

        reach += CLEAR;

        // Every hole of a half has its centre in the half's cell, and every other hole's
        // lies outside it: a ring deeper in the cell than a hole reaches meets no other
        // hole.
        auto inside = [&](const POLYGON::ring_type& aRing, const BOX& aCell) {
            for (const POINT& p : aRing) {
                if (!(p.x() > aCell.x0 + reach && p.x() < aCell.x1 - reach &&
                      p.y() > aCell.y0 + reach && p.y() < aCell.y1 - reach))
                    return false;
            }

            return true;
        };

        // Moves the polygons and islands of aRegion that lie deep in aCell to settled,
        // so that the unions above meet only what lies along the splits and do not
        // test each of many islands against a long boundary.
        auto settle = [&](REGION& aRegion, const BOX& aCell, RINGS& aSettled) {
            REGION kept;

            for (POLYGON& poly : aRegion) {
                if (inside(poly.outer(), aCell)) {
                    aSettled.push_back(std::move(poly.outer()));

                    for (auto& inner : poly.inners()) aSettled.push_back(std::move(inner));

                    continue;
                }

                auto& inners = poly.inners();
                size_t out = 0;

                for (size_t i = 0; i < inners.size(); ++i) {
                    if (inside(inners[i], aCell)) {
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
        };

        // The halves of the first levels are united on threads of their own; each half
        // keeps its settled rings apart, joined in order, so that the loops do not
        // depend on the threads.
        int parallelDepth = 0;

        while ((2 << parallelDepth) <= threads) ++parallelDepth;

        // The union of order[first .. last), whose centres lie in aCell, in halves
        // across the longer side; rings set aside go to aSettled.
        std::function<REGION(size_t, size_t, const BOX&, int, RINGS&)> unite =
            [&](size_t first, size_t last, const BOX& aCell, int aDepth, RINGS& aSettled) {
                REGION out;

                if (last - first == 1) {
                    out.push_back(polygonOf(order[first]));
                    return out;
                }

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
                size_t mid = first + (last - first) / 2;
                std::nth_element(order.begin() + first, order.begin() + mid, order.begin() + last,
                                 before);
                // The lower half's centres lie at or below the middle one, the upper
                // half's at or above it.
                const double split = centre(order[mid]);
                BOX lowCell = aCell, highCell = aCell;
                (alongX ? lowCell.x1 : lowCell.y1) = split;
                (alongX ? highCell.x0 : highCell.y0) = split;
                REGION low, high;
                RINGS lowSettled, highSettled;
                auto uniteLow = [&]() { low = unite(first, mid, lowCell, aDepth + 1, lowSettled); };
                std::thread helper;
                std::exception_ptr lowFailed;

                if (aDepth < parallelDepth && last - first >= PARALLEL_UNION_HOLES) {
                    try {
                        helper = std::thread([&]() {
                            try {
                                uniteLow();
                            } catch (...) {
                                lowFailed = std::current_exception();
                            }
                        });
                    } catch (const std::exception&) {
                        // No thread: this one does both halves.
                    }
                }

                if (!helper.joinable()) uniteLow();

                try {
                    high = unite(mid, last, highCell, aDepth + 1, highSettled);
                } catch (...) {
                    if (helper.joinable()) helper.join();

                    throw;
                }

                if (helper.joinable()) helper.join();

                if (lowFailed) std::rethrow_exception(lowFailed);

                for (RINGS* part : {&lowSettled, &highSettled}) {
                    for (auto& ring : *part) aSettled.push_back(std::move(ring));
                }

                settle(low, lowCell, aSettled);
                settle(high, highCell, aSettled);
                bg::union_(low, high, out);
                return out;
            };

        REGION united =
            unite(0, order.size(), {-HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL}, 0, settled);
        aLoops.clear();

        // Outer rings become hole loops (clockwise), inner rings islands (counter-
        // clockwise): every ring turned round, its closing point left out. The points
        // that are vertices already are looked up on the worker threads; the new ones
        // (where sides cross) are made here, in ring order, so that their numbers do
        // not depend on the threads.
        std::vector<const POLYGON::ring_type*> rings;

        for (const POLYGON& poly : united) {
            rings.push_back(&poly.outer());

            for (const auto& inner : poly.inners()) rings.push_back(&inner);
        }

        for (const POLYGON::ring_type& ring : settled) rings.push_back(&ring);

        std::vector<std::vector<VP>> found(rings.size());
        constexpr int RING_CHUNK = 256;
        const int ringChunks = static_cast<int>((rings.size() + RING_CHUNK - 1) / RING_CHUNK);
        auto lookUp = [&](int aChunk) {
            const size_t end = std::min(rings.size(), size_t(aChunk + 1) * RING_CHUNK);

            for (size_t r = size_t(aChunk) * RING_CHUNK; r < end; ++r) {
                const POLYGON::ring_type& ring = *rings[r];
                std::vector<VP>& loop = found[r];
                loop.reserve(ring.size() - 1);

                for (size_t i = ring.size() - 1; i > 0; --i)
                    loop.push_back(known.Find(ring[i].x(), ring[i].y()));
            }
        };
        std::vector<char> looked(static_cast<size_t>(ringChunks), 0);

        ShareOut(threads, ringChunks, 8, [&]() -> std::function<bool(int)> {
            return [&](int aChunk) {
                lookUp(aChunk);
                looked[static_cast<size_t>(aChunk)] = 1;
                return true;
            };
        });

        aLoops.clear();

        for (size_t r = 0; r < rings.size(); ++r) {
            if (!looked[r / RING_CHUNK]) {
                lookUp(static_cast<int>(r / RING_CHUNK));
                looked[r / RING_CHUNK] = 1;
            }

            const POLYGON::ring_type& ring = *rings[r];
            std::vector<VP>& loop = found[r];

            for (size_t i = 0; i < loop.size(); ++i) {
                if (loop[i]) continue;

                // A crossing met before, in this ring or an earlier one, is that vertex.
                const POINT& p = ring[ring.size() - 1 - i];
                VP v = known.Find(p.x(), p.y());

                if (!v) {
                    v = NewVertex(p.x(), p.y(), allPlated);
                    known.Insert(v);
                }

                loop[i] = v;
            }

            std::vector<VP> kept = WithoutRepeatedPoints(loop);
            std::vector<VP>().swap(loop);

            if (kept.size() >= 3) aLoops.push_back(std::move(kept));
        }

    } catch (const std::exception&) {
        // Out of memory, or an overlay the library could not resolve.
        return fail("the union of touching holes failed");
    }

    return true;
}

}  // namespace vrml_layer_detail
