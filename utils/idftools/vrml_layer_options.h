#pragma once

// How a layer tessellates and writes itself: the choice of path and the number of threads,
// held by each layer (and by a run for the layers it makes), never by the process.

// How Tesselate works. TESS_AUTO takes the tiled fast path for layers with at
// least the fast-path threshold of contours (and falls back to the three
// boundary passes whenever a precondition fails); TESS_PLAIN always runs the
// three passes, which is the reference.
enum TESS_MODE { TESS_AUTO = 0, TESS_PLAIN = 1 };

// A layer starts with these; a run hands its own to every layer it makes.
struct LAYER_OPTIONS {
    // The tiles (and the contact tests) are shared among this many threads, never
    // more than the machine has and one for a small layer: on one thread GLU is
    // over a third of a large board's run. Each tile's triangles are joined in
    // tile order, so the scene is the same byte for byte with any number.
    static constexpr int FAST_PATH_THREADS = 8;
    // A layer keeps its thread count within 1 .. this.
    static constexpr int MAX_THREADS = 64;

    TESS_MODE mode = TESS_AUTO;
    // The same number formats the point and index lists of a large layer in
    // chunks, written in order: the text does not depend on it.
    int threads = FAST_PATH_THREADS;
};
