#include "slabforge.h"

wxIMPLEMENT_APP_NO_MAIN(SLABFORGE);

int main(int argc, char** argv) {
    return SlabforgeMain(argc, argv);
}
