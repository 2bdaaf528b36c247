// The tracelift program entry: the process set-up only, so the whole run stays testable
// through tracelift::Run with streams of the caller.

#include <csignal>
#include <cstring>
#include <iostream>

#include "tracelift_dialog.h"

int main(int argc, char** argv) {
    // Prompts written to a closed pipe are lost, not fatal: the outline file is still written.
    std::signal(SIGPIPE, SIG_IGN);
    const bool help = argc == 2 && std::strcmp(argv[1], "-h") == 0;
    return tracelift::Run(argc, std::cin, std::cout, std::cerr, help);
}
