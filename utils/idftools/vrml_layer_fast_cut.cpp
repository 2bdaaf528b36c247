// Cutting: every big contour gets a vertex where it crosses a cut line, and the
// pieces of the lines inside the region become the borders of the tiles, walked
// once in each direction so that neighbouring tiles meet edge to edge. Then each
// tile's sides and small contours are listed for GLU.

#include <algorithm>
#include <utility>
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

namespace {

// The tile corners, where a horizontal and a vertical line meet inside the region: made
// when a border first reaches one, and marked with the direction of every line that does.
class CORNERS {
public:
    CORNERS(const CUT_LINES& aLines, NEW_VERTICES& aNew)
        : lines(aLines),
          made(aNew),
          vertex(aLines.ys.size() * aLines.xs.size(), nullptr),
          reached(vertex.size(), 0) {}

    // The corner of horizontal line i and vertical line j, reached along aDir.
    VP At(int i, int j, LINE_DIR aDir) {
        size_t at = static_cast<size_t>(i) * lines.xs.size() + j;

        if (!vertex[at]) vertex[at] = made.Make(lines.xs[j], lines.ys[i], false);

        reached[at] |= aDir == LINE_DIR::HORIZONTAL ? 1 : 2;
        return vertex[at];
    }

    // A corner inside the region along one line must be inside along the other.
    bool Closed() const {
        for (size_t c = 0; c < vertex.size(); ++c) {
            if (vertex[c] && reached[c] != 3) return false;
        }

        return true;
    }

private:
    const CUT_LINES& lines;
    NEW_VERTICES& made;
    std::vector<VP> vertex;
    std::vector<char> reached;
};

// The borders along one line: the pieces between its cut points that lie inside the
// region, split at the corners, each given to the tiles on both sides of it.
class LINE_BORDERS {
public:
    LINE_BORDERS(const CUT_LINES& aLines, LINE_DIR aDir, int aLine)
        : lines(aLines),
          dir(aDir),
          line(aLine),
          crossing(aLines.Of(aDir == LINE_DIR::HORIZONTAL ? LINE_DIR::VERTICAL
                                                          : LINE_DIR::HORIZONTAL)) {}

    // Where a point lies along the line.
    double Along(const LAYER_VERTEX* v) const { return dir == LINE_DIR::HORIZONTAL ? v->x : v->y; }

    // The reason the borders cannot be built, or null.
    const char* Collect(std::vector<VP>& aCuts, CORNERS& aCorners, std::vector<TILE_EDGE>& aEdges) {
        std::sort(aCuts.begin(), aCuts.end(), [this](VP p, VP q) { return Along(p) < Along(q); });

        // Along a line the region starts outside and every cut point toggles it,
        // since it winds at most once; between the pairs it lies on both sides.
        if (aCuts.size() & 1) return "the tile borders do not close";

        for (size_t m = 0; m + 1 < aCuts.size(); ++m) {
            if (Along(aCuts[m + 1]) - Along(aCuts[m]) <= CLEAR)
                return "two cut points lie too close together";
        }

        const int nCrossing = static_cast<int>(crossing.size());

        for (size_t m = 0; m < aCuts.size(); m += 2) {
            VP u = aCuts[m];
            const double end = Along(aCuts[m + 1]);
            auto c =
                std::upper_bound(crossing.begin(), crossing.end(), Along(u)) - crossing.begin();

            for (; c < nCrossing && crossing[c] < end; ++c) {
                int other = static_cast<int>(c);
                VP corner = dir == LINE_DIR::HORIZONTAL ? aCorners.At(line, other, dir)
                                                        : aCorners.At(other, line, dir);
                addPiece(u, corner, aEdges);
                u = corner;
            }

            addPiece(u, aCuts[m + 1], aEdges);
        }

        return nullptr;
    }

private:
    // The tile beside the line, on its low side (below or left of it) for aSide == line
    // and on its high side for line + 1, between crossing lines aBand - 1 and aBand.
    int tile(int aSide, int aBand) const {
        return dir == LINE_DIR::HORIZONTAL ? lines.Tile(aSide, aBand) : lines.Tile(aBand, aSide);
    }

