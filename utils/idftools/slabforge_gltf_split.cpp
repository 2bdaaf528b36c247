// A big prism (a slab with thousands of holes) cut into parts of at most 65535 vertices, so
// that its indices take 16 bits instead of 32: the triangles are sorted into a grid of cells
// by their first vertex, and each cell gathers what its triangles use. Only vertices on the
// cells' borders are written twice.

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "slabforge_gltf.h"
#include "vrml_layer.h"

namespace {

constexpr std::size_t MAX_VERTICES = 65535;
// Base vertices per cell: each stands on top and at the bottom, with room left for the
// borrowed ones.
constexpr double CELL_BASE_VERTICES = 24000.0;

}  // namespace

std::vector<GLTF_PRIMITIVE> SplitPrism(VRML_LAYER& aLayer,
                                       const std::vector<const LAYER_VERTEX*>& aPoints) {
    const std::size_t n = aPoints.size();
    std::vector<GLTF_PRIMITIVE> parts;
    if (n == 0) return parts;

    double x0 = aPoints[0]->x, x1 = x0, y0 = aPoints[0]->y, y1 = y0;
    for (const LAYER_VERTEX* v : aPoints) {
        x0 = std::min(x0, v->x);
        x1 = std::max(x1, v->x);
        y0 = std::min(y0, v->y);
        y1 = std::max(y1, v->y);
    }
    const double w = std::max(x1 - x0, 1e-9);
    const double h = std::max(y1 - y0, 1e-9);
    const double cells = std::max(1.0, std::ceil(static_cast<double>(n) / CELL_BASE_VERTICES));
    const std::size_t gx = static_cast<std::size_t>(
        std::max(1.0, std::min(cells, std::round(std::sqrt(cells * w / h)))));
    const std::size_t gy = static_cast<std::size_t>(std::ceil(cells / static_cast<double>(gx)));

    std::vector<std::uint32_t> cellOf(n);
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t ix = static_cast<std::size_t>((aPoints[k]->x - x0) / w * gx);
        std::size_t iy = static_cast<std::size_t>((aPoints[k]->y - y0) / h * gy);
        cellOf[k] = static_cast<std::uint32_t>(std::min(ix, gx - 1) + gx * std::min(iy, gy - 1));
    }

    const std::size_t cellCount = gx * gy;
    std::vector<int> current(cellCount, -1);
    // The local index of a vertex in the open part of the cell that owns it, or -1.
    std::vector<std::int32_t> ownLocal(2 * n, -1);
    // Vertices of other cells used by each cell's open part.
    std::vector<std::unordered_map<std::uint32_t, std::uint16_t>> borrowed(cellCount);

    auto owner = [&](std::uint32_t v) { return cellOf[v % n]; };
    auto find = [&](std::uint32_t cell, std::uint32_t v) -> int {
        if (owner(v) == cell) return ownLocal[v];
        auto it = borrowed[cell].find(v);
        return it == borrowed[cell].end() ? -1 : it->second;
    };
    auto open = [&](std::uint32_t cell) {
        parts.emplace_back();
        current[cell] = static_cast<int>(parts.size() - 1);
    };
    auto close = [&](std::uint32_t cell) {
        for (std::uint32_t v : parts[current[cell]].vertices)
            if (owner(v) == cell) ownLocal[v] = -1;
        borrowed[cell].clear();
        open(cell);
    };

    aLayer.ForEachPrismTriangle(false, [&](int a, int b, int c) {
        const std::uint32_t tri[3] = {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b),
                                      static_cast<std::uint32_t>(c)};
        const std::uint32_t cell = owner(tri[0]);
        if (current[cell] < 0) open(cell);

        std::size_t missing = 0;
        for (int k = 0; k < 3; ++k) {
            bool repeated = (k > 0 && tri[k] == tri[0]) || (k > 1 && tri[k] == tri[1]);
            if (!repeated && find(cell, tri[k]) < 0) ++missing;
        }
        if (parts[current[cell]].vertices.size() + missing > MAX_VERTICES) close(cell);

        GLTF_PRIMITIVE& part = parts[current[cell]];
        for (std::uint32_t v : tri) {
            int local = find(cell, v);
            if (local < 0) {
                local = static_cast<int>(part.vertices.size());
                part.vertices.push_back(v);
                if (owner(v) == cell)
                    ownLocal[v] = local;
                else
                    borrowed[cell].emplace(v, static_cast<std::uint16_t>(local));
            }
            part.indices.push_back(static_cast<std::uint16_t>(local));
        }
    });

    // A cell whose part was closed just as a new one opened may leave that one empty.
    parts.erase(std::remove_if(parts.begin(), parts.end(),
                               [](const GLTF_PRIMITIVE& p) { return p.indices.empty(); }),
                parts.end());
    return parts;
}
