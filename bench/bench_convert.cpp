// Bench driver. Converts a board in-process with a chosen tessellation path, or
// writes the I/O floor of a scene, or counts what a scene holds:
//   bench_convert fast BOARD.emn         the converter as shipped
//   bench_convert fast1 BOARD.emn        the same with the tiles tessellated on one thread
//   bench_convert glb BOARD.emn          the converter as shipped, writing BOARD.glb
//   bench_convert threads N BOARD.emn    the same on N threads
//   bench_convert plain BOARD.emn        every layer through the three GLU passes
//   bench_convert iofloor POINTS FACES OUT
//                                        formats and writes POINTS coordinate
//                                        entries and FACES index triplets, nothing else
//   bench_convert count SCENE.wrl        prints "points P faces F firstpoints Q"
//   bench_convert phases BOARD.emn       the shipped conversion, timed step by step
//   bench_convert glu BOARD.emn          prints the seconds of one GLU triangulation
//                                        of the board slab's contours as one polygon

#include <GL/glu.h>
#include <fcntl.h>
#include <unistd.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/string.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "idf_parser.h"
#include "slabforge.h"
#include "slabforge_scene.h"
#include "vrml_layer.h"

namespace {

int usage() {
    std::cerr << "usage: bench_convert fast|fast1|plain BOARD.emn\n"
                 "       bench_convert threads N BOARD.emn\n"
                 "       bench_convert iofloor POINTS FACES OUT\n"
                 "       bench_convert count SCENE.wrl\n";
    return 2;
}

int convert(const char* aFile, bool aPlain, int aThreads) {
    wxInitializer init;

    if (!init.IsOk()) {
        std::cerr << "bench_convert: wxWidgets did not start\n";
        return 1;
    }

    wxLog::SetLogLevel(wxLOG_Info);
    wxLog::DisableTimestamp();
    RUN_OPTIONS options;
    options.layers.mode = aPlain ? TESS_PLAIN : TESS_AUTO;
    options.layers.threads = aThreads;
    return RunConversion(wxString::FromUTF8(aFile), options) == 0 ? 0 : 1;
}

int convertGlb(const char* aFile) {
    wxInitializer init;
    if (!init.IsOk()) return 1;
    wxLog::SetLogLevel(wxLOG_Info);
    wxLog::DisableTimestamp();
    std::string out(aFile);
    out = out.substr(0, out.rfind('.')) + ".glb";
    RUN_OPTIONS options;
    options.outputFile = wxString::FromUTF8(out.c_str());
    options.format = OUTPUT_FORMAT::GLB;
    return RunConversion(wxString::FromUTF8(aFile), options) == 0 ? 0 : 1;
}

// Where the time of one conversion goes (reading, slab, components, the rest).
int phases(const char* aFile) {
    wxInitializer init;

    if (!init.IsOk()) return 1;

    using CLOCK = std::chrono::steady_clock;
    CLOCK::time_point last = CLOCK::now();
    auto lap = [&](const char* aName) {
        CLOCK::time_point now = CLOCK::now();
        std::fprintf(stderr, "%-12s %8.3f s\n", aName,
                     std::chrono::duration<double>(now - last).count());
        last = now;
    };

    {
        IDF3_BOARD board(IDF3::CAD_ELECTRICAL);

        if (!board.ReadFile(std::string(aFile))) return 1;

        board.SetUserScale(1.0);
        board.SetUserPrecision(PrecisionForScale(1.0));
        lap("read");
        std::ofstream out(std::string(aFile) + ".phases.wrl", std::ios::binary);
        out.imbue(std::locale::classic());
        WriteSceneHeader(board, out);
        MakeBoard(board, out);
        lap("board");
        MakeComponentShapes(board, out, true);
        lap("components");
        MakeOtherShapes(board, out);
        lap("others");
    }

    lap("release");
    return 0;
}

void GLAPIENTRY countVertex(void*, void* aCount) {
    ++*static_cast<long long*>(aCount);
}

void GLAPIENTRY noteError(GLenum aError, void*) {
    std::fprintf(stderr, "bench_convert: GLU error %u\n", static_cast<unsigned>(aError));
}

template <typename F>
_GLUfuncptr gluCallback(F aFunction) {
    return reinterpret_cast<_GLUfuncptr>(aFunction);
}

// What GLU alone needs for the slab: its contours, made as the converter makes
// them, triangulated in one polygon; only that is timed.
int gluAlone(const char* aFile) {
    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);

    if (!board.ReadFile(std::string(aFile))) return 1;

    VRML_LAYER layer;

    if (!PopulateVRML(layer, board.GetBoardOutline()->GetLoops(), false, 1.0, 0.0, 0.0, 0.0))
        return 1;

    layer.EnsureWinding(0, false);

    for (int i = layer.GetContourCount() - 1; i > 0; --i) layer.EnsureWinding(i, true);

    for (const auto& drill : board.GetBoardHoles())
        layer.AddCircle(drill->GetX(), drill->GetY(), drill->GetDiameter() * 0.5, true, false);

    for (const auto& entry : board.GetComponents()) {
        for (const auto& drill : entry.second->GetDrills())
            layer.AddCircle(drill->GetX(), drill->GetY(), drill->GetDiameter() * 0.5, true, false);
    }

    std::vector<std::vector<double>> coords(layer.GetContourCount());

    for (int c = 0; c < layer.GetContourCount(); ++c) {
        for (int id : *layer.GetContour(c)) {
            const LAYER_VERTEX* v = layer.GetVertexByIndex(id);
            coords[c].insert(coords[c].end(), {v->x, v->y, 0.0});
        }
    }

    GLUtesselator* tess = gluNewTess();

