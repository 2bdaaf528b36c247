// The entities of a drawing, turned into segments in millimetres as dxflib delivers them.
#include "tracelift.h"

#include <dxflib/dl_dxf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <sstream>

#include "plane_geometry.h"

namespace {

// A bulge below this is a straight edge; larger magnitudes are clamped to the limit.
constexpr double MIN_BULGE = 0.002;
constexpr double MAX_BULGE = 2000.0;
// DXF polyline flags.
constexpr int POLYLINE_CLOSED = 1;
constexpr int POLYLINE_3D = 8;
constexpr int POLYLINE_MESH = 16 | 64;

double ScaleOfUnit(int aInsUnits) {
    switch (aInsUnits) {
        case 1:
            return 25.4;
        case 2:
            return 304.8;
        case 5:
            return 10.0;
        case 6:
            return 1000.0;
        case 8:
            return 0.0000254;
        case 9:
            return 0.0254;
        case 10:
            return 914.4;
        case 11:
            return 1e-7;
        case 12:
            return 1e-6;
        case 13:
            return 0.001;
        case 14:
            return 100.0;
        default:
            return 1.0;
    }
}

std::string Trimmed(const std::string& aText) {
    const char* space = " \t\r\n";
    std::size_t first = aText.find_first_not_of(space);

    if (first == std::string::npos) return "";

    return aText.substr(first, aText.find_last_not_of(space) - first + 1);
}

// The group codes whose values dxflib reads as floating-point numbers.
bool IsRealCode(long aCode) {
    return (aCode >= 10 && aCode <= 59) || (aCode >= 110 && aCode <= 149) ||
           (aCode >= 210 && aCode <= 239) || (aCode >= 1010 && aCode <= 1059);
}

// The group codes whose values dxflib reads as integers (flags, counts, colours, weights).
bool IsIntegerCode(long aCode) {
    return (aCode >= 60 && aCode <= 99) || (aCode >= 170 && aCode <= 179) ||
           (aCode >= 270 && aCode <= 289) || (aCode >= 370 && aCode <= 389) ||
           (aCode >= 400 && aCode <= 409) || (aCode >= 1060 && aCode <= 1071);
}

// A group code as dxflib takes it: the leading integer of the line, whatever follows it, and 0
// when there is none (so "0" followed by a stray control character still starts an entity).
long GroupCode(const std::string& aLine) {
    return std::strtol(aLine.c_str(), nullptr, 10);
}

// dxflib reads a number as far as it makes sense of it ("1,5" as 1, "abc" as 0), so every
// numeric group is checked whole here before dxflib sees the drawing, as a numeric field of a
// board file is. dxflib also sizes its vertex, knot and control point arrays from the counts an
// entity declares before its items: a count larger than the file could hold is malformed input
// that would make it reserve gigabytes, and is refused as well. A file that cannot be opened
// passes: dxflib reports that itself.
bool GroupsAreSound(const std::string& aFileName, std::ostream& aErr) {
    std::ifstream file(aFileName, std::ios::binary);

    if (!file.is_open()) return true;

    file.seekg(0, std::ios::end);
    std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);

    if (size <= 0) return true;

    // Every item takes at least one group of two short lines.
    const long long limit = static_cast<long long>(size) / 4;
    std::string entity;
    std::string codeLine;
    std::string valueLine;
    long long line = 0;

