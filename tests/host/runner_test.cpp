// The headless runner: one call boots the build list, frames step at the fixed frame time, and one
// seed with the same inputs gives the same run.
#include "engine_fixture.h"

#include <gloam/engine.h>

#include <fstream>

using namespace gloam;
using gloam::testing::EngineTest;
using gloam::testing::TraceRecorder;

namespace {

// Wanders at random and logs where it is, so a run's trace depends on every random draw.
struct Wanderer : ScriptComponent {
    Sequence FirstTick() {
        for (int i = 0; i < 20; ++i) {
            co_await WaitSeconds(random().range(0.05f, 0.5f));
            transform().translate({random().range(-1.0f, 1.0f), 0, 0});
            engine().log().info("at {:.4f} frame {}", transform().position().x, engine().clock().frameCount());
        }
    }
};

class Runner : public EngineTest {
protected:
    std::vector<std::string> run(uint64_t seed) {
        auto dir = tempDir();
        std::ofstream(dir / "build.json") << R"({"scenes": ["Boot"]})";
        std::ofstream(dir / "Boot.json") << R"({"objects": [{"name": "W", "components": [{"type": "Wanderer"}]}]})";
        EngineConfig cfg;
        cfg.scenesDir = dir;
        cfg.seed = seed;
        start(cfg);
        TraceRecorder rec;
        rec.attach(e());
        EXPECT_TRUE(e().boot());
        seconds(12);
        e().setTraceSink(nullptr);
        std::vector<std::string> out;
        for (auto& ev : rec.events) out.push_back(fmt::format("{} {} {}", ev.frame, ev.type, ev.data.dump()));
        return out;
    }
};

TEST_F(Runner, OneSeedGivesTheSameRunAnotherADifferentOne) {
    registry.add<Wanderer>("Wanderer");
    auto a = run(5), b = run(5), c = run(6);
    EXPECT_GT(a.size(), 15u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(Runner, FramesStepAtTheConfiguredFrameTime) {
    EngineConfig cfg;
    cfg.frameTime = 1.0f / 30;
    start(cfg);
    frames(30);
    EXPECT_NEAR(e().clock().time(), 1.0, 1e-5);
    EXPECT_EQ(e().clock().frameCount(), 30);
    e().clock().setTimeScale(0.5f);
    frames(30);
    EXPECT_NEAR(e().clock().time(), 1.5, 1e-5);
    EXPECT_NEAR(e().clock().unscaledTime(), 2.0, 1e-5);
}

// Stores how many times it was destroyed, as a counter does when the program ends.
struct SavesOnExit : ScriptComponent {
    void Destroyed() { engine().settings().setInt("saved", engine().settings().getInt("saved") + 1); }
};

TEST_F(Runner, ShutdownDestroysEverythingWhileTheTraceStillListens) {
    registry.add<SavesOnExit>("SavesOnExit");
    start();
    load(R"({"objects": [{"name": "Keeper", "components": [{"type": "SavesOnExit"}]}]})");
    frames(1);
    TraceRecorder rec;
    rec.attach(e());
    e().shutdown();
    auto stored = rec.ofType("store");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].data, nlohmann::json({{"key", "saved"}, {"value", 1}}));
    EXPECT_FALSE(e().find("Keeper"));
    engine_.reset();  // nothing is left for the destructor: Destroyed ran once
    EXPECT_EQ(rec.ofType("store").size(), 1u);
}

// A gate decides on an event's typed fields before anything is built; what it refuses never
// reaches the sink, and an event built as JSON already is not its to judge.
TEST_F(Runner, TheTraceGateDecidesOnTheFieldsBeforeTheEventIsBuilt) {
    start();
    TraceRecorder rec;
    rec.attach(e());
    std::vector<std::string> asked;
    e().setTraceGate([&](std::string_view type, TraceFields fields) {
        std::string seen(type);
        for (const TraceField& f : fields)
            if (f.value.kind() == TraceValue::Kind::Text) seen += fmt::format(" {}={}", f.key, f.value.text());
            else if (f.value.kind() == TraceValue::Kind::Bool) seen += fmt::format(" {}={}", f.key, f.value.boolean());
        asked.push_back(seen);
        return type != "light";
    });
    e().trace("light", {{"object", "Lamp"}, {"enabled", true}});
    e().trace("door", {{"object", "Gate"}, {"state", "opening"}});
    e().traceJson("light", {{"object", "Torch"}, {"enabled", false}});
    EXPECT_EQ(asked, (std::vector<std::string>{"light object=Lamp enabled=true", "door object=Gate state=opening"}));
    ASSERT_EQ(rec.events.size(), 2u);
    EXPECT_EQ(rec.events[0].type, "door");
    EXPECT_EQ(rec.events[0].data, (nlohmann::json{{"object", "Gate"}, {"state", "opening"}}));
    EXPECT_EQ(rec.events[1].data, (nlohmann::json{{"object", "Torch"}, {"enabled", false}}));
    e().setTraceGate(nullptr);
    e().trace("light", {{"object", "Lamp"}, {"enabled", false}});
    EXPECT_EQ(rec.events.size(), 3u) << "without a gate every event reaches the sink";
}

}  // namespace
