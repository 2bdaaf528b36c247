#pragma once

// The tiled fast path of VRML_LAYER::Tesselate, for layers with many contours
// (boards with tens of thousands of holes). Its stages, one file each:
//   vrml_layer_fast.cpp         from the layer's contours to its results
//   vrml_layer_fast_check.cpp   the proof that the contours are separate and nest
//                               as the three passes expect
//   vrml_layer_fast_repair.cpp  the local repair of contours that touch or overlap
//   vrml_layer_fast_union.cpp   the union of a large group of touching holes
//   vrml_layer_fast_lines.cpp   the choice of cut lines
//   vrml_layer_fast_cut.cpp     cutting the big contours, the tile borders
//   vrml_layer_fast_tiles.cpp   GLU on each tile
// The checks and repairs work on FAST_TESS's contour lists; the stages after them are
// functions that take what they read and return what they make:
//   CHECKED_CONTOURS -> ChooseLines -> CUT_LINES -> CutContours -> CUTS (loops, LINE_CUTS)
//   -> CollectBorders -> border sides -> CollectTiles -> TILE_SIDES -> TessellateTiles
//   -> triangles per tile.
// Not part of the layer's interface.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "vrml_layer.h"

class GLUtesselator;

namespace vrml_layer_detail {

// Closer than this (two contours, a cut line and a vertex, two cut points) the
// fast path does not trust itself: the triangles' own degeneracy limit (about
// 3.2e-5) is not far below.
constexpr double CLEAR = 1e-4;

// Work allowed per vertex for the checks: contours crowded into a small part of
// the board would fill a few grid cells with most of the sides, and the pairwise
// tests there could take hours. Past the budget the layer goes to GLU.
constexpr long long WORK_PER_VERTEX = 64;

// A cell of the contact grid holding more sides than this is tested on a finer
// grid of its own: contours crowded into a small part of a large board would
// otherwise meet pairwise in a few cells.
constexpr int CROWDED_CELL = 64;

// A band between even cut lines holding more than this many times its share of
// the vertices makes the lines follow the vertices instead.
constexpr double CROWDED_BAND = 3.0;

// A contour wider or taller than this part of a tile is cut along the lines like
// the outline; smaller ones stay whole in one tile and the lines pass around them.
constexpr double BIG_FRACTION = 0.25;

// Places tried for a cut line, alternately either side of the middle of its gap,
// 3 CLEAR apart (16 each way), before the line is left out: enough to step past
// a few big-contour vertices without wandering from where the line is wanted.
constexpr int LINE_TRIES = 33;

// Cells (and tiles) per axis at most, so that the index arrays stay small
// whatever the ratio of the board's size to its smallest feature.
constexpr int MAX_CELLS_PER_AXIS = 4096;

// Every vertical line is tested against every side of the big contours; past
// this many tests the region is cut into horizontal bands only.
constexpr double MAX_LINE_TESTS = 5e7;

// A group of touching contours with more holes than this is united by a polygon
// union in halves (vrml_layer_fast_union.cpp); smaller ones take one GLU boundary
// pass.
constexpr size_t MERGE_LEAF_CONTOURS = 32;

using VP = LAYER_VERTEX*;

struct BOX {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;

    bool Contains(double x, double y) const { return x > x0 && x < x1 && y > y0 && y < y1; }
};

struct TRI {
    VP a;
    VP b;
    VP c;
};

struct TILE_EDGE {
    int tile;
    VP from;
    VP to;
};

// Items listed per bucket, compactly (a counting sort: offsets, then items).
// aCover(item, emit) calls emit(bucket) once for every bucket the item is in.
struct BUCKETS {
    std::vector<int> start;
    std::vector<int> items;

    template <typename COVER>
    void Build(size_t aBuckets, int aItems, COVER&& aCover) {
        start.assign(aBuckets + 1, 0);

        for (int i = 0; i < aItems; ++i) aCover(i, [&](size_t b) { ++start[b + 1]; });

        for (size_t b = 0; b < aBuckets; ++b) start[b + 1] += start[b];

        items.resize(start[aBuckets]);
        std::vector<int> fill(start.begin(), start.end() - 1);

        for (int i = 0; i < aItems; ++i) aCover(i, [&](size_t b) { items[fill[b]++] = i; });
    }

