#pragma once
// The engine log: plain, warning and error lines. Every line is kept (tests read them)
// and forwarded to the trace sink, so the program's timeline shows them.

#include <fmt/core.h>

#include <string>
#include <vector>

namespace gloam {

enum class LogLevel { Info, Warning, Error };

const char* toString(LogLevel level);  // "info", "warning", "error"

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    void write(LogLevel level, std::string text);

    template <class... A>
    void info(fmt::format_string<A...> f, A&&... a) { write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...)); }
    template <class... A>
    void warning(fmt::format_string<A...> f, A&&... a) { write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...)); }
    template <class... A>
    void error(fmt::format_string<A...> f, A&&... a) { write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...)); }

    /// Every line written since start or the last clear(), oldest first.
    const std::vector<LogLine>& lines() const { return lines_; }
    /// True when some line of `level` contains `text`.
    bool contains(LogLevel level, std::string_view text) const;
    void clear() { lines_.clear(); }

    /// Also print each line to stderr (off by default; the program uses its timeline instead).
    void setEcho(bool echo) { echo_ = echo; }

private:
    std::vector<LogLine> lines_;
    bool echo_ = false;
};

/// The running engine's log. Safe to call without an engine (the line goes to stderr).
Log& log();

}  // namespace gloam
