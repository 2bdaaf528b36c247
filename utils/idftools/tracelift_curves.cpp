// Placement of drawing coordinates, and curves that IDF cannot hold (ellipses, elliptical arcs,
// splines) drawn as straight segments close to them.
#include <algorithm>
#include <cmath>
#include <functional>

#include "tracelift.h"

namespace {

// Checked against a little less than the tolerance, so that rounding keeps within it.
constexpr double CHECK_TOLERANCE = tracelift::CURVE_TOLERANCE * 0.8;

// Measures to the segment, not the endless line: t is clamped to its ends. For the chord (0, 0) to
// (4, 0), the point (6, 0) gives t 1.5, cut to 1, and distance 2. A chord of no length gives the
// distance to aA.
double DistanceToChord(const IDF_COORD& aP, const IDF_COORD& aA, const IDF_COORD& aB) {
    double dx = aB.x - aA.x;
    double dy = aB.y - aA.y;
    double length2 = dx * dx + dy * dy;
    double t = length2 > 0.0 ? ((aP.x - aA.x) * dx + (aP.y - aA.y) * dy) / length2 : 0.0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(aP.x - aA.x - t * dx, aP.y - aA.y - t * dy);
}

using CURVE = std::function<IDF_COORD(double)>;

// Splits [aT0, aT1] until the curve at a quarter, a half and three quarters of every piece lies
// within the tolerance of its chord. Appends the points after aT0.
void Refine(const CURVE& aCurve, double aT0, const IDF_COORD& aP0, double aT1, const IDF_COORD& aP1,
            int aDepth, std::vector<IDF_COORD>& aPoints) {
    // Past the limit the caller samples evenly instead.
    if (aPoints.size() > static_cast<std::size_t>(tracelift::MAX_CURVE_SEGMENTS) + 1) return;

    double tm = 0.5 * (aT0 + aT1);
    IDF_COORD pm = aCurve(tm);
    // One probe is not enough, as an S-shaped piece crosses its chord in the middle. The depth
    // limit ends the halving where a piece never gets flat, such as at a point that is not finite.
    bool flat =
        aDepth >= 24 || (DistanceToChord(pm, aP0, aP1) <= CHECK_TOLERANCE &&
                         DistanceToChord(aCurve(0.5 * (aT0 + tm)), aP0, aP1) <= CHECK_TOLERANCE &&
                         DistanceToChord(aCurve(0.5 * (tm + aT1)), aP0, aP1) <= CHECK_TOLERANCE);

    if (flat) {
        aPoints.push_back(aP1);
        return;
    }

    Refine(aCurve, aT0, aP0, tm, pm, aDepth + 1, aPoints);
    Refine(aCurve, tm, pm, aT1, aP1, aDepth + 1, aPoints);
}

// The curve over the pieces between aBreaks, each piece first cut in four; evenly spaced
// points when that takes more than the segments an entity may have.
std::vector<IDF_COORD> Flatten(const CURVE& aCurve, const std::vector<double>& aBreaks) {
    std::vector<IDF_COORD> points{aCurve(aBreaks.front())};

    for (std::size_t i = 1; i < aBreaks.size(); ++i) {
        double t0 = aBreaks[i - 1];
        double t1 = aBreaks[i];

        for (int k = 0; k < 4; ++k) {
            double a = t0 + (t1 - t0) * k / 4.0;
            // The last quarter ends on t1 itself, since the sum could round to a value beside the
            // break.
            double b = k == 3 ? t1 : t0 + (t1 - t0) * (k + 1) / 4.0;
            // points.back() refers into the vector Refine grows, so Refine must be done with aP0
            // before its first push_back; taking the first half first ensures that.
            Refine(aCurve, a, points.back(), b, aCurve(b), 0, points);
        }
    }

    // More points than this mean Refine stopped early and the list has gaps, so it is thrown away.
    // The even samples may stray further than the tolerance.
    if (points.size() > static_cast<std::size_t>(tracelift::MAX_CURVE_SEGMENTS) + 1) {
        double t0 = aBreaks.front();
        double t1 = aBreaks.back();
        points.clear();

        for (int k = 0; k <= tracelift::MAX_CURVE_SEGMENTS; ++k) {
            points.push_back(aCurve(t0 + (t1 - t0) * k / tracelift::MAX_CURVE_SEGMENTS));
        }
    }

    // Points on a straight stretch add records, not shape.
    std::vector<IDF_COORD> kept{points.front()};

    // Each point is measured against the line from the last kept point to the next one. The
    // allowance grows with length: 1e-6 for a length of 1000, but never under 1e-9.
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const IDF_COORD& a = kept.back();
        const IDF_COORD& b = points[i + 1];
        double length = std::hypot(b.x - a.x, b.y - a.y);

        if (DistanceToChord(points[i], a, b) > 1e-9 * std::max(1.0, length)) {
            kept.push_back(points[i]);
        }
    }

