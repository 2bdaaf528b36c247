#pragma once

// tracelift, DXF drawing -> IDF component outline: the drawing reader, a dxflib adapter. The
// curve maths it uses are in tracelift_curves.h, the dialog that asks for the rest and writes
// the .idf file in tracelift_dialog.h.

#include <dxflib/dl_creationadapter.h>

#include <functional>
#include <iosfwd>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "idf_common.h"
#include "idf_common_assembly.h"
#include "tracelift_curves.h"

// Collects the lines, arcs, circles, ellipses, splines and polyline edges of a DXF drawing and
// of the blocks it inserts (in millimetres where the drawing declares its unit) and writes them
// as the loop records of the closed outline of largest area.
class TRACELIFT : public DL_CreationAdapter {
public:
    using POOL = std::list<std::unique_ptr<IDF_EDGE>>;

    TRACELIFT() = default;
    ~TRACELIFT() override;
    TRACELIFT(const TRACELIFT&) = delete;
    TRACELIFT& operator=(const TRACELIFT&) = delete;

    // Reads the drawing through dxflib; false (with a message on aErr where there is more to
    // say) when it cannot be opened or read. The entities that were left out are then
    // reported on aErr, one line per kind.
    bool LoadDrawing(const std::string& aFileName, std::ostream& aErr);

    // Assembles the pool into one loop and writes its records; false (with a message on aErr,
    // nothing written) when no closed outline can be made. aInch writes thou.
    bool WriteLoop(std::ostream& aFile, bool aInch, std::ostream& aErr);

    // Places the inserts that named a block not yet defined and counts the entities of blocks
    // never inserted; LoadDrawing and WriteLoop call it, once is enough.
    void FinishDrawing();

    void addLine(const DL_LineData& aData) override;
    void addArc(const DL_ArcData& aData) override;
    void addCircle(const DL_CircleData& aData) override;
    void addPolyline(const DL_PolylineData& aData) override;
    void addVertex(const DL_VertexData& aData) override;
    void addEllipse(const DL_EllipseData& aData) override;
    void addSpline(const DL_SplineData& aData) override;
    void addControlPoint(const DL_ControlPointData& aData) override;
    void addFitPoint(const DL_FitPointData& aData) override;
    void addKnot(const DL_KnotData& aData) override;
    void addBlock(const DL_BlockData& aData) override;
    void endBlock() override;
    void addInsert(const DL_InsertData& aData) override;
    void endEntity() override;
    void setVariableInt(const std::string& aName, int aValue, int aCode) override;

    // Everything else is not outline geometry; these only count what is left out.
    void addPoint(const DL_PointData& aData) override;
    void addXLine(const DL_XLineData& aData) override;
    void addRay(const DL_RayData& aData) override;
    void addTrace(const DL_TraceData& aData) override;
    void add3dFace(const DL_3dFaceData& aData) override;
    void addSolid(const DL_SolidData& aData) override;
    void addMText(const DL_MTextData& aData) override;
    void addText(const DL_TextData& aData) override;
    void addArcAlignedText(const DL_ArcAlignedTextData& aData) override;
    void addAttribute(const DL_AttributeData& aData) override;
    void addDimAlign(const DL_DimensionData& aData, const DL_DimAlignedData& aEdata) override;
    void addDimLinear(const DL_DimensionData& aData, const DL_DimLinearData& aEdata) override;
    void addDimRadial(const DL_DimensionData& aData, const DL_DimRadialData& aEdata) override;
    void addDimDiametric(const DL_DimensionData& aData, const DL_DimDiametricData& aEdata) override;
    void addDimAngular(const DL_DimensionData& aData, const DL_DimAngular2LData& aEdata) override;
    void addDimAngular3P(const DL_DimensionData& aData, const DL_DimAngular3PData& aEdata) override;
    void addDimOrdinate(const DL_DimensionData& aData, const DL_DimOrdinateData& aEdata) override;
    void addLeader(const DL_LeaderData& aData) override;
    void addHatch(const DL_HatchData& aData) override;
    void addImage(const DL_ImageData& aData) override;

    // The pool, in the order the drawing delivered it.
    const POOL& GetSegments() const { return segments; }
    double GetScale() const { return scale; }
    // The drawing named its unit ($INSUNITS present and not 0): coordinates are millimetres.
    bool HasDeclaredUnit() const { return declaredUnit; }
    // "<KIND> entities ignored[ (reason)]" -> count.
    const std::map<std::string, int>& GetIgnored() const { return ignored; }
    // One "[INFO] " line per entry of GetIgnored().
    void ReportIgnored(std::ostream& aStream) const;

    // Blocks are nested at most this deep.
    static constexpr int MAX_BLOCK_DEPTH = 16;
    // Inserts place at most this many copies of blocks; a drawing past that is malformed or
    // hostile, and its further inserts are left out and counted.
    static constexpr std::size_t MAX_PLACED_COPIES = 100000;
    // The drawing's segments in all, drawn, flattened and placed (about 120 MB): a drawing that
    // holds more is refused.
    static constexpr std::size_t MAX_SEGMENTS = 1000000;
    // The drawing held more than MAX_SEGMENTS; what came after is not in the pool.
    bool OverBudget() const { return overBudget; }
    // LoadDrawing refused the drawing for its content and said why (a number that is none, a
    // count beyond the file, the budget), rather than failing to read it.
    bool Refused() const { return refused; }

private:
    // Where an entity lies, from dxflib's extrusion direction and the reading context.
    enum PLANE { PLANE_NORMAL, PLANE_MIRRORED, PLANE_OTHER };

