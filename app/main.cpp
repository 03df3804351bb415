// The gloam program; its logic lives in the gloam_app library.
#include "Cli.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return gloam::app::gloamMain(args, std::cout, std::cerr);
}
