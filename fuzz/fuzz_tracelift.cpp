// TRACELIFT on DXF bytes: the drawing read through dxflib from a file, as the program reads
// it, then the loop assembled and written into memory, and read back as the library reader
// reads it. Input starting with the byte 0xA5 is instead a list of entities on a coarse grid
// handed to the callbacks directly, so that the assembly meets many loops, junctions, near
// misses and dangling pieces at once.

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

constexpr uint8_t STRUCTURED = 0xA5;

// Four bytes an entity: its kind, two grid points and a detail (a nudge, a radius, angles).
// Lines inside a block named "B" from the first kind 7 on; kind 6 inserts it.
void Structured(TRACELIFT& aDrawing, const uint8_t* aData, size_t aSize) {
    bool inBlock = false;
    // A few inserts test the placing; many only make every run slow.
    int inserts = 0;

    for (size_t i = 0; i + 4 <= aSize; i += 4) {
        const uint8_t kind = aData[i] % 8;
        const double x1 = aData[i + 1] % 8 * 5.0;
        const double y1 = aData[i + 1] / 8 % 8 * 5.0;
        const double x2 = aData[i + 2] % 8 * 5.0;
        const double y2 = aData[i + 2] / 8 % 8 * 5.0;
        const uint8_t detail = aData[i + 3];
        // Up to 0.008 mm either way: joins within the snap distance, and just beyond it.
        const double nudge = (detail % 17 - 8) * 0.001;

        switch (kind) {
            case 0:
            case 1:
                aDrawing.addLine(DL_LineData(x1, y1, 0, x2, y2, 0));
                break;
            case 2:
                aDrawing.addLine(DL_LineData(x1, y1, 0, x2 + nudge, y2 - nudge, 0));
                break;
            case 3:
                aDrawing.addArc(DL_ArcData(x1, y1, 0, 1 + detail % 10, detail / 10 % 8 * 45.0,
                                           detail / 80 * 90.0 + 45.0));
                break;
            case 4:
                aDrawing.addCircle(DL_CircleData(x1, y1, 0, 0.5 + detail % 10));
                break;
            case 5:
                aDrawing.addEllipse(DL_EllipseData(x1, y1, 0, x2 - x1 + 1, y2 - y1, 0,
                                                   (detail % 10 + 1) / 10.0, 0,
                                                   (detail / 10 % 8 + 1) * 0.8));
                break;
            case 6:
                if (++inserts > 8) break;

                aDrawing.addInsert(DL_InsertData("B", x1, y1, 0, detail % 2 ? -1 : 1,
                                                 detail % 3 ? 1 : 2, 1, detail * 15.0,
                                                 detail % 4 + 1, 1, 12, 0));
                break;
            default:
                if (!inBlock) {
                    aDrawing.addBlock(DL_BlockData("B", 0, 0, 0, 0));
                    inBlock = true;
                } else {
                    aDrawing.endBlock();
                    inBlock = false;
                }
                break;
        }
    }

    if (inBlock) aDrawing.endBlock();

    aDrawing.FinishDrawing();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::SilenceCerr();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
    TRACELIFT collector;

    if (aSize > 0 && aData[0] == STRUCTURED) {
        Structured(collector, aData + 1, aSize - 1);
    } else {
        fuzz::RUN_FILES files;
        std::string drawing =
            files.Add("drawing.dxf", std::string(reinterpret_cast<const char*>(aData), aSize));

        std::ostringstream messages;
        if (!collector.LoadDrawing(drawing, messages)) return 0;
    }

    std::ostringstream report;
    collector.ReportIgnored(report);

    // Either unit, so that the thou writer sees drawings too.
    const bool inch = (aSize & 1) != 0;
    std::ostringstream out;
    std::ostringstream messages;
    if (!collector.WriteLoop(out, inch, messages)) return 0;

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