    // u before v along the line; the region lies on both sides of the piece, and left of
    // each tile's side: the tile below a horizontal line gets it leftwards, the one left
    // of a vertical line upwards.
    void addPiece(VP u, VP v, std::vector<TILE_EDGE>& aEdges) const {
        const double mid = 0.5 * (Along(u) + Along(v));
        const int band = static_cast<int>(std::upper_bound(crossing.begin(), crossing.end(), mid) -
                                          crossing.begin());
        const bool lowForward = dir == LINE_DIR::VERTICAL;
        aEdges.push_back({tile(line, band), lowForward ? u : v, lowForward ? v : u});
        aEdges.push_back({tile(line + 1, band), lowForward ? v : u, lowForward ? u : v});
    }

    const CUT_LINES& lines;
    const LINE_DIR dir;
    const int line;
    const std::vector<double>& crossing;
};

}  // namespace

OUTCOME<std::vector<TILE_EDGE>> CollectBorders(const CUT_LINES& aLines, LINE_CUTS aCuts,
                                               NEW_VERTICES& aNew) {
    using BORDERS = OUTCOME<std::vector<TILE_EDGE>>;
    BORDERS out;
    CORNERS corners(aLines, aNew);

    for (LINE_DIR dir : {LINE_DIR::HORIZONTAL, LINE_DIR::VERTICAL}) {
        std::vector<std::vector<VP>>& onLines = aCuts.On(dir);

        for (size_t i = 0; i < onLines.size(); ++i) {
            LINE_BORDERS line(aLines, dir, static_cast<int>(i));

            if (const char* why = line.Collect(onLines[i], corners, out.value))
                return BORDERS::Failed(why);
        }
    }

    if (!corners.Closed()) return BORDERS::Failed("the tile borders do not close");

    return out;
}

TILE_SIDES CollectTiles(const CHECKED_CONTOURS& aIn, const CUT_LINES& aLines,
                        const std::vector<std::vector<VP>>& aRefined,
                        std::vector<TILE_EDGE> aBorders) {
    const int ntiles = aLines.Tiles();
    TILE_SIDES sides;
    std::vector<TILE_EDGE>& edges = sides.edges;
    edges = std::move(aBorders);

    for (int k = 0; k < aIn.Count(); ++k) {
        if (!aIn.big[k]) continue;

        const std::vector<VP>& loop = aRefined[k];

        for (size_t i = 0; i < loop.size(); ++i) {
            VP a = loop[i];
            VP b = loop[i + 1 < loop.size() ? i + 1 : 0];
            edges.push_back({aLines.TileOf(0.5 * (a->x + b->x), 0.5 * (a->y + b->y)), a, b});
        }
    }

    std::sort(edges.begin(), edges.end(), [](const TILE_EDGE& p, const TILE_EDGE& q) {
        // By id, not by address, so that GLU always gets the same input.
        if (p.tile != q.tile) return p.tile < q.tile;
        return p.from->id < q.from->id;
    });

    std::vector<int>& edgeStart = sides.edgeStart;
    edgeStart.assign(ntiles + 1, 0);

    for (const TILE_EDGE& e : edges) ++edgeStart[e.tile + 1];
    for (int t = 0; t < ntiles; ++t) edgeStart[t + 1] += edgeStart[t];

    // A small contour lies wholly in one tile: the one of its first vertex.
    sides.smallByTile.Build(ntiles, aIn.Count(), [&](int k, auto&& emit) {
        const LAYER_VERTEX* first = aIn.pts[aIn.cstart[k]];

        if (!aIn.big[k]) emit(static_cast<size_t>(aLines.TileOf(first->x, first->y)));
    });

    return sides;
}

}  // namespace vrml_layer_detail
