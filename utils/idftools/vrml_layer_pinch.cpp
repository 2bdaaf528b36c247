// Pinches: where the region touches itself in one point (a hole tangent to the
// outline or to another hole, a cut-out corner on the edge), GLU hands back one
// vertex that two boundary loops, or one loop twice, pass through. Walls built on
// it would use its vertical edge twice in each direction. Each pass of a loop
// through the point gets a vertex of its own, and every face corner there takes
// the copy of the wedge of material it lies in.

#include <cmath>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

#include "vrml_layer.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// One pass of a loop through a pinched point: the material lies counter-clockwise
// from the direction of the next vertex, over span radians.
struct WEDGE {
    double from;
    double span;
    int index;  // the output index of this wedge's copy
};

double angleFrom(double aFrom, double aAngle) {
    double d = std::fmod(aAngle - aFrom, kTwoPi);
    return d < 0.0 ? d + kTwoPi : d;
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
        std::unordered_map<int, std::vector<WEDGE>> wedges;

        for (const auto& loopPtr : outlines) {
            std::vector<int>& loop = *loopPtr;
            const size_t m = loop.size();

            if (m < 3) continue;

            for (size_t i = 0; i < m; ++i) {
                const int k = loop[i];

                if (k < 0 || k >= n || uses[k] < 2) continue;

                LAYER_VERTEX* v = GetOutputVertex(k);
                LAYER_VERTEX* p = GetOutputVertex(loop[(i + m - 1) % m]);
                LAYER_VERTEX* q = GetOutputVertex(loop[(i + 1) % m]);

                if (!v || !p || !q) return false;

                double from = std::atan2(q->y - v->y, q->x - v->x);
                double span = angleFrom(from, std::atan2(p->y - v->y, p->x - v->x));
                std::vector<WEDGE>& at = wedges[k];
                int index = k;

                // The first pass keeps the vertex, every later one gets a copy.
                if (!at.empty()) {
                    auto copy = std::make_unique<LAYER_VERTEX>(*v);

                    if (nextExtraId == 0) nextExtraId = holesVertexCount + nextVertexId;

                    copy->id = nextExtraId++;
                    copy->outIndex = nextOutIndex++;
                    ordmap.push_back(copy->id);
                    index = copy->outIndex;
                    extraVertices.push_back(std::move(copy));
                    loop[i] = index;
                }

                at.push_back({from, span, index});
            }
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
                double bestOut = kTwoPi;

                for (const WEDGE& w : it->second) {
                    double into = angleFrom(w.from, dir);

                    if (into < w.span) {
                        best = &w;
                        break;
                    }

                    // Outside every wedge only by rounding: the nearest one.
                    double out = std::min(into - w.span, kTwoPi - into);

                    if (out < bestOut) {
                        bestOut = out;
                        best = &w;
                    }
                }

                *corner[j] = best->index;
            }
        }
    } catch (const std::bad_alloc&) {
        error = "splitPinches(): out of memory";
        return false;
    }

    return true;
}
