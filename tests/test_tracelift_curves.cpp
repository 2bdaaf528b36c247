// The curve maths of tracelift: conics, NURBS and fit-point splines flattened within the
// tolerance, and the data that describe no curve.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "tracelift_curves.h"

namespace {

// The largest distance from the sampled curve to the chords between consecutive points, the
// curve sampled finely between the parameters at which the points were taken.
double LargestDeviation(const std::vector<IDF_COORD>& aPoints,
                        const std::function<IDF_COORD(double)>& aCurve, double aT0, double aT1) {
    double worst = 0.0;
    // Both ends of the parameter range are sampled, which makes samples + 1 points. The result can
    // only fall short of the true largest distance, by no more than the curve moves in one small
    // step.
    const int samples = 200000;

    for (int k = 0; k <= samples; ++k) {
        IDF_COORD p = aCurve(aT0 + (aT1 - aT0) * k / samples);
        // With fewer than two points there is no chord and best stays at 1e300, so an empty result
        // fails the tolerance check instead of passing it with 0.
        double best = 1e300;

        // The nearest of all chords counts, not the one belonging to the same parameter, so the
        // parameters at which the points were taken need not be known.
        for (std::size_t i = 1; i < aPoints.size(); ++i) {
            const IDF_COORD& a = aPoints[i - 1];
            const IDF_COORD& b = aPoints[i];
            double dx = b.x - a.x;
            double dy = b.y - a.y;
            double l2 = dx * dx + dy * dy;
            // The foot of the perpendicular is held between the ends of the chord. For a = (0, 0),
            // b = (10, 0) and p = (12, 1) the raw value 1.2 becomes 1 and the distance is about
            // 2.24, not 1. A chord of length zero gives 0, the distance to a, and avoids the
            // division by zero.
            double t =
                l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
        }

        worst = std::max(worst, best);
    }

    return worst;
}

TEST(TraceliftCurves, EllipseStaysWithinTheTolerance) {
    IDF_COORD c(3, 4);
    // u and v are the half axes, 40 and 8 long, both turned by 0.3 radians and so at right angles
    // to each other.
    IDF_COORD u(40 * std::cos(0.3), 40 * std::sin(0.3));
    IDF_COORD v(-8 * std::sin(0.3), 8 * std::cos(0.3));
    std::vector<IDF_COORD> points = tracelift::FlattenConic(c, u, v, 0.0, 2 * M_PI);

    ASSERT_GT(points.size(), 10u);
    // The ends are compared exactly, not nearly: sin(2 * M_PI) is about -2.4e-16 in floating
    // point, so evaluating the curve there may miss the first point by a last digit.
    EXPECT_EQ(points.front().x, points.back().x);
    EXPECT_EQ(points.front().y, points.back().y);
    auto curve = [&](double aT) {
        return IDF_COORD(c.x + u.x * std::cos(aT) + v.x * std::sin(aT),
                         c.y + u.y * std::cos(aT) + v.y * std::sin(aT));
    };
    EXPECT_LE(LargestDeviation(points, curve, 0.0, 2 * M_PI), tracelift::CURVE_TOLERANCE);
}

TEST(TraceliftCurves, HugeEllipseTakesAtMostTheLimit) {
    std::vector<IDF_COORD> points = tracelift::FlattenConic(IDF_COORD(0, 0), IDF_COORD(1e7, 0),
                                                            IDF_COORD(0, 1e6), 0.0, 2 * M_PI);

    // A run of n segments has n + 1 points, the first being repeated at the end of a full turn.
    // The tolerance is not checked here, as the limit on segments takes precedence over it.
    EXPECT_EQ(points.size(), static_cast<std::size_t>(tracelift::MAX_CURVE_SEGMENTS) + 1);
}

TEST(TraceliftCurves, SplineFollowsItsCurve) {
    // A clamped quadratic: the parabola x = 10 t, y = 20 t (1 - t).
    std::vector<tracelift::SPLINE_POINT> control{{0, 0, 1}, {5, 10, 1}, {10, 0, 1}};
    // Three control points of degree 2 need 3 + 2 + 1 = 6 knots. Repeating the end knots three
    // times makes the curve start and end on the outer control points.
    std::vector<IDF_COORD> points = tracelift::FlattenSpline(2, control, {0, 0, 0, 1, 1, 1});

    ASSERT_GT(points.size(), 10u);
    EXPECT_NEAR(points.front().x, 0, 1e-12);
    EXPECT_NEAR(points.back().x, 10, 1e-12);

    // Putting t = x / 10 into y = 20 t (1 - t) gives this form, for example y = 5 at x = 5. It
    // checks that the points lie on the curve; the chords between them are checked below.
    for (const IDF_COORD& p : points) EXPECT_NEAR(p.y, 2 * p.x * (1 - p.x / 10), 1e-9);

    auto curve = [](double aT) { return IDF_COORD(10 * aT, 20 * aT * (1 - aT)); };
    EXPECT_LE(LargestDeviation(points, curve, 0.0, 1.0), tracelift::CURVE_TOLERANCE);
}

TEST(TraceliftCurves, WeightedSplineIsAQuarterCircle) {
    // The middle weight is the cosine of 45 degrees, half the angle of the arc. At t = 0.5 each
    // coordinate is (2.5 + 3.536) / 0.8536 = 7.071, which is 10 from the centre; without weights
    // it would be 7.5 and the distance 10.6.
    double w = std::sqrt(0.5);
    std::vector<tracelift::SPLINE_POINT> control{{10, 0, 1}, {10, 10, w}, {0, 10, 1}};
    std::vector<IDF_COORD> points = tracelift::FlattenSpline(2, control, {0, 0, 0, 1, 1, 1});

    ASSERT_GT(points.size(), 10u);

    for (const IDF_COORD& p : points) EXPECT_NEAR(std::hypot(p.x, p.y), 10.0, 1e-9);
}

struct BAD_SPLINE_CASE {
    const char* name;
    int degree;
    std::vector<tracelift::SPLINE_POINT> control;
    std::vector<double> knots;
};

class TraceliftBadSplineTest : public ::testing::TestWithParam<BAD_SPLINE_CASE> {};

TEST_P(TraceliftBadSplineTest, GivesNoCurve) {
    const BAD_SPLINE_CASE& c = GetParam();
    EXPECT_TRUE(tracelift::FlattenSpline(c.degree, c.control, c.knots).empty());
}

// Six knots suit three control points of degree 2, so the four of WrongKnotCount are too few.
// NoSpan has the right number, but equal knots leave no parameter range to draw. TooFewPoints also
// has a matching count, 2 + 3 + 1 = 6, and fails because degree 3 needs four control points.
INSTANTIATE_TEST_SUITE_P(
    Data, TraceliftBadSplineTest,
    ::testing::Values(
        BAD_SPLINE_CASE{
            "DecreasingKnots", 2, {{0, 0, 1}, {1, 1, 1}, {2, 0, 1}}, {0, 0, 1, 0, 1, 1}},
        BAD_SPLINE_CASE{"WrongKnotCount", 2, {{0, 0, 1}, {1, 1, 1}, {2, 0, 1}}, {0, 0, 1, 1}},
        BAD_SPLINE_CASE{"ZeroWeight", 2, {{0, 0, 1}, {1, 1, 0}, {2, 0, 1}}, {0, 0, 0, 1, 1, 1}},
        BAD_SPLINE_CASE{"NoSpan", 2, {{0, 0, 1}, {1, 1, 1}, {2, 0, 1}}, {0, 0, 0, 0, 0, 0}},
        BAD_SPLINE_CASE{"DegreeZero", 0, {{0, 0, 1}}, {0, 1}},
        BAD_SPLINE_CASE{"TooFewPoints", 3, {{0, 0, 1}, {1, 1, 1}}, {0, 0, 0, 0, 1, 1}},
        BAD_SPLINE_CASE{"NotANumber", 1, {{0, 0, 1}, {NAN, 1, 1}}, {0, 0, 1, 1}}),
    idf_test::CaseName());

TEST(TraceliftCurves, FitPointCurvePassesThroughEveryFitPoint) {
    std::vector<IDF_COORD> fit{{0, 0}, {10, 5}, {20, -3}, {35, 0}};
    std::vector<IDF_COORD> points = tracelift::FlattenFitPoints(fit, false);

    // A fit point must itself be among the points returned; lying close to a chord between two of
    // them is not enough.
    for (const IDF_COORD& f : fit) {
        bool found = std::any_of(points.begin(), points.end(), [&](const IDF_COORD& aP) {
            return std::hypot(aP.x - f.x, aP.y - f.y) < 1e-9;
        });
        EXPECT_TRUE(found) << f.x << ", " << f.y;
    }

    EXPECT_EQ(points.front().x, 0.0);
    EXPECT_EQ(points.back().x, 35.0);
}

TEST(TraceliftCurves, ClosedFitPointCurveEndsWhereItStarts) {
    // The first point is not repeated in the list: the flag alone asks for the way back from (0,
    // 10) to (0, 0).
    std::vector<IDF_COORD> fit{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    std::vector<IDF_COORD> points = tracelift::FlattenFitPoints(fit, true);

    ASSERT_GT(points.size(), 4u);
    EXPECT_EQ(points.front().x, points.back().x);
    EXPECT_EQ(points.front().y, points.back().y);
}

}  // namespace
