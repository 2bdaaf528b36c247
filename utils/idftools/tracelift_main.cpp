// The tracelift program entry: the process set-up only, so the whole run stays testable
// through tracelift::Run with streams of the caller.

#include <csignal>
#include <iostream>

#include "tracelift.h"

int main(int argc, char** /*argv*/) {
    // Prompts written to a closed pipe are lost, not fatal: the outline file is still written.
    std::signal(SIGPIPE, SIG_IGN);
    return tracelift::Run(argc, std::cin, std::cout, std::cerr);
}
