// Component lifecycle: the order of hooks, FirstTick before Tick, activation and deactivation.
#include "engine_fixture.h"

#include <gloam/engine.h>

using namespace gloam;
using gloam::testing::EngineTest;

namespace {

std::vector<std::string>* g_journal = nullptr;

void note(const ScriptComponent& c, const std::string& what) {
    if (g_journal) g_journal->push_back(c.object().name() + "." + what);
}

struct Recorder : ScriptComponent {
    void Created() { note(*this, "Created"); }
    void Activated() { note(*this, "Activated"); }
    void FirstTick() { note(*this, "FirstTick"); }
    void Tick() { note(*this, "Tick"); }
    void LateTick() { note(*this, "LateTick"); }
    void PhysicsTick() { note(*this, "PhysicsTick"); }
    void OverlayDraw() { note(*this, engine().overlay().pass() == OverlayPass::Layout ? "Layout" : "Paint"); }
    void Deactivated() { note(*this, "Deactivated"); }
    void Destroyed() { note(*this, "Destroyed"); }
    void LevelLoaded(int) { note(*this, "LevelLoaded"); }
};

class Lifecycle : public EngineTest {
protected:
    void SetUp() override {
        registry.add<Recorder>("Recorder");
        g_journal = &journal;
        start();
    }
    void TearDown() override {
        EngineTest::TearDown();
        g_journal = nullptr;
    }
    std::vector<std::string> take() { return std::exchange(journal, {}); }
    std::vector<std::string> journal;
};

TEST_F(Lifecycle, SceneLoadThenFirstFrameRunsHooksInDocumentedOrder) {
    load(R"({"objects": [
        {"name": "A", "components": [{"type": "Recorder"}],
         "children": [{"name": "B", "components": [{"type": "Recorder"}]}]},
        {"name": "Off", "active": false, "components": [{"type": "Recorder"}]}]})");
    EXPECT_EQ(take(), (std::vector<std::string>{"A.Created", "B.Created", "A.Activated", "B.Activated"}));
    frames(1);  // 1/60 s: no physics step yet
    EXPECT_EQ(take(), (std::vector<std::string>{"A.FirstTick", "B.FirstTick", "A.Tick", "B.Tick", "A.LateTick",
                                                "B.LateTick", "A.Layout", "B.Layout", "A.Paint", "B.Paint"}));
    frames(1);  // 2/60 s crosses the first 0.02 s step
    auto second = take();
    EXPECT_EQ(second.front(), "A.PhysicsTick");
    EXPECT_EQ(second[2], "A.Tick");
}
}  // namespace
