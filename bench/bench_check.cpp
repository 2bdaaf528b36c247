// Compares a scene with its reference, shape by shape, through the independent
// VRML reader: same number of shapes, each closed and consistently oriented,
// volumes equal within 1e-9 relative.
//   bench_check REFERENCE.wrl SCENE.wrl

#include <cmath>
#include <cstdio>
#include <string>

#include "vrml_check.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_check REFERENCE.wrl SCENE.wrl\n");
        return 2;
    }

    vrml_check::Scene ref, got;
    std::string error;

    if (!vrml_check::ParseSceneFile(argv[1], ref, error) ||
        !vrml_check::ParseSceneFile(argv[2], got, error)) {
        std::fprintf(stderr, "bench_check: %s\n", error.c_str());
        return 1;
    }

    if (ref.shapes.size() != got.shapes.size()) {
        std::printf("FAIL shapes %zu vs %zu\n", ref.shapes.size(), got.shapes.size());
        return 1;
    }

    int bad = 0;

    for (size_t i = 0; i < got.shapes.size(); ++i) {
        std::string why;
        bool closed = vrml_check::IsClosedAndOriented(got.shapes[i], &why);
        double rv = vrml_check::Volume(ref.shapes[i]);
        double gv = vrml_check::Volume(got.shapes[i]);
        bool same = std::fabs(rv - gv) <= 1e-9 * std::fabs(rv);

        if (i == 0 || !closed || !same)
            std::printf(
                "shape %zu: closed+oriented %s%s, volume %.9f vs reference %.9f (rel %.2e)\n", i,
                closed ? "yes" : "NO ", closed ? "" : why.c_str(), gv, rv,
                rv != 0.0 ? std::fabs(rv - gv) / std::fabs(rv) : 0.0);

        if (!closed || !same) ++bad;
    }

    std::printf("%s: %zu shapes, %d differing\n", bad ? "FAIL" : "OK", got.shapes.size(), bad);
    return bad ? 1 : 0;
}
