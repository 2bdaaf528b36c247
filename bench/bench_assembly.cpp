// Outline assembly on large drawings: a board of 100,000 line segments delivered backwards
// with a few hundred mounting holes, stubs and centre lines, 1,000 inserts of a block of
// 100 segments, and 100,000 segments of a circle and a zigzag crossing it 10,000 times. Each
// drawing is written as a DXF file, read by tracelift as a user's would be, and assembled; prints
// the best wall time of several runs for reading and for assembling.
//
//   bench_assembly DIR [RUNS]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "tracelift.h"

namespace {

void Group(std::ostream& aOut, int aCode, const std::string& aValue) {
    aOut << aCode << "\n" << aValue << "\n";
}

void Group(std::ostream& aOut, int aCode, double aValue) {
    std::ostringstream text;
    text.precision(17);
    text << aValue;
    Group(aOut, aCode, text.str());
}

void Line(std::ostream& aOut, double aX1, double aY1, double aX2, double aY2) {
    Group(aOut, 0, "LINE");
    Group(aOut, 8, "0");
    Group(aOut, 10, aX1);
    Group(aOut, 20, aY1);
    Group(aOut, 11, aX2);
    Group(aOut, 21, aY2);
}

void Circle(std::ostream& aOut, double aX, double aY, double aR) {
    Group(aOut, 0, "CIRCLE");
    Group(aOut, 8, "0");
    Group(aOut, 10, aX);
    Group(aOut, 20, aY);
    Group(aOut, 40, aR);
}

void Header(std::ostream& aOut) {
    Group(aOut, 0, "SECTION");
    Group(aOut, 2, "HEADER");
    Group(aOut, 9, "$INSUNITS");
    Group(aOut, 70, "4");
    Group(aOut, 0, "ENDSEC");
}

// n corners on a circle of radius aR around (aX, aY).
IDF_COORD Corner(double aX, double aY, double aR, int aI, int aN) {
    double a = 2.0 * M_PI * aI / aN;
    return IDF_COORD(aX + aR * std::cos(a), aY + aR * std::sin(a));
}

void WriteLargeBoard(const std::string& aPath, int aSegments) {
    std::ofstream out(aPath);
    Header(out);
    Group(out, 0, "SECTION");
    Group(out, 2, "ENTITIES");

    // Each edge against the loop, in reverse order.
    for (int i = aSegments - 1; i >= 0; --i) {
        IDF_COORD a = Corner(0, 0, 1000, i + 1, aSegments);
        IDF_COORD b = Corner(0, 0, 1000, i, aSegments);
        Line(out, a.x, a.y, b.x, b.y);
    }

    for (int i = 0; i < 300; ++i) {
        IDF_COORD c = Corner(0, 0, 800, i, 300);
        Circle(out, c.x, c.y, 2);
        // A centre line across each hole and a stub touching the outline.
        Line(out, c.x - 4, c.y, c.x + 4, c.y);
        IDF_COORD edge = Corner(0, 0, 1000, i * (aSegments / 300), aSegments);
        Line(out, edge.x, edge.y, edge.x * 0.95, edge.y * 0.95);
    }

    Group(out, 0, "ENDSEC");
    Group(out, 0, "EOF");
}

// A circle of aSegments - aCrossings edges and a closed zigzag of aCrossings edges across it,
// each edge of the zigzag crossing the circle once: a drawing to be noded, whose outline runs
// along the circle between the zigzag's peaks and over them.
void WriteCrossedBoard(const std::string& aPath, int aSegments, int aCrossings) {
    std::ofstream out(aPath);
    Header(out);
    Group(out, 0, "SECTION");
    Group(out, 2, "ENTITIES");
    const int edges = aSegments - aCrossings;

    for (int i = 0; i < edges; ++i) {
        IDF_COORD a = Corner(0, 0, 1000, i, edges);
        IDF_COORD b = Corner(0, 0, 1000, i + 1, edges);
        Line(out, a.x, a.y, b.x, b.y);
    }

    // Turned by a fraction of a step, so that no crossing meets a corner of the circle.
    for (int i = 0; i < aCrossings; ++i) {
        double r0 = i % 2 ? 1005.0 : 995.0;
        double r1 = i % 2 ? 995.0 : 1005.0;
        double a0 = 2.0 * M_PI * (i + 0.37) / aCrossings;
        double a1 = 2.0 * M_PI * (i + 1.37) / aCrossings;
        Line(out, r0 * std::cos(a0), r0 * std::sin(a0), r1 * std::cos(a1), r1 * std::sin(a1));
    }

    Group(out, 0, "ENDSEC");
    Group(out, 0, "EOF");
}

void WriteInserts(const std::string& aPath, int aInserts, int aBlockSegments) {
    std::ofstream out(aPath);
    Header(out);
    Group(out, 0, "SECTION");
    Group(out, 2, "BLOCKS");
    Group(out, 0, "BLOCK");
    Group(out, 8, "0");
    Group(out, 2, "PAD");
    Group(out, 70, "0");
    Group(out, 10, 0.0);
    Group(out, 20, 0.0);

    for (int i = 0; i < aBlockSegments; ++i) {
        IDF_COORD a = Corner(0, 0, 4, i, aBlockSegments);
        IDF_COORD b = Corner(0, 0, 4, i + 1, aBlockSegments);
        Line(out, a.x, a.y, b.x, b.y);
    }

    Group(out, 0, "ENDBLK");
    Group(out, 8, "0");
    Group(out, 0, "ENDSEC");
    Group(out, 0, "SECTION");
    Group(out, 2, "ENTITIES");

    for (int i = 0; i < aInserts; ++i) {
        Group(out, 0, "INSERT");
        Group(out, 8, "0");
        Group(out, 2, "PAD");
        Group(out, 10, (i % 40) * 10.0);
        Group(out, 20, (i / 40) * 10.0);
        // One of them a little larger: that is the outline. All of them turned.
        Group(out, 41, i == 517 ? 1.1 : 1.0);
        Group(out, 42, i == 517 ? 1.1 : 1.0);
        Group(out, 50, (i % 7) * 13.0);
    }

    Group(out, 0, "ENDSEC");
    Group(out, 0, "EOF");
}

double Best(int aRuns, const std::function<void(double&, double&)>& aRun, double& aAssemble) {
    double bestRead = 1e300;
    aAssemble = 1e300;

    for (int r = 0; r < aRuns; ++r) {
        double read = 0.0;
        double assemble = 0.0;
        aRun(read, assemble);
        bestRead = std::min(bestRead, read);
        aAssemble = std::min(aAssemble, assemble);
    }

    return bestRead;
}

// Reads the drawing, then assembles and writes its loop; false when no loop was written.
bool Convert(const std::string& aPath, double& aRead, double& aAssemble, std::size_t& aRecords) {
    using CLOCK = std::chrono::steady_clock;
    TRACELIFT drawing;
    std::ostringstream quiet;
    auto t0 = CLOCK::now();
    bool read = drawing.LoadDrawing(aPath, quiet);
    auto t1 = CLOCK::now();
    std::ostringstream records;
    bool written = drawing.WriteLoop(records, false, quiet);
    auto t2 = CLOCK::now();
    aRead = std::chrono::duration<double>(t1 - t0).count();
    aAssemble = std::chrono::duration<double>(t2 - t1).count();
    std::string text = records.str();
    aRecords = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return read && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: bench_assembly DIR [RUNS]\n";
        return 2;
    }

