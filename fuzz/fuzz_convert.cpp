// The converter's whole run without its file system: IDF3_BOARD::ReadFile on a board file
// and its library, then every scene writer into memory. The input holds the board file, then
// optionally the separator line and the library file. Its last byte chooses the scale, the
// compact form, the zero-height switch and the format, as the command line would. The VRML
// scene must parse and hold finite numbers only; the GLB file must be a well-formed container.

#include <wx/init.h>
#include <wx/log.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <string>

#include "fuzz_model_check.h"
#include "fuzz_support.h"
#include "idf_parser.h"
#include "slabforge.h"
#include "slabforge_format.h"
#include "slabforge_gltf.h"
#include "slabforge_model.h"
#include "slabforge_scene.h"
#include "vrml_check.h"

namespace {

[[noreturn]] void Fail(const std::string& aWhy, const std::string& aScene) {
    fprintf(stderr, "%s\n--- scene ---\n%s\n", aWhy.c_str(), aScene.substr(0, 4000).c_str());
    abort();
}

// The scene must be well formed VRML with finite numbers only, whatever the writers met.
void CheckScene(const std::string& aScene) {
    std::istringstream lines(aScene);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("title") != std::string::npos) continue;
        std::string token;
        for (char c : line + " ") {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+') {
                token += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                continue;
            }
            std::string bare = token;
            if (!bare.empty() && (bare[0] == '-' || bare[0] == '+')) bare.erase(0, 1);
            if (bare.compare(0, 3, "nan") == 0 || bare.compare(0, 3, "inf") == 0)
                Fail("number that is not finite: " + token, aScene);
            token.clear();
        }
    }

    vrml_check::Scene scene;
    std::string error;
    if (!vrml_check::ParseSceneText(aScene, scene, error))
        Fail("scene not parsed: " + error, aScene);

    if (getenv("FUZZ_STRICT")) {
        for (const vrml_check::Shape& shape : scene.shapes) {
            std::string why;
            if (!shape.triangles.empty() && !vrml_check::IsClosedAllowingPinches(shape, &why))
                Fail("shape " + shape.name + " not closed: " + why, aScene);
        }
    }
}

std::uint32_t U32(const std::string& aBytes, std::size_t aAt) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(aBytes[aAt + i]);
    return v;
}

// Header, a JSON chunk of one object padded with spaces, a binary chunk whose length the
// JSON's buffer states; nothing else.
void CheckGlb(const std::string& aFile) {
    if (aFile.size() < 20 || aFile.compare(0, 4, "glTF") != 0 || U32(aFile, 4) != 2 ||
        U32(aFile, 8) != aFile.size())
        Fail("GLB header", aFile.substr(0, 64));
    const std::uint32_t jsonLength = U32(aFile, 12);
    if (jsonLength % 4 != 0 || 20 + std::size_t(jsonLength) > aFile.size() ||
        aFile.compare(16, 4, "JSON") != 0)
        Fail("GLB JSON chunk", aFile.substr(0, 64));
    std::string json = aFile.substr(20, jsonLength);
    while (!json.empty() && json.back() == ' ') json.pop_back();
    if (json.empty() || json.front() != '{' || json.back() != '}') Fail("GLB JSON text", json);
    const std::size_t bin = 20 + jsonLength;
    if (bin < aFile.size()) {
        if (bin + 8 > aFile.size() || aFile.compare(bin + 4, 4, std::string("BIN\0", 4)) != 0 ||
            bin + 8 + U32(aFile, bin) != aFile.size())
            Fail("GLB binary chunk", json);
        if (json.find("\"byteLength\":" + std::to_string(U32(aFile, bin)) + "}]") ==
            std::string::npos)
            Fail("GLB buffer length", json);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::SilenceCerr();
    wxInitialize();
    wxLog::EnableLogging(getenv("FUZZ_VERBOSE") != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
    std::string input(reinterpret_cast<const char*>(aData), aSize);
    // A file that ends in a line feed, as every seed does, runs with the defaults.
    unsigned char options = input.empty() ? 0 : static_cast<unsigned char>(input.back()) ^ '\n';
    const double scales[4] = {1.0, 0.001, 10.0, 0.0254};

    fuzz::RUN_FILES files;
    std::string::size_type cut = input.find(fuzz::FILE_SEPARATOR);
    std::string board;
    if (cut == std::string::npos) {
        board = files.Add("board.emn", input);
    } else {
        board = files.Add("board.emn", input.substr(0, cut));
        files.Add("board.emp", input.substr(cut + std::string(fuzz::FILE_SEPARATOR).size()));
    }

    double scale = scales[options & 3];
    bool compact = (options & 4) == 0;
    ResetSceneGlobals();
    hideZeroHeight = (options & 8) != 0;

    IDF3_BOARD model(IDF3::CAD_ELECTRICAL);
    if (!model.ReadFile(board, (options & 16) != 0)) {
        if (model.GetError().empty()) __builtin_trap();
        return 0;
    }

    fuzz::CheckModel(model);
    // As the program does after the read; its count can never exceed the holes.
    std::size_t holes = model.GetBoardHoles().size();
    for (const auto& entry : model.GetComponents()) holes += entry.second->GetDrills().size();
    if (CountHolesOutsideBoard(model) > holes) __builtin_trap();
    model.SetUserScale(scale);
    model.SetUserPrecision(PrecisionForScale(scale));

    if (options & 32) {
        SCENE_SUMMARY summary;
        WRITE_OPTIONS write;
        write.compact = compact;
        write.rootName = "board.emn";
        std::ostringstream glb;
        if (WriteScene(OUTPUT_FORMAT::GLB, BuildSceneModel(model, hideZeroHeight), write, glb,
                       summary))
            CheckGlb(glb.str());
        return 0;
    }

    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios_base::fixed, std::ios_base::floatfield);
    WriteSceneHeader(model, out);
    MakeBoard(model, out);
    MakeComponentShapes(model, out, compact);
    MakeOtherShapes(model, out);
    out << "]\n}\n";

    CheckScene(out.str());
    return 0;
}
