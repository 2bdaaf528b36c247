// Reads a board with its library through the installed IDF library and prints what it holds:
// the library's version, the board's components and the holes it drills itself.

#include <idftools/idf_parser.h>
#include <idftools/idf_version.h>

#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: idf_consumer board.emn\n";
        return 2;
    }

    IDF3_BOARD board(IDF3::CAD_ELECTRICAL);

    if (!board.ReadFile(std::string(argv[1]))) {
        std::cerr << board.GetError() << "\n";
        return 1;
    }

    std::cout << "idftools " << IDFTOOLS_VERSION << ": " << board.GetComponents().size()
              << " components, " << board.GetBoardHoles().size() << " board holes\n";
    return 0;
}
