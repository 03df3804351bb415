#include "FPSDisplay.h"

#include <gloam/engine.h>

#include <cmath>

void FPSDisplay::Tick() { deltaTime += (gloam::gameClock().deltaTime() - deltaTime) * 0.1f; }

void FPSDisplay::OverlayDraw() {
    const gloam::Screen& screen = engine().screen();
    const int w = screen.width, h = screen.height;
    gloam::TextStyle style;
    style.alignment = gloam::TextAnchor::UpperLeft;
    style.fontSize = h * 5 / 100;
    style.textColor = {10, 10, 10.5f, 10};  // above 1: drawn as opaque white
    engine().overlay().label({0, 0, float(w), float(h * 2 / 100)}, readout(deltaTime), style);
}

std::string FPSDisplay::readout(float frameSeconds) {
    const double ms = std::round(double(frameSeconds) * 1000.0 * 10.0) / 10.0;
    // Before the first frame time is known there is no rate to show.
    const double fps = frameSeconds > 0 ? std::round(1.0 / double(frameSeconds)) : 0.0;
    return fmt::format("{:.1f} ms ({:.0f} fps)", ms, fps);
}
