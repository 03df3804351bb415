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

// The sink is handed the fields as the trace call gave them, typed and in their order: nothing is
// built on the way (the program's timeline filters and writes them as they are).
TEST_F(Runner, TheTraceSinkGetsTheFieldsTypedAsTheCallGaveThem) {
    start();
    std::vector<std::string> told;
    e().setTraceSink([&](std::string_view type, TraceFields fields) {
        std::string seen(type);
        for (const TraceField& f : fields) {
            switch (f.value.kind()) {
                case TraceValue::Kind::Text: seen += fmt::format(" {}={}", f.key, f.value.text()); break;
                case TraceValue::Kind::Bool: seen += fmt::format(" {}={}", f.key, f.value.boolean()); break;
                case TraceValue::Kind::Signed: seen += fmt::format(" {}=int {}", f.key, f.value.whole()); break;
                case TraceValue::Kind::Unsigned: seen += fmt::format(" {}=unsigned {}", f.key, f.value.unsignedWhole()); break;
                case TraceValue::Kind::Real: seen += fmt::format(" {}=real {}", f.key, f.value.real()); break;
                case TraceValue::Kind::Point: seen += fmt::format(" {}=point {}", f.key, f.value.point().y); break;
                case TraceValue::Kind::Null: seen += fmt::format(" {}=null", f.key); break;
            }
        }
        told.push_back(seen);
    });
    EXPECT_TRUE(e().tracing());
    e().trace("light", {{"object", "Lamp"}, {"enabled", true}});
    e().trace("odd", {{"z", 1}, {"a", uint64_t(2)}, {"m", 0.5f}, {"p", Vec3{0, 3, 0}}, {"n", nullptr}, {"z", "again"}});
    EXPECT_EQ(told, (std::vector<std::string>{"light object=Lamp enabled=true",
                                              "odd z=int 1 a=unsigned 2 m=real 0.5 p=point 3 n=null z=again"}));
    e().setTraceSink(nullptr);
    EXPECT_FALSE(e().tracing());
    e().trace("light", {{"object", "Lamp"}, {"enabled", false}});
    EXPECT_EQ(told.size(), 2u) << "without a sink nothing is told";
}

}  // namespace
