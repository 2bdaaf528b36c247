#pragma once

// Small polygons fed straight into a VRML_LAYER, for the layer's own tests.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "vrml_layer.h"

namespace idf_test {

// A layer's options with aMode and the default threads.
inline LAYER_OPTIONS ModeOptions(TESS_MODE aMode) {
    LAYER_OPTIONS options;
    options.mode = aMode;
    return options;
}

struct Pt {
    double x;
    double y;
};

// One contour made of aPoints, in order; returns its index.
inline int AddPolygon(VRML_LAYER& aLayer, const std::vector<Pt>& aPoints, bool aPlated = false) {
    int c = aLayer.StartContour(aPlated);
    for (const Pt& p : aPoints) EXPECT_TRUE(aLayer.AddVertex(c, p.x, p.y)) << aLayer.GetError();
    return c;
}

// The square with corner (x0, y0) and the given side, counter-clockwise unless asked otherwise.
inline std::vector<Pt> Square(double x0, double y0, double side, bool clockwise = false) {
    std::vector<Pt> pts = {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
    if (clockwise) std::swap(pts[1], pts[3]);
    return pts;
}

}  // namespace idf_test
