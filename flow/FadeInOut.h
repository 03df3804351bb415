#pragma once
// The full-screen fader every scene carries. All faders share one direction, rate and opacity,
// which outlive scenes: flow scripts steer a fade by writing fadeDir and fadeSpeed, never by
// holding a fader.

#include <gloam/script_component.h>
#include <gloam/state_hash.h>

#include <string>

class FadeInOut : public gloam::ScriptComponent {
public:
    std::string fadeOutTexture;      // the cover image, by texture name
    static float fadeSpeed;          // opacity change per second of each overlay pass
    int drawDepth = -1000;           // lower draws on top
    static float alpha;              // 0 clear .. 1 opaque
    static int fadeDir;              // -1 clears the cover, +1 builds it up

    void FirstTick();
    void OverlayDraw();

    void fadeIn();
    void fadeOut();

    /// Sets the shared direction and rate, as the flow scripts do before a scene change.
    static void set(int dir, float speed);
    /// The values the program starts with (1, -1, 0.3); a new run of the game begins with these.
    static void resetClassValues();

    /// The class-wide values are part of the state.
    void hashState(gloam::StateHasher& h) const override { h.addNumber(alpha), h.addInt(fadeDir), h.addNumber(fadeSpeed); }

    static void describe(auto& c) {
        c.field("fadeOutTexture", &FadeInOut::fadeOutTexture);
        c.field("drawDepth", &FadeInOut::drawDepth);
        c.operation("fadeIn", &FadeInOut::fadeIn);
        c.operation("fadeOut", &FadeInOut::fadeOut);
    }
};
