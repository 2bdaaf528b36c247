// The fast path of Tesselate, for layers with many contours (boards with tens of
// thousands of holes). GLU's sweep slows down with the number of edges side by
// side, so the region is cut into tiles along lines that cross no small contour,
// and each tile goes through GLU on its own. The two boundary passes are skipped
// once a spatial grid has shown that the contours neither touch nor nest wrongly:
// the boundary is then the contours themselves. Anything unexpected (a contact, a
// wrong nesting, a vertex GLU would have to make, a GLU error) sends the layer
// back to the three passes.

#include <GL/glu.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "vrml_layer.h"

namespace {

std::atomic<int> tessMode{TESS_AUTO};
std::atomic<int> tileThreads{VRML_LAYER::FAST_PATH_THREADS};

// Closer than this (two contours, a cut line and a vertex, two cut points) the
// fast path does not trust itself: the triangles' own degeneracy limit (about
// 3.2e-5) is not far below.
constexpr double kClear = 1e-4;

// Work allowed per vertex for the checks: contours crowded into a small part
// of the board would fill a few grid cells with most of the sides, and the
// pairwise tests there could take hours. Past the budget the layer goes to GLU.
constexpr long long kWorkPerVertex = 64;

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

double orient(const LAYER_VERTEX* a, const LAYER_VERTEX* b, const LAYER_VERTEX* c) {
    return (b->x - a->x) * (c->y - a->y) - (b->y - a->y) * (c->x - a->x);
}

double pointSegDist2(const LAYER_VERTEX* p, const LAYER_VERTEX* a, const LAYER_VERTEX* b) {
    double dx = b->x - a->x;
    double dy = b->y - a->y;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((p->x - a->x) * dx + (p->y - a->y) * dy) / len2 : 0.0;
    t = std::min(1.0, std::max(0.0, t));
    double ex = a->x + t * dx - p->x;
    double ey = a->y + t * dy - p->y;
    return ex * ex + ey * ey;
}

bool opposite(double a, double b) {
    return (a > 0.0 && b < 0.0) || (a < 0.0 && b > 0.0);
}

// The segments cross or come closer than kClear.
bool segmentsClose(const LAYER_VERTEX* a1, const LAYER_VERTEX* b1, const LAYER_VERTEX* a2,
                   const LAYER_VERTEX* b2) {
    // Most pairs sharing a grid cell are apart by their boxes already.
    if (std::min(a1->x, b1->x) > std::max(a2->x, b2->x) + kClear ||
        std::min(a2->x, b2->x) > std::max(a1->x, b1->x) + kClear ||
        std::min(a1->y, b1->y) > std::max(a2->y, b2->y) + kClear ||
        std::min(a2->y, b2->y) > std::max(a1->y, b1->y) + kClear)
        return false;

    if (opposite(orient(a1, b1, a2), orient(a1, b1, b2)) &&
        opposite(orient(a2, b2, a1), orient(a2, b2, b1)))
        return true;

    const double c2 = kClear * kClear;
    return pointSegDist2(a1, a2, b2) < c2 || pointSegDist2(b1, a2, b2) < c2 ||
           pointSegDist2(a2, a1, b1) < c2 || pointSegDist2(b2, a1, b1) < c2;
}

// Winding number of the contour pts[first .. last) about p, by an upward ray.
int windingAbout(const std::vector<VP>& pts, int first, int last, double px, double py) {
    int w = 0;

    for (int i = first; i < last; ++i) {
        const LAYER_VERTEX* a = pts[i];
        const LAYER_VERTEX* b = pts[i + 1 < last ? i + 1 : first];

        if ((a->x <= px) == (b->x <= px)) continue;

        double y = a->y + (px - a->x) * (b->y - a->y) / (b->x - a->x);

        if (y > py) w += (b->x < a->x) ? 1 : -1;
    }

    return w;
}

// Items covering cells of a uniform grid, stored compactly (offsets + items).
struct GRID {
    double x0 = 0.0;
    double y0 = 0.0;
    double cw = 1.0;
    double ch = 1.0;
    int nx = 1;
    int ny = 1;
    std::vector<int> start;
    std::vector<int> items;

    void Setup(const BOX& aBox, double aCells) {
        double w = std::max(aBox.x1 - aBox.x0, 1e-9);
        double h = std::max(aBox.y1 - aBox.y0, 1e-9);
        double s = std::sqrt(w * h / std::max(1.0, aCells));
        nx = static_cast<int>(std::min(4096.0, std::max(1.0, std::ceil(w / s))));
        ny = static_cast<int>(std::min(4096.0, std::max(1.0, std::ceil(h / s))));
        x0 = aBox.x0;
        y0 = aBox.y0;
        cw = w / nx;
        ch = h / ny;
    }

    int Col(double x) const {
        double c = std::floor((x - x0) / cw);
        return c < 0.0 ? 0 : (c >= nx ? nx - 1 : static_cast<int>(c));
    }

    int Row(double y) const {
        double r = std::floor((y - y0) / ch);
        return r < 0.0 ? 0 : (r >= ny ? ny - 1 : static_cast<int>(r));
    }

