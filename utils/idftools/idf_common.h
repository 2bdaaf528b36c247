#pragma once

// The plain geometry both programs share (points, segments, closed outlines), the assembly of
// loose segments into an outline, and the drilled-hole and note records of a board.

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

namespace IDF3 {

enum PLATING_KIND : int { PLATING_PTH = 0, PLATING_NPTH };

enum HOLE_REF_KIND : int { REF_BOARD = 0, REF_NOREFDES, REF_PANEL, REF_COMPONENT };

enum HOLE_KIND : int { HOLE_PIN = 0, HOLE_VIA, HOLE_MTG, HOLE_TOOL, HOLE_OTHER };

// End points of the assembly closer than this (mm) are one point.
constexpr double SNAP_DIST = 0.005;

// The noded drawing holds at most this many segments; past that the assembly refuses it.
constexpr std::size_t MAX_NODED_SEGMENTS = 2000000;

// A straight segment the outline holds that the drawing does not: it joins two ends across a
// gap.
struct GAP_JOIN {
    IDF_COORD start;
    IDF_COORD end;
    double length = 0.0;
};

// What the assembly left out, and the gaps it joined.
struct ASSEMBLY_REPORT {
    std::size_t unusedOutlines = 0;  // closed boundaries other than the one built
    bool gapClosed = false;          // nothing was closed: open chains were joined into a loop
    IDF_COORD gapStart;              // the longest such join
    IDF_COORD gapEnd;
    double gapLength = 0.0;
    std::vector<GAP_JOIN> joins;    // every join in the outline, in its order
    std::size_t chainsLeftOut = 0;  // open chains that took no part in the joined loop
    bool tooManyPieces = false;     // the noded drawing would pass MAX_NODED_SEGMENTS
};

// Builds the closed boundary of largest area from a pool of loose segments. The pool is noded
// first: segments are cut where they cross or where an end of another lies on them, and
// overlapping pieces are one. Ends within SNAP_DIST are snapped together, zero-length and
// repeated segments and dangling pieces are left out, and each connected group gives its outer
// boundary. Free ends across gaps no wider than 1 mm and 1% of the drawing's extent are joined by
// straight segments first, nearest first; when nothing is closed even so, the open chains are
// joined into one loop, nearest ends first, whatever the gaps. The loop starts at its leftmost
// segment, in that segment's direction; pieces of one segment that follow each other in it are
// that segment again. Every segment used moves from aLines into aOutline; the rest stay in the
// pool (a cut segment none of whose pieces is used is put back whole). aOutline is empty when
// nothing usable could be built.
ASSEMBLY_REPORT AssembleOutline(std::list<std::unique_ptr<IDF_EDGE>>& aLines,
                                IDF_OUTLINE& aOutline);

}  // namespace IDF3

// One record of a .DRILLED_HOLES section. A plain value, copied whole by the section reader.
struct IDF_DRILL_DATA {
    double diameter = 0.0;  // millimetres once read
    double x = 0.0;
    double y = 0.0;
    IDF3::PLATING_KIND plating = IDF3::PLATING_NPTH;
    IDF3::HOLE_REF_KIND refKind = IDF3::REF_NOREFDES;
    IDF3::HOLE_KIND holeKind = IDF3::HOLE_MTG;
    std::string refDes;    // as written; meaningful for REF_COMPONENT
    std::string holeType;  // as written; meaningful for HOLE_OTHER
    IDF3::OWNER_KIND owner = IDF3::OWNER_UNOWNED;

    // Reads one record; false at ".END_DRILLED_HOLES" (the object is then unchanged). Every
    // violation raises IDF_ERROR, with the line and its position. aBoardState is accepted and
    // not used.
    bool read(std::istream& aBoardFile, IDF3::UNIT_KIND aBoardUnit, IDF3::READ_STAGE aBoardState,
              IDF3::FILE_VERSION aIdfVersion);

    double GetDiameter() const { return diameter; }
    double GetX() const { return x; }
    double GetY() const { return y; }
    IDF3::PLATING_KIND GetPlating() const { return plating; }
    IDF3::HOLE_REF_KIND GetRefKind() const { return refKind; }
    IDF3::HOLE_KIND GetHoleKind() const { return holeKind; }
    const std::string& GetHoleType() const { return holeType; }
    IDF3::OWNER_KIND GetOwner() const { return owner; }

    // "BOARD", "PANEL", the designator for REF_COMPONENT, else "NOREFDES"; for every kind but
    // REF_COMPONENT the text is also stored in refDes so field and kind agree.
    std::string RefDesText();
};

// One record of a .NOTES section (IDF version 3 only). A plain value.
struct IDF_NOTE {
    std::string text;  // without its quotes
    double x = 0.0;    // anchor, millimetres once read
    double y = 0.0;
    double height = 0.0;
    double length = 0.0;

    // Reads one record; false at ".END_NOTES" (the note is then unchanged). Every violation
    // sets aBoardState to STAGE_INVALID and raises IDF_ERROR.
    bool readNote(std::istream& aBoardFile, IDF3::READ_STAGE& aBoardState,
                  IDF3::UNIT_KIND aBoardUnit);

    const std::string& GetText() const { return text; }
    double GetX() const { return x; }
    double GetY() const { return y; }
    double GetHeight() const { return height; }
    double GetLength() const { return length; }
};