    while (std::getline(file, codeLine) && std::getline(file, valueLine)) {
        line += 2;
        long code = GroupCode(codeLine);
        std::string value = Trimmed(valueLine);

        if (code == 0) {
            entity = value;
            continue;
        }

        // A header variable is named by its group 9.
        if (code == 9) {
            entity = value;
            continue;
        }

        double real = 0.0;
        int whole = 0;

        if (!value.empty() && ((IsRealCode(code) && !IDF3::ParseNumber(value, real)) ||
                               (IsIntegerCode(code) && !IDF3::ParseInteger(value, whole)))) {
            aErr << "* TRACELIFT: " << (entity.empty() ? "the drawing" : entity) << ", group code "
                 << code << ", line " << line << ": '" << value << "' is not a number\n";
            return false;
        }

        // dxflib leaves a number it cannot read at all (a blank value line) unset, and the
        // entity would carry whatever was in memory: such a drawing is refused too.
        if (value.empty() && IsRealCode(code)) {
            aErr << "* TRACELIFT: " << (entity.empty() ? "the drawing" : entity)
                 << " has a blank number (group code " << code << ")\n";
            return false;
        }

        bool isCount = (entity == "LWPOLYLINE" && code == 90) ||
                       (entity == "SPLINE" && (code == 72 || code == 73 || code == 74)) ||
                       (entity == "LEADER" && code == 76);

        if (!isCount) continue;

        std::istringstream field(value);
        field.imbue(std::locale::classic());
        long long count = 0;

        if ((field >> count) && count >= 0 && count <= limit) continue;

        aErr << "* TRACELIFT: " << entity << " entity declares " << value
             << " items, more than the drawing holds\n";
        return false;
    }

    return true;
}

}  // namespace

bool tracelift::AllFinite(std::initializer_list<double> aValues) {
    return std::all_of(aValues.begin(), aValues.end(), [](double v) { return std::isfinite(v); });
}

TRACELIFT::~TRACELIFT() = default;

bool TRACELIFT::LoadDrawing(const std::string& aFileName, std::ostream& aErr) {
    bool ok = false;
    struct stat info;

    // A device or a pipe never ends (reading /dev/zero would grow one line without bound), and
    // a directory reads as an empty drawing; only a regular file is a drawing.
    if (::stat(aFileName.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        aErr << "* TRACELIFT: '" << aFileName << "' is not a regular file\n";
        return false;
    }

    if (!GroupsAreSound(aFileName, aErr)) {
        refused = true;
        return false;
    }

    try {
        DL_Dxf reader;
        ok = reader.in(aFileName, this);
    } catch (...) {
        // dxflib throws its own exception types on malformed group codes.
        ok = false;
    }

    FinishDrawing();
    ReportIgnored(aErr);

    if (overBudget) {
        refused = true;
        aErr << "* TRACELIFT: the drawing holds more than " << MAX_SEGMENTS
             << " segments once its curves are flattened and its blocks placed; it is refused\n";
        return false;
    }

    return ok;
}

void TRACELIFT::ReportIgnored(std::ostream& aStream) const {
    for (const auto& entry : ignored) {
        aStream << "[INFO] " << entry.second << " " << entry.first << "\n";
    }
}

void TRACELIFT::ignore(const char* aKind, const char* aReason) {
    std::string key = std::string(aKind) + " entities ignored";

    if (aReason) key += std::string(" (") + aReason + ")";

    ++ignored[key];
}

TRACELIFT::PLANE TRACELIFT::acceptEntity(const char* aKind, bool aUsesObjectCoordinates) {
    // Entities of a block definition count once the block is known to be used.
    if (!defining && getAttributes().isInPaperSpace()) {
        ignore(aKind, "in paper space");
        return PLANE_OTHER;
    }

    const double* dir = getExtrusion()->getDirection();
    double length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);

    if (std::isfinite(length) && length > 0.0 && std::fabs(dir[0]) <= 1e-9 * length &&
        std::fabs(dir[1]) <= 1e-9 * length) {
        if (!aUsesObjectCoordinates) return PLANE_NORMAL;

        return dir[2] > 0.0 ? PLANE_NORMAL : PLANE_MIRRORED;
    }

    // World coordinates need no plane; the z values are dropped.
    if (!aUsesObjectCoordinates) return PLANE_NORMAL;

    ignore(aKind, "not in the XY plane");
    return PLANE_OTHER;
}

void TRACELIFT::deliver(const char* aKind, ACTION aAction) {
    if (!defining) {
        aAction(*this);
        return;
    }

    defining->actions.push_back(std::move(aAction));

    if (aKind) defining->kinds.emplace_back(aKind);
}

tracelift::PLACEMENT TRACELIFT::planeMap(PLANE aPlane) {
    tracelift::PLACEMENT plane;

    // Seen from below, x runs the other way.
    if (aPlane == PLANE_MIRRORED) plane.xx = -1.0;

    return plane;
}