    // aCover(item, emit) calls emit(cell) once for every cell the item covers.
    template <typename COVER>
    void Build(int aItems, COVER&& aCover) {
        size_t cells = static_cast<size_t>(nx) * ny;
        start.assign(cells + 1, 0);

        for (int i = 0; i < aItems; ++i) aCover(i, [&](int cell) { ++start[cell + 1]; });

        for (size_t c = 0; c < cells; ++c) start[c + 1] += start[c];

        items.resize(start[cells]);
        std::vector<int> fill(start.begin(), start.end() - 1);

        for (int i = 0; i < aItems; ++i) aCover(i, [&](int cell) { items[fill[cell]++] = i; });
    }

    template <typename EMIT>
    void CoverBox(double ax0, double ay0, double ax1, double ay1, EMIT&& aEmit) const {
        int c0 = Col(ax0), c1 = Col(ax1), r0 = Row(ay0), r1 = Row(ay1);

        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) aEmit(r * nx + c);
    }

    // The cells within kClear of the segment, row by row.
    template <typename EMIT>
    void CoverSegment(const LAYER_VERTEX* a, const LAYER_VERTEX* b, EMIT&& aEmit) const {
        double minx = std::min(a->x, b->x), maxx = std::max(a->x, b->x);
        double miny = std::min(a->y, b->y), maxy = std::max(a->y, b->y);
        int r0 = Row(miny - kClear), r1 = Row(maxy + kClear);
        double dy = b->y - a->y;

        for (int r = r0; r <= r1; ++r) {
            double lo = minx, hi = maxx;

            if (r0 != r1 && dy != 0.0) {
                double sy0 = std::max(miny, y0 + r * ch - kClear);
                double sy1 = std::min(maxy, y0 + (r + 1) * ch + kClear);
                double xa = a->x + (sy0 - a->y) * (b->x - a->x) / dy;
                double xb = a->x + (sy1 - a->y) * (b->x - a->x) / dy;
                lo = std::max(minx, std::min(xa, xb));
                hi = std::min(maxx, std::max(xa, xb));
            }

            int c0 = Col(lo - kClear), c1 = Col(hi + kClear);

            for (int c = c0; c <= c1; ++c) aEmit(r * nx + c);
        }
    }
};

struct TILE_SINK {
    std::vector<TRI>* out = nullptr;
    std::vector<VP> prim;
    GLenum kind = 0;
    bool failed = false;
};

void GLAPIENTRY sinkBegin(GLenum aType, void* aData) {
    auto* sink = static_cast<TILE_SINK*>(aData);
    sink->kind = aType;
    sink->prim.clear();
}

void GLAPIENTRY sinkVertex(void* aVertex, void* aData) {
    auto* sink = static_cast<TILE_SINK*>(aData);

    try {
        sink->prim.push_back(static_cast<VP>(aVertex));
    } catch (const std::bad_alloc&) {
        sink->failed = true;
    }
}

void GLAPIENTRY sinkEnd(void* aData) {
    auto* sink = static_cast<TILE_SINK*>(aData);
    const std::vector<VP>& v = sink->prim;

    try {
        switch (sink->kind) {
            case GL_TRIANGLES:
                for (size_t i = 0; i + 2 < v.size(); i += 3)
                    sink->out->push_back({v[i], v[i + 1], v[i + 2]});
                break;
            case GL_TRIANGLE_STRIP:
                for (size_t i = 0; i + 2 < v.size(); ++i) {
                    if (i & 1)
                        sink->out->push_back({v[i + 1], v[i], v[i + 2]});
                    else
                        sink->out->push_back({v[i], v[i + 1], v[i + 2]});
                }
                break;
            case GL_TRIANGLE_FAN:
                for (size_t i = 2; i < v.size(); ++i) sink->out->push_back({v[0], v[i - 1], v[i]});
                break;
            default:
                break;
        }
    } catch (const std::bad_alloc&) {
        sink->failed = true;
    }

    sink->prim.clear();
    sink->kind = 0;
}

void GLAPIENTRY sinkError(GLenum, void* aData) {
    static_cast<TILE_SINK*>(aData)->failed = true;
}

// Two references to one point are answered with the existing vertex; a true
// intersection would need a new vertex that the walls do not have.
void GLAPIENTRY sinkCombine(GLdouble aCoords[3], void* aVertexData[4], GLfloat[4], void** aOutData,
                            void* aData) {
    *aOutData = aVertexData[0];

    for (int i = 0; i < 4; ++i) {
        auto* v = static_cast<VP>(aVertexData[i]);

        if (v && v->x == aCoords[0] && v->y == aCoords[1]) {
            *aOutData = v;
            return;
        }
    }

    static_cast<TILE_SINK*>(aData)->failed = true;
}

template <typename F>
_GLUfuncptr sinkCallback(F aFunction) {
    return reinterpret_cast<_GLUfuncptr>(aFunction);
}

