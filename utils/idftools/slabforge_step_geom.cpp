// Outline loops as exact geometry: lines as lines, arcs and circles as circles, planar faces and
// their prisms.

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <ElCLib.hxx>
#include <GC_MakeCircle.hxx>
#include <Geom_Circle.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Vertex.hxx>
#include <cmath>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>
#include <gp_Vec.hxx>

#include "plane_geometry.h"
#include "slabforge_step_internal.h"

namespace step {

namespace {

// Consecutive loop points closer than this (output units) are one vertex.
constexpr double SAME_POINT = 1e-9;

IDF_COORD Mirrored(const IDF_COORD& aPoint) {
    return IDF_COORD(-aPoint.x, aPoint.y);
}

IDF_COORD Scaled(const IDF_COORD& aPoint, double aScale) {
    return IDF_COORD(aPoint.x * aScale, aPoint.y * aScale);
}

double Distance(const IDF_COORD& aA, const IDF_COORD& aB) {
    return std::hypot(aA.x - aB.x, aA.y - aB.y);
}

// The sweep of an arc from its points, in radians, signed as the segment turns: the points are
// what the neighbouring segments share, so they, not the stored angles, decide the arc.
double ArcSweep(const IDF_EDGE& aEdge) {
    const double a1 = std::atan2(aEdge.start.y - aEdge.centre.y, aEdge.start.x - aEdge.centre.x);
    const double a2 = std::atan2(aEdge.end.y - aEdge.centre.y, aEdge.end.x - aEdge.centre.x);
    double span = a2 - a1;
    if (aEdge.sweep > 0.0) {
        while (span <= 0.0) span += 2.0 * M_PI;
    } else {
        while (span >= 0.0) span -= 2.0 * M_PI;
    }
    return span;
}

gp_Pnt At(const IDF_COORD& aPoint, double aZ) {
    return gp_Pnt(aPoint.x, aPoint.y, aZ);
}

// The vertex a point of the loop becomes, its tolerance raised to cover the curves that meet
// there (an arc's end a rounding away from its neighbour's start).
void Cover(const TopoDS_Vertex& aVertex, const gp_Pnt& aOnCurve) {
    const double gap = BRep_Tool::Pnt(aVertex).Distance(aOnCurve);
    if (gap > BRep_Tool::Tolerance(aVertex)) BRep_Builder().UpdateVertex(aVertex, gap * 1.001);
}

bool MakeEdge(const IDF_EDGE& aSeg, const TopoDS_Vertex& aV1, const TopoDS_Vertex& aV2, double aZ,
              TopoDS_Edge& aEdge, std::string& aWhy) {
    if (aSeg.sweep == 0.0) {
        BRepBuilderAPI_MakeEdge make(aV1, aV2);
        if (!make.IsDone()) {
            aWhy = "a line of no length";
            return false;
        }
        aEdge = make.Edge();
        return true;
    }

    const double radius = Distance(aSeg.centre, aSeg.start);
    if (!(radius > SAME_POINT)) {
        aWhy = "an arc of no radius";
        return false;
    }
    const gp_Dir axis = aSeg.sweep > 0.0 ? gp_Dir(0, 0, 1) : gp_Dir(0, 0, -1);
    Handle(Geom_Circle) circle = new Geom_Circle(gp_Ax2(At(aSeg.centre, aZ), axis), radius);
    const gp_Circ& c = circle->Circ();
    const double p1 = ElCLib::Parameter(c, BRep_Tool::Pnt(aV1));
    double p2 = p1 + std::fabs(ArcSweep(aSeg));
    Cover(aV1, ElCLib::Value(p1, c));
    Cover(aV2, ElCLib::Value(p2, c));
    BRepBuilderAPI_MakeEdge make(circle, aV1, aV2, p1, p2);
    if (!make.IsDone()) {
        aWhy = "an arc whose ends are not on its circle";
        return false;
    }
    aEdge = make.Edge();
    return true;
}

// Every point of the loop, and every radius, within what the kernel takes.
bool InRange(const LOOP& aLoop, std::string& aWhy) {
    for (const IDF_EDGE& seg : aLoop) {
        for (const IDF_COORD* p : {&seg.start, &seg.end, &seg.centre}) {
            if (!(std::fabs(p->x) <= MAX_COORDINATE && std::fabs(p->y) <= MAX_COORDINATE)) {
                aWhy = "coordinates out of range";
                return false;
            }
        }
        if (seg.sweep != 0.0 && !(seg.radius <= MAX_COORDINATE)) {
            aWhy = "coordinates out of range";
            return false;
        }
    }
    return true;
}

// A loop of one full circle as the wire's one edge.
bool AddCircle(const LOOP& aLoop, double aZ, BRepBuilderAPI_MakeWire& aWire, std::string& aWhy) {
    if (aLoop.size() > 1) {
        aWhy = "a full circle in a loop of other segments";
        return false;
    }
    const IDF_EDGE& seg = aLoop.front();
    if (!(seg.radius > SAME_POINT)) {
        aWhy = "a circle of no radius";
        return false;
    }
    aWire.Add(
        BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(At(seg.centre, aZ), gp_Dir(0, 0, 1)), seg.radius))
            .Edge());
    return true;
}