tracelift::PLACEMENT TRACELIFT::entityMap(PLANE aPlane) const {
    tracelift::PLACEMENT unit;
    unit.xx = scale;
    unit.yy = scale;
    return unit.After(placement.After(planeMap(aPlane)));
}

void TRACELIFT::append(std::unique_ptr<IDF_EDGE> aEdge) {
    if (segments.size() >= MAX_SEGMENTS) {
        overBudget = true;
        return;
    }

    segments.push_back(std::move(aEdge));
}

void TRACELIFT::appendPoints(const std::vector<IDF_COORD>& aPoints) {
    if (aPoints.size() > static_cast<std::size_t>(tracelift::MAX_CURVE_SEGMENTS)) ++cappedCurves;

    for (std::size_t i = 1; i < aPoints.size() && !overBudget; ++i) {
        const IDF_COORD& a = aPoints[i - 1];
        const IDF_COORD& b = aPoints[i];

        if (a.x != b.x || a.y != b.y) append(std::make_unique<IDF_EDGE>(a, b));
    }
}

void TRACELIFT::setVariableInt(const std::string& aName, int aValue, int /*aCode*/) {
    if (aName != "$INSUNITS") return;

    scale = ScaleOfUnit(aValue);
    declaredUnit = aValue != 0;
}

void TRACELIFT::addLine(const DL_LineData& aData) {
    // LINE end points are world coordinates whatever the extrusion direction.
    if (acceptEntity("LINE", false) == PLANE_OTHER) return;

    deliver("LINE", [aData](TRACELIFT& aT) { aT.placeLine(aData); });
}

void TRACELIFT::placeLine(const DL_LineData& aData) {
    if (!tracelift::AllFinite({aData.x1, aData.y1, aData.x2, aData.y2})) {
        ignore("LINE", "invalid numbers");
        return;
    }

    tracelift::PLACEMENT map = entityMap(PLANE_NORMAL);
    append(
        std::make_unique<IDF_EDGE>(map.Apply(aData.x1, aData.y1), map.Apply(aData.x2, aData.y2)));
}

void TRACELIFT::addArc(const DL_ArcData& aData) {
    PLANE plane = acceptEntity("ARC", true);

    if (plane == PLANE_OTHER) return;

    deliver("ARC", [aData, plane](TRACELIFT& aT) { aT.placeArc(aData, plane); });
}

void TRACELIFT::placeArc(const DL_ArcData& aData, PLANE aPlane) {
    if (!tracelift::AllFinite({aData.cx, aData.cy, aData.radius, aData.angle1, aData.angle2})) {
        ignore("ARC", "invalid numbers");
        return;
    }

    if (aData.radius <= 0.0) {
        // A point-sized circle left of the drawing would otherwise become the whole outline.
        ignore("ARC", "radius not positive");
        return;
    }

    // An end angle below the start comes round in whole turns; fmod rather than a loop of
    // additions, so a huge angle cannot hang the reader.
    double sweep = aData.angle2 - aData.angle1;

    if (sweep < 0.0) {
        sweep = std::fmod(sweep, 360.0) + 360.0;

        if (sweep >= 360.0) sweep -= 360.0;
    }

    // An end angle more than a turn past the start draws the same arc as its remainder; a
    // sweep beyond 360 degrees is no loop record any reader takes.
    if (sweep > 360.0) {
        sweep = std::fmod(sweep, 360.0);

        if (IDF3::IsStraightSweep(sweep)) sweep = 360.0;
    }

    if (IDF3::IsStraightSweep(sweep) || !std::isfinite(sweep)) {
        // Equal angles: nothing is drawn; as a centre-first edge it would become a spoke.
        ignore("ARC", "zero sweep");
        return;
    }

    placeCircularArc(entityMap(aPlane), aData.cx, aData.cy, aData.radius, aData.angle1, sweep);
}

