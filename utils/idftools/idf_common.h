#pragma once

// The plain geometry both programs share: points, segments, closed outlines. The assembly of
// loose segments into an outline is in idf_common_assembly.h, the drilled-hole and note records
// of a board in idf_common_drill.h and idf_common_note.h.

#include <cstddef>
#include <iosfwd>
#include <iterator>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "idf_helpers.h"

namespace IDF3 {

// A sweep within this many degrees of 0 is a line, of +-360 a full circle.
constexpr double MIN_ANGLE = 0.01;

// A sweep strictly inside (-MIN_ANGLE, MIN_ANGLE): a loop record or a drawing's arc of such a
// sweep is a straight segment. (The segment constructor also takes +-MIN_ANGLE as straight.)
inline bool IsStraightSweep(double aSweep) {
    return aSweep > -MIN_ANGLE && aSweep < MIN_ANGLE;
}
// Two points join when their squared distance is at most this (0.001 mm).
constexpr double JOIN_DIST_SQ = 1e-6;

}  // namespace IDF3

struct IDF_COORD {
    double x = 0.0;
    double y = 0.0;

    IDF_COORD() = default;
    IDF_COORD(double aX, double aY) : x(aX), y(aY) {}

    // dx^2 + dy^2 <= aRadius^2; the boundary counts as near.
    bool IsNear(const IDF_COORD& aPoint, double aRadius) const;
};

namespace IDF3 {

// Direction of aPoint seen from aCentre in degrees, cut toward zero to four decimals: an arc's
// start angle, the same wherever the arc is made or turned round.
double TruncatedAngle(const IDF_COORD& aCentre, const IDF_COORD& aPoint);

}  // namespace IDF3

// A line, arc or full circle. For a circle, start is the centre and end a point on it.
struct IDF_EDGE {
    IDF_COORD start;
    IDF_COORD end;
    IDF_COORD centre;
    double sweep = 0.0;       // degrees; + counter-clockwise, - clockwise, 360 for a circle
    double startAngle = 0.0;  // degrees, truncated toward zero to four decimals
    double radius = 0.0;

    IDF_EDGE() = default;
    // A straight line.
    IDF_EDGE(const IDF_COORD& aStartPoint, const IDF_COORD& aEndPoint);
    // aCentreFirst: aPoint1 is the centre, aPoint2 the start and aAngle the sweep; otherwise
    // (the IDF convention) aPoint1 is the start and aPoint2 the end.
    IDF_EDGE(const IDF_COORD& aPoint1, const IDF_COORD& aPoint2, double aAngle, bool aCentreFirst);

    bool IsFullCircle() const;
    // A sweep within +-MIN_ANGLE, bounds included: what the constructor makes a line of.
    bool IsStraight() const;
    bool StartIsNear(const IDF_COORD& aPoint, double aRadius) const;
    bool EndIsNear(const IDF_COORD& aPoint, double aRadius) const;
    // Smallest x reached by the segment.
    double LeftmostX() const;
};

// One closed loop of segments; owns them.
class IDF_OUTLINE {
    using LIST = std::list<std::unique_ptr<IDF_EDGE>>;

    template <typename T, typename BASE>
    class EDGE_ITERATOR {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T*;

        EDGE_ITERATOR() = default;
        explicit EDGE_ITERATOR(BASE aIt) : it(aIt) {}

        T* operator*() const { return it->get(); }
        EDGE_ITERATOR& operator++() {
            ++it;
            return *this;
        }
        EDGE_ITERATOR operator++(int) {
            EDGE_ITERATOR old = *this;
            ++it;
            return old;
        }
        EDGE_ITERATOR& operator--() {
            --it;
            return *this;
        }
        EDGE_ITERATOR operator--(int) {
            EDGE_ITERATOR old = *this;
            --it;
            return old;
        }
        bool operator==(const EDGE_ITERATOR& aOther) const { return it == aOther.it; }
        bool operator!=(const EDGE_ITERATOR& aOther) const { return it != aOther.it; }

    private:
        BASE it{};
    };

public:
    // Iteration in loop order yields raw segment pointers; the outline keeps ownership.
    using iterator = EDGE_ITERATOR<IDF_EDGE, LIST::iterator>;
    using const_iterator = EDGE_ITERATOR<const IDF_EDGE, LIST::const_iterator>;

    IDF_OUTLINE() = default;
    ~IDF_OUTLINE() = default;
    IDF_OUTLINE(const IDF_OUTLINE&) = delete;
    IDF_OUTLINE& operator=(const IDF_OUTLINE&) = delete;
    IDF_OUTLINE(IDF_OUTLINE&&) = default;
    IDF_OUTLINE& operator=(IDF_OUTLINE&&) = default;

    // Appends aEdge and takes ownership, or refuses it with a warning on std::cerr and returns
    // false; a refused (or null) segment stays with the caller.
    bool push(IDF_EDGE* aEdge);

    bool IsCounterClockwise() const;
    // The first segment is a full circle (false when empty).
    bool IsCircle() const;
    // Deletes every segment and resets the winding sum.
    void Clear();

    std::size_t size() const { return segments.size(); }
    bool empty() const { return segments.empty(); }
    // Null when empty.
    IDF_EDGE* front() const { return segments.empty() ? nullptr : segments.front().get(); }
    IDF_EDGE* back() const { return segments.empty() ? nullptr : segments.back().get(); }

    iterator begin() { return iterator(segments.begin()); }
    iterator end() { return iterator(segments.end()); }
    const_iterator begin() const { return const_iterator(segments.begin()); }
    const_iterator end() const { return const_iterator(segments.end()); }

    // The sum over the pushed segments of (x2 - x1) * (y2 + y1) for each chord, less the exact
    // area an arc adds beyond its chord, twice: -2 times the signed area once the loop is
    // closed (negative when counter-clockwise).
    double windingSum = 0.0;

private:
    LIST segments;
};
