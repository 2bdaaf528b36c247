// The library file reader through IDF3_BOARD::ReadFile, beside a fixed board whose
// placements name outlines the library may hold.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_model_check.h"
#include "fuzz_support.h"
#include "idf_parser.h"

namespace {

// The outline is a 10 by 10 square whose last point repeats its first. The two placements take one
// part on each side, the bottom one turned by 90.
const char* const BOARD =
    ".HEADER\nBOARD_FILE 3.0 \"fuzz\" 2024/01/01.00:00:00 1\nboard MM\n.END_HEADER\n"
    ".BOARD_OUTLINE ECAD\n1.6\n0 0 0 0\n0 10 0 0\n0 10 10 0\n0 0 10 0\n0 0 0 0\n"
    ".END_BOARD_OUTLINE\n"
    ".PLACEMENT\nG1 P1 U1\n1 1 0 0 TOP PLACED\nG2 P2 U2\n5 5 0 90 BOTTOM ECAD\n"
    ".END_PLACEMENT\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::SilenceCerr();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
    fuzz::RUN_FILES files;
    // The length is passed because the fuzzer's bytes have no terminator and may hold zeros.
    files.Add("board.emp", std::string(reinterpret_cast<const char*>(aData), aSize));
    // Only this path reaches ReadFile; the library sits beside it under the same stem.
    std::string board = files.Add("board.emn", BOARD);

    IDF3_BOARD model(IDF3::CAD_ELECTRICAL);
    // Rejecting the input is a valid result, but a failure without an error text traps.
    if (model.ReadFile(board))
        fuzz::CheckModel(model);
    else if (model.GetError().empty())
        __builtin_trap();
    return 0;
}
