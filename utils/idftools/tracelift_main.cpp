#include <iostream>

#include "tracelift.h"

int main(int argc, char** /*argv*/) {
    return tracelift::Run(argc, std::cin, std::cout, std::cerr);
}