    kept.push_back(points.back());
    return kept;
}

bool Finite(const IDF_COORD& aPoint) {
    return std::isfinite(aPoint.x) && std::isfinite(aPoint.y);
}

}  // namespace

IDF_COORD tracelift::PLACEMENT::Apply(double aX, double aY) const {
    return IDF_COORD(xx * aX + xy * aY + dx, yx * aX + yy * aY + dy);
}

// Leaves out the shift, for directions and axes, which have no position.
IDF_COORD tracelift::PLACEMENT::ApplyLinear(double aX, double aY) const {
    return IDF_COORD(xx * aX + xy * aY, yx * aX + yy * aY);
}

// The result applies aInner first, then this placement. Order matters: a shift of 1 inside a
// doubling becomes 2, while a doubling inside a shift of 1 leaves it 1.
tracelift::PLACEMENT tracelift::PLACEMENT::After(const PLACEMENT& aInner) const {
    PLACEMENT m;
    m.xx = xx * aInner.xx + xy * aInner.yx;
    m.xy = xx * aInner.xy + xy * aInner.yy;
    m.yx = yx * aInner.xx + yy * aInner.yx;
    m.yy = yx * aInner.xy + yy * aInner.yy;
    m.dx = xx * aInner.dx + xy * aInner.dy + dx;
    m.dy = yx * aInner.dx + yy * aInner.dy + dy;
    return m;
}

// True when circles stay circles, mirrored or not. aRotation is the angle in degrees of the mapped
// x axis and does not tell a mirror; it is left unset on false, while aScale is written either
// way.
bool tracelift::PLACEMENT::IsSimilarity(double& aScale, double& aRotation) const {
    aScale = std::hypot(xx, yx);
    double tolerance = 1e-9 * aScale;
    bool turned = std::fabs(xx - yy) <= tolerance && std::fabs(xy + yx) <= tolerance;
    bool mirrored = std::fabs(xx + yy) <= tolerance && std::fabs(xy - yx) <= tolerance;

    if (!(aScale > 0.0) || !(turned || mirrored)) return false;

    aRotation = std::atan2(yx, xx) * 180.0 / M_PI;
    return true;
}

std::vector<IDF_COORD> tracelift::FlattenConic(const IDF_COORD& aCentre, const IDF_COORD& aU,
                                               const IDF_COORD& aV, double aT0, double aT1) {
    // Seen as the image of a unit circle, the curve strays from a chord at most its longest
    // semi-axis times the unit circle's sagitta; the step follows from that.
    double uu = aU.x * aU.x + aU.y * aU.y;
    double vv = aV.x * aV.x + aV.y * aV.y;
    double uv = aU.x * aV.x + aU.y * aV.y;
    // The longest semi-axis is the root of the larger eigenvalue, which holds for skewed aU and aV
    // too. aU (3, 0) and aV (0, 2) give half 6.5, spread 2.5 and axis 3.
    double half = 0.5 * (uu + vv);
    double spread = std::sqrt(0.25 * (uu - vv) * (uu - vv) + uv * uv);
    double axis = std::sqrt(half + spread);
    double sweep = aT1 - aT0;
    bool closed = std::fabs(std::fabs(sweep) - 2.0 * M_PI) < 1e-9;
    // A full turn needs several pieces even when tiny, or its first and last points would coincide
    // and leave no shape.
    int count = closed ? 4 : 1;

    if (axis > CHECK_TOLERANCE) {
        // A chord over angle s strays 1 - cos(s / 2) on the unit circle. A ratio of 0.5 gives a
        // step of 120 degrees. The test above keeps the argument within the range of acos.
        double step = 2.0 * std::acos(1.0 - CHECK_TOLERANCE / axis);
        double pieces = std::ceil(std::fabs(sweep) / step);

        // Limited before the cast, as converting a NaN or an oversized double to int is undefined.
        if (!std::isfinite(pieces) || pieces > MAX_CURVE_SEGMENTS) pieces = MAX_CURVE_SEGMENTS;

        count = std::max(count, static_cast<int>(pieces));
    }

    std::vector<IDF_COORD> points;

    for (int k = 0; k <= count; ++k) {
        double t = aT0 + sweep * k / count;
        points.emplace_back(aCentre.x + aU.x * std::cos(t) + aV.x * std::sin(t),
                            aCentre.y + aU.y * std::cos(t) + aV.y * std::sin(t));
    }

    // Rounding in cos and sin would otherwise leave a tiny gap in the closed curve.
    if (closed) points.back() = points.front();

    return points;
}

