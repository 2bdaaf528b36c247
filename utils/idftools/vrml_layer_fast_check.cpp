// The proof that the contours of a large layer are separate: no two sides touch
// or come closer than CLEAR (contours that do are listed for the local repair),
// no solid lies in another, and every hole lies in exactly one solid and in no
// other hole (a hole in another hole, or outside every solid, changes nothing and
// is left out). The boundary of the region is then the contours themselves.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#include "vrml_layer_fast.h"

namespace vrml_layer_detail {

namespace {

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

// The segments cross or come closer than CLEAR.
bool segmentsClose(const LAYER_VERTEX* a1, const LAYER_VERTEX* b1, const LAYER_VERTEX* a2,
                   const LAYER_VERTEX* b2) {
    // Most pairs sharing a grid cell are apart by their boxes already.
    if (std::min(a1->x, b1->x) > std::max(a2->x, b2->x) + CLEAR ||
        std::min(a2->x, b2->x) > std::max(a1->x, b1->x) + CLEAR ||
        std::min(a1->y, b1->y) > std::max(a2->y, b2->y) + CLEAR ||
        std::min(a2->y, b2->y) > std::max(a1->y, b1->y) + CLEAR)
        return false;

    if (opposite(orient(a1, b1, a2), orient(a1, b1, b2)) &&
        opposite(orient(a2, b2, a1), orient(a2, b2, b1)))
        return true;

    const double c2 = CLEAR * CLEAR;
    return pointSegDist2(a1, a2, b2) < c2 || pointSegDist2(b1, a2, b2) < c2 ||
           pointSegDist2(a2, a1, b1) < c2 || pointSegDist2(b2, a1, b1) < c2;
}

// Sides e1 -> n1 and e2 -> n2 of one contour are neighbours sharing a vertex;
// true when they fold back along each other.
bool foldsBack(const std::vector<VP>& pts, int e1, int n1, int e2, int n2) {
    int shared = (n1 == e2) ? e2 : e1;
    const LAYER_VERTEX* v = pts[shared];
    const LAYER_VERTEX* p = pts[shared == e2 ? e1 : e2];
    const LAYER_VERTEX* q = pts[shared == e2 ? n2 : n1];
    double cross = orient(p, v, q);
    double dot = (p->x - v->x) * (q->x - v->x) + (p->y - v->y) * (q->y - v->y);
    return dot > 0.0 && std::fabs(cross) <= 1e-9 * dot;
}

// What the edge a-b adds to the winding number about p, by an upward ray: +1 or -1 where the
// ray crosses it, else 0.
int rayCrossing(const LAYER_VERTEX* a, const LAYER_VERTEX* b, double px, double py) {
    if ((a->x <= px) == (b->x <= px)) return 0;

    double y = a->y + (px - a->x) * (b->y - a->y) / (b->x - a->x);

    if (y > py) return (b->x < a->x) ? 1 : -1;

    return 0;
}

// Winding number of the contour pts[first .. last) about p, by an upward ray.
int windingAbout(const std::vector<VP>& pts, int first, int last, double px, double py) {
    int w = 0;

    for (int i = first; i < last; ++i)
        w += rayCrossing(pts[i], pts[i + 1 < last ? i + 1 : first], px, py);

    return w;
}

// The sides of a large layer in aGrid's cells, as BUCKETS::Build lists them (each cell's
// sides in side order), found on the threads: the cells counted and filled by atomic
// steps, each cell's list then put back in side order. False when a thread could not
// work; bad_alloc when memory ran out.
template <typename COVER>
bool buildOnThreads(GRID& aGrid, int aItems, int aThreads, COVER&& aCover) {
    constexpr int CHUNK = 16384;
    const int chunks = (aItems + CHUNK - 1) / CHUNK;

    if (aThreads <= 1 || chunks < 2) {
        aGrid.Build(aItems, aCover);
        return true;
    }

    const size_t cells = aGrid.Cells();
    std::vector<int>& start = aGrid.start;
    std::vector<int>& items = aGrid.items;
    start.assign(cells + 1, 0);
    auto share = [&](int aCount, const std::function<void(int)>& aWork) {
        return ShareOut(aThreads, aCount, 1, [&]() -> std::function<bool(int)> {
            return [&](int aItem) {
                aWork(aItem);
                return true;
            };
        });
    };
    auto itemsOf = [&](int aChunk, int& aFirst, int& aLast) {
        aFirst = aChunk * CHUNK;
        aLast = std::min(aItems, aFirst + CHUNK);
    };

    if (!share(chunks, [&](int aChunk) {
            int first, last;
            itemsOf(aChunk, first, last);

            for (int i = first; i < last; ++i)
                aCover(i,
                       [&](size_t b) { __atomic_fetch_add(&start[b + 1], 1, __ATOMIC_RELAXED); });
        }))
        return false;

    for (size_t b = 0; b < cells; ++b) start[b + 1] += start[b];

    items.resize(static_cast<size_t>(start[cells]));
    std::vector<int> fill(start.begin(), start.end() - 1);

    if (!share(chunks, [&](int aChunk) {
            int first, last;
            itemsOf(aChunk, first, last);

            for (int i = first; i < last; ++i) {
                aCover(i, [&](size_t b) {
                    items[static_cast<size_t>(__atomic_fetch_add(&fill[b], 1, __ATOMIC_RELAXED))] =
                        i;
                });
            }
        }))
        return false;

    // The threads filled each cell in any order; a cell holds a few sides.
    constexpr size_t CELL_CHUNK = 65536;
    const int cellChunks = static_cast<int>((cells + CELL_CHUNK - 1) / CELL_CHUNK);
    return share(cellChunks, [&](int aChunk) {
        const size_t end = std::min(cells, (aChunk + 1) * CELL_CHUNK);

        for (size_t b = aChunk * CELL_CHUNK; b < end; ++b)
            std::sort(items.begin() + start[b], items.begin() + start[b + 1]);
    });
}

}  // namespace

void GRID::Setup(const BOX& aBox, double aCells) {
    double w = std::max(aBox.x1 - aBox.x0, 1e-9);
    double h = std::max(aBox.y1 - aBox.y0, 1e-9);
    double s = std::sqrt(w * h / std::max(1.0, aCells));
    const double most = MAX_CELLS_PER_AXIS;
    Setup(aBox, static_cast<int>(std::min(most, std::max(1.0, std::ceil(w / s)))),
          static_cast<int>(std::min(most, std::max(1.0, std::ceil(h / s)))));
}

void GRID::Setup(const BOX& aBox, int aNx, int aNy) {
    nx = std::max(1, aNx);
    ny = std::max(1, aNy);
    x0 = aBox.x0;
    y0 = aBox.y0;
    cw = std::max(aBox.x1 - aBox.x0, 1e-9) / nx;
    ch = std::max(aBox.y1 - aBox.y0, 1e-9) / ny;
}

bool FAST_TESS::measure() {
    nc = static_cast<int>(hole.size());

    if (nc == 0) return fail("no contours are left");

    boxes.resize(nc);
    contourOf.resize(pts.size());
    // The contours in chunks on the threads, each chunk's box of them apart, joined
    // after.
    constexpr int CHUNK = 1024;
    const int chunks = (nc + CHUNK - 1) / CHUNK;
    std::vector<BOX> chunkBox(static_cast<size_t>(chunks));
    std::atomic<bool> tooShort{false};
    auto measureChunk = [&](int aChunk) {
        const int last = std::min(nc, (aChunk + 1) * CHUNK);
        BOX& box = chunkBox[static_cast<size_t>(aChunk)];
        const int e0 = cstart[aChunk * CHUNK];
        box = {pts[e0]->x, pts[e0]->y, pts[e0]->x, pts[e0]->y};

        for (int k = aChunk * CHUNK; k < last; ++k) {
            BOX b = {pts[cstart[k]]->x, pts[cstart[k]]->y, pts[cstart[k]]->x, pts[cstart[k]]->y};
            // The loops of a repair end where GLU put its intersection points: their
            // sides may be as short as the distance at which two points are one.
            const double shortest2 = resolved[k] ? snap2 : CLEAR * CLEAR;

            for (int e = cstart[k]; e < cstart[k + 1]; ++e) {
                const LAYER_VERTEX* a = pts[e];
                const LAYER_VERTEX* c = pts[next(e, k)];
                double dx = c->x - a->x, dy = c->y - a->y;

                // Too short a side: its faces could be dropped as degenerate.
                if (dx * dx + dy * dy < shortest2) {
                    tooShort = true;
                    return false;
                }

                b.x0 = std::min(b.x0, a->x);
                b.y0 = std::min(b.y0, a->y);
                b.x1 = std::max(b.x1, a->x);
                b.y1 = std::max(b.y1, a->y);
                contourOf[e] = k;
            }

            boxes[k] = b;
            box.x0 = std::min(box.x0, b.x0);
            box.y0 = std::min(box.y0, b.y0);
            box.x1 = std::max(box.x1, b.x1);
            box.y1 = std::max(box.y1, b.y1);
        }

        return true;
    };

    if (!ShareOut(threads, chunks, 8, [&]() -> std::function<bool(int)> { return measureChunk; }) ||
        tooShort)
        return fail(tooShort ? "a contour has a side shorter than 1e-4" : "out of memory");

    all = chunkBox[0];

    for (const BOX& b : chunkBox) {
        all.x0 = std::min(all.x0, b.x0);
        all.y0 = std::min(all.y0, b.y0);
        all.x1 = std::max(all.x1, b.x1);
        all.y1 = std::max(all.y1, b.y1);
    }

    double w = all.x1 - all.x0, h = all.y1 - all.y0;

    if (!(w > CLEAR) || !(h > CLEAR) || !std::isfinite(w) || !std::isfinite(h))
        return fail("the layer is too small or too large to be cut into tiles");

    const double most = MAX_CELLS_PER_AXIS;
    double tiles = std::max(1.0, static_cast<double>(pts.size()) / tileVertices);
    double nbx = std::min(most, std::max(1.0, std::round(std::sqrt(tiles * w / h))));
    double nby = std::min(most, std::max(1.0, std::round(tiles / nbx)));
    tileW = w / nbx;
    tileH = h / nby;
    big.resize(nc);

    for (int k = 0; k < nc; ++k) {
        const BOX& b = boxes[k];
        big[k] = (b.x1 - b.x0 > tileW * BIG_FRACTION) || (b.y1 - b.y0 > tileH * BIG_FRACTION);
    }

    return true;
}

bool FAST_TESS::findContacts() {
    GRID grid;
    BOX area = {all.x0 - CLEAR, all.y0 - CLEAR, all.x1 + CLEAR, all.y1 + CLEAR};
    grid.Setup(area, static_cast<double>(pts.size()) / 2.0);

    int ne = static_cast<int>(pts.size());

    if (!buildOnThreads(grid, ne, threads, [&](int e, auto&& emit) {
            grid.CoverSegment(pts[e], pts[next(e, contourOf[e])], emit);
        }))
        return fail("out of memory");

    size_t cells = grid.Cells();
    // Cells in runs of whole rows, each run's contacts apart, joined in run
    // order. About this many cells a run: enough work to be worth handing to a
    // thread, few enough runs per thread to share them out evenly.
    constexpr int CELLS_PER_RUN = 16384;
    const int rowsPerRun = std::max(1, CELLS_PER_RUN / grid.nx);
    const int runs = (grid.ny + rowsPerRun - 1) / rowsPerRun;
    auto cellsOf = [&](int aRun, size_t& aFirst, size_t& aLast) {
        aFirst = static_cast<size_t>(aRun) * rowsPerRun * grid.nx;
        aLast = std::min(cells, aFirst + static_cast<size_t>(rowsPerRun) * grid.nx);
    };

    // The work is counted before any pair is tested, so that whether a layer is
    // too crowded does not depend on the threads. A cell crowded with sides (a
    // dense patch on a large board) is counted, and tested, on a finer grid of
    // its own.
    std::vector<long long> work(runs, 0);

    auto countRun = [&](int aRun) {
        size_t first, last;
        cellsOf(aRun, first, last);
        GRID fine;

        for (size_t cell = first; cell < last; ++cell) {
            long long c = grid.End(cell) - grid.Begin(cell);

            if (c <= CROWDED_CELL) {
                work[aRun] += c * (c + 1) / 2;
                continue;
            }

            fineGrid(grid, cell, fine);

            for (size_t f = 0; f < fine.Cells(); ++f) {
                long long n = fine.End(f) - fine.Begin(f);
                work[aRun] += n * (n + 1) / 2;
            }
        }

        return true;
    };

    if (!ShareOut(threads, runs, 4, [&]() -> std::function<bool(int)> { return countRun; }))
        return fail("out of memory");

    long long total = 0;

    for (long long w : work) total += w;

    if (total > WORK_PER_VERTEX * ne + 1000000)
        return fail("contours are crowded too closely to be checked");

    std::vector<std::vector<std::pair<int, int>>> found(runs);

    auto testRun = [&](int aRun) {
        size_t first, last;
        cellsOf(aRun, first, last);
        contactsInCells(grid, first, last, found[aRun]);
        return true;
    };

    if (!ShareOut(threads, runs, 4, [&]() -> std::function<bool(int)> { return testRun; }))
        return fail("out of memory");

    contacts.clear();

    for (const auto& run : found) contacts.insert(contacts.end(), run.begin(), run.end());

    std::sort(contacts.begin(), contacts.end());
    contacts.erase(std::unique(contacts.begin(), contacts.end()), contacts.end());
    return true;
}

// The sides of a crowded cell of aGrid on a grid of about two of them a cell over
// the cell alone (a side beyond it falls in the border cells).
void FAST_TESS::fineGrid(const GRID& aGrid, size_t aCell, GRID& aFine) const {
    const int c = aGrid.End(aCell) - aGrid.Begin(aCell);
    const int col = static_cast<int>(aCell % aGrid.nx);
    const int row = static_cast<int>(aCell / aGrid.nx);
    const BOX box = {aGrid.x0 + col * aGrid.cw, aGrid.y0 + row * aGrid.ch,
                     aGrid.x0 + (col + 1) * aGrid.cw, aGrid.y0 + (row + 1) * aGrid.ch};
    const int k = std::min(MAX_CELLS_PER_AXIS / 4,
                           std::max(2, static_cast<int>(std::ceil(std::sqrt(c / 2.0)))));
    aFine.Setup(box, k, k);
    aFine.Build(c, [&](int i, auto&& emit) {
        int e = aGrid.items[aGrid.Begin(aCell) + i];
        aFine.CoverSegment(pts[e], pts[next(e, contourOf[e])], emit);
    });

    // The fine grid lists positions in the cell's list; they become sides.
    for (int& item : aFine.items) item = aGrid.items[aGrid.Begin(aCell) + item];
}

// The pairs of contours whose sides in the cells aFirst .. aLast touch or come
// too close, into aOut (one thread's run of cells).
void FAST_TESS::contactsInCells(const GRID& aGrid, size_t aFirst, size_t aLast,
                                std::vector<std::pair<int, int>>& aOut) const {
    auto touch = [&aOut](int k1, int k2) {
        std::pair<int, int> p(std::min(k1, k2), std::max(k1, k2));

        if (aOut.empty() || aOut.back() != p) aOut.push_back(p);
    };
    GRID fine;

    for (size_t cell = aFirst; cell < aLast; ++cell) {
        if (aGrid.End(cell) - aGrid.Begin(cell) > CROWDED_CELL) {
            fineGrid(aGrid, cell, fine);

            for (size_t f = 0; f < fine.Cells(); ++f) contactsInCell(fine, f, touch);
        } else {
            contactsInCell(aGrid, cell, touch);
        }
    }
}

template <typename TOUCH>
void FAST_TESS::contactsInCell(const GRID& aGrid, size_t aCell, TOUCH&& aTouch) const {
    for (int i = aGrid.Begin(aCell); i < aGrid.End(aCell); ++i) {
        int e1 = aGrid.items[i];
        int k1 = contourOf[e1];
        int n1 = next(e1, k1);

        for (int j = i + 1; j < aGrid.End(aCell); ++j) {
            int e2 = aGrid.items[j];
            int k2 = contourOf[e2];
            int n2 = next(e2, k2);

            if (k1 == k2 && (n1 == e2 || n2 == e1)) {
                if (foldsBack(pts, e1, n1, e2, n2)) aTouch(k1, k1);

                continue;
            }

            if (segmentsClose(pts[e1], pts[n1], pts[e2], pts[n2])) aTouch(k1, k2);
        }
    }
}

void FAST_TESS::chooseProbes() {
    // A repaired loop may pass through a point it shares with another loop of its
    // repair; the nesting is tested at a vertex of its own. Uses are marked by vertex
    // number (every vertex here is numbered below extra.nextId), bit 1 for a first use and
    // bit 2 for any later one, on the threads.
    std::vector<unsigned char> uses(static_cast<size_t>(std::max(0, extra.nextId)), 0);
    std::atomic<bool> numbered{true};
    constexpr int CHUNK = 1024;
    const int chunks = (nc + CHUNK - 1) / CHUNK;
    auto inChunks = [&](const std::function<void(int)>& aContour) {
        auto work = [&](int aChunk) {
            const int last = std::min(nc, (aChunk + 1) * CHUNK);

            for (int k = aChunk * CHUNK; k < last; ++k) aContour(k);

            return true;
        };

        if (!ShareOut(threads, chunks, 8, [&]() -> std::function<bool(int)> { return work; }))
            throw std::bad_alloc();
    };

    inChunks([&](int k) {
        if (!resolved[k]) return;

        for (int e = cstart[k]; e < cstart[k + 1] && numbered; ++e) {
            const int id = pts[e]->id;

            if (id < 0 || id >= extra.nextId) {
                numbered = false;
                return;
            }

            if (__atomic_fetch_or(&uses[static_cast<size_t>(id)], 1, __ATOMIC_RELAXED) & 1)
                __atomic_fetch_or(&uses[static_cast<size_t>(id)], 2, __ATOMIC_RELAXED);
        }
    });

    std::vector<VP> shared;

    // Vertices numbered otherwise are found by their address.
    if (!numbered) {
        for (int k = 0; k < nc; ++k) {
            if (resolved[k])
                shared.insert(shared.end(), pts.begin() + cstart[k], pts.begin() + cstart[k + 1]);
        }

        std::sort(shared.begin(), shared.end());
    }

    auto once = [&](VP v) {
        if (numbered) return uses[static_cast<size_t>(v->id)] == 1;

        auto range = std::equal_range(shared.begin(), shared.end(), v);
        return range.second - range.first == 1;
    };

    probe.resize(nc);
    inChunks([&](int k) {
        probe[k] = cstart[k];

        if (!resolved[k]) return;

        for (int e = cstart[k]; e < cstart[k + 1]; ++e) {
            if (once(pts[e])) {
                probe[k] = e;
                break;
            }
        }
    });
}

// What the nesting test looks in: the big contours' sides in buckets by x (for
// an upward ray), and grids of the big and of the small contours' boxes, so that
// a board with many big ones (slots) does not test every contour against each.
struct FAST_TESS::NEST_WORK {
    std::vector<int> bigs;
    std::vector<int> smalls;
    std::vector<GRID> index;  // per big contour
    GRID bigGrid;
    GRID grid;
};

bool FAST_TESS::checkNesting() {
    // The reference merges the solids first and cuts the holes out of that:
    // its boundary is the contours themselves when no solid lies in another
    // solid, and every hole lies in exactly one solid and in no other hole.
    NEST_WORK work;
    indexNesting(work);
    const long long budget = WORK_PER_VERTEX * static_cast<long long>(pts.size()) + 1000000;
    // Each contour's windings and the work they took, in chunks on the threads; a chunk
    // stops where its own work runs over the whole budget. The answers are then read in
    // contour order, so that the first fault met, and whether the layer is too crowded,
    // do not depend on the threads.
    struct NESTING {
        int inSolids;
        int inHoles;
        long long spent;
    };
    std::vector<NESTING> nesting(static_cast<size_t>(nc));
    constexpr int CHUNK = 1024;
    const int chunks = (nc + CHUNK - 1) / CHUNK;
    auto nestChunk = [&](int aChunk) {
        const int last = std::min(nc, (aChunk + 1) * CHUNK);
        long long spent = 0;

        for (int k = aChunk * CHUNK; k < last; ++k) {
            NESTING& n = nesting[static_cast<size_t>(k)];
            n.inSolids = 0;
            n.inHoles = 0;
            const long long before = spent;

            if (!windingsAbout(work, k, n.inSolids, n.inHoles, spent, budget)) {
                // Over the budget, whatever the other chunks took.
                n.spent = budget + 1;
                break;
            }

            n.spent = spent - before;
        }

        return true;
    };

    if (!ShareOut(threads, chunks, 8, [&]() -> std::function<bool(int)> { return nestChunk; }))
        return fail("out of memory");

    std::vector<char> keep(nc, 1);
    bool dropped = false;
    long long left = budget;

    for (int k = 0; k < nc; ++k) {
        const int inSolids = nesting[static_cast<size_t>(k)].inSolids;
        const int inHoles = nesting[static_cast<size_t>(k)].inHoles;
        left -= nesting[static_cast<size_t>(k)].spent;

        if (left < 0) return fail("contours are crowded too closely to be checked");

        if (!holeEntity[k]) {
            if (inSolids != 0 || inHoles != 0)
                return fail("a solid contour lies inside another contour");
        } else if (inSolids < 0 || inSolids > 1) {
            return fail("solid contours lie inside each other");
        } else if (inSolids == 0 || inHoles != 0) {
            // Wholly inside another hole, or outside every solid: it takes
            // nothing away.
            keep[k] = 0;
            dropped = true;
        }
    }

    if (dropped) {
        compact(keep);
        return measure();
    }

    return true;
}

// Sorts the contours into big and small and builds the indexes over them.
void FAST_TESS::indexNesting(NEST_WORK& aWork) const {
    for (int k = 0; k < nc; ++k) (big[k] ? aWork.bigs : aWork.smalls).push_back(k);

    const std::vector<int>& bigs = aWork.bigs;
    const std::vector<int>& smalls = aWork.smalls;
    aWork.index.resize(bigs.size());

    for (size_t b = 0; b < bigs.size(); ++b) {
        int k = bigs[b];
        GRID& bk = aWork.index[b];
        int m = cstart[k + 1] - cstart[k];
        bk.Setup(boxes[k], std::max(1, m / 4), 1);
        bk.Build(m, [&](int i, auto&& emit) {
            int e = cstart[k] + i;
            const LAYER_VERTEX* a = pts[e];
            const LAYER_VERTEX* c = pts[next(e, k)];
            bk.CoverBox({std::min(a->x, c->x), 0.0, std::max(a->x, c->x), 0.0}, emit);
        });
    }

    GRID& bigGrid = aWork.bigGrid;
    bigGrid.Setup(all, 4.0 * static_cast<double>(bigs.size()));
    bigGrid.Build(static_cast<int>(bigs.size()),
                  [&](int i, auto&& emit) { bigGrid.CoverBox(boxes[bigs[i]], emit); });

    GRID& grid = aWork.grid;
    grid.Setup(all, static_cast<double>(smalls.size()));
    grid.Build(static_cast<int>(smalls.size()),
               [&](int i, auto&& emit) { grid.CoverBox(boxes[smalls[i]], emit); });
}

// Winding number of big contour aWork.bigs[b] about (px, py), from the sides in
// the point's bucket; what it looked at is added to aSpent.
int FAST_TESS::windingAboutBig(const NEST_WORK& aWork, size_t b, double px, double py,
                               long long& aSpent) const {
    int k = aWork.bigs[b];
    const GRID& bk = aWork.index[b];
    size_t q = static_cast<size_t>(bk.Col(px));
    int w = 0;
    aSpent += bk.End(q) - bk.Begin(q);

    for (int i = bk.Begin(q); i < bk.End(q); ++i) {
        int e = cstart[k] + bk.items[i];
        w += rayCrossing(pts[e], pts[next(e, k)], px, py);
    }

    return w;
}

// How many solids and holes of other entities contour k's probe lies in, the work it
// takes added to aSpent; false, and the rest left, when aSpent runs over aBudget.
bool FAST_TESS::windingsAbout(const NEST_WORK& aWork, int k, int& aInSolids, int& aInHoles,
                              long long& aSpent, long long aBudget) const {
    double px = pts[probe[k]]->x;
    double py = pts[probe[k]]->y;

    // The loops of one repair are one shape and are not tested against
    // each other; a hole loop counts -1 about a point inside it.
    auto add = [&](int d, int w) {
        if (holeEntity[d])
            aInHoles -= w;
        else
            aInSolids += w;
    };

    const GRID& bigGrid = aWork.bigGrid;
    size_t bigCell = bigGrid.Cell(px, py);

    for (int i = bigGrid.Begin(bigCell); i < bigGrid.End(bigCell); ++i) {
        size_t b = static_cast<size_t>(bigGrid.items[i]);
        int d = aWork.bigs[b];

        if (entity[d] != entity[k] && boxes[d].Contains(px, py))
            add(d, windingAboutBig(aWork, b, px, py, aSpent));
    }

    const GRID& grid = aWork.grid;
    size_t cell = grid.Cell(px, py);

    for (int i = grid.Begin(cell); i < grid.End(cell); ++i) {
        int d = aWork.smalls[grid.items[i]];

        if (entity[d] != entity[k] && boxes[d].Contains(px, py)) {
            aSpent += cstart[d + 1] - cstart[d];

            if (aSpent > aBudget) return false;

            add(d, windingAbout(pts, cstart[d], cstart[d + 1], px, py));
        }
    }

    return aSpent <= aBudget;
}

}  // namespace vrml_layer_detail
