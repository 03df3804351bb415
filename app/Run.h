#pragma once
// `gloam run`: plays the game headless from the boot scene (or another scene of the build list),
// feeding an input script, printing the timeline and optionally writing the event log.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>

namespace gloam::app {

struct RunOptions {
    std::filesystem::path scenes;               // the folder of build.json
    std::filesystem::path data;                 // the settings store's folder
    std::string start;                          // empty: the boot scene
    uint64_t seed = 1;
    int fps = 60;
    std::optional<std::pair<int, int>> display;  // the device's display resolution; none: the default
    std::optional<double> seconds;              // none: 5 s after the input script's last line
    std::optional<std::filesystem::path> input;
    std::optional<std::filesystem::path> events;
    int hashEvery = 0;                          // a "hash" event every N frames; 0: none
    std::optional<std::pair<int, int>> render;  // draw every frame offscreen at this size; none: nothing is drawn
};

/// Seconds a run goes on after the input script's last line when --seconds is not given.
inline constexpr double kSecondsAfterLastInput = 5.0;

/// Runs the game. The timeline goes to `out`, problems that stop the run to `err`.
/// Returns 0 when the run went through, 1 when it could not start or its files failed.
int runGame(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace gloam::app