    int Begin(size_t aBucket) const { return start[aBucket]; }
    int End(size_t aBucket) const { return start[aBucket + 1]; }
};

// A uniform grid of cells over a box, with the items covering each cell.
struct GRID : BUCKETS {
    double x0 = 0.0;
    double y0 = 0.0;
    double cw = 1.0;
    double ch = 1.0;
    int nx = 1;
    int ny = 1;

    // About aCells square cells over the box.
    void Setup(const BOX& aBox, double aCells);
    // aNx by aNy cells over the box.
    void Setup(const BOX& aBox, int aNx, int aNy);

    int Col(double x) const {
        double c = std::floor((x - x0) / cw);
        return c < 0.0 ? 0 : (c >= nx ? nx - 1 : static_cast<int>(c));
    }

    int Row(double y) const {
        double r = std::floor((y - y0) / ch);
        return r < 0.0 ? 0 : (r >= ny ? ny - 1 : static_cast<int>(r));
    }

    size_t Cell(double x, double y) const { return static_cast<size_t>(Row(y)) * nx + Col(x); }
    size_t Cells() const { return static_cast<size_t>(nx) * ny; }

    template <typename COVER>
    void Build(int aItems, COVER&& aCover) {
        BUCKETS::Build(Cells(), aItems, std::forward<COVER>(aCover));
    }

    template <typename EMIT>
    void CoverBox(const BOX& aBox, EMIT&& aEmit) const {
        int c0 = Col(aBox.x0), c1 = Col(aBox.x1), r0 = Row(aBox.y0), r1 = Row(aBox.y1);

        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) aEmit(static_cast<size_t>(r) * nx + c);
    }

    // The cells within CLEAR of the segment, row by row.
    template <typename EMIT>
    void CoverSegment(const LAYER_VERTEX* a, const LAYER_VERTEX* b, EMIT&& aEmit) const {
        double minx = std::min(a->x, b->x), maxx = std::max(a->x, b->x);
        double miny = std::min(a->y, b->y), maxy = std::max(a->y, b->y);
        int r0 = Row(miny - CLEAR), r1 = Row(maxy + CLEAR);
        double dy = b->y - a->y;

        for (int r = r0; r <= r1; ++r) {
            double lo = minx, hi = maxx;

            if (r0 != r1 && dy != 0.0) {
                double sy0 = std::max(miny, y0 + r * ch - CLEAR);
                double sy1 = std::min(maxy, y0 + (r + 1) * ch + CLEAR);
                double xa = a->x + (sy0 - a->y) * (b->x - a->x) / dy;
                double xb = a->x + (sy1 - a->y) * (b->x - a->x) / dy;
                lo = std::max(minx, std::min(xa, xb));
                hi = std::min(maxx, std::max(xa, xb));
            }

            int c0 = Col(lo - CLEAR), c1 = Col(hi + CLEAR);

            for (int c = c0; c <= c1; ++c) aEmit(static_cast<size_t>(r) * nx + c);
        }
    }
};

// Runs work(item) for every item 0 .. aItems - 1 on up to aThreads threads (the
// calling one among them, never more than the machine has, and one per
// aItemsPerThread items at most), each taking the next item as it is free.
// aMakeWork is called once on each thread and gives its work function (empty
// when the thread cannot work). False when a call returned false or a thread
// could not work; bad_alloc, in the calling thread, when memory ran out on any.
bool ShareOut(int aThreads, int aItems, int aItemsPerThread,
              const std::function<std::function<bool(int)>()>& aMakeWork);

// Which way a cut line runs: a horizontal one stands at one y, a vertical one at one x.
enum class LINE_DIR : unsigned char { HORIZONTAL, VERTICAL };

// The vertices the fast path makes (repair points, cut points, tile corners), numbered on
// from the layer's own in the order they are made.
struct NEW_VERTICES {
    int nextId = 0;
    std::vector<std::unique_ptr<LAYER_VERTEX>> list;

    VP Make(double x, double y, bool aPlated);
};

// The checked contours as the stages after the checks read them: contour k is
// pts[cstart[k] .. cstart[k + 1]). Views of the lists the checks leave.
struct CHECKED_CONTOURS {
    const std::vector<VP>& pts;
    const std::vector<int>& cstart;
    const std::vector<int>& contourOf;  // per entry of pts
    const std::vector<BOX>& boxes;
    const std::vector<char>& big;       // cut along the lines, where a small one stays whole
    const std::vector<char>& resolved;  // came out of a repair
    BOX all;
    double tileW;
    double tileH;

