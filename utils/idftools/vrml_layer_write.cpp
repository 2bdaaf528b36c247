// The layer's VRML point and index lists, written in chunks and with their own number
// formatting, apart from the tessellation that makes them.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "vrml_layer.h"

namespace {

// The lists of a big board run to hundreds of megabytes: they are put together
// in a buffer of characters and handed to the stream a chunk at a time.
class CHUNKS {
public:
    explicit CHUNKS(std::ostream& aOut) : out(aOut), buf(CHUNK + 4096) {}
    ~CHUNKS() { Flush(); }

    CHUNKS(const CHUNKS&) = delete;
    CHUNKS& operator=(const CHUNKS&) = delete;

    // Room for aSize more characters at the returned position; Used() says
    // where the written ones end.
    char* Room(size_t aSize) {
        if (len + aSize > buf.size()) buf.resize(len + aSize);

        return buf.data() + len;
    }

    void Used(const char* aEnd) { len = static_cast<size_t>(aEnd - buf.data()); }

    CHUNKS& operator+=(char aChar) {
        *Room(1) = aChar;
        ++len;
        return *this;
    }

    CHUNKS& operator+=(const char* aText) {
        return Append(aText, std::char_traits<char>::length(aText));
    }
    CHUNKS& operator+=(const std::string& aText) { return Append(aText.data(), aText.size()); }

    CHUNKS& Append(const char* aText, size_t aSize) {
        std::copy(aText, aText + aSize, Room(aSize));
        len += aSize;
        return *this;
    }

    void Next() {
        if (len >= CHUNK) Flush();
    }

    void Flush() {
        if (len > 0) out.write(buf.data(), static_cast<std::streamsize>(len));

        len = 0;
    }

private:
    static constexpr size_t CHUNK = 1 << 16;
    std::ostream& out;
    std::vector<char> buf;
    size_t len = 0;
};

// Whole part of the largest double (309 digits), sign, point and digits.
constexpr size_t NUMBER_ROOM = 400;

// Fixed notation with aPrecision digits, then trailing zeros dropped but the
// point kept ("5." for 5). std::to_chars never consults the global locale.
char* putNumber(char* aText, double aValue, int aPrecision) {
    auto res =
        std::to_chars(aText, aText + NUMBER_ROOM, aValue, std::chars_format::fixed, aPrecision);

    if (res.ec != std::errc()) {
        aText[0] = '0';
        aText[1] = '.';
        return aText + 2;
    }

    char* end = res.ptr;

    if (std::find(aText, end, '.') != end) {
        while (end[-1] == '0') --end;
    } else {
        *end++ = '.';
    }

    return end;
}

void appendNumber(CHUNKS& aOut, double aValue, int aPrecision) {
    aOut.Used(putNumber(aOut.Room(NUMBER_ROOM), aValue, aPrecision));
}

std::string formatNumber(double aValue, int aPrecision) {
    char text[NUMBER_ROOM];
    return std::string(text, putNumber(text, aValue, aPrecision));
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
void appendTriangle(CHUNKS& aOut, int a, int b, int c) {
    char* p = aOut.Room(64);
    char* end = p + 64;

    for (int v : {a, b, c}) {
        p = std::to_chars(p, end, v).ptr;
        *p++ = ',';
        *p++ = ' ';
    }

    *p++ = '-';
    *p++ = '1';
    aOut.Used(p);
}

// The triangles as faces aOffset further on, turned over for aFlipped, four a line; aFace
// counts the faces written so far in the list.
void appendFaceRun(CHUNKS& aOut, const std::vector<LAYER_TRIPLET>& aTriangles, int aOffset,
                   bool aFlipped, size_t& aFace) {
    for (const LAYER_TRIPLET& t : aTriangles) {
        if (aFace > 0) aOut += (aFace % 4 == 0) ? ",\n" : ", ";

        ++aFace;

        if (aFlipped)
            appendTriangle(aOut, t.i2 + aOffset, t.i1 + aOffset, t.i3 + aOffset);
        else
            appendTriangle(aOut, t.i1 + aOffset, t.i2 + aOffset, t.i3 + aOffset);

        aOut.Next();
    }
}

// Top faces as they are, then the bottom ones turned over and aCount further on.
void appendFaces(CHUNKS& aOut, const std::vector<LAYER_TRIPLET>& aTriangles, int aCount) {
    size_t face = 0;
    appendFaceRun(aOut, aTriangles, 0, false, face);
    appendFaceRun(aOut, aTriangles, aCount, true, face);
}

// The walls of a prism, two triangles for each edge of a loop, the top vertex aCount below its
// bottom one; the line breaks run on across the loops of one list.
class WALLS {
public:
    WALLS(CHUNKS& aOut, int aCount, bool aHaveFaces)
        : out(aOut), n(aCount), haveFaces(aHaveFaces) {}

    void AppendLoop(const std::vector<int>& aLoop) {
        auto it = aLoop.begin();
        int p = *it;

        for (++it; it != aLoop.end(); ++it) {
            appendPair(p, *it, false);
            p = *it;
        }

        appendPair(p, aLoop.front(), true);
    }

private:
    void appendPair(int p, int c, bool closing) {
        bool newline = (counter % 4 == 2);
        const char* sep = newline ? ",\n" : ", ";

        // Nothing precedes the first wall of a layer without faces.
        if (firstPair && !haveFaces) sep = newline ? " \n" : "  ";

        firstPair = false;
        out += sep;

        if (haveFaces) {
            appendTriangle(out, c, p, c + n);
            out += ", ";
            appendTriangle(out, c + n, p, p + n);
        } else {
            appendTriangle(out, c, c + n, p);
            out += ", ";
            appendTriangle(out, c + n, p + n, p);
        }

        out.Next();

        if (newline && !closing)
            counter = 1;
        else
            ++counter;
    }

    CHUNKS& out;
    int n;
    bool haveFaces;
    int counter = 2;
    bool firstPair = true;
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

    for (const std::string& z : heights) {
        for (const LAYER_VERTEX* vertex : points) {
            if (entry > 0) out += (entry & 1) ? ", " : ",\n";

            appendNumber(out, vertex->x, prec);
            out += ' ';
            appendNumber(out, vertex->y, prec);
            out += z;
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
    CHUNKS out(aOutFile);
    appendFaces(out, triangleList, n);
    WALLS walls(out, n, !triangleList.empty());
    size_t e = 0;

    for (const auto& loop : outlines) {
        size_t idx = e++;

        if (loop->size() < 3) continue;

        if (!aIncludePlatedHoles && !outlineSolid[idx]) {
            int first = loop->front();
            LAYER_VERTEX* vertex =
                (first >= 0 && first < n) ? getVertexByIndex(ordmap[first], holesLayer) : nullptr;

            if (vertex && vertex->plated) continue;
        }

        walls.AppendLoop(*loop);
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

    for (size_t k = 0; k < points.size(); ++k) {
        if (k > 0) out += (k & 1) ? ", " : ",\n";

        appendNumber(out, points[k]->x, prec);
        out += ' ';
        appendNumber(out, points[k]->y, prec);
        out += z;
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
    appendFaceRun(out, triangleList, 0, !aTopFlag, face);

    out.Flush();
    return !aOutFile.fail();
}
