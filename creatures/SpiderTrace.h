#pragma once
// The "spider" event of the timeline, shared by the spider scripts:
// "spider" {"object", "action", "detail"}.

#include <gloam/engine.h>

#include <fmt/format.h>

#include <cmath>
#include <string>

namespace spider_trace {

/// A point as "(x, y, z)" to the centimetre; -0.00 is written 0.00.
inline std::string point(gloam::Vec3 p) {
    auto cm = [](float v) { return std::round(v * 100) / 100 + 0.0f; };
    return fmt::format("({:.2f}, {:.2f}, {:.2f})", cm(p.x), cm(p.y), cm(p.z));
}

inline void event(gloam::Engine& engine, const gloam::SceneObject& spider, const char* action, std::string detail) {
    if (engine.tracing())
        engine.trace("spider", {{"object", spider.name()}, {"action", action}, {"detail", std::move(detail)}});
}

}  // namespace spider_trace
