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

}  // namespace

bool VRML_LAYER::splitPinches() {
    const int n = static_cast<int>(ordmap.size());
    std::vector<int> uses(n, 0);
    bool pinched = false;

    for (const auto& loop : outlines) {
        if (loop->size() < 3) continue;

        for (int k : *loop) {
            if (k >= 0 && k < n && ++uses[k] == 2) pinched = true;
        }
    }

    if (!pinched || triangleList.empty()) return true;

    try {
        std::vector<NODE> nodes;
        std::vector<std::unique_ptr<std::vector<int>>> shortLoops;
        std::vector<bool> shortSolid;

        for (size_t l = 0; l < outlines.size(); ++l) {
            const std::vector<int>& loop = *outlines[l];
            const int m = static_cast<int>(loop.size());

            if (m < 3) {
                shortLoops.push_back(std::move(outlines[l]));
                shortSolid.push_back(outlineSolid[l]);
                continue;
            }

            const int first = static_cast<int>(nodes.size());

            for (int i = 0; i < m; ++i)
                nodes.push_back(
                    {loop[i], static_cast<int>(l), first + (i + m - 1) % m, first + (i + 1) % m});
        }

        auto at = [&](int aNode) { return GetOutputVertex(nodes[aNode].index); };

        std::unordered_map<int, std::vector<int>> passes;
        std::vector<int> order;

        for (int u = 0; u < static_cast<int>(nodes.size()); ++u) {
            const int k = nodes[u].index;

            if (k < 0 || k >= n || uses[k] < 2) continue;

            std::vector<int>& list = passes[k];

            if (list.empty()) order.push_back(k);

            list.push_back(u);
        }

        std::unordered_map<int, std::vector<WEDGE>> wedges;
        std::vector<char> touched(nodes.size(), 0);

        for (int k : order) {
            const std::vector<int>& list = passes[k];
            LAYER_VERTEX* v = GetOutputVertex(k);

            if (!v) return false;

            std::vector<RAY> rays;

            for (int u : list) {
                LAYER_VERTEX* p = at(nodes[u].prev);
                LAYER_VERTEX* q = at(nodes[u].next);

                if (!p || !q) return false;

                rays.push_back({std::atan2(q->y - v->y, q->x - v->x), true, u});
                rays.push_back({std::atan2(p->y - v->y, p->x - v->x), false, u});
            }

            std::sort(rays.begin(), rays.end(),
                      [](const RAY& a, const RAY& b) { return a.angle < b.angle; });

            // Material lies counter-clockwise of each leaving side, up to the next
            // arriving one; anything else (sides along each other) is left as it is.
            size_t start = 0;

            while (start < rays.size() && !rays[start].out) ++start;

            bool alternate = start < rays.size();

            for (size_t r = 0; alternate && r < rays.size(); ++r)
                alternate = rays[(start + r) % rays.size()].out == (r % 2 == 0) &&
                            rays[(start + r) % rays.size()].angle !=
                                rays[(start + r + 1) % rays.size()].angle;

            if (!alternate) continue;

            std::vector<int> oldNext(list.size());

            for (size_t i = 0; i < list.size(); ++i) oldNext[i] = nodes[list[i]].next;

            std::vector<WEDGE>& here = wedges[k];

            for (size_t r = 0; r < rays.size(); r += 2) {
                const RAY& out = rays[(start + r) % rays.size()];
                const RAY& in = rays[(start + r + 1) % rays.size()];
                // The pass that arrives along this wedge leaves along it too.
                size_t leaving = std::find(list.begin(), list.end(), out.node) - list.begin();
                nodes[in.node].next = oldNext[leaving];
                nodes[oldNext[leaving]].prev = in.node;
                touched[in.node] = 1;
                here.push_back({out.angle, angleFrom(out.angle, in.angle), in.node});
            }
        }

        // Every pass after the first through a point gets its own copy.
        for (int k : order) {
            auto it = wedges.find(k);

            if (it == wedges.end()) continue;

            for (size_t w = 1; w < it->second.size(); ++w) {
                LAYER_VERTEX* v = GetOutputVertex(k);

                if (!v) return false;

                auto copy = std::make_unique<LAYER_VERTEX>(*v);

                if (nextExtraId == 0) nextExtraId = holesVertexCount + nextVertexId;

                copy->id = nextExtraId++;
                copy->outIndex = nextOutIndex++;
                ordmap.push_back(copy->id);
                nodes[it->second[w].node].index = copy->outIndex;
                extraVertices.push_back(std::move(copy));
            }
        }

        // The loops as now threaded; a loop through a pinch says afresh whether
        // it bounds material from outside.
        std::vector<bool> oldSolid = outlineSolid;
        outlines.clear();
        outlineSolid.clear();
        std::vector<char> seen(nodes.size(), 0);

        for (int u = 0; u < static_cast<int>(nodes.size()); ++u) {
            if (seen[u]) continue;

            auto loop = std::make_unique<std::vector<int>>();
            bool changed = false;
            double sum = 0.0;

            for (int c = u; !seen[c]; c = nodes[c].next) {
                seen[c] = 1;
                loop->push_back(nodes[c].index);
                changed = changed || touched[c];
                LAYER_VERTEX* a = at(nodes[c].prev);
                LAYER_VERTEX* b = at(c);
                sum += (b->y + a->y) * (b->x - a->x);
            }

            outlines.push_back(std::move(loop));
            outlineSolid.push_back(changed ? sum <= 0.0
                                           : static_cast<bool>(oldSolid[nodes[u].loop]));
        }

        for (size_t l = 0; l < shortLoops.size(); ++l) {
            outlines.push_back(std::move(shortLoops[l]));
            outlineSolid.push_back(shortSolid[l]);
        }

        for (LAYER_TRIPLET& t : triangleList) {
            int* corner[3] = {&t.i1, &t.i2, &t.i3};

            for (int j = 0; j < 3; ++j) {
                auto it = wedges.find(*corner[j]);

                if (it == wedges.end()) continue;

                LAYER_VERTEX* v = GetOutputVertex(*corner[j]);
                LAYER_VERTEX* a = GetOutputVertex(*corner[(j + 1) % 3]);
                LAYER_VERTEX* b = GetOutputVertex(*corner[(j + 2) % 3]);

                if (!v || !a || !b) return false;

                // The middle of the opposite side lies inside the face's corner.
                double dir = std::atan2(0.5 * (a->y + b->y) - v->y, 0.5 * (a->x + b->x) - v->x);
                const WEDGE* best = &it->second.front();
                double bestOut = 2.0 * M_PI;

                for (const WEDGE& w : it->second) {
                    double into = angleFrom(w.from, dir);

                    if (into < w.span) {
                        best = &w;
                        break;
                    }

                    // Outside every wedge only by rounding: the nearest one.
                    double off = std::min(into - w.span, 2.0 * M_PI - into);

                    if (off < bestOut) {
                        bestOut = off;
                        best = &w;
                    }
                }

                *corner[j] = nodes[best->node].index;
            }
        }
    } catch (const std::bad_alloc&) {
        error = "splitPinches(): out of memory";
        return false;
    }

    return true;
}
