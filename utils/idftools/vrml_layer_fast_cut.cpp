// Cutting: every big contour gets a vertex where it crosses a cut line, and the
// pieces of the lines inside the region become the borders of the tiles, walked
// once in each direction so that neighbouring tiles meet edge to edge. Then each
// tile's sides and small contours are listed for GLU.

#include <algorithm>
#include <vector>

#include "vrml_layer_fast.h"

namespace vrml_layer_detail {

namespace {

// Where a side crosses a cut line: at t along the side (0 at its start, 1 at its end).
struct CROSSING {
    double t;
    LINE_DIR dir;
    int line;
};

bool tooClose(const LAYER_VERTEX* p, const LAYER_VERTEX* q) {
    double dx = p->x - q->x, dy = p->y - q->y;
    return dx * dx + dy * dy < CLEAR * CLEAR;
}

}  // namespace

OUTCOME<CUTS> CutContours(const CHECKED_CONTOURS& aIn, const CUT_LINES& aLines,
                          NEW_VERTICES& aNew) {
    constexpr const char* TOO_CLOSE = "a cut line passes too close to a vertex";
    const int nc = aIn.Count();
    OUTCOME<CUTS> out;
    CUTS& cuts = out.value;
    cuts.refined.resize(nc);
    cuts.points.onY.resize(aLines.ys.size());
    cuts.points.onX.resize(aLines.xs.size());
    std::vector<CROSSING> crossings;

    // The lines of aDir that the side from p to q (its coordinates across them) crosses.
    auto addCrossings = [&](LINE_DIR aDir, double p, double q) {
        const std::vector<double>& at = aLines.Of(aDir);
        auto lo = std::upper_bound(at.begin(), at.end(), std::min(p, q));
        auto hi = std::lower_bound(at.begin(), at.end(), std::max(p, q));

        for (auto it = lo; it < hi; ++it)
            crossings.push_back({(*it - p) / (q - p), aDir, static_cast<int>(it - at.begin())});
    };

    for (int k = 0; k < nc; ++k) {
        if (!aIn.big[k]) continue;

        std::vector<VP>& loop = cuts.refined[k];
        loop.reserve(aIn.cstart[k + 1] - aIn.cstart[k] + 8);

        for (int e = aIn.cstart[k]; e < aIn.cstart[k + 1]; ++e) {
            VP a = aIn.pts[e];
            VP b = aIn.pts[aIn.Next(e, k)];
            loop.push_back(a);
            crossings.clear();
            addCrossings(LINE_DIR::HORIZONTAL, a->y, b->y);
            addCrossings(LINE_DIR::VERTICAL, a->x, b->x);
            std::sort(crossings.begin(), crossings.end(),
                      [](const CROSSING& p, const CROSSING& q) { return p.t < q.t; });

            for (const CROSSING& c : crossings) {
                // The point lies exactly on its line, so that both tiles and
                // the border between them see the same coordinate.
                const double at = aLines.Of(c.dir)[c.line];
                VP v = c.dir == LINE_DIR::HORIZONTAL
                           ? aNew.Make(a->x + c.t * (b->x - a->x), at, a->plated)
                           : aNew.Make(at, a->y + c.t * (b->y - a->y), a->plated);
                cuts.points.On(c.dir)[c.line].push_back(v);

                if (tooClose(v, loop.back())) return OUTCOME<CUTS>::Failed(TOO_CLOSE);

                loop.push_back(v);
            }

            if (tooClose(b, loop.back())) return OUTCOME<CUTS>::Failed(TOO_CLOSE);
        }
    }

    return out;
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
