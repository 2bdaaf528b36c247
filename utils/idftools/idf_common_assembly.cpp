#include <cmath>
#include <iterator>
#include <list>
#include <memory>
#include <utility>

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

// Forward search first, then the reverse search; at most one segment per call.
bool AttachNext(POOL& aPool, IDF_OUTLINE& aOutline) {
    const IDF_COORD tip = aOutline.back()->end;

    for (auto it = aPool.begin(); it != aPool.end(); ++it) {
        if (!(*it)->IsFullCircle() && Joins((*it)->start, tip)) return Attach(aPool, it, aOutline);
    }

    for (auto it = aPool.begin(); it != aPool.end(); ++it) {
        if (!(*it)->IsFullCircle() && Joins((*it)->end, tip)) {
            Reverse(**it);
            return Attach(aPool, it, aOutline);
        }
    }

    return false;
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

    while (AttachNext(aLines, aOutline)) {
        if (Joins(aOutline.front()->start, aOutline.back()->end)) return;
    }

    if (aOutline.size() > 1 || !IsLine(*aOutline.front())) {
        auto closing = std::make_unique<IDF_EDGE>(aOutline.back()->end, aOutline.front()->start);

        if (aOutline.push(closing.get())) closing.release();

        return;
    }

    aOutline.Clear();
}
