// The converter's whole run without its file system: IDF3_BOARD::ReadFile on a board file
// and its library, then every scene writer into memory. The input holds the board file, then
// optionally the separator line and the library file. Its last byte chooses the scale, the
// compact form and the zero-height switch, as the command line would. The scene must parse
// as VRML and hold finite numbers only.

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
    hideZeroHeight = (options & 8) != 0;
    showObjectMap = false;
    objectCounter = 0;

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
