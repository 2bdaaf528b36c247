// The layer's VRML point and index lists, written in chunks and with their own number
// formatting, apart from the tessellation that makes them.

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "vrml_layer.h"

namespace {

// The lists of a big board run to hundreds of megabytes: they are put together
// in a buffer of characters and handed to the stream a chunk at a time. Without
// a stream the buffer only grows, and its text is taken whole (a chunk formatted
// on a worker thread).
class CHUNKS {
public:
    explicit CHUNKS(std::ostream& aOut) : out(&aOut), buf(CHUNK + 4096) {}
    CHUNKS() : buf(CHUNK + 4096) {}
    ~CHUNKS() { Flush(); }

    CHUNKS(const CHUNKS&) = delete;
    CHUNKS& operator=(const CHUNKS&) = delete;

    // Room for aSize more characters at the returned position; Used() says
    // where the written ones end.
    char* Room(size_t aSize) {
        if (len + aSize > buf.size()) buf.resize(std::max(len + aSize, 2 * buf.size()));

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
        if (out && len >= CHUNK) Flush();
    }

    void Flush() {
        if (!out) return;

        if (len > 0) out->write(buf.data(), static_cast<std::streamsize>(len));

        len = 0;
    }

    // The text so far, swapped with aText (whose old contents become the buffer,
    // emptied, so that its memory is used again).
    size_t Take(std::vector<char>& aText) {
        size_t n = len;
        buf.swap(aText);
        len = 0;

        if (buf.size() < CHUNK + 4096) buf.resize(CHUNK + 4096);

        return n;
    }

private:
    static constexpr size_t CHUNK = 1 << 16;
    std::ostream* out = nullptr;
    std::vector<char> buf;
    size_t len = 0;
};

// Entries of a list formatted apart on a worker thread, and pieces of a list
// shared out, at a time: big enough that a handover costs little, small enough
// that the window of chunks in flight stays a few megabytes.
constexpr size_t ENTRIES_PER_CHUNK = 16384;

// Chunks aFormat(chunk, buffer) formatted on up to aThreads threads and written to
// aOut in chunk order, so that the text is the same on any number. The calling
// thread writes; the others format, never more than a window of chunks ahead of
// it. False when a format call ran out of memory or the stream failed.
using FORMAT = std::function<void(size_t, CHUNKS&)>;

// The chunks formatted and written on the calling thread alone, one by one.
bool writeSerially(std::ostream& aOut, size_t aCount, const FORMAT& aFormat) {
    CHUNKS out(aOut);

    for (size_t c = 0; c < aCount; ++c) {
        aFormat(c, out);
        out.Flush();
    }

    return !aOut.fail();
}

// What the formatting threads and the writing one share: a ring of slots, one a
// chunk in flight, and how far the writing has come.
struct ORDERED_WRITE {
    struct SLOT {
        std::vector<char> text;
        size_t len = 0;
        bool ready = false;
    };

    ORDERED_WRITE(size_t aCount, size_t aWindow) : count(aCount), window(aWindow), slots(aWindow) {}

