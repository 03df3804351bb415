#include "Timeline.h"

#include <fmt/format.h>

#include <cmath>

namespace gloam::app {

namespace {

// Times to the microsecond, and a time within 0.1 ms of a whole millisecond as that millisecond:
// the clock sums float frame times, so frame 1065 at 60 fps comes at 17.7500009 s (17.750001 when
// rounded), and ten minutes in it is 27 microseconds off. Frame times that fall between whole
// milliseconds (1/60 s is 16.667 ms) keep their microseconds.
double roundedTime(double t) {
    const double ms = std::round(t * 1e3) / 1e3;
    return std::abs(t - ms) < 1e-4 ? ms : std::round(t * 1e6) / 1e6;
}

std::string text(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

std::string number(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return text(j, key);
    if (it->is_number_float()) return fmt::format("{:g}", it->get<double>());
    return it->dump();
}

std::string describe(const TraceEvent& e) {
    const nlohmann::json& d = e.data;
    if (e.type == "scene") return fmt::format("scene {} loaded", text(d, "name"));
    if (e.type == "active")
        return fmt::format("{} switched {}", text(d, "object"), d.value("active", false) ? "on" : "off");
    if (e.type == "destroyed") return fmt::format("{} destroyed", text(d, "object"));
    if (e.type == "damage")
        return fmt::format("{} hurt by {}, health {}", text(d, "object"), number(d, "amount"), number(d, "health"));
    if (e.type == "death") return fmt::format("{} died", text(d, "object"));
    if (e.type == "ai") {
        std::string detail = text(d, "detail");
        return fmt::format("{} {}{}", text(d, "object"), text(d, "action"), detail.empty() ? std::string() : ": " + detail);
    }
    if (e.type == "spider")
        return fmt::format("{} {}: {}", text(d, "object"), text(d, "action"), text(d, "detail"));
    if (e.type == "doll") return fmt::format("{} phase {}", text(d, "object"), number(d, "phase"));
    if (e.type == "store") {
        if (d.value("deleted", false)) return fmt::format("store {} deleted", text(d, "key"));
        return fmt::format("store {} = {}", text(d, "key"), number(d, "value"));
    }
    if (e.type == "sound") {
        std::string on = text(d, "object");
        std::string at;
        if (auto p = d.find("position"); p != d.end() && p->is_array() && p->size() == 3)
            at = fmt::format(" at ({:g}, {:g}, {:g})", (*p)[0].get<double>(), (*p)[1].get<double>(), (*p)[2].get<double>());
        return fmt::format("sound {}{}{} (volume {})", text(d, "clip"), on.empty() ? std::string() : " on " + on, at,
                           number(d, "volume"));
    }
    if (e.type == "sound-stop") return fmt::format("sound on {} stopped", text(d, "object"));
    if (e.type == "particles")
        return fmt::format("particles on {} {}", text(d, "object"), d.value("emitting", false) ? "started" : "stopped");
    if (e.type == "anim") return fmt::format("animator {}: {} = {}", text(d, "object"), text(d, "parameter"), text(d, "value"));
    if (e.type == "log") return fmt::format("{}: {}", text(d, "level"), text(d, "text"));
    if (e.type == "quality") return fmt::format("quality level {}", number(d, "level"));
    if (e.type == "resolution") return fmt::format("rendering at {}x{}", number(d, "width"), number(d, "height"));
    if (e.type == "frame-rate") {
        const bool platform = d.value("target", -1) < 1;
        return platform ? std::string("frame rate: the platform's default") : fmt::format("frame rate {} fps", number(d, "target"));
    }
    if (e.type == "vibrate") return "vibrate";
    if (e.type == "effect")
        return fmt::format("{} on {} switched {}", text(d, "effect"), text(d, "object"), d.value("enabled", false) ? "on" : "off");
    if (e.type == "light" || e.type == "renderer")
        return fmt::format("{} {} switched {}", e.type, text(d, "object"), d.value("enabled", false) ? "on" : "off");
    if (e.type == "flickering") {
        const std::string what = text(d, "switch");
        const std::string who = (what == "active" ? "" : what + " ") + text(d, "object");
        const char* state = d.value("on", false) ? "on" : "off";
        if (d.contains("since"))
            return fmt::format("{} stopped flickering: {} since {:.3f} ({} switches not shown)", who, state,
                               d.value("since", 0.0), d.value("switches", 0));
        return fmt::format("{} flickering (now {}; quiet until it rests {:g} s)", who, state, SwitchFilter::kRest);
    }
    if (e.type == "dissolve") {
        if (text(d, "state") == "started") return fmt::format("{} dissolving from power {:.4g}", text(d, "object"), d.value("power", 0.0));
        return fmt::format("{} dissolve {} at power {:.4g}", text(d, "object"), text(d, "state"), d.value("power", 0.0));
    }
    if (e.type == "shader") return fmt::format("{} shader {}", text(d, "object"), text(d, "shader"));
    if (e.type == "portal") return fmt::format("portal {} {}", text(d, "object"), d.value("open", false) ? "opened" : "shut");
    if (e.type == "door") return fmt::format("door {} {}", text(d, "object"), text(d, "state"));
    if (e.type == "item") return fmt::format("item {} {}", text(d, "object"), text(d, "state"));
    if (e.type == "key") return fmt::format("key {} taken: {} unlocked", text(d, "object"), text(d, "door"));
    if (e.type == "quest") return fmt::format("quest {} = {} ({})", text(d, "counter"), number(d, "count"), text(d, "object"));
    if (e.type == "collider")
        return fmt::format("collider of {} switched {}", text(d, "object"), d.value("enabled", false) ? "on" : "off");
    if (e.type == "teleport") {
        std::string at;
        if (auto p = d.find("position"); p != d.end() && p->is_array() && p->size() == 3)
            at = fmt::format(" at ({:g}, {:g}, {:g})", (*p)[0].get<double>(), (*p)[1].get<double>(), (*p)[2].get<double>());
        return fmt::format("{} teleported from {} to {}{}", text(d, "object"), text(d, "from"), text(d, "to"), at);
    }
    if (e.type == "walk") {
        std::string at, by = text(d, "by");
        if (auto p = d.find("position"); p != d.end() && p->is_array() && p->size() == 3)
            at = fmt::format(" at ({:g}, {:g}, {:g})", (*p)[0].get<double>(), (*p)[1].get<double>(), (*p)[2].get<double>());
        return fmt::format("{} walk {}{}{}", text(d, "object"), text(d, "state"), at, by.empty() ? std::string() : " by " + by);
    }
    if (e.type == "camera") return fmt::format("camera {} switched {}", text(d, "object"), d.value("enabled", false) ? "on" : "off");
    if (e.type == "inspect") {
        std::string comps;
        if (auto it = d.find("components"); it != d.end() && it->is_array())
            for (auto& c : *it) comps += (comps.empty() ? "" : ", ") + (c.is_string() ? c.get<std::string>() : c.dump());
        std::string out = fmt::format("inspect {}: {}, {}; components: {}", text(d, "object"),
                                      d.value("active", false) ? "active" : "inactive",
                                      d.value("visible", false) ? "visible" : "not visible",
                                      comps.empty() ? "none" : comps);
        return out;
    }
    if (e.type == "hash") return fmt::format("state hash {}", text(d, "hash"));
    // Types added later read well enough as their fields.
    return fmt::format("{} {}", e.type, d.dump());
}

}  // namespace

const std::string& SwitchFilter::keyOf(std::string_view type, std::string_view object) {
    key_.assign(type);
    key_ += '\n';
    key_.append(object);
    return key_;
}

nlohmann::json SwitchFilter::flickerData(std::string_view type, std::string_view object, bool on) {
    return {{"object", object}, {"switch", type}, {"on", on}};
}

SwitchFilter::Verdict SwitchFilter::admit(double t, std::string_view type, std::string_view object, bool on) {
    // What is gone does not come to rest: a new scene forgets every flicker, a destroyed object
    // its own.
    if (type == "scene") {
        flickering_.clear();
        gates_.clear();
        return Verdict::Pass;
    }
    if (type == "destroyed") {
        std::erase_if(flickering_, [&](Gate* g) { return g->object == object; });
        for (const char* switchType : {"active", "light", "renderer"}) gates_.erase(keyOf(switchType, object));
        return Verdict::Pass;
    }
    if (!isSwitch(type)) return Verdict::Pass;
    auto it = gates_.find(keyOf(type, object));
    if (it == gates_.end()) it = gates_.emplace(key_, Gate{}).first;
    Gate& g = it->second;
    // A microsecond of slack: frame times are sums of 1/60 s and rarely land exactly.
    const bool quick = g.seen && t - g.last < kRest - 1e-6;
    g.seen = true;
    g.last = t;
    g.on = on;
    if (!quick) {
        g.quick = 0;
        if (g.flickering) std::erase(flickering_, &g);  // settle() had not run yet: this tells it
        g.flickering = false;
        return Verdict::Pass;
    }
    if (g.flickering) {
        ++g.left;
        return Verdict::Drop;
    }
    if (++g.quick >= 2) {
        g.flickering = true;
        g.left = 0;
        g.type.assign(type);
        g.object.assign(object);
        flickering_.push_back(&g);
        return Verdict::Flicker;
    }
    return Verdict::Pass;
}

bool SwitchFilter::pass(TraceEvent& e) {
    const std::string object = text(e.data, "object");
    const bool on = e.type == "active" ? e.data.value("active", false) : e.data.value("enabled", false);
    switch (admit(e.t, e.type, object, on)) {
        case Verdict::Drop: return false;
        case Verdict::Flicker:
            e.data = flickerData(e.type, object, on);
            e.type = "flickering";
            return true;
        case Verdict::Pass: return true;
    }
    return true;
}

void SwitchFilter::settle(double now, int64_t frame, const std::function<void(const TraceEvent&)>& emit) {
    std::erase_if(flickering_, [&](Gate* g) {
        if (now - g->last < kRest - 1e-6) return false;
        g->flickering = false;
        g->quick = 0;
        if (g->left == 0) return true;  // it rests as the flickering line told
        emit(TraceEvent{now, frame, "flickering",
                        {{"object", g->object}, {"switch", g->type}, {"on", g->on}, {"since", roundedTime(g->last)}, {"switches", g->left}}});
        return true;
    });
}

bool RepeatFilter::pass(const TraceEvent& event) {
    if (event.type != "ai") return true;
    return admit(event.t, event.type, text(event.data, "object"), text(event.data, "action"));
}

bool RepeatFilter::admit(double t, std::string_view type, std::string_view object, std::string_view action) {
    if (type != "ai") return true;
    key_.assign(object);
    key_ += '\n';
    key_.append(action);
    auto it = runs_.find(key_);
    if (it == runs_.end()) it = runs_.emplace(key_, Run{}).first;
    Run& r = it->second;
    if (r.told == 0 && r.held == 0) {
        r.object.assign(object);
        r.action.assign(action);
        r.since = t;
    }
    if (r.told < kFree) {
        ++r.told;
        return true;
    }
    ++r.held;
    return false;
}

void RepeatFilter::settle(double now, int64_t frame, const std::function<void(const TraceEvent&)>& emit) {
    for (auto it = runs_.begin(); it != runs_.end();) {
        Run& r = it->second;
        if (now < r.since + kWindow - 1e-9) {
            ++it;
            continue;
        }
        if (r.held == 0) {
            it = runs_.erase(it);
            continue;
        }
        emit(TraceEvent{now, frame, "ai",
                        {{"object", r.object},
                         {"action", r.action},
                         {"detail", fmt::format("... repeated {} time{} in the last second", r.held, r.held == 1 ? "" : "s")}}});
        // Still going: from now on every one is counted, none told in full, until a quiet window.
        r.since = now;
        r.told = kFree;
        r.held = 0;
        ++it;
    }
}

std::string eventLine(const TraceEvent& event) {
    nlohmann::ordered_json j;
    j["t"] = roundedTime(event.t);
    j["frame"] = event.frame;
    j["type"] = event.type;
    if (event.data.is_object())
        for (auto& [k, v] : event.data.items()) j[k] = v;
    return j.dump();
}

std::string timelineNote(double t, std::string_view text) { return fmt::format("{:8.3f}  {}", t, text); }

std::string timelineLine(const TraceEvent& event) { return timelineNote(event.t, describe(event)); }

}  // namespace gloam::app
