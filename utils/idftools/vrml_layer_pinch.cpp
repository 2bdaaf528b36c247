// Pinches: where the region touches itself in one point (a hole tangent to the
// outline or to another hole, a cut-out corner on the edge), the boundary passes
// through one vertex more than once. Walls built on that vertex would use its
// vertical edge twice in each direction. The boundary is threaded so that each
// pass runs along one wedge of material (in along one side, out along the other),
// each pass after the first gets a copy of the vertex, and every face corner
// there takes the copy of the wedge it lies in.

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "plane_geometry.h"
#include "vrml_layer.h"

namespace {

// A wedge of material at a pinched point: counter-clockwise from the direction
// of the side leaving it, over span radians, to the side arriving.
struct WEDGE {
    double from;
    double span;
    int node;  // the pass along this wedge
};

// One entry of a boundary loop, linked to its neighbours.
struct NODE {
    int index;  // output index
    int loop;   // the loop it came from
    int prev;
    int next;
};

struct RAY {
    double angle;
    bool out;
    int node;
};

double angleFrom(double aFrom, double aAngle) {
    double d = std::fmod(aAngle - aFrom, 2.0 * M_PI);
    return d < 0.0 ? d + 2.0 * M_PI : d;
}

// The sides at a pinched point as rays from it: for every pass, the side leaving
// and the side arriving, sorted by angle. False when a neighbour has no vertex.
bool raysAround(VRML_LAYER& aLayer, const std::vector<NODE>& aNodes, const LAYER_VERTEX* v,
                const std::vector<int>& aList, std::vector<RAY>& aRays) {
    auto at = [&](int aNode) { return aLayer.GetOutputVertex(aNodes[aNode].index); };

    for (int u : aList) {
        LAYER_VERTEX* p = at(aNodes[u].prev);
        LAYER_VERTEX* q = at(aNodes[u].next);

        if (!p || !q) return false;

        aRays.push_back({std::atan2(q->y - v->y, q->x - v->x), true, u});
        aRays.push_back({std::atan2(p->y - v->y, p->x - v->x), false, u});
    }

    std::sort(aRays.begin(), aRays.end(),
              [](const RAY& a, const RAY& b) { return a.angle < b.angle; });
    return true;
}

// Material lies counter-clockwise of each leaving side, up to the next arriving
// one: true when the rays alternate so from aStart, the first leaving one, with no
// two along each other (anything else is left as it is).
bool raysAlternate(const std::vector<RAY>& aRays, size_t& aStart) {
    size_t start = 0;

    while (start < aRays.size() && !aRays[start].out) ++start;

    bool alternate = start < aRays.size();

    for (size_t r = 0; alternate && r < aRays.size(); ++r)
        alternate =
            aRays[(start + r) % aRays.size()].out == (r % 2 == 0) &&
            aRays[(start + r) % aRays.size()].angle != aRays[(start + r + 1) % aRays.size()].angle;

    aStart = start;
    return alternate;
}

// The wedge that holds direction aDir, or, where it lies outside every wedge only
// by rounding, the nearest one.
const WEDGE& wedgeHolding(const std::vector<WEDGE>& aWedges, double aDir) {
    const WEDGE* best = &aWedges.front();
    double bestOut = 2.0 * M_PI;

    for (const WEDGE& w : aWedges) {
        double into = angleFrom(w.from, aDir);

        if (into < w.span) return w;

        double off = std::min(into - w.span, 2.0 * M_PI - into);

        if (off < bestOut) {
            bestOut = off;
            best = &w;
        }
    }

    return *best;
}

}  // namespace

// The boundary as linked nodes while it is threaded through its pinches.
struct VRML_LAYER::PINCH_WORK {
    std::vector<int> uses;  // per output index: how many loops pass through it
    // Only the loops through a pinched point are linked: per loop its first node, or -1
    // for a loop kept as it is.
    std::vector<int> firstNode;
    std::vector<NODE> nodes;
    // Loops of fewer than three vertices, set aside as they are.
    std::vector<std::unique_ptr<std::vector<int>>> shortLoops;
    std::vector<bool> shortSolid;
    // Per pinched point, the nodes that pass through it; the points in boundary order.
    std::unordered_map<int, std::vector<int>> passes;
    std::vector<int> order;
    // Per pinched point that could be threaded, its wedges of material.
    std::unordered_map<int, std::vector<WEDGE>> wedges;
    std::vector<char> wedged;   // per output index: it has wedges
    std::vector<char> touched;  // nodes whose next side was changed
};

