// The text of the VRML scene: its header, one shape per outline with its colour and its
// placement, and the table that names each distinct outline once.

#include "slabforge_scene.h"

#include <wx/log.h>

#include <cmath>
#include <iomanip>
#include <iostream>
#include <locale>
#include <memory>
#include <ostream>
#include <system_error>
#include <thread>
#include <utility>

#include "idf_parser.h"
#include "idf_version.h"
#include "slabforge.h"
#include "slabforge_model.h"
#include "slabforge_model_mesh.h"
#include "vrml_layer.h"

int objectCounter = 0;

namespace {

// The stream belongs to the caller; every writer states the number format it needs.
void PrepareStream(std::ostream& aOut) {
    aOut.imbue(std::locale::classic());
    aOut.setf(std::ios_base::fixed, std::ios_base::floatfield);
}

void WriteColor(std::ostream& aOut, const char* aLabel, const double* aRgb) {
    aOut << aLabel << " " << aRgb[0] << " " << aRgb[1] << " " << aRgb[2] << "\n";
}

}  // namespace

std::string SceneTitle(const std::string& aBoardName) {
    if (aBoardName.empty()) return "BoardWithNoName";
    std::string title;
    for (char c : TextAsUtf8(aBoardName)) {
        if (c == ' ' || c == '/' || c == ':') {
            title += '_';
        } else {
            // An unquoted IDF field may hold either; unescaped they would end the string.
            if (c == '"' || c == '\\') title += '\\';
            title += c;
        }
    }
    return title;
}

namespace {

bool WriteHeader(const std::string& aBoardName, std::ostream& aOut) {
    PrepareStream(aOut);
    // The line after the VRML header names the program and version that wrote the scene.
    aOut << "#VRML V2.0 utf8\n# slabforge " IDFTOOLS_VERSION "\n\n";
    aOut << "WorldInfo {\n";
    aOut << "    title \"" << SceneTitle(aBoardName) << "\"\n}\n\n";
    aOut << "Transform {\n";
    aOut << "children [\n";
    return !aOut.fail();
}

}  // namespace

bool WriteSceneHeader(const IDF3_BOARD& aBoard, std::ostream& aOut) {
    return WriteHeader(aBoard.GetBoardName(), aOut);
}

namespace {

// Frees a spent layer on a thread of its own while the caller goes on, and waits for it when
// it goes away itself. Where no thread can be started, the layer is freed then, on this one.
class LAYER_RELEASE {
public:
    explicit LAYER_RELEASE(std::unique_ptr<VRML_LAYER> aLayer) : layer(std::move(aLayer)) {
        if (!layer) return;
        try {
            worker = std::thread([this] { layer.reset(); });
        } catch (const std::system_error&) {
        }
    }
    ~LAYER_RELEASE() {
        if (worker.joinable()) worker.join();
    }
    LAYER_RELEASE(const LAYER_RELEASE&) = delete;
    LAYER_RELEASE& operator=(const LAYER_RELEASE&) = delete;

private:
    std::unique_ptr<VRML_LAYER> layer;
    std::thread worker;
};

}  // namespace

bool WriteVrmlScene(const SCENE_MODEL& aScene, const WRITE_OPTIONS& aOptions, std::ostream& aOut,
                    SCENE_SUMMARY& aSummary) {
    // A failing step has logged its own messages; the scene is completed regardless.
    WriteHeader(aScene.boardName, aOut);
    std::unique_ptr<VRML_LAYER> slab;
    WriteVrmlSlab(aScene, aOut, &aSummary, slab);
    // The slab's layer is freed while the components are written.
    LAYER_RELEASE release(std::move(slab));
    WriteVrmlComponents(aScene, aOut, aOptions.compact, &aSummary);
    WriteVrmlOthers(aScene, aOut, &aSummary);
    aOut << "]\n}\n";
    return !aOut.fail();
}

OUTLINE_OBJECT* GetColor(OUTLINE_TABLE& aTable, int& aColorCounter, const std::string& aKey) {
    if (aColorCounter < 2) aColorCounter = 2;

    OUTLINE_TABLE::iterator found = aTable.find(aKey);
    if (found != aTable.end()) return found->second.get();

    auto object = std::make_unique<OUTLINE_OBJECT>();
    object->colorIndex = NextColorRow(aColorCounter, aKey);
    object->name = "OBJECTn" + std::to_string(objectCounter);
    ++objectCounter;

    if (showObjectMap) std::cout << "* " << object->name << " = '" << TextAsUtf8(aKey) << "'\n";

    OUTLINE_OBJECT* result = object.get();
    aTable.emplace(aKey, std::move(object));
    return result;
}