// One GLU tessellator configured for the tiles, released with its owner.
class TILE_TESS {
public:
    TILE_TESS() {
        tess = gluNewTess();

        if (!tess) return;

        gluTessCallback(tess, GLU_TESS_BEGIN_DATA, sinkCallback(sinkBegin));
        gluTessCallback(tess, GLU_TESS_VERTEX_DATA, sinkCallback(sinkVertex));
        gluTessCallback(tess, GLU_TESS_END_DATA, sinkCallback(sinkEnd));
        gluTessCallback(tess, GLU_TESS_ERROR_DATA, sinkCallback(sinkError));
        gluTessCallback(tess, GLU_TESS_COMBINE_DATA, sinkCallback(sinkCombine));
        gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_POSITIVE);
        gluTessProperty(tess, GLU_TESS_BOUNDARY_ONLY, GL_FALSE);
        gluTessNormal(tess, 0.0, 0.0, 1.0);
    }

    ~TILE_TESS() {
        if (tess) gluDeleteTess(tess);
    }

    TILE_TESS(const TILE_TESS&) = delete;
    TILE_TESS& operator=(const TILE_TESS&) = delete;

    GLUtesselator* Get() const { return tess; }

private:
    GLUtesselator* tess = nullptr;
};

void pushVertex(GLUtesselator* aTess, VP aVertex) {
    GLdouble coords[3] = {aVertex->x, aVertex->y, 0.0};
    gluTessVertex(aTess, coords, aVertex);
}

class FAST_TESS {
public:
    FAST_TESS(int aFirstExtraId, int aTileVertices)
        : nextId(aFirstExtraId), tileVertices(std::max(1, aTileVertices)) {}

    FAST_TESS(const FAST_TESS&) = delete;
    FAST_TESS& operator=(const FAST_TESS&) = delete;

    // Contour k: pts[cstart[k] .. cstart[k + 1]); hole[k] tells its kind.
    std::vector<VP> pts;
    std::vector<int> cstart;
    std::vector<char> hole;

    // Results: the boundary loop of every big contour with the cut points in
    // it (small contours are their own loops), the triangles, new vertices.
    std::vector<std::vector<VP>> refined;
    std::vector<char> big;
    std::vector<std::vector<TRI>> tileTris;  // per tile, in tile order
    std::vector<std::unique_ptr<LAYER_VERTEX>> extra;

    bool Run() {
        nc = static_cast<int>(hole.size());

        return nc > 0 && measure() && checkContacts() && checkNesting() && chooseLines() &&
               cutContours() && collectBorders() && collectTiles() && tessellateTiles();
    }

private:
    int next(int e, int k) const { return e + 1 < cstart[k + 1] ? e + 1 : cstart[k]; }

    bool measure();
    bool checkContacts();
    bool checkNesting();
    bool chooseLines();
    bool cutContours();
    bool collectBorders();
    bool collectTiles();
    bool tessellateTiles();
    bool tessellateTile(GLUtesselator* aTess, int aTile, std::vector<char>& aUsed,
                        std::vector<TRI>& aOut);

    VP newVertex(double x, double y, bool aPlated);
    bool pickLine(double aWanted, const std::vector<std::pair<double, double>>& aCovered,
                  const std::vector<double>& aBigValues, double aLo, double aHi,
                  const std::function<bool(double)>& aValid, double& aLine) const;
    int rowOf(double y) const {
        return static_cast<int>(std::upper_bound(ys.begin(), ys.end(), y) - ys.begin());
    }
    int colOf(double x) const {
        return static_cast<int>(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin());
    }
    int tileOf(double x, double y) const { return rowOf(y) * (nxs + 1) + colOf(x); }
    void addPiece(VP u, VP v, bool aHorizontal, int aLine);
    VP corner(int i, int j, char aMark);

    int nc = 0;
    int nextId;
    int tileVertices;
    std::vector<BOX> boxes;
    std::vector<int> contourOf;  // per entry of pts
    BOX all;
    double tileW = 1.0;
    double tileH = 1.0;
    std::vector<double> ys;  // horizontal cut lines, increasing
    std::vector<double> xs;  // vertical cut lines, increasing
    int nxs = 0;
    int nys = 0;
    std::vector<std::vector<VP>> yCuts;  // cut points on each horizontal line
    std::vector<std::vector<VP>> xCuts;
    std::vector<VP> corners;
    std::vector<char> cornerMarks;
    std::vector<TILE_EDGE> edges;  // sorted by tile, then by start vertex id
    std::vector<int> edgeStart;    // per tile
    std::vector<int> smallStart;   // per tile, into smallList
    std::vector<int> smallList;
};

VP FAST_TESS::newVertex(double x, double y, bool aPlated) {
    auto v = std::make_unique<LAYER_VERTEX>();
    v->x = x;
    v->y = y;
    v->id = nextId++;
    v->outIndex = -1;
    v->plated = aPlated;
    extra.push_back(std::move(v));
    return extra.back().get();
}

