// TRACELIFT on DXF bytes: the drawing read through dxflib from a file, as the program reads
// it, then the loop assembled and written into memory.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "tracelift.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::SilenceCerr();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
    fuzz::RUN_FILES files;
    std::string drawing =
        files.Add("drawing.dxf", std::string(reinterpret_cast<const char*>(aData), aSize));

    TRACELIFT collector;
    if (!collector.LoadDrawing(drawing)) return 0;

    std::ostringstream report;
    collector.ReportIgnored(report);

    // Both units, so that the thou writer sees every drawing too.
    std::ostringstream out;
    collector.WriteLoop(out, (aSize & 1) != 0);
    return 0;
}
