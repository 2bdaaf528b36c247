// The contours of a layer: vertices, circles and arcs cut into sides, winding and area.

#include "vrml_layer.h"

#include <algorithm>
#include <cmath>

#include "plane_geometry.h"

namespace {

// Far beyond any drawing, yet small enough that the tessellator's products of coordinates
// stay finite: near the limits of double, GLU overflows and can spin for minutes.
constexpr double MAX_COORDINATE = 1e12;

// Turns a count computed in double precision into an int within [0, cap]; an
// infinite or NaN count (absurd radius) takes the cap.
int clampCount(double aCount, int aCap) {
    if (std::isnan(aCount) || aCount >= aCap) return aCap;
    if (aCount <= 0.0) return 0;
    return static_cast<int>(aCount);
}

}  // namespace

void VRML_LAYER::GetArcLimits(int& aMaxSeg, double& aMinLength, double& aMaxLength) const {
    aMaxSeg = maxArcSides;
    aMinLength = minSideLength;
    aMaxLength = maxSideLength;
}

bool VRML_LAYER::SetArcLimits(int aMaxSeg, double aMinLength, double aMaxLength) {
    // The negated comparisons also refuse NaN lengths.
    if (!(aMinLength > 0.0) || !(aMinLength < aMaxLength) || !std::isfinite(aMaxLength))
        return false;

    maxArcSides = aMaxSeg < 8 ? 8 : aMaxSeg;
    minSideLength = aMinLength;
    maxSideLength = aMaxLength;
    return true;
}

int VRML_LAYER::StartContour(bool aPlated) {
    if (fixed) return -1;

    contours.emplace_back();
    contourPlated.push_back(aPlated);
    contourAreas.push_back(0.0);
    return static_cast<int>(contours.size()) - 1;
}

bool VRML_LAYER::badContour(int aContour) const {
    return aContour < 0 || static_cast<size_t>(aContour) >= contours.size();
}

bool VRML_LAYER::AddVertex(int aContour, double aXpos, double aYpos) {
    if (fixed) {
        error = "AddVertex(): no more vertices may be added (Tesselate was previously executed)";
        return false;
    }

    if (badContour(aContour)) {
        error = "AddVertex(): aContour is not within a valid range";
        return false;
    }

    // A NaN or infinite coordinate would poison the tessellator and the output.
    if (!std::isfinite(aXpos) || !std::isfinite(aYpos)) {
        error = "AddVertex(): invalid coordinates (not finite)";
        return false;
    }

    if (std::fabs(aXpos) > MAX_COORDINATE || std::fabs(aYpos) > MAX_COORDINATE) {
        error = "AddVertex(): invalid coordinates (out of range)";
        return false;
    }

    std::vector<int>& contour = contours[aContour];
    pushVertex(contour, aXpos, aYpos, contourPlated[aContour]);

    if (contour.size() > 1) {
        const LAYER_VERTEX& prev = vertices[contour[contour.size() - 2]];
        contourAreas[aContour] += plane::SideTerm(prev, plane::POINT{aXpos, aYpos});
    }

    return true;
}

void VRML_LAYER::pushVertex(std::vector<int>& aContour, double aX, double aY, bool aPlated) {
    aContour.push_back(nextVertexId);

    try {
        LAYER_VERTEX& vertex = vertices.emplace_back();
        vertex.x = aX;
        vertex.y = aY;
        vertex.id = nextVertexId;
        vertex.outIndex = -1;
        vertex.plated = aPlated;
    } catch (...) {
        aContour.pop_back();
        throw;
    }

    ++nextVertexId;
}

int VRML_LAYER::calcCircleSides(double aRadius) const {
    double len = aRadius * 2.0 * M_PI;
    double n = std::trunc(len / minSideLength);

    if (n > maxArcSides) {
        if (n > 2.0 * maxArcSides)
            n = std::trunc(len / maxSideLength);
        else
            n = std::trunc(n / 2.0);
    }

    int sides = clampCount(n, MAX_SIDES);

    if (sides < 6) sides = 6;
    if (sides & 1) ++sides;

    return sides;
}