bool FAST_TESS::measure() {
    boxes.resize(nc);
    contourOf.resize(pts.size());
    all = {pts[0]->x, pts[0]->y, pts[0]->x, pts[0]->y};

    for (int k = 0; k < nc; ++k) {
        BOX b = {pts[cstart[k]]->x, pts[cstart[k]]->y, pts[cstart[k]]->x, pts[cstart[k]]->y};

        for (int e = cstart[k]; e < cstart[k + 1]; ++e) {
            const LAYER_VERTEX* a = pts[e];
            const LAYER_VERTEX* c = pts[next(e, k)];
            double dx = c->x - a->x, dy = c->y - a->y;

            // Too short a side: its faces could be dropped as degenerate.
            if (dx * dx + dy * dy < kClear * kClear) return false;

            b.x0 = std::min(b.x0, a->x);
            b.y0 = std::min(b.y0, a->y);
            b.x1 = std::max(b.x1, a->x);
            b.y1 = std::max(b.y1, a->y);
            contourOf[e] = k;
        }

        boxes[k] = b;
        all.x0 = std::min(all.x0, b.x0);
        all.y0 = std::min(all.y0, b.y0);
        all.x1 = std::max(all.x1, b.x1);
        all.y1 = std::max(all.y1, b.y1);
    }

    double w = all.x1 - all.x0, h = all.y1 - all.y0;

    if (!(w > kClear) || !(h > kClear) || !std::isfinite(w) || !std::isfinite(h)) return false;

    double tiles = std::max(1.0, static_cast<double>(pts.size()) / tileVertices);
    double nbx = std::min(4096.0, std::max(1.0, std::round(std::sqrt(tiles * w / h))));
    double nby = std::min(4096.0, std::max(1.0, std::round(tiles / nbx)));
    tileW = w / nbx;
    tileH = h / nby;
    big.resize(nc);

    for (int k = 0; k < nc; ++k) {
        const BOX& b = boxes[k];
        big[k] = (b.x1 - b.x0 > tileW * 0.25) || (b.y1 - b.y0 > tileH * 0.25);
    }

    return true;
}

bool FAST_TESS::checkContacts() {
    GRID grid;
    BOX area = {all.x0 - kClear, all.y0 - kClear, all.x1 + kClear, all.y1 + kClear};
    grid.Setup(area, static_cast<double>(pts.size()) / 2.0);

    int ne = static_cast<int>(pts.size());
    grid.Build(ne, [&](int e, auto&& emit) {
        grid.CoverSegment(pts[e], pts[next(e, contourOf[e])], emit);
    });

    size_t cells = static_cast<size_t>(grid.nx) * grid.ny;
    long long budget = kWorkPerVertex * ne + 1000000;

    for (size_t cell = 0; cell < cells; ++cell) {
        for (int i = grid.start[cell]; i < grid.start[cell + 1]; ++i) {
            int e1 = grid.items[i];
            int k1 = contourOf[e1];
            int n1 = next(e1, k1);

            budget -= grid.start[cell + 1] - i;

            if (budget < 0) return false;

            for (int j = i + 1; j < grid.start[cell + 1]; ++j) {
                int e2 = grid.items[j];
                int k2 = contourOf[e2];
                int n2 = next(e2, k2);

                if (k1 == k2 && (n1 == e2 || n2 == e1)) {
                    // Neighbours share a vertex; they must not fold back on
                    // each other.
                    int shared = (n1 == e2) ? e2 : e1;
                    const LAYER_VERTEX* v = pts[shared];
                    const LAYER_VERTEX* p = pts[shared == e2 ? e1 : e2];
                    const LAYER_VERTEX* q = pts[shared == e2 ? n2 : n1];
                    double cross = orient(p, v, q);
                    double dot = (p->x - v->x) * (q->x - v->x) + (p->y - v->y) * (q->y - v->y);

                    if (dot > 0.0 && std::fabs(cross) <= 1e-9 * dot) return false;

                    continue;
                }

                if (segmentsClose(pts[e1], pts[n1], pts[e2], pts[n2])) return false;
            }
        }
    }

    return true;
}

