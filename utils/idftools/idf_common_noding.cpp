// Cuts a pool of lines, arcs and circles where they cross or touch, found through a grid of
// cells about one segment wide; arcs are cut into arcs of the same circle.
#include "idf_common_noding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "plane_geometry.h"

namespace {

using POOL = std::list<std::unique_ptr<IDF_EDGE>>;

constexpr double SNAP = IDF3::SNAP_DIST;
constexpr double TURN = 2.0 * M_PI;
// A cut this near a segment's end is made at the end: pieces shorter than about the snap
// would be drawn at random angles once their ends are snapped.
constexpr double END_REACH = 2.0 * SNAP;
// Cells past this many cell widths from the origin are not filed; such a segment is not cut.
constexpr double MAX_CELL = 1e15;
// The grid is made coarser while the segments would be filed more often than this per segment.
constexpr std::size_t MAX_FILINGS_PER_SEGMENT = 6;

double Dist(const IDF_COORD& aA, const IDF_COORD& aB) {
    return std::hypot(aA.x - aB.x, aA.y - aB.y);
}

// A pool segment as the noding sees it.
struct SHAPE {
    POOL::iterator entry;
    bool curved = false;
    bool circle = false;
    IDF_COORD a, b;  // ends; unused for a circle
    IDF_COORD c;     // centre
    double r = 0.0;
    double a0 = 0.0;  // start direction, radians
    double sw = 0.0;  // sweep, radians, signed; a full turn for a circle
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    bool filed = false;
};

struct CUT {
    double t;  // along the segment, 0 to 1
    IDF_COORD p;
    bool exact;  // an end of another segment, kept as it is
};

// The box of a shape: its ends and, for an arc, the extreme points of its circle that it
// passes; a circle's whole.
void SetBox(SHAPE& aShape) {
    SHAPE& s = aShape;

    if (s.curved) {
        s.minX = s.c.x - s.r;
        s.maxX = s.c.x + s.r;
        s.minY = s.c.y - s.r;
        s.maxY = s.c.y + s.r;

        if (!s.circle) {
            // The ends, and the circle's extreme points the arc passes.
            s.minX = std::min(s.a.x, s.b.x);
            s.maxX = std::max(s.a.x, s.b.x);
            s.minY = std::min(s.a.y, s.b.y);
            s.maxY = std::max(s.a.y, s.b.y);

            for (int q = 0; q < 4; ++q) {
                double angle = q * M_PI / 2.0;
                double delta = std::fmod((s.sw > 0.0 ? angle - s.a0 : s.a0 - angle), TURN);

                if (delta < 0.0) delta += TURN;

                if (delta > std::fabs(s.sw)) continue;

                const plane::POINT p = plane::PointOnCircle(s.c.x, s.c.y, s.r, angle);
                double x = p.x;
                double y = p.y;
                s.minX = std::min(s.minX, x);
                s.maxX = std::max(s.maxX, x);
                s.minY = std::min(s.minY, y);
                s.maxY = std::max(s.maxY, y);
            }
        }
    } else {
        s.minX = std::min(s.a.x, s.b.x);
        s.maxX = std::max(s.a.x, s.b.x);
        s.minY = std::min(s.a.y, s.b.y);
        s.maxY = std::max(s.a.y, s.b.y);
    }
}

SHAPE ShapeOf(POOL::iterator aEntry) {
    const IDF_EDGE& edge = **aEntry;
    SHAPE s;
    s.entry = aEntry;

    if (edge.IsFullCircle()) {
        s.curved = s.circle = true;
        s.c = edge.start;
        s.r = edge.radius;
        s.a0 = 0.0;
        s.sw = TURN;
    } else if (!edge.IsStraight()) {
        s.curved = true;
        s.c = edge.centre;
        s.r = edge.radius;
        s.a = edge.start;
        s.b = edge.end;
        s.a0 = std::atan2(edge.start.y - edge.centre.y, edge.start.x - edge.centre.x);
        s.sw = plane::DegreesToRadians(edge.sweep);
    } else {
        s.a = edge.start;
        s.b = edge.end;
    }

    // Grown by the snap, so that shapes that nearly touch are paired too.
    SetBox(s);
    s.minX -= SNAP;
    s.minY -= SNAP;
    s.maxX += SNAP;
    s.maxY += SNAP;
    s.filed = std::isfinite(s.minX) && std::isfinite(s.minY) && std::isfinite(s.maxX) &&
              std::isfinite(s.maxY) && (!s.curved || s.r > 0.0);
    return s;
}

class NODER {
public:
    NODER(POOL& aPool, std::size_t aLimit) : limit(aLimit) {
        for (auto it = aPool.begin(); it != aPool.end(); ++it) shapes.push_back(ShapeOf(it));

        cuts.resize(shapes.size());
    }

