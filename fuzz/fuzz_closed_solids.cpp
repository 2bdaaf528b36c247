// Closed solids from the loops the reader accepts: star-shaped loops with arcs whose points are
// repeated or nearly repeated anywhere (before, after and between arc records), as a board
// outline with cut-outs, a library outline placed several times and an other outline; read by
// IDF3_BOARD::ReadFile and converted in the compact or the expanded form. Every shape written
// must be closed and oriented, by index and by position, with a positive volume.

#include <fuzzer/FuzzedDataProvider.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "idf_parser.h"
#include "slabforge.h"
#include "slabforge_scene.h"
#include "vrml_check.h"

namespace {

struct RECORD {
    double x;
    double y;
    double angle;
};

// Small sweeps only, so that an arc cannot cross the loop's other sides.
double Sweep(FuzzedDataProvider& aInput) {
    static const double sweeps[] = {0, 0, 0, 0, 20, -20, 45, -45};
    return sweeps[aInput.ConsumeIntegralInRange<int>(0, 7)];
}

// A distance that the writer cannot tell from zero, or one just above what it can.
double Nudge(FuzzedDataProvider& aInput) {
    static const double nudges[] = {0, 1e-7, 3e-6, 9e-6, 2e-5, 4e-5, -3e-6, -2e-5};
    return nudges[aInput.ConsumeIntegralInRange<int>(0, 7)];
}

// One loop around (aX, aY) within aRadius, its corners in angle order so that it is simple,
// counter-clockwise unless aClockwise; then copies of corners put in.
std::vector<RECORD> Loop(FuzzedDataProvider& aInput, double aX, double aY, double aRadius,
                         bool aClockwise) {
    const int n = aInput.ConsumeIntegralInRange<int>(3, 10);
    std::vector<RECORD> corners;
    for (int i = 0; i < n; ++i) {
        const double t = 2.0 * M_PI * (i + aInput.ConsumeIntegralInRange<int>(0, 7) / 10.0) / n;
        const double r = aRadius * aInput.ConsumeIntegralInRange<int>(7, 10) / 10.0;
        corners.push_back({aX + r * std::cos(t), aY + r * std::sin(t), Sweep(aInput)});
    }
    if (aClockwise) {
        std::vector<RECORD> reversed(corners.rbegin(), corners.rend());
        // Each sweep belongs to the side that ends at its corner; reversed, it moves one on.
        for (int i = 0; i < n; ++i) reversed[i].angle = -corners[(n - i) % n].angle;
        corners = reversed;
    }
    // The first corner's sweep is that of the closing side.
    const double closing = corners.front().angle;
    corners.front().angle = 0;
    corners.push_back({corners.front().x, corners.front().y, closing});

    std::vector<RECORD> records;
    for (size_t i = 0; i < corners.size(); ++i) {
        const RECORD& c = corners[i];
        // A copy before the corner, the corner itself, a copy after it: the arc stays with
        // one of them, the others are straight.
        const int copies = aInput.ConsumeIntegralInRange<int>(0, 3);
        const bool arcFirst = aInput.ConsumeBool();
        if (i > 0 && (copies & 1))
            records.push_back({c.x + Nudge(aInput), c.y + Nudge(aInput), arcFirst ? c.angle : 0});
        records.push_back({c.x, c.y, (i > 0 && (copies & 1) && arcFirst) ? 0 : c.angle});
        if (i + 1 < corners.size() && (copies & 2))
            records.push_back({c.x + Nudge(aInput), c.y + Nudge(aInput), 0});
    }
    return records;
}

std::string LoopText(int aIndex, const std::vector<RECORD>& aRecords) {
    std::string text;
    char line[128];
    for (const RECORD& r : aRecords) {
        std::snprintf(line, sizeof(line), "%d %.7f %.7f %.3f\n", aIndex, r.x, r.y, r.angle);
        text += line;
    }
    return text;
}

// The run's files and options, to convert it again with the program.
struct RUN {
    std::string board;
    std::string library;
    double scale = 1.0;
    bool compact = true;
};

[[noreturn]] void Fail(const std::string& aWhy, const RUN& aRun) {
    fprintf(stderr, "%s\nscale %g, %s form\n--- board ---\n%s\n--- library ---\n%s\n", aWhy.c_str(),
            aRun.scale, aRun.compact ? "compact" : "expanded", aRun.board.c_str(),
            aRun.library.c_str());
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::SilenceCerr();
    wxInitialize();
    wxLog::EnableLogging(getenv("FUZZ_VERBOSE") != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
    FuzzedDataProvider input(aData, aSize);
    const double scales[] = {1.0, 0.5, 0.1, 10.0};
    RUN run;
    run.scale = scales[input.ConsumeIntegralInRange<int>(0, 3)];
    run.compact = input.ConsumeBool();
    const double scale = run.scale;
    const bool compact = run.compact;

    std::string board =
        ".HEADER\nBOARD_FILE 3.0 \"fuzz\" 2027/01/02.00:00:00 1\n\"fuzz\" MM\n.END_HEADER\n"
        ".BOARD_OUTLINE ECAD\n1.6\n" +
        LoopText(0, Loop(input, 50, 50, 45, false));
    const int cutouts = input.ConsumeIntegralInRange<int>(0, 3);
    for (int k = 0; k < cutouts; ++k)
        board += LoopText(k + 1, Loop(input, 38 + 24 * (k % 2), 38 + 24 * (k / 2), 8, true));
    board += ".END_BOARD_OUTLINE\n";
    if (input.ConsumeBool())
        board += ".OTHER_OUTLINE ECAD\n\"other\" 0.5 TOP\n" +
                 LoopText(0, Loop(input, 50, 50, 6, false)) + ".END_OTHER_OUTLINE\n";

    std::string library =
        ".HEADER\nLIBRARY_FILE 3.0 \"fuzz\" 2027/01/02.00:00:00 1\n.END_HEADER\n"
        ".ELECTRICAL\n\"part\" \"p1\" MM 2.0\n" +
        LoopText(0, Loop(input, 0, 0, 2, false)) + ".END_ELECTRICAL\n";
    board += ".PLACEMENT\n";
    const int placements = input.ConsumeIntegralInRange<int>(1, 3);
    for (int k = 0; k < placements; ++k) {
        static const double rotations[] = {0, 30, 90, 180, 270, -45, 1000.5, 12.25};
        char line[160];
        std::snprintf(line, sizeof(line), "\"part\" \"p1\" U%d\n%d %d 0 %.3f %s PLACED\n", k,
                      20 + 20 * k, 70, rotations[input.ConsumeIntegralInRange<int>(0, 7)],
                      input.ConsumeBool() ? "TOP" : "BOTTOM");
        board += line;
    }
    board += ".END_PLACEMENT\n";

    run.board = board;
    run.library = library;
    fuzz::RUN_FILES files;
    const std::string boardPath = files.Add("board.emn", board);
    files.Add("board.emp", library);
    ResetSceneGlobals();

    IDF3_BOARD model(IDF3::CAD_ELECTRICAL);
    // A loop the reader refuses (closed before its last record) is not this target's concern.
    if (!model.ReadFile(boardPath, false)) return 0;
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

    vrml_check::Scene scene;
    std::string error;
    if (!vrml_check::ParseSceneText(out.str(), scene, error))
        Fail("scene not parsed: " + error, run);
    if (scene.shapes.size() != static_cast<size_t>(2 + placements) &&
        scene.shapes.size() != static_cast<size_t>(1 + placements))
        Fail("shapes missing", run);
    for (const vrml_check::Shape& shape : scene.shapes) {
        std::string why;
        if (shape.triangles.empty()) Fail("shape " + shape.name + " without faces", run);
        if (!vrml_check::IsClosedAndOriented(shape, &why))
            Fail("shape " + shape.name + " not closed by index: " + why, run);
        if (!vrml_check::IsClosedAllowingPinches(vrml_check::WeldByPosition(shape), &why))
            Fail("shape " + shape.name + " not closed by position: " + why, run);
        if (!(vrml_check::Volume(shape) > 0.0))
            Fail("shape " + shape.name + " without volume", run);
    }
    return 0;
}
