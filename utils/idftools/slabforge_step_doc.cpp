// The STEP assembly: the board, one part per library outline and side placed once per
// component, the other outlines; names and colours on the XCAF labels; the AP214 text written
// to the caller's stream.

#include <wx/log.h>

#include <APIHeaderSection_MakeHeader.hxx>
#include <BRepBuilderAPI_Copy.hxx>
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
#include <cmath>
#include <gp_Ax1.hxx>
#include <gp_Trsf.hxx>
#include <map>
#include <ostream>
#include <set>
#include <utility>

#include "idf_parser.h"
#include "idf_version.h"
#include "slabforge.h"
#include "slabforge_step.h"
#include "slabforge_step_internal.h"

namespace {

// Outlines thinner than this have no height: markers, with no place in a mechanical model.
constexpr double MIN_HEIGHT = 1e-8;

// Placement angles this close to 0 (degrees) are taken as no rotation, as in the scene.
constexpr double MIN_ROTATION = 0.01;

TCollection_ExtendedString Utf8(const std::string& aText) {
    return TCollection_ExtendedString(TextAsUtf8(aText).c_str(), true);
}

Quantity_Color RowColor(int aRow) {
    const double* row = colorTable[aRow];
    return Quantity_Color(row[0], row[1], row[2], Quantity_TOC_RGB);
}

// The document under construction, and the labels it shares among placements.
class ASSEMBLY {
public:
    explicit ASSEMBLY(const std::string& aName) {
        app = XCAFApp_Application::GetApplication();
        app->NewDocument("MDTV-XCAF", doc);
        shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
        colors = XCAFDoc_DocumentTool::ColorTool(doc->Main());
        root = shapes->NewShape();
        TDataStd_Name::Set(root, Utf8(aName));
    }

    ~ASSEMBLY() {
        if (!doc.IsNull() && app->CanClose(doc) == CDM_CCS_OK) app->Close(doc);
    }

    ASSEMBLY(const ASSEMBLY&) = delete;
    ASSEMBLY& operator=(const ASSEMBLY&) = delete;

    // A part of its own, named and coloured.
    TDF_Label AddPart(const TopoDS_Shape& aShape, const std::string& aName, int aColorRow) {
        TDF_Label part = shapes->AddShape(aShape, false);
        TDataStd_Name::Set(part, Utf8(aName));
        colors->SetColor(part, RowColor(aColorRow), XCAFDoc_ColorSurf);
        return part;
    }

    void Place(const TDF_Label& aPart, const gp_Trsf& aWhere, const std::string& aName) {
        TDF_Label instance = shapes->AddComponent(root, aPart, TopLoc_Location(aWhere));
        TDataStd_Name::Set(instance, Utf8(aName));
    }

    Handle(TDocStd_Document) Document() {
        shapes->UpdateAssemblies();
        return doc;
    }

private:
    Handle(XCAFApp_Application) app;
    Handle(TDocStd_Document) doc;
    Handle(XCAFDoc_ShapeTool) shapes;
    Handle(XCAFDoc_ColorTool) colors;
    TDF_Label root;
};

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
        aWhy = "its loops make no valid solid (crossing or touching loops?)";
        return TopoDS_Shape();
    }
    return solid;
}

gp_Trsf Lift(double aZ) {
    gp_Trsf lift;
    lift.SetTranslation(gp_Vec(0, 0, aZ));
    return lift;
}

void AddBoard(const IDF3_BOARD& aBoard, ASSEMBLY& aAssembly, STEP_SUMMARY& aSummary) {
    if (aBoard.CountBoardLoops() == 0) {
        wxLogMessage("Cannot proceed; no board outline in IDF object");
        return;
    }
    const double s = aBoard.GetUserScale();
    const std::vector<step::LOOP> loops =
        step::PlaceLoops(aBoard.GetBoardOutline()->GetLoops(), false, s);

    std::vector<step::CIRCLE> holes;
    auto addHole = [&](const IDF_DRILL_DATA& aDrill) {
        holes.push_back(
            step::CIRCLE{aDrill.GetX() * s, aDrill.GetY() * s, aDrill.GetDiameter() * s * 0.5});
        ++aSummary.holes;
    };
    for (const std::unique_ptr<IDF_DRILL_DATA>& drill : aBoard.GetBoardHoles()) addHole(*drill);
    for (const auto& entry : aBoard.GetComponents())
        for (const std::unique_ptr<IDF_DRILL_DATA>& drill : entry.second->GetDrills())
            addHole(*drill);

    const double thickness = aBoard.GetBoardThickness() * s;
    TopoDS_Shape slab;
    std::string why;
    if (!(thickness > 0.0)) {
        why = "the board has no thickness";
    } else if (step::MakeSlab(loops, holes, 0.0, thickness, slab, why)) {
        // Every part sits in its own coordinates and is moved into place: an instance at the
        // origin would lose its name in the file.
        aAssembly.Place(aAssembly.AddPart(slab, "board", 0), Lift(-thickness * 0.5), "board");
        return;
    }
    wxLogMessage("Cannot make the board solid: %s; it is not in the STEP file", TextForLog(why));
    ++aSummary.failed;
}

