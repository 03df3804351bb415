#pragma once
// A fixture for the creatures' tests: an engine with the real physics world, the creature scripts
// registered and the trace recorded; helpers that write a spider (as a template or a placed
// object) in a few lines of scene JSON.

#include "engine_fixture.h"

#include "CreatureScripts.h"
#include "SpiderMove.h"

#include <gloam/engine.h>
#include <gloam/physics_system.h>

#include <fmt/format.h>

#include <functional>
#include <string>

// Reaches into a spider for the state its behaviour turns on.
struct SpiderMoveTestAccess {
    SpiderMove& s;
    bool touching() const { return s._touchsomething; }
    bool descending() const { return s._silkCreated; }
    float speed() const { return s._speed; }
    float& speedRef() { return s._speed; }
    float size() const { return s._size; }
    int timeOut() const { return s._timeOut; }
    gloam::Ref<gloam::SceneObject> thread() const { return s._slikString; }
    gloam::Vec3 attachment() const { return s._silkStringStartPosition; }
    void createSilk() { s.CreateSilk(); }
};

namespace creature_test {

using gloam::Ref;
using gloam::Vec3;

inline std::string vec(Vec3 v) { return fmt::format("[{}, {}, {}]", v.x, v.y, v.z); }

/// A spider: a 0.16 x 0.08 x 0.24 box body tagged "Spider" with its pivot in the middle, a light
/// rigid body that does not tip over by itself, a model with "Walk" and "Descent", and the four
/// probes inside the body. `fields` adds SpiderMove fields (", ..." form); `model` replaces the
/// model's ClipPlayer fields.
struct SpiderSpec {
    std::string name = "Spider";
    Vec3 position{};
    Vec3 rotation{};
    std::string fields;
    std::string model = R"("clip": {"name": "Walk", "length": 1, "wrapMode": "loop"},
                           "clips": [{"name": "Descent", "length": 1, "wrapMode": "loop"}])";

    std::string json() const {
        return fmt::format(R"({{"name": "{0}", "tag": "Spider", "position": {1}, "rotation": {2}, "components": [
    {{"type": "Collider", "size": [0.16, 0.08, 0.24]}},
    {{"type": "Rigidbody", "mass": 0.2, "constraints": 56}},
    {{"type": "SpiderMove", "SpiderModel": "{0}/Model", "CheckFront": "{0}/Front",
      "CheckFrontBelow": "{0}/FrontBelow", "CheckBelow": "{0}/Below", "CheckBackBelow": "{0}/BackBelow"{3}}}],
   "children": [
    {{"name": "Model", "components": [{{"type": "ClipPlayer", {4}}}]}},
    {{"name": "Front", "position": [0, 0, 0.08]}},
    {{"name": "FrontBelow", "position": [0, 0, 0.08], "rotation": [90, 0, 0]}},
    {{"name": "Below", "rotation": [90, 0, 0]}},
    {{"name": "BackBelow", "position": [0, 0, -0.08], "rotation": [90, 0, 0]}}]}})",
                           name, vec(position), vec(rotation), fields, model);
    }
};

/// A solid box of the level.
inline std::string box(const std::string& name, Vec3 centre, Vec3 size, const std::string& extra = "") {
    return fmt::format(R"({{"name": "{}", "position": {}{}, "components": [{{"type": "Collider", "size": {}}}]}})", name,
                       vec(centre), extra, vec(size));
}

class CreatureTest : public gloam::testing::EngineTest {
protected:
    void SetUp() override {
        gloam::registerPhysicsComponents(registry);
        registerCreatureScripts(registry);
        start();
        gloam::installPhysics(e());
        trace.events.clear();
        trace.attach(e());
    }

    /// Loads a scene of `objects` and `templates` (comma-separated JSON objects).
    void build(const std::string& objects, const std::string& templates = "") {
        load(R"({"objects": [)" + objects + R"(], "templates": [)" + templates + "]}");
    }
    /// No warning or error in the log so far.
    void expectCleanLog() {
        for (auto& line : complaints()) ADD_FAILURE() << line;
    }

    SpiderMove& spider(const std::string& name = "Spider") { return *obj(name).getComponent<SpiderMove>(); }
    SpiderMoveTestAccess access(const std::string& name = "Spider") { return {spider(name)}; }
    Vec3 at(const std::string& name = "Spider") { return obj(name).transform().position(); }

    /// Every "spider" event as "action: detail".
    std::vector<std::string> spiderEvents() const {
        std::vector<std::string> out;
        for (auto& ev : trace.ofType("spider"))
            out.push_back(ev.data["action"].get<std::string>() + ": " + ev.data["detail"].get<std::string>());
        return out;
    }
    /// Live objects named so (copies keep their original's name).
    int countNamed(const std::string& name) {
        int n = 0;
        e().forEachObject([&](gloam::SceneObject& o) { n += o.name() == name; });
        return n;
    }

    gloam::testing::TraceRecorder trace;
};

}  // namespace creature_test
