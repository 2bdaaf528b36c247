#pragma once

// Shared by the board model's tests: in-memory reading through the private readers, captured
// warnings, and small board and library texts to build cases from.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ios>
#include <locale>
#include <sstream>
#include <string>

#include "diagnostics.h"
#include "idf_parser.h"

// Drives the board model's private readers on strings, set up as the file readers set up
// their streams.
class IDF3_BOARD_TEST_ACCESS {
public:
    static std::istringstream MakeStream(const std::string& aText) {
        std::istringstream in(aText);
        in.exceptions(std::ios_base::badbit);
        in.imbue(std::locale::classic());
        return in;
    }

    // A whole board file: header, sections, what follows the placement section.
    static void ReadBoard(IDF3_BOARD& aBoard, const std::string& aText,
                          bool aNoSubstitute = false) {
        std::istringstream in = MakeStream(aText);
        IDF3::READ_STAGE state = IDF3::STAGE_START;
        aBoard.readBrdHeader(in, &state);
        aBoard.readBrdBody(in, &state, aNoSubstitute, "board.emn");
    }

    static IDF3::READ_STAGE ReadBoardHeader(IDF3_BOARD& aBoard, const std::string& aText) {
        std::istringstream in = MakeStream(aText);
        IDF3::READ_STAGE state = IDF3::STAGE_START;
        aBoard.readBrdHeader(in, &state);
        return state;
    }

    // Sections only, from aState on; aState keeps what the readers left, also on a throw.
    static void ReadSections(IDF3_BOARD& aBoard, const std::string& aText, IDF3::READ_STAGE& aState,
                             bool aNoSubstitute = false) {
        std::istringstream in = MakeStream(aText);

        while (aState != IDF3::STAGE_PLACEMENT && in.good())
            aBoard.readBrdSection(in, &aState, aNoSubstitute);
    }

    static void ReadLibrary(IDF3_BOARD& aBoard, const std::string& aText) {
        std::istringstream in = MakeStream(aText);
        IDF3::READ_STAGE state = IDF3::STAGE_START;
        aBoard.readLibHeader(in, &state);
        aBoard.readLibBody(in, &state);
    }

    static void ReadLibSection(IDF3_BOARD& aBoard, const std::string& aText, IDF3_BOARD* aTarget) {
        std::istringstream in = MakeStream(aText);
        IDF3::READ_STAGE state = IDF3::STAGE_HEADER;
        aBoard.readLibSection(in, &state, aTarget);
    }

    // Placement records after the ".PLACEMENT" line; true results are counted.
    static int ReadPlacements(IDF3_BOARD& aBoard, const std::string& aText,
                              IDF3::READ_STAGE& aState, bool aNoSubstitute = false) {
        std::istringstream in = MakeStream(aText);
        IDF3_COMP_OUTLINE_DATA scratch;
        int count = 0;

        while (scratch.readPlaceData(in, &aState, &aBoard, aBoard.GetIDFVersion(), aNoSubstitute))
            ++count;

        return count;
    }

    static void SetVersion(IDF3_BOARD& aBoard, IDF3::FILE_VERSION aVersion) {
        aBoard.idfVer = aVersion;
    }

    static void SetUnit(IDF3_BOARD& aBoard, IDF3::UNIT_KIND aUnit) { aBoard.unit = aUnit; }

    static int NoRefDesCounter(const IDF3_BOARD& aBoard) { return aBoard.iRefDes; }
};

namespace parser_test {

using idf_test::CaseName;

// The message of an IDF_ERROR from the method name on (the tag's file and line vary).
inline std::string FromMethod(const std::string& aText, const std::string& aMethod) {
    std::string::size_type at = aText.find(aMethod + "(): ");
    return at == std::string::npos ? "<no method " + aMethod + " in: " + aText + ">"
                                   : aText.substr(at);
}

// Runs aAction and returns the text of the exception it raised, or "" when it raised none.
template <typename ACTION>
std::string ErrorOf(ACTION&& aAction) {
    try {
        aAction();
    } catch (const std::exception& e) {
        return e.what();
    }

    return "";
}

// Everything written to std::cerr while aAction runs; exceptions pass through afterwards.
template <typename ACTION>
std::string WarningsOf(ACTION&& aAction) {
    testing::internal::CaptureStderr();

    try {
        aAction();
    } catch (...) {
        testing::internal::GetCapturedStderr();
        throw;
    }

    return testing::internal::GetCapturedStderr();
}

inline int CountOf(const std::string& aText, const std::string& aPart) {
    int count = 0;

    for (std::string::size_type at = aText.find(aPart); at != std::string::npos;
         at = aText.find(aPart, at + aPart.size()))
        ++count;

    return count;
}

constexpr const char* HEADER_V3_MM =
    ".HEADER\nBOARD_FILE 3.0 \"Tool 1.0\" 2024/01/01.12:00:00 1\n"
    "\"demo board\" MM\n.END_HEADER\n";
constexpr const char* HEADER_V3_THOU =
    ".HEADER\nBOARD_FILE 3.0 \"Tool\" 2024/01/01 1\n"
    "demo THOU\n.END_HEADER\n";
constexpr const char* HEADER_V2_MM =
    ".HEADER\nBOARD_FILE 2.0 \"Tool\" 2024/01/01 1\n"
    "demo MM\n.END_HEADER\n";
constexpr const char* HEADER_V2_TNM =
    ".HEADER\nBOARD_FILE 2.0 \"Tool\" 2024/01/01 1\n"
    "demo TNM\n.END_HEADER\n";

// A 100 x 50 board, 1.6 thick, in millimetres.
constexpr const char* BOARD_OUTLINE_SECTION =
    ".BOARD_OUTLINE UNOWNED\n1.6\n0 0 0 0\n0 100 0 0\n"
    "0 100 50 0\n0 0 50 0\n0 0 0 0\n.END_BOARD_OUTLINE\n";

constexpr const char* LIB_HEADER =
    ".HEADER\nLIBRARY_FILE 3.0 \"Tool 1.0\" 2024/01/01 1\n"
    ".END_HEADER\n";

// A 1 x 1 electrical outline "G1" "P1", 2 mm high.
constexpr const char* ELECTRICAL_G1 =
    ".ELECTRICAL\n\"G1\" \"P1\" MM 2.0\n0 0 0 0\n0 1 0 0\n"
    "0 1 1 0\n0 0 1 0\n0 0 0 0\n.END_ELECTRICAL\n";

// A scratch directory, removed with its content at the end of the test.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "idfparserXXXXXX").string();
        char* made = ::mkdtemp(pattern.data());
        if (made) path = made;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(const std::string& aName, const std::string& aText) const {
        std::string name = path + "/" + aName;
        std::ofstream out(name, std::ios::binary);
        out << aText;
        return name;
    }
    std::string Name(const std::string& aName) const { return path + "/" + aName; }

    std::string path;
};

}  // namespace parser_test