// Where a component sits: its placement, or the origin when it has none.
struct PLACEMENT {
    double x = 0.0;
    double y = 0.0;
    double angle = 0.0;
    bool bottom = false;

    explicit PLACEMENT(const IDF3_COMPONENT& aComp) {
        IDF3::LAYER_KIND side = IDF3::LAYER_INVALID;
        aComp.GetPosition(x, y, angle, side);
        bottom = side == IDF3::LAYER_BOTTOM;
    }
};

// The component parts: one per outline and side, or one per placement when not compact.
class COMPONENT_PARTS {
public:
    COMPONENT_PARTS(const IDF3_BOARD& aBoard, ASSEMBLY& aAssembly, bool aCompact)
        : assembly(aAssembly), compact(aCompact) {
        scale = aBoard.GetUserScale();
        halfThickness = aBoard.GetBoardThickness() * 0.5;
    }

    // One placed outline of aComp; true when it is in the file.
    bool Add(const IDF3_COMPONENT& aComp, const PLACEMENT& aPlace,
             const IDF3_COMP_OUTLINE_DATA& aData, STEP_SUMMARY& aSummary) {
        IDF3_COMP_OUTLINE* outline = aData.GetCompOutline();
        const bool zero = outline->GetThickness() < MIN_HEIGHT;
        if (zero && hideZeroHeight) {
            ++aSummary.zeroHeight;
            return false;
        }
        // Colours follow the scene's cycle, which gives these outlines a colour too.
        const std::string& uid = outline->GetOutlineUID();
        OUTLINE_OBJECT* obj = GetColor(table, colorCounter, uid);
        if (outline->IsPlaceholder()) {
            ++aSummary.placeholders;
            return false;
        }
        if (zero) {
            ++aSummary.zeroHeight;
            return false;
        }

        double ox = 0.0;
        double oy = 0.0;
        double oz = 0.0;
        double oa = 0.0;
        aData.GetOffsets(ox, oy, oz, oa);
        const double s = scale;
        const double h = outline->GetThickness() * s;
        const bool bottom = aPlace.bottom;

        const std::pair<std::string, bool> key(uid, bottom);
        TDF_Label part;
        auto found = parts.find(key);
        if (compact && found != parts.end()) {
            part = found->second;
        } else if (compact && failed.count(key)) {
            return false;
        } else {
            std::string why;
            // The bottom side's prototype is mirrored and hangs down from z = 0, so that every
            // placement is a rotation and a move.
            TopoDS_Shape solid = OutlineSolid(step::PlaceLoops(outline->GetLoops(), bottom, s),
                                              bottom ? -h : 0.0, h, why);
            if (solid.IsNull()) {
                wxLogMessage(
                    "Cannot make the solid of outline '%s' of component '%s': %s; it is "
                    "not in the STEP file",
                    TextForLog(uid), TextForLog(aComp.GetRefDes()), TextForLog(why));
                ++aSummary.failed;
                failed.insert(key);
                return false;
            }
            part = assembly.AddPart(solid, uid, obj->colorIndex);
            if (compact) parts[key] = part;
        }

        const double A = aPlace.angle + oa;
        const double r = bottom ? -A : A;
        gp_Trsf where;
        if (r > MIN_ROTATION || r < -MIN_ROTATION)
            where.SetRotation(gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), r * M_PI / 180.0);
        const double z = (halfThickness + oz) * s;
        where.SetTranslationPart(gp_Vec((aPlace.x + ox) * s, (aPlace.y + oy) * s, bottom ? -z : z));
        assembly.Place(part, where, aComp.GetRefDes());
        return true;
    }

private:
    ASSEMBLY& assembly;
    bool compact;
    double scale = 1.0;
    double halfThickness = 0.0;
    OUTLINE_TABLE table;
    int colorCounter = 2;
    std::map<std::pair<std::string, bool>, TDF_Label> parts;
    std::set<std::pair<std::string, bool>> failed;
};

void AddComponents(const IDF3_BOARD& aBoard, ASSEMBLY& aAssembly, bool aCompact,
                   STEP_SUMMARY& aSummary) {
    COMPONENT_PARTS parts(aBoard, aAssembly, aCompact);
    for (const auto& entry : aBoard.GetComponents()) {
        const IDF3_COMPONENT& comp = *entry.second;
        const PLACEMENT place(comp);
        bool shown = false;
        for (const std::unique_ptr<IDF3_COMP_OUTLINE_DATA>& data : comp.GetPlacedOutlines()) {
            if (!data || !data->GetCompOutline()) continue;
            if (parts.Add(comp, place, *data, aSummary)) shown = true;
        }
        if (shown) ++aSummary.components;
    }
}

