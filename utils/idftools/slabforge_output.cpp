// The names and texts of a run: board texts as valid UTF-8 for log and scene, file names as the
// bytes they are, the digits for a scale, and the path of the scene beside the board file.

#include <wx/filename.h>
#include <wx/strconv.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "idf_helpers.h"
#include "slabforge.h"

namespace {

// The number of bytes a lead byte announces, in the original scheme of up to six; 0 for a
// continuation byte and for 0xFE and 0xFF.
int AnnouncedLength(unsigned char aLead) {
    if (aLead < 0x80) return 1;
    if (aLead < 0xC0) return 0;
    if (aLead < 0xE0) return 2;
    if (aLead < 0xF0) return 3;
    if (aLead < 0xF8) return 4;
    if (aLead < 0xFC) return 5;
    if (aLead < 0xFE) return 6;
    return 0;
}

bool IsContinuation(unsigned char aByte) {
    return (aByte & 0xC0) == 0x80;
}

// The code point of the sequence of aLength bytes at aText, or -1 where UTF-8 may not hold it:
// an overlong form, a surrogate, a value beyond U+10FFFF.
long DecodeSequence(const unsigned char* aText, int aLength) {
    static const long smallest[] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
    long value = aLength == 1 ? aText[0] : aText[0] & (0x7F >> aLength);
    for (int i = 1; i < aLength; ++i) value = (value << 6) | (aText[i] & 0x3F);
    if (value < smallest[aLength] || value > 0x10FFFF) return -1;
    if (value >= 0xD800 && value <= 0xDFFF) return -1;
    return value;
}

constexpr long REPLACEMENT_CHARACTER = 0xFFFD;

// File-name bytes that are no UTF-8 travel through the framework's wide strings as these
// code points, which no valid UTF-8 decodes to, and come back as the same bytes.
constexpr wchar_t ESCAPED_BYTE = 0xDC00;

// True when every lead byte is followed by as many continuation bytes as it announces: text
// meant as UTF-8, whatever code points it spells.
bool IsShapedLikeUtf8(const std::string& aBytes) {
    const unsigned char* text = reinterpret_cast<const unsigned char*>(aBytes.data());
    const size_t size = aBytes.size();
    for (size_t i = 0; i < size;) {
        const int length = AnnouncedLength(text[i]);
        if (length == 0 || size - i < static_cast<size_t>(length)) return false;
        for (int k = 1; k < length; ++k)
            if (!IsContinuation(text[i + k])) return false;
        i += static_cast<size_t>(length);
    }
    return true;
}

}  // namespace

wxString TextForLog(const std::string& aBytes) {
    if (aBytes.empty()) return wxString();
    const std::string utf8 = TextAsUtf8(aBytes);
    return wxString::FromUTF8(utf8.data(), utf8.size());
}

std::string TextAsUtf8(const std::string& aBytes) {
    std::string out;
    out.reserve(aBytes.size());
    const unsigned char* text = reinterpret_cast<const unsigned char*>(aBytes.data());
    if (!IsShapedLikeUtf8(aBytes)) {
        // What older exports write: every byte one Latin-1 character.
        for (unsigned char c : aBytes) IDF3::AppendUtf8(out, c);
        return out;
    }
    for (size_t i = 0; i < aBytes.size();) {
        const int length = AnnouncedLength(text[i]);
        const long code = DecodeSequence(text + i, length);
        IDF3::AppendUtf8(out, static_cast<std::uint32_t>(code < 0 ? REPLACEMENT_CHARACTER : code));
        i += static_cast<size_t>(length);
    }
    return out;
}

wxString PathFromBytes(const std::string& aBytes) {
    std::wstring wide;
    const unsigned char* text = reinterpret_cast<const unsigned char*>(aBytes.data());
    const size_t size = aBytes.size();
    for (size_t i = 0; i < size;) {
        const int length = AnnouncedLength(text[i]);
        bool whole = length > 0 && length <= 4 && size - i >= static_cast<size_t>(length);
        for (int k = 1; whole && k < length; ++k) whole = IsContinuation(text[i + k]);
        const long code = whole ? DecodeSequence(text + i, length) : -1;
        if (code < 0) {
            wide += static_cast<wchar_t>(ESCAPED_BYTE + text[i]);
            ++i;
        } else {
            wide += static_cast<wchar_t>(code);
            i += static_cast<size_t>(length);
        }
    }
    return wxString(wide);
}

std::string PathBytes(const wxString& aPath) {
    std::string bytes;
    for (wxUniChar c : aPath) {
        const long code = static_cast<long>(c.GetValue());
        if (code >= ESCAPED_BYTE + 0x80 && code <= ESCAPED_BYTE + 0xFF)
            bytes += static_cast<char>(code - ESCAPED_BYTE);
        else
            IDF3::AppendUtf8(bytes, static_cast<std::uint32_t>(code));
    }
    return bytes;
}

wxString PathForLog(const wxString& aPath) {
    return TextForLog(PathBytes(aPath));
}

int PrecisionForScale(double aScale) {
    if (aScale < 0.01) return 8;
    if (aScale < 0.1) return 7;
    if (aScale < 1.0) return 6;
    if (aScale < 10.0) return 5;
    return 4;
}

double WrittenResolution(int aPrecision) {
    // The layer writers write at least four digits; two points whose coordinates each differ
    // by less than one unit of the last digit may round alike.
    return std::sqrt(2.0) * std::pow(10.0, -std::max(aPrecision, 4));
}

wxString MakeOutputPath(const wxString& aInputFile) {
    wxFileName name(aInputFile);
    name.SetExt(wxS("wrl"));
    return NormalizeOutputPath(name.GetFullPath());
}

wxString NormalizeOutputPath(const wxString& aOutputFile) {
    wxFileName name(aOutputFile);
    // Only dots and the working directory: the shell has expanded the name already, and
    // expanding "~" or "$VAR" again would put the output somewhere other than asked.
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return name.GetFullPath();
}