void TRACELIFT::placeCircularArc(const tracelift::PLACEMENT& aMap, double aCx, double aCy,
                                 double aR, double aA1, double aSweep) {
    double k = 0.0;
    double turn = 0.0;

    if (!aMap.IsSimilarity(k, turn)) {
        // Scaled unevenly: an elliptical arc.
        double t0 = plane::DegreesToRadians(aA1);
        placeConic(aMap, IDF_COORD(aCx, aCy), IDF_COORD(aR, 0.0), IDF_COORD(0.0, aR), t0,
                   t0 + plane::DegreesToRadians(aSweep));
        return;
    }

    IDF_COORD centre = aMap.Apply(aCx, aCy);
    double r = aR * k;

    if (std::fabs(aSweep - 360.0) < IDF3::MIN_ANGLE) {
        append(std::make_unique<IDF_EDGE>(centre, IDF_COORD(centre.x + r, centre.y), 360.0, true));
        return;
    }

    // Mirrored, the arc runs from the image of its end angle to that of its start.
    double a1 = aMap.Determinant() > 0.0 ? aA1 + turn : turn - (aA1 + aSweep);
    double a1Rad = plane::DegreesToRadians(a1);
    const plane::POINT p = plane::PointOnCircle(centre.x, centre.y, r, a1Rad);
    IDF_COORD start(p.x, p.y);

    append(std::make_unique<IDF_EDGE>(centre, start, aSweep, true));
}

void TRACELIFT::placeConic(const tracelift::PLACEMENT& aMap, const IDF_COORD& aCentre,
                           const IDF_COORD& aU, const IDF_COORD& aV, double aT0, double aT1) {
    IDF_COORD c = aMap.Apply(aCentre.x, aCentre.y);
    IDF_COORD u = aMap.ApplyLinear(aU.x, aU.y);
    IDF_COORD v = aMap.ApplyLinear(aV.x, aV.y);
    double ru = std::hypot(u.x, u.y);
    double rv = std::hypot(v.x, v.y);
    double dot = u.x * v.x + u.y * v.y;
    double cross = u.x * v.y - u.y * v.x;

    if (!(ru > 0.0) || !(rv > 0.0) || !std::isfinite(ru) || !std::isfinite(rv)) return;

    if (std::fabs(ru - rv) <= 1e-9 * ru && std::fabs(dot) <= 1e-9 * ru * rv) {
        // A circle after all: kept as an arc.
        double sense = cross > 0.0 ? 1.0 : -1.0;
        double sweep = plane::RadiansToDegrees(aT1 - aT0);

        if (std::fabs(std::fabs(sweep) - 360.0) < IDF3::MIN_ANGLE) {
            append(std::make_unique<IDF_EDGE>(c, IDF_COORD(c.x + ru, c.y), 360.0, true));
            return;
        }

        double a1 = std::atan2(u.y, u.x) + sense * aT0;
        const plane::POINT p = plane::PointOnCircle(c.x, c.y, ru, a1);
        IDF_COORD start(p.x, p.y);
        append(std::make_unique<IDF_EDGE>(c, start, sense * sweep, true));
        return;
    }

    appendPoints(tracelift::FlattenConic(c, u, v, aT0, aT1));
}

void TRACELIFT::addCircle(const DL_CircleData& aData) {
    PLANE plane = acceptEntity("CIRCLE", true);

    if (plane == PLANE_OTHER) return;

    deliver("CIRCLE", [aData, plane](TRACELIFT& aT) { aT.placeCircle(aData, plane); });
}

void TRACELIFT::placeCircle(const DL_CircleData& aData, PLANE aPlane) {
    if (!tracelift::AllFinite({aData.cx, aData.cy, aData.radius})) {
        ignore("CIRCLE", "invalid numbers");
        return;
    }

    if (aData.radius <= 0.0) {
        // A point-sized circle left of the drawing would otherwise become the whole outline.
        ignore("CIRCLE", "radius not positive");
        return;
    }

    placeCircularArc(entityMap(aPlane), aData.cx, aData.cy, aData.radius, 0.0, 360.0);
}

