// The loop records of the assembled outline, in millimetres or thou.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <locale>
#include <sstream>
#include <vector>

#include "idf_common_assembly.h"
#include "idf_outlines_loop_text.h"
#include "plane_geometry.h"
#include "tracelift.h"

namespace {

constexpr double MAX_COORDINATE = 1e6;
constexpr double NO_AREA_WIDTH = 0.001;

// False when every point of the loop (arcs by their middle too) lies within NO_AREA_WIDTH of
// one line: such a loop is no outline a reader can make a solid of.
template <typename TO_MM>
bool EnclosesArea(const IDF_OUTLINE& aOutline, TO_MM aToMm) {
    std::vector<IDF_COORD> points;

    if (aOutline.IsCircle()) return aToMm(aOutline.front()->radius) > NO_AREA_WIDTH;

    for (const IDF_EDGE* edge : aOutline) {
        points.emplace_back(aToMm(edge->start.x), aToMm(edge->start.y));

        if (!IDF3::IsStraightSweep(edge->sweep)) {
            double mu = plane::DegreesToRadians(edge->startAngle + 0.5 * edge->sweep);
            const plane::POINT middle =
                plane::PointOnCircle(edge->centre.x, edge->centre.y, edge->radius, mu);
            points.emplace_back(aToMm(middle.x), aToMm(middle.y));
        }
    }

    const IDF_COORD& a = points.front();
    IDF_COORD b = a;
    double far = 0.0;

    for (const IDF_COORD& p : points) {
        double d = std::hypot(p.x - a.x, p.y - a.y);

        if (d > far) {
            far = d;
            b = p;
        }
    }

    if (far <= NO_AREA_WIDTH) return false;

    for (const IDF_COORD& p : points) {
        double off = std::fabs((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / far;

        if (off > NO_AREA_WIDTH) return true;
    }

    return false;
}

// Three decimals in the first two records and five in the others, whole thou, angles with two
// decimals where those keep an arc an arc, and no negative zero. Points that meet in thou are
// merged rather than refused: a drawing's corners may lie within a thou. (In millimetres the
// joined points lie farther apart than the written precision.)
IDF3::LOOP_FORMAT LoopFormat(bool aInch, bool aInchLengths) {
    IDF3::LOOP_FORMAT format;
    format.thou = aInch;
    format.inchLengths = aInch && aInchLengths;
    format.leadDecimals = 3;
    format.decimals = 5;
    format.wholeThou = true;
    format.sweepDecimals = 2;
    format.negativeZero = false;
    format.fitToPrecision = aInch;
    return format;
}

// The box round what a segment draws: its ends, and for an arc the points of its circle
// furthest left, right, down and up that it passes.
struct BOX {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;

    bool Empty() const { return !(minX <= maxX); }

    void Add(double aX, double aY) {
        minX = std::min(minX, aX);
        minY = std::min(minY, aY);
        maxX = std::max(maxX, aX);
        maxY = std::max(maxY, aY);
    }

    void Add(const IDF_EDGE& aEdge) {
        if (aEdge.IsFullCircle()) {
            Add(aEdge.start.x - aEdge.radius, aEdge.start.y - aEdge.radius);
            Add(aEdge.start.x + aEdge.radius, aEdge.start.y + aEdge.radius);
            return;
        }

        Add(aEdge.start.x, aEdge.start.y);
        Add(aEdge.end.x, aEdge.end.y);

        if (aEdge.IsStraight()) return;

        double from = aEdge.sweep > 0.0 ? aEdge.startAngle : aEdge.startAngle + aEdge.sweep;

        for (int q = -4; q <= 8; ++q) {
            double angle = 90.0 * q;

            if (angle > from && angle < from + std::fabs(aEdge.sweep)) {
                const plane::POINT p = plane::PointOnCircle(
                    aEdge.centre.x, aEdge.centre.y, aEdge.radius, plane::DegreesToRadians(angle));
                Add(p.x, p.y);
            }
        }
    }
};

}  // namespace

double TRACELIFT::toMillimetres(double aValue, bool aInch) const {
    return !declaredUnit && aInch ? aValue * 25.4 : aValue;
}

bool TRACELIFT::coordinatesInRange(bool aInch, std::ostream& aErr) const {
    // Beyond this no real part lies, and the file would hold numbers of hundreds of digits.
    for (const auto& edge : segments) {
        for (double value : {edge->start.x, edge->start.y, edge->end.x, edge->end.y, edge->centre.x,
                             edge->centre.y, edge->radius}) {
            double mm = toMillimetres(value, aInch);

            if (!(std::fabs(mm) <= MAX_COORDINATE)) {
                std::ostringstream text;
                text.imbue(std::locale::classic());
                text << mm;
                aErr << "* TRACELIFT: the drawing has a coordinate beyond 1000000 mm ("
                     << text.str() << " mm)\n";
                return false;
            }
        }
    }

    return true;
}

std::string TRACELIFT::pointText(const IDF_COORD& aPoint, bool aInch) const {
    return "(" + IDF3::FixedText(toMillimetres(aPoint.x, aInch), 3) + ", " +
           IDF3::FixedText(toMillimetres(aPoint.y, aInch), 3) + ")";
}

void TRACELIFT::reportGap(const IDF3::ASSEMBLY_REPORT& aReport, bool aInch,
                          std::ostream& aErr) const {
    for (const IDF3::GAP_JOIN& join : aReport.joins) {
        std::string length = IDF3::FixedText(toMillimetres(join.length, aInch), 3);
        std::string ends = pointText(join.start, aInch) + " to " + pointText(join.end, aInch);

        if (!aReport.gapClosed) {
            aErr << "* TRACELIFT: warning: a gap of " << length
                 << " mm is joined by a straight segment from " << ends << "\n";
        } else if (aReport.joins.size() == 1) {
            aErr << "* TRACELIFT: warning: nothing in the drawing is closed; the longest open "
                    "chain is closed by a straight segment across a gap of "
                 << length << " mm from " << ends << "\n";
        } else {
            aErr << "* TRACELIFT: warning: nothing in the drawing is closed; the open chains are "
                    "joined by a straight segment across a gap of "
                 << length << " mm from " << ends << "\n";
        }
    }

    if (aReport.chainsLeftOut > 0) {
        aErr << "[INFO] " << aReport.chainsLeftOut
             << " open chains not joined (too many to join)\n";
    }
}

void TRACELIFT::reportBeyond(const IDF_OUTLINE& aOutline, bool aInch, std::ostream& aErr) const {
    BOX outline;
    BOX unused;

    for (const IDF_EDGE* edge : aOutline) outline.Add(*edge);

    for (const auto& edge : segments) unused.Add(*edge);

    if (unused.Empty() || outline.Empty()) return;

    // Within a gap the assembly would join (1 mm, 1% of the outline) it is the outline's own
    // corner, overshot or drawn again.
    const double slack = std::max(
        IDF3::SNAP_DIST,
        std::min(1.0, 0.01 * std::max(outline.maxX - outline.minX, outline.maxY - outline.minY)));

    if (unused.minX >= outline.minX - slack && unused.minY >= outline.minY - slack &&
        unused.maxX <= outline.maxX + slack && unused.maxY <= outline.maxY + slack)
        return;

    aErr << "* TRACELIFT: warning: unused geometry extends beyond the outline: it spans "
         << pointText(IDF_COORD(unused.minX, unused.minY), aInch) << " to "
         << pointText(IDF_COORD(unused.maxX, unused.maxY), aInch) << " mm, the outline "
         << pointText(IDF_COORD(outline.minX, outline.minY), aInch) << " to "
         << pointText(IDF_COORD(outline.maxX, outline.maxY), aInch) << " mm\n";
}

bool TRACELIFT::WriteLoop(std::ostream& aFile, bool aInch, std::ostream& aErr) {
    FinishDrawing();

    if (segments.empty()) {
        aErr << "* TRACELIFT: empty outline\n";
        return false;
    }

    if (!coordinatesInRange(aInch, aErr)) return false;

    if (cappedCurves > 0) {
        aErr << "* TRACELIFT: warning: " << cappedCurves
             << " curves take the most segments a curve "
             << "may have (" << tracelift::MAX_CURVE_SEGMENTS << ") and are drawn farther than "
             << IDF3::FixedText(tracelift::CURVE_TOLERANCE, 3) << " mm from the curve\n";
    }

    IDF_OUTLINE outline;
    IDF3::ASSEMBLY_REPORT report = IDF3::AssembleOutline(segments, outline);

    if (report.tooManyPieces) {
        aErr << "* TRACELIFT: the drawing's lines cross too often: cut where they cross, it "
                "would hold more than "
             << IDF3::MAX_NODED_SEGMENTS << " segments\n";
        return false;
    }

    if (outline.empty() || (outline.size() == 1 && !outline.front()->IsFullCircle())) {
        aErr << "* TRACELIFT: no closed outline can be made from the drawing\n";
        return false;
    }

    if (!EnclosesArea(outline, [&](double aValue) { return toMillimetres(aValue, aInch); })) {
        aErr << "* TRACELIFT: the outline encloses no area (all its points lie within 0.001 mm "
                "of one line)\n";
        return false;
    }

    reportGap(report, aInch, aErr);

    // Labelled by the outline's own winding, from its exact area (an arc of nearly a turn says
    // little by its middle); a loop without area was refused above.
    const IDF3::LOOP_TEXT loop = IDF3::LoopText(outline, outline.IsCounterClockwise() ? 0 : 1,
                                                false, LoopFormat(aInch, !declaredUnit));

    if (loop.fault == IDF3::LOOP_FAULT::NO_AREA) {
        aErr << "* TRACELIFT: the outline encloses no area in thou (its points lie within one "
                "thou of one another)\n";
        return false;
    }

    if (loop.fault == IDF3::LOOP_FAULT::MEETS_START) {
        aErr << "* TRACELIFT: a point of the outline meets its first point at the written "
                "precision\n";
        return false;
    }

    aFile << loop.text;

    if (report.unusedOutlines > 0) {
        aErr << "[INFO] " << report.unusedOutlines
             << " closed outlines not used (the largest is written)\n";
    }

    if (!segments.empty()) {
        aErr << "[INFO] " << segments.size() << " segments not part of the outline\n";
        reportBeyond(outline, aInch, aErr);
    }

    return true;
}