bool VRML_LAYER::splitPinches() {
    std::vector<int> uses;

    if (!countPasses(uses) || triangleList.empty()) return true;

    try {
        PINCH_WORK work;
        work.uses = std::move(uses);
        linkPinchNodes(work);
        collectPinches(work);

        for (int k : work.order) {
            if (!threadPinch(work, k)) return false;
        }

        if (!copyPinchedVertices(work)) return false;

        relinkOutlines(work);

        if (!assignPinchedCorners(work)) return false;
    } catch (const std::bad_alloc&) {
        error = "splitPinches(): out of memory";
        outOfMemory = true;
        return false;
    }

    return true;
}

// How many loops pass through each output vertex; true when one is passed twice.
bool VRML_LAYER::countPasses(std::vector<int>& aUses) const {
    const int n = static_cast<int>(ordmap.size());
    aUses.assign(n, 0);
    bool pinched = false;

    for (const auto& loop : outlines) {
        if (loop->size() < 3) continue;

        for (int k : *loop) {
            if (k >= 0 && k < n && ++aUses[k] == 2) pinched = true;
        }
    }

    return pinched;
}

// The loops of three or more vertices through a pinched point as linked nodes; shorter ones
// are set aside, the others stay as they are.
void VRML_LAYER::linkPinchNodes(PINCH_WORK& aWork) {
    const int n = static_cast<int>(ordmap.size());
    aWork.firstNode.assign(outlines.size(), -1);

    for (size_t l = 0; l < outlines.size(); ++l) {
        const std::vector<int>& loop = *outlines[l];
        const int m = static_cast<int>(loop.size());

        if (m < 3) {
            aWork.shortLoops.push_back(std::move(outlines[l]));
            aWork.shortSolid.push_back(outlineSolid[l]);
            continue;
        }

        bool pinched = std::any_of(loop.begin(), loop.end(),
                                   [&](int k) { return k >= 0 && k < n && aWork.uses[k] >= 2; });

        if (!pinched) continue;

        const int first = static_cast<int>(aWork.nodes.size());
        aWork.firstNode[l] = first;

        for (int i = 0; i < m; ++i)
            aWork.nodes.push_back(
                {loop[i], static_cast<int>(l), first + (i + m - 1) % m, first + (i + 1) % m});
    }
}

// The nodes through each pinched point, the points in boundary order.
void VRML_LAYER::collectPinches(PINCH_WORK& aWork) const {
    const int n = static_cast<int>(ordmap.size());

    for (int u = 0; u < static_cast<int>(aWork.nodes.size()); ++u) {
        const int k = aWork.nodes[u].index;

        if (k < 0 || k >= n || aWork.uses[k] < 2) continue;

        std::vector<int>& list = aWork.passes[k];

        if (list.empty()) aWork.order.push_back(k);

        list.push_back(u);
    }

    aWork.touched.assign(aWork.nodes.size(), 0);
    aWork.wedged.assign(ordmap.size(), 0);
}

// Threads the passes through one pinched point so that each runs along one wedge.
bool VRML_LAYER::threadPinch(PINCH_WORK& aWork, int aIndex) {
    std::vector<NODE>& nodes = aWork.nodes;
    const std::vector<int>& list = aWork.passes[aIndex];
    LAYER_VERTEX* v = GetOutputVertex(aIndex);

    if (!v) return false;

    std::vector<RAY> rays;

    if (!raysAround(*this, nodes, v, list, rays)) return false;

    size_t start = 0;

    if (!raysAlternate(rays, start)) return true;

    std::vector<int> oldNext(list.size());

    for (size_t i = 0; i < list.size(); ++i) oldNext[i] = nodes[list[i]].next;

    std::vector<WEDGE>& here = aWork.wedges[aIndex];
    aWork.wedged[aIndex] = 1;

    for (size_t r = 0; r < rays.size(); r += 2) {
        const RAY& out = rays[(start + r) % rays.size()];
        const RAY& in = rays[(start + r + 1) % rays.size()];
        // The pass that arrives along this wedge leaves along it too.
        size_t leaving = std::find(list.begin(), list.end(), out.node) - list.begin();
        nodes[in.node].next = oldNext[leaving];
        nodes[oldNext[leaving]].prev = in.node;
        aWork.touched[in.node] = 1;
        here.push_back({out.angle, angleFrom(out.angle, in.angle), in.node});
    }

    return true;
}

