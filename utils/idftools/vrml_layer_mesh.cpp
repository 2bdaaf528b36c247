// The prism of a tessellated layer as vertex and index arrays: the same faces and walls, in
// the same order and orientation, as the VRML lists of vrml_layer_write.cpp, for writers that
// put them into binary buffers without a copy of the whole list.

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

bool VRML_LAYER::hasWalls(std::size_t aLoop, bool aIncludePlatedHoles) {
    const std::vector<int>& loop = *outlines[aLoop];
    if (loop.size() < 3) return false;
    if (aIncludePlatedHoles || outlineSolid[aLoop]) return true;
    const int n = static_cast<int>(ordmap.size());
    const int first = loop.front();
    LAYER_VERTEX* vertex =
        (first >= 0 && first < n) ? getVertexByIndex(ordmap[first], holesLayer) : nullptr;
    return !(vertex && vertex->plated);
}

std::size_t VRML_LAYER::CountPrismTriangles(bool aIncludePlatedHoles) {
    std::size_t count = triangleList.size() * 2;
    for (std::size_t e = 0; e < outlines.size(); ++e)
        if (hasWalls(e, aIncludePlatedHoles)) count += outlines[e]->size() * 2;
    return count;
}

bool VRML_LAYER::ForEachPrismTriangle(bool aIncludePlatedHoles,
                                      const std::function<void(int, int, int)>& aTriangle) {
    if (outlines.empty()) {
        error = "ForEachPrismTriangle(): no outline available";
        return false;
    }

    const int n = static_cast<int>(ordmap.size());
    for (const LAYER_TRIPLET& t : triangleList) aTriangle(t.i1, t.i2, t.i3);
    for (const LAYER_TRIPLET& t : triangleList) aTriangle(t.i2 + n, t.i1 + n, t.i3 + n);

    // A layer without faces (holes only) has its walls facing into the holes.
    const bool haveFaces = !triangleList.empty();
    auto pair = [&](int p, int c) {
        if (haveFaces) {
            aTriangle(c, p, c + n);
            aTriangle(c + n, p, p + n);
        } else {
            aTriangle(c, c + n, p);
            aTriangle(c + n, p + n, p);
        }
    };

    for (std::size_t e = 0; e < outlines.size(); ++e) {
        if (!hasWalls(e, aIncludePlatedHoles)) continue;
        const std::vector<int>& loop = *outlines[e];
        int p = loop.front();
        for (std::size_t i = 1; i < loop.size(); ++i) {
            pair(p, loop[i]);
            p = loop[i];
        }
        pair(p, loop.front());
    }
    return true;
}
