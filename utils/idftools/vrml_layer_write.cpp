#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "vrml_layer.h"

namespace {

// Fixed notation with aPrecision digits, then trailing zeros dropped but the
// point kept ("5." for 5). std::to_chars never consults the global locale.
void appendNumber(std::string& aOut, double aValue, int aPrecision) {
    // Whole part of the largest double (309 digits), sign, point and digits.
    char text[400];
    auto res =
        std::to_chars(text, text + sizeof(text), aValue, std::chars_format::fixed, aPrecision);

    if (res.ec != std::errc()) {
        aOut += "0.";
        return;
    }

    char* end = res.ptr;

    if (std::find(text, end, '.') != end) {
        while (end[-1] == '0') --end;
    } else {
        *end++ = '.';
    }

    aOut.append(text, end);
}

std::string formatNumber(double aValue, int aPrecision) {
    std::string text;
    appendNumber(text, aValue, aPrecision);
    return text;
}

int effectivePrecision(int aPrecision) {
    // Beyond 17 digits a double carries no information; the bound also keeps
    // the formatting buffer small whatever the caller asks for.
    if (aPrecision < 4) return 4;
    if (aPrecision > 17) return 17;
    return aPrecision;
}

// Integers are formatted here too, so that a locale imbued in the caller's
// stream cannot group digits.
void appendTriangle(std::string& aOut, int a, int b, int c) {
    char buf[64];
    char* p = buf;
    char* end = buf + sizeof(buf);

    for (int v : {a, b, c}) {
        p = std::to_chars(p, end, v).ptr;
        *p++ = ',';
        *p++ = ' ';
    }

    *p++ = '-';
    *p++ = '1';
    aOut.append(buf, p);
}

// The lists of a big board run to hundreds of megabytes: they are put
// together in a buffer and handed to the stream a chunk at a time.
class CHUNKS {
public:
    explicit CHUNKS(std::ostream& aOut) : out(aOut) { text.reserve(kChunk + 1024); }
    ~CHUNKS() { Flush(); }

    CHUNKS(const CHUNKS&) = delete;
    CHUNKS& operator=(const CHUNKS&) = delete;

    std::string& Text() { return text; }

    void Next() {
        if (text.size() >= kChunk) Flush();
    }

    void Flush() {
        if (!text.empty()) out.write(text.data(), static_cast<std::streamsize>(text.size()));

        text.clear();
    }

private:
    static constexpr size_t kChunk = 1 << 16;
    std::ostream& out;
    std::string text;
};

}  // namespace

// Every vertex is looked up before anything is written, so a failed lookup
// leaves no half-written point list behind.
bool VRML_LAYER::lookupOutputVertices(std::vector<const LAYER_VERTEX*>& aPoints) {
    aPoints.reserve(ordmap.size());

    for (int id : ordmap) {
        const LAYER_VERTEX* vertex = getVertexByIndex(id, holesLayer);

        if (!vertex) return false;

        aPoints.push_back(vertex);
    }

    return true;
}

bool VRML_LAYER::Write3DVertices(double aTopZ, double aBottomZ, std::ostream& aOutFile,
                                 int aPrecision) {
    if (ordmap.size() < 3) {
        error = "Write3DVertices(): insufficient vertices";
        return false;
    }

    if (!(aTopZ > aBottomZ)) {
        error = "Write3DVertices(): top <= bottom";
        return false;
    }

    if (!std::isfinite(aTopZ) || !std::isfinite(aBottomZ)) {
        error = "Write3DVertices(): the heights are not finite";
        return false;
    }

    std::vector<const LAYER_VERTEX*> points;

    if (!lookupOutputVertices(points)) return false;

    int prec = effectivePrecision(aPrecision);
    std::string heights[2] = {" " + formatNumber(aTopZ, prec), " " + formatNumber(aBottomZ, prec)};
    size_t entry = 0;
    CHUNKS out(aOutFile);
    std::string& text = out.Text();

    for (const std::string& z : heights) {
        for (const LAYER_VERTEX* vertex : points) {
            if (entry > 0) text += (entry & 1) ? ", " : ",\n";

            appendNumber(text, vertex->x, prec);
            text += ' ';
            appendNumber(text, vertex->y, prec);
            text += z;
            out.Next();
            ++entry;
        }
    }

    out.Flush();
    return !aOutFile.fail();
}