    if (!tess) return 1;

    long long vertices = 0;
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, gluCallback(countVertex));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, gluCallback(noteError));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_POSITIVE);
    gluTessNormal(tess, 0.0, 0.0, 1.0);

    auto start = std::chrono::steady_clock::now();
    gluTessBeginPolygon(tess, &vertices);

    for (std::vector<double>& c : coords) {
        if (c.size() < 9) continue;

        gluTessBeginContour(tess);

        for (size_t k = 0; k < c.size(); k += 3) gluTessVertex(tess, &c[k], &c[k]);

        gluTessEndContour(tess);
    }

    gluTessEndPolygon(tess);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    gluDeleteTess(tess);
    std::printf("glu_seconds %.3f vertices_out %lld\n", secs, vertices);
    return 0;
}

// The number as the scene writer prints it: fixed, trailing zeros dropped, the
// point kept.
char* putNumber(char* p, char* end, double aValue) {
    p = std::to_chars(p, end, aValue, std::chars_format::fixed, 5).ptr;

    while (p[-1] == '0') --p;

    return p;
}

int ioFloor(long long aPoints, long long aFaces, const char* aOut) {
    // Written like the converter writes: buffered, then synced to disk.
    int fd = ::open(aOut, O_WRONLY | O_CREAT | O_TRUNC, 0644);

    if (fd < 0) {
        std::cerr << "bench_convert: cannot write " << aOut << "\n";
        return 1;
    }

    bool ok = true;
    // One buffer of characters, filled in place and written a chunk at a time,
    // as the layer's writers do.
    std::vector<char> buf((1 << 16) + 4096);
    size_t len = 0;
    auto flush = [&]() {
        size_t done = 0;

        while (ok && done < len) {
            ssize_t n = ::write(fd, buf.data() + done, len - done);

            if (n <= 0) ok = false;

            done += n > 0 ? static_cast<size_t>(n) : 0;
        }

        len = 0;
    };
    auto put = [&](const char* aText, size_t aSize) {
        std::memcpy(buf.data() + len, aText, aSize);
        len += aSize;
    };

    // Coordinates spread over a 300 x 200 board, with as many digits as real ones.
    for (long long k = 0; k < aPoints; ++k) {
        if (k > 0) put((k & 1) ? ", " : ",\n", 2);

        double x = 300.0 * ((k * 7919) % 1000003) / 1000003.0;
        double y = 200.0 * ((k * 104729) % 999983) / 999983.0;
        char* p = buf.data() + len;
        char* end = buf.data() + buf.size();
        p = putNumber(p, end, x);
        *p++ = ' ';
        p = putNumber(p, end, y);
        *p++ = ' ';
        p = putNumber(p, end, k < aPoints / 2 ? 0.8 : -0.8);
        len = static_cast<size_t>(p - buf.data());

        if (len >= (1 << 16)) flush();
    }

    long long range = aPoints > 0 ? aPoints : 1;

    for (long long f = 0; f < aFaces; ++f) {
        if (f > 0) put((f % 4 == 0) ? ",\n" : ", ", 2);

        char* p = buf.data() + len;
        char* end = buf.data() + buf.size();

        for (long long v : {f % range, (f + 1) % range, (f * 31 + 7) % range}) {
            p = std::to_chars(p, end, v).ptr;
            *p++ = ',';
            *p++ = ' ';
        }

        *p++ = '-';
        *p++ = '1';
        len = static_cast<size_t>(p - buf.data());

        if (len >= (1 << 16)) flush();
    }

    flush();
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok ? 0 : 1;
}

// Counts the entries of every point list and the faces of every index list.
int count(const char* aFile) {
    std::ifstream in(aFile, std::ios::binary);

    if (!in) {
        std::cerr << "bench_convert: cannot read " << aFile << "\n";
        return 1;
    }

    enum { NONE, POINTS, INDICES } state = NONE;
    long long points = 0, faces = 0, first = -1, shapePoints = 0;
    bool empty = true;
    std::string line;

    while (std::getline(in, line)) {
        if (state == NONE) {
            if (line == "point [") {
                state = POINTS;
                shapePoints = 0;
                empty = true;
            } else if (line == "coordIndex [") {
                state = INDICES;
            }

            continue;
        }

        if (line == "]") {
            if (state == POINTS) {
                if (!empty) ++shapePoints;

                points += shapePoints;

                if (first < 0) first = shapePoints;
            }

            state = NONE;
            continue;
        }

        for (size_t i = 0; i < line.size(); ++i) {
            char c = line[i];

            if (state == POINTS) {
                if (c == ',') ++shapePoints;
                if (c != ' ' && c != ',') empty = false;
            } else if (c == '-' && i + 1 < line.size() && line[i + 1] == '1') {
                ++faces;
            }
        }
    }

    std::cout << "points " << points << " faces " << faces << " firstpoints "
              << (first < 0 ? 0 : first) << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();

    std::string mode = argv[1];

    if (mode == "fast" || mode == "plain")
        return convert(argv[2], mode == "plain", LAYER_OPTIONS::FAST_PATH_THREADS);
    if (mode == "fast1") return convert(argv[2], false, 1);
    if (mode == "glb") return convertGlb(argv[2]);
    if (mode == "threads" && argc == 4) return convert(argv[3], false, std::atoi(argv[2]));
    if (mode == "iofloor" && argc == 5)
        return ioFloor(std::atoll(argv[2]), std::atoll(argv[3]), argv[4]);
    if (mode == "count") return count(argv[2]);
    if (mode == "phases") return phases(argv[2]);
    if (mode == "glu") return gluAlone(argv[2]);

    return usage();
}
