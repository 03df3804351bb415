#pragma once
// The two views of a run: a readable timeline (one line per notable thing, with its game time)
// and the event log (one JSON object per line with "t", "frame" and "type").

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace gloam::app {

struct TraceEvent {
    double t = 0;       // game seconds
    int64_t frame = 0;  // 0 before the first frame
    std::string type;
    nlohmann::json data;
};

/// The event as one JSON line (without the newline): "t", "frame", "type", then the event's own
/// fields. Times are rounded to the microsecond.
std::string eventLine(const TraceEvent& event);

/// The event as a timeline line (without the newline), e.g. "   4.517  scene Leng".
std::string timelineLine(const TraceEvent& event);

/// A timeline line for something the run itself did at time `t` (inputs, the end of the run).
std::string timelineNote(double t, std::string_view text);

}  // namespace gloam::app