    // Where the vertices of a polyline stand: outside one (or in one left out), awaiting its
    // first vertex, or past it, each further vertex making an edge.
    enum VERTEX_STATE { NO_POLYLINE, FIRST_VERTEX, MORE_VERTICES };

    // One entity of a block definition, replayed wherever the block is inserted.
    using ACTION = std::function<void(TRACELIFT&)>;

    struct BLOCK {
        double baseX = 0.0;
        double baseY = 0.0;
        std::vector<ACTION> actions;
        std::vector<std::string> kinds;  // of the entities, for the count of what is left out
        bool inserted = false;
    };

    struct SPLINE_STATE {
        bool open = false;
        int degree = 0;
        int flags = 0;
        std::vector<tracelift::SPLINE_POINT> control;
        std::vector<double> knots;
        std::vector<IDF_COORD> fit;
        IDF_COORD startTangent;  // zero when the file gives none
        IDF_COORD endTangent;
    };

    // PLANE_OTHER when the entity is to be left out for its context; it is then counted.
    PLANE acceptEntity(const char* aKind, bool aUsesObjectCoordinates);
    // Runs aAction now, or keeps it in the block being defined.
    void deliver(const char* aKind, ACTION aAction);
    void ignore(const char* aKind, const char* aReason = nullptr);
    // Drawing coordinates of an entity in aPlane to millimetres in the world.
    tracelift::PLACEMENT entityMap(PLANE aPlane) const;
    // The mirror (or none) of an entity's own plane, before any other map.
    static tracelift::PLACEMENT planeMap(PLANE aPlane);
    void append(std::unique_ptr<IDF_EDGE> aEdge);
    void appendPoints(const std::vector<IDF_COORD>& aPoints);

    void placeLine(const DL_LineData& aData);
    void placeArc(const DL_ArcData& aData, PLANE aPlane);
    void placeCircle(const DL_CircleData& aData, PLANE aPlane);
    // A circular arc in drawing coordinates, counter-clockwise from aA1 to aA1 + aSweep degrees.
    void placeCircularArc(const tracelift::PLACEMENT& aMap, double aCx, double aCy, double aR,
                          double aA1, double aSweep);
    // The curve c + u cos t + v sin t (drawing coordinates, t in radians from aT0 to aT1): an
    // arc where it is circular once placed, else straight segments.
    void placeConic(const tracelift::PLACEMENT& aMap, const IDF_COORD& aCentre, const IDF_COORD& aU,
                    const IDF_COORD& aV, double aT0, double aT1);
    void placeEllipse(const DL_EllipseData& aData, PLANE aPlane);
    void placePolyline(const DL_PolylineData& aData, PLANE aPlane);
    void placeVertex(const DL_VertexData& aData);
    void placeEnd();
    void placeSpline(const SPLINE_STATE& aSpline);
    void placeInsert(const DL_InsertData& aData, PLANE aPlane);
    void addEdge(const IDF_COORD& aFrom, const IDF_COORD& aTo, double aBulge);
    double toMillimetres(double aValue, bool aInch) const;
    // The steps of WriteLoop that report on aErr: a coordinate beyond what any part holds, and
    // the gaps joined.
    bool coordinatesInRange(bool aInch, std::ostream& aErr) const;
    void reportGap(const IDF3::ASSEMBLY_REPORT& aReport, bool aInch, std::ostream& aErr) const;
    // The warning that geometry left out lies outside the outline's box.
    void reportBeyond(const IDF_OUTLINE& aOutline, bool aInch, std::ostream& aErr) const;
    std::string pointText(const IDF_COORD& aPoint, bool aInch) const;

    POOL segments;
    double scale = 1.0;
    VERTEX_STATE vertexState = NO_POLYLINE;
    int polylineFlags = 0;
    // Polyline vertices in drawing coordinates; placed as each edge is made.
    IDF_COORD lastVertex;
    IDF_COORD firstVertex;
    // The bulge of the latest vertex shapes the edge that leaves it.
    double lastBulge = 0.0;
    PLANE polylinePlane = PLANE_NORMAL;
    bool declaredUnit = false;
    SPLINE_STATE spline;

    // Block definitions by name; the one being read, if any.
    std::map<std::string, BLOCK> blocks;
    BLOCK* defining = nullptr;
    int blockDepth = 0;
    // The map of the insert being placed (identity in model space), the blocks it is inside,
    // and what the inserts have placed so far.
    tracelift::PLACEMENT placement;
    std::vector<std::string> insertStack;
    std::size_t placedCopies = 0;
    bool overBudget = false;
    bool refused = false;
    std::vector<std::pair<DL_InsertData, PLANE>> pendingInserts;
    bool finished = false;
    std::map<std::string, int> ignored;
    // Curves drawn with the most segments a curve may take, farther from it than the tolerance.
    std::size_t cappedCurves = 0;
};
