#pragma once
// A frame-time readout in the top-left corner: "16.7 ms (60 fps)", smoothed over recent frames.

#include <gloam/script_component.h>

#include <string>

class FPSDisplay : public gloam::ScriptComponent {
public:
    void Tick();
    void OverlayDraw();

    /// The readout for a frame time in seconds; whole numbers round half away from zero.
    static std::string readout(float frameSeconds);

private:
    float deltaTime = 0;  // smoothed frame time, seconds
};