    // Finds the cuts of every pair of segments that come near each other.
    void FindCuts();
    std::size_t Pieces() const;
    std::size_t Crossings() const { return crossings; }
    // Replaces each cut segment in aPool by its pieces.
    void Cut(POOL& aPool, IDF3::NODING& aNoding);

private:
    struct FILING {
        std::int64_t cx, cy;
        std::uint32_t shape;

        bool operator<(const FILING& aOther) const {
            return cx != aOther.cx ? cx < aOther.cx
                                   : (cy != aOther.cy ? cy < aOther.cy : shape < aOther.shape);
        }
    };

    bool cellRange(const SHAPE& aShape, double aCell, std::int64_t& aX0, std::int64_t& aY0,
                   std::int64_t& aX1, std::int64_t& aY1) const;
    bool gridCell(double& aCell) const;
    std::vector<FILING> filings(double aCell) const;
    void pairInCells(const std::vector<FILING>& aFilings, double aCell);
    void pair(std::size_t aE, std::size_t aF);
    // aT along aShape for aP, which lies on it; false when it lies beyond its ends.
    bool along(const SHAPE& aShape, const IDF_COORD& aP, double& aT) const;
    // An end of aShape within END_REACH of aP, into aEnd.
    bool nearEnd(std::size_t aShape, const IDF_COORD& aP, IDF_COORD& aEnd) const;
    void addCut(std::size_t aShape, const IDF_COORD& aP, double aT, bool aExact);
    void addCrossing(std::size_t aE, double aTe, std::size_t aF, double aTf, const IDF_COORD& aP);
    // aP within aReach of aOn, at aT along it.
    bool lies(const IDF_COORD& aP, std::size_t aOn, double aReach, double& aT) const;
    // An end of one segment within the snap of the other's inside.
    void endOn(const IDF_COORD& aP, std::size_t aOn);
    std::vector<CUT> merged(std::size_t aShape) const;

