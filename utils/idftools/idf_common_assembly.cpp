#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <list>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "idf_common.h"

namespace {

using POOL = std::list<std::unique_ptr<IDF_EDGE>>;

constexpr double PI = 3.14159265358979323846;

bool Joins(const IDF_COORD& aPoint1, const IDF_COORD& aPoint2) {
    double dx = aPoint1.x - aPoint2.x;
    double dy = aPoint1.y - aPoint2.y;
    return dx * dx + dy * dy <= IDF3::JOIN_DIST_SQ;
}

bool IsLine(const IDF_EDGE& aEdge) {
    return aEdge.sweep <= IDF3::MIN_ANGLE && aEdge.sweep >= -IDF3::MIN_ANGLE;
}

// Same truncation as the arc constructors, so a reversed arc reads like one built forward.
double DirectionOf(const IDF_COORD& aFrom, const IDF_COORD& aTo) {
    double angle = std::atan2(aTo.y - aFrom.y, aTo.x - aFrom.x) / PI * 1800000.0;
    return std::trunc(angle) / 10000.0;
}

void Reverse(IDF_EDGE& aEdge) {
    std::swap(aEdge.start, aEdge.end);

    if (aEdge.sweep != 0.0) {
        aEdge.sweep = -aEdge.sweep;
        aEdge.startAngle = DirectionOf(aEdge.centre, aEdge.start);
    }
}

// Moves the pool entry into the outline. The assembly only attaches segments that continue
// the loop, so push cannot refuse; should it ever, the segment stays in the pool.
bool Attach(POOL& aPool, POOL::iterator aEntry, IDF_OUTLINE& aOutline) {
    if (!aOutline.push(aEntry->get())) return false;

    aEntry->release();
    aPool.erase(aEntry);
    return true;
}

// Finds the segment that a walk over the pool from its beginning would find first, without
// walking the whole pool for every segment attached: a drawing of a few ten thousand edges
// would otherwise take minutes. End points are filed in square cells ten join distances wide,
// so every point that joins a given one lies in that point's cell or in one of the eight
// around it, even after the rounding of the cell number.
class POOL_SEARCH {
public:
    static constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

    explicit POOL_SEARCH(POOL& aPool) {
        for (auto it = aPool.begin(); it != aPool.end(); ++it) {
            const std::size_t order = entries.size();
            const bool candidate = !(*it)->IsFullCircle();
            entries.push_back({it, candidate});

            if (!candidate) continue;

            file(starts, order, (*it)->start);
            file(ends, order, (*it)->end);
        }

        std::sort(starts.cells.begin(), starts.cells.end());
        std::sort(ends.cells.begin(), ends.cells.end());
    }

    // Pool position of the first segment, not a full circle, whose start (or end, with aByEnd)
    // joins aTip; NONE when there is none.
    std::size_t First(const IDF_COORD& aTip, bool aByEnd) const {
        const POINTS& points = aByEnd ? ends : starts;
        long long cx = 0;
        long long cy = 0;

        if (!CellOf(aTip, cx, cy)) return Walk(aTip, aByEnd);

        std::size_t best = firstIn(points.uncelled, aTip, aByEnd, NONE);

        for (long long ix = cx - 1; ix <= cx + 1; ++ix) {
            for (long long iy = cy - 1; iy <= cy + 1; ++iy) {
                auto range = std::equal_range(points.cells.begin(), points.cells.end(),
                                              CELL_ENTRY{ix, iy, 0}, SameCell);

                for (auto e = range.first; e != range.second && e->order < best; ++e) {
                    if (Usable(e->order, aTip, aByEnd)) {
                        best = e->order;
                        break;
                    }
                }
            }
        }

        return best;
    }

    // Takes the segment out of the search; the caller moves it out of the pool.
    POOL::iterator Take(std::size_t aOrder) {
        entries[aOrder].live = false;
        return entries[aOrder].it;
    }

private:
    // Cell numbers stay exact enough for the neighbourhood rule up to this coordinate.
    static constexpr double MAX_CELLED = 1e12;
    static constexpr double CELLS_PER_MM = 100.0;

    struct ENTRY {
        POOL::iterator it;
        bool live;  // a candidate still in the pool
    };

    struct CELL_ENTRY {
        long long x;
        long long y;
        std::size_t order;

