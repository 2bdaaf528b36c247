/*
 * Reads a STEP file into plain structures that tests can inspect without handling the XCAF
 * document themselves. ReadStep loads and transfers the file, requires a single free shape as
 * root, and walks the root's direct components. Each component becomes an instance holding a
 * placement and the label entry of its part, and that entry is the key under which the part is
 * stored once. PartOf and Named then answer questions from these structures after the document is
 * closed.
 */
#pragma once

// A STEP file read back with Open CASCADE's own reader into an XCAF document: the root
// product, its instances with their placements, and the parts with their names, shapes and
// colours. Header-only: the support library itself does not link Open CASCADE.

#include <IFSelect_ReturnStatus.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <TCollection_AsciiString.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDF_Tool.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopoDS_Shape.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <cstddef>
#include <gp_Trsf.hxx>
#include <map>
#include <string>
#include <vector>

namespace step_read {

struct READ_PART {
    std::string name;
    TopoDS_Shape shape;
    // False when no colour was found; color then holds just its default value.
    bool colored = false;
    Quantity_Color color;
};

struct READ_INSTANCE {
    std::string name;
    // Key into READ_STEP::parts. Several instances of one part share the same entry.
    std::string partEntry;
    gp_Trsf where;
};

struct READ_STEP {
    std::string root;
    std::size_t freeShapes = 0;
    std::map<std::string, READ_PART> parts;  // by label entry
    std::vector<READ_INSTANCE> instances;

    // Throws std::out_of_range for an entry not in parts; instances filled by ReadStep have
    // theirs.
    const READ_PART& PartOf(const READ_INSTANCE& aInstance) const {
        return parts.at(aInstance.partEntry);
    }
    // The pointers refer into instances, so they hold only while that vector is unchanged and this
    // object lives. Several instances may share a name, hence a list.
    std::vector<const READ_INSTANCE*> Named(const std::string& aName) const {
        std::vector<const READ_INSTANCE*> found;
        for (const READ_INSTANCE& i : instances)
            if (i.name == aName) found.push_back(&i);
        return found;
    }
};

inline std::string LabelName(const TDF_Label& aLabel) {
    Handle(TDataStd_Name) name;
    if (!aLabel.FindAttribute(TDataStd_Name::GetID(), name)) return "";
    return TCollection_AsciiString(name->Get()).ToCString();
}

// The entry is the label's path of tags, such as "0:1:1:2", which is unique within one document
// and so serves as key where names may repeat.
inline std::string Entry(const TDF_Label& aLabel) {
    TCollection_AsciiString entry;
    TDF_Tool::Entry(aLabel, entry);
    return entry.ToCString();
}

// Instances are appended and known parts kept, so pass a fresh READ_STEP. A false return can leave
// it partly filled.
inline bool ReadStep(const std::string& aPath, READ_STEP& aRead) {
    Handle(TDocStd_Document) doc;
    XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", doc);
    STEPCAFControl_Reader reader;
    // Colours and names are carried over only if these modes are set before the transfer.
    reader.SetColorMode(true);
    reader.SetNameMode(true);
    if (reader.ReadFile(aPath.c_str()) != IFSelect_RetDone) return false;
    if (!reader.Transfer(doc)) return false;

    Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
    Handle(XCAFDoc_ColorTool) colors = XCAFDoc_DocumentTool::ColorTool(doc->Main());
    TDF_LabelSequence roots;
    shapes->GetFreeShapes(roots);
    // Stored before the check, so a test can see how many roots a refused file had.
    aRead.freeShapes = roots.Length();
    if (roots.Length() != 1) return false;
    const TDF_Label root = roots.Value(1);
    aRead.root = LabelName(root);

    TDF_LabelSequence components;
    shapes->GetComponents(root, components);
    // OCCT sequences count from 1. A root that is a plain part has no components, which leaves
    // both lists empty and still succeeds.
    for (int i = 1; i <= components.Length(); ++i) {
        const TDF_Label comp = components.Value(i);
        TDF_Label ref;
        if (!shapes->GetReferredShape(comp, ref)) continue;
        READ_INSTANCE instance;
        instance.name = LabelName(comp);
        // The part is identified by the referred label, not by the component, so two placements of
        // one part give two instances and one entry in parts.
        instance.partEntry = Entry(ref);
        instance.where = shapes->GetLocation(comp).Transformation();
        aRead.instances.push_back(instance);
        if (aRead.parts.count(instance.partEntry)) continue;
        READ_PART part;
        part.name = LabelName(ref);
        part.shape = shapes->GetShape(ref);
        // The first hit wins and fills part.color: surface colour on the label, then its generic
        // colour, then a surface colour attached to the shape itself.
        part.colored = colors->GetColor(ref, XCAFDoc_ColorSurf, part.color) ||
                       colors->GetColor(ref, XCAFDoc_ColorGen, part.color) ||
                       colors->GetColor(part.shape, XCAFDoc_ColorSurf, part.color);
        aRead.parts[instance.partEntry] = part;
    }
    XCAFApp_Application::GetApplication()->Close(doc);
    return true;
}

}  // namespace step_read
