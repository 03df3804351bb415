#include <gloam/engine.h>
#include <gloam/log.h>

#include <cstdio>

namespace gloam {

const char* toString(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::write(LogLevel level, std::string text) {
    if (echo_) std::fprintf(stderr, "[%s] %s\n", toString(level), text.c_str());
    if (Engine* e = Engine::current(); e && &e->log() == this && e->tracing())
        e->trace("log", {{"level", toString(level)}, {"text", text}});
    lines_.push_back({level, std::move(text)});
}

bool Log::contains(LogLevel level, std::string_view text) const {
    for (auto& l : lines_)
        if (l.level == level && l.text.find(text) != std::string::npos) return true;
    return false;
}

Log& log() {
    if (Engine* e = Engine::current()) return e->log();
    static Log fallback;
    fallback.setEcho(true);
    return fallback;
}

}  // namespace gloam