    std::vector<SHAPE> shapes;
    std::vector<std::vector<CUT>> cuts;
    std::size_t crossings = 0;
    std::size_t limit;  // of the pieces
};

bool NODER::cellRange(const SHAPE& aShape, double aCell, std::int64_t& aX0, std::int64_t& aY0,
                      std::int64_t& aX1, std::int64_t& aY1) const {
    double x0 = std::floor(aShape.minX / aCell);
    double y0 = std::floor(aShape.minY / aCell);
    double x1 = std::floor(aShape.maxX / aCell);
    double y1 = std::floor(aShape.maxY / aCell);

    if (!(std::fabs(x0) < MAX_CELL && std::fabs(y0) < MAX_CELL && std::fabs(x1) < MAX_CELL &&
          std::fabs(y1) < MAX_CELL))
        return false;

    aX0 = static_cast<std::int64_t>(x0);
    aY0 = static_cast<std::int64_t>(y0);
    aX1 = static_cast<std::int64_t>(x1);
    aY1 = static_cast<std::int64_t>(y1);
    return true;
}

void NODER::FindCuts() {
    if (shapes.size() < 2) return;

    double cell = 0.0;

    if (!gridCell(cell)) return;

    pairInCells(filings(cell), cell);
}

// Cells as wide as a segment on average, so that most segments fall in a few cells, made
// coarser while the segments would be filed too often. False when fewer than two are filed.
bool NODER::gridCell(double& aCell) const {
    double size = 0.0;
    std::size_t counted = 0;

    for (const SHAPE& s : shapes) {
        if (!s.filed) continue;

        size += std::max(s.maxX - s.minX, s.maxY - s.minY);
        ++counted;
    }

    if (counted < 2) return false;

    double cell = std::max(size / static_cast<double>(counted), 4.0 * SNAP);

    while (true) {
        std::size_t total = 0;

        for (const SHAPE& s : shapes) {
            std::int64_t x0, y0, x1, y1;

            if (s.filed && cellRange(s, cell, x0, y0, x1, y1)) {
                total += static_cast<std::size_t>((x1 - x0 + 1) * (y1 - y0 + 1));
            }
        }

        if (total <= MAX_FILINGS_PER_SEGMENT * counted) break;

        cell *= 2.0;
    }

    aCell = cell;
    return true;
}

// Every segment filed in each cell its box meets, sorted by cell.
std::vector<NODER::FILING> NODER::filings(double aCell) const {
    std::vector<FILING> result;

    for (std::size_t i = 0; i < shapes.size(); ++i) {
        std::int64_t x0, y0, x1, y1;

        if (!shapes[i].filed || !cellRange(shapes[i], aCell, x0, y0, x1, y1)) continue;

        for (std::int64_t x = x0; x <= x1; ++x) {
            for (std::int64_t y = y0; y <= y1; ++y) {
                result.push_back({x, y, static_cast<std::uint32_t>(i)});
            }
        }
    }

    std::sort(result.begin(), result.end());
    return result;
}

// Pairs the segments of each cell whose boxes meet, each pair once.
void NODER::pairInCells(const std::vector<FILING>& aFilings, double aCell) {
    for (std::size_t from = 0; from < aFilings.size();) {
        std::size_t to = from;

        while (to < aFilings.size() && aFilings[to].cx == aFilings[from].cx &&
               aFilings[to].cy == aFilings[from].cy)
            ++to;

        for (std::size_t i = from; i < to; ++i) {
            const SHAPE& e = shapes[aFilings[i].shape];

            for (std::size_t j = i + 1; j < to; ++j) {
                const SHAPE& f = shapes[aFilings[j].shape];

                if (e.maxX < f.minX || f.maxX < e.minX || e.maxY < f.minY || f.maxY < e.minY)
                    continue;

                // Each pair once: in the cell where their boxes' overlap begins.
                double ox = std::max(e.minX, f.minX);
                double oy = std::max(e.minY, f.minY);

                if (static_cast<std::int64_t>(std::floor(ox / aCell)) != aFilings[from].cx ||
                    static_cast<std::int64_t>(std::floor(oy / aCell)) != aFilings[from].cy)
                    continue;

                pair(aFilings[i].shape, aFilings[j].shape);

                // Past the limit the drawing is refused: no need to find the rest.
                if (crossings + shapes.size() > limit) return;
            }
        }

        from = to;
    }
}

bool NODER::along(const SHAPE& aShape, const IDF_COORD& aP, double& aT) const {
    if (!aShape.curved) {
        double dx = aShape.b.x - aShape.a.x;
        double dy = aShape.b.y - aShape.a.y;
        double l2 = dx * dx + dy * dy;

        if (!(l2 > 0.0)) return false;

        aT = ((aP.x - aShape.a.x) * dx + (aP.y - aShape.a.y) * dy) / l2;
        return aT >= 0.0 && aT <= 1.0;
    }

    double angle = std::atan2(aP.y - aShape.c.y, aP.x - aShape.c.x);
    double delta = std::fmod(aShape.sw > 0.0 ? angle - aShape.a0 : aShape.a0 - angle, TURN);

    if (delta < 0.0) delta += TURN;

    double span = std::fabs(aShape.sw);

    if (aShape.circle) {
        aT = delta / TURN;
        return true;
    }

    if (delta > span) return false;

    aT = delta / span;
    return true;
}

bool NODER::nearEnd(std::size_t aShape, const IDF_COORD& aP, IDF_COORD& aEnd) const {
    const SHAPE& s = shapes[aShape];

    if (s.circle) return false;

    double da = Dist(aP, s.a);
    double db = Dist(aP, s.b);

    if (std::min(da, db) > END_REACH) return false;

    aEnd = da <= db ? s.a : s.b;
    return true;
}

void NODER::addCut(std::size_t aShape, const IDF_COORD& aP, double aT, bool aExact) {
    IDF_COORD end;

    // At its own end: nothing to cut.
    if (nearEnd(aShape, aP, end)) return;

    cuts[aShape].push_back({aT, aP, aExact});
}

// A crossing at aP of aE and aF. Where it lies next to an end of one of them, the other is cut
// at that end itself, so that no piece shorter than the snap is made between the crossing and
// the end.
void NODER::addCrossing(std::size_t aE, double aTe, std::size_t aF, double aTf,
                        const IDF_COORD& aP) {
    IDF_COORD end;

    if (nearEnd(aE, aP, end)) {
        double t = 0.0;

        if (lies(end, aF, 2.0 * END_REACH, t)) addCut(aF, end, t, true);

        return;
    }

    if (nearEnd(aF, aP, end)) {
        double t = 0.0;

        if (lies(end, aE, 2.0 * END_REACH, t)) addCut(aE, end, t, true);

        return;
    }

    addCut(aE, aP, aTe, false);
    addCut(aF, aP, aTf, false);
}

bool NODER::lies(const IDF_COORD& aP, std::size_t aOn, double aReach, double& aT) const {
    const SHAPE& s = shapes[aOn];

    if (!along(s, aP, aT)) return false;

    if (s.curved) return std::fabs(Dist(aP, s.c) - s.r) <= aReach;

    IDF_COORD foot(s.a.x + aT * (s.b.x - s.a.x), s.a.y + aT * (s.b.y - s.a.y));
    return Dist(aP, foot) <= aReach;
}

void NODER::endOn(const IDF_COORD& aP, std::size_t aOn) {
    double t = 0.0;

    if (lies(aP, aOn, SNAP, t)) addCut(aOn, aP, t, true);
}

// Where two lines cross. Parallel lines meet only through their ends, found apart.
std::vector<IDF_COORD> LineCrossings(const SHAPE& aE, const SHAPE& aF) {
    const SHAPE& e = aE;
    const SHAPE& f = aF;
    std::vector<IDF_COORD> points;
    double rx = e.b.x - e.a.x, ry = e.b.y - e.a.y;
    double sx = f.b.x - f.a.x, sy = f.b.y - f.a.y;
    double denominator = rx * sy - ry * sx;

    if (std::fabs(denominator) > 1e-12 * std::hypot(rx, ry) * std::hypot(sx, sy)) {
        double qx = f.a.x - e.a.x, qy = f.a.y - e.a.y;
        double t = (qx * sy - qy * sx) / denominator;
        double u = (qx * ry - qy * rx) / denominator;

        if (t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0) {
            points.emplace_back(e.a.x + t * rx, e.a.y + t * ry);
        }
    }

    return points;
}

// Where the line aE meets the circle of aF: the foot of the centre on the line, and the chord's
// half either side.
std::vector<IDF_COORD> LineCircleCrossings(const SHAPE& aE, const SHAPE& aF) {
    const SHAPE& e = aE;
    const SHAPE& f = aF;
    std::vector<IDF_COORD> points;
    double dx = e.b.x - e.a.x, dy = e.b.y - e.a.y;
    double l = std::hypot(dx, dy);

    if (l > 0.0) {
        double t0 = ((f.c.x - e.a.x) * dx + (f.c.y - e.a.y) * dy) / (l * l);
        IDF_COORD foot(e.a.x + t0 * dx, e.a.y + t0 * dy);
        double h = Dist(foot, f.c);

        if (h <= f.r + SNAP) {
            double half = std::sqrt(std::max(0.0, f.r * f.r - h * h)) / l;

            for (double t : {t0 - half, t0 + half}) {
                if (t >= 0.0 && t <= 1.0) points.emplace_back(e.a.x + t * dx, e.a.y + t * dy);

                if (half == 0.0) break;
            }
        }
    }

    return points;
}

// Where the circles of aE and aF meet. Arcs of one circle meet only through their ends.
std::vector<IDF_COORD> CircleCrossings(const SHAPE& aE, const SHAPE& aF) {
    const SHAPE& e = aE;
    const SHAPE& f = aF;
    std::vector<IDF_COORD> points;
    double d = Dist(e.c, f.c);
    bool sameCircle = d <= SNAP && std::fabs(e.r - f.r) <= SNAP;

    if (!sameCircle && d > 0.0 && d <= e.r + f.r + SNAP && d >= std::fabs(e.r - f.r) - SNAP) {
        double a = (d * d + e.r * e.r - f.r * f.r) / (2.0 * d);
        double h = std::sqrt(std::max(0.0, e.r * e.r - a * a));
        double ux = (f.c.x - e.c.x) / d, uy = (f.c.y - e.c.y) / d;
        IDF_COORD mid(e.c.x + a * ux, e.c.y + a * uy);
        points.emplace_back(mid.x - h * uy, mid.y + h * ux);

        if (h > 0.0) points.emplace_back(mid.x + h * uy, mid.y - h * ux);
    }

    return points;
}

void NODER::pair(std::size_t aE, std::size_t aF) {
    // Keep a line first, if there is one.
    if (shapes[aE].curved && !shapes[aF].curved) std::swap(aE, aF);

    const SHAPE& e = shapes[aE];
    const SHAPE& f = shapes[aF];
    std::size_t before = cuts[aE].size() + cuts[aF].size();

    if (!e.circle) {
        endOn(e.a, aF);
        endOn(e.b, aF);
    }

    if (!f.circle) {
        endOn(f.a, aE);
        endOn(f.b, aE);
    }

    std::vector<IDF_COORD> points;

    if (!e.curved && !f.curved) {
        points = LineCrossings(e, f);
    } else if (!e.curved) {
        points = LineCircleCrossings(e, f);
    } else {
        points = CircleCrossings(e, f);
    }

    for (const IDF_COORD& p : points) {
        double te = 0.0;
        double tf = 0.0;

        // Circles nearly one inside the other meet nowhere, though the formula finds a point.
        if (!lies(p, aE, SNAP, te) || !lies(p, aF, SNAP, tf)) continue;

        addCrossing(aE, te, aF, tf, p);
    }

    crossings += cuts[aE].size() + cuts[aF].size() - before;
}

// The cuts of a segment in order, those within the snap of each other made one (an end of
// another segment preferred to a computed crossing).
std::vector<CUT> NODER::merged(std::size_t aShape) const {
    std::vector<CUT> sorted = cuts[aShape];
    std::sort(sorted.begin(), sorted.end(),
              [](const CUT& aA, const CUT& aB) { return aA.t < aB.t; });
    std::vector<CUT> kept;

    for (const CUT& cut : sorted) {
        if (!kept.empty() && Dist(kept.back().p, cut.p) <= SNAP) {
            if (cut.exact && !kept.back().exact) kept.back() = cut;

            continue;
        }

        kept.push_back(cut);
    }

    // Round a circle, the last cut may meet the first.
    if (shapes[aShape].circle && kept.size() > 1 && Dist(kept.back().p, kept.front().p) <= SNAP) {
        if (kept.back().exact && !kept.front().exact) {
            // Still the first cut round the circle.
            kept.front() = kept.back();
            kept.front().t -= 1.0;
        }

        kept.pop_back();
    }

    return kept;
}

std::size_t NODER::Pieces() const {
    std::size_t total = 0;

    for (std::size_t i = 0; i < shapes.size(); ++i) {
        std::size_t n = cuts[i].size();
        // A circle touched at one point stays whole.
        total += shapes[i].circle ? (n > 1 ? n : 1) : n + 1;
    }

    return total;
}

// The pieces a segment is cut into, each with its stretch along the segment (0 to 1).
struct PIECES {
    std::vector<std::unique_ptr<IDF_EDGE>> edges;
    std::vector<std::pair<double, double>> spans;
};

// A circle cut at aAt into arcs from each cut to the next, round to the first.
PIECES CirclePieces(const SHAPE& aShape, const std::vector<CUT>& aAt) {
    const SHAPE& s = aShape;
    PIECES pieces;

    for (std::size_t k = 0; k < aAt.size(); ++k) {
        const CUT& from = aAt[k];
        const CUT& to = aAt[(k + 1) % aAt.size()];
        double sweep = (to.t - from.t) * 360.0;

        if (k + 1 == aAt.size()) sweep += 360.0;

        double t1 = from.t + sweep / 360.0;

        if (sweep <= 180.0) {
            pieces.edges.push_back(
                std::make_unique<IDF_EDGE>(IDF3::ArcPiece(s.c, from.p, to.p, sweep)));
            pieces.spans.emplace_back(from.t, t1);
            continue;
        }

        // Halved: no piece of a circle sweeps more than half a turn.
        double tm = from.t + 0.5 * sweep / 360.0;
        const plane::POINT middle = plane::PointOnCircle(s.c.x, s.c.y, s.r, tm * TURN);
        IDF_COORD m(middle.x, middle.y);
        pieces.edges.push_back(
            std::make_unique<IDF_EDGE>(IDF3::ArcPiece(s.c, from.p, m, 0.5 * sweep)));
        pieces.edges.push_back(
            std::make_unique<IDF_EDGE>(IDF3::ArcPiece(s.c, m, to.p, 0.5 * sweep)));
        pieces.spans.emplace_back(from.t, tm);
        pieces.spans.emplace_back(tm, t1);
    }

    return pieces;
}

// A line or an arc cut at aAt: the pieces from its start to its end.
PIECES SegmentPieces(const SHAPE& aShape, const std::vector<CUT>& aAt) {
    const SHAPE& s = aShape;
    PIECES pieces;
    std::vector<CUT> points;
    points.push_back({0.0, s.a, true});
    points.insert(points.end(), aAt.begin(), aAt.end());
    points.push_back({1.0, s.b, true});

    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        const CUT& from = points[k];
        const CUT& to = points[k + 1];

        if (s.curved) {
            double sweep = plane::RadiansToDegrees((to.t - from.t) * s.sw);
            pieces.edges.push_back(
                std::make_unique<IDF_EDGE>(IDF3::ArcPiece(s.c, from.p, to.p, sweep)));
        } else {
            pieces.edges.push_back(std::make_unique<IDF_EDGE>(from.p, to.p));
        }

        pieces.spans.emplace_back(from.t, to.t);
    }

