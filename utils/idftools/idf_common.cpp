// The geometry of points, segments and closed outlines; assembly, drills and notes have files
// of their own.

#include "idf_common.h"

#include <cmath>

#include "idf_error.h"
#include "plane_geometry.h"

namespace {

double Distance(const IDF_COORD& aP1, const IDF_COORD& aP2) {
    double dx = aP2.x - aP1.x;
    double dy = aP2.y - aP1.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The segment's share of the winding sum, -2 times the signed area it adds (negative for a
// counter-clockwise loop): its chord, and for an arc the exact area between the chord and the
// arc, r^2 (t - sin t) / 2 for a sweep of t radians, so that an arc of any sweep counts with
// what it encloses. A full circle stands alone in its loop (its start is the centre): its disc.
double WindingTerm(const IDF_EDGE& aEdge) {
    if (aEdge.IsFullCircle()) return -2.0 * M_PI * aEdge.radius * aEdge.radius;

    double chord = plane::SideTerm(aEdge.start, aEdge.end);

    if (aEdge.IsStraight()) return chord;

    const double t = plane::DegreesToRadians(aEdge.sweep);
    return chord - 2.0 * plane::ArcSliceArea(aEdge.radius, t);
}

}  // namespace

// The factor 1800000 is 180 degrees times 10000, so trunc drops whatever lies past the fourth
// decimal: 45.12346 becomes 45.1234 and -45.12346 becomes -45.1234. The result stays within -180
// to 180, which LeftmostX relies on when it adds the sweep.
double IDF3::TruncatedAngle(const IDF_COORD& aCentre, const IDF_COORD& aPoint) {
    double angle = std::atan2(aPoint.y - aCentre.y, aPoint.x - aCentre.x) / M_PI * 1800000.0;
    return std::trunc(angle) / 10000.0;
}

bool IDF_EDGE::IsStraight() const {
    return sweep >= -IDF3::MIN_ANGLE && sweep <= IDF3::MIN_ANGLE;
}

// Comparing squares spares the square root. A NaN coordinate makes the comparison false, so such a
// point is near nothing.
bool IDF_COORD::IsNear(const IDF_COORD& aPoint, double aRadius) const {
    double dx = aPoint.x - x;
    double dy = aPoint.y - y;
    return dx * dx + dy * dy <= aRadius * aRadius;
}

IDF_EDGE::IDF_EDGE(const IDF_COORD& aStartPoint, const IDF_COORD& aEndPoint)
    : start(aStartPoint), end(aEndPoint) {}

IDF_EDGE::IDF_EDGE(const IDF_COORD& aPoint1, const IDF_COORD& aPoint2, double aAngle,
                   bool aCentreFirst) {
    const bool isArcAngle = aAngle >= IDF3::MIN_ANGLE || aAngle <= -IDF3::MIN_ANGLE;
    const bool isCircleAngle = std::fabs(std::fabs(aAngle) - 360.0) < IDF3::MIN_ANGLE;

    if (aCentreFirst && isArcAngle && !isCircleAngle) {
        sweep = aAngle;
        centre = aPoint1;
        start = aPoint2;
        startAngle = IDF3::TruncatedAngle(aPoint1, aPoint2);
        radius = Distance(aPoint1, aPoint2);

        // Divided first, as the layer's arcs: a sweep near the largest double stays finite.
        const double phi = (startAngle + aAngle) / 180.0 * M_PI;
        const plane::POINT p = plane::PointOnCircle(centre.x, centre.y, radius, phi);
        end.x = p.x;
        end.y = p.y;
        return;
    }

    start = aPoint1;
    end = aPoint2;

    if (isCircleAngle) {
        sweep = 360.0;
        centre = aPoint1;
        radius = Distance(aPoint1, aPoint2);
        return;
    }

    if (aAngle > IDF3::MIN_ANGLE || aAngle < -IDF3::MIN_ANGLE) {
        sweep = aAngle;

        double theta = std::atan2(end.y - start.y, end.x - start.x);
        double h = Distance(start, end) * 0.5;
        double r = std::fabs(h / std::sin(aAngle * M_PI / 360.0));
        radius = r;

        // distance from the chord's midpoint to the centre; clamped for degenerate chords
        double m = std::sqrt(std::fmax(0.0, r * r - h * h));

        theta += aAngle > 0 ? M_PI / 2.0 : -M_PI / 2.0;

        if (aAngle < -180.0)
            theta += M_PI;
        else if (aAngle > 180.0)
            theta -= M_PI;

        centre.x = std::cos(theta) * m + (end.x + start.x) * 0.5;
        centre.y = std::sin(theta) * m + (end.y + start.y) * 0.5;
        startAngle = IDF3::TruncatedAngle(centre, start);
    }
}

bool IDF_EDGE::IsFullCircle() const {
    return std::fabs(std::fabs(sweep) - 360.0) < IDF3::MIN_ANGLE;
}

bool IDF_EDGE::StartIsNear(const IDF_COORD& aPoint, double aRadius) const {
    return start.IsNear(aPoint, aRadius);
}

bool IDF_EDGE::EndIsNear(const IDF_COORD& aPoint, double aRadius) const {
    return end.IsNear(aPoint, aRadius);
}

double IDF_EDGE::LeftmostX() const {
    if (sweep != 0.0) {
        // An arc reaches the circle's leftmost point only if it passes the 180 degree direction.
        // From 170 a sweep of 20 gives 190 and does; from 90 a sweep of 45 gives 135, so an end
        // point is leftmost.
        if (IsFullCircle() || (sweep > 0.0 && sweep + startAngle >= 180.0) ||
            (sweep < 0.0 && sweep + startAngle <= -180.0))
            return centre.x - radius;
    }

    return std::fmin(start.x, end.x);
}

bool IDF_OUTLINE::push(IDF_EDGE* aEdge) {
    if (!aEdge) {
        IDF_WARN("IDF_OUTLINE::push", "INVALID GEOMETRY\n", "* BUG: null segment\n");
        return false;
    }

    if (!segments.empty()) {
        const IDF_EDGE* last = segments.back().get();

        if (aEdge->IsFullCircle()) {
            IDF_WARN("IDF_OUTLINE::push", "INVALID GEOMETRY\n",
                     "* a circle is being added to a non-empty outline\n");
            return false;
        }

        if (last->IsFullCircle()) {
            IDF_WARN("IDF_OUTLINE::push", "INVALID GEOMETRY\n",
                     "* a line is being added to a circular outline\n");
            return false;
        }

        double dx = aEdge->start.x - last->end.x;
        double dy = aEdge->start.y - last->end.y;

        // written so that a NaN distance refuses too
        if (!(dx * dx + dy * dy <= IDF3::JOIN_DIST_SQ)) {
            IDF_WARN("IDF_OUTLINE::push", "INVALID GEOMETRY\n",
                     "* disjoint segments (current start point != last end point)\n",
                     "* start point: ", aEdge->start.x, ", ", aEdge->start.y, "\n",
                     "* end point: ", last->end.x, ", ", last->end.y, "\n");
            return false;
        }
    }

    segments.emplace_back(aEdge);

    windingSum += WindingTerm(*aEdge);
    return true;
}

bool IDF_OUTLINE::IsCounterClockwise() const {
    if (segments.empty()) return false;

    if (segments.size() == 1) return segments.front()->IsFullCircle();

    const IDF_EDGE* first = segments.front().get();
    const IDF_EDGE* last = segments.back().get();

    if (segments.size() == 2) {
        if (first->IsStraight() || last->IsStraight()) {
            if (first->sweep < -IDF3::MIN_ANGLE) return false;
            if (first->sweep > IDF3::MIN_ANGLE) return true;
            return last->sweep > IDF3::MIN_ANGLE;
        }

        // Two arcs: what they enclose decides, as for any longer loop.
    }

    double sum = windingSum + plane::SideTerm(last->end, first->start);
    return sum <= 0.0;
}

bool IDF_OUTLINE::IsCircle() const {
    // Looking at the first segment is enough, because push never lets a circle share an outline.
    return !segments.empty() && segments.front()->IsFullCircle();
}

void IDF_OUTLINE::Clear() {
    segments.clear();
    // Without this reset the old loop's area would count towards the direction of the next one.
    windingSum = 0.0;
}