void AddOthers(const IDF3_BOARD& aBoard, ASSEMBLY& aAssembly, STEP_SUMMARY& aSummary) {
    const double s = aBoard.GetUserScale();
    const double t = aBoard.GetBoardThickness() * 0.5 * s;
    OUTLINE_TABLE table;
    int colorCounter = 2;

    for (const auto& entry : aBoard.GetOtherOutlines()) {
        const OTHER_OUTLINE* other = entry.second.get();
        const bool zero = other->GetThickness() < MIN_HEIGHT;
        if (zero && hideZeroHeight) {
            ++aSummary.zeroHeight;
            continue;
        }
        const std::string& name = other->GetOutlineIdentifier();
        OUTLINE_OBJECT* obj = GetColor(table, colorCounter, name);
        if (zero) {
            ++aSummary.zeroHeight;
            continue;
        }
        const double h = other->GetThickness() * s;
        const bool bottom = other->GetSide() == IDF3::LAYER_BOTTOM;
        std::string why;
        TopoDS_Shape solid =
            OutlineSolid(step::PlaceLoops(other->GetLoops(), false, s), 0.0, h, why);
        if (solid.IsNull()) {
            wxLogMessage(
                "Cannot make the solid of other outline '%s': %s; it is not in the STEP "
                "file",
                TextForLog(name), TextForLog(why));
            ++aSummary.failed;
            continue;
        }
        aAssembly.Place(aAssembly.AddPart(solid, name, obj->colorIndex), Lift(bottom ? -t - h : t),
                        name);
        ++aSummary.others;
    }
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
    STEPCAFControl_Writer writer;
    writer.SetColorMode(true);
    writer.SetNameMode(true);
    if (!writer.Transfer(aDoc, STEPControl_AsIs)) return false;

    Handle(StepData_StepModel) model = writer.ChangeWriter().Model();
    APIHeaderSection_MakeHeader header(model);
    header.SetName(new TCollection_HAsciiString(TextAsUtf8(aFileName).c_str()));
    header.SetDescriptionValue(1, new TCollection_HAsciiString("printed circuit board assembly"));
    header.SetAuthorValue(1, new TCollection_HAsciiString(""));
    header.SetOrganizationValue(1, new TCollection_HAsciiString(""));
    const std::string system = std::string("slabforge ") + IDFTOOLS_VERSION;
    header.SetOriginatingSystem(new TCollection_HAsciiString(system.c_str()));
    header.SetPreprocessorVersion(new TCollection_HAsciiString(system.c_str()));

    Handle(StepData_Protocol) protocol = Handle(StepData_Protocol)::DownCast(model->Protocol());
    StepData_StepWriter text(model);
    text.SendModel(protocol);
    return text.Print(aOut) && aOut.good();
}

wxString Counted(std::size_t aCount, const char* aOne, const char* aMany) {
    return wxString::Format("%zu %s", aCount, aCount == 1 ? aOne : aMany);
}

}  // namespace

bool WriteStepAssembly(const IDF3_BOARD& aBoard, const STEP_OPTIONS& aOptions, std::ostream& aOut,
                       STEP_SUMMARY& aSummary) {
    // Open CASCADE reports its transfer statistics on the standard output; the converter's
    // messages are its own.
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
    try {
        ASSEMBLY assembly(aOptions.productName);
        AddBoard(aBoard, assembly, aSummary);
        AddComponents(aBoard, assembly, aOptions.compact, aSummary);
        AddOthers(aBoard, assembly, aSummary);
        if (!WriteDocument(assembly.Document(), aOptions.fileName, aOut)) {
            wxLogMessage("Open CASCADE could not write the STEP text");
            return false;
        }
        return true;
    } catch (const Standard_Failure& e) {
        wxLogMessage("Open CASCADE: %s", TextForLog(e.GetMessageString()));
        return false;
    }
}

void LogStepSummary(const STEP_SUMMARY& aSummary) {
    wxLogMessage("Scene: %s, %s, %s; %s and %s not in the STEP file",
                 Counted(aSummary.components, "component", "components"),
                 Counted(aSummary.others, "other outline", "other outlines"),
                 Counted(aSummary.holes, "drilled hole", "drilled holes"),
                 Counted(aSummary.zeroHeight, "zero-height outline", "zero-height outlines"),
                 Counted(aSummary.placeholders, "placeholder", "placeholders"));
}
