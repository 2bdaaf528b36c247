#pragma once

// Board texts the end-to-end tests start from: the header of a board file and the outline of a
// plain 100 x 50 board.

#include <string>

namespace idf_test {

// A board file's header: aName as it stands in the file (quoted, or not), in aUnit.
inline std::string BoardHeader(const std::string& aName = "\"test board\"",
                               const std::string& aUnit = "MM",
                               const std::string& aVersion = "3.0") {
    return ".HEADER\nBOARD_FILE " + aVersion + " \"test\" 2026/12/20.00:00:00 1\n" + aName + " " +
           aUnit + "\n.END_HEADER\n";
}

// A 100 x 50 board, 1.6 thick, wound counter-clockwise.
constexpr const char RECT_OUTLINE[] = R"(.BOARD_OUTLINE ECAD
1.6
0 0 0 0
0 100 0 0
0 100 50 0
0 0 50 0
0 0 0 0
.END_BOARD_OUTLINE
)";

}  // namespace idf_test
