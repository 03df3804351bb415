#pragma once
// The engine log: plain, warning and error lines. Lines are kept (tests read them) and forwarded
// to the trace sink, so the program's timeline shows them.
//
// A line repeated word for word is told once; its repeats within the next second are counted and
// told as one line when the second is over ("<line> ... repeated 59 times in the last second").
// A line that goes on repeating is summarised over 10 s, then once a minute; one that stops is
// told in full again the next time. The time is the running engine's unscaled clock (a paused
// game still summarises); without an engine every line is told. The log keeps the last
// kKeptLines lines, so a long run's memory stays bounded.

#include <fmt/core.h>

#include <string>
#include <unordered_map>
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

    /// The lines told since start or the last clear() (at most the last kKeptLines), oldest first.
    const std::vector<LogLine>& lines() const { return lines_; }
    /// True when some line of `level` contains `text`.
    bool contains(LogLevel level, std::string_view text) const;
    void clear() {
        lines_.clear();
        repeats_.clear();
    }

    /// Tells the repeats whose window has ended by unscaled time `now` (the engine calls it after
    /// every frame); `all`: every pending count, at program exit.
    void summariseRepeats(double now, bool all = false);

    static constexpr size_t kKeptLines = 20000;

    /// Also print each line to stderr (off by default; the program uses its timeline instead).
    void setEcho(bool echo) { echo_ = echo; }

private:
    struct Repeat {
        double since;  // the start of the window
        double span;   // its length: 1 s, 10 s, then 60 s
        int count;     // repeats held back in it
    };
    void tell(LogLevel level, std::string text);
    // Tells the line's held-back repeats and opens its next window; false when there were none.
    bool summarise(std::unordered_map<std::string, Repeat>::iterator it, double now);
    std::vector<LogLine> lines_;
    std::unordered_map<std::string, Repeat> repeats_;  // by level and text
    bool echo_ = false;
};

/// The running engine's log. Safe to call without an engine (the line goes to stderr).
Log& log();

}  // namespace gloam
