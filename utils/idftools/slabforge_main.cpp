// slabforge's executable: only what a process needs before the shared entry (a closed log
// pipe must not end the run).

#include <csignal>

#include "slabforge.h"

wxIMPLEMENT_APP_NO_MAIN(SLABFORGE);

int main(int argc, char** argv) {
    // A log piped into a reader that stops early ("| head") must not end the run: the failed
    // log writes are dropped and the scene is still written.
    std::signal(SIGPIPE, SIG_IGN);
    return SlabforgeMain(argc, argv);
}
