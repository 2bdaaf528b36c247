// The STEP assembly: the board, one part per library outline and side placed once per
// component, the other outlines; names and colours on the XCAF labels; the AP214 text written
// to the caller's stream.

#include <wx/log.h>

#include <APIHeaderSection_MakeHeader.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Controller.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Writer.hxx>
#include <Standard_Failure.hxx>
#include <StepData_Protocol.hxx>
#include <StepData_StepModel.hxx>
#include <StepData_StepWriter.hxx>
#include <TCollection_ExtendedString.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TDF_Label.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopLoc_Location.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <gp_Ax1.hxx>
#include <gp_Trsf.hxx>
#include <ostream>
#include <vector>

#include "idf_parser.h"
#include "idf_version.h"
#include "plane_geometry.h"
#include "slabforge.h"
#include "slabforge_format.h"
#include "slabforge_model.h"
#include "slabforge_model_mesh.h"
#include "slabforge_step.h"
#include "slabforge_step_internal.h"

namespace {

TCollection_ExtendedString Utf8(const std::string& aText) {
    return TCollection_ExtendedString(TextAsUtf8(aText).c_str(), true);
}

Quantity_Color RowColor(int aRow) {
    const double* row = ColorRow(aRow);
    return Quantity_Color(row[0], row[1], row[2], Quantity_TOC_RGB);
}

gp_Trsf Lift(double aZ) {
    gp_Trsf lift;
    lift.SetTranslation(gp_Vec(0, 0, aZ));
    return lift;
}

}  // namespace

namespace step {

ASSEMBLY::ASSEMBLY(const std::string& aName) {
    app = XCAFApp_Application::GetApplication();
    app->NewDocument("MDTV-XCAF", doc);
    shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    colors = XCAFDoc_DocumentTool::ColorTool(doc->Main());
    root = shapes->NewShape();
    TDataStd_Name::Set(root, Utf8(aName));
}

ASSEMBLY::~ASSEMBLY() {
    if (!doc.IsNull() && app->CanClose(doc) == CDM_CCS_OK) app->Close(doc);
}

TDF_Label ASSEMBLY::AddPart(const TopoDS_Shape& aShape, const std::string& aName, int aColorRow) {
    TDF_Label part = shapes->AddShape(aShape, false);
    TDataStd_Name::Set(part, Utf8(aName));
    colors->SetColor(part, RowColor(aColorRow), XCAFDoc_ColorSurf);
    return part;
}

void ASSEMBLY::Place(const TDF_Label& aPart, const gp_Trsf& aWhere, const std::string& aName) {
    TDF_Label instance = shapes->AddComponent(root, aPart, TopLoc_Location(aWhere));
    TDataStd_Name::Set(instance, Utf8(aName));
}

Handle(TDocStd_Document) ASSEMBLY::Document() {
    shapes->UpdateAssemblies();
    return doc;
}

}  // namespace step

