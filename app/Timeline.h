#pragma once
// The two views of a run: a readable timeline (one line per notable thing, with its game time)
// and the event log (one JSON object per line with "t", "frame" and "type").

#include <gloam/trace_fields.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gloam::app {

/// An event on its way to the timeline and the event log, viewed: what it refers to lives as long
/// as the call it is handed to. Its fields are typed, as the trace call gave them (in any order;
/// a key given twice keeps its last value), or, for an event built as JSON, the object `data`.
struct EventView {
    double t = 0;       // game seconds
    int64_t frame = 0;  // 0 before the first frame
    std::string_view type;
    std::span<const TraceField> fields;
    const nlohmann::json* data = nullptr;  // instead of fields
};

/// An event that keeps its data (as JSON): the filters' tests, tools.
struct TraceEvent {
    double t = 0;
    int64_t frame = 0;
    std::string type;
    nlohmann::json data;
    EventView view() const { return {t, frame, type, {}, &data}; }
};

using EventEmit = std::function<void(const EventView&)>;

/// Keeps the timeline readable where something switches on and off many times a second (a
/// flickering lamp, a pair of lights drawn at random every frame). Switch events ("active",
/// "light", "renderer") of one object pass while they come at least `kRest` apart; the third switch
/// in a row that comes sooner becomes a "flickering" event {"object", "switch" (the switch's type),
/// "on" (its state)}, and the object's further switches of that type are left out until it rests
/// `kRest` without switching. Then settle() tells where it came to rest: a "flickering" event
/// with "on" (the last state), "since" (the game time of the last switch) and "switches" (how many
/// were left out); a new scene, or the object's destruction, forgets it instead. A torch switched
/// on and off by hand is told in full; a lamp that flickers forever is told once.
class SwitchFilter {
public:
    static constexpr double kRest = 1.0;  // game seconds

    SwitchFilter() = default;
    // It keeps pointers into its own map.
    SwitchFilter(const SwitchFilter&) = delete;
    SwitchFilter& operator=(const SwitchFilter&) = delete;

    /// False when the event is to be left out; may turn it into a "flickering" event.
    bool pass(TraceEvent& event);

    /// The same decision on an event not yet built (its type, its "object" and its state: the
    /// "active" field of an "active" event, the "enabled" field of the others); Flicker: the
    /// event is to be told as a "flickering" event {"object", "switch": type, "on"}. Allocates
    /// nothing once the object's gate exists.
    enum class Verdict { Pass, Drop, Flicker };
    Verdict admit(double t, std::string_view type, std::string_view object, bool on);
    /// admit() for an event known to be a switch (isSwitch(type)).
    Verdict admitSwitch(double t, std::string_view type, std::string_view object, bool on);
    /// The switch events this filter gates.
    static bool isSwitch(std::string_view type) { return type == "active" || type == "light" || type == "renderer"; }
    /// Tells (through `emit`) each flickering object that has rested `kRest` by game time `now`.
    void settle(double now, int64_t frame, const EventEmit& emit);

private:
    struct Gate {
        std::string type, object;
        double last = 0;
        bool seen = false;
        int quick = 0;  // switches in a row, each sooner than kRest after the one before
        bool flickering = false;
        bool on = false;  // the last state
        int left = 0;     // switches left out since the flicker was told
    };
    const std::string& keyOf(std::string_view type, std::string_view object);
    /// The gate of `type` and `object` among the recent ones, or null.
    Gate* recentGate(std::string_view type, std::string_view object) const;
    void forgetRecent() { recent_ = {}; }
    std::unordered_map<std::string, Gate> gates_;  // by type and object name
    // The gates found last, each beside its key in the map's node: the lamps that switch every
    // frame are found without building and hashing their keys. Emptied whenever a gate leaves
    // the map (its node may come back under another key).
    struct Recent {
        const std::string* key = nullptr;
        Gate* gate = nullptr;
    };
    std::array<Recent, 4> recent_{};
    unsigned recentNext_ = 0;  // the entry to be taken next
    std::vector<std::unordered_map<std::string, Gate>::node_type> spare_;  // gates gone, for reuse
    std::vector<Gate*> flickering_;                // gates told as flickering, not yet at rest
    double earliestLast_ = 0;                      // no gate of flickering_ switched last before this
    std::string key_;                              // reused for look-ups
};

/// Folds floods of "ai" events, as the log folds repeated lines: a creature that flips between
/// two states every physics step (a hound whose volume reaches past its escape distance) would
/// otherwise fill the timeline. An event's object and action pass twice in `kWindow`; further
/// ones in that window are counted and left out, and settle() tells them as one "ai" event with
/// that object and action and the detail "... repeated N times in the last second". A pair that
/// goes on is summarised each window; one quiet for a window passes again in full.
class RepeatFilter {
public:
    static constexpr double kWindow = 1.0;  // game seconds
    static constexpr int kFree = 2;         // told in full per window

    bool pass(const TraceEvent& event);
    /// The same on an event not yet built, by its type, "object" and "action".
    bool admit(double t, std::string_view type, std::string_view object, std::string_view action);
    void settle(double now, int64_t frame, const EventEmit& emit);

private:
    struct Run {
        std::string object, action;
        double since = 0;
        int told = 0, held = 0;
    };
    std::unordered_map<std::string, Run> runs_;  // by object and action
    std::vector<std::unordered_map<std::string, Run>::node_type> spare_;  // runs gone quiet, for reuse
    std::string key_;                            // reused for look-ups
    std::string detail_;                         // reused for the summary's detail
};

/// Writes events as event-log lines and timeline lines into buffers it keeps: once they have grown
/// to the longest line, telling an event allocates nothing (an event built as JSON still does).
class EventWriter {
public:
    /// The event as one JSON line (without the newline): "t", "frame", "type", then the event's
    /// own fields in the order of their keys. Times are rounded to the microsecond (to the
    /// millisecond where only float noise is finer); numbers are written as the JSON library
    /// writes them (NaN and infinities as null). Valid until the next call.
    std::string_view eventLine(const EventView& event);
    /// The event as a timeline line (without the newline), e.g. "   4.517  scene Leng loaded".
    /// Valid until the next call.
    std::string_view timelineLine(const EventView& event);

    /// A field of the event being written: a typed value, or a JSON value too deep for one.
    struct Field {
        std::string_view key;
        TraceValue value;
        const nlohmann::json* json = nullptr;
    };

private:
    void gather(const EventView& event);
    std::vector<Field> fields_;  // the event's, by key, each key once
    std::string line_;
};

/// The value of an event's field as the timeline shows it: text as it is, anything else as its
/// JSON, written into `scratch`. Empty when there is no such field; a key given twice: its last.
std::string_view shownText(std::span<const TraceField> fields, std::string_view key, std::string& scratch);

/// The same, each line a string of its own.
std::string eventLine(const TraceEvent& event);
std::string timelineLine(const TraceEvent& event);

/// A timeline line for something the run itself did at time `t` (inputs, the end of the run).
std::string timelineNote(double t, std::string_view text);

}  // namespace gloam::app
