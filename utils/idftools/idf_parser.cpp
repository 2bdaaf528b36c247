// The board model's life: clearing, the user's scale and precision, the placeholder outline,
// and finding the board and library files a reading starts from.

#include "idf_parser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <locale>
#include <new>
#include <sstream>
#include <vector>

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

        IDF3::AppendUtf8(aUtf8, cp);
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

// The library extension that goes with a board file's: emn -> emp (IDF 3.0), bdf -> ldf
// (Allegro), brd -> lib (IDF 2.0), each letter in the case of the board's (Emn -> Emp).
// Empty for an extension that has no library of its own.
std::string PairedLibraryExtension(const std::string& aBoardExt) {
    static const char* const PAIRS[][2] = {{"emn", "emp"}, {"bdf", "ldf"}, {"brd", "lib"}};
    std::string lower = aBoardExt;

    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    for (const auto& pair : PAIRS) {
        if (lower != pair[0]) continue;

        std::string paired = pair[1];

        for (std::size_t i = 0; i < paired.size(); ++i) {
            if (std::isupper(static_cast<unsigned char>(aBoardExt[i])))
                paired[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(paired[i])));
        }

        return paired;
    }

    return std::string();
}

// The library files looked for, in order, beside the board file: its paired extension, then
// emp, then EMP; never the board file itself, nor a name twice.
std::vector<fs::path> LibraryCandidates(const fs::path& aBoardName) {
    std::vector<fs::path> names;

    for (const std::string& ext : {PairedLibraryExtension(ExtensionOf(aBoardName)),
                                   std::string("emp"), std::string("EMP")}) {
        if (ext.empty()) continue;

        fs::path name = WithExtension(aBoardName, ext);

        if (name != aBoardName && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }

    return names;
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
    iRefDes = 0;
    splitCounters.clear();
    outlineMatches.clear();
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
        fs::path brdName = given;

        // The file named is the board file, whatever its extension; only a name that is not
        // there is looked for as an emn (then EMN) file of that base name.
        if (!FileExists(given)) {
            brdName = WithExtension(given, "emn");

            if (!FileExists(brdName)) brdName = WithExtension(given, "EMN");
        }

        if (PairedLibraryExtension(ExtensionOf(given)).empty())
            errormsg = IDF3::Compose(__FILE__, ": ", METHOD, ": ", __LINE__, "\n",
                                     "* [INFO] invalid file name: '", aGivenName, "'");

        if (!FileExists(brdName)) IDF_THROW(METHOD, "\n* no such file: '", aGivenName, "'");

        if (!FileReadable(brdName)) IDF_THROW(METHOD, "\n* cannot read file: '", aGivenName, "'");

        // A panel is refused before anything is said about its library.
        IDF3::PARSER::RefusePanelFile(brdName.string());

        const std::vector<fs::path> tried = LibraryCandidates(brdName);
        auto found = std::find_if(tried.begin(), tried.end(),
                                  [](const fs::path& aPath) { return FileExists(aPath); });

        if (found != tried.end()) {
            if (!FileReadable(*found))
                IDF_THROW(METHOD, "\n* cannot read library file: '", found->string(), "'");

            readLibFile(found->string());
        } else {
            std::string names;

            for (const fs::path& path : tried)
                names += (names.empty() ? "'" : ", '") + path.string() + "'";

            IDF_WARN(METHOD, "no associated library file (*.emp)\n* looked for: ", names, "\n");
        }

        readBoardFile(brdName.string(), aNoSubstituteOutlines);
    } catch (const std::exception& e) {
        Clear();
        errormsg = e.what();
        return false;
    }

    return true;
}