namespace {

// The Transform that places a compact object, opened; false when the object was written before
// and a USE of it closed the Transform already.
bool OpenPlacement(std::ostream& aOut, const OUTLINE_OBJECT& aObject, int aPrecision) {
    aOut << std::setprecision(aPrecision);
    aOut << "translation " << aObject.tx << " " << aObject.ty << " "
         << (aObject.bottomSide ? -aObject.tz : aObject.tz) << "\n";
    if (aObject.bottomSide) {
        // A half turn about an in-plane axis: mirrors x, turns by -rotation, flips z.
        double a = M_PI / 2.0 - aObject.rotation / 2.0;
        aOut << "rotation " << std::cos(a) << " " << std::sin(a) << " 0 " << std::setprecision(5)
             << M_PI << "\n";
    } else {
        aOut << "rotation 0 0 1 " << std::setprecision(5) << aObject.rotation << "\n";
    }
    aOut << "children [\n";

    if (aObject.defined) {
        aOut << "USE " << aObject.name << "\n";
        aOut << "]\n}\n";
        return false;
    }

    aOut << "DEF " << aObject.name << " Transform {\n";
    return true;
}

void WriteAppearance(std::ostream& aOut, int aColorIndex) {
    const double* color = ColorRow(aColorIndex);

    aOut << "appearance Appearance {\n";
    aOut << "material Material {\n";
    aOut << std::setprecision(3);
    WriteColor(aOut, "diffuseColor", color);
    WriteColor(aOut, "specularColor", color + 6);
    WriteColor(aOut, "emissiveColor", color + 3);
    aOut << "ambientIntensity " << color[9] << "\n";
    aOut << "transparency " << color[10] << "\n";
    aOut << "shininess " << color[11] << "\n";
    aOut << "}\n";
    aOut << "}\n";
}

// The point list and the index list of the face set.
void WriteFaceSet(std::ostream& aOut, const OUTLINE_OBJECT& aObject, VRML_LAYER& aLayer,
                  double aTop, double aBottom, const SHAPE_OPTIONS& aOptions) {
    aOut << "geometry IndexedFaceSet {\n";
    aOut << "solid TRUE\n";
    aOut << "coord Coordinate {\n";
    aOut << "point [\n";

    bool pointsWritten;
    if (aOptions.planar) {
        pointsWritten = aLayer.WriteVertices(aTop, aOut, aOptions.precision);
        if (!pointsWritten)
            wxLogMessage("Errors writing planar vertices to %s\n%s", TextForLog(aObject.name),
                         TextForLog(aLayer.GetError()));
    } else {
        pointsWritten = aLayer.Write3DVertices(aTop, aBottom, aOut, aOptions.precision);
        if (!pointsWritten) LogUnwrittenPrism(aObject.name, aLayer.GetError());
    }

    aOut << "\n";
    aOut << "]\n";
    aOut << "}\n";
    aOut << "coordIndex [\n";

    // Indices into a point list that was not written would make the file invalid.
    if (pointsWritten) {
        if (aOptions.planar)
            aLayer.WriteIndices(aOptions.topFace, aOut);
        else
            aLayer.WritePrismIndices(aOut, false);
    }

    aOut << "\n";
    aOut << "]\n}\n";
}

}  // namespace

bool WriteTriangles(std::ostream& aOut, OUTLINE_OBJECT* aObject, VRML_LAYER* aLayer, double aTop,
                    double aBottom, const SHAPE_OPTIONS& aOptions) {
    if (!aObject || !aLayer) return false;

    PrepareStream(aOut);
    aOut << "Transform {\n";

    bool placed = aOptions.compact && !aObject->name.empty();
    if (placed && !OpenPlacement(aOut, *aObject, aOptions.precision)) return !aOut.fail();

    aObject->defined = true;

    aOut << "children [\n";
    aOut << "Group {\n";
    aOut << "children [\n";
    aOut << "Shape {\n";
    WriteAppearance(aOut, aObject->colorIndex);
    WriteFaceSet(aOut, *aObject, *aLayer, aTop, aBottom, aOptions);
    aOut << "}\n]\n}\n]\n}\n";
    if (placed) aOut << "]\n}\n";

    return !aOut.fail();
}
