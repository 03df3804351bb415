#include "FadeInOut.h"

#include <gloam/engine.h>

#include <algorithm>

float FadeInOut::fadeSpeed = 0.3f;
float FadeInOut::alpha = 1.0f;
int FadeInOut::fadeDir = -1;

void FadeInOut::FirstTick() {
    alpha = 1;
    fadeIn();
}

void FadeInOut::OverlayDraw() {
    // Runs in both passes of a frame, so a fade moves twice as fast as fadeSpeed says; the
    // timings of every scene change are built on that.
    alpha += fadeDir * fadeSpeed * gloam::gameClock().deltaTime();
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    gloam::Overlay& overlay = engine().overlay();
    gloam::Rgba tint = overlay.color();
    tint.a = alpha;
    overlay.setColor(tint);
    overlay.setDepth(drawDepth);
    const gloam::Screen& screen = engine().screen();
    overlay.drawTexture({0, 0, float(screen.width), float(screen.height)}, fadeOutTexture);
}

void FadeInOut::fadeIn() { fadeDir = -1; }

void FadeInOut::fadeOut() { fadeDir = 1; }

void FadeInOut::set(int dir, float speed) {
    fadeDir = dir;
    fadeSpeed = speed;
}

void FadeInOut::resetClassValues() {
    alpha = 1.0f;
    fadeDir = -1;
    fadeSpeed = 0.3f;
}
