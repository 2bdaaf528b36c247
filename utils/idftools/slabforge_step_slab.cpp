// The slab: the outline face with its cut-outs and every drilled hole. Holes clear of everything
// become inner wires of the face as they are; the few that touch each other are fused group by
// group, and those that touch the outline or a cut-out are cut from the outline face alone, so
// that no boolean ever sees the whole board.

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>
#include <map>
#include <tuple>
#include <unordered_map>

#include "plane_geometry.h"
#include "slabforge_step_internal.h"

namespace step {

namespace {

// Holes closer than this to each other or to the outline (output units) go to the booleans:
// as plain inner wires they would make a face that touches itself.
constexpr double CLEARANCE = 1e-4;

// Uniform grid of boxes over the board's extent; each entry filed in every cell its box meets.
// Boxes reaching beyond the extent are cut to it: what lies beyond meets no outline and no hole
// that is inside the board.
class BOX_GRID {
public:
    BOX_GRID(double aX0, double aY0, double aX1, double aY1, double aCell)
        : x0(aX0), y0(aY0), cell(aCell) {
        nx = Count(aX1 - aX0);
        ny = Count(aY1 - aY0);
    }

    void Add(std::size_t aId, double aXmin, double aYmin, double aXmax, double aYmax) {
        ForCells(aXmin, aYmin, aXmax, aYmax,
                 [&](std::int64_t aKey) { cells[aKey].push_back(aId); });
    }

    // Every entry filed in a cell the box meets (an entry may come more than once).
    template <typename F>
    void Query(double aXmin, double aYmin, double aXmax, double aYmax, F aVisit) const {
        ForCells(aXmin, aYmin, aXmax, aYmax, [&](std::int64_t aKey) {
            auto found = cells.find(aKey);
            if (found == cells.end()) return;
            for (std::size_t id : found->second) aVisit(id);
        });
    }

private:
    std::int64_t Count(double aSpan) const {
        return std::max<std::int64_t>(1, Index(aSpan, 1 << 20) + 1);
    }

    template <typename F>
    void ForCells(double aXmin, double aYmin, double aXmax, double aYmax, F aDo) const {
        const std::int64_t i0 = Index(aXmin - x0, nx - 1);
        const std::int64_t i1 = Index(aXmax - x0, nx - 1);
        const std::int64_t j0 = Index(aYmin - y0, ny - 1);
        const std::int64_t j1 = Index(aYmax - y0, ny - 1);
        for (std::int64_t i = i0; i <= i1; ++i)
            for (std::int64_t j = j0; j <= j1; ++j) aDo(i * ny + j);
    }

    // Written so that a NaN lands in a cell too.
    std::int64_t Index(double aOffset, std::int64_t aLast) const {
        const double at = std::floor(aOffset / cell);
        if (!(at > 0.0)) return 0;
        if (at >= static_cast<double>(aLast)) return aLast;
        return static_cast<std::int64_t>(at);
    }

