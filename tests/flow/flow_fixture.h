#pragma once
// FlowTest: an engine with the game's scripts on a scenes folder written by the test, so scripts
// that load scenes by name can be followed from scene to scene.

#include "engine_fixture.h"

#include "FadeInOut.h"
#include "FlowScripts.h"

#include <fstream>
#include <map>
#include <string>

namespace gloam::testing {

class FlowTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        registerFlowScripts(registry);
        FadeInOut::resetClassValues();  // class-wide values outlive a test like they outlive a scene
    }

    /// Writes `scenes` (name → scene JSON) and a build list naming them in this order (the first is
    /// the boot scene), starts the engine on that folder with the trace attached and boots at
    /// `startScene` (empty: the first scene).
    void boot(const std::vector<std::pair<std::string, std::string>>& scenes, const std::string& startScene = {},
              std::filesystem::path dataDir = {}) {
        auto dir = tempDir();
        nlohmann::json build = {{"scenes", nlohmann::json::array()}};
        for (auto& [name, json] : scenes) {
            build["scenes"].push_back(name);
            std::ofstream(dir / (name + ".json")) << json;
        }
        std::ofstream(dir / "build.json") << build.dump();
        EngineConfig config;
        config.scenesDir = dir;
        config.dataDir = std::move(dataDir);
        start(config);
        trace.attach(e());
        ASSERT_TRUE(e().boot(startScene)) << logText();
    }
    using EngineTest::start;

    /// A scene with nothing in it but a fader.
    static std::string emptyScene() { return R"({"objects": [{"name": "Fader", "components": [{"type": "FadeInOut"}]}]})"; }

    /// Runs frames until the scene `name` has loaded or `maxSeconds` have passed; the load's event.
    const TraceRecorder::Event* runUntilScene(const std::string& name, double maxSeconds) {
        const int64_t last = e().clock().frameCount() + int64_t(maxSeconds * 60 + 0.5);
        while (e().clock().frameCount() < last) {
            const size_t before = trace.events.size();
            e().step();
            for (size_t i = before; i < trace.events.size(); ++i)
                if (trace.events[i].type == "scene" && trace.events[i].data["name"] == name) return &trace.events[i];
        }
        return nullptr;
    }

    /// The live object named so (active or not), failing the test when there is none.
    SceneObject& object(const std::string& name) {
        Ref<SceneObject> o = e().findForTool(name);
        if (!o) ADD_FAILURE() << "no object '" << name << "'";
        return *o;
    }
    void tap(const std::string& name) { e().input().tap(&object(name)); }

    TraceRecorder trace;
};

}  // namespace gloam::testing
