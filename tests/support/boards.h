#pragma once

// Board texts the end-to-end tests start from: the header of a board file, the outline of a
// plain 100 x 50 board, and a large board full of holes.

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

// A library of one outline, "geom" "part": a 2 x 1 rectangle, 2 mm tall.
constexpr const char SMALL_LIBRARY[] = R"(.HEADER
LIBRARY_FILE 3.0 "test" 2026/12/20.00:00:00 1
.END_HEADER
.ELECTRICAL
"geom" "part" MM 2.0
0 0 0 0
0 2 0 0
0 2 1 0
0 0 1 0
0 0 0 0
.END_ELECTRICAL
)";

// A 400 x 400 board with aHolesPerRow x aHolesPerRow vias: big enough that writing its scene
// takes a while, so that a run is still busy (its temporary file open) when a signal comes.
inline std::string LargeBoard(int aHolesPerRow) {
    std::string board = BoardHeader("\"large board\"") +
                        ".BOARD_OUTLINE ECAD\n1.6\n"
                        "0 0 0 0\n0 400 0 0\n0 400 400 0\n0 0 400 0\n0 0 0 0\n.END_BOARD_OUTLINE\n"
                        ".DRILLED_HOLES\n";
    const double pitch = 400.0 / (aHolesPerRow + 1);
    for (int row = 1; row <= aHolesPerRow; ++row)
        for (int col = 1; col <= aHolesPerRow; ++col)
            board += "0.5 " + std::to_string(col * pitch) + " " + std::to_string(row * pitch) +
                     " PTH BOARD VIA ECAD\n";
    return board + ".END_DRILLED_HOLES\n";
}

}  // namespace idf_test