bool VRML_LAYER::WritePrismIndices(std::ostream& aOutFile, bool aIncludePlatedHoles) {
    if (outlines.empty()) {
        error = "WriteIndices(): no outline available";
        return false;
    }

    int n = static_cast<int>(ordmap.size());
    bool haveFaces = !triangleList.empty();
    size_t face = 0;
    CHUNKS out(aOutFile);
    std::string& text = out.Text();

    auto faceSeparator = [&]() {
        if (face > 0) text += (face % 4 == 0) ? ",\n" : ", ";
        ++face;
    };

    for (const LAYER_TRIPLET& t : triangleList) {
        faceSeparator();
        appendTriangle(text, t.i1, t.i2, t.i3);
        out.Next();
    }

    for (const LAYER_TRIPLET& t : triangleList) {
        faceSeparator();
        appendTriangle(text, t.i2 + n, t.i1 + n, t.i3 + n);
        out.Next();
    }

    int counter = 2;
    bool firstPair = true;
    size_t e = 0;

    auto writePair = [&](int p, int c, bool closing) {
        bool newline = (counter % 4 == 2);
        const char* sep = newline ? ",\n" : ", ";

        // Nothing precedes the first wall of a layer without faces.
        if (firstPair && !haveFaces) sep = newline ? " \n" : "  ";

        firstPair = false;
        text += sep;

        if (haveFaces) {
            appendTriangle(text, c, p, c + n);
            text += ", ";
            appendTriangle(text, c + n, p, p + n);
        } else {
            appendTriangle(text, c, c + n, p);
            text += ", ";
            appendTriangle(text, c + n, p + n, p);
        }

        out.Next();

        if (newline && !closing)
            counter = 1;
        else
            ++counter;
    };

    for (const auto& loop : outlines) {
        size_t idx = e++;

        if (loop->size() < 3) continue;

        if (!aIncludePlatedHoles && !outlineSolid[idx]) {
            int first = loop->front();
            LAYER_VERTEX* vertex =
                (first >= 0 && first < n) ? getVertexByIndex(ordmap[first], holesLayer) : nullptr;

            if (vertex && vertex->plated) continue;
        }

        auto it = loop->begin();
        int p = *it;

        for (++it; it != loop->end(); ++it) {
            writePair(p, *it, false);
            p = *it;
        }

        writePair(p, loop->front(), true);
    }

    out.Flush();
    return !aOutFile.fail();
}

bool VRML_LAYER::WriteVertices(double aZcoord, std::ostream& aOutFile, int aPrecision) {
    if (ordmap.size() < 3) {
        error = "WriteVertices(): not enough vertices";
        return false;
    }

    if (!std::isfinite(aZcoord)) {
        error = "WriteVertices(): the height is not finite";
        return false;
    }

    std::vector<const LAYER_VERTEX*> points;

    if (!lookupOutputVertices(points)) return false;

    int prec = effectivePrecision(aPrecision);
    std::string z = " " + formatNumber(aZcoord, prec);
    CHUNKS out(aOutFile);
    std::string& text = out.Text();

    for (size_t k = 0; k < points.size(); ++k) {
        if (k > 0) text += (k & 1) ? ", " : ",\n";

        appendNumber(text, points[k]->x, prec);
        text += ' ';
        appendNumber(text, points[k]->y, prec);
        text += z;
        out.Next();
    }

    out.Flush();
    return !aOutFile.fail();
}

bool VRML_LAYER::WriteIndices(bool aTopFlag, std::ostream& aOutFile) {
    if (triangleList.empty()) {
        error = "WriteIndices(): no triplets (triangular facets) to write";
        return false;
    }

    size_t face = 0;
    CHUNKS out(aOutFile);
    std::string& text = out.Text();

    for (const LAYER_TRIPLET& t : triangleList) {
        if (face > 0) text += (face % 4 == 0) ? ",\n" : ", ";

        ++face;

        if (aTopFlag)
            appendTriangle(text, t.i1, t.i2, t.i3);
        else
            appendTriangle(text, t.i2, t.i1, t.i3);

        out.Next();
    }

    out.Flush();
    return !aOutFile.fail();
}
