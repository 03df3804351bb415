/*
 * Keeps log lines in memory, echoes them to stderr when asked, and folds repeats of a line into
 * summaries. write tells a line once and counts its repeats in repeats_; summariseRepeats, run at
 * the end of each engine step, closes the windows that have run out. Folding goes by the engine's
 * clock, so a log that is not the current engine's tells each line in full.
 */
#include <gloam/engine.h>
#include <gloam/log.h>

#include <algorithm>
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

namespace {
std::string spanText(double span) {
    if (span <= 1) return "second";
    if (span >= 60) return "minute";
    return fmt::format("{:g} seconds", span);
}
}  // namespace

void Log::write(LogLevel level, std::string text) {
    Engine* e = Engine::current();
    if (!e || &e->log() != this) {
        tell(level, std::move(text));
        return;
    }
    const double now = e->clock().unscaledTime();
    // The level digit in front keeps equal texts of different levels apart, and summarise reads
    // both back from the key.
    std::string key = std::string(1, char('0' + int(level))) + text;
    if (auto it = repeats_.find(key); it != repeats_.end()) {
        // A window that ended in this frame, before the engine summarised it, is summarised now.
        if (now >= it->second.since + it->second.span - 1e-9) summarise(it, now);
        // After a summary the window starts at now, so this line counts as its first repeat. If
        // the old window had no repeats, both tests fail and the line is told in full.
        if (it->second.count > 0 || now < it->second.since + it->second.span - 1e-9) {
            ++it->second.count;
            return;
        }
    }
    // A flood of ever new lines must not grow the table without end either.
    if (repeats_.size() > 4096) repeats_.clear();
    repeats_[std::move(key)] = {now, 1.0, 0};
    tell(level, std::move(text));
}

bool Log::summarise(std::unordered_map<std::string, Repeat>::iterator it, double now) {
    Repeat& r = it->second;
    if (r.count == 0) return false;  // quiet for a whole window: told in full next time
    const auto level = LogLevel(it->first[0] - '0');
    tell(level, fmt::format("{} ... repeated {} time{} in the last {}", std::string_view(it->first).substr(1), r.count,
                            r.count == 1 ? "" : "s", spanText(r.span)));
    // Windows last 1, 10, then 60 seconds, so a line repeated in every frame is summed up ever
    // more rarely. A quiet window ends that: the entry is erased and starts again at 1.
    r = {now, std::min(r.span * 10, 60.0), 0};
    return true;
}

void Log::summariseRepeats(double now, bool all) {
    for (auto it = repeats_.begin(); it != repeats_.end();) {
        if (!all && now < it->second.since + it->second.span - 1e-9) ++it;
        else if (summarise(it, now)) ++it;
        else it = repeats_.erase(it);
    }
}

void Log::tell(LogLevel level, std::string text) {
    if (echo_) std::fprintf(stderr, "[%s] %s\n", toString(level), text.c_str());
    if (Engine* e = Engine::current(); e && &e->log() == this && e->tracing())
        e->trace("log", {{"level", toString(level)}, {"text", text}});
    // Drops the oldest quarter in one go, so that a full log does not shift the whole vector for
    // each new line. contains cannot find dropped lines.
    if (lines_.size() >= kKeptLines) lines_.erase(lines_.begin(), lines_.begin() + kKeptLines / 4);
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