std::vector<IDF_COORD> tracelift::FlattenSpline(int aDegree,
                                                const std::vector<SPLINE_POINT>& aControl,
                                                const std::vector<double>& aKnots) {
    const int n = static_cast<int>(aControl.size());
    const int p = aDegree;

    // An empty result means refusal, which placeSpline reports as no curve.
    if (p < 1 || n < p + 1 || static_cast<int>(aKnots.size()) != n + p + 1) return {};

    for (std::size_t i = 1; i < aKnots.size(); ++i) {
        // Negated so that a NaN knot fails as well.
        if (!(aKnots[i] >= aKnots[i - 1])) return {};
    }

    for (const SPLINE_POINT& c : aControl) {
        // Weights above zero keep the divisor hw[p] from becoming zero.
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !(c.w > 0.0) || !std::isfinite(c.w))
            return {};
    }

    // The curve exists only between these two knots: for 5 controls of degree 3 and knots 0 0 0 0
    // 1 2 2 2 2 it runs from 0 to 2.
    const double lo = aKnots[p];
    const double hi = aKnots[n];

    if (!(hi > lo)) return {};

    // de Boor's algorithm in homogeneous coordinates.
    std::vector<double> hx(p + 1), hy(p + 1), hw(p + 1);
    CURVE curve = [&](double aT) {
        double t = std::max(lo, std::min(hi, aT));
        auto above = std::upper_bound(aKnots.begin() + p, aKnots.begin() + n, t);
        // Span is the last knot not above t. At t equal to hi the search finds nothing, and n - 1
        // is taken so the end belongs to the last piece.
        int span = std::max(p, std::min(n - 1, static_cast<int>(above - aKnots.begin()) - 1));

        for (int j = 0; j <= p; ++j) {
            const SPLINE_POINT& c = aControl[span - p + j];
            hx[j] = c.x * c.w;
            hy[j] = c.y * c.w;
            hw[j] = c.w;
        }

        for (int r = 1; r <= p; ++r) {
            // Runs downwards because each entry needs its lower neighbour from the previous round.
            for (int j = p; j >= r; --j) {
                int i = span - p + j;
                double denominator = aKnots[i + p - r + 1] - aKnots[i];
                // Repeated knots can make the denominator zero; a is then 0 instead of a division
                // by zero.
                double a = denominator > 0.0 ? (t - aKnots[i]) / denominator : 0.0;
                hx[j] = (1.0 - a) * hx[j - 1] + a * hx[j];
                hy[j] = (1.0 - a) * hy[j - 1] + a * hy[j];
                hw[j] = (1.0 - a) * hw[j - 1] + a * hw[j];
            }
        }

        return IDF_COORD(hx[p] / hw[p], hy[p] / hw[p]);
    };

    std::vector<double> breaks{lo};

    // The curve may have a corner at a knot, so no chord may span one. Repeated knots would only
    // add empty pieces.
    for (int i = p + 1; i <= n; ++i) {
        if (aKnots[i] > breaks.back()) breaks.push_back(aKnots[i]);
    }

    std::vector<IDF_COORD> points = Flatten(curve, breaks);

    if (!std::all_of(points.begin(), points.end(), Finite)) return {};

    return points;
}

