// The joins of the assembly: free ends paired across small gaps, and, when nothing is closed,
// the open chains joined into one loop.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <queue>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "idf_common_assembly_internal.h"

namespace idf_assembly {

// With nothing closed: per connected group (a tree by now), its longest path, by length.
std::vector<CANDIDATE> ASSEMBLY::chains() {
    std::vector<double> reach(snap.Count(), -1.0);
    std::vector<HALF> via(snap.Count(), NONE);
    std::vector<char> done(snap.Count(), 0);
    std::vector<std::pair<double, CANDIDATE>> found;

    for (const GRAPH_EDGE& edge : edges) {
        std::size_t n = edge.node[0];

        if (!edge.alive || done[n]) continue;

        // The longest path of a tree runs between the node farthest from any node and the node
        // farthest from that one.
        std::vector<std::size_t> seen;
        std::size_t u = farthestNode(n, reach, via, seen);

        for (std::size_t s : seen) {
            done[s] = 1;
            reach[s] = -1.0;
        }

        seen.clear();
        std::size_t w = farthestNode(u, reach, via, seen);
        CANDIDATE chain;

        for (std::size_t m = w; via[m] != NONE; m = tail(via[m])) chain.halves.push_back(via[m]);

        std::reverse(chain.halves.begin(), chain.halves.end());
        chain.firstOrder = found.size();

        if (!chain.halves.empty()) found.emplace_back(reach[w], std::move(chain));

        for (std::size_t s : seen) reach[s] = -1.0;
    }

    // The longest first; of equal ones, the first found.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& aA, const auto& aB) { return aA.first > aB.first; });
    std::vector<CANDIDATE> result;

    for (auto& entry : found) result.push_back(std::move(entry.second));

    return result;
}

// Distances from aFrom over its tree into aReach (-1 where not reached yet), with the half-edge
// each node was reached by; the nodes reached go into aSeen. Returns the farthest node.
std::size_t ASSEMBLY::farthestNode(std::size_t aFrom, std::vector<double>& aReach,
                                   std::vector<HALF>& aVia, std::vector<std::size_t>& aSeen) const {
    std::vector<std::size_t> stack{aFrom};
    aReach[aFrom] = 0.0;
    aVia[aFrom] = NONE;
    aSeen.push_back(aFrom);
    std::size_t best = aFrom;

    while (!stack.empty()) {
        std::size_t n = stack.back();
        stack.pop_back();

        if (aReach[n] > aReach[best]) best = n;

        for (HALF h : leaving[n]) {
            if (!edges[h / 2].alive) continue;

            std::size_t m = head(h);

            if (aReach[m] >= 0.0) continue;

            aReach[m] = aReach[n] + Length(edgeOf(h));
            aVia[m] = h;
            aSeen.push_back(m);
            stack.push_back(m);
        }
    }

    return best;
}

void ASSEMBLY::addJoin(std::size_t aFrom, std::size_t aTo) {
    pool.push_back(std::make_unique<IDF_EDGE>(snap.Point(aFrom), snap.Point(aTo)));
    noding.Adopt(pool.back().get(), nullptr, true);
}

bool ASSEMBLY::connectedWithin(std::size_t aFrom, std::size_t aTo, double aReach) const {
    using ENTRY = std::pair<double, std::size_t>;
    std::priority_queue<ENTRY, std::vector<ENTRY>, std::greater<ENTRY>> open;
    std::unordered_map<std::size_t, double> best{{aFrom, 0.0}};
    open.push({0.0, aFrom});

    while (!open.empty()) {
        ENTRY e = open.top();
        open.pop();

        if (e.second == aTo) return true;

        if (e.first > best[e.second]) continue;

        for (HALF h : leaving[e.second]) {
            if (!edges[h / 2].alive) continue;

            double d = e.first + Length(edgeOf(h));
            std::size_t m = head(h);

            if (d > aReach) continue;

            auto known = best.find(m);

            if (known != best.end() && known->second <= d) continue;

            best[m] = d;
            open.push({d, m});
        }
    }

    return false;
}

namespace {

// Two free ends a gap apart.
struct FREE_GAP {
    double length;
    std::size_t a, b;

