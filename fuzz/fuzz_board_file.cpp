// The board file reader through the converter's entry, IDF3_BOARD::ReadFile, beside a fixed
// library that the placements can refer to.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_model_check.h"
#include "fuzz_support.h"
#include "idf_parser.h"

namespace {

const char* const LIBRARY =
    ".HEADER\nLIBRARY_FILE 3.0 \"fuzz\" 2024/01/01.00:00:00 1\n.END_HEADER\n"
    ".ELECTRICAL\n\"G1\" \"P1\" MM 2.0\n0 0 0 0\n0 1 0 0\n0 1 1 0\n0 0 1 0\n0 0 0 0\n"
    ".END_ELECTRICAL\n"
    ".MECHANICAL\nG2 P2 THOU 80\n0 0 0 0\n0 50 0 360\n.END_MECHANICAL\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::SilenceCerr();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
    fuzz::RUN_FILES files;
    files.Add("board.emp", LIBRARY);
    std::string board =
        files.Add("board.emn", std::string(reinterpret_cast<const char*>(aData), aSize));

    IDF3_BOARD model(IDF3::CAD_ELECTRICAL);
    if (model.ReadFile(board))
        fuzz::CheckModel(model);
    else if (model.GetError().empty())
        __builtin_trap();
    return 0;
}
