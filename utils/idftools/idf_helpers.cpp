// Lines, fields, numbers, units and keyword texts of the IDF files: the parsing every reader
// builds on, apart from the reading frame and the output file.

#include "idf_helpers.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <istream>
#include <locale>
#include <ostream>
#include <sstream>

#include "idf_error.h"

namespace {

bool IsIdfSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A number begins with a digit or a point, after at most one sign; a "+" is stepped over
// (from_chars takes none). This also keeps out "inf" and "nan", which are no lengths.
bool StartsNumber(const char*& aFirst, const char* aLast) {
    const char* p = aFirst;

    if (p != aLast && (*p == '+' || *p == '-')) ++p;

    if (p == aLast || !(IsDigit(*p) || *p == '.')) return false;

    if (*aFirst == '+') ++aFirst;

    return true;
}

// For a decimal number that from_chars found out of range: true when its magnitude is below
// one, i.e. the decimal exponent of its first significant digit is negative.
bool Underflows(const char* aFirst, const char* aLast) {
    const char* p = aFirst;

    if (p != aLast && *p == '-') ++p;

    long lead = 0;  // decimal exponent of the first significant digit, before the exponent part
    bool significant = false;
    long intDigits = 0;

    for (; p != aLast && IsDigit(*p); ++p) {
        if (*p != '0') significant = true;
        if (significant) ++intDigits;
    }

    if (significant) {
        lead = intDigits - 1;
    } else if (p != aLast && *p == '.') {
        long zeros = 0;

        for (++p; p != aLast && *p == '0'; ++p) ++zeros;

        // Only zeros: zero itself, which is never out of range.
        if (p == aLast || !IsDigit(*p)) return false;

        lead = -zeros - 1;
    }

    while (p != aLast && *p != 'e' && *p != 'E') ++p;

    if (p == aLast) return lead < 0;

    ++p;
    const bool negative = p != aLast && *p == '-';

    if (p != aLast && (*p == '-' || *p == '+')) ++p;

    long exponent = 0;
    const std::from_chars_result r = std::from_chars(p, aLast, exponent);

    // An exponent beyond a long decides by its sign alone.
    if (r.ec == std::errc::result_out_of_range) return negative;

    if (negative) exponent = -exponent;

    return lead + exponent < 0;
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

bool ToMillimetres(double& aValue, UNIT_KIND aUnit, FILE_VERSION aVersion) {
    switch (aUnit) {
        case UNIT_MM:
            return true;
        case UNIT_THOU:
            aValue *= THOU_TO_MM;
            return true;
        case UNIT_TNM:
            if (aVersion != VERSION_2) return false;

            aValue *= TNM_TO_MM;
            return true;
    }

    return false;
}

void AppendUtf8(std::string& aOut, std::uint32_t aCode) {
    if (aCode < 0x80) {
        aOut += static_cast<char>(aCode);
    } else if (aCode < 0x800) {
        aOut += static_cast<char>(0xC0 | (aCode >> 6));
        aOut += static_cast<char>(0x80 | (aCode & 0x3F));
    } else if (aCode < 0x10000) {
        aOut += static_cast<char>(0xE0 | (aCode >> 12));
        aOut += static_cast<char>(0x80 | ((aCode >> 6) & 0x3F));
        aOut += static_cast<char>(0x80 | (aCode & 0x3F));
    } else {
        aOut += static_cast<char>(0xF0 | (aCode >> 18));
        aOut += static_cast<char>(0x80 | ((aCode >> 12) & 0x3F));
        aOut += static_cast<char>(0x80 | ((aCode >> 6) & 0x3F));
        aOut += static_cast<char>(0x80 | (aCode & 0x3F));
    }
}

std::string FixedText(double aValue, int aDecimals, bool aNegativeZero) {
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.precision(aDecimals);
    os << aValue;
    std::string text = os.str();

    if (!aNegativeZero && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);

    return text;
}

std::string WholeThouText(double aThou) {
    // Snapping first keeps a value like 999.99999... (25.4 mm in thou) from losing a whole thou.
    const double nearest = std::round(aThou);

    if (std::fabs(aThou - nearest) <= 1e-6) aThou = nearest;

    // + 0.0 turns a negative zero into zero.
    return FixedText(std::trunc(aThou) + 0.0, 0);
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
    const char* first = aField.data();
    const char* const last = first + aField.size();

    if (!StartsNumber(first, last)) return false;

    double value = 0.0;
    const std::from_chars_result r = std::from_chars(first, last, value);

    if (r.ptr != last) return false;

    if (r.ec == std::errc::result_out_of_range) {
        // Too small to hold reads as zero; too large is no number.
        if (!Underflows(first, last)) return false;

        value = aField[0] == '-' ? -0.0 : 0.0;
    } else if (r.ec != std::errc()) {
        return false;
    }

    aValue = value;
    return true;
}

bool ParseInteger(const std::string& aField, int& aValue) {
    const char* first = aField.data();
    const char* const last = first + aField.size();

    if (!StartsNumber(first, last)) return false;

    int value = 0;
    const std::from_chars_result r = std::from_chars(first, last, value);

    if (r.ec != std::errc() || r.ptr != last) return false;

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
