// Cutting: every big contour gets a vertex where it crosses a cut line, and the
// pieces of the lines inside the region become the borders of the tiles, walked
// once in each direction so that neighbouring tiles meet edge to edge. Then each
// tile's sides and small contours are listed for GLU.

#include <algorithm>
#include <vector>

#include "vrml_layer_fast.h"

namespace vrml_layer_detail {

bool FAST_TESS::cutContours() {
    refined.resize(nc);
    yCuts.resize(nys);
    xCuts.resize(nxs);

    struct CROSSING {
        double t;
        int line;  // >= 0: horizontal line; < 0: vertical line -1 - index
    };

    std::vector<CROSSING> crossings;

    for (int k = 0; k < nc; ++k) {
        if (!big[k]) continue;

        std::vector<VP>& loop = refined[k];
        loop.reserve(cstart[k + 1] - cstart[k] + 8);

        for (int e = cstart[k]; e < cstart[k + 1]; ++e) {
            VP a = pts[e];
            VP b = pts[next(e, k)];
            loop.push_back(a);
            crossings.clear();

            auto ylo = std::upper_bound(lines.ys.begin(), lines.ys.end(), std::min(a->y, b->y));
            auto yhi = std::lower_bound(lines.ys.begin(), lines.ys.end(), std::max(a->y, b->y));

            for (auto it = ylo; it < yhi; ++it)
                crossings.push_back(
                    {(*it - a->y) / (b->y - a->y), static_cast<int>(it - lines.ys.begin())});

            auto xlo = std::upper_bound(lines.xs.begin(), lines.xs.end(), std::min(a->x, b->x));
            auto xhi = std::lower_bound(lines.xs.begin(), lines.xs.end(), std::max(a->x, b->x));

            for (auto it = xlo; it < xhi; ++it)
                crossings.push_back(
                    {(*it - a->x) / (b->x - a->x), -1 - static_cast<int>(it - lines.xs.begin())});

            std::sort(crossings.begin(), crossings.end(),
                      [](const CROSSING& p, const CROSSING& q) { return p.t < q.t; });

            for (const CROSSING& c : crossings) {
                VP v;

                // The point lies exactly on its line, so that both tiles and
                // the border between them see the same coordinate.
                if (c.line >= 0) {
                    v = NewVertex(a->x + c.t * (b->x - a->x), lines.ys[c.line], a->plated);
                    yCuts[c.line].push_back(v);
                } else {
                    int j = -1 - c.line;
                    v = NewVertex(lines.xs[j], a->y + c.t * (b->y - a->y), a->plated);
                    xCuts[j].push_back(v);
                }

                double dx = v->x - loop.back()->x, dy = v->y - loop.back()->y;

                if (dx * dx + dy * dy < CLEAR * CLEAR)
                    return fail("a cut line passes too close to a vertex");

                loop.push_back(v);
            }

            double dx = b->x - loop.back()->x, dy = b->y - loop.back()->y;

            if (dx * dx + dy * dy < CLEAR * CLEAR)
                return fail("a cut line passes too close to a vertex");
        }
    }

    return true;
}

VP FAST_TESS::corner(int i, int j, char aMark) {
    size_t at = static_cast<size_t>(i) * nxs + j;

    if (!corners[at]) corners[at] = NewVertex(lines.xs[j], lines.ys[i], false);

    cornerMarks[at] |= aMark;
    return corners[at];
}

void FAST_TESS::addPiece(VP u, VP v, bool aHorizontal, int aLine) {
    // u before v along the line; the region lies on both sides of the piece.
    if (aHorizontal) {
        int col = lines.ColOf(0.5 * (u->x + v->x));
        edges.push_back({aLine * (nxs + 1) + col, v, u});        // tile below: leftwards
        edges.push_back({(aLine + 1) * (nxs + 1) + col, u, v});  // tile above: rightwards
    } else {
        int row = lines.RowOf(0.5 * (u->y + v->y));
        edges.push_back({row * (nxs + 1) + aLine, u, v});      // tile on the left: upwards
        edges.push_back({row * (nxs + 1) + aLine + 1, v, u});  // tile on the right: downwards
    }
}

bool FAST_TESS::collectBorders() {
    corners.assign(static_cast<size_t>(nxs) * nys, nullptr);
    cornerMarks.assign(corners.size(), 0);

    // Along a line the region starts outside and every cut point toggles it,
    // since it winds at most once; between the pairs it lies on both sides.
    for (int i = 0; i < nys; ++i) {
        std::vector<VP>& cuts = yCuts[i];
        std::sort(cuts.begin(), cuts.end(), [](VP p, VP q) { return p->x < q->x; });

        if (cuts.size() & 1) return fail("the tile borders do not close");

        for (size_t m = 0; m + 1 < cuts.size(); ++m) {
            if (cuts[m + 1]->x - cuts[m]->x <= CLEAR)
                return fail("two cut points lie too close together");
        }

        for (size_t m = 0; m < cuts.size(); m += 2) {
            VP u = cuts[m];
            auto j = std::upper_bound(lines.xs.begin(), lines.xs.end(), u->x) - lines.xs.begin();

            for (; j < nxs && lines.xs[j] < cuts[m + 1]->x; ++j) {
                VP c = corner(i, static_cast<int>(j), 1);
                addPiece(u, c, true, i);
                u = c;
            }

            addPiece(u, cuts[m + 1], true, i);
        }
    }

    for (int j = 0; j < nxs; ++j) {
        std::vector<VP>& cuts = xCuts[j];
        std::sort(cuts.begin(), cuts.end(), [](VP p, VP q) { return p->y < q->y; });

        if (cuts.size() & 1) return fail("the tile borders do not close");

        for (size_t m = 0; m + 1 < cuts.size(); ++m) {
            if (cuts[m + 1]->y - cuts[m]->y <= CLEAR)
                return fail("two cut points lie too close together");
        }

        for (size_t m = 0; m < cuts.size(); m += 2) {
            VP u = cuts[m];
            auto i = std::upper_bound(lines.ys.begin(), lines.ys.end(), u->y) - lines.ys.begin();

            for (; i < nys && lines.ys[i] < cuts[m + 1]->y; ++i) {
                VP c = corner(static_cast<int>(i), j, 2);
                addPiece(u, c, false, j);
                u = c;
            }

            addPiece(u, cuts[m + 1], false, j);
        }
    }

    // A corner inside the region along one line must be inside along the other.
    for (size_t c = 0; c < corners.size(); ++c) {
        if (corners[c] && cornerMarks[c] != 3) return fail("the tile borders do not close");
    }

    return true;
}

bool FAST_TESS::collectTiles() {
    int ntiles = (nxs + 1) * (nys + 1);

    for (int k = 0; k < nc; ++k) {
        if (!big[k]) continue;

        const std::vector<VP>& loop = refined[k];

        for (size_t i = 0; i < loop.size(); ++i) {
            VP a = loop[i];
            VP b = loop[i + 1 < loop.size() ? i + 1 : 0];
            edges.push_back({lines.TileOf(0.5 * (a->x + b->x), 0.5 * (a->y + b->y)), a, b});
        }
    }

    std::sort(edges.begin(), edges.end(), [](const TILE_EDGE& p, const TILE_EDGE& q) {
        // By id, not by address, so that GLU always gets the same input.
        if (p.tile != q.tile) return p.tile < q.tile;
        return p.from->id < q.from->id;
    });

    edgeStart.assign(ntiles + 1, 0);

    for (const TILE_EDGE& e : edges) ++edgeStart[e.tile + 1];
    for (int t = 0; t < ntiles; ++t) edgeStart[t + 1] += edgeStart[t];

    // A small contour lies wholly in one tile: the one of its first vertex.
    smallByTile.Build(ntiles, nc, [&](int k, auto&& emit) {
        if (!big[k]) emit(static_cast<size_t>(lines.TileOf(pts[cstart[k]]->x, pts[cstart[k]]->y)));
    });

    return true;
}

}  // namespace vrml_layer_detail