    double x0;
    double y0;
    double cell;
    std::int64_t nx = 1;
    std::int64_t ny = 1;
    std::unordered_map<std::int64_t, std::vector<std::size_t>> cells;
};

// One segment of the outline or a cut-out, for distances and the inside test.
struct BOUNDARY_EDGE {
    IDF_COORD a;
    IDF_COORD b;
    IDF_COORD centre;
    double radius = 0.0;
    double startAngle = 0.0;  // radians, of a
    double sweep = 0.0;       // radians, signed; 0 for a line, +-2 pi for a circle
    std::size_t loop = 0;
};

double Cross(double aX1, double aY1, double aX2, double aY2) {
    return aX1 * aY2 - aY1 * aX2;
}

// True when the direction aAngle lies on the arc of aEdge.
bool OnArc(const BOUNDARY_EDGE& aEdge, double aAngle) {
    if (std::fabs(aEdge.sweep) >= 2.0 * M_PI) return true;
    double rel = (aAngle - aEdge.startAngle) * (aEdge.sweep > 0.0 ? 1.0 : -1.0);
    rel = std::fmod(rel, 2.0 * M_PI);
    if (rel < 0.0) rel += 2.0 * M_PI;
    return rel <= std::fabs(aEdge.sweep);
}

double DistanceTo(const BOUNDARY_EDGE& aEdge, const IDF_COORD& aP) {
    if (aEdge.sweep == 0.0) return plane::DistanceToSegment(aP, aEdge.a, aEdge.b);
    const double dx = aP.x - aEdge.centre.x;
    const double dy = aP.y - aEdge.centre.y;
    const double d = std::hypot(dx, dy);
    if (OnArc(aEdge, std::atan2(dy, dx))) return std::fabs(d - aEdge.radius);
    return std::min(std::hypot(aP.x - aEdge.a.x, aP.y - aEdge.a.y),
                    std::hypot(aP.x - aEdge.b.x, aP.y - aEdge.b.y));
}

// Winding share of one segment about aP, in turns: the chord's angle, plus a whole turn where
// aP lies between the chord and its arc. Exact for a point clear of the segment.
double Winding(const BOUNDARY_EDGE& aEdge, const IDF_COORD& aP) {
    const double ax = aEdge.a.x - aP.x;
    const double ay = aEdge.a.y - aP.y;
    if (std::fabs(aEdge.sweep) >= 2.0 * M_PI) {
        const double d = std::hypot(aP.x - aEdge.centre.x, aP.y - aEdge.centre.y);
        return d < aEdge.radius ? (aEdge.sweep > 0.0 ? 1.0 : -1.0) : 0.0;
    }
    const double bx = aEdge.b.x - aP.x;
    const double by = aEdge.b.y - aP.y;
    double turns = std::atan2(Cross(ax, ay, bx, by), ax * bx + ay * by) / (2.0 * M_PI);
    if (aEdge.sweep != 0.0) {
        const double d = std::hypot(aP.x - aEdge.centre.x, aP.y - aEdge.centre.y);
        if (d < aEdge.radius) {
            // The side of the chord the arc bulges to, seen from its midpoint.
            const double mid = aEdge.startAngle + aEdge.sweep * 0.5;
            const plane::POINT m =
                plane::PointOnCircle(aEdge.centre.x, aEdge.centre.y, aEdge.radius, mid);
            const double cx = aEdge.b.x - aEdge.a.x;
            const double cy = aEdge.b.y - aEdge.a.y;
            const double sideM = Cross(cx, cy, m.x - aEdge.a.x, m.y - aEdge.a.y);
            const double sideP = Cross(cx, cy, aP.x - aEdge.a.x, aP.y - aEdge.a.y);
            if ((sideM > 0.0) == (sideP > 0.0)) turns += aEdge.sweep > 0.0 ? 1.0 : -1.0;
        }
    }
    return turns;
}

std::vector<BOUNDARY_EDGE> BoundaryEdges(const std::vector<LOOP>& aLoops) {
    std::vector<BOUNDARY_EDGE> edges;
    for (std::size_t l = 0; l < aLoops.size(); ++l) {
        const LOOP& loop = aLoops[l];
        for (std::size_t i = 0; i < loop.size(); ++i) {
            const IDF_EDGE& seg = loop[i];
            BOUNDARY_EDGE e;
            e.loop = l;
            if (seg.IsFullCircle()) {
                e.centre = seg.centre;
                e.radius = seg.radius;
                e.a = IDF_COORD(seg.centre.x + seg.radius, seg.centre.y);
                e.b = e.a;
                e.sweep = 2.0 * M_PI;
                edges.push_back(e);
                continue;
            }
            // Each segment runs to the next one's start, as the wire does.
            e.a = seg.start;
            e.b = loop[(i + 1) % loop.size()].start;
            if (seg.sweep != 0.0) {
                e.centre = seg.centre;
                e.radius = std::hypot(seg.start.x - seg.centre.x, seg.start.y - seg.centre.y);
                e.startAngle = std::atan2(e.a.y - e.centre.y, e.a.x - e.centre.x);
                double span = std::atan2(e.b.y - e.centre.y, e.b.x - e.centre.x) - e.startAngle;
                if (seg.sweep > 0.0) {
                    while (span <= 0.0) span += 2.0 * M_PI;
                } else {
                    while (span >= 0.0) span -= 2.0 * M_PI;
                }
                e.sweep = span;
            }
            edges.push_back(e);
        }
    }
    return edges;
}

// Bounding box of a boundary edge: the whole circle's for an arc, which is enough for a filter.
void EdgeBox(const BOUNDARY_EDGE& aEdge, double& aX0, double& aY0, double& aX1, double& aY1) {
    if (aEdge.sweep != 0.0) {
        aX0 = aEdge.centre.x - aEdge.radius;
        aX1 = aEdge.centre.x + aEdge.radius;
        aY0 = aEdge.centre.y - aEdge.radius;
        aY1 = aEdge.centre.y + aEdge.radius;
        return;
    }
    aX0 = std::min(aEdge.a.x, aEdge.b.x);
    aX1 = std::max(aEdge.a.x, aEdge.b.x);
    aY0 = std::min(aEdge.a.y, aEdge.b.y);
    aY1 = std::max(aEdge.a.y, aEdge.b.y);
}

TopoDS_Face Disk(const CIRCLE& aHole, double aZ) {
    TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(
                           gp_Circ(gp_Ax2(gp_Pnt(aHole.x, aHole.y, aZ), gp_Dir(0, 0, 1)), aHole.r))
                           .Edge();
    TopoDS_Wire wire = BRepBuilderAPI_MakeWire(edge).Wire();
    return BRepBuilderAPI_MakeFace(gp_Pln(gp_Pnt(0, 0, aZ), gp_Dir(0, 0, 1)), wire, true).Face();
}

// A hole in the slab's face: the wire, clockwise, and a point inside the hole.
struct HOLE_WIRE {
    TopoDS_Wire wire;
    gp_Pnt inside;
};

// The faces of aShape, merged where they share an edge on the same plane.
std::vector<TopoDS_Face> Faces(const TopoDS_Shape& aShape) {
    ShapeUpgrade_UnifySameDomain unify(aShape, true, true, false);
    unify.Build();
    std::vector<TopoDS_Face> faces;
    for (TopExp_Explorer it(unify.Shape(), TopAbs_FACE); it.More(); it.Next())
        faces.push_back(TopoDS::Face(it.Current()));
    return faces;
}

// The holes of one group fused: their outer boundaries become holes of the slab, and what they
// ring (an island of material) becomes a face of its own.
void FuseGroup(const std::vector<CIRCLE>& aHoles, const std::vector<std::size_t>& aGroup, double aZ,
               std::vector<HOLE_WIRE>& aWires, std::vector<TopoDS_Face>& aIslands) {
    TopTools_ListOfShape first;
    TopTools_ListOfShape rest;
    first.Append(Disk(aHoles[aGroup.front()], aZ));
    for (std::size_t k = 1; k < aGroup.size(); ++k) rest.Append(Disk(aHoles[aGroup[k]], aZ));
    BRepAlgoAPI_Fuse fuse;
    fuse.SetArguments(first);
    fuse.SetTools(rest);
    fuse.Build();
    if (!fuse.IsDone()) throw Standard_Failure("the fusion of touching holes failed");

    for (const TopoDS_Face& face : Faces(fuse.Shape())) {
        const TopoDS_Wire outer = BRepTools::OuterWire(face);
        for (TopExp_Explorer it(face, TopAbs_WIRE); it.More(); it.Next()) {
            const TopoDS_Wire wire = TopoDS::Wire(it.Current());
            if (wire.IsSame(outer)) {
                HOLE_WIRE hole;
                // Oriented as in the face, the outer wire runs counter-clockwise.
                hole.wire =
                    face.Orientation() == TopAbs_REVERSED ? wire : TopoDS::Wire(wire.Reversed());
                const CIRCLE& any = aHoles[aGroup.front()];
                hole.inside = gp_Pnt(any.x, any.y, aZ);
                aWires.push_back(hole);
            } else {
                TopoDS_Wire ring =
                    face.Orientation() == TopAbs_REVERSED ? wire : TopoDS::Wire(wire.Reversed());
                aIslands.push_back(
                    BRepBuilderAPI_MakeFace(gp_Pln(gp_Pnt(0, 0, aZ), gp_Dir(0, 0, 1)), ring, true)
                        .Face());
            }
        }
    }
}

bool Contains(const TopoDS_Face& aFace, const Bnd_Box& aBox, const gp_Pnt& aPoint) {
    if (aBox.IsOut(aPoint)) return false;
    BRepClass_FaceClassifier classify(aFace, aPoint, 1e-7);
    return classify.State() == TopAbs_IN;
}

// The board outline with its cut-outs as planar faces. Cut-outs clear of the outline and of
// each other are inner wires of one face; where they touch or cross it (a notch drawn as a
// cut-out), they are cut from the outline's face instead, as the scene takes them away.
bool OutlineFaces(const std::vector<LOOP>& aLoops, double aZ, TopoDS_Shape& aFaces,
                  std::string& aWhy) {
    TopoDS_Face face;
    if (!MakeLoopFace(aLoops, aZ, face, aWhy)) return false;
    if (BRepCheck_Analyzer(face).IsValid()) {
        aFaces = face;
        return true;
    }
    TopoDS_Face outer;
    if (aLoops.size() > 1 && !MakeLoopFace({aLoops.front()}, aZ, outer, aWhy)) return false;
    if (aLoops.size() == 1 || !BRepCheck_Analyzer(outer).IsValid()) {
        aWhy = "the outline's loop crosses or touches itself";
        return false;
    }
    TopTools_ListOfShape tools;
    for (std::size_t i = 1; i < aLoops.size(); ++i) {
        TopoDS_Face cutout;
        if (!MakeLoopFace({aLoops[i]}, aZ, cutout, aWhy)) return false;
        tools.Append(cutout);
    }
    TopTools_ListOfShape arguments;
    arguments.Append(outer);
    BRepAlgoAPI_Cut cut;
    cut.SetArguments(arguments);
    cut.SetTools(tools);
    cut.Build();
    if (!cut.IsDone()) {
        aWhy = "the cut-outs could not be cut from the outline";
        return false;
    }
    TopoDS_Compound faces;
    BRep_Builder builder;
    builder.MakeCompound(faces);
    std::size_t count = 0;
    for (const TopoDS_Face& f : Faces(cut.Shape())) {
        builder.Add(faces, f);
        ++count;
    }
    if (count == 0) {
        aWhy = "the cut-outs take the whole board";
        return false;
    }
    aFaces = faces;
    return true;
}

// Each hole wire into the face that holds it, then every face extruded: one solid, or a
// compound of them where the board falls apart (a slot across it, an island in a ring).
bool ExtrudeWithHoles(const std::vector<TopoDS_Face>& aFaces, const std::vector<HOLE_WIRE>& aWires,
                      double aThickness, TopoDS_Shape& aSlab, std::string& aWhy) {
    std::vector<Bnd_Box> boxes(aFaces.size());
    for (std::size_t f = 0; f < aFaces.size(); ++f) BRepBndLib::Add(aFaces[f], boxes[f]);

    std::vector<std::vector<TopoDS_Wire>> inner(aFaces.size());
    for (const HOLE_WIRE& hole : aWires) {
        std::size_t at = aFaces.size() - 1;
        if (aFaces.size() > 1) {
            for (std::size_t f = 0; f < aFaces.size(); ++f)
                if (Contains(aFaces[f], boxes[f], hole.inside)) {
                    at = f;
                    break;
                }
        }
        const bool reversed = aFaces[at].Orientation() == TopAbs_REVERSED;
        inner[at].push_back(reversed ? TopoDS::Wire(hole.wire.Reversed()) : hole.wire);
    }

    BRep_Builder builder;
    TopoDS_Compound slab;
    builder.MakeCompound(slab);
    std::size_t count = 0;
    TopoDS_Shape single;
    for (std::size_t f = 0; f < aFaces.size(); ++f) {
        TopoDS_Face face = aFaces[f];
        if (!inner[f].empty()) {
            BRepBuilderAPI_MakeFace maker(face);
            for (const TopoDS_Wire& wire : inner[f]) maker.Add(wire);
            if (!maker.IsDone()) {
                aWhy = "the holes make no face";
                return false;
            }
            face = maker.Face();
        }
        single = Extrude(face, aThickness);
        builder.Add(slab, single);
        ++count;
    }
    if (count == 0) {
        aWhy = "the holes take the whole board";
        return false;
    }
    aSlab = count == 1 ? single : TopoDS_Shape(slab);
    return true;
}

// Usable holes, each once: a hole drilled twice takes material once.
std::vector<CIRCLE> DistinctHoles(const std::vector<CIRCLE>& aHoles) {
    std::vector<CIRCLE> holes;
    for (const CIRCLE& h : aHoles)
        if (h.r > 0.0 && std::isfinite(h.x) && std::isfinite(h.y) && std::isfinite(h.r))
            holes.push_back(h);
    std::sort(holes.begin(), holes.end(), [](const CIRCLE& aA, const CIRCLE& aB) {
        return std::tie(aA.x, aA.y, aA.r) < std::tie(aB.x, aB.y, aB.r);
    });
    holes.erase(std::unique(holes.begin(), holes.end(),
                            [](const CIRCLE& aA, const CIRCLE& aB) {
                                return aA.x == aB.x && aA.y == aB.y && aA.r == aB.r;
                            }),
                holes.end());
    return holes;
}

// Grid cells about as many as holes (or edges), and no smaller than a typical hole.
double GridCell(const std::vector<CIRCLE>& aHoles, std::size_t aEdges, double aExtent) {
    std::vector<double> radii;
    for (const CIRCLE& h : aHoles) radii.push_back(h.r);
    double typical = 0.0;
    if (!radii.empty()) {
        std::nth_element(radii.begin(), radii.begin() + radii.size() / 2, radii.end());
        typical = radii[radii.size() / 2];
    }
    return std::max({4.0 * typical,
                     aExtent / std::sqrt(static_cast<double>(std::max(aHoles.size(), aEdges) + 1)),
                     aExtent * 1e-5});
}

// Which holes touch the outline or a cut-out, and which touch each other.
struct HOLE_CONTACTS {
    std::vector<char> onBoundary;
    // The groups of holes that touch, by root, so that the file is the same on every run; each
    // group in hole order.
    std::map<std::size_t, std::vector<std::size_t>> groups;
};

// The holes' contacts, found through grids over the outline face aBase so that each hole is
// compared with its neighbours alone.
HOLE_CONTACTS FindContacts(const std::vector<CIRCLE>& aHoles,
                           const std::vector<BOUNDARY_EDGE>& aEdges, const TopoDS_Shape& aBase) {
    Bnd_Box baseBox;
    BRepBndLib::Add(aBase, baseBox);
    double bx0, by0, bz0, bx1, by1, bz1;
    baseBox.Get(bx0, by0, bz0, bx1, by1, bz1);
    const double extent = std::max({bx1 - bx0, by1 - by0, 1e-3});
    const double cell = GridCell(aHoles, aEdges.size(), extent);

    BOX_GRID edgeGrid(bx0, by0, bx1, by1, cell);
    for (std::size_t i = 0; i < aEdges.size(); ++i) {
        double x0, y0, x1, y1;
        EdgeBox(aEdges[i], x0, y0, x1, y1);
        edgeGrid.Add(i, x0, y0, x1, y1);
    }
    BOX_GRID holeGrid(bx0, by0, bx1, by1, cell);
    for (std::size_t i = 0; i < aHoles.size(); ++i) {
        const CIRCLE& h = aHoles[i];
        holeGrid.Add(i, h.x - h.r, h.y - h.r, h.x + h.r, h.y + h.r);
    }

    HOLE_CONTACTS contacts;
    plane::UNION_FIND groups(aHoles.size());
    contacts.onBoundary.assign(aHoles.size(), 0);
    std::vector<char>& onBoundary = contacts.onBoundary;
    for (std::size_t i = 0; i < aHoles.size(); ++i) {
        const CIRCLE& h = aHoles[i];
        const double reach = h.r + CLEARANCE;
        const IDF_COORD c(h.x, h.y);
        edgeGrid.Query(h.x - reach, h.y - reach, h.x + reach, h.y + reach, [&](std::size_t aEdge) {
            if (!onBoundary[i] && DistanceTo(aEdges[aEdge], c) <= reach) onBoundary[i] = 1;
        });
        holeGrid.Query(h.x - reach, h.y - reach, h.x + reach, h.y + reach, [&](std::size_t aOther) {
            if (aOther <= i) return;
            const CIRCLE& o = aHoles[aOther];
            if (std::hypot(h.x - o.x, h.y - o.y) <= h.r + o.r + CLEARANCE) groups.Join(i, aOther);
        });
    }

    for (std::size_t i = 0; i < aHoles.size(); ++i) contacts.groups[groups.Find(i)].push_back(i);
    for (auto& entry : contacts.groups) std::sort(entry.second.begin(), entry.second.end());
    return contacts;
}

// True when aPoint, clear of every boundary edge, lies inside the outline and in no cut-out.
bool InsideOutline(const std::vector<BOUNDARY_EDGE>& aEdges, std::size_t aLoops,
                   const IDF_COORD& aPoint) {
    std::vector<double> turns(aLoops, 0.0);
    for (const BOUNDARY_EDGE& e : aEdges) turns[e.loop] += Winding(e, aPoint);
    bool inside = !turns.empty() && std::lround(turns[0]) != 0;
    for (std::size_t l = 1; inside && l < turns.size(); ++l)
        if (std::lround(turns[l]) != 0) inside = false;
    return inside;
}

// A lone hole as an inner wire of the face, clockwise.
HOLE_WIRE CircleHole(const CIRCLE& aHole, double aZ) {
    HOLE_WIRE hole;
    TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(
                           gp_Circ(gp_Ax2(gp_Pnt(aHole.x, aHole.y, aZ), gp_Dir(0, 0, 1)), aHole.r))
                           .Edge();
    hole.wire = TopoDS::Wire(BRepBuilderAPI_MakeWire(edge).Wire().Reversed());
    hole.inside = gp_Pnt(aHole.x, aHole.y, aZ);
    return hole;
}

// What the holes make of the slab: inner wires of its faces, islands of material that fused
// holes ring, and the disks to cut from the outline face.
struct HOLE_SHAPES {
    std::vector<HOLE_WIRE> wires;
    std::vector<TopoDS_Face> islands;
    TopoDS_Compound cutters;
    bool cutting = false;
};

// Each group of holes the way it takes material: cut where it touches the outline or a
// cut-out, else as wires (fused where its holes touch) when it lies inside the outline.
HOLE_SHAPES ShapeHoles(const std::vector<CIRCLE>& aHoles, const HOLE_CONTACTS& aContacts,
                       const std::vector<BOUNDARY_EDGE>& aEdges, std::size_t aLoops, double aZ) {
    HOLE_SHAPES shapes;
    BRep_Builder builder;
    builder.MakeCompound(shapes.cutters);
    for (const auto& entry : aContacts.groups) {
        const std::vector<std::size_t>& group = entry.second;
        bool touches = false;
        for (std::size_t i : group) touches = touches || aContacts.onBoundary[i];
        if (touches) {
            for (std::size_t i : group) builder.Add(shapes.cutters, Disk(aHoles[i], aZ));
            shapes.cutting = true;
            continue;
        }
        // Clear of the outline and cut-outs: the whole group is inside or outside.
        const IDF_COORD c(aHoles[group.front()].x, aHoles[group.front()].y);
        if (!InsideOutline(aEdges, aLoops, c)) continue;
        if (group.size() == 1) {
            shapes.wires.push_back(CircleHole(aHoles[group.front()], aZ));
        } else {
            FuseGroup(aHoles, group, aZ, shapes.wires, shapes.islands);
        }
    }
    return shapes;
}

// The faces the holes' wires go into: the outline's, less the holes that touch its boundary,
// after the islands (a hole inside an island lies inside the outline face too).
bool HoleFaces(const TopoDS_Shape& aBase, const HOLE_SHAPES& aShapes,
               std::vector<TopoDS_Face>& aFaces, std::string& aWhy) {
    std::vector<TopoDS_Face> faces;
    if (aShapes.cutting) {
        BRepAlgoAPI_Cut cut(aBase, aShapes.cutters);
        if (!cut.IsDone()) {
            aWhy = "the holes across the outline could not be cut";
            return false;
        }
        faces = Faces(cut.Shape());
    } else {
        for (TopExp_Explorer it(aBase, TopAbs_FACE); it.More(); it.Next())
            faces.push_back(TopoDS::Face(it.Current()));
    }
    aFaces = aShapes.islands;
    aFaces.insert(aFaces.end(), faces.begin(), faces.end());
    return true;
}

}  // namespace

bool MakeSlab(const std::vector<LOOP>& aLoops, const std::vector<CIRCLE>& aHoles, double aBottom,
              double aThickness, TopoDS_Shape& aSlab, std::string& aWhy) {
    try {
        TopoDS_Shape base;
        if (!OutlineFaces(aLoops, aBottom, base, aWhy)) return false;

        const std::vector<CIRCLE> holes = DistinctHoles(aHoles);
        const std::vector<BOUNDARY_EDGE> edges = BoundaryEdges(aLoops);
        const HOLE_CONTACTS contacts = FindContacts(holes, edges, base);
        const HOLE_SHAPES shapes = ShapeHoles(holes, contacts, edges, aLoops.size(), aBottom);
        std::vector<TopoDS_Face> faces;
        if (!HoleFaces(base, shapes, faces, aWhy)) return false;
        return ExtrudeWithHoles(faces, shapes.wires, aThickness, aSlab, aWhy);
    } catch (const Standard_Failure& e) {
        aWhy = std::string("Open CASCADE: ") + e.GetMessageString();
        return false;
    }
}

}  // namespace step
