#pragma once

// What the three-pass tessellation and the tiled fast path of VRML_LAYER share:
// turning GLU's primitives into triangles, and answering GLU's "combine" where the
// new point is one that already exists. Not part of the layer's interface.

#include <GL/glu.h>

#include <cstddef>
#include <vector>

#include "vrml_layer.h"

namespace vrml_layer_detail {

// Calls aEmit(a, b, c) for every triangle of one GLU primitive (separate
// triangles, a strip or a fan), each counter-clockwise like the tessellator's own.
template <typename VERTEX, typename EMIT>
void DecodeTriangles(unsigned int aKind, const std::vector<VERTEX>& v, EMIT&& aEmit) {
    switch (aKind) {
        case GL_TRIANGLES:
            for (size_t i = 0; i + 2 < v.size(); i += 3) aEmit(v[i], v[i + 1], v[i + 2]);
            break;
        case GL_TRIANGLE_STRIP:
            // Every second triangle of a strip comes reversed.
            for (size_t i = 0; i + 2 < v.size(); ++i) {
                if (i & 1)
                    aEmit(v[i + 1], v[i], v[i + 2]);
                else
                    aEmit(v[i], v[i + 1], v[i + 2]);
            }
            break;
        case GL_TRIANGLE_FAN:
            for (size_t i = 2; i < v.size(); ++i) aEmit(v[0], v[i - 1], v[i]);
            break;
        default:
            break;
    }
}

// Squared distance below which two vertices are one point, for a layer whose
// shortest arc side is aMinSideLength.
double DegenerateLimit(double aMinSideLength);

// The source vertex that GLU's combined point coincides with: exactly, or within
// the squared distance aLimit; nullptr when it is a new point.
LAYER_VERTEX* CoincidentSource(const double aCoords[3], LAYER_VERTEX* const aSources[4],
                               double aLimit);

}  // namespace vrml_layer_detail
