#pragma once
// ScriptingTest: an engine with the level-scripting and flow scripts on a scene given as JSON,
// the trace recording what the timelines switch. Times are read from the frame after the one in
// which the timelines' FirstTick ran (frame 1), so a step at table time T shows at t0() + T.

#include "engine_fixture.h"

#include "FadeInOut.h"
#include "FlowScripts.h"
#include "ScriptingScripts.h"

#include <string>
#include <vector>

namespace gloam::testing {

/// One switch on the timeline: an object's active flag ("active"), a camera effect ("effect",
/// object = the effect's class), an emitter ("particles") or a sound ("sound").
struct Switch {
    std::string type;
    std::string object;
    bool on = true;
    double t = 0;  // seconds after the timeline's start
    bool operator==(const Switch&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Switch& s) {
    return os << "{" << s.type << " " << s.object << " " << (s.on ? "on" : "off") << " at " << s.t << "}";
}

class ScriptingTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        registerFlowScripts(registry);
        registerScriptingScripts(registry);
        FadeInOut::resetClassValues();
    }

    void loadScene(const std::string& json) {
        start();
        trace.attach(e());
        load(json);
    }

    /// Game time of the frame in which a FirstTick of a component active at load runs.
    static constexpr double t0() { return 1.0 / 60; }

    /// The switches seen so far, times rounded to the frame and measured from t0().
    std::vector<Switch> switches() const {
        std::vector<Switch> out;
        for (auto& ev : trace.events) {
            const double t = std::round((ev.t - t0()) * 600) / 600;  // to a tenth of a frame
            if (ev.type == "active") out.push_back({"active", ev.data["object"], ev.data["active"], t});
            else if (ev.type == "effect") out.push_back({"effect", ev.data["effect"], ev.data["enabled"], t});
            else if (ev.type == "particles") out.push_back({"particles", ev.data["object"], ev.data["emitting"], t});
            else if (ev.type == "sound") out.push_back({"sound", ev.data["object"], true, t});
        }
        return out;
    }

    SceneObject& object(const std::string& name) {
        Ref<SceneObject> o = e().findForTool(name);
        if (!o) ADD_FAILURE() << "no object '" << name << "'";
        return *o;
    }

    TraceRecorder trace;
};

}  // namespace gloam::testing
