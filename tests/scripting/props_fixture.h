#pragma once
// A fixture for the trigger and prop helpers: an engine with physics, the scripting and perception scripts
// registered, a scene from a few lines of JSON, a trace recorder, and a player stand-in (a capsule
// tagged "Player") that tests move by hand.

#include "engine_fixture.h"

#include "PerceptionScripts.h"
#include "ScriptingScripts.h"

#include <gloam/engine.h>
#include <gloam/physics_system.h>

#include <fmt/format.h>

#include <string>

namespace props_test {

class PropsTest : public gloam::testing::EngineTest {
protected:
    void SetUp() override {
        gloam::registerPhysicsComponents(registry);
        registerPerceptionScripts(registry);
        registerScriptingScripts(registry);
        start();
        gloam::installPhysics(e());
        trace.attach(e());
    }
    /// A scene of `objects` (JSON objects, comma-separated) beside the player at `player`.
    void scene(const std::string& objects, gloam::Vec3 player = {20, 0, 0}) {
        load(fmt::format(R"({{"objects": [{{"name": "Player", "tag": "Player", "position": [{}, {}, {}], "components": [
                {{"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]}}]}}{}{}]}})",
                         player.x, player.y, player.z, objects.empty() ? "" : ", ", objects));
    }
    /// Inactive objects too (EngineTest::obj finds active ones only); throws when there is none.
    gloam::SceneObject& obj(const std::string& name) {
        gloam::SceneObject* o = e().findForTool(name).get();
        if (!o) throw std::runtime_error("no object " + name);
        return *o;
    }
    bool exists(const std::string& name) { return static_cast<bool>(e().findForTool(name)); }
    template <class T>
    T& comp(const std::string& name) {
        return *obj(name).getComponent<T>();
    }
    /// Puts the player's feet at `at` and runs a few physics steps so volumes notice.
    void movePlayer(gloam::Vec3 at) {
        obj("Player").transform().setPosition(at);
        frames(3);
    }
    gloam::testing::TraceRecorder trace;
};

}  // namespace props_test