namespace {

using step::ASSEMBLY;

// A solid from outline loops, extruded from aBottom by aHeight; null (with aWhy) when it cannot
// be made or is not valid.
TopoDS_Shape OutlineSolid(const std::vector<step::LOOP>& aLoops, double aBottom, double aHeight,
                          std::string& aWhy) {
    TopoDS_Face face;
    if (!step::MakeLoopFace(aLoops, aBottom, face, aWhy)) return TopoDS_Shape();
    TopoDS_Shape solid;
    try {
        solid = step::Extrude(face, aHeight);
    } catch (const Standard_Failure& e) {
        aWhy = std::string("Open CASCADE: ") + e.GetMessageString();
        return TopoDS_Shape();
    }
    if (!step::IsValidShape(solid)) {
        aWhy = "its loops make no valid solid (loops that cross or touch)";
        return TopoDS_Shape();
    }
    return solid;
}

void AddSlab(const SCENE_MODEL& aScene, ASSEMBLY& aAssembly, SCENE_SUMMARY& aSummary) {
    const SCENE_SLAB& slab = aScene.slab;
    if (!SlabHasOutline(aScene)) return;
    const double s = aScene.scale;
    std::vector<step::CIRCLE> holes;
    for (const SCENE_HOLE& hole : slab.holes) {
        const step::CIRCLE circle{hole.x * s, hole.y * s, hole.diameter * s * 0.5};
        // The scene's limit: a hole it cannot cut is not cut here either.
        if (!(std::fabs(circle.x) + circle.r <= step::MAX_COORDINATE &&
              std::fabs(circle.y) + circle.r <= step::MAX_COORDINATE && circle.r > 0.0)) {
            LogUncutHole(hole, "coordinates out of range");
            continue;
        }
        holes.push_back(circle);
        // Counted as the scene counts them: one wholly off the board changes nothing.
        if (hole.reachesBoard) ++aSummary.holes;
    }

    const double thickness = slab.thickness * s;
    TopoDS_Shape solid;
    std::string why;
    if (!(thickness > 0.0)) {
        why = "the board has no thickness";
    } else if (step::MakeSlab(step::PlaceLoops(*slab.loops, false, s), holes, 0.0, thickness, solid,
                              why)) {
        aAssembly.Place(aAssembly.AddPart(solid, "board", slab.colorRow), Lift(-thickness * 0.5),
                        "board");
        return;
    }
    wxLogMessage("Cannot make the board solid: %s; it is not in the STEP file", TextForLog(why));
}

// What the file leaves out, for the closing line.
struct LEFT_OUT {
    std::size_t zeroHeight = 0;
    std::size_t placeholders = 0;
};

void AddComponents(const SCENE_MODEL& aScene, bool aCompact, ASSEMBLY& aAssembly,
                   SCENE_SUMMARY& aSummary, LEFT_OUT& aLeftOut) {
    const double s = aScene.scale;
    // Per prototype: its part once made (compact), or that it cannot be made.
    std::vector<TDF_Label> parts(aScene.prototypes.size());
    std::vector<char> unusable(aScene.prototypes.size(), 0);
    COMPONENT_TALLY tally(aSummary);

    for (const SCENE_INSTANCE& inst : aScene.instances) {
        const SCENE_PROTOTYPE& proto = aScene.prototypes[inst.prototype];
        if (proto.placeholder) {
            ++aSummary.placeholders;
            ++aLeftOut.placeholders;
            continue;
        }
        if (proto.marker) {
            ++aLeftOut.zeroHeight;
            continue;
        }
        if (unusable[inst.prototype]) continue;

        TDF_Label part = aCompact ? parts[inst.prototype] : TDF_Label();
        if (part.IsNull()) {
            // The bottom side's prototype is mirrored and hangs down from z = 0, so that every
            // placement is a turn and a move.
            const double h = proto.height * s;
            std::string why;
            TopoDS_Shape solid = OutlineSolid(step::PlaceLoops(*proto.loops, proto.bottom, s),
                                              proto.bottom ? -h : 0.0, h, why);
            if (solid.IsNull()) {
                wxLogMessage(
                    "Cannot make the solid of outline '%s' of component '%s': %s; it is "
                    "not in the STEP file",
                    TextForLog(proto.key), TextForLog(inst.designator), TextForLog(why));
                unusable[inst.prototype] = 1;
                continue;
            }
            part = aAssembly.AddPart(solid, proto.key, proto.colorRow);
            if (aCompact) parts[inst.prototype] = part;
        }

        gp_Trsf where;
        where.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)),
                          plane::DegreesToRadians(inst.TurnDegrees()));
        const double z = (aScene.halfThickness + inst.zOffset) * s;
        where.SetTranslationPart(gp_Vec(inst.x * s, inst.y * s, inst.bottom ? -z : z));
        aAssembly.Place(part, where, inst.designator);
        tally.Shown(inst);
    }
}

void AddOthers(const SCENE_MODEL& aScene, ASSEMBLY& aAssembly, SCENE_SUMMARY& aSummary,
               LEFT_OUT& aLeftOut) {
    const double s = aScene.scale;
    const double t = aScene.halfThickness * s;
    for (const SCENE_OTHER& other : aScene.others) {
        if (other.marker) {
            ++aLeftOut.zeroHeight;
            continue;
        }
        const double h = other.height * s;
        std::string why;
        // In board coordinates already: no mirroring, no placement but the height.
        TopoDS_Shape solid = OutlineSolid(step::PlaceLoops(*other.loops, false, s), 0.0, h, why);
        if (solid.IsNull()) {
            wxLogMessage(
                "Cannot make the solid of other outline '%s': %s; it is not in the STEP file",
                TextForLog(other.identifier), TextForLog(why));
            continue;
        }
        aAssembly.Place(aAssembly.AddPart(solid, other.identifier, other.colorRow),
                        Lift(other.bottom ? -t - h : t), other.identifier);
        ++aSummary.others;
    }
}

// The file's time stamp where SOURCE_DATE_EPOCH asks for a reproducible one: those seconds
// since 1970 as UTC, in the form Open CASCADE writes the current time. False when it is not
// set; a value that is not such a number is named and left aside.
bool SourceDateStamp(std::string& aStamp) {
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (!epoch) return false;
    const std::string text = epoch;
    long long seconds = 0;
    bool valid = !text.empty() && text.size() <= 12;
    for (char c : text) {
        if (c < '0' || c > '9') valid = false;
        if (valid) seconds = seconds * 10 + (c - '0');
    }
    std::tm utc{};
    const std::time_t when = static_cast<std::time_t>(seconds);
    char buffer[32];
    if (valid && gmtime_r(&when, &utc) && utc.tm_year + 1900 <= 9999 &&
        std::strftime(buffer, sizeof(buffer), "%Y-%m-%dT%H:%M:%S", &utc) > 0) {
        aStamp = buffer;
        return true;
    }
    wxLogMessage(
        "SOURCE_DATE_EPOCH is not a count of seconds: '%s'; the STEP file has the current "
        "time",
        TextForLog(text));
    return false;
}

