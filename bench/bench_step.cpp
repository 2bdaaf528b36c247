// STEP bench driver: Open CASCADE's own share of a STEP file, apart from ours.
//   bench_step floor BOARD.emn OUT.step   prints the seconds of the transfer to STEP entities
//                                         and the writing of the text alone, of solids and a
//                                         document built before, untimed
//   bench_step phases BOARD.emn OUT.step  prints the seconds of each stage of the converter's
//                                         STEP run: reading, scene, solids and document, writing

#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "idf_parser.h"
#include "slabforge.h"
#include "slabforge_format.h"
#include "slabforge_model.h"
#include "slabforge_step.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point aFrom) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - aFrom).count();
}

int Run(bool aFloorOnly, const char* aBoard, const char* aOut) {
    wxInitializer init;
    if (!init.IsOk()) return 1;
    wxLog::SetLogLevel(wxLOG_Warning);

    auto t0 = std::chrono::steady_clock::now();
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);
    if (!board.ReadFile(std::string(aBoard))) {
        std::cerr << "bench_step: " << board.GetError() << "\n";
        return 1;
    }
    board.SetUserScale(1.0);
    const double read = Seconds(t0);

    t0 = std::chrono::steady_clock::now();
    const SCENE_MODEL scene = BuildSceneModel(board, false);
    const double model = Seconds(t0);

    SCENE_SUMMARY summary;
    WRITE_OPTIONS options;
    options.rootName = "bench.emn";
    STEP_TIMES times;
    bool ok;
    {
        std::ofstream out(aOut, std::ios::binary);
        ok = WriteStepScene(scene, options, out, summary, &times);
        out.flush();
        ok = ok && out.good();
    }
    if (!ok) {
        std::cerr << "bench_step: writing failed\n";
        return 1;
    }

    if (aFloorOnly)
        std::printf("%.3f\n", times.write);
    else
        std::printf("read %.3f scene %.3f solids %.3f write %.3f\n", read, model, times.solids,
                    times.write);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "floor") return Run(true, argv[2], argv[3]);
    if (argc == 4 && std::string(argv[1]) == "phases") return Run(false, argv[2], argv[3]);
    std::cerr << "usage: bench_step floor|phases BOARD.emn OUT.step\n";
    return 2;
}
