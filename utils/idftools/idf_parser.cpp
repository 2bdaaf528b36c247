// The board model's life: clearing, the user's scale and precision, the placeholder outline,
// and finding the board and library files a reading starts from.

#include "idf_parser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <locale>
#include <new>
#include <sstream>

#include "idf_error.h"
#include "idf_parser_internal.h"

namespace fs = std::filesystem;

namespace {

// wchar_t holds UTF-32 code points here; the conversion must not depend on the user's locale,
// which may well be "C" while the name holds non-ASCII characters. False when a value is no
// Unicode scalar value; it is then written as U+FFFD, so the text can still be shown.
bool WideToUtf8(const std::wstring& aWide, std::string& aUtf8) {
    bool ok = true;
    aUtf8.clear();

    for (wchar_t wc : aWide) {
        auto cp = static_cast<std::uint32_t>(wc);

        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            ok = false;
            cp = 0xFFFD;
        }

        if (cp < 0x80) {
            aUtf8 += static_cast<char>(cp);
        } else if (cp < 0x800) {
            aUtf8 += static_cast<char>(0xC0 | (cp >> 6));
            aUtf8 += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            aUtf8 += static_cast<char>(0xE0 | (cp >> 12));
            aUtf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            aUtf8 += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            aUtf8 += static_cast<char>(0xF0 | (cp >> 18));
            aUtf8 += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            aUtf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            aUtf8 += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    return ok;
}

// Only a regular file (or a link to one) counts: a directory cannot be read, and a pipe or
// a device could block the reader or feed it without end.
bool FileExists(const fs::path& aPath) {
    struct stat st {};
    return ::stat(aPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FileReadable(const fs::path& aPath) {
    return ::access(aPath.c_str(), R_OK) == 0;
}

// A usable file name has a name part; the system's calls cannot take an embedded NUL.
bool NameIsWellFormed(const std::string& aName) {
    if (aName.empty() || aName.find('\0') != std::string::npos) return false;

    fs::path name = fs::path(aName).filename();
    return !name.empty() && name != "." && name != "..";
}

// The extension without its dot; empty for none and for a name that ends in a dot.
std::string ExtensionOf(const fs::path& aPath) {
    std::string ext = aPath.extension().string();
    return ext.empty() ? ext : ext.substr(1);
}

fs::path WithExtension(fs::path aPath, const std::string& aExt) {
    aPath.replace_extension(aExt);
    return aPath;
}

}  // namespace

namespace IDF3 {
namespace PARSER {

void SkipByteOrderMark(std::istream& aFile) {
    static const char mark[] = "\xEF\xBB\xBF";
    const std::streampos start = aFile.tellg();
    char head[3] = {0, 0, 0};

    aFile.read(head, 3);

    if (aFile.gcount() == 3 && std::equal(head, head + 3, mark)) return;

    // Not a mark (or a file shorter than one): read from the start as it stands.
    aFile.clear(aFile.rdstate() & ~(std::ios::eofbit | std::ios::failbit));
    aFile.seekg(start);
}

}  // namespace PARSER
}  // namespace IDF3

IDF3_BOARD::IDF3_BOARD(IDF3::CAD_KIND aCadType) : cadType(aCadType) {
    olnBoard.attachBoard(this);
    olnBoard.setThickness(1.6);
}

IDF3_BOARD::~IDF3_BOARD() {
    Clear();
}

void IDF3_BOARD::Clear() {
    double thickness = olnBoard.GetThickness();

    boardName.clear();
    brdSource.clear();
    brdDate.clear();
    libSource.clear();
    libDate.clear();
    sRefDes.clear();
    iRefDes = 0;
    splitCounters.clear();
    brdFileVersion = 0;
    libFileVersion = 0;
    strayLines = 0;
    firstStrayLine = 0;

    noteComments.clear();
    drillComments.clear();
    placeComments.clear();

    notes.clear();
    board_drills.clear();
    // Components first: their outline data release references on the component outlines.
    components.clear();
    compOutlines.clear();

    olnOther.clear();
    olnRoute.clear();
    olnPlace.clear();
    olnRouteKeepout.clear();
    olnViaKeepout.clear();
    olnPlaceKeepout.clear();
    olnGroup.clear();

    // The board's own outline is part of the model: a cleared model holds no loops of it
    // either. It is cleared unguarded, as the model itself owns it.
    olnBoard.clear();
    olnBoard.setThickness(thickness);
    olnBoard.SetUnit(IDF3::UNIT_MM);

    unit = IDF3::UNIT_MM;
    userScale = 1.0;
}

bool IDF3_BOARD::SetUserScale(double aScaleFactor) {
    if (aScaleFactor == 0.0) {
        errormsg = IDF_STORED_TAG("IDF3_BOARD::SetUserScale");
        errormsg += "* BUG: user scale factor must not be 0";
        return false;
    }

    userScale = aScaleFactor;
    return true;
}

bool IDF3_BOARD::SetUserPrecision(int aPrecision) {
    if (aPrecision < 1 || aPrecision > 8) {
        errormsg = IDF_STORED_TAG("IDF3_BOARD::SetUserPrecision");
        errormsg += IDF3::Compose("* precision value (", aPrecision, ") must be 1..8");
        return false;
    }

    userPrec = aPrecision;
    return true;
}

IDF3_COMP_OUTLINE* IDF3_BOARD::FindCompOutline(const std::string& aFullName) const {
    auto it = compOutlines.find(aFullName);
    return it == compOutlines.end() ? nullptr : it->second.get();
}

IDF3_COMP_OUTLINE* IDF3_BOARD::GetInvalidOutline(const std::string& aGeomName,
                                                 const std::string& aPartName) {
    std::string uid = (aGeomName.empty() && aPartName.empty()) ? std::string("NOGEOM_NOPART")
                                                               : aGeomName + "_" + aPartName;

    if (IDF3_COMP_OUTLINE* known = FindCompOutline(uid)) return known;

    try {
        auto placeholder = std::make_unique<IDF3_COMP_OUTLINE>(this);

        if (!placeholder->MakePlaceholder(aGeomName, aPartName)) return nullptr;

        IDF3_COMP_OUTLINE* outline = placeholder.get();
        compOutlines.emplace(uid, std::move(placeholder));
        return outline;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool IDF3_BOARD::ReadFile(const std::wstring& aFullFileName, bool aNoSubstituteOutlines) {
    std::string name;

    if (!WideToUtf8(aFullFileName, name)) {
        Clear();
        errormsg = IDF_ERROR(__FILE__, "IDF3_BOARD::ReadFile", __LINE__,
                             "\n* invalid file name: '" + name + "'")
                       .what();
        return false;
    }

    return readFileUtf8(name, aNoSubstituteOutlines);
}

bool IDF3_BOARD::ReadFile(const std::string& aFullFileNameUtf8, bool aNoSubstituteOutlines) {
    return readFileUtf8(aFullFileNameUtf8, aNoSubstituteOutlines);
}

bool IDF3_BOARD::readFileUtf8(const std::string& aGivenName, bool aNoSubstituteOutlines) {
    static const char* const METHOD = "IDF3_BOARD::ReadFile";
    errormsg.clear();

    try {
        if (!NameIsWellFormed(aGivenName))
            IDF_THROW(METHOD, "\n* invalid file name: '", aGivenName, "'");

        const fs::path given(aGivenName);
        const std::string ext = ExtensionOf(given);
        std::string libExt;

        if (ext == "EMN") {
            libExt = "EMP";
        } else if (ext == "emn") {
            libExt = "emp";
        } else {
            errormsg = IDF3::Compose(__FILE__, ": ", METHOD, ": ", __LINE__, "\n",
                                     "* [INFO] invalid file name: '", aGivenName, "'");
        }

        fs::path brdName;
        fs::path libName;

        if (FileExists(given)) {
            if (libExt.empty()) {
                // Another extension: the board file is the emn file of that base name and the
                // library name keeps the file's own extension.
                brdName = WithExtension(given, "emn");
                libName = given;
            } else {
                // The file itself is the board file, whatever the case of its extension.
                brdName = given;
                libName = WithExtension(given, libExt);
            }
        } else {
            brdName = WithExtension(given, "emn");
            libName = WithExtension(given, "emp");

            if (!FileExists(brdName)) {
                brdName = WithExtension(given, "EMN");
                libName = WithExtension(given, "EMP");
            }
        }

        if (!FileExists(brdName)) IDF_THROW(METHOD, "\n* no such file: '", aGivenName, "'");

        if (!FileReadable(brdName)) IDF_THROW(METHOD, "\n* cannot read file: '", aGivenName, "'");

        if (FileExists(libName)) {
            if (!FileReadable(libName))
                IDF_THROW(METHOD, "\n* cannot read library file: '", libName.string(), "'");

            readLibFile(libName.string());
        } else {
            IDF_WARN(METHOD, "no associated library file (*.emp)\n");
        }

        readBoardFile(brdName.string(), aNoSubstituteOutlines);
    } catch (const std::exception& e) {
        Clear();
        errormsg = e.what();
        return false;
    }

    return true;
}
