#pragma once
// The `gloam` command line: `gloam run [options]`, `gloam store list|get|set|delete`, `gloam --help`.

#include <iosfwd>
#include <string>
#include <vector>

namespace gloam::app {

/// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the run or the store command failed
inline constexpr int kExitUsage = 2;   // a bad option or argument; nothing ran

struct PlayOptions;
/// The window's game loop (playGame of Play.h). Only the gloam-play program and the play tests
/// link it, so that the headless program loads no window or sound library; `gloam play` in the
/// headless program hands over to gloam-play beside it.
using PlayGameFn = int (*)(const PlayOptions&, std::ostream& out, std::ostream& err);
void setPlayGame(PlayGameFn fn);

/// Runs the program on `args` (without the program name).
int gloamMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// The folder of the shipped scenes, as built in.
std::string shippedScenesDir();

}  // namespace gloam::app
