#pragma once
// One run of the game, frame by frame: the engine, the input script, the timeline and the event
// log. `gloam run` drives it as fast as it can; `gloam play` drives it in a window, paced to real
// time, feeding it live input. Both go through the same frame, so a session played in a window
// and recorded replays headless to the same event log.

#include "InputScript.h"
#include "Run.h"
#include "Timeline.h"

#include <gloam/trace_fields.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gloam {
class Engine;
class GpuContext;
class SceneRenderer;
class ScriptRegistry;
}  // namespace gloam

namespace gloam::app {

class InputPlayer;

class GameSession {
public:
    /// `timeline` receives the timeline; it must outlive the session.
    GameSession(const RunOptions& options, std::ostream& timeline);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    /// Reads the input script, opens the event log and boots the engine. False (with the reason
    /// on `err`) when the run cannot start.
    bool start(std::ostream& err);

    /// Runs one frame: the script's lines due by the frame's time, then `live` inputs (written
    /// without a time: "stick 0 1"), then the engine's step. Does nothing once the session is over.
    /// A live line that does not parse is refused with false and `error` set; nothing else runs.
    bool frame(const std::vector<std::string>& live = {}, std::string* error = nullptr);
    /// The run is over: quit (a script line, a live `quit`, or the game's own), the time limit
    /// passed, or game time stood still too long.
    bool over() const { return over_; }

    /// Ends the run (program exit: objects still alive are destroyed while the trace is told).
    /// Returns the exit status: 0, or 1 when writing the event log failed.
    int finish(std::ostream& err);

    /// Told every input applied, with its frame's game time, the frames since the first frame at
    /// that time (0 unless game time stands still), and the line without its time, in the order
    /// applied (the recording of `gloam play --record`).
    using InputObserver = std::function<void(double time, int framesAfter, const std::string& line)>;
    void setInputObserver(InputObserver fn) { inputObserver_ = std::move(fn); }
    /// Told every event after it is written (the window shakes on "vibrate").
    using EventObserver = std::function<void(const EventView&)>;
    void setEventObserver(EventObserver fn) { eventObserver_ = std::move(fn); }
    /// When false the default time limit does not apply (a window plays until it is closed);
    /// an explicit --seconds still does. Call before start().
    void setOpenEnded(bool open) { openEnded_ = open; }

    /// With options.render, draw in the GL context current on this thread (a window's) instead
    /// of a headless one of the session's own. Call before start().
    void useCurrentGpuContext();
    /// The renderer drawing each frame (with options.render), else null. Its frame() is what a
    /// window shows.
    SceneRenderer* renderer() const { return renderer_; }
    /// Whether the coming frames draw (a window skips those it will not show); a frame with a
    /// shot line draws either way. On at the start.
    void setDrawing(bool on) { drawing_ = on; }

    Engine& engine() { return *engine_; }
    /// A pause line holds the game (or will from the next frame on).
    bool paused() const;
    /// The game time the coming frame will have.
    double nextFrameTime() const;

private:
    /// The engine's trace sink: the event, unless the timeline's filters leave it out.
    void tell(std::string_view type, TraceFields fields);
    void write(const EventView& ev);
    /// The timeline's filters on an event: false leaves it out (a flickering object's switches,
    /// an "ai" flood); the first switch of a flicker is written as a "flickering" event instead.
    bool admit(double t, int64_t frame, std::string_view type, TraceFields fields);
    /// The game time and frame an event belongs to: the coming frame's while inputs are applied.
    std::pair<double, int64_t> stamp() const;
    void saveShots();
    bool apply(const InputCommand& c, double frameTime, int framesAfter);

    RunOptions options_;
    std::ostream& out_;
    InputScript script_;
    std::string inputName_;
    std::ofstream events_;
    bool eventsFailed_ = false;
    bool exiting_ = false;
    bool over_ = false;
    bool openEnded_ = false;
    bool drawing_ = true;
    size_t next_ = 0;
    double limit_ = 0, unscaledLimit_ = 0;
    std::optional<std::pair<double, int64_t>> inputStamp_;
    double anchorTime_ = 0;     // the game time of the frame below
    int64_t anchorFrame_ = -1;  // the first frame at the latest frame time
    SwitchFilter switches_;
    RepeatFilter repeats_;  // floods of "ai" events
    std::string objectText_, actionText_;  // the filters' keys when a field is not text
    EventWriter writer_;
    std::unique_ptr<ScriptRegistry> registry_;
    std::unique_ptr<GpuContext> gpu_;  // outlives the engine, whose renderer draws in it
    std::unique_ptr<Engine> engine_;
    SceneRenderer* renderer_ = nullptr;
    bool bannerShown_ = false;  // the pause banner is up
    std::vector<std::pair<std::string, int>> shots_;  // files (resolved) and lines, saved after the frame
    std::vector<std::string> shotErrors_;
    std::unique_ptr<InputPlayer> player_;
    InputObserver inputObserver_;
    EventObserver eventObserver_;
};

/// The line as written, without its time.
std::string inputText(const InputCommand& c);

}  // namespace gloam::app