    return pieces;
}

// The pieces take the source's place in aPool; a piece cut again passes its source and its
// stretch of it on.
void ReplaceByPieces(POOL& aPool, IDF3::NODING& aNoding, const SHAPE& aShape, PIECES& aPieces) {
    std::unique_ptr<IDF_EDGE> original = std::move(*aShape.entry);
    auto known = aNoding.pieceOf.find(original.get());
    IDF3::NODING::PIECE whole{IDF3::NONE_SOURCE, 0.0, 1.0};

    if (known == aNoding.pieceOf.end()) {
        whole.source = aNoding.Adopt(nullptr, std::move(original), false);
    } else {
        whole = known->second;
        aNoding.pieceOf.erase(known);
        original.reset();
    }

    for (std::size_t k = 0; k < aPieces.edges.size(); ++k) {
        double length = whole.t1 - whole.t0;
        aNoding.pieceOf[aPieces.edges[k].get()] = {whole.source,
                                                   whole.t0 + aPieces.spans[k].first * length,
                                                   whole.t0 + aPieces.spans[k].second * length};
        aPool.insert(aShape.entry, std::move(aPieces.edges[k]));
    }

    aPool.erase(aShape.entry);
}

void NODER::Cut(POOL& aPool, IDF3::NODING& aNoding) {
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        if (cuts[i].empty()) continue;

        const SHAPE& s = shapes[i];
        std::vector<CUT> at = merged(i);

        if (at.empty() || (s.circle && at.size() < 2)) continue;

        PIECES pieces = s.circle ? CirclePieces(s, at) : SegmentPieces(s, at);
        ReplaceByPieces(aPool, aNoding, s, pieces);
    }
}

}  // namespace