    int Count() const { return static_cast<int>(cstart.size()) - 1; }
    // The entry after e in its contour k.
    int Next(int e, int k) const { return e + 1 < cstart[k + 1] ? e + 1 : cstart[k]; }
    int Next(int e) const { return Next(e, contourOf[e]); }
};

// The cut lines, each list increasing. Tiles are numbered row by row: row r lies between
// horizontal lines r - 1 and r, column c between vertical lines c - 1 and c.
struct CUT_LINES {
    std::vector<double> ys;  // horizontal lines
    std::vector<double> xs;  // vertical lines

    const std::vector<double>& Of(LINE_DIR aDir) const {
        return aDir == LINE_DIR::HORIZONTAL ? ys : xs;
    }
    int RowOf(double y) const {
        return static_cast<int>(std::upper_bound(ys.begin(), ys.end(), y) - ys.begin());
    }
    int ColOf(double x) const {
        return static_cast<int>(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin());
    }
    int Tile(int aRow, int aCol) const { return aRow * (static_cast<int>(xs.size()) + 1) + aCol; }
    int TileOf(double x, double y) const { return Tile(RowOf(y), ColOf(x)); }
    int Tiles() const {
        return (static_cast<int>(xs.size()) + 1) * (static_cast<int>(ys.size()) + 1);
    }
};

// A stage's product, or why the layer must go to the three passes instead.
template <typename T>
struct OUTCOME {
    T value{};
    const char* failure = nullptr;

    bool Ok() const { return failure == nullptr; }
    static OUTCOME Failed(const char* aWhy) {
        OUTCOME out;
        out.failure = aWhy;
        return out;
    }
};

// The points where the big contours cross each line, in the order they were made.
struct LINE_CUTS {
    std::vector<std::vector<VP>> onY;  // per horizontal line
    std::vector<std::vector<VP>> onX;  // per vertical line

    std::vector<std::vector<VP>>& On(LINE_DIR aDir) {
        return aDir == LINE_DIR::HORIZONTAL ? onY : onX;
    }
};

// What cutting the big contours makes: each big contour's loop with its cut points in it
// (empty for a small contour, which is its own loop), and the cut points by line.
struct CUTS {
    std::vector<std::vector<VP>> refined;
    LINE_CUTS points;
};

// vrml_layer_fast_lines.cpp: horizontal lines about a tile apart, then vertical ones, each
// in a gap between the small contours and clear of the big ones' vertices and cut points.
CUT_LINES ChooseLines(const CHECKED_CONTOURS& aIn);

// vrml_layer_fast_cut.cpp: a vertex wherever a big contour crosses a line, exactly on it;
// fails where one would lie too close to a vertex.
OUTCOME<CUTS> CutContours(const CHECKED_CONTOURS& aIn, const CUT_LINES& aLines, NEW_VERTICES& aNew);

// vrml_layer_fast_cut.cpp: the pieces of the lines inside the region, split at the corners
// and given to the tiles on both sides, each its way round; fails where the borders do
// not close or two cut points lie too close together.
OUTCOME<std::vector<TILE_EDGE>> CollectBorders(const CUT_LINES& aLines, LINE_CUTS aCuts,
                                               NEW_VERTICES& aNew);

// Each tile's sides (pieces of the borders and of the big contours' loops) and its small
// contours, as GLU gets them. Tile t's sides are edges[edgeStart[t] .. edgeStart[t + 1]).
struct TILE_SIDES {
    std::vector<TILE_EDGE> edges;  // sorted by tile, then by start vertex id
    std::vector<int> edgeStart;    // per tile, and one past the last
    BUCKETS smallByTile;           // the small contours in each tile

    int Tiles() const { return static_cast<int>(edgeStart.size()) - 1; }
};

// vrml_layer_fast_cut.cpp: the borders with the big contours' loops cut into tile sides,
// and the small contours by the tile of their first vertex.
TILE_SIDES CollectTiles(const CHECKED_CONTOURS& aIn, const CUT_LINES& aLines,
                        const std::vector<std::vector<VP>>& aRefined,
                        std::vector<TILE_EDGE> aBorders);

// vrml_layer_fast_tiles.cpp: GLU on every tile, on up to aThreads threads; each tile's
// triangles, in tile order. Fails where GLU would need a vertex the tile does not have.
OUTCOME<std::vector<std::vector<TRI>>> TessellateTiles(const CHECKED_CONTOURS& aIn,
                                                       const TILE_SIDES& aSides, int aThreads);