        bool operator<(const CELL_ENTRY& aOther) const {
            return std::tie(x, y, order) < std::tie(aOther.x, aOther.y, aOther.order);
        }
    };

    struct POINTS {
        std::vector<CELL_ENTRY> cells;      // sorted by cell, then pool order
        std::vector<std::size_t> uncelled;  // huge or invalid points, in pool order
    };

    static bool SameCell(const CELL_ENTRY& aA, const CELL_ENTRY& aB) {
        return std::tie(aA.x, aA.y) < std::tie(aB.x, aB.y);
    }

    static bool CellOf(const IDF_COORD& aPoint, long long& aX, long long& aY) {
        // Written so that NaN is not celled either.
        if (!(std::fabs(aPoint.x) <= MAX_CELLED && std::fabs(aPoint.y) <= MAX_CELLED)) return false;

        aX = static_cast<long long>(std::floor(aPoint.x * CELLS_PER_MM));
        aY = static_cast<long long>(std::floor(aPoint.y * CELLS_PER_MM));
        return true;
    }

    static void file(POINTS& aPoints, std::size_t aOrder, const IDF_COORD& aPoint) {
        long long cx = 0;
        long long cy = 0;

        if (CellOf(aPoint, cx, cy))
            aPoints.cells.push_back({cx, cy, aOrder});
        else
            aPoints.uncelled.push_back(aOrder);
    }

    const IDF_COORD& pointOf(std::size_t aOrder, bool aByEnd) const {
        const IDF_EDGE& edge = **entries[aOrder].it;
        return aByEnd ? edge.end : edge.start;
    }

    bool Usable(std::size_t aOrder, const IDF_COORD& aTip, bool aByEnd) const {
        return entries[aOrder].live && Joins(pointOf(aOrder, aByEnd), aTip);
    }

    std::size_t firstIn(const std::vector<std::size_t>& aOrders, const IDF_COORD& aTip, bool aByEnd,
                        std::size_t aBest) const {
        for (std::size_t order : aOrders) {
            if (order >= aBest) break;

            if (Usable(order, aTip, aByEnd)) return order;
        }

        return aBest;
    }

    // A tip too far out for the cells: the plain walk.
    std::size_t Walk(const IDF_COORD& aTip, bool aByEnd) const {
        for (std::size_t order = 0; order < entries.size(); ++order) {
            if (Usable(order, aTip, aByEnd)) return order;
        }

        return NONE;
    }

    std::vector<ENTRY> entries;  // pool order
    POINTS starts;
    POINTS ends;
};

// Forward search first, then the reverse search; at most one segment per call.
bool AttachNext(POOL& aPool, POOL_SEARCH& aSearch, IDF_OUTLINE& aOutline) {
    const IDF_COORD tip = aOutline.back()->end;
    bool reversed = false;
    std::size_t order = aSearch.First(tip, false);

    if (order == POOL_SEARCH::NONE) {
        order = aSearch.First(tip, true);
        reversed = true;
    }

    if (order == POOL_SEARCH::NONE) return false;

    POOL::iterator entry = aSearch.Take(order);

    if (reversed) Reverse(**entry);

    return Attach(aPool, entry, aOutline);
}

}  // namespace

void IDF3::AssembleOutline(std::list<std::unique_ptr<IDF_EDGE>>& aLines, IDF_OUTLINE& aOutline) {
    aOutline.Clear();

    if (aLines.empty()) return;

    auto leftmost = aLines.begin();
    double minX = (*leftmost)->LeftmostX();

    for (auto it = std::next(aLines.begin()); it != aLines.end(); ++it) {
        double x = (*it)->LeftmostX();

        if (x < minX) {
            minX = x;
            leftmost = it;
        }
    }

    IDF_EDGE* first = leftmost->get();

    if (!Attach(aLines, leftmost, aOutline) || first->IsFullCircle()) return;

    POOL_SEARCH search(aLines);

    while (AttachNext(aLines, search, aOutline)) {
        if (Joins(aOutline.front()->start, aOutline.back()->end)) return;
    }

    if (aOutline.size() > 1 || !IsLine(*aOutline.front())) {
        auto closing = std::make_unique<IDF_EDGE>(aOutline.back()->end, aOutline.front()->start);

        if (aOutline.push(closing.get())) closing.release();

        return;
    }

    aOutline.Clear();
}
