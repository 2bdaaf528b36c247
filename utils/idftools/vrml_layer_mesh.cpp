// The prism of a tessellated layer as vertex and index arrays: the same faces and walls, in
// the same order and orientation, as the VRML lists of vrml_layer_write.cpp.

#include <cmath>
#include <vector>

#include "vrml_layer.h"

bool VRML_LAYER::GetOutputPoints(std::vector<const LAYER_VERTEX*>& aPoints) {
    aPoints.clear();
    if (ordmap.size() < 3) {
        error = "GetOutputPoints(): insufficient vertices";
        return false;
    }
    if (!lookupOutputVertices(aPoints)) {
        aPoints.clear();
        return false;
    }
    return true;
}

bool VRML_LAYER::GetPrismTriangles(std::vector<int>& aIndices, bool aIncludePlatedHoles) {
    aIndices.clear();
    if (outlines.empty()) {
        error = "GetPrismTriangles(): no outline available";
        return false;
    }

    const int n = static_cast<int>(ordmap.size());
    const bool haveFaces = !triangleList.empty();

    std::size_t wallSides = 0;
    for (const auto& loop : outlines) wallSides += loop->size();
    aIndices.reserve(triangleList.size() * 6 + wallSides * 6);

    for (const LAYER_TRIPLET& t : triangleList) aIndices.insert(aIndices.end(), {t.i1, t.i2, t.i3});
    for (const LAYER_TRIPLET& t : triangleList)
        aIndices.insert(aIndices.end(), {t.i2 + n, t.i1 + n, t.i3 + n});

    auto addPair = [&](int p, int c) {
        if (haveFaces)
            aIndices.insert(aIndices.end(), {c, p, c + n, c + n, p, p + n});
        else
            aIndices.insert(aIndices.end(), {c, c + n, p, c + n, p + n, p});
    };

    std::size_t e = 0;
    for (const auto& loop : outlines) {
        std::size_t idx = e++;
        if (loop->size() < 3) continue;
        if (!aIncludePlatedHoles && !outlineSolid[idx]) {
            int first = loop->front();
            LAYER_VERTEX* vertex =
                (first >= 0 && first < n) ? getVertexByIndex(ordmap[first], holesLayer) : nullptr;
            if (vertex && vertex->plated) continue;
        }
        int p = loop->front();
        for (auto it = loop->begin() + 1; it != loop->end(); ++it) {
            addPair(p, *it);
            p = *it;
        }
        addPair(p, loop->front());
    }
    return true;
}