    bool operator<(const FREE_GAP& aOther) const {
        return std::tie(length, a, b) < std::tie(aOther.length, aOther.a, aOther.b);
    }
};

// The drawing's extent, over every end and circle.
struct EXTENT {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

    // Takes in a box whose corners are finite.
    void Extend(double aX0, double aY0, double aX1, double aY1) {
        if (!std::isfinite(aX0) || !std::isfinite(aY0) || !std::isfinite(aX1) ||
            !std::isfinite(aY1))
            return;

        minX = std::min(minX, aX0);
        minY = std::min(minY, aY0);
        maxX = std::max(maxX, aX1);
        maxY = std::max(maxY, aY1);
    }
};

EXTENT DrawingExtent(const NODE_SNAP& aSnap, const std::vector<CANDIDATE>& aCircles) {
    EXTENT extent;

    for (std::size_t n = 0; n < aSnap.Count(); ++n) {
        const IDF_COORD& p = aSnap.Point(n);
        extent.Extend(p.x, p.y, p.x, p.y);
    }

    for (const CANDIDATE& c : aCircles) {
        const IDF_EDGE& circle = **c.circle;
        extent.Extend(circle.start.x - circle.radius, circle.start.y - circle.radius,
                      circle.start.x + circle.radius, circle.start.y + circle.radius);
    }

    return extent;
}

// The pairs of free ends no more than aWidest apart, shortest first. The ends are filed in
// cells one widest gap wide from the extent's corner: a partner lies in the 3 x 3 around.
std::vector<FREE_GAP> NearPairs(const NODE_SNAP& aSnap, const std::vector<std::size_t>& aFree,
                                const EXTENT& aExtent, double aWidest) {
    struct CELL_HASH {
        std::size_t operator()(const std::pair<long long, long long>& aKey) const {
            return std::hash<long long>()(aKey.first * 0x9E3779B97F4A7C15LL ^ aKey.second);
        }
    };

    std::unordered_map<std::pair<long long, long long>, std::vector<std::size_t>, CELL_HASH> cells;
    auto cellOf = [&](const IDF_COORD& aP) {
        return std::make_pair(static_cast<long long>(std::floor((aP.x - aExtent.minX) / aWidest)),
                              static_cast<long long>(std::floor((aP.y - aExtent.minY) / aWidest)));
    };

    for (std::size_t n : aFree) {
        const IDF_COORD& p = aSnap.Point(n);

        if (std::isfinite(p.x) && std::isfinite(p.y)) cells[cellOf(p)].push_back(n);
    }

    std::vector<FREE_GAP> gaps;

    for (const auto& cell : cells) {
        for (std::size_t a : cell.second) {
            const IDF_COORD& p = aSnap.Point(a);

            for (long long dx = -1; dx <= 1; ++dx) {
                for (long long dy = -1; dy <= 1; ++dy) {
                    auto other = cells.find({cell.first.first + dx, cell.first.second + dy});

                    if (other == cells.end()) continue;

                    for (std::size_t b : other->second) {
                        if (b <= a) continue;

                        const IDF_COORD& q = aSnap.Point(b);
                        double d = std::hypot(p.x - q.x, p.y - q.y);

                        if (d <= aWidest) gaps.push_back({d, a, b});
                    }
                }
            }
        }
    }

    std::sort(gaps.begin(), gaps.end());
    return gaps;
}

}  // namespace

bool ASSEMBLY::joinSmallGaps() {
    std::vector<std::size_t> free;

    for (std::size_t n = 0; n < degree.size(); ++n) {
        if (degree[n] == 1) free.push_back(n);
    }

    if (free.size() < 2) return false;

    const EXTENT extent = DrawingExtent(snap, candidates);
    double widest = std::min(
        MAX_GAP, MAX_GAP_SHARE * std::max(extent.maxX - extent.minX, extent.maxY - extent.minY));

    if (!(widest > IDF3::SNAP_DIST)) return false;

    std::vector<char> joined(snap.Count(), 0);
    bool any = false;

    for (const FREE_GAP& gap : NearPairs(snap, free, extent, widest)) {
        if (joined[gap.a] || joined[gap.b]) continue;

        if (connectedWithin(gap.a, gap.b, OVERSHOOT_REACH * widest)) continue;

        joined[gap.a] = joined[gap.b] = 1;
        any = true;

        // Ends this near are one point a little beyond the snap: a join would double back along
        // the segments beside it, so the one end is moved onto the other.
        if (gap.length <= 2.0 * IDF3::SNAP_DIST) {
            moveEnds(gap.b, snap.Point(gap.a));
            continue;
        }

        addJoin(gap.a, gap.b);
    }

    return any;
}

void ASSEMBLY::moveEnds(std::size_t aNode, const IDF_COORD& aTo) {
    for (HALF h : leaving[aNode]) {
        IDF_EDGE& edge = **edges[h / 2].entry;
        IDF_COORD start = h % 2 ? edge.start : aTo;
        IDF_COORD end = h % 2 ? aTo : edge.end;

        if (edge.IsStraight()) {
            edge = IDF_EDGE(start, end);
        } else {
            edge = IDF3::ArcPiece(edge.centre, start, end, edge.sweep);
        }
    }
}

bool ASSEMBLY::joinChains(IDF3::ASSEMBLY_REPORT& aReport) {
    std::vector<CANDIDATE> found = chains();

    if (found.empty()) return false;

    // One straight line cannot be closed into anything.
    if (found.size() == 1 && found.front().halves.size() == 1 &&
        edgeOf(found.front().halves.front()).IsStraight())
        return false;

    if (found.size() > MAX_JOINED_CHAINS) {
        aReport.chainsLeftOut = found.size() - MAX_JOINED_CHAINS;
        found.resize(MAX_JOINED_CHAINS);
    }

    // Two ends per chain, 2k and 2k + 1.
    std::vector<std::size_t> endNode(2 * found.size());

    for (std::size_t c = 0; c < found.size(); ++c) {
        endNode[2 * c] = tail(found[c].halves.front());
        endNode[2 * c + 1] = head(found[c].halves.back());
    }

    joinEnds(endNode);
    return true;
}

namespace {

// Two chain ends, by their place among the ends, a gap apart.
struct END_GAP {
    double length;
    std::size_t a, b;
};

// Every pair of ends of different chains, the shortest first; of equal ones, in the ends' order.
std::vector<END_GAP> GapsBetweenChains(const NODE_SNAP& aSnap,
                                       const std::vector<std::size_t>& aEndNode) {
    std::vector<END_GAP> gaps;

    for (std::size_t a = 0; a < aEndNode.size(); ++a) {
        for (std::size_t b = a + 1; b < aEndNode.size(); ++b) {
            if (a / 2 == b / 2) continue;

            const IDF_COORD& p = aSnap.Point(aEndNode[a]);
            const IDF_COORD& q = aSnap.Point(aEndNode[b]);
            gaps.push_back({std::hypot(p.x - q.x, p.y - q.y), a, b});
        }
    }

    std::stable_sort(gaps.begin(), gaps.end(),
                     [](const END_GAP& aA, const END_GAP& aB) { return aA.length < aB.length; });
    return gaps;
}

}  // namespace

// The nearest ends are joined first, never two of one group before the last join closes the
// loop.
void ASSEMBLY::joinEnds(const std::vector<std::size_t>& aEndNode) {
    const std::size_t k = aEndNode.size() / 2;
    std::vector<std::size_t> group(k);
    std::vector<char> used(2 * k, 0);

    for (std::size_t c = 0; c < k; ++c) group[c] = c;

    auto root = [&](std::size_t c) {
        while (group[c] != c) c = group[c] = group[group[c]];

        return c;
    };

    for (const END_GAP& gap : GapsBetweenChains(snap, aEndNode)) {
        if (used[gap.a] || used[gap.b] || root(gap.a / 2) == root(gap.b / 2)) continue;

        used[gap.a] = used[gap.b] = 1;
        group[root(gap.a / 2)] = root(gap.b / 2);
        addJoin(aEndNode[gap.a], aEndNode[gap.b]);
    }

    // The two ends left close the loop.
    std::size_t last[2] = {NONE, NONE};

    for (std::size_t e = 0; e < 2 * k; ++e) {
        if (used[e]) continue;

        (last[0] == NONE ? last[0] : last[1]) = e;
    }

    if (last[1] != NONE && aEndNode[last[0]] != aEndNode[last[1]]) {
        addJoin(aEndNode[last[1]], aEndNode[last[0]]);
    }
}

}  // namespace idf_assembly
