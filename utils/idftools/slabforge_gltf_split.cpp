// A big prism (a slab with thousands of holes) cut into parts of at most 65535 vertices, so
// that its indices take 16 bits instead of 32: the triangles are sorted into a grid of cells
// by their first vertex, and each cell gathers what its triangles use. Only vertices on the
// cells' borders are written twice.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "slabforge_gltf.h"
#include "vrml_layer.h"

namespace {

constexpr std::size_t MAX_VERTICES = 65535;
// Base vertices per cell: each stands on top and at the bottom, with room left for the
// borrowed ones.
constexpr double CELL_BASE_VERTICES = 24000.0;

// The grid cell of each base point: about CELL_BASE_VERTICES points a cell, the cells as near
// square as the points' extent allows. aCellCount takes the number of cells.
std::vector<std::uint32_t> CellOfEachPoint(const std::vector<const LAYER_VERTEX*>& aPoints,
                                           std::size_t& aCellCount) {
    const std::size_t n = aPoints.size();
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
    aCellCount = gx * gy;
    return cellOf;
}

// Gathers the triangles into parts, cell by cell: each cell fills one open part at a time and
// opens the next when the open one would pass MAX_VERTICES.
class PART_SPLITTER {
public:
    PART_SPLITTER(std::vector<std::uint32_t> aCellOf, std::size_t aCellCount)
        : cellOf(std::move(aCellOf)),
          n(cellOf.size()),
          current(aCellCount, -1),
          ownLocal(2 * n, -1),
          borrowed(aCellCount) {}

    // A triangle of prism vertices (a base point's index, plus n for its top) into the open part
    // of its first vertex's cell.
    void Add(const std::uint32_t (&aTri)[3]) {
        const std::uint32_t cell = owner(aTri[0]);
        if (current[cell] < 0) open(cell);

        std::size_t missing = 0;
        for (int k = 0; k < 3; ++k) {
            bool repeated = (k > 0 && aTri[k] == aTri[0]) || (k > 1 && aTri[k] == aTri[1]);
            if (!repeated && find(cell, aTri[k]) < 0) ++missing;
        }
        if (parts[current[cell]].vertices.size() + missing > MAX_VERTICES) close(cell);

        GLTF_PRIMITIVE& part = parts[current[cell]];
        for (std::uint32_t v : aTri) {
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
    }

    // The parts made, without the empty ones a cell may leave when its part was closed just as
    // a new one opened.
    std::vector<GLTF_PRIMITIVE> Parts() {
        parts.erase(std::remove_if(parts.begin(), parts.end(),
                                   [](const GLTF_PRIMITIVE& p) { return p.indices.empty(); }),
                    parts.end());
        return std::move(parts);
    }

private:
    std::uint32_t owner(std::uint32_t aVertex) const { return cellOf[aVertex % n]; }

    // The local index of aVertex in aCell's open part, or -1.
    int find(std::uint32_t aCell, std::uint32_t aVertex) const {
        if (owner(aVertex) == aCell) return ownLocal[aVertex];
        auto it = borrowed[aCell].find(aVertex);
        return it == borrowed[aCell].end() ? -1 : it->second;
    }

    void open(std::uint32_t aCell) {
        parts.emplace_back();
        current[aCell] = static_cast<int>(parts.size() - 1);
    }

    void close(std::uint32_t aCell) {
        for (std::uint32_t v : parts[current[aCell]].vertices)
            if (owner(v) == aCell) ownLocal[v] = -1;
        borrowed[aCell].clear();
        open(aCell);
    }

    std::vector<std::uint32_t> cellOf;
    std::size_t n;  // base points
    std::vector<GLTF_PRIMITIVE> parts;
    std::vector<int> current;  // per cell, its open part, or -1
    // The local index of a vertex in the open part of the cell that owns it, or -1.
    std::vector<std::int32_t> ownLocal;
    // Vertices of other cells used by each cell's open part.
    std::vector<std::unordered_map<std::uint32_t, std::uint16_t>> borrowed;
};

}  // namespace

std::vector<GLTF_PRIMITIVE> SplitPrism(VRML_LAYER& aLayer,
                                       const std::vector<const LAYER_VERTEX*>& aPoints) {
    if (aPoints.empty()) return {};

    std::size_t cellCount = 0;
    std::vector<std::uint32_t> cellOf = CellOfEachPoint(aPoints, cellCount);
    PART_SPLITTER splitter(std::move(cellOf), cellCount);
    aLayer.ForEachPrismTriangle(false, [&](int a, int b, int c) {
        const std::uint32_t tri[3] = {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b),
                                      static_cast<std::uint32_t>(c)};
        splitter.Add(tri);
    });
    return splitter.Parts();
}
