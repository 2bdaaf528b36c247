// The GLB container and the JSON text pieces of the glTF writer: byte layout only, no scene.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>

#include "slabforge_gltf.h"

namespace {

// Wraps a finished JSON text and its binary blocks in the GLB framing, and turns single strings
// and numbers into JSON text. The container works out every length before it writes the first
// byte, because the header states the total and the stream is never rewound. A refusal over size
// or alignment therefore leaves the stream untouched, while a stream error shows only at the end.
// The constants are byte strings read as little-endian numbers, apart from the version.
constexpr std::uint32_t GLB_MAGIC = 0x46546C67;  // "glTF"
constexpr std::uint32_t GLB_VERSION = 2;
constexpr std::uint32_t CHUNK_JSON = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t CHUNK_BIN = 0x004E4942;   // "BIN\0"

// Little-endian whatever the host.
void PutU32(std::ostream& aOut, std::uint64_t aValue) {
    char bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((aValue >> (8 * i)) & 0xFF);
    aOut.write(bytes, 4);
}

// Rounds up to a multiple of 4: 13 becomes 16, and 16 stays.
std::uint64_t Padded(std::uint64_t aSize) {
    return (aSize + 3) & ~std::uint64_t(3);
}

}  // namespace

bool WriteGlbContainer(const std::string& aJson, const std::vector<std::vector<char>>& aBinary,
                       std::ostream& aOut) {
    const std::uint64_t jsonLength = Padded(aJson.size());
    std::uint64_t binLength = 0;
    for (const std::vector<char>& block : aBinary) binLength += block.size();
    // The binary chunk is not padded here, since bytes added at the end could not repair the
    // offsets of misaligned blocks.
    if (binLength % 4 != 0) return false;

    std::uint64_t total = 12 + 8 + jsonLength;
    if (binLength > 0) total += 8 + binLength;
    if (total > std::numeric_limits<std::uint32_t>::max()) return false;

    PutU32(aOut, GLB_MAGIC);
    PutU32(aOut, GLB_VERSION);
    PutU32(aOut, total);

    PutU32(aOut, jsonLength);
    PutU32(aOut, CHUNK_JSON);
    aOut.write(aJson.data(), static_cast<std::streamsize>(aJson.size()));
    for (std::uint64_t i = aJson.size(); i < jsonLength; ++i) aOut.put(' ');

    if (binLength > 0) {
        PutU32(aOut, binLength);
        PutU32(aOut, CHUNK_BIN);
        for (const std::vector<char>& block : aBinary)
            aOut.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    return !aOut.fail();
}

std::string JsonString(const std::string& aText) {
    static const char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(aText.size() + 2);
    out += '"';
    for (char c : aText) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            out += "\\u00";
            out += HEX[u >> 4];
            out += HEX[u & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string JsonNumber(double aValue) {
    if (!std::isfinite(aValue)) return "0";
    // -0 is valid JSON, but reads oddly in a file meant for people too.
    if (aValue == 0.0) return "0";
    char text[64];
    // to_chars ignores the locale, so the decimal separator is always a point, as JSON demands.
    std::to_chars_result r = std::to_chars(text, text + sizeof(text), aValue);
    if (r.ec != std::errc()) return "0";
    return std::string(text, r.ptr);
}
