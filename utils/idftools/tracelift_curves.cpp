// Placement of drawing coordinates, and curves that IDF cannot hold (ellipses, elliptical arcs,
// splines) drawn as straight segments close to them.

#include "tracelift_curves.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "plane_geometry.h"

namespace {

// Checked against a little less than the tolerance, so that rounding keeps within it.
constexpr double CHECK_TOLERANCE = tracelift::CURVE_TOLERANCE * 0.8;

using CURVE = std::function<IDF_COORD(double)>;

// Splits [aT0, aT1] until the curve at a quarter, a half and three quarters of every piece lies
// within the tolerance of its chord. Appends the points after aT0.
void Refine(const CURVE& aCurve, double aT0, const IDF_COORD& aP0, double aT1, const IDF_COORD& aP1,
            int aDepth, std::vector<IDF_COORD>& aPoints) {
    // Past the limit the caller samples evenly instead.
    if (aPoints.size() > static_cast<std::size_t>(tracelift::MAX_CURVE_SEGMENTS) + 1) return;

    double tm = 0.5 * (aT0 + aT1);
    IDF_COORD pm = aCurve(tm);
    bool flat = aDepth >= 24 ||
                (plane::DistanceToSegment(pm, aP0, aP1) <= CHECK_TOLERANCE &&
                 plane::DistanceToSegment(aCurve(0.5 * (aT0 + tm)), aP0, aP1) <= CHECK_TOLERANCE &&
                 plane::DistanceToSegment(aCurve(0.5 * (tm + aT1)), aP0, aP1) <= CHECK_TOLERANCE);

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
            double b = k == 3 ? t1 : t0 + (t1 - t0) * (k + 1) / 4.0;
            Refine(aCurve, a, points.back(), b, aCurve(b), 0, points);
        }
    }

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

    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const IDF_COORD& a = kept.back();
        const IDF_COORD& b = points[i + 1];
        double length = std::hypot(b.x - a.x, b.y - a.y);

        if (plane::DistanceToSegment(points[i], a, b) > 1e-9 * std::max(1.0, length)) {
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

bool tracelift::PLACEMENT::IsSimilarity(double& aScale, double& aRotation) const {
    aScale = std::hypot(xx, yx);
    double tolerance = 1e-9 * aScale;
    bool turned = std::fabs(xx - yy) <= tolerance && std::fabs(xy + yx) <= tolerance;
    bool mirrored = std::fabs(xx + yy) <= tolerance && std::fabs(xy - yx) <= tolerance;

    if (!(aScale > 0.0) || !(turned || mirrored)) return false;

    aRotation = plane::RadiansToDegrees(std::atan2(yx, xx));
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

namespace {

// The values at aU of the cubic B-spline basis functions that do not vanish on knot span aSpan.
void CubicBasis(const std::vector<double>& aKnots, int aSpan, double aU, double aN[4]) {
    double left[4] = {0.0, 0.0, 0.0, 0.0};
    double right[4] = {0.0, 0.0, 0.0, 0.0};
    aN[0] = 1.0;

    for (int j = 1; j <= 3; ++j) {
        left[j] = aU - aKnots[aSpan + 1 - j];
        right[j] = aKnots[aSpan + j] - aU;
        double saved = 0.0;

        for (int r = 0; r < j; ++r) {
            double denominator = right[r + 1] + left[j - r];
            double temp = denominator != 0.0 ? aN[r] / denominator : 0.0;
            aN[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }

        aN[j] = saved;
    }
}

IDF_COORD Scaled(const IDF_COORD& aP, double aK) {
    return IDF_COORD(aP.x * aK, aP.y * aK);
}

IDF_COORD Sum(const IDF_COORD& aA, const IDF_COORD& aB) {
    return IDF_COORD(aA.x + aB.x, aA.y + aB.y);
}

IDF_COORD Difference(const IDF_COORD& aA, const IDF_COORD& aB) {
    return IDF_COORD(aA.x - aB.x, aA.y - aB.y);
}

// The derivative at the first of three points of the parabola through them, parameters by
// chord length (aH1, aH2): the end tangent CAD programs take when the file gives none.
IDF_COORD EndDerivative(const IDF_COORD& aQ0, const IDF_COORD& aQ1, const IDF_COORD& aQ2,
                        double aH1, double aH2) {
    IDF_COORD d1 = Scaled(Difference(aQ1, aQ0), 1.0 / aH1);
    IDF_COORD d2 = Scaled(Difference(aQ2, aQ1), 1.0 / aH2);
    return Difference(Scaled(d1, (2.0 * aH1 + aH2) / (aH1 + aH2)), Scaled(d2, aH1 / (aH1 + aH2)));
}

// A direction given in the file, or none (zero, not a number).
bool Direction(const IDF_COORD& aTangent, IDF_COORD& aUnit) {
    double length = std::hypot(aTangent.x, aTangent.y);

    if (!(length > 0.0) || !std::isfinite(length)) return false;

    aUnit = Scaled(aTangent, 1.0 / length);
    return true;
}

// The fit points each once in a row, closed by the first again when aClosed: repeated points
// give no direction. False when a point is not finite.
bool DistinctFitPoints(const std::vector<IDF_COORD>& aFit, bool aClosed,
                       std::vector<IDF_COORD>& aQ) {
    for (const IDF_COORD& p : aFit) {
        if (!Finite(p)) return false;

        if (aQ.empty() || p.x != aQ.back().x || p.y != aQ.back().y) aQ.push_back(p);
    }

    if (aClosed && aQ.size() > 2 && (aQ.front().x != aQ.back().x || aQ.front().y != aQ.back().y)) {
        aQ.push_back(aQ.front());
    }

    return true;
}

// The parameter of each fit point by chord length, from 0 to 1, and the chords' total length.
// False when the total is nothing or not finite.
bool ChordParameters(const std::vector<IDF_COORD>& aQ, std::vector<double>& aU, double& aTotal) {
    const int n = static_cast<int>(aQ.size()) - 1;
    aU.assign(n + 1, 0.0);
    aTotal = 0.0;

    for (int k = 1; k <= n; ++k) {
        aTotal += std::hypot(aQ[k].x - aQ[k - 1].x, aQ[k].y - aQ[k - 1].y);
        aU[k] = aTotal;
    }

    if (!(aTotal > 0.0) || !std::isfinite(aTotal)) return false;

    for (int k = 1; k < n; ++k) aU[k] /= aTotal;

    aU[n] = 1.0;
    return true;
}

// The derivatives at both ends: the file's tangents where it gives them, round a closed curve
// the one through both neighbours of its start, else the parabola's through the three end points.
void EndDerivatives(const std::vector<IDF_COORD>& aQ, const std::vector<double>& aU, double aTotal,
                    const IDF_COORD& aStartTangent, const IDF_COORD& aEndTangent, IDF_COORD& aD0,
                    IDF_COORD& aDn) {
    const std::vector<IDF_COORD>& q = aQ;
    const std::vector<double>& u = aU;
    const int n = static_cast<int>(q.size()) - 1;
    bool loop = q.front().x == q.back().x && q.front().y == q.back().y;
    IDF_COORD unit;

    if (Direction(aStartTangent, unit)) {
        aD0 = Scaled(unit, aTotal);
    } else if (loop) {
        double h1 = u[1];
        double h0 = 1.0 - u[n - 1];
        IDF_COORD ahead = Scaled(Difference(q[1], q[0]), 1.0 / h1);
        IDF_COORD behind = Scaled(Difference(q[n], q[n - 1]), 1.0 / h0);
        aD0 = Scaled(Sum(Scaled(ahead, h0), Scaled(behind, h1)), 1.0 / (h0 + h1));
    } else {
        aD0 = EndDerivative(q[0], q[1], q[2], u[1], u[2] - u[1]);
    }

    if (Direction(aEndTangent, unit)) {
        aDn = Scaled(unit, aTotal);
    } else if (loop) {
        aDn = aD0;
    } else {
        aDn = Scaled(EndDerivative(q[n], q[n - 1], q[n - 2], 1.0 - u[n - 1], u[n - 1] - u[n - 2]),
                     -1.0);
    }
}

// The knots of the interpolating cubic: the ends four times, the inner parameters once each.
std::vector<double> InterpolationKnots(const std::vector<double>& aU) {
    const int n = static_cast<int>(aU.size()) - 1;
    std::vector<double> knots(4, 0.0);

    for (int k = 1; k < n; ++k) knots.push_back(aU[k]);

    knots.insert(knots.end(), 4, 1.0);
    return knots;
}

// The n + 3 control points of the cubic through the fit points: the ends, one beside each end
// along its derivative, and between them the solution of the tridiagonal system that puts every
// inner fit point on the curve. False when the system has no solution.
bool ControlPoints(const std::vector<IDF_COORD>& aQ, const std::vector<double>& aU,
                   const std::vector<double>& aKnots, const IDF_COORD& aD0, const IDF_COORD& aDn,
                   std::vector<IDF_COORD>& aP) {
    const std::vector<IDF_COORD>& q = aQ;
    const std::vector<double>& u = aU;
    std::vector<IDF_COORD>& p = aP;
    const int n = static_cast<int>(q.size()) - 1;
    p.assign(n + 3, IDF_COORD());
    p[0] = q[0];
    p[1] = Sum(q[0], Scaled(aD0, u[1] / 3.0));
    p[n + 2] = q[n];
    p[n + 1] = Difference(q[n], Scaled(aDn, (1.0 - u[n - 1]) / 3.0));

    const int m = n - 1;  // unknowns p[2] .. p[n]
    std::vector<double> a(m), b(m), c(m);
    std::vector<IDF_COORD> r(m);

    for (int k = 1; k <= m; ++k) {
        double basis[4];
        CubicBasis(aKnots, k + 3, u[k], basis);
        a[k - 1] = basis[0];
        b[k - 1] = basis[1];
        c[k - 1] = basis[2];
        r[k - 1] = q[k];
    }

    r[0] = Difference(r[0], Scaled(p[1], a[0]));
    r[m - 1] = Difference(r[m - 1], Scaled(p[n + 1], c[m - 1]));

    // Thomas' algorithm: the matrix is diagonally dominant for chord-length parameters.
    for (int i = 1; i < m; ++i) {
        if (b[i - 1] == 0.0) return false;

        double w = a[i] / b[i - 1];
        b[i] -= w * c[i - 1];
        r[i] = Difference(r[i], Scaled(r[i - 1], w));
    }

    if (b[m - 1] == 0.0) return false;

    p[m + 1] = Scaled(r[m - 1], 1.0 / b[m - 1]);

    for (int i = m - 2; i >= 0; --i) {
        p[i + 2] = Scaled(Difference(r[i], Scaled(p[i + 3], c[i])), 1.0 / b[i]);
    }

    return true;
}

}  // namespace

std::vector<IDF_COORD> tracelift::FlattenFitPoints(const std::vector<IDF_COORD>& aFit, bool aClosed,
                                                   const IDF_COORD& aStartTangent,
                                                   const IDF_COORD& aEndTangent) {
    std::vector<IDF_COORD> q;

    if (!DistinctFitPoints(aFit, aClosed, q)) return {};

    if (q.size() < 2) return {};

    if (q.size() == 2) return q;

    // Global cubic interpolation with end derivatives, parameters by chord length and the
    // parameters themselves as inner knots: the curve CAD programs draw through fit points.
    std::vector<double> u;
    double total = 0.0;

    if (!ChordParameters(q, u, total)) return {};

    IDF_COORD d0;
    IDF_COORD dn;
    EndDerivatives(q, u, total, aStartTangent, aEndTangent, d0, dn);
    const std::vector<double> knots = InterpolationKnots(u);
    std::vector<IDF_COORD> p;

    if (!ControlPoints(q, u, knots, d0, dn, p)) return {};

    std::vector<SPLINE_POINT> control;

    for (const IDF_COORD& point : p) control.push_back({point.x, point.y, 1.0});

    std::vector<IDF_COORD> points = FlattenSpline(3, control, knots);

    if (points.size() < 2 || !std::all_of(points.begin(), points.end(), Finite)) return {};

    // Each end exactly, so that the curve meets what is drawn to it.
    points.front() = q.front();
    points.back() = q.back();
    return points;
}
