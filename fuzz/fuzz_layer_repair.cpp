// The local repair of the fast path: a board of more than 1000 vias, plus random clusters
// of duplicate, tangent and overlapping circles (some on the board edge or on a cut-out),
// tessellated on the fast path and by the three passes. Wherever the fast path keeps the
// layer, its slab must be closed and consistently oriented, and its area (so its volume)
// that of the three passes.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "vrml_layer.h"

namespace {

const bool verbose = getenv("FUZZ_VERBOSE") != nullptr;

constexpr double BOARD_WIDTH = 100.0;
constexpr double BOARD_HEIGHT = 80.0;

struct CIRCLE {
    double x;
    double y;
    double r;
};

double Radius(FuzzedDataProvider& aInput) {
    static const double common[] = {0.15, 0.5, 1.0, 1.6};

    if (aInput.ConsumeBool()) return common[aInput.ConsumeIntegralInRange<int>(0, 3)];

    return aInput.ConsumeIntegralInRange<int>(2, 40) * 0.05;
}

// A circle placed against the previous one of its cluster.
CIRCLE Next(FuzzedDataProvider& aInput, const CIRCLE& aLast) {
    double r = Radius(aInput);
    // Along an axis the polygons of two circles meet at a vertex.
    int axis = aInput.ConsumeIntegralInRange<int>(0, 3);
    double dx = (axis == 0) ? 1.0 : (axis == 1 ? -1.0 : 0.0);
    double dy = (axis == 2) ? 1.0 : (axis == 3 ? -1.0 : 0.0);

    switch (aInput.ConsumeIntegralInRange<int>(0, 4)) {
        case 0:  // the same drill again
            return aLast;
        case 1:  // tangent
            return {aLast.x + dx * (aLast.r + r), aLast.y + dy * (aLast.r + r), r};
        case 2: {  // overlapping by a fraction
            double f = aInput.ConsumeIntegralInRange<int>(1, 19) * 0.05;
            double d = (aLast.r + r) * f;
            return {aLast.x + dx * d, aLast.y + dy * d, r};
        }
        case 3:  // anywhere near, on a fine grid
            return {aLast.x + aInput.ConsumeIntegralInRange<int>(-60, 60) * 0.05,
                    aLast.y + aInput.ConsumeIntegralInRange<int>(-60, 60) * 0.05, r};
        default:  // the same centre, another size
            return {aLast.x, aLast.y, r};
    }
}

CIRCLE Seed(FuzzedDataProvider& aInput) {
    double r = Radius(aInput);

    switch (aInput.ConsumeIntegralInRange<int>(0, 4)) {
        case 0:  // tangent to the bottom edge, from inside
            return {aInput.ConsumeIntegralInRange<int>(20, 1980) * 0.05, r, r};
        case 1:  // across the right edge
            return {BOARD_WIDTH + aInput.ConsumeIntegralInRange<int>(-20, 20) * 0.05,
                    aInput.ConsumeIntegralInRange<int>(20, 1580) * 0.05, r};
        case 2:  // on the cut-out's left side
            return {40.0 + aInput.ConsumeIntegralInRange<int>(-20, 20) * 0.05,
                    aInput.ConsumeIntegralInRange<int>(610, 690) * 0.1, r};
        default:
            return {aInput.ConsumeIntegralInRange<int>(0, 2000) * 0.05,
                    aInput.ConsumeIntegralInRange<int>(0, 1600) * 0.05, r};
    }
}

void Fill(VRML_LAYER& aLayer, const std::vector<CIRCLE>& aCircles, bool aCutOut) {
    int c = aLayer.StartContour();
    aLayer.AddVertex(c, 0.0, 0.0);
    aLayer.AddVertex(c, BOARD_WIDTH, 0.0);
    aLayer.AddVertex(c, BOARD_WIDTH, BOARD_HEIGHT);
    aLayer.AddVertex(c, 0.0, BOARD_HEIGHT);

    if (aCutOut) {
        int h = aLayer.StartContour();
        aLayer.AddVertex(h, 40.0, 60.0);
        aLayer.AddVertex(h, 40.0, 70.0);
        aLayer.AddVertex(h, 55.0, 70.0);
        aLayer.AddVertex(h, 55.0, 60.0);
    }

    // The clean part of the board: 1020 small vias (six sides each) on a grid.
    for (int j = 0; j < 30; ++j)
        for (int i = 0; i < 34; ++i) aLayer.AddCircle(1.5 + i * 2.9, 1.5 + j * 2.6, 0.05, true);

    for (const CIRCLE& k : aCircles) aLayer.AddCircle(k.x, k.y, k.r, true);
}

// Twice the area of the top face, counted from its triangles.
double FaceArea(VRML_LAYER& aLayer) {
    double sum = 0.0;

    for (const LAYER_TRIPLET& t : aLayer.GetTriangles()) {
        LAYER_VERTEX* a = aLayer.GetOutputVertex(t.i1);
        LAYER_VERTEX* b = aLayer.GetOutputVertex(t.i2);
        LAYER_VERTEX* c = aLayer.GetOutputVertex(t.i3);

        if (!a || !b || !c) __builtin_trap();

        sum += (b->x - a->x) * (c->y - a->y) - (b->y - a->y) * (c->x - a->x);
    }

    return sum;
}

// The prism is closed and oriented when every side of a top triangle is met once by the
// reverse side of another, or else by a side of a boundary loop in the same direction
// (the wall there), and every loop side is met so once.
bool Closed(VRML_LAYER& aLayer) {
    std::unordered_map<std::uint64_t, int> sides;
    auto key = [](int a, int b) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) |
               static_cast<std::uint32_t>(b);
    };

    for (const LAYER_TRIPLET& t : aLayer.GetTriangles()) {
        int v[3] = {t.i1, t.i2, t.i3};

        for (int i = 0; i < 3; ++i) {
            if (++sides[key(v[i], v[(i + 1) % 3])] > 1) return false;
        }
    }

    std::unordered_map<std::uint64_t, int> walls;

    for (const auto& loop : aLayer.GetOutlines()) {
        if (loop->size() < 3) continue;

        for (size_t i = 0; i < loop->size(); ++i) {
            int a = (*loop)[i], b = (*loop)[(i + 1) % loop->size()];

            if (++walls[key(a, b)] > 1 || !sides.count(key(a, b))) return false;
        }
    }

    for (const auto& side : sides) {
        std::uint64_t reverse = (side.first << 32) | (side.first >> 32);

        if (!sides.count(reverse) && !walls.count(side.first)) return false;
    }

    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
    FuzzedDataProvider input(aData, aSize);
    bool cutOut = input.ConsumeBool();
    std::vector<CIRCLE> circles;
    int clusters = input.ConsumeIntegralInRange<int>(1, 8);

    for (int k = 0; k < clusters && input.remaining_bytes() > 0; ++k) {
        CIRCLE last = Seed(input);
        circles.push_back(last);
        int more = input.ConsumeIntegralInRange<int>(0, 6);

        for (int m = 0; m < more && input.remaining_bytes() > 0; ++m) {
            last = Next(input, input.ConsumeBool() ? last : circles.back());
            circles.push_back(last);
        }
    }

    if (verbose) {
        for (const CIRCLE& k : circles) fprintf(stderr, "circle %.4f %.4f r %.4f\n", k.x, k.y, k.r);
    }

    VRML_LAYER fast;
    Fill(fast, circles, cutOut);
    bool fastDone = fast.Tesselate(nullptr, false);

    if (!fast.UsedFastPath()) {
        if (verbose) fprintf(stderr, "three passes: %s\n", fast.GetFastPathFallback().c_str());
        return 0;
    }

    if (!fastDone) __builtin_trap();

    VRML_LAYER plain;
    LAYER_OPTIONS reference;
    reference.mode = TESS_PLAIN;
    plain.SetOptions(reference);
    Fill(plain, circles, cutOut);
    bool plainDone = plain.Tesselate(nullptr, false);

    if (!Closed(fast)) {
        fprintf(stderr, "the fast slab is not closed\n");
        __builtin_trap();
    }

    if (plainDone) {
        double fa = FaceArea(fast), pa = FaceArea(plain);

        if (verbose) fprintf(stderr, "area fast %.12f plain %.12f\n", fa, pa);

        if (!(std::fabs(fa - pa) <= 1e-9 * std::fabs(pa))) {
            fprintf(stderr, "area fast %.12f plain %.12f\n", fa, pa);
            __builtin_trap();
        }
    }

    return 0;
}
