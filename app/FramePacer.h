#pragma once
// FramePacer: when `gloam play` shows a picture and when the next frame may start. The engine
// always steps at its fixed frame time, so a replay runs the same frames; only the pictures follow
// the frame rate the game sets, and only the waiting follows the real clock, which the caller
// reads and passes in (the pacer itself never looks at a clock).

namespace gloam::app {

class FramePacer {
public:
    /// Pictures shown per second of game frames by an unpaced run (a fast-forward: as many as
    /// a watcher can follow, without drawing every frame).
    static constexpr int kUnpacedPictureRate = 4;
    /// Seconds behind real time after which the pacer stops catching up (a slow load).
    static constexpr double kMaxLag = 0.25;

    /// `step`: the engine's fixed frame time in seconds. `paced`: frames keep to real time.
    FramePacer(double step, bool paced) : step_(step), paced_(paced) {}

    /// Asked once before each frame: whether its picture is drawn and shown. Paced, at the
    /// game's `targetFrameRate` (every frame when it is unset, below 1, or above the step's
    /// rate); unpaced, kUnpacedPictureRate per second of frames. The first frame always is.
    bool pictureDue(int targetFrameRate);

    /// The first frame starts at real time `now` (seconds, any monotonic origin).
    void start(double now) { deadline_ = now; }
    /// After a frame that ended at real time `now`: the real time the next frame should start at,
    /// one step after the last one's start; when that is more than kMaxLag in the past, `now` (the
    /// lag is dropped rather than raced through). Unpaced: `now`.
    double nextStart(double now);

private:
    double step_;
    bool paced_;
    double pictureIn_ = 0;  // seconds of frames until the next picture
    double deadline_ = 0;  // the real time the last frame was due to start
};

}  // namespace gloam::app