IDF_EDGE IDF3::ArcPiece(const IDF_COORD& aCentre, const IDF_COORD& aFrom, const IDF_COORD& aTo,
                        double aSweep) {
    if (IDF3::IsStraightSweep(aSweep)) return IDF_EDGE(aFrom, aTo);

    // Up to here the chord fixes the circle well, and the arc ends exactly where it is cut.
    if (std::fabs(aSweep) <= 300.0) return IDF_EDGE(aFrom, aTo, aSweep, false);

    IDF_EDGE arc(aCentre, aFrom, aSweep, true);
    arc.end = aTo;
    return arc;
}

std::size_t IDF3::NODING::Adopt(const IDF_EDGE* aEdge, std::unique_ptr<IDF_EDGE> aOriginal,
                                bool aJoin) {
    if (aEdge) {
        std::size_t known = SourceOf(aEdge);

        if (known != NONE_SOURCE) return known;
    }

    sources.push_back({std::move(aOriginal), aJoin});

    if (aEdge) pieceOf[aEdge] = {sources.size() - 1, 0.0, 1.0};

    return sources.size() - 1;
}

std::size_t IDF3::NODING::SourceOf(const IDF_EDGE* aEdge) const {
    auto found = pieceOf.find(aEdge);
    return found == pieceOf.end() ? NONE_SOURCE : found->second.source;
}

bool IDF3::NODING::IsJoin(const IDF_EDGE* aEdge) const {
    std::size_t source = SourceOf(aEdge);
    return source != NONE_SOURCE && sources[source].join;
}

bool IDF3::NodeSegments(std::list<std::unique_ptr<IDF_EDGE>>& aLines, NODING& aNoding,
                        std::size_t aMaxSegments) {
    NODER noder(aLines, aMaxSegments);
    noder.FindCuts();
    aNoding.crossings = noder.Crossings();

    if (noder.Crossings() + aLines.size() > aMaxSegments || noder.Pieces() > aMaxSegments)
        return false;

    noder.Cut(aLines, aNoding);
    return true;
}
