#pragma once
// InteractionTest: an engine with the interaction scripts registered, the trace recorded, the
// quest counters back at their start values (they are class-wide and outlive a test as they
// outlive a scene), and helpers to read objects and to run until an event.

#include "engine_fixture.h"

#include "InteractionScripts.h"

#include <gloam/collider.h>
#include <gloam/engine.h>
#include <gloam/physics_system.h>

#include <functional>
#include <string>

namespace gloam::testing {

class InteractionTest : public EngineTest {
protected:
    static constexpr double kFrame = 1.0 / 60;

    void SetUp() override {
        EngineTest::SetUp();
        registerPhysicsComponents(registry);
        registerInteractionScripts(registry);
        resetQuestCounters();
    }

    /// A fresh engine (with physics when asked) on the scene `json`, trace attached.
    void open(const std::string& json, bool physics = false) {
        start();
        if (physics) installPhysics(e());
        trace.attach(e());
        load(json);
    }

    SceneObject& object(const std::string& name) {
        Ref<SceneObject> o = e().findForTool(name);
        if (!o) ADD_FAILURE() << "no object '" << name << "'";
        return *o;
    }
    template <class T>
    T& script(const std::string& name) {
        Ref<T> c = object(name).getComponent<T>();
        if (!c) ADD_FAILURE() << "no such script on '" << name << "'";
        return *c;
    }
    bool active(const std::string& name) { return object(name).activeSelf(); }
    bool colliderOn(const std::string& name) { return object(name).getComponent<Collider>()->enabled(); }
    void tap(const std::string& name) { e().input().tap(&object(name)); }
    void send(const std::string& name, const std::string& operation) { e().input().send(&object(name), operation); }
    double now() { return e().clock().time(); }

    /// Runs frames until an event of `type` that `match` accepts is recorded (at most `maxSeconds`);
    /// its game time, or -1.
    double runUntil(const std::string& type, const std::function<bool(const nlohmann::json&)>& match,
                    double maxSeconds = 30) {
        const int64_t last = e().clock().frameCount() + int64_t(maxSeconds * 60 + 0.5);
        while (e().clock().frameCount() < last) {
            const size_t before = trace.events.size();
            e().step();
            for (size_t i = before; i < trace.events.size(); ++i)
                if (trace.events[i].type == type && match(trace.events[i].data)) return trace.events[i].t;
        }
        return -1;
    }
    double runUntilDoor(const std::string& object, const std::string& state, double maxSeconds = 30) {
        return runUntil("door", [&](auto& d) { return d["object"] == object && d["state"] == state; }, maxSeconds);
    }
    /// The "door" states traced for `object`, in order.
    std::vector<std::string> doorStates(const std::string& object) const {
        std::vector<std::string> out;
        for (auto& ev : trace.ofType("door"))
            if (ev.data["object"] == object) out.push_back(ev.data["state"]);
        return out;
    }
    bool soundPlayed(const std::string& object, const std::string& clip, double volume) const {
        for (auto& ev : trace.ofType("sound"))
            if (ev.data["object"] == object && ev.data["clip"] == clip &&
                std::abs(ev.data["volume"].get<double>() - volume) < 1e-6)
                return true;
        return false;
    }

    TraceRecorder trace;
};

}  // namespace gloam::testing