bool FAST_TESS::checkNesting() {
    // The reference merges the solids first and cuts the holes out of that:
    // its boundary is the contours themselves when no solid lies in another
    // solid, and every hole lies in exactly one solid and in no other hole.
    std::vector<int> bigs;
    std::vector<int> smalls;

    for (int k = 0; k < nc; ++k) (big[k] ? bigs : smalls).push_back(k);

    // Big contours: their sides in buckets by x, for an upward ray.
    struct BUCKETS {
        double x0;
        double w;
        int n;
        std::vector<int> start;
        std::vector<int> items;
    };

    std::vector<BUCKETS> index(bigs.size());

    for (size_t b = 0; b < bigs.size(); ++b) {
        int k = bigs[b];
        BUCKETS& bk = index[b];
        int m = cstart[k + 1] - cstart[k];
        bk.n = std::max(1, m / 4);
        bk.x0 = boxes[k].x0;
        bk.w = std::max(boxes[k].x1 - boxes[k].x0, 1e-9) / bk.n;

        auto bucket = [&](double x) {
            double c = std::floor((x - bk.x0) / bk.w);
            return c < 0.0 ? 0 : (c >= bk.n ? bk.n - 1 : static_cast<int>(c));
        };
        auto cover = [&](int i, auto&& emit) {
            int e = cstart[k] + i;
            const LAYER_VERTEX* a = pts[e];
            const LAYER_VERTEX* c = pts[next(e, k)];
            int c0 = bucket(std::min(a->x, c->x)), c1 = bucket(std::max(a->x, c->x));

            for (int q = c0; q <= c1; ++q) emit(q);
        };

        bk.start.assign(bk.n + 1, 0);

        for (int i = 0; i < m; ++i) cover(i, [&](int q) { ++bk.start[q + 1]; });
        for (int q = 0; q < bk.n; ++q) bk.start[q + 1] += bk.start[q];

        bk.items.resize(bk.start[bk.n]);
        std::vector<int> fill(bk.start.begin(), bk.start.end() - 1);

        for (int i = 0; i < m; ++i) cover(i, [&](int q) { bk.items[fill[q]++] = cstart[k] + i; });
    }

    auto windBig = [&](size_t b, double px, double py, long long& aBudget) {
        int k = bigs[b];
        const BUCKETS& bk = index[b];
        double c = std::floor((px - bk.x0) / bk.w);
        int q = c < 0.0 ? 0 : (c >= bk.n ? bk.n - 1 : static_cast<int>(c));
        int w = 0;
        aBudget -= bk.start[q + 1] - bk.start[q];

        for (int i = bk.start[q]; i < bk.start[q + 1]; ++i) {
            int e = bk.items[i];
            const LAYER_VERTEX* a = pts[e];
            const LAYER_VERTEX* d = pts[next(e, k)];

            if ((a->x <= px) == (d->x <= px)) continue;

            double y = a->y + (px - a->x) * (d->y - a->y) / (d->x - a->x);

            if (y > py) w += (d->x < a->x) ? 1 : -1;
        }

        return w;
    };

    // Boxes of the big contours, so that a board with many of them (slots)
    // does not test every contour against every big one.
    GRID bigGrid;
    bigGrid.Setup(all, 4.0 * static_cast<double>(bigs.size()));
    bigGrid.Build(static_cast<int>(bigs.size()), [&](int i, auto&& emit) {
        const BOX& b = boxes[bigs[i]];
        bigGrid.CoverBox(b.x0, b.y0, b.x1, b.y1, emit);
    });

    GRID grid;
    grid.Setup(all, static_cast<double>(smalls.size()));
    grid.Build(static_cast<int>(smalls.size()), [&](int i, auto&& emit) {
        const BOX& b = boxes[smalls[i]];
        grid.CoverBox(b.x0, b.y0, b.x1, b.y1, emit);
    });

    long long budget = kWorkPerVertex * static_cast<long long>(pts.size()) + 1000000;

    for (int k = 0; k < nc; ++k) {
        double px = pts[cstart[k]]->x;
        double py = pts[cstart[k]]->y;
        int inSolids = 0;
        int inHoles = 0;

        auto add = [&](int d, int w) { (hole[d] ? inHoles : inSolids) += hole[d] ? -w : w; };

        int bigCell = bigGrid.Row(py) * bigGrid.nx + bigGrid.Col(px);

        for (int i = bigGrid.start[bigCell]; i < bigGrid.start[bigCell + 1]; ++i) {
            size_t b = static_cast<size_t>(bigGrid.items[i]);

            if (bigs[b] != k && boxes[bigs[b]].Contains(px, py))
                add(bigs[b], windBig(b, px, py, budget));
        }

        int cell = grid.Row(py) * grid.nx + grid.Col(px);

        for (int i = grid.start[cell]; i < grid.start[cell + 1]; ++i) {
            int d = smalls[grid.items[i]];

            if (d != k && boxes[d].Contains(px, py)) {
                budget -= cstart[d + 1] - cstart[d];

                if (budget < 0) return false;

                add(d, windingAbout(pts, cstart[d], cstart[d + 1], px, py));
            }
        }

        if (budget < 0) return false;
        if (hole[k] ? (inSolids != 1 || inHoles != 0) : inSolids != 0) return false;
    }

    return true;
}

bool FAST_TESS::pickLine(double aWanted, const std::vector<std::pair<double, double>>& aCovered,
                         const std::vector<double>& aBigValues, double aLo, double aHi,
                         const std::function<bool(double)>& aValid, double& aLine) const {
    // The gap between covered intervals that holds aWanted, or the nearer one.
    auto it = std::upper_bound(aCovered.begin(), aCovered.end(), std::make_pair(aWanted, 1e308));
    size_t idx = static_cast<size_t>(it - aCovered.begin());
    double gapLo, gapHi, centre = aWanted;

    auto gap = [&](size_t g, double& lo, double& hi) {
        // Gap g lies between covered interval g - 1 and covered interval g.
        lo = g == 0 ? aLo : aCovered[g - 1].second;
        hi = g == aCovered.size() ? aHi : aCovered[g].first;
    };

    if (idx > 0 && aCovered[idx - 1].second > aWanted) {
        double bLo, bHi, aLo2, aHi2;
        gap(idx - 1, bLo, bHi);
        gap(idx, aLo2, aHi2);

        if (aWanted - bHi <= aLo2 - aWanted && bHi > bLo) {
            gapLo = bLo;
            gapHi = bHi;
        } else {
            gapLo = aLo2;
            gapHi = aHi2;
        }

        centre = 0.5 * (gapLo + gapHi);
    } else {
        gap(idx, gapLo, gapHi);
    }

    if (!(gapHi > gapLo)) return false;

    for (int t = 0; t < 33; ++t) {
        double step = 3.0 * kClear * ((t + 1) / 2) * ((t & 1) ? 1.0 : -1.0);
        double c = centre + step;

        if (!(c > gapLo && c < gapHi)) continue;

        auto v = std::lower_bound(aBigValues.begin(), aBigValues.end(), c);

        if (v != aBigValues.end() && *v - c <= kClear) continue;
        if (v != aBigValues.begin() && c - *(v - 1) <= kClear) continue;
        if (aValid && !aValid(c)) continue;

        aLine = c;
        return true;
    }

    return false;
}