std::vector<IDF_COORD> tracelift::FlattenFitPoints(const std::vector<IDF_COORD>& aFit,
                                                   bool aClosed) {
    std::vector<IDF_COORD> fit;

    // Repeated points give no direction.
    for (const IDF_COORD& p : aFit) {
        if (!Finite(p)) return {};

        if (fit.empty() || p.x != fit.back().x || p.y != fit.back().y) fit.push_back(p);
    }

    // at() already wraps round to the first point, so a repeated one would make a piece of no
    // length.
    if (aClosed && fit.size() > 2 && fit.front().x == fit.back().x &&
        fit.front().y == fit.back().y) {
        fit.pop_back();
    }

    const int n = static_cast<int>(fit.size());

    if (n < 2) return {};

    if (n == 2) return fit;

    // Centripetal Catmull-Rom: passes through every fit point without loops or cusps.
    auto at = [&](int aI) {
        // The remainder of a negative number is negative in C++: with n 4, index -1 gives -1, then
        // 3.
        if (aClosed) return fit[((aI % n) + n) % n];

        // An open curve lacks a neighbour past its ends, so one is mirrored: (0, 0) and (1, 2)
        // give (-1, -2).
        if (aI < 0) return IDF_COORD(2 * fit[0].x - fit[1].x, 2 * fit[0].y - fit[1].y);

        if (aI >= n) {
            return IDF_COORD(2 * fit[n - 1].x - fit[n - 2].x, 2 * fit[n - 1].y - fit[n - 2].y);
        }

        return fit[aI];
    };

    const int pieces = aClosed ? n : n - 1;
    CURVE curve = [&](double aT) {
        // The whole part picks the piece and the rest is u. At the very end, 3 with three pieces,
        // i stays 2 and u is 1.
        int i = std::min(pieces - 1, std::max(0, static_cast<int>(std::floor(aT))));
        double u = aT - i;
        IDF_COORD p[4] = {at(i - 1), at(i), at(i + 1), at(i + 2)};
        double t[4] = {0.0, 0.0, 0.0, 0.0};

        for (int k = 1; k < 4; ++k) {
            double d = std::hypot(p[k].x - p[k - 1].x, p[k].y - p[k - 1].y);
            // Steps are the square root of the distance, so points 9 apart are 3 apart in t. The
            // floor keeps a step from being zero, as lerp divides by it.
            t[k] = t[k - 1] + std::max(std::sqrt(d), 1e-12);
        }

        double s = t[1] + u * (t[2] - t[1]);
        auto lerp = [](const IDF_COORD& aA, const IDF_COORD& aB, double aT0, double aT1,
                       double aS) {
            double w = (aS - aT0) / (aT1 - aT0);
            return IDF_COORD(aA.x + (aB.x - aA.x) * w, aA.y + (aB.y - aA.y) * w);
        };
        // Three blends become two, then one. At s equal to t[1] the result is p[1], and at t[2] it
        // is p[2]; the outer points only bend the path between.
        IDF_COORD a1 = lerp(p[0], p[1], t[0], t[1], s);
        IDF_COORD a2 = lerp(p[1], p[2], t[1], t[2], s);
        IDF_COORD a3 = lerp(p[2], p[3], t[2], t[3], s);
        IDF_COORD b1 = lerp(a1, a2, t[0], t[2], s);
        IDF_COORD b2 = lerp(a2, a3, t[1], t[3], s);
        return lerp(b1, b2, t[1], t[2], s);
    };

    std::vector<double> breaks;

    // Fit points lie at whole parameters, so breaks there stop a chord from cutting past one.
    for (int i = 0; i <= pieces; ++i) breaks.push_back(i);

    std::vector<IDF_COORD> points = Flatten(curve, breaks);

    // Each fit point exactly, so that the curve meets what is drawn to it.
    points.front() = fit.front();
    points.back() = aClosed ? fit.front() : fit.back();

    if (!std::all_of(points.begin(), points.end(), Finite)) return {};

    return points;
}
