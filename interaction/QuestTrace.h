#pragma once
// The "quest" trace event: a quest counter was lowered.

#include <gloam/engine.h>
#include <gloam/script_component.h>

namespace quest {

/// Traces "quest" {"object" (the object that lowered it), "counter", "count" (the new value)}.
inline void traceCount(const gloam::ScriptComponent& by, const char* counter, int count) {
    gloam::Engine& e = by.engine();
    if (e.tracing()) e.trace("quest", {{"object", by.object().name()}, {"counter", counter}, {"count", count}});
}

}  // namespace quest
