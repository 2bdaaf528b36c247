#pragma once

// tracelift's curve maths: the affine maps of the drawing plane and the flattening of conics,
// NURBS and fit-point splines into points. Nothing here knows the DXF reader.

#include <initializer_list>
#include <vector>

#include "idf_common.h"

namespace tracelift {

// An affine map of the drawing plane: x' = xx x + xy y + dx, y' = yx x + yy y + dy.
struct PLACEMENT {
    double xx = 1.0, xy = 0.0, yx = 0.0, yy = 1.0, dx = 0.0, dy = 0.0;

    IDF_COORD Apply(double aX, double aY) const;
    // The vector (aX, aY) mapped without the shift.
    IDF_COORD ApplyLinear(double aX, double aY) const;
    // This map applied after aInner.
    PLACEMENT After(const PLACEMENT& aInner) const;
    double Determinant() const { return xx * yy - xy * yx; }
    // A rotation and uniform scale, mirrored or not: circles stay circles. aScale is the factor,
    // aRotation (degrees) the direction the x axis is turned to.
    bool IsSimilarity(double& aScale, double& aRotation) const;
};

// True when every value is a finite number (no NaN, no infinity).
bool AllFinite(std::initializer_list<double> aValues);

// Points along the curve c + u cos t + v sin t from aT0 to aT1 (radians), no farther than
// the curve tolerance from it, at most MAX_CURVE_SEGMENTS segments; the first and last points
// are the curve's ends.
std::vector<IDF_COORD> FlattenConic(const IDF_COORD& aCentre, const IDF_COORD& aU,
                                    const IDF_COORD& aV, double aT0, double aT1);

// A NURBS curve of aDegree through its control points (x, y, weight) and knots, flattened the
// same way; empty when the data do not describe a curve.
struct SPLINE_POINT {
    double x, y, w;
};
std::vector<IDF_COORD> FlattenSpline(int aDegree, const std::vector<SPLINE_POINT>& aControl,
                                     const std::vector<double>& aKnots);

// The cubic through every fit point (closed when aClosed) that CAD programs draw: parameters by
// chord length, the end tangents given (a zero vector: none) or else those of the parabola
// through the three points at each end; flattened the same way.
std::vector<IDF_COORD> FlattenFitPoints(const std::vector<IDF_COORD>& aFit, bool aClosed,
                                        const IDF_COORD& aStartTangent = IDF_COORD(),
                                        const IDF_COORD& aEndTangent = IDF_COORD());

// Curves are drawn as straight segments no farther than this from them (mm), at most this
// many per entity.
constexpr double CURVE_TOLERANCE = 0.005;
constexpr int MAX_CURVE_SEGMENTS = 10000;

}  // namespace tracelift