int VRML_LAYER::calcArcSides(double aRadius, double aAngle) const {
    // The magnitude of the sweep sets the limit, so that an arc and its mirror
    // image are divided alike.
    double limit = std::trunc(maxArcSides * std::fabs(aAngle) / M_PI);

    if (limit < 3.0) limit = 3.0;

    double count = std::fabs(std::trunc(aRadius * M_PI / minSideLength));
    double n;

    if (count <= limit)
        n = count;
    else if (count < 2.0 * limit)
        n = std::trunc(count / 2.0);
    else
        n = std::trunc(count * minSideLength / maxSideLength);

    // The count above measures half a circle whatever the sweep, so a shallow arc of large
    // radius got sides far below the minimum length; sides that short are dropped as
    // degenerate triangles and leave the faces open. No side is shorter than the minimum.
    double mostSides = std::trunc(std::fabs(aRadius * aAngle) / minSideLength);

    if (n > mostSides) n = mostSides;

    // The cap is odd, so raising an even count below keeps it within MAX_SIDES.
    int sides = clampCount(n, MAX_SIDES - 1);

    if (sides < 3) sides = 3;
    if (!(sides & 1)) ++sides;

    return sides;
}

bool VRML_LAYER::AppendCircle(double aXpos, double aYpos, double aRadius, int aContour,
                              bool aHoleFlag) {
    if (badContour(aContour)) {
        error = "AppendCircle(): invalid contour (out of range)";
        return false;
    }

    if (!std::isfinite(aXpos) || !std::isfinite(aYpos) || !std::isfinite(aRadius)) {
        error = "AppendCircle(): invalid parameters (not finite)";
        return false;
    }

    int nsides = calcCircleSides(aRadius);
    const std::vector<std::pair<double, double>>& unit = unitCircle(nsides);
    bool ok = true;

    // A fixed layer refuses every vertex; AddVertex says so.
    if (fixed) return AddVertex(aContour, aXpos, aYpos);

    // A board adds tens of thousands of drills: the vertices go in here in one run, as
    // AddVertex would add them one by one (the same checks, the same winding sum in the same
    // order); only a vertex it would refuse goes through it, for its message.
    std::vector<int>& contour = contours[aContour];
    const size_t wanted = contour.size() + static_cast<size_t>(nsides);

    // Exact for a new contour; growing still doubles where circles are appended one after another.
    if (contour.capacity() < wanted) contour.reserve(std::max(wanted, 2 * contour.capacity()));

    const bool plated = contourPlated[aContour];
    double& sum = contourAreas[aContour];
    bool havePrev = !contour.empty();
    plane::POINT prev{0.0, 0.0};

    if (havePrev) prev = plane::POINT{vertices[contour.back()].x, vertices[contour.back()].y};

    for (int k = 0; k < nsides; ++k) {
        double dy = aRadius * unit[k].second;
        const double x = aXpos + aRadius * unit[k].first;
        const double y = aHoleFlag ? aYpos - dy : aYpos + dy;

        if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > MAX_COORDINATE ||
            std::fabs(y) > MAX_COORDINATE) {
            AddVertex(aContour, x, y);
            ok = false;
            continue;
        }

        pushVertex(contour, x, y, plated);
        const plane::POINT here{x, y};

        if (havePrev) sum += plane::SideTerm(prev, here);

        prev = here;
        havePrev = true;
    }

    return ok;
}