wxString Counted(std::size_t aCount, const char* aOne, const char* aMany) {
    return wxString::Format("%zu %s", aCount, aCount == 1 ? aOne : aMany);
}

// The STEP text of the document, through the writer's model, onto aOut: no file is opened by
// name behind the caller's back.
bool WriteDocument(const Handle(TDocStd_Document) & aDoc, const std::string& aFileName,
                   std::ostream& aOut) {
    // The settings are read when the writer makes its model: set them first.
    STEPCAFControl_Controller::Init();
    Interface_Static::SetCVal("write.step.schema", "AP214IS");
    Interface_Static::SetCVal("write.step.unit", "MM");
    Interface_Static::SetCVal("xstep.cascade.unit", "MM");
    Interface_Static::SetIVal("write.surfacecurve.mode", 0);
    STEPCAFControl_Writer writer;
    writer.SetColorMode(true);
    writer.SetNameMode(true);
    if (!writer.Transfer(aDoc, STEPControl_AsIs)) return false;

    Handle(StepData_StepModel) model = writer.ChangeWriter().Model();
    step::OrderPresentations(model);
    APIHeaderSection_MakeHeader header(model);
    header.SetName(new TCollection_HAsciiString(TextAsUtf8(aFileName).c_str()));
    header.SetDescriptionValue(1, new TCollection_HAsciiString("printed circuit board assembly"));
    header.SetAuthorValue(1, new TCollection_HAsciiString(""));
    header.SetOrganizationValue(1, new TCollection_HAsciiString(""));
    const std::string system = std::string("slabforge ") + IDFTOOLS_VERSION;
    header.SetOriginatingSystem(new TCollection_HAsciiString(system.c_str()));
    header.SetPreprocessorVersion(new TCollection_HAsciiString(system.c_str()));
    std::string stamp;
    if (SourceDateStamp(stamp)) header.SetTimeStamp(new TCollection_HAsciiString(stamp.c_str()));

    Handle(StepData_Protocol) protocol = Handle(StepData_Protocol)::DownCast(model->Protocol());
    StepData_StepWriter text(model);
    text.SendModel(protocol);
    return text.Print(aOut) && aOut.good();
}

}  // namespace

namespace step {

void BuildAssembly(const SCENE_MODEL& aScene, bool aCompact, ASSEMBLY& aAssembly,
                   SCENE_SUMMARY& aSummary) {
    LEFT_OUT leftOut;
    AddSlab(aScene, aAssembly, aSummary);
    AddComponents(aScene, aCompact, aAssembly, aSummary, leftOut);
    AddOthers(aScene, aAssembly, aSummary, leftOut);
    aSummary.leftOut = std::string(
        (Counted(leftOut.zeroHeight, "zero-height outline", "zero-height outlines") + " and " +
         Counted(leftOut.placeholders, "placeholder", "placeholders") + " not in the STEP file")
            .utf8_str());
}

bool WriteAssembly(ASSEMBLY& aAssembly, const std::string& aName, std::ostream& aOut) {
    return WriteDocument(aAssembly.Document(), aName, aOut);
}

void QuietOpenCascade() {
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
}

}  // namespace step

bool WriteStepScene(const SCENE_MODEL& aScene, const WRITE_OPTIONS& aOptions, std::ostream& aOut,
                    SCENE_SUMMARY& aSummary, STEP_TIMES* aTimes) {
    using CLOCK = std::chrono::steady_clock;
    auto seconds = [](CLOCK::time_point aFrom) {
        return std::chrono::duration<double>(CLOCK::now() - aFrom).count();
    };
    step::QuietOpenCascade();
    // The product is the board, not a file: its name without the extension.
    const std::string product = StepProductName(aOptions.rootName);
    try {
        step::ASSEMBLY assembly(product);
        CLOCK::time_point start = CLOCK::now();
        step::BuildAssembly(aScene, aOptions.compact, assembly, aSummary);
        if (aTimes) aTimes->solids = seconds(start);
        start = CLOCK::now();
        const bool written = step::WriteAssembly(assembly, product, aOut);
        if (aTimes) aTimes->write = seconds(start);
        if (!written) {
            wxLogMessage("Open CASCADE could not write the STEP text");
            // The caller completes whatever a writer leaves: a failed stream keeps a partial
            // or empty file from being committed as the result.
            aOut.setstate(std::ios_base::failbit);
            return false;
        }
        return true;
    } catch (const Standard_Failure& e) {
        wxLogMessage("Open CASCADE: %s", TextForLog(e.GetMessageString()));
        aOut.setstate(std::ios_base::failbit);
        return false;
    }
}

std::string StepProductName(const std::string& aBoardFileName) {
    const std::size_t dot = aBoardFileName.rfind('.');
    if (dot == std::string::npos || dot == 0) return aBoardFileName;
    return aBoardFileName.substr(0, dot);
}
