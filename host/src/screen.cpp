// Screen, rendering and device settings. Headless they only record what was asked, and trace it.
#include <gloam/engine.h>

#include <algorithm>

namespace gloam {

// Out-of-range levels are clamped, not refused, and the trace shows the level that was kept.
void Screen::setQualityLevel(int level) {
    qualityLevel = std::clamp(level, kLowestQuality, kHighestQuality);
    if (engine_ && engine_->tracing()) engine_->trace("quality", {{"level", qualityLevel}});
}

// A width or height below 1 refuses the whole call, so the full-screen flag and refresh rate keep
// their old values too.
void Screen::setResolution(int w, int h, bool fullScreenMode, int preferredRefreshRate) {
    if (w < 1 || h < 1) {
        if (engine_) engine_->log().warning("Screen: resolution {}x{} refused; it stays {}x{}", w, h, renderWidth, renderHeight);
        return;
    }
    renderWidth = width = w;
    renderHeight = height = h;
    fullScreen = fullScreenMode;
    refreshRate = preferredRefreshRate;
    if (engine_ && engine_->tracing()) engine_->trace("resolution", {{"width", w}, {"height", h}});
}

void Screen::setTargetFrameRate(int fps) {
    // Anything below 1 is stored as -1: 0 and -5 both become -1, while 1 stays 1.
    targetFrameRate = fps < 1 ? -1 : fps;
    if (engine_ && engine_->tracing()) engine_->trace("frame-rate", {{"target", targetFrameRate}});
}

std::string Screen::displayResolutionText() const {
    return std::to_string(displayWidth) + "x" + std::to_string(displayHeight);
}

// The count goes up even without an engine; only the trace needs one.
void Device::vibrate() {
    ++vibrations_;
    if (engine_ && engine_->tracing()) engine_->trace("vibrate", {});
}

}  // namespace gloam