void TRACELIFT::addEllipse(const DL_EllipseData& aData) {
    // Centre and axis are world coordinates; the extrusion only says which way the minor axis
    // turns from the major one.
    PLANE plane = acceptEntity("ELLIPSE", true);

    if (plane == PLANE_OTHER) return;

    deliver("ELLIPSE", [aData, plane](TRACELIFT& aT) { aT.placeEllipse(aData, plane); });
}

void TRACELIFT::placeEllipse(const DL_EllipseData& aData, PLANE aPlane) {
    if (!tracelift::AllFinite(
            {aData.cx, aData.cy, aData.mx, aData.my, aData.ratio, aData.angle1, aData.angle2})) {
        ignore("ELLIPSE", "invalid numbers");
        return;
    }

    if (!(aData.ratio > 0.0) || (aData.mx == 0.0 && aData.my == 0.0)) {
        ignore("ELLIPSE", "no size");
        return;
    }

    const double turn = 2.0 * M_PI;
    double sweep = aData.angle2 - aData.angle1;

    if (sweep <= 0.0) sweep = std::fmod(sweep, turn) + turn;

    if (sweep > turn + 1e-9) sweep = std::fmod(sweep, turn);

    if (std::fabs(sweep - turn) < 1e-9) sweep = turn;

    if (!(sweep > 1e-9)) {
        ignore("ELLIPSE", "zero sweep");
        return;
    }

    double side = aPlane == PLANE_MIRRORED ? -1.0 : 1.0;
    IDF_COORD minor(-side * aData.my * aData.ratio, side * aData.mx * aData.ratio);

    placeConic(entityMap(PLANE_NORMAL), IDF_COORD(aData.cx, aData.cy),
               IDF_COORD(aData.mx, aData.my), minor, aData.angle1, aData.angle1 + sweep);
}

void TRACELIFT::addPolyline(const DL_PolylineData& aData) {
    PLANE plane = PLANE_OTHER;

    if (aData.flags & POLYLINE_MESH) {
        // Mesh vertices are faces and grid points, not the edges of an outline.
        ignore("POLYLINE", "mesh");
    } else {
        // 3D polylines hold world coordinates; 2D ones are in the entity's own plane.
        plane = acceptEntity("POLYLINE", !(aData.flags & POLYLINE_3D));
    }

    deliver(plane == PLANE_OTHER ? nullptr : "POLYLINE",
            [aData, plane](TRACELIFT& aT) { aT.placePolyline(aData, plane); });
}

void TRACELIFT::placePolyline(const DL_PolylineData& aData, PLANE aPlane) {
    polylineFlags = aData.flags;
    polylinePlane = aPlane;
    lastBulge = 0.0;
    vertexState = aPlane == PLANE_OTHER ? NO_POLYLINE : FIRST_VERTEX;
}

void TRACELIFT::addEdge(const IDF_COORD& aFrom, const IDF_COORD& aTo, double aBulge) {
    tracelift::PLACEMENT map = entityMap(polylinePlane);
    IDF_COORD from = map.Apply(aFrom.x, aFrom.y);
    IDF_COORD to = map.Apply(aTo.x, aTo.y);

    if (std::fabs(aBulge) < MIN_BULGE) {
        append(std::make_unique<IDF_EDGE>(from, to));
        return;
    }

    double bulge = std::max(-MAX_BULGE, std::min(MAX_BULGE, aBulge));
    double sweep = std::atan(bulge) * 720.0 / M_PI;
    double k = 0.0;
    double turn = 0.0;

    if (map.IsSimilarity(k, turn)) {
        // Mirroring reverses the sense in which a bulge turns.
        append(
            std::make_unique<IDF_EDGE>(from, to, map.Determinant() > 0.0 ? sweep : -sweep, false));
        return;
    }

    // Scaled unevenly: the arc's ellipse, ending exactly on the vertices.
    IDF_EDGE arc(aFrom, aTo, sweep, false);
    double t0 = plane::DegreesToRadians(arc.startAngle);
    std::vector<IDF_COORD> points = tracelift::FlattenConic(
        map.Apply(arc.centre.x, arc.centre.y), map.ApplyLinear(arc.radius, 0.0),
        map.ApplyLinear(0.0, arc.radius), t0, t0 + plane::DegreesToRadians(sweep));
    points.front() = from;
    points.back() = to;
    appendPoints(points);
}