// A board's drills come in a few sizes: the corners of a circle of each side count are
// computed once a layer. Each angle is computed afresh: summing steps would let
// rounding add a near-duplicate closing vertex.
const std::vector<std::pair<double, double>>& VRML_LAYER::unitCircle(int aSides) {
    auto it = unitCircles.find(aSides);

    if (it != unitCircles.end()) return it->second;

    // Many sizes (a drawing of arbitrary circles) keep only a few at a time.
    if (unitCircles.size() >= 16) unitCircles.clear();

    std::vector<std::pair<double, double>>& unit = unitCircles[aSides];
    double step = 2.0 * M_PI / aSides;
    unit.reserve(aSides);

    for (int k = 0; k < aSides; ++k) {
        double a = k * step;
        unit.emplace_back(std::cos(a), std::sin(a));
    }

    return unit;
}

bool VRML_LAYER::AppendArc(double aCenterX, double aCenterY, double aRadius, double aStartAngle,
                           double aAngle, int aContour) {
    if (badContour(aContour)) {
        error = "AppendArc(): invalid contour (out of range)";
        return false;
    }

    if (!std::isfinite(aCenterX) || !std::isfinite(aCenterY) || !std::isfinite(aRadius) ||
        !std::isfinite(aStartAngle) || !std::isfinite(aAngle)) {
        error = "AppendArc(): invalid parameters (not finite)";
        return false;
    }

    // Divided first: an angle near the largest double stays finite in radians.
    double sweep = aAngle / 180.0 * M_PI;
    double start = aStartAngle / 180.0 * M_PI;

    // A zero sweep spans nothing: no vertex lies strictly before its end.
    if (sweep == 0.0) return true;

    int nsides = calcArcSides(aRadius, sweep);
    double step = sweep / nsides;
    bool ok = true;

    for (int k = 0; k < nsides; ++k) {
        const plane::POINT p = plane::PointOnCircle(aCenterX, aCenterY, aRadius, start + k * step);

        if (!AddVertex(aContour, p.x, p.y)) ok = false;
    }

    return ok;
}

bool VRML_LAYER::AddCircle(double aXpos, double aYpos, double aRadius, bool aHoleFlag,
                           bool aPlatedHole) {
    int pad = StartContour(aHoleFlag && aPlatedHole);

    if (pad < 0) {
        error = "AddCircle(): failed to add a contour";
        return false;
    }

    return AppendCircle(aXpos, aYpos, aRadius, pad, aHoleFlag);
}

bool VRML_LAYER::EnsureWinding(int aContour, bool aHoleFlag) {
    if (badContour(aContour)) {
        error = "EnsureWinding(): aContour is outside the valid range";
        return false;
    }

    std::vector<int>& contour = contours[aContour];

    if (contour.size() < 3) {
        error = "EnsureWinding(): there are fewer than 3 vertices";
        return false;
    }

    double sum = contourAreas[aContour];

    // Once fixed, the stored sum already holds the closing side's term.
    if (!fixed) {
        const LAYER_VERTEX& first = vertices[contour.front()];
        const LAYER_VERTEX& last = vertices[contour.back()];
        sum += plane::SideTerm(last, first);
    }

    if ((!aHoleFlag && sum > 0.0) || (aHoleFlag && sum < 0.0)) {
        std::reverse(contour.begin(), contour.end());
        contourAreas[aContour] = -contourAreas[aContour];
    }

    return true;
}

const std::list<int>* VRML_LAYER::GetContour(int aContour) const {
    if (badContour(aContour)) return nullptr;

    if (contourViews.size() < contours.size()) contourViews.resize(contours.size());

    auto& view = contourViews[aContour];

    if (!view) view = std::make_unique<std::list<int>>();

    view->assign(contours[aContour].begin(), contours[aContour].end());
    return view.get();
}

double VRML_LAYER::GetContourArea(int aContour) const {
    if (badContour(aContour)) return 0.0;
    return contourAreas[aContour];
}

void VRML_LAYER::Clear() {
    fixed = false;
    nextVertexId = 0;
    contours.clear();
    contourViews.clear();
    contourPlated.clear();
    contourAreas.clear();
    vertices.clear();
    DropResults();
    fastPathFallback.clear();
}