// Every pass after the first through a point gets its own copy of the vertex.
bool VRML_LAYER::copyPinchedVertices(PINCH_WORK& aWork) {
    for (int k : aWork.order) {
        auto it = aWork.wedges.find(k);

        if (it == aWork.wedges.end()) continue;

        LAYER_VERTEX* v = GetOutputVertex(k);

        if (!v) return false;

        for (size_t w = 1; w < it->second.size(); ++w) {
            auto copy = std::make_unique<LAYER_VERTEX>(*v);
            copy->id = nextExtraId++;
            copy->outIndex = -1;
            aWork.nodes[it->second[w].node].index = outputIndexOf(copy.get());
            extraVertices.push_back(std::move(copy));
        }
    }

    return true;
}

// The loops as now threaded, in the order of their first node; a loop through a pinch
// says afresh whether it bounds material from outside. Loops that were not linked keep
// their place.
void VRML_LAYER::relinkOutlines(PINCH_WORK& aWork) {
    const std::vector<NODE>& nodes = aWork.nodes;
    auto at = [&](int aNode) { return GetOutputVertex(nodes[aNode].index); };
    std::vector<bool> oldSolid = outlineSolid;
    std::vector<std::unique_ptr<std::vector<int>>> oldLoops = std::move(outlines);
    outlines.clear();
    outlineSolid.clear();
    std::vector<char> seen(nodes.size(), 0);

    for (size_t l = 0; l < oldLoops.size(); ++l) {
        if (!oldLoops[l]) continue;  // a short loop, set aside

        if (aWork.firstNode[l] < 0) {
            outlines.push_back(std::move(oldLoops[l]));
            outlineSolid.push_back(oldSolid[l]);
            continue;
        }

        const int first = aWork.firstNode[l];
        const int last = first + static_cast<int>(oldLoops[l]->size());

        for (int u = first; u < last; ++u) {
            if (seen[u]) continue;

            auto loop = std::make_unique<std::vector<int>>();
            bool changed = false;
            double sum = 0.0;

            for (int c = u; !seen[c]; c = nodes[c].next) {
                seen[c] = 1;
                loop->push_back(nodes[c].index);
                changed = changed || aWork.touched[c];
                LAYER_VERTEX* a = at(nodes[c].prev);
                LAYER_VERTEX* b = at(c);
                sum += plane::SideTerm(*a, *b);
            }

            outlines.push_back(std::move(loop));
            outlineSolid.push_back(changed ? sum <= 0.0
                                           : static_cast<bool>(oldSolid[nodes[u].loop]));
        }
    }

    for (size_t l = 0; l < aWork.shortLoops.size(); ++l) {
        outlines.push_back(std::move(aWork.shortLoops[l]));
        outlineSolid.push_back(aWork.shortSolid[l]);
    }
}

// Every face corner at a pinched point takes the copy of the wedge it lies in.
bool VRML_LAYER::assignPinchedCorners(const PINCH_WORK& aWork) {
    for (LAYER_TRIPLET& t : triangleList) {
        int* corner[3] = {&t.i1, &t.i2, &t.i3};

        for (int j = 0; j < 3; ++j) {
            const int k = *corner[j];

            if (k < 0 || k >= static_cast<int>(aWork.wedged.size()) || !aWork.wedged[k]) continue;

            auto it = aWork.wedges.find(k);

            if (it == aWork.wedges.end()) continue;

            LAYER_VERTEX* v = GetOutputVertex(*corner[j]);
            LAYER_VERTEX* a = GetOutputVertex(*corner[(j + 1) % 3]);
            LAYER_VERTEX* b = GetOutputVertex(*corner[(j + 2) % 3]);

            if (!v || !a || !b) return false;

            // The middle of the opposite side lies inside the face's corner.
            double dir = std::atan2(0.5 * (a->y + b->y) - v->y, 0.5 * (a->x + b->x) - v->x);
            *corner[j] = aWork.nodes[wedgeHolding(it->second, dir).node].index;
        }
    }

    return true;
}
