#pragma once

#include <dxflib/dl_creationadapter.h>

#include <iosfwd>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "idf_common.h"

// Collects the lines, arcs, circles and polyline edges of a DXF drawing (in millimetres where
// the drawing declares its unit) and writes them as the loop records of one closed outline.
class TRACELIFT : public DL_CreationAdapter {
public:
    using POOL = std::list<std::unique_ptr<IDF_EDGE>>;

    TRACELIFT() = default;
    ~TRACELIFT() override;
    TRACELIFT(const TRACELIFT&) = delete;
    TRACELIFT& operator=(const TRACELIFT&) = delete;

    // Reads the drawing through dxflib; false when it cannot be opened or read. The entities
    // that were left out are then reported on std::cerr, one line per kind.
    bool LoadDrawing(const std::string& aFileName);

    // Assembles the pool into one loop and writes its records; false (with a message on
    // std::cerr, nothing written) when no closed outline can be made. aInch writes thou.
    bool WriteLoop(std::ostream& aFile, bool aInch);

    void addLine(const DL_LineData& aData) override;
    void addArc(const DL_ArcData& aData) override;
    void addCircle(const DL_CircleData& aData) override;
    void addPolyline(const DL_PolylineData& aData) override;
    void addVertex(const DL_VertexData& aData) override;
    void endEntity() override;
    void setVariableInt(const std::string& aName, int aValue, int aCode) override;

    // Everything else is not outline geometry; these only count what is left out.
    void addBlock(const DL_BlockData& aData) override;
    void endBlock() override;
    void addPoint(const DL_PointData& aData) override;
    void addXLine(const DL_XLineData& aData) override;
    void addRay(const DL_RayData& aData) override;
    void addEllipse(const DL_EllipseData& aData) override;
    void addSpline(const DL_SplineData& aData) override;
    void addInsert(const DL_InsertData& aData) override;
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

private:
    // Where an entity lies, from dxflib's extrusion direction and the reading context.
    enum PLANE { PLANE_NORMAL, PLANE_MIRRORED, PLANE_OTHER };

    // PLANE_OTHER also when the entity is to be left out for its context; it is then counted.
    PLANE acceptEntity(const char* aKind, bool aUsesObjectCoordinates);
    void ignore(const char* aKind, const char* aReason = nullptr);
    void addEdge(const IDF_COORD& aFrom, const IDF_COORD& aTo, double aBulge);
    IDF_COORD vertexPoint(const DL_VertexData& aData) const;
    double toThou(double aValue) const;

    POOL segments;
    double scale = 1.0;
    bool polylineOpen = false;
    int vertexState = 0;
    int polylineFlags = 0;
    IDF_COORD lastVertex;
    IDF_COORD firstVertex;
    double firstBulge = 0.0;
    // The bulge of the latest vertex shapes the edge that leaves it.
    double lastBulge = 0.0;
    bool polylineMirrored = false;
    bool declaredUnit = false;
    int blockDepth = 0;
    std::map<std::string, int> ignored;
};

namespace tracelift {

// The answers of the dialogue, in the order asked.
struct ANSWERS {
    std::string drawingFile;
    bool inch = false;
    std::string geometryName;
    std::string partName;
    double height = 0.0;
    std::list<std::string> comments;  // each starts with "#"
    std::string outputFile;
};

void WriteUsage(std::ostream& aOut);

// Runs the dialogue; false when the input ends before every answer is given.
bool AskAnswers(std::istream& aIn, std::ostream& aOut, std::ostream& aErr, ANSWERS& aAnswers);

// aValue in fixed notation with aDecimals decimals, in the classic locale (the file's numbers).
std::string Fixed(double aValue, int aDecimals);

// Height in thou for the header record: x 1000, truncated after snapping to a near whole number.
std::string ThouText(double aValue);

// Writes the comments, the section frame and aLoopRecords to aStream.
void WriteOutlineFile(std::ostream& aStream, const ANSWERS& aAnswers,
                      const std::string& aLoopRecords);

// The whole program: usage (when argc < 2), dialogue, drawing, output file. Returns the exit
// status.
int Run(int argc, std::istream& aIn, std::ostream& aOut, std::ostream& aErr);

}  // namespace tracelift
