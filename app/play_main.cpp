// The gloam-play program: gloam with the window, for `gloam play` (which hands over to it).
#include "Cli.h"
#include "Play.h"

#include <iostream>

int main(int argc, char** argv) {
    gloam::app::setPlayGame(&gloam::app::playGame);
    std::vector<std::string> args(argv + 1, argv + argc);
    return gloam::app::gloamMain(args, std::cout, std::cerr);
}