class FAST_TESS {
public:
    FAST_TESS(int aFirstExtraId, int aTileVertices, double aSnap2)
        : extra{aFirstExtraId, {}}, tileVertices(std::max(1, aTileVertices)), snap2(aSnap2) {}

    FAST_TESS(const FAST_TESS&) = delete;
    FAST_TESS& operator=(const FAST_TESS&) = delete;

    // Contour k: pts[cstart[k] .. cstart[k + 1]); hole[k] tells its winding.
    std::vector<VP> pts;
    std::vector<int> cstart;
    std::vector<char> hole;

    // Results: the boundary loop of every big contour with the cut points in
    // it (small contours are their own loops), the triangles, new vertices.
    std::vector<std::vector<VP>> refined;
    std::vector<char> big;
    std::vector<std::vector<TRI>> tileTris;  // per tile, in tile order
    NEW_VERTICES extra;

    // Why the layer must go to the three passes, in words (set on failure).
    const char* reason = "";

    // Tiles tessellated at once (the result does not depend on it).
    int threads = 1;

    bool Run();

    VP NewVertex(double x, double y, bool aPlated) { return extra.Make(x, y, aPlated); }
    double Snap2() const { return snap2; }

private:
    bool fail(const char* aReason) {
        reason = aReason;
        return false;
    }

    int next(int e, int k) const { return e + 1 < cstart[k + 1] ? e + 1 : cstart[k]; }

    // The stages before the cut, in vrml_layer_fast.cpp.
    bool checkContours();

    // vrml_layer_fast_check.cpp
    bool measure();
    bool findContacts();
    void contactsInCells(const GRID& aGrid, size_t aFirst, size_t aLast,
                         std::vector<std::pair<int, int>>& aOut) const;
    void fineGrid(const GRID& aGrid, size_t aCell, GRID& aFine) const;
    template <typename TOUCH>
    void contactsInCell(const GRID& aGrid, size_t aCell, TOUCH&& aTouch) const;
    bool checkNesting();
    // Its steps, on the indexes of the big and the small contours.
    struct NEST_WORK;
    void indexNesting(NEST_WORK& aWork) const;
    int windingAboutBig(const NEST_WORK& aWork, size_t b, double px, double py,
                        long long& aSpent) const;
    bool windingsAbout(const NEST_WORK& aWork, int k, int& aInSolids, int& aInHoles,
                       long long& aSpent, long long aBudget) const;
    void chooseProbes();

    // vrml_layer_fast_repair.cpp
    void dropDuplicates();
    // Contour lists being built anew, and the steps that fill and adopt them.
    struct CONTOUR_LISTS;
    void keepContour(CONTOUR_LISTS& aLists, int k) const;
    void adoptContours(CONTOUR_LISTS& aLists);
    bool repairContacts();
    bool repairGroup(GLUtesselator* aTess, const std::vector<int>& aGroup, int k,
                     CONTOUR_LISTS& aLists);

    // vrml_layer_fast_union.cpp: the union of the holes aHoles as hole loops (and
    // island loops turned the other way).
    // aDeclined (and false) when a hole is not a simple polygon.
    bool uniteLargeGroup(const std::vector<int>& aHoles, std::vector<std::vector<VP>>& aLoops,
                         bool& aDeclined);
    // Keeps the contours k with aKeep[k], in order.
    void compact(const std::vector<char>& aKeep);

    // What the checks leave, for the stages after them.
    CHECKED_CONTOURS checked() const {
        return {pts, cstart, contourOf, boxes, big, resolved, all, tileW, tileH};
    }

    int nc = 0;
    int tileVertices;
    double snap2;
    // Contours that share an entity came out of one repair: they may touch each
    // other, and are nested as one. holeEntity[k]: the entity takes material away.
    std::vector<int> entity;
    std::vector<char> holeEntity;
    std::vector<char> resolved;
    std::vector<int> probe;  // per contour: the entry of pts whose winding is tested
    std::vector<std::pair<int, int>> contacts;  // contours that touch or overlap
    std::vector<BOX> boxes;
    std::vector<int> contourOf;  // per entry of pts
    BOX all;
    double tileW = 1.0;
    double tileH = 1.0;
};

}  // namespace vrml_layer_detail