    const std::string dir = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::string board = dir + "/assembly_100k.dxf";
    const std::string pads = dir + "/assembly_inserts.dxf";
    const std::string crossed = dir + "/assembly_crossed.dxf";
    WriteLargeBoard(board, 100000);
    WriteInserts(pads, 1000, 100);
    WriteCrossedBoard(crossed, 100000, 10000);

    // The crossed outline: under each of the 5,000 peaks, the circle's edges give way to the
    // two pieces of the peak's edges outside it (0: not checked, printed).
    struct DRAWING {
        const char* name;
        std::string path;
        std::size_t records;
    } drawings[] = {{"100k segments", board, 100001},
                    {"1000 inserts x 100", pads, 101},
                    {"100k segments, 10k crossings", crossed, 0}};

    for (DRAWING& d : drawings) {
        std::size_t records = 0;
        bool ok = true;
        double assemble = 0.0;
        double read = Best(
            runs,
            [&](double& aRead, double& aAssemble) {
                ok = Convert(d.path, aRead, aAssemble, records) && ok;
            },
            assemble);

        if (!ok || (d.records != 0 && records != d.records)) {
            std::cerr << "bench_assembly: " << d.name << ": " << records << " records, expected "
                      << d.records << "\n";
            return 1;
        }

        std::printf("%s read %.3f assemble %.3f records %zu\n", d.name, read, assemble, records);
    }

    return 0;
}
