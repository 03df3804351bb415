#pragma once
// Game time. All durations in seconds. Scaled time stops when timeScale is 0.

#include <cstdint>

namespace gloam {

class GameClock {
public:
    /// Scaled seconds since the previous frame; inside PhysicsTick, the fixed step (0.02). Steps
    /// are already counted in scaled time (half as many at time scale 0.5), so a step is never
    /// scaled again: timers summed over steps keep game time at any scale.
    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    /// Scaled seconds since the game started.
    double time() const { return time_; }
    float timeScale() const { return timeScale_; }
    /// Scale applied to frame time from the next frame on; negative values are taken as 0.
    void setTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    double unscaledTime() const { return unscaledTime_; }
    /// Length of one physics step in scaled seconds (0.02).
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    /// Frames run so far; the first frame is 1.
    int64_t frameCount() const { return frame_; }

    // Driven by the engine's frame loop.
    void beginFrame(float unscaledDelta);
    void setInFixedStep(bool inside) { inFixedStep_ = inside; }

private:
    float deltaTime_ = 0, unscaledDeltaTime_ = 0, timeScale_ = 1, fixedDeltaTime_ = 0.02f;
    double time_ = 0, unscaledTime_ = 0;
    int64_t frame_ = 0;
    bool inFixedStep_ = false;
};

}  // namespace gloam
