// Geometry of the plane on plain numbers, shared by the IDF library, the layer and the
// programs: angles, the winding and signed area of loops whose sides may be arcs, points on a
// circle, the distance to a segment, groups of joined items and the placement of an outline.
// It knows no IDF or layer type: a point is anything with x and y.
//
// Each formula keeps one order of operations, so that every caller rounds alike.

#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace plane {

struct POINT {
    double x = 0.0;
    double y = 0.0;
};

// Multiplied by pi first: beyond about 5.7e307 degrees the result is infinite. The layer's arcs
// divide first instead, so that the absurd angles they are given stay finite.
inline double DegreesToRadians(double aDegrees) {
    return aDegrees * M_PI / 180.0;
}

inline double RadiansToDegrees(double aRadians) {
    return aRadians * 180.0 / M_PI;
}

// The point of the circle at aAngle radians.
inline POINT PointOnCircle(double aCentreX, double aCentreY, double aRadius, double aAngle) {
    return {aCentreX + aRadius * std::cos(aAngle), aCentreY + aRadius * std::sin(aAngle)};
}

// A side's term of the winding sum: twice the signed area of the trapezoid between the side
// and the x axis, so that the terms of a closed loop add up to twice its area, positive for a
// clockwise loop.
template <typename P, typename Q>
double SideTerm(const P& aFrom, const Q& aTo) {
    return (aTo.y + aFrom.y) * (aTo.x - aFrom.x);
}

// The winding sum of a closed loop of aCount points, aPointAt(i) the i-th: the closing side
// (last to first) first, then the others in order. Positive for a clockwise loop.
template <typename POINT_AT>
double ClockwiseSum(std::size_t aCount, POINT_AT aPointAt) {
    double sum = 0.0;

    for (std::size_t i = 0; i < aCount; ++i)
        sum += SideTerm(aPointAt(i == 0 ? aCount - 1 : i - 1), aPointAt(i));

    return sum;
}

// The area between an arc of aSweep radians (signed) and its chord, r^2 (t - sin t) / 2:
// positive where the arc turns counter-clockwise.
inline double ArcSliceArea(double aRadius, double aSweep) {
    return 0.5 * aRadius * aRadius * (aSweep - std::sin(aSweep));
}

// The signed area a side adds with the origin, counter-clockwise positive.
template <typename P>
double ChordArea(const P& aFrom, const P& aTo) {
    return 0.5 * (aFrom.x * aTo.y - aTo.x * aFrom.y);
}

// One side of a loop for SignedArea: a chord, and for an arc the slice it bulges by.
struct ARC_SIDE {
    POINT from;
    POINT to;
    bool arc = false;
    double sweep = 0.0;  // radians, signed
    double radius = 0.0;
};

// The signed area of a closed loop of aCount sides, aSideAt(i) the i-th ARC_SIDE; counter-
// clockwise positive, arcs counted with what they enclose.
template <typename SIDE_AT>
double SignedArea(std::size_t aCount, SIDE_AT aSideAt) {
    double area = 0.0;

    for (std::size_t i = 0; i < aCount; ++i) {
        const ARC_SIDE side = aSideAt(i);
        area += ChordArea(side.from, side.to);

        if (side.arc) area += ArcSliceArea(side.radius, side.sweep);
    }

    return area;
}

// How far aP lies from the segment aA-aB (from aA alone when the two are one point).
template <typename P>
double DistanceToSegment(const P& aP, const P& aA, const P& aB) {
    const double dx = aB.x - aA.x;
    const double dy = aB.y - aA.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0.0 ? ((aP.x - aA.x) * dx + (aP.y - aA.y) * dy) / length2 : 0.0;
    t = std::min(1.0, std::max(0.0, t));
    return std::hypot(aP.x - (aA.x + t * dx), aP.y - (aA.y + t * dy));
}

// Groups of items joined pairwise (a disjoint-set forest with path halving). Join(a, b) puts
// a's group under b's root, so a caller that joins towards the item it wants to head a group
// chooses the group's name.
class UNION_FIND {
public:
    explicit UNION_FIND(std::size_t aCount);

    std::size_t Find(std::size_t aItem);
    void Join(std::size_t aItem, std::size_t aOther);

private:
    std::vector<std::size_t> parent;
};

// Where an outline drawn about its own origin lands: mirrored (x to -x) for the bottom side,
// scaled, turned about the origin, moved, in that order. A turn within MIN_TURN degrees of
// none is none, so that an outline placed at 0 keeps its coordinates exactly.
class PLACEMENT {
public:
    static constexpr double MIN_TURN = 0.01;

    // aTurn in degrees, counter-clockwise, applied after the mirror; aDX, aDY before scaling.
    PLACEMENT(bool aMirror, double aScale, double aTurn, double aDX, double aDY);

    POINT Place(double aX, double aY) const;
    template <typename P>
    POINT Place(const P& aPoint) const {
        return Place(aPoint.x, aPoint.y);
    }

    double Length(double aLength) const { return aLength * scale; }
    // An arc's start angle (degrees) and signed sweep after the placement.
    double StartAngle(double aDegrees) const;
    double Sweep(double aDegrees) const { return mirror ? -aDegrees : aDegrees; }

private:
    bool mirror;
    double scale;
    double turn;
    bool turns;
    double cosT;
    double sinT;
    double tx;
    double ty;
};

}  // namespace plane
