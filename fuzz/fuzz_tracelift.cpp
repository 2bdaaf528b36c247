// TRACELIFT on DXF bytes: the drawing read through dxflib from a file, as the program reads
// it, then the loop assembled and written into memory, and read back as the library reader
// reads it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "idf_error.h"
#include "idf_outlines.h"
#include "tracelift.h"

namespace {

class PARENT : public IDF3_OUTLINE_PARENT {
public:
    IDF3::CAD_KIND GetCadType() const override { return IDF3::CAD_ELECTRICAL; }
};

}  // namespace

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

    // Either unit, so that the thou writer sees drawings too.
    const bool inch = (aSize & 1) != 0;
    std::ostringstream out;
    if (!collector.WriteLoop(out, inch)) return 0;

    // What tracelift writes is a library section that slabforge must be able to read.
    // The stream stands after the section line, as the library reader leaves it.
    std::string section = std::string("\"G\" \"P\" ") + (inch ? "THOU" : "MM") + " 1\n" +
                          out.str() + ".END_ELECTRICAL\n";
    std::istringstream in(section);
    in.imbue(std::locale::classic());
    PARENT parent;
    IDF3_COMP_OUTLINE outline(&parent);
    try {
        outline.readData(in, ".ELECTRICAL", IDF3::VERSION_3);
    } catch (const IDF_ERROR& e) {
        fprintf(stderr, "written outline refused:\n%s\n%s\n", section.c_str(), e.what());
        abort();
    }
    return 0;
}
