// VRML_LAYER on random contours: polygons (degenerate, self-intersecting, repeated points),
// arcs and circles, optionally a holes layer, then tessellation and every writer.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "vrml_layer.h"

namespace {

// Any value of the variable counts, even an empty one; it is read once at start-up, so each run
// only tests a bool.
const bool verbose = getenv("FUZZ_VERBOSE") != nullptr;

// Mostly small grid values, so that points coincide and sides overlap; sometimes any double.
double Coordinate(FuzzedDataProvider& aInput) {
    if (aInput.ConsumeIntegralInRange<int>(0, 15) == 0)
        return aInput.ConsumeFloatingPoint<double>();
    // Quarter steps from -16.0 to 16.0 are exact in binary, so equal picks are equal bit for bit.
    return aInput.ConsumeIntegralInRange<int>(-64, 64) * 0.25;
}

// The usual radius lies between 0.125 and 8.0; one value in sixteen gives zero and another gives a
// double of either sign.
double Radius(FuzzedDataProvider& aInput) {
    switch (aInput.ConsumeIntegralInRange<int>(0, 15)) {
        case 0:
            return aInput.ConsumeFloatingPoint<double>();
        case 1:
            return 0.0;
        default:
            return aInput.ConsumeIntegralInRange<int>(1, 64) * 0.125;
    }
}

double Angle(FuzzedDataProvider& aInput) {
    if (aInput.ConsumeIntegralInRange<int>(0, 15) == 0)
        return aInput.ConsumeFloatingPoint<double>();
    // Multiples of 45 from -360 to 360, zero included.
    return aInput.ConsumeIntegralInRange<int>(-8, 8) * 45.0;
}

// Apart from the index of a new contour, no result is looked at: a refused call is a valid outcome
// and building goes on.
void Build(VRML_LAYER& aLayer, FuzzedDataProvider& aInput, int aMaxOps) {
    if (aInput.ConsumeBool()) {
        int maxSeg = aInput.ConsumeIntegralInRange<int>(-4, 512);
        double minLen = Radius(aInput);
        double maxLen = Radius(aInput);
        // The two lengths are drawn independently, so the minimum may exceed the maximum, and
        // maxSeg may be zero or negative.
        aLayer.SetArcLimits(maxSeg, minLen, maxLen);
    }

    int contour = -1;
    int ops = aInput.ConsumeIntegralInRange<int>(0, aMaxOps);

    // An exhausted provider returns the lower bound of each range, so without the byte test the
    // remaining rounds would all take case 0 and pile up empty contours.
    for (int i = 0; i < ops && aInput.remaining_bytes() > 0; ++i) {
        // Now and then a contour index that is not the current one, or not valid at all.
        int target = contour;
        // With three contours the odd target lies between -2 and 4; contour itself is kept, so the
        // next operation returns to it.
        if (aInput.ConsumeIntegralInRange<int>(0, 31) == 0)
            target = aInput.ConsumeIntegralInRange<int>(-2, aLayer.GetContourCount() + 1);

        // Values 5 to 9 reach the default, so vertices dominate and contours can grow into
        // polygons.
        switch (aInput.ConsumeIntegralInRange<int>(0, 9)) {
            case 0:
                contour = aLayer.StartContour(aInput.ConsumeBool());
                break;
            case 1: {
                // Separate declarators are evaluated in order, so these values leave the input in
                // the same order with every compiler.
                double x = Coordinate(aInput), y = Coordinate(aInput), r = Radius(aInput);
                double a0 = Angle(aInput), a = Angle(aInput);
                if (verbose)
                    fprintf(stderr, "arc %d: %g %g r %g from %g by %g\n", target, x, y, r, a0, a);
                aLayer.AppendArc(x, y, r, a0, a, target);
                break;
            }
            case 2: {
                double x = Coordinate(aInput), y = Coordinate(aInput), r = Radius(aInput);
                if (verbose) fprintf(stderr, "circle %d: %g %g r %g\n", target, x, y, r);
                aLayer.AppendCircle(x, y, r, target, aInput.ConsumeBool());
                break;
            }
            case 3: {
                double x = Coordinate(aInput), y = Coordinate(aInput), r = Radius(aInput);
                if (verbose) fprintf(stderr, "add circle: %g %g r %g\n", x, y, r);
                aLayer.AddCircle(x, y, r, aInput.ConsumeBool(), aInput.ConsumeBool());
                break;
            }
            case 4:
                aLayer.EnsureWinding(target, aInput.ConsumeBool());
                break;
            default: {
                double x = Coordinate(aInput), y = Coordinate(aInput);
                if (verbose) fprintf(stderr, "vertex %d: %g %g\n", target, x, y);
                aLayer.AddVertex(target, x, y);
                break;
            }
        }
    }
}

}  // namespace

// The sequence of Consume calls is the input format: moving or adding one changes what saved
// inputs mean.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
    FuzzedDataProvider input(aData, aSize);
    VRML_LAYER layer;
    VRML_LAYER holes;
    bool useHoles = input.ConsumeBool();
    // Drawn even without a holes layer, so Tesselate also meets true together with a null pointer.
    bool holesOnly = input.ConsumeBool();

    Build(layer, input, 48);
    if (useHoles) Build(holes, input, 16);

    if (verbose)
        fprintf(stderr, "contours %d vertices %d, holes %d vertices %d\n", layer.GetContourCount(),
                layer.GetVertexCount(), holes.GetContourCount(), holes.GetVertexCount());

    bool done = layer.Tesselate(useHoles ? &holes : nullptr, holesOnly);
    // A second call must refuse or repeat cleanly, never touch freed results.
    if (input.ConsumeBool()) done = layer.Tesselate(useHoles ? &holes : nullptr, holesOnly);

    int precision = input.ConsumeIntegralInRange<int>(-1, 10);
    double top = Coordinate(input);
    double bottom = Coordinate(input);
    std::ostringstream out;
    // The writers run even after a failed tessellation, with top possibly below bottom; their text
    // is discarded.
    layer.Write3DVertices(top, bottom, out, precision);
    layer.WritePrismIndices(out, input.ConsumeBool());
    layer.WriteVertices(top, out, precision);
    layer.WriteIndices(input.ConsumeBool(), out);

    if (done) {
        // Every triangle names a written vertex.
        int count = layer.GetOutputVertexCount();
        // Indices start at zero: with a count of 4, index 3 passes and 4 traps, which makes the
        // fuzzer keep the input.
        for (const LAYER_TRIPLET& t : layer.GetTriangles()) {
            if (t.i1 < 0 || t.i2 < 0 || t.i3 < 0 || t.i1 >= count || t.i2 >= count || t.i3 >= count)
                __builtin_trap();
        }
    }
    return 0;
}
