#pragma once

// Shared by the STEP writer's stages: outline loops as exact planar faces and prisms, and the
// slab with its holes merged where they touch.

#include <StepData_StepModel.hxx>
#include <TDF_Label.hxx>
#include <TDocStd_Document.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <cstddef>
#include <gp_Trsf.hxx>
#include <iosfwd>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "idf_common.h"

struct SCENE_MODEL;
struct SCENE_SUMMARY;

namespace step {

// Coordinates (output units) beyond this are refused, as the scene refuses them.
constexpr double MAX_COORDINATE = 1e12;

// A closed loop of segments in output units, already placed (mirrored and scaled).
using LOOP = std::vector<IDF_EDGE>;

// A drilled hole in output units.
struct CIRCLE {
    double x = 0.0;
    double y = 0.0;
    double r = 0.0;
};

// aLoops scaled by aScale, x mirrored when aMirror (a prototype of the bottom side).
std::vector<LOOP> PlaceLoops(const std::list<std::unique_ptr<IDF_OUTLINE>>& aLoops, bool aMirror,
                             double aScale);

// The exact signed area of a loop (arcs as arcs), positive counter-clockwise.
double SignedArea(const LOOP& aLoop);

// The loop as a wire in the plane z = aZ, counter-clockwise when aCounterClockwise, else
// clockwise. False with the reason in aWhy when it cannot be made.
bool MakeLoopWire(const LOOP& aLoop, double aZ, bool aCounterClockwise, TopoDS_Wire& aWire,
                  std::string& aWhy);

// A planar face at z = aZ: the first loop its boundary, every further loop a hole.
bool MakeLoopFace(const std::vector<LOOP>& aLoops, double aZ, TopoDS_Face& aFace,
                  std::string& aWhy);

// A face (or faces) extruded by aHeight along +z.
TopoDS_Shape Extrude(const TopoDS_Shape& aFaces, double aHeight);

// True when every solid of aShape passes the topology and geometry checks.
bool IsValidShape(const TopoDS_Shape& aShape);

// The slab: the outline face with its cut-outs, minus every hole (repeats once, touching holes
// merged, holes across the outline cut), from aBottom up by aThickness.
bool MakeSlab(const std::vector<LOOP>& aLoops, const std::vector<CIRCLE>& aHoles, double aBottom,
              double aThickness, TopoDS_Shape& aSlab, std::string& aWhy);

// The document under construction: the root product, its parts and their instances.
class ASSEMBLY {
public:
    explicit ASSEMBLY(const std::string& aName);
    ~ASSEMBLY();

    ASSEMBLY(const ASSEMBLY&) = delete;
    ASSEMBLY& operator=(const ASSEMBLY&) = delete;

    // A part of its own, named and coloured (a row of the scene's colour table).
    TDF_Label AddPart(const TopoDS_Shape& aShape, const std::string& aName, int aColorRow);
    // Every part sits in its own coordinates and is moved into place: an instance left at the
    // origin would lose its name in the file.
    void Place(const TDF_Label& aPart, const gp_Trsf& aWhere, const std::string& aName);
    Handle(TDocStd_Document) Document();

private:
    Handle(XCAFApp_Application) app;
    Handle(TDocStd_Document) doc;
    Handle(XCAFDoc_ShapeTool) shapes;
    Handle(XCAFDoc_ColorTool) colors;
    TDF_Label root;
};

// The two stages of a STEP file, timed apart for the bench: the solids and the document, then
// Open CASCADE's transfer to STEP entities and the text.
void BuildAssembly(const SCENE_MODEL& aScene, bool aCompact, ASSEMBLY& aAssembly,
                   SCENE_SUMMARY& aSummary);
bool WriteAssembly(ASSEMBLY& aAssembly, const std::string& aName, std::ostream& aOut);

// Puts the parts' colour entities, which the transfer appends in an order that changes from
// run to run, in the order of the parts they colour.
void OrderPresentations(const Handle(StepData_StepModel) & aModel);

// Keeps Open CASCADE's transfer reports off the standard output.
void QuietOpenCascade();

}  // namespace step
