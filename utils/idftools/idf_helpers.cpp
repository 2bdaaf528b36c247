#include "idf_helpers.h"

#include <climits>
#include <istream>
#include <locale>
#include <ostream>
#include <sstream>

#include "idf_error.h"

namespace {

bool IsIdfSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

namespace IDF3 {

bool NextIDFLine(std::istream& aModel, std::string& aLine, bool& isComment,
                 std::streampos& aFilePos) {
    aLine.clear();
    // tellg() on a stream that is not good would set failbit; report no position instead.
    aFilePos = aModel.good() ? aModel.tellg() : std::streampos(-1);

    if (aModel.fail()) return false;

    std::getline(aModel, aLine);
    isComment = false;

    std::size_t first = 0;
    if (!aLine.empty() && aLine[0] == '#') {
        isComment = true;
        first = 1;
    }

    while (first < aLine.size() && IsIdfSpace(aLine[first])) ++first;

    std::size_t last = aLine.size();
    while (last > first && IsIdfSpace(aLine[last - 1])) --last;

    aLine = aLine.substr(first, last - first);

    if (!aLine.empty()) return true;

    return isComment;
}

bool GetIDFString(const std::string& aLine, std::string& aIDFString, bool& hasQuotes, int& aIndex) {
    // Indices are ints; anything past INT_MAX in an absurd line is out of reach, never wrapped.
    const int len =
        aLine.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(aLine.size());

    if (aIndex < 0 || aIndex >= len) return false;

    int idx = aIndex;
    while (idx < len && IsIdfSpace(aLine[idx])) ++idx;

    if (idx == len) {
        aIndex = len;
        return false;
    }

    if (aLine[idx] == '"') {
        hasQuotes = true;
        const int first = idx + 1;
        int close = first;
        while (close < len && aLine[close] != '"') ++close;

        if (close == len) {
            IDF_WARN("IDF3::GetIDFString", "unterminated quote mark in line:\n");
            aIndex = len;
            return false;
        }

        aIDFString = aLine.substr(first, close - first);
        aIndex = close + 1;
        return true;
    }

    hasQuotes = false;
    const int first = idx;
    while (idx < len && !IsIdfSpace(aLine[idx])) ++idx;

    aIDFString = aLine.substr(first, idx - first);
    aIndex = idx;
    return true;
}

bool MatchToken(const char* aKeyword, const std::string& aToken) {
    if (!aKeyword) return false;

    std::size_t i = 0;
    for (; i < aToken.size(); ++i) {
        if (aKeyword[i] == '\0') return false;

        // ASCII-only upper-casing: bytes of multi-byte characters must never change.
        char c = aToken[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');

        if (c != aKeyword[i]) return false;
    }

    return aKeyword[i] == '\0';
}

bool ParseNumber(const std::string& aField, double& aValue) {
    std::istringstream is(aField);
    is.imbue(std::locale::classic());
    double value = 0.0;
    is >> value;

    if (is.fail()) return false;

    aValue = value;
    return true;
}

bool ParseInteger(const std::string& aField, int& aValue) {
    std::istringstream is(aField);
    is.exceptions(std::ios::badbit);
    is.imbue(std::locale::classic());
    int value = 0;
    is >> value;

    if (is.fail()) return false;

    aValue = value;
    return true;
}

bool ParseIDFLayer(const std::string& aToken, IDF3::LAYER_KIND& aLayer) {
    static const struct {
        const char* keyword;
        IDF3::LAYER_KIND layer;
    } layers[] = {{"TOP", LAYER_TOP},
                  {"BOTTOM", LAYER_BOTTOM},
                  {"BOTH", LAYER_BOTH},
                  {"INNER", LAYER_INNER},
                  {"ALL", LAYER_ALL}};

    for (const auto& entry : layers) {
        if (MatchToken(entry.keyword, aToken)) {
            aLayer = entry.layer;
            return true;
        }
    }

    IDF_WARN("IDF3::ParseIDFLayer", "unrecognized IDF LAYER: '", aToken, "'\n");
    aLayer = LAYER_INVALID;
    return false;
}

bool ParseOwner(const std::string& aToken, IDF3::OWNER_KIND& aOwner) {
    if (MatchToken("UNOWNED", aToken)) {
        aOwner = OWNER_UNOWNED;
        return true;
    }

    if (MatchToken("ECAD", aToken)) {
        aOwner = OWNER_ECAD;
        return true;
    }

    if (MatchToken("MCAD", aToken)) {
        aOwner = OWNER_MCAD;
        return true;
    }

    IDF_WARN("IDF3::ParseOwner", "unrecognized IDF OWNER: '", aToken, "'\n");
    return false;
}

bool WriteLayersText(std::ostream& aBoardFile, IDF3::LAYER_KIND aLayer) {
    switch (aLayer) {
        case LAYER_TOP:
        case LAYER_BOTTOM:
        case LAYER_BOTH:
        case LAYER_INNER:
        case LAYER_ALL:
            aBoardFile << LayerText(aLayer);
            break;

        default:
            IDF_THROW("IDF3::WriteLayersText", "invalid IDF layer: ", static_cast<int>(aLayer));
    }

    return !aBoardFile.fail();
}

std::string LayerText(IDF3::LAYER_KIND aLayer) {
    switch (aLayer) {
        case LAYER_TOP:
            return "TOP";
        case LAYER_BOTTOM:
            return "BOTTOM";
        case LAYER_BOTH:
            return "BOTH";
        case LAYER_INNER:
            return "INNER";
        case LAYER_ALL:
            return "ALL";
        default:
            break;
    }

    return Compose("[INVALID LAYER VALUE]:", static_cast<int>(aLayer));
}

std::string OwnerText(IDF3::OWNER_KIND aOwner) {
    switch (aOwner) {
        case OWNER_UNOWNED:
            return "UNOWNED";
        case OWNER_MCAD:
            return "MCAD";
        case OWNER_ECAD:
            return "ECAD";
        default:
            break;
    }

    return Compose("UNKNOWN: ", static_cast<int>(aOwner));
}

std::string PlacementText(IDF3::PLACEMENT_KIND aPlacement) {
    switch (aPlacement) {
        case PLACEMENT_UNPLACED:
            return "UNPLACED";
        case PLACEMENT_PLACED:
            return "PLACED";
        case PLACEMENT_MCAD:
            return "MCAD";
        case PLACEMENT_ECAD:
            return "ECAD";
        default:
            break;
    }

    return Compose("[INVALID PLACEMENT VALUE]:", static_cast<int>(aPlacement));
}

}  // namespace IDF3