void TRACELIFT::addVertex(const DL_VertexData& aData) {
    deliver(nullptr, [aData](TRACELIFT& aT) { aT.placeVertex(aData); });
}

void TRACELIFT::placeVertex(const DL_VertexData& aData) {
    if (vertexState == NO_POLYLINE) return;

    if (!tracelift::AllFinite({aData.x, aData.y, aData.bulge})) {
        // Joining the neighbours directly keeps the rest of the polyline usable.
        ignore("VERTEX", "invalid numbers");
        return;
    }

    IDF_COORD point(aData.x, aData.y);

    if (vertexState == FIRST_VERTEX) {
        firstVertex = point;
        lastVertex = point;
        lastBulge = aData.bulge;
        vertexState = MORE_VERTICES;
        return;
    }

    addEdge(lastVertex, point, lastBulge);
    lastVertex = point;
    lastBulge = aData.bulge;
}

void TRACELIFT::endEntity() {
    deliver(nullptr, [](TRACELIFT& aT) { aT.placeEnd(); });
}

void TRACELIFT::placeEnd() {
    if (vertexState == MORE_VERTICES && (polylineFlags & POLYLINE_CLOSED)) {
        addEdge(lastVertex, firstVertex, lastBulge);
    }

    vertexState = NO_POLYLINE;
    polylineFlags = 0;
    polylinePlane = PLANE_NORMAL;
    lastBulge = 0.0;

    if (spline.open) {
        SPLINE_STATE done = std::move(spline);
        spline = SPLINE_STATE();
        placeSpline(done);
    }
}

void TRACELIFT::addPoint(const DL_PointData&) {
    ignore("POINT");
}
void TRACELIFT::addXLine(const DL_XLineData&) {
    ignore("XLINE");
}
void TRACELIFT::addRay(const DL_RayData&) {
    ignore("RAY");
}
void TRACELIFT::addTrace(const DL_TraceData&) {
    ignore("TRACE");
}
void TRACELIFT::add3dFace(const DL_3dFaceData&) {
    ignore("3DFACE");
}
void TRACELIFT::addSolid(const DL_SolidData&) {
    ignore("SOLID");
}
void TRACELIFT::addMText(const DL_MTextData&) {
    ignore("MTEXT");
}
void TRACELIFT::addText(const DL_TextData&) {
    ignore("TEXT");
}
void TRACELIFT::addArcAlignedText(const DL_ArcAlignedTextData&) {
    ignore("ARCALIGNEDTEXT");
}
void TRACELIFT::addAttribute(const DL_AttributeData&) {
    ignore("ATTRIB");
}
void TRACELIFT::addDimAlign(const DL_DimensionData&, const DL_DimAlignedData&) {
    ignore("DIMENSION");
}
void TRACELIFT::addDimLinear(const DL_DimensionData&, const DL_DimLinearData&) {
    ignore("DIMENSION");
}
void TRACELIFT::addDimRadial(const DL_DimensionData&, const DL_DimRadialData&) {
    ignore("DIMENSION");
}
void TRACELIFT::addDimDiametric(const DL_DimensionData&, const DL_DimDiametricData&) {
    ignore("DIMENSION");
}
void TRACELIFT::addDimAngular(const DL_DimensionData&, const DL_DimAngular2LData&) {
    ignore("DIMENSION");
}
void TRACELIFT::addDimAngular3P(const DL_DimensionData&, const DL_DimAngular3PData&) {
    ignore("DIMENSION");
}
void TRACELIFT::addDimOrdinate(const DL_DimensionData&, const DL_DimOrdinateData&) {
    ignore("DIMENSION");
}
void TRACELIFT::addLeader(const DL_LeaderData&) {
    ignore("LEADER");
}
void TRACELIFT::addHatch(const DL_HatchData&) {
    ignore("HATCH");
}
void TRACELIFT::addImage(const DL_ImageData&) {
    ignore("IMAGE");
}