// The segments of the loop with distinct start points, one per vertex of the wire; false when
// they enclose no area or a full circle is among them.
bool DistinctStarts(const LOOP& aLoop, std::vector<const IDF_EDGE*>& aSegs, std::string& aWhy) {
    std::vector<const IDF_EDGE*>& segs = aSegs;
    for (const IDF_EDGE& seg : aLoop) {
        if (seg.IsFullCircle()) {
            aWhy = "a full circle in a loop of other segments";
            return false;
        }
        if (!segs.empty() && Distance(segs.back()->start, seg.start) <= SAME_POINT)
            segs.back() = &seg;  // a segment of no length: keep the later one
        else
            segs.push_back(&seg);
    }
    if (segs.size() > 1 && Distance(segs.back()->start, segs.front()->start) <= SAME_POINT)
        segs.pop_back();
    if (segs.size() < 2 && (segs.empty() || segs.front()->sweep == 0.0)) {
        aWhy = "a loop that encloses no area";
        return false;
    }
    return true;
}

// One vertex per segment's start; each segment runs to the next one's start, the last back to
// the first.
bool AddSegments(const std::vector<const IDF_EDGE*>& aSegs, double aZ,
                 BRepBuilderAPI_MakeWire& aWire, std::string& aWhy) {
    std::vector<TopoDS_Vertex> vertices;
    for (const IDF_EDGE* seg : aSegs)
        vertices.push_back(BRepBuilderAPI_MakeVertex(At(seg->start, aZ)).Vertex());
    for (std::size_t i = 0; i < aSegs.size(); ++i) {
        TopoDS_Edge edge;
        if (!MakeEdge(*aSegs[i], vertices[i], vertices[(i + 1) % aSegs.size()], aZ, edge, aWhy))
            return false;
        aWire.Add(edge);
        if (!aWire.IsDone()) {
            aWhy = "segments that do not join";
            return false;
        }
    }
    return true;
}

}  // namespace

std::vector<LOOP> PlaceLoops(const std::list<std::unique_ptr<IDF_OUTLINE>>& aLoops, bool aMirror,
                             double aScale) {
    std::vector<LOOP> placed;
    for (const std::unique_ptr<IDF_OUTLINE>& loop : aLoops) {
        placed.emplace_back();
        if (!loop) continue;
        for (const IDF_EDGE* source : *loop) {
            IDF_EDGE seg = *source;
            if (aMirror) {
                seg.start = Mirrored(seg.start);
                seg.end = Mirrored(seg.end);
                seg.centre = Mirrored(seg.centre);
                seg.sweep = -seg.sweep;
            }
            seg.start = Scaled(seg.start, aScale);
            seg.end = Scaled(seg.end, aScale);
            seg.centre = Scaled(seg.centre, aScale);
            seg.radius *= aScale;
            placed.back().push_back(seg);
        }
    }
    return placed;
}

double SignedArea(const LOOP& aLoop) {
    double area = 0.0;
    for (const IDF_EDGE& seg : aLoop) {
        if (seg.IsFullCircle()) {
            area += (seg.sweep > 0.0 ? M_PI : -M_PI) * seg.radius * seg.radius;
            continue;
        }
        // The chord's share, then the circular segment between chord and arc.
        area += plane::ChordArea(seg.start, seg.end);
        if (seg.sweep != 0.0)
            area += plane::ArcSliceArea(Distance(seg.centre, seg.start), ArcSweep(seg));
    }
    return area;
}

bool MakeLoopWire(const LOOP& aLoop, double aZ, bool aCounterClockwise, TopoDS_Wire& aWire,
                  std::string& aWhy) {
    try {
        if (aLoop.empty()) {
            aWhy = "a loop without segments";
            return false;
        }
        if (!InRange(aLoop, aWhy)) return false;

        BRepBuilderAPI_MakeWire wire;
        if (aLoop.front().IsFullCircle()) {
            if (!AddCircle(aLoop, aZ, wire, aWhy)) return false;
        } else {
            std::vector<const IDF_EDGE*> segs;
            if (!DistinctStarts(aLoop, segs, aWhy) || !AddSegments(segs, aZ, wire, aWhy))
                return false;
        }
        if (!wire.IsDone()) {
            aWhy = "segments that do not join";
            return false;
        }
        aWire = wire.Wire();
        if ((SignedArea(aLoop) > 0.0) != aCounterClockwise) aWire.Reverse();
        return true;
    } catch (const Standard_Failure& e) {
        aWhy = std::string("Open CASCADE: ") + e.GetMessageString();
        return false;
    }
}

bool MakeLoopFace(const std::vector<LOOP>& aLoops, double aZ, TopoDS_Face& aFace,
                  std::string& aWhy) {
    if (aLoops.empty()) {
        aWhy = "an outline without loops";
        return false;
    }
    try {
        TopoDS_Wire outer;
        if (!MakeLoopWire(aLoops.front(), aZ, true, outer, aWhy)) return false;
        BRepBuilderAPI_MakeFace face(gp_Pln(gp_Pnt(0, 0, aZ), gp_Dir(0, 0, 1)), outer, true);
        for (std::size_t i = 1; i < aLoops.size(); ++i) {
            TopoDS_Wire inner;
            if (!MakeLoopWire(aLoops[i], aZ, false, inner, aWhy)) return false;
            face.Add(inner);
        }
        if (!face.IsDone()) {
            aWhy = "loops that make no face";
            return false;
        }
        aFace = face.Face();
        return true;
    } catch (const Standard_Failure& e) {
        aWhy = std::string("Open CASCADE: ") + e.GetMessageString();
        return false;
    }
}

TopoDS_Shape Extrude(const TopoDS_Shape& aFaces, double aHeight) {
    return BRepPrimAPI_MakePrism(aFaces, gp_Vec(0, 0, aHeight)).Shape();
}

bool IsValidShape(const TopoDS_Shape& aShape) {
    if (aShape.IsNull()) return false;
    TopExp_Explorer solids(aShape, TopAbs_SOLID);
    if (!solids.More()) return false;
    return BRepCheck_Analyzer(aShape).IsValid();
}

}  // namespace step