    const size_t count;
    const size_t window;
    std::vector<SLOT> slots;
    std::mutex lock;
    std::condition_variable changed;
    std::atomic<size_t> nextChunk{0};
    size_t written = 0;
    bool failed = false;
};

// A worker's loop: takes the next chunk, waits until it lies within the window of
// the writing, formats it and hands it over in its slot.
void formatChunks(ORDERED_WRITE& aShared, const FORMAT& aFormat) {
    try {
        CHUNKS buf;

        for (;;) {
            size_t c = aShared.nextChunk++;

            if (c >= aShared.count) return;

            {
                std::unique_lock<std::mutex> hold(aShared.lock);
                aShared.changed.wait(
                    hold, [&] { return aShared.failed || c < aShared.written + aShared.window; });

                if (aShared.failed) return;
            }

            aFormat(c, buf);
            std::lock_guard<std::mutex> hold(aShared.lock);
            ORDERED_WRITE::SLOT& slot = aShared.slots[c % aShared.window];
            slot.len = buf.Take(slot.text);
            slot.ready = true;
            aShared.changed.notify_all();
        }
    } catch (const std::exception&) {
        // Out of memory, in practice: the list is left unfinished.
        std::lock_guard<std::mutex> hold(aShared.lock);
        aShared.failed = true;
        aShared.changed.notify_all();
    }
}

// The writing thread's loop: each chunk, in order, written once its slot is ready;
// stops at the first failure, its own or a worker's.
void writeReadyChunks(std::ostream& aOut, ORDERED_WRITE& aShared) {
    std::vector<char> text;

    for (size_t c = 0; c < aShared.count; ++c) {
        size_t len = 0;
        {
            std::unique_lock<std::mutex> hold(aShared.lock);
            aShared.changed.wait(
                hold, [&] { return aShared.failed || aShared.slots[c % aShared.window].ready; });

            if (aShared.failed) break;

            ORDERED_WRITE::SLOT& slot = aShared.slots[c % aShared.window];
            // The slot gets back the buffer written last, for a later chunk.
            text.swap(slot.text);
            len = slot.len;
            slot.ready = false;
        }

        aOut.write(text.data(), static_cast<std::streamsize>(len));
        std::lock_guard<std::mutex> hold(aShared.lock);
        aShared.written = c + 1;

        if (aOut.fail()) aShared.failed = true;

        aShared.changed.notify_all();
    }
}

bool writeInOrder(std::ostream& aOut, size_t aCount, int aThreads, const FORMAT& aFormat) {
    unsigned hw = std::thread::hardware_concurrency();
    int workers = std::min(aThreads, static_cast<int>(hw == 0 ? 1 : hw)) - 1;
    workers = static_cast<int>(std::min<size_t>(std::max(0, workers), aCount / 2));

    if (workers < 1) return writeSerially(aOut, aCount, aFormat);

    ORDERED_WRITE shared(aCount, 2 * static_cast<size_t>(workers));
    std::vector<std::thread> pool;

    try {
        for (int i = 0; i < workers; ++i)
            pool.emplace_back([&shared, &aFormat] { formatChunks(shared, aFormat); });
    } catch (const std::exception&) {
        // Fewer threads than hoped: the ones there do the work.
    }

    if (pool.empty()) return writeSerially(aOut, aCount, aFormat);

    try {
        writeReadyChunks(aOut, shared);
    } catch (...) {
        // However the writing ends (a stream that throws), the workers are stopped and
        // joined before this returns.
        {
            std::lock_guard<std::mutex> hold(shared.lock);
            shared.failed = true;
            shared.changed.notify_all();
        }

        for (std::thread& th : pool) th.join();

        throw;
    }

    for (std::thread& th : pool) th.join();

    return !shared.failed && !aOut.fail();
}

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

// Faces aFirst .. aLast of the list of every triangle as it is, then every one turned over and
// aCount further on (the bottom face), four a line.
void appendFaces(CHUNKS& aOut, const std::vector<LAYER_TRIPLET>& aTriangles, int aCount,
                 size_t aFirst, size_t aLast) {
    const size_t nt = aTriangles.size();

    for (size_t face = aFirst; face < aLast; ++face) {
        if (face > 0) aOut += (face % 4 == 0) ? ",\n" : ", ";

        if (face < nt) {
            const LAYER_TRIPLET& t = aTriangles[face];
            appendTriangle(aOut, t.i1, t.i2, t.i3);
        } else {
            const LAYER_TRIPLET& t = aTriangles[face - nt];
            appendTriangle(aOut, t.i2 + aCount, t.i1 + aCount, t.i3 + aCount);
        }

        aOut.Next();
    }
}

// Where the line breaks of a wall list stand before a loop: a counter of the pairs written,
// and whether any was.
struct WALL_STATE {
    int counter = 2;
    bool firstPair = true;

    bool NewlineNext() const { return counter % 4 == 2; }

    void Advance(bool aNewline, bool aClosing) {
        if (aNewline && !aClosing)
            counter = 1;
        else
            ++counter;

        firstPair = false;
    }

    // The state after the aSides pairs of a loop (the counter only matters modulo 4).
    void AdvanceLoop(size_t aSides) {
        for (size_t i = 0; i + 1 < aSides; ++i) Advance(NewlineNext(), false);

        Advance(NewlineNext(), true);
        counter %= 4;
    }
};

// The walls of a prism, two triangles for each edge of a loop, the top vertex aCount below its
// bottom one; the line breaks run on across the loops of one list from aState.
class WALLS {
public:
    WALLS(CHUNKS& aOut, int aCount, bool aHaveFaces, WALL_STATE aState)
        : out(aOut), n(aCount), haveFaces(aHaveFaces), state(aState) {}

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
        bool newline = state.NewlineNext();
        const char* sep = newline ? ",\n" : ", ";