bool FAST_TESS::chooseLines() {
    std::vector<std::pair<double, double>> coverY, coverX;
    std::vector<double> bigY, bigX;
    std::vector<int> bigEdges;

    for (int k = 0; k < nc; ++k) {
        if (big[k]) {
            for (int e = cstart[k]; e < cstart[k + 1]; ++e) {
                bigY.push_back(pts[e]->y);
                bigX.push_back(pts[e]->x);
                bigEdges.push_back(e);
            }
        } else {
            const BOX& b = boxes[k];
            coverY.emplace_back(b.y0 - 2.0 * kClear, b.y1 + 2.0 * kClear);
            coverX.emplace_back(b.x0 - 2.0 * kClear, b.x1 + 2.0 * kClear);
        }
    }

    auto merge = [](std::vector<std::pair<double, double>>& v) {
        std::sort(v.begin(), v.end());
        size_t out = 0;

        for (size_t i = 0; i < v.size(); ++i) {
            if (out > 0 && v[i].first <= v[out - 1].second)
                v[out - 1].second = std::max(v[out - 1].second, v[i].second);
            else
                v[out++] = v[i];
        }

        v.resize(out);
    };

    merge(coverY);
    merge(coverX);
    std::sort(bigY.begin(), bigY.end());
    std::sort(bigX.begin(), bigX.end());

    int nby = static_cast<int>(std::lround((all.y1 - all.y0) / tileH));
    int nbx = static_cast<int>(std::lround((all.x1 - all.x0) / tileW));
    double minGap = 10.0 * kClear;

    for (int i = 1; i < nby; ++i) {
        double c;

        if (pickLine(all.y0 + i * tileH, coverY, bigY, all.y0, all.y1, nullptr, c) &&
            (ys.empty() || c > ys.back() + minGap))
            ys.push_back(c);
    }

    // Where the horizontal lines cut the big contours: no vertical line may
    // pass close to such a point, nor cut a big side close to a horizontal line.
    std::vector<double> cutX;

    for (int e : bigEdges) {
        const LAYER_VERTEX* a = pts[e];
        const LAYER_VERTEX* b = pts[next(e, contourOf[e])];
        auto lo = std::upper_bound(ys.begin(), ys.end(), std::min(a->y, b->y));
        auto hi = std::lower_bound(ys.begin(), ys.end(), std::max(a->y, b->y));

        for (auto it = lo; it < hi; ++it)
            cutX.push_back(a->x + (*it - a->y) * (b->x - a->x) / (b->y - a->y));
    }

    std::sort(cutX.begin(), cutX.end());

    auto validX = [&](double d) {
        auto v = std::lower_bound(cutX.begin(), cutX.end(), d);

        if (v != cutX.end() && *v - d <= kClear) return false;
        if (v != cutX.begin() && d - *(v - 1) <= kClear) return false;

        for (int e : bigEdges) {
            const LAYER_VERTEX* a = pts[e];
            const LAYER_VERTEX* b = pts[next(e, contourOf[e])];

            if ((a->x < d) == (b->x < d)) continue;

            double y = a->y + (d - a->x) * (b->y - a->y) / (b->x - a->x);
            auto l = std::lower_bound(ys.begin(), ys.end(), y);

            if (l != ys.end() && *l - y <= kClear) return false;
            if (l != ys.begin() && y - *(l - 1) <= kClear) return false;
        }

        return true;
    };

    // Each vertical line is tested against every big side; with very many of
    // them the region is cut into bands only.
    if (static_cast<double>(bigEdges.size()) * nbx > 5e7) nbx = 1;

    for (int j = 1; j < nbx; ++j) {
        double d;

        if (pickLine(all.x0 + j * tileW, coverX, bigX, all.x0, all.x1, validX, d) &&
            (xs.empty() || d > xs.back() + minGap))
            xs.push_back(d);
    }

    nxs = static_cast<int>(xs.size());
    nys = static_cast<int>(ys.size());
    return true;
}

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

            auto ylo = std::upper_bound(ys.begin(), ys.end(), std::min(a->y, b->y));
            auto yhi = std::lower_bound(ys.begin(), ys.end(), std::max(a->y, b->y));

            for (auto it = ylo; it < yhi; ++it)
                crossings.push_back(
                    {(*it - a->y) / (b->y - a->y), static_cast<int>(it - ys.begin())});

            auto xlo = std::upper_bound(xs.begin(), xs.end(), std::min(a->x, b->x));
            auto xhi = std::lower_bound(xs.begin(), xs.end(), std::max(a->x, b->x));

            for (auto it = xlo; it < xhi; ++it)
                crossings.push_back(
                    {(*it - a->x) / (b->x - a->x), -1 - static_cast<int>(it - xs.begin())});

            std::sort(crossings.begin(), crossings.end(),
                      [](const CROSSING& p, const CROSSING& q) { return p.t < q.t; });

            for (const CROSSING& c : crossings) {
                VP v;

                // The point lies exactly on its line, so that both tiles and
                // the border between them see the same coordinate.
                if (c.line >= 0) {
                    v = newVertex(a->x + c.t * (b->x - a->x), ys[c.line], a->plated);
                    yCuts[c.line].push_back(v);
                } else {
                    int j = -1 - c.line;
                    v = newVertex(xs[j], a->y + c.t * (b->y - a->y), a->plated);
                    xCuts[j].push_back(v);
                }

                double dx = v->x - loop.back()->x, dy = v->y - loop.back()->y;

                if (dx * dx + dy * dy < kClear * kClear) return false;

                loop.push_back(v);
            }

            double dx = b->x - loop.back()->x, dy = b->y - loop.back()->y;

            if (dx * dx + dy * dy < kClear * kClear) return false;
        }
    }

    return true;
}

