#include <charconv>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "vrml_layer.h"

namespace {

// Fixed notation with aPrecision digits, then trailing zeros dropped but the
// point kept ("5." for 5). std::to_chars never consults the global locale.
std::string formatNumber(double aValue, int aPrecision) {
    // Whole part of the largest double (309 digits), sign, point and digits.
    std::string buf(320 + static_cast<size_t>(aPrecision), '\0');
    auto res =
        std::to_chars(&buf[0], &buf[0] + buf.size(), aValue, std::chars_format::fixed, aPrecision);

    if (res.ec != std::errc()) return "0.";

    buf.resize(static_cast<size_t>(res.ptr - buf.data()));

    if (buf.find('.') != std::string::npos) {
        while (buf.back() == '0') buf.pop_back();
    } else {
        buf.push_back('.');
    }

    return buf;
}

std::string formatPair(double aX, double aY, int aPrecision) {
    return formatNumber(aX, aPrecision) + " " + formatNumber(aY, aPrecision);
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
void writeTriangle(std::ostream& aOut, int a, int b, int c) {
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
    aOut.write(buf, p - buf);
}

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
    std::string heights[2] = {formatNumber(aTopZ, prec), formatNumber(aBottomZ, prec)};
    size_t entry = 0;

    for (const std::string& z : heights) {
        for (const LAYER_VERTEX* vertex : points) {
            if (entry > 0) aOutFile << ((entry & 1) ? ", " : ",\n");

            aOutFile << formatPair(vertex->x, vertex->y, prec) << " " << z;
            ++entry;
        }
    }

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

    auto faceSeparator = [&]() {
        if (face > 0) aOutFile << ((face % 4 == 0) ? ",\n" : ", ");
        ++face;
    };

    for (const LAYER_TRIPLET& t : triangleList) {
        faceSeparator();
        writeTriangle(aOutFile, t.i1, t.i2, t.i3);
    }

    for (const LAYER_TRIPLET& t : triangleList) {
        faceSeparator();
        writeTriangle(aOutFile, t.i2 + n, t.i1 + n, t.i3 + n);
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
        aOutFile << sep;

        if (haveFaces) {
            writeTriangle(aOutFile, c, p, c + n);
            aOutFile << ", ";
            writeTriangle(aOutFile, c + n, p, p + n);
        } else {
            writeTriangle(aOutFile, c, c + n, p);
            aOutFile << ", ";
            writeTriangle(aOutFile, c + n, p + n, p);
        }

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
    std::string z = formatNumber(aZcoord, prec);

    for (size_t k = 0; k < points.size(); ++k) {
        if (k > 0) aOutFile << ((k & 1) ? ", " : ",\n");

        aOutFile << formatPair(points[k]->x, points[k]->y, prec) << " " << z;
    }

    return !aOutFile.fail();
}

bool VRML_LAYER::WriteIndices(bool aTopFlag, std::ostream& aOutFile) {
    if (triangleList.empty()) {
        error = "WriteIndices(): no triplets (triangular facets) to write";
        return false;
    }

    size_t face = 0;

    for (const LAYER_TRIPLET& t : triangleList) {
        if (face > 0) aOutFile << ((face % 4 == 0) ? ",\n" : ", ");

        ++face;

        if (aTopFlag)
            writeTriangle(aOutFile, t.i1, t.i2, t.i3);
        else
            writeTriangle(aOutFile, t.i2, t.i1, t.i3);
    }

    return !aOutFile.fail();
}