        // Nothing precedes the first wall of a layer without faces.
        if (state.firstPair && !haveFaces) sep = newline ? " \n" : "  ";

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
        state.Advance(newline, closing);
    }

    CHUNKS& out;
    int n;
    bool haveFaces;
    WALL_STATE state;
};

// A piece of an index list: faces aFirst .. aLast, or the walls of the listed loops
// from aFirst to aLast, starting in aState.
struct INDEX_PIECE {
    bool walls = false;
    size_t first = 0;
    size_t last = 0;
    WALL_STATE state;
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
    const std::string heights[2] = {" " + formatNumber(aTopZ, prec),
                                    " " + formatNumber(aBottomZ, prec)};
    const size_t n = points.size();
    const size_t entries = 2 * n;

    // Entry j is vertex j modulo n, on top for the first n.
    auto format = [&](size_t aChunk, CHUNKS& aOut) {
        size_t last = std::min(entries, (aChunk + 1) * ENTRIES_PER_CHUNK);

        for (size_t j = aChunk * ENTRIES_PER_CHUNK; j < last; ++j) {
            if (j > 0) aOut += (j & 1) ? ", " : ",\n";

            const LAYER_VERTEX* vertex = points[j < n ? j : j - n];
            appendNumber(aOut, vertex->x, prec);
            aOut += ' ';
            appendNumber(aOut, vertex->y, prec);
            aOut += heights[j < n ? 0 : 1];
            aOut.Next();
        }
    };

    size_t chunks = (entries + ENTRIES_PER_CHUNK - 1) / ENTRIES_PER_CHUNK;

    if (!writeInOrder(aOutFile, chunks, options.threads, format)) {
        if (!aOutFile.fail()) error = "Write3DVertices(): out of memory";

        return false;
    }

    return true;
}

bool VRML_LAYER::WritePrismIndices(std::ostream& aOutFile, bool aIncludePlatedHoles) {
    if (outlines.empty()) {
        error = "WriteIndices(): no outline available";
        return false;
    }

    int n = static_cast<int>(ordmap.size());
    const bool haveFaces = !triangleList.empty();
    std::vector<INDEX_PIECE> pieces;
    // The loops that get walls, in list order.
    std::vector<const std::vector<int>*> walled;
    const size_t faces = 2 * triangleList.size();

    for (size_t f = 0; f < faces; f += ENTRIES_PER_CHUNK)
        pieces.push_back({false, f, std::min(faces, f + ENTRIES_PER_CHUNK), WALL_STATE()});

    // Which loops get walls is decided here, on this thread: the lookup may set the error.
    WALL_STATE state;
    size_t pieceSides = 0;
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

        if (pieces.empty() || !pieces.back().walls || pieceSides >= ENTRIES_PER_CHUNK) {
            pieces.push_back({true, walled.size(), walled.size(), state});
            pieceSides = 0;
        }

        walled.push_back(loop.get());
        pieces.back().last = walled.size();
        pieceSides += loop->size();
        state.AdvanceLoop(loop->size());
    }

    auto format = [&](size_t aPiece, CHUNKS& aOut) {
        const INDEX_PIECE& piece = pieces[aPiece];

        if (!piece.walls) {
            appendFaces(aOut, triangleList, n, piece.first, piece.last);
            return;
        }

        WALLS walls(aOut, n, haveFaces, piece.state);

        for (size_t w = piece.first; w < piece.last; ++w) walls.AppendLoop(*walled[w]);
    };

    if (!writeInOrder(aOutFile, pieces.size(), options.threads, format)) {
        if (!aOutFile.fail()) error = "WritePrismIndices(): out of memory";

        return false;
    }

    return true;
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

    CHUNKS out(aOutFile);

    if (aTopFlag) {
        appendFaces(out, triangleList, 0, 0, triangleList.size());
    } else {
        // Turned over: the second half of a prism's face list, at no offset.
        size_t nt = triangleList.size();

        for (size_t face = 0; face < nt; ++face) {
            if (face > 0) out += (face % 4 == 0) ? ",\n" : ", ";

            const LAYER_TRIPLET& t = triangleList[face];
            appendTriangle(out, t.i2, t.i1, t.i3);
            out.Next();
        }
    }

    out.Flush();
    return !aOutFile.fail();
}