VP FAST_TESS::corner(int i, int j, char aMark) {
    size_t at = static_cast<size_t>(i) * nxs + j;

    if (!corners[at]) corners[at] = newVertex(xs[j], ys[i], false);

    cornerMarks[at] |= aMark;
    return corners[at];
}

void FAST_TESS::addPiece(VP u, VP v, bool aHorizontal, int aLine) {
    // u before v along the line; the region lies on both sides of the piece.
    if (aHorizontal) {
        int col = colOf(0.5 * (u->x + v->x));
        edges.push_back({aLine * (nxs + 1) + col, v, u});        // tile below: leftwards
        edges.push_back({(aLine + 1) * (nxs + 1) + col, u, v});  // tile above: rightwards
    } else {
        int row = rowOf(0.5 * (u->y + v->y));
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

        if (cuts.size() & 1) return false;

        for (size_t m = 0; m + 1 < cuts.size(); ++m) {
            if (cuts[m + 1]->x - cuts[m]->x <= kClear) return false;
        }

        for (size_t m = 0; m < cuts.size(); m += 2) {
            VP u = cuts[m];
            auto j = std::upper_bound(xs.begin(), xs.end(), u->x) - xs.begin();

            for (; j < nxs && xs[j] < cuts[m + 1]->x; ++j) {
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

        if (cuts.size() & 1) return false;

        for (size_t m = 0; m + 1 < cuts.size(); ++m) {
            if (cuts[m + 1]->y - cuts[m]->y <= kClear) return false;
        }

        for (size_t m = 0; m < cuts.size(); m += 2) {
            VP u = cuts[m];
            auto i = std::upper_bound(ys.begin(), ys.end(), u->y) - ys.begin();

            for (; i < nys && ys[i] < cuts[m + 1]->y; ++i) {
                VP c = corner(static_cast<int>(i), j, 2);
                addPiece(u, c, false, j);
                u = c;
            }

            addPiece(u, cuts[m + 1], false, j);
        }
    }

    // A corner inside the region along one line must be inside along the other.
    for (size_t c = 0; c < corners.size(); ++c) {
        if (corners[c] && cornerMarks[c] != 3) return false;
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
            edges.push_back({tileOf(0.5 * (a->x + b->x), 0.5 * (a->y + b->y)), a, b});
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

    smallStart.assign(ntiles + 1, 0);
    std::vector<int> tileOfSmall(nc, -1);

    for (int k = 0; k < nc; ++k) {
        if (big[k]) continue;

        tileOfSmall[k] = tileOf(pts[cstart[k]]->x, pts[cstart[k]]->y);
        ++smallStart[tileOfSmall[k] + 1];
    }

    for (int t = 0; t < ntiles; ++t) smallStart[t + 1] += smallStart[t];

    smallList.resize(smallStart[ntiles]);
    std::vector<int> fill(smallStart.begin(), smallStart.end() - 1);

    for (int k = 0; k < nc; ++k) {
        if (tileOfSmall[k] >= 0) smallList[fill[tileOfSmall[k]]++] = k;
    }

    return true;
}

bool FAST_TESS::tessellateTile(GLUtesselator* aTess, int aTile, std::vector<char>& aUsed,
                               std::vector<TRI>& aOut) {
    int eb = edgeStart[aTile], ee = edgeStart[aTile + 1];
    int sb = smallStart[aTile], se = smallStart[aTile + 1];

    if (eb == ee && sb == se) return true;

    TILE_SINK sink;
    sink.out = &aOut;
    std::vector<VP> loop;

    gluTessBeginPolygon(aTess, &sink);

    // The tile's sides (pieces of big contours and of the cut lines) joined
    // into closed loops; where a vertex starts two sides either choice gives
    // the same winding.
    for (int i = eb; i < ee; ++i) {
        if (aUsed[i]) continue;

        VP first = edges[i].from;
        int cur = i;
        loop.clear();

        while (true) {
            aUsed[cur] = 1;
            loop.push_back(edges[cur].from);
            VP to = edges[cur].to;

            if (to == first) break;

            auto it = std::lower_bound(edges.begin() + eb, edges.begin() + ee, to,
                                       [](const TILE_EDGE& e, VP v) { return e.from->id < v->id; });
            int found = -1;

            for (; it != edges.begin() + ee && it->from == to; ++it) {
                int at = static_cast<int>(it - edges.begin());

                if (!aUsed[at]) {
                    found = at;
                    break;
                }
            }

            if (found < 0 || static_cast<int>(loop.size()) > ee - eb) {
                sink.failed = true;
                break;
            }

            cur = found;
        }

        if (sink.failed) break;

        gluTessBeginContour(aTess);

        for (VP v : loop) pushVertex(aTess, v);

        gluTessEndContour(aTess);
    }

    if (!sink.failed) {
        for (int s = sb; s < se; ++s) {
            int k = smallList[s];
            gluTessBeginContour(aTess);

            for (int e = cstart[k]; e < cstart[k + 1]; ++e) pushVertex(aTess, pts[e]);

            gluTessEndContour(aTess);
        }
    }

    gluTessEndPolygon(aTess);
    return !sink.failed;
}

bool FAST_TESS::tessellateTiles() {
    int ntiles = (nxs + 1) * (nys + 1);
    tileTris.resize(ntiles);
    std::vector<char> used(edges.size(), 0);
    std::atomic<int> nextTile{0};
    std::atomic<bool> failed{false};

    auto work = [&]() {
        TILE_TESS tess;

        if (!tess.Get()) {
            failed = true;
            return;
        }

        while (!failed) {
            int t = nextTile++;

            if (t >= ntiles) break;

            try {
                if (!tessellateTile(tess.Get(), t, used, tileTris[t])) failed = true;
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
    };

    // Tiles are independent: a few threads share them out. Each tile's
    // triangles are kept apart and joined in tile order, so the result does not
    // depend on the threads.
    unsigned hw = std::thread::hardware_concurrency();
    int nthreads = std::min(tileThreads.load(), static_cast<int>(hw == 0 ? 1 : hw));
    nthreads = std::min(nthreads, std::max(1, ntiles / 16));
    std::vector<std::thread> pool;

    try {
        for (int i = 1; i < nthreads; ++i) pool.emplace_back(work);
    } catch (const std::exception&) {
        // Fewer threads than hoped: the remaining ones do the work.
    }

    work();

    for (std::thread& th : pool) th.join();

    return !failed;
}

}  // namespace

void VRML_LAYER::SetTessellationMode(TESS_MODE aMode) {
    tessMode = aMode;
}

TESS_MODE VRML_LAYER::GetTessellationMode() {
    return static_cast<TESS_MODE>(tessMode.load());
}

void VRML_LAYER::SetFastPathThreads(int aThreads) {
    tileThreads = std::max(1, std::min(aThreads, 64));
}

void VRML_LAYER::SetFastPath(int aMinContours, int aTileVertices) {
    fastMinContours = aMinContours;
    fastTileVertices = aTileVertices > 0 ? aTileVertices : FAST_PATH_TILE_VERTICES;
}

bool VRML_LAYER::tesselateFast() {
    try {
        FAST_TESS fast(nextVertexId, fastTileVertices);
        fast.pts.reserve(vertices.size());
        fast.cstart.reserve(contours.size() + 1);
        fast.hole.reserve(contours.size());

        for (size_t i = 0; i < contours.size(); ++i) {
            const std::vector<int>& contour = contours[i];

            if (contour.size() < 3) continue;

            // A contour of zero area is left to GLU.
            if (contourAreas[i] == 0.0) return false;

            fast.cstart.push_back(static_cast<int>(fast.pts.size()));
            fast.hole.push_back(contourAreas[i] > 0.0);

            for (int id : contour) fast.pts.push_back(&vertices[id]);
        }

        fast.cstart.push_back(static_cast<int>(fast.pts.size()));

        if (!fast.Run()) return false;

        // Results are built in the layer's own members only from here on;
        // any failure below leaves them to DropResults.
        extraVertices = std::move(fast.extra);
        nextExtraId = nextVertexId + static_cast<int>(extraVertices.size());

        auto number = [&](LAYER_VERTEX* v) {
            if (v->outIndex < 0) {
                ordmap.push_back(v->id);
                v->outIndex = nextOutIndex++;
            }

            return v->outIndex;
        };

        ordmap.reserve(fast.pts.size() + extraVertices.size());
        int nc = static_cast<int>(fast.hole.size());

        for (int k = 0; k < nc; ++k) {
            auto loop = std::make_unique<std::vector<int>>();

            if (fast.big[k]) {
                for (LAYER_VERTEX* v : fast.refined[k]) loop->push_back(number(v));
            } else {
                for (int e = fast.cstart[k]; e < fast.cstart[k + 1]; ++e)
                    loop->push_back(number(fast.pts[e]));
            }

            outlines.push_back(std::move(loop));
            outlineSolid.push_back(!fast.hole[k]);
        }

        size_t total = 0;

        for (const auto& tile : fast.tileTris) total += tile.size();

        triangleList.reserve(total);

        for (auto& tile : fast.tileTris) {
            for (const TRI& t : tile) {
                number(t.a);
                number(t.b);
                number(t.c);
                // The same degeneracy rule as the three passes.
                addTriplet(t.a, t.b, t.c);
            }

            std::vector<TRI>().swap(tile);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }

    usedFastPath = true;
    return true;
}
