#include "tracelift.h"

#include <dxflib/dl_dxf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <locale>
#include <sstream>

namespace {

constexpr double PI = 3.14159265358979323846;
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

bool AllFinite(std::initializer_list<double> aValues) {
    return std::all_of(aValues.begin(), aValues.end(), [](double v) { return std::isfinite(v); });
}

bool IsLine(double aSweep) {
    return aSweep > -IDF3::MIN_ANGLE && aSweep < IDF3::MIN_ANGLE;
}

// The value a reader gets back from Fixed(aValue, 3).
double AsWrittenInThree(double aValue) {
    std::istringstream field(tracelift::Fixed(aValue, 3));
    field.imbue(std::locale::classic());
    double value = aValue;
    field >> value;
    return value;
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

// A group code as dxflib takes it: the leading integer of the line, whatever follows it, and 0
// when there is none (so "0" followed by a stray control character still starts an entity).
long GroupCode(const std::string& aLine) {
    return std::strtol(aLine.c_str(), nullptr, 10);
}

// dxflib sizes its vertex, knot and control point arrays from the counts an entity declares
// before its items. A count larger than the file could hold is malformed input that would make
// it reserve gigabytes, so such a drawing is refused before dxflib sees it. A file that cannot
// be opened passes: dxflib reports that itself.
bool CountsFitTheFile(const std::string& aFileName) {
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

    while (std::getline(file, codeLine) && std::getline(file, valueLine)) {
        long code = GroupCode(codeLine);
        std::string value = Trimmed(valueLine);

        if (code == 0) {
            entity = value;
            continue;
        }

        // dxflib leaves a number it cannot read at all (a blank value line) unset, and the
        // entity would carry whatever was in memory: such a drawing is refused too.
        if (value.empty() && IsRealCode(code)) {
            std::cerr << "* TRACELIFT: " << (entity.empty() ? "the drawing" : entity)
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

        std::cerr << "* TRACELIFT: " << entity << " entity declares " << value
                  << " items, more than the drawing holds\n";
        return false;
    }

    return true;
}

}  // namespace

std::string tracelift::Fixed(double aValue, int aDecimals) {
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.precision(aDecimals);
    os << aValue;
    return os.str();
}

TRACELIFT::~TRACELIFT() = default;

bool TRACELIFT::LoadDrawing(const std::string& aFileName) {
    bool ok = false;
    struct stat info;

    // A device or a pipe never ends (reading /dev/zero would grow one line without bound), and
    // a directory reads as an empty drawing; only a regular file is a drawing.
    if (::stat(aFileName.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        std::cerr << "* TRACELIFT: '" << aFileName << "' is not a regular file\n";
        return false;
    }

    if (!CountsFitTheFile(aFileName)) return false;

    try {
        DL_Dxf reader;
        ok = reader.in(aFileName, this);
    } catch (...) {
        // dxflib throws its own exception types on malformed group codes.
        ok = false;
    }

    ReportIgnored(std::cerr);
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
    if (blockDepth > 0) {
        // Block definitions are only drawn where they are inserted, and inserts are not read.
        ignore(aKind, "inside a block definition");
        return PLANE_OTHER;
    }

    if (getAttributes().isInPaperSpace()) {
        ignore(aKind, "in paper space");
        return PLANE_OTHER;
    }

    if (!aUsesObjectCoordinates) return PLANE_NORMAL;

    const double* dir = getExtrusion()->getDirection();
    double length = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);

    if (std::isfinite(length) && length > 0.0 && std::fabs(dir[0]) <= 1e-9 * length &&
        std::fabs(dir[1]) <= 1e-9 * length) {
        return dir[2] > 0.0 ? PLANE_NORMAL : PLANE_MIRRORED;
    }

    ignore(aKind, "not in the XY plane");
    return PLANE_OTHER;
}

void TRACELIFT::setVariableInt(const std::string& aName, int aValue, int /*aCode*/) {
    if (aName != "$INSUNITS") return;

    scale = ScaleOfUnit(aValue);
    declaredUnit = aValue != 0;
}

void TRACELIFT::addLine(const DL_LineData& aData) {
    // LINE end points are world coordinates whatever the extrusion direction.
    if (acceptEntity("LINE", false) == PLANE_OTHER) return;

    if (!AllFinite({aData.x1, aData.y1, aData.x2, aData.y2})) {
        ignore("LINE", "invalid numbers");
        return;
    }

    segments.push_back(std::make_unique<IDF_EDGE>(IDF_COORD(aData.x1 * scale, aData.y1 * scale),
                                                  IDF_COORD(aData.x2 * scale, aData.y2 * scale)));
}

void TRACELIFT::addArc(const DL_ArcData& aData) {
    PLANE plane = acceptEntity("ARC", true);

    if (plane == PLANE_OTHER) return;

    if (!AllFinite({aData.cx, aData.cy, aData.radius, aData.angle1, aData.angle2})) {
        ignore("ARC", "invalid numbers");
        return;
    }

    if (aData.radius <= 0.0) {
        // A point-sized circle left of the drawing would otherwise become the whole outline.
        ignore("ARC", "radius not positive");
        return;
    }

    double cx = aData.cx;
    double a1 = aData.angle1;
    double a2 = aData.angle2;

    if (plane == PLANE_MIRRORED) {
        // Mirrored in x: angle a becomes 180 - a and the arc runs the other way, so the
        // counter-clockwise arc of the world runs from the image of a2 to that of a1.
        cx = -cx;
        a1 = 180.0 - aData.angle2;
        a2 = 180.0 - aData.angle1;
    }

    // An end angle below the start comes round in whole turns; fmod rather than a loop of
    // additions, so a huge angle cannot hang the reader.
    double sweep = a2 - a1;

    if (sweep < 0.0) {
        sweep = std::fmod(sweep, 360.0) + 360.0;

        if (sweep >= 360.0) sweep -= 360.0;
    }

    // An end angle more than a turn past the start draws the same arc as its remainder; a
    // sweep beyond 360 degrees is no loop record any reader takes.
    if (sweep > 360.0) {
        sweep = std::fmod(sweep, 360.0);

        if (IsLine(sweep)) sweep = 360.0;
    }

    if (IsLine(sweep) || !std::isfinite(sweep)) {
        // Equal angles: nothing is drawn; as a centre-first edge it would become a spoke.
        ignore("ARC", "zero sweep");
        return;
    }

    double r = aData.radius * scale;
    IDF_COORD centre(cx * scale, aData.cy * scale);
    double a1Rad = a1 * PI / 180.0;
    IDF_COORD start(centre.x + r * std::cos(a1Rad), centre.y + r * std::sin(a1Rad));

    segments.push_back(std::make_unique<IDF_EDGE>(centre, start, sweep, true));
}

void TRACELIFT::addCircle(const DL_CircleData& aData) {
    PLANE plane = acceptEntity("CIRCLE", true);

    if (plane == PLANE_OTHER) return;

    if (!AllFinite({aData.cx, aData.cy, aData.radius})) {
        ignore("CIRCLE", "invalid numbers");
        return;
    }

    if (aData.radius <= 0.0) {
        // A point-sized circle left of the drawing would otherwise become the whole outline.
        ignore("CIRCLE", "radius not positive");
        return;
    }

    double cx = plane == PLANE_MIRRORED ? -aData.cx : aData.cx;
    double r = aData.radius * scale;
    IDF_COORD centre(cx * scale, aData.cy * scale);

    segments.push_back(
        std::make_unique<IDF_EDGE>(centre, IDF_COORD(centre.x + r, centre.y), 360.0, true));
}

void TRACELIFT::addPolyline(const DL_PolylineData& aData) {
    polylineOpen = true;
    vertexState = 0;
    polylineFlags = aData.flags;
    polylineMirrored = false;
    lastBulge = 0.0;

    if (aData.flags & POLYLINE_MESH) {
        // Mesh vertices are faces and grid points, not the edges of an outline.
        ignore("POLYLINE", "mesh");
        return;
    }

    // 3D polylines hold world coordinates; 2D ones are in the entity's own plane.
    PLANE plane = acceptEntity("POLYLINE", !(aData.flags & POLYLINE_3D));

    if (plane == PLANE_OTHER) return;

    polylineMirrored = plane == PLANE_MIRRORED;
    vertexState = 1;
}

IDF_COORD TRACELIFT::vertexPoint(const DL_VertexData& aData) const {
    double x = polylineMirrored ? -aData.x : aData.x;
    return IDF_COORD(x * scale, aData.y * scale);
}

void TRACELIFT::addEdge(const IDF_COORD& aFrom, const IDF_COORD& aTo, double aBulge) {
    if (std::fabs(aBulge) < MIN_BULGE) {
        segments.push_back(std::make_unique<IDF_EDGE>(aFrom, aTo));
        return;
    }

    double bulge = std::max(-MAX_BULGE, std::min(MAX_BULGE, aBulge));
    double sweep = std::atan(bulge) * 720.0 / PI;

    segments.push_back(std::make_unique<IDF_EDGE>(aFrom, aTo, sweep, false));
}

void TRACELIFT::addVertex(const DL_VertexData& aData) {
    if (vertexState == 0) return;

    if (!AllFinite({aData.x, aData.y, aData.bulge})) {
        // Joining the neighbours directly keeps the rest of the polyline usable.
        ignore("VERTEX", "invalid numbers");
        return;
    }

    IDF_COORD point = vertexPoint(aData);
    // Mirroring reverses the sense in which a bulge turns.
    double bulge = polylineMirrored ? -aData.bulge : aData.bulge;

    if (vertexState == 1) {
        firstVertex = point;
        lastVertex = point;
        firstBulge = bulge;
        lastBulge = bulge;
        vertexState = 2;
        return;
    }

    addEdge(lastVertex, point, lastBulge);
    lastVertex = point;
    lastBulge = bulge;
}

void TRACELIFT::endEntity() {
    if (polylineOpen && vertexState == 2 && (polylineFlags & POLYLINE_CLOSED)) {
        addEdge(lastVertex, firstVertex, lastBulge);
    }

    polylineOpen = false;
    vertexState = 0;
    polylineFlags = 0;
    polylineMirrored = false;
    lastBulge = 0.0;
}

void TRACELIFT::addBlock(const DL_BlockData& /*aData*/) {
    ++blockDepth;
}

void TRACELIFT::endBlock() {
    if (blockDepth > 0) --blockDepth;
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
void TRACELIFT::addEllipse(const DL_EllipseData&) {
    ignore("ELLIPSE");
}
void TRACELIFT::addSpline(const DL_SplineData&) {
    ignore("SPLINE");
}
void TRACELIFT::addInsert(const DL_InsertData&) {
    ignore("INSERT");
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

double TRACELIFT::toThou(double aValue) const {
    // Declared drawings are in millimetres by now; an undeclared one is in the answered inches.
    return declaredUnit ? aValue / 0.0254 : aValue * 1000.0;
}

bool TRACELIFT::WriteLoop(std::ostream& aFile, bool aInch) {
    if (segments.empty()) {
        std::cerr << "* TRACELIFT: empty outline\n";
        return false;
    }

    IDF_OUTLINE outline;
    IDF3::AssembleOutline(segments, outline);

    if (outline.empty()) {
        std::cerr << "* TRACELIFT: no closed outline can be made from the drawing\n";
        return false;
    }

    if (outline.size() == 1 && !outline.front()->IsFullCircle()) {
        std::cerr << "* TRACELIFT: no closed outline can be made from the drawing\n";
        return false;
    }

    // Near the top of the range of double, a coordinate in thou is infinite and would be
    // written as "inf", which no reader takes.
    if (aInch) {
        for (const IDF_EDGE* edge : outline) {
            for (const IDF_COORD& p : {edge->start, edge->end}) {
                if (!std::isfinite(toThou(p.x)) || !std::isfinite(toThou(p.y))) {
                    std::cerr << "* TRACELIFT: the outline is too large to be written in thou\n";
                    return false;
                }
            }
        }
    }

    const char label = outline.IsCounterClockwise() ? '0' : '1';
    int record = 0;

    auto point = [&](const IDF_COORD& aPoint) {
        std::string text;

        if (aInch) {
            text =
                tracelift::ThouText(toThou(aPoint.x)) + " " + tracelift::ThouText(toThou(aPoint.y));
        } else {
            int decimals = record < 2 ? 3 : 5;
            text =
                tracelift::Fixed(aPoint.x, decimals) + " " + tracelift::Fixed(aPoint.y, decimals);
        }

        ++record;
        return text;
    };

    std::ostringstream records;
    records.imbue(std::locale::classic());

    auto write = [&](const IDF_COORD& aPoint, const std::string& aAngle) {
        records << label << " " << point(aPoint) << " " << aAngle << "\n";
    };

    auto angleOf = [](const IDF_EDGE& aEdge) {
        return IsLine(aEdge.sweep) ? std::string("0") : tracelift::Fixed(aEdge.sweep, 2);
    };

    if (outline.size() == 1) {
        write(outline.front()->start, "0");
        write(outline.front()->end, "360");
    } else {
        // Removes the residual gap, so the last point written repeats the first exactly.
        outline.back()->end = outline.front()->start;

        bool first = true;
        const IDF_EDGE* closing = outline.back();

        for (const IDF_EDGE* edge : outline) {
            if (first) {
                write(edge->start, "0");
                first = false;
            }

            if (edge == closing && !aInch) {
                // The first point went out in three decimals; the closing record, in five,
                // must name that very point, or the reader finds the loop open.
                IDF_COORD end = edge->end;
                end.x = AsWrittenInThree(end.x);
                end.y = AsWrittenInThree(end.y);
                write(end, angleOf(*edge));
            } else {
                write(edge->end, angleOf(*edge));
            }
        }
    }

    aFile << records.str();

    if (!segments.empty()) {
        std::cerr << "[INFO] " << segments.size() << " segments not part of the outline\n";
    }

    return true;
}
