#pragma once
// A fixture for the door, opening, key and gaze tests: an engine with physics, the interaction
// scripts registered, a scene from a few lines of JSON and the trace recorded.

#include "engine_fixture.h"

#include "InteractionScripts.h"

#include <gloam/engine.h>
#include <gloam/physics_system.h>

#include <string>
#include <vector>

namespace doors_test {

class DoorsTest : public gloam::testing::EngineTest {
protected:
    void SetUp() override {
        gloam::registerPhysicsComponents(registry);
        registerInteractionScripts(registry);
        start();
        gloam::installPhysics(e());
        trace.attach(e());
    }
    /// Inactive objects too (EngineTest::obj finds active ones only); throws when there is none.
    gloam::SceneObject& obj(const std::string& name) {
        gloam::SceneObject* o = e().findForTool(name).get();
        if (!o) throw std::runtime_error("no object " + name);
        return *o;
    }
    template <class T>
    T& comp(const std::string& name) {
        auto r = obj(name).getComponent<T>();
        if (!r) throw std::runtime_error("no such component on " + name);
        return *r;
    }
    /// Presses a key for the next frame and runs it.
    void press(const std::string& key) {
        e().input().pressKey(key);
        frames(1);
    }
    /// A player (tag "Player", a moving capsule) with its feet at `at`.
    static std::string player(gloam::Vec3 at, const std::string& extra = "") {
        return R"({"name": "Player", "tag": "Player", "position": [)" + vec(at) + R"(], "components": [
            {"type": "Collider", "shape": "capsule", "center": [0, 0.9, 0], "radius": 0.4, "height": 1.8},
            {"type": "Rigidbody", "isKinematic": true, "useGravity": false})" + extra + "]}";
    }
    static std::string vec(gloam::Vec3 v) {
        return std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z);
    }
    /// The trace events of `type` ("door", "item") as "object state" lines.
    std::vector<std::string> states(const std::string& type = "door") const {
        std::vector<std::string> out;
        for (auto& ev : trace.ofType(type))
            out.push_back(ev.data["object"].get<std::string>() + " " + ev.data["state"].get<std::string>());
        return out;
    }
    gloam::testing::TraceRecorder trace;
};

}  // namespace doors_test
