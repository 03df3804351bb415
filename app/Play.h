#pragma once
// `gloam play`: the game in a window, paced to real time, with mouse and keyboard standing for
// the phone's touch controls, and sound. Every input the window gives becomes an input-script
// line applied to the same frame loop as `gloam run`, so a recording (--record) replays headless
// to the same event log.

#include "Run.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>

namespace gloam {
class Engine;
class SceneRenderer;
class Window;
}  // namespace gloam

namespace gloam::app {

struct PlayOptions {
    RunOptions run;                              // scenes, data, start, seed, fps, display, input, events
    int width = 1280, height = 720;              // the window's size in pixels
    bool fullscreen = false;
    std::optional<std::filesystem::path> record;  // write the session as an input script
    bool unpaced = false;  // run the frames as fast as they come (tests), not in real time
    bool sound = true;     // open the audio device (the mixer runs either way)
    /// The size the renderer draws at, whatever the game sets; none: the game's rendering
    /// resolution, followed as the game changes it (it starts at the display's, --display, or the
    /// engine's default). Tests draw small.
    std::optional<std::pair<int, int>> renderSize;
    /// Called before each frame's window events are read, with the frame about to run (1 for
    /// the first). Tests feed the window synthetic events here.
    std::function<void(Engine&, Window&, int64_t frame)> beforeFrame;
    /// Called with each picture composed in the window, just before it is shown, with the frame
    /// it shows. Tests read the window's pixels here.
    std::function<void(Window&, const SceneRenderer&, int64_t frame)> beforePresent;
};

/// Plays the game until the window is closed, a quit, or --seconds of game time. The timeline
/// goes to `out`, problems to `err`. Returns 0, or 1 when it could not start (no window: the
/// message names the video driver's error) or a file failed.
int playGame(const PlayOptions& options, std::ostream& out, std::ostream& err);

}  // namespace gloam::app
