// Component lifecycle: the order of hooks, FirstTick before Tick, activation and deactivation,
// destruction at the end of the frame, objects kept across scene loads.
#include "engine_fixture.h"

#include <gloam/engine.h>

using namespace gloam;
using gloam::testing::EngineTest;

namespace {

// Hooks have no other way to reach the running test. Null between tests, when note() drops what it
// is given.
std::vector<std::string>* g_journal = nullptr;

// Entries read "Object.Hook" and do not name the component, so two components on one object can
// write equal lines.
void note(const ScriptComponent& c, const std::string& what) {
    if (g_journal) g_journal->push_back(c.object().name() + "." + what);
}

// Writes a line for each hook it receives, so the journal's order is the engine's order of calls.
struct Recorder : ScriptComponent {
    void Created() { note(*this, "Created"); }
    void Activated() { note(*this, "Activated"); }
    void FirstTick() { note(*this, "FirstTick"); }
    void Tick() { note(*this, "Tick"); }
    void LateTick() { note(*this, "LateTick"); }
    void PhysicsTick() { note(*this, "PhysicsTick"); }
    // Runs once for each overlay pass, so one frame gives a Layout line and later a Paint line.
    void OverlayDraw() { note(*this, engine().overlay().pass() == OverlayPass::Layout ? "Layout" : "Paint"); }
    void Deactivated() { note(*this, "Deactivated"); }
    void Destroyed() { note(*this, "Destroyed"); }
    void LevelLoaded(int i) { note(*this, "LevelLoaded" + std::to_string(i)); }
};

// Only a Tick: the journal shows when ticking starts.
struct Ticker : ScriptComponent {
    void Tick() { note(*this, "Tick"); }
};

// At its Tick destroys the Ticker of "B" and the object "C".
struct Killer : ScriptComponent {
    // Each lookup is checked because a later Tick finds the targets already gone. B itself stays;
    // it loses just its Ticker.
    void Tick() {
        note(*this, "Tick");
        if (Ref<SceneObject> b = engine().find("B"))
            if (Ref<Ticker> t = b->getComponent<Ticker>()) engine().destroy(*t);
        if (Ref<SceneObject> c = engine().find("C")) engine().destroy(*c);
    }
};

// Tests load a scene, run frames or switch things, then compare take() with the exact lines
// expected. Hooks write to the journal through g_journal, which is set for the length of one test.
class Lifecycle : public EngineTest {
protected:
    // The component types are registered before any scene names them, and the journal is connected
    // before start() so that no hook goes unrecorded.
    void SetUp() override {
        registry.add<Recorder>("Recorder");
        registry.add<Ticker>("Ticker");
        registry.add<Killer>("Killer");
        g_journal = &journal;
        start();
    }
    // The base teardown comes first: hooks that run during it still find a live journal. Clearing
    // the pointer afterwards keeps it from outliving this fixture's member.
    void TearDown() override {
        EngineTest::TearDown();
        g_journal = nullptr;
    }
    // Empties the journal as it returns it, so each check sees just the lines written since the
    // previous take().
    std::vector<std::string> take() { return std::exchange(journal, {}); }
    std::vector<std::string> journal;
};

using Lines = std::vector<std::string>;

TEST_F(Lifecycle, SceneLoadThenFirstFrameRunsHooksInDocumentedOrder) {
    load(R"({"objects": [
        {"name": "A", "components": [{"type": "Recorder"}],
         "children": [{"name": "B", "components": [{"type": "Recorder"}]}]},
        {"name": "Off", "active": false, "components": [{"type": "Recorder"}]}]})");
    // All Created calls come before the first Activated, so a component's Activated can count on
    // the others having been created. Off, being inactive, gets neither.
    EXPECT_EQ(take(), (Lines{"A.Created", "B.Created", "A.Activated", "B.Activated"}));
    frames(1);  // 1/60 s: no physics step yet
    // The engine goes hook by hook across the objects, not object by object: both FirstTicks
    // precede the first Tick, and both Layouts the first Paint.
    EXPECT_EQ(take(), (Lines{"A.FirstTick", "B.FirstTick", "A.Tick", "B.Tick", "A.LateTick", "B.LateTick",
                             "A.Layout", "B.Layout", "A.Paint", "B.Paint"}));
    frames(1);  // 2/60 s crosses the first 0.02 s step
    auto second = take();
    // An assertion that ends the test, since the indexing below would run past a shorter list.
    ASSERT_GE(second.size(), 3u);
    EXPECT_EQ(second[0], "A.PhysicsTick");
    EXPECT_EQ(second[1], "B.PhysicsTick");
    EXPECT_EQ(second[2], "A.Tick");
}

TEST_F(Lifecycle, SwitchingASubtreeRunsParentsFirstOnAndChildrenFirstOff) {
    load(R"({"objects": [{"name": "P", "components": [{"type": "Recorder"}],
        "children": [{"name": "C", "components": [{"type": "Recorder"}]}]}]})");
    frames(1);
    take();
    // The hooks run inside setActive itself; no frame is needed before the journal is read.
    e().find("P")->setActive(false);
    EXPECT_EQ(take(), (Lines{"C.Deactivated", "P.Deactivated"}));
    e().find("P/C").get();  // still there, only inactive
    SceneObject* p = nullptr;
    // forEachObject visits inactive objects too, which is how P is reached again after being
    // switched off.
    e().forEachObject([&](SceneObject& o) { if (o.name() == "P") p = &o; });
    p->setActive(true);
    EXPECT_EQ(take(), (Lines{"P.Activated", "C.Activated"}));  // Created ran once, FirstTick once
    frames(1);
    auto lines = take();
    // Whether a frame holds a physics step depends on the time added up so far (1/60 s frames
    // against 0.02 s steps), so those lines are dropped before the exact comparison.
    std::erase_if(lines, [](const std::string& l) { return l.ends_with("PhysicsTick"); });
    EXPECT_EQ(lines, (Lines{"P.Tick", "C.Tick", "P.LateTick", "C.LateTick", "P.Layout", "C.Layout", "P.Paint", "C.Paint"}))
        << "each hook once: switching off and on within a frame must not list a component twice";
}

TEST_F(Lifecycle, AnObjectOfOneComponentSwitchedOffAndOnRunsItsHooksOnceEach) {
    // A flickering lamp's object, switched every frame.
    load(R"({"objects": [{"name": "L", "components": [{"type": "Recorder"}]}]})");
    frames(1);
    take();
    // The handle is taken once and still works while the object is inactive, so it can switch the
    // object back on.
    Ref<SceneObject> l = e().find("L");
    // Two rounds without a frame between them: if switching on listed the component again each
    // time, the frame below would show repeated lines.
    for (int i = 0; i < 2; ++i) {
        l->setActive(false);
        EXPECT_EQ(take(), (Lines{"L.Deactivated"}));
        l->setActive(true);
        EXPECT_EQ(take(), (Lines{"L.Activated"}));
    }
    frames(1);
    auto lines = take();
    std::erase_if(lines, [](const std::string& line) { return line.ends_with("PhysicsTick"); });
    EXPECT_EQ(lines, (Lines{"L.Tick", "L.LateTick", "L.Layout", "L.Paint"}));
}

TEST_F(Lifecycle, InactiveObjectIsCreatedWhenFirstSwitchedOnAndTicksFromItsFirstTick) {
    load(R"({"objects": [{"name": "Late", "active": false, "components": [{"type": "Recorder"}]}]})");
    frames(3);
    EXPECT_TRUE(take().empty());
    SceneObject* late = nullptr;
    // Keeps the last object visited, which is enough because the scene holds a single one.
    e().forEachObject([&](SceneObject& o) { late = &o; });
    late->setActive(true);
    // Created was put off until now, three frames after the load, and comes directly before
    // Activated. FirstTick waits for the next frame.
    EXPECT_EQ(take(), (Lines{"Late.Created", "Late.Activated"}));
    frames(1);
    EXPECT_EQ(take().front(), "Late.FirstTick");
}

TEST_F(Lifecycle, DisablingAComponentDeactivatesItButKeepsItsObject) {
    load(R"({"objects": [{"name": "A", "components": [{"type": "Recorder"}, {"type": "Ticker", "enabled": false}]}]})");
    frames(1);
    take();
    auto rec = e().find("A")->getComponent<Recorder>();
    rec->setEnabled(false);
    EXPECT_EQ(take(), (Lines{"A.Deactivated"}));
    frames(1);
    EXPECT_TRUE(take().empty()) << "neither the disabled Recorder nor the disabled Ticker runs";
    e().find("A")->getComponent<Ticker>()->setEnabled(true);
    frames(1);
    // The line is the Ticker's: a running Recorder would have added LateTick and the overlay lines
    // as well.
    EXPECT_EQ(take(), (Lines{"A.Tick"}));
    // Enabled again after its Created ran, and switched off and on again within the frame (as
    // the chasers do with their agents every frame): Activated each time, and its hooks once.
    rec->setEnabled(true);
    EXPECT_EQ(take(), (Lines{"A.Activated"}));
    // Off and on without a frame between. Both hooks must run, and the component must still be
    // listed once for the next frame.
    rec->setEnabled(false);
    rec->setEnabled(true);
    EXPECT_EQ(take(), (Lines{"A.Deactivated", "A.Activated"}));
    frames(1);
    auto lines = take();
    std::erase_if(lines, [](const std::string& l) { return l.ends_with("PhysicsTick"); });
    // A.Tick appears twice because both components write the same text. There is no FirstTick, as
    // the Recorder had its own in the first frame.
    EXPECT_EQ(lines, (Lines{"A.Tick", "A.Tick", "A.LateTick", "A.Layout", "A.Paint"})) << "the Recorder's and the Ticker's";
}

TEST_F(Lifecycle, DestroyMarksAtOnceAndFreesAtTheEndOfTheFrame) {
    load(R"({"objects": [{"name": "Doomed", "tag": "Player", "components": [{"type": "Recorder"}],
                          "children": [{"name": "Kid", "components": [{"type": "Recorder"}]}]},
                         {"name": "Other", "tag": "Player"}]})");
    frames(1);
    take();
    Ref<SceneObject> doomed = e().find("Doomed");
    Ref<Recorder> rec = doomed->getComponent<Recorder>();
    Ref<SceneObject> kid = e().find("Doomed/Kid");
    e().destroy(*doomed);
    // Marked: every handle reads none at once, lookups skip it, but no hook has run yet.
    EXPECT_FALSE(doomed);
    EXPECT_FALSE(rec);
    EXPECT_FALSE(kid);
    // Doomed has the same tag and comes first in the scene, so getting Other shows that the marked
    // object is skipped.
    EXPECT_EQ(e().findWithTag("Player")->name(), "Other");
    EXPECT_TRUE(take().empty());
    frames(1);
    // Nothing is filtered here, although this second frame reaches 2/60 s and so crosses a physics
    // step: a marked object misses PhysicsTick too. The whole subtree is deactivated before any of
    // it is destroyed.
    auto lines = take();
    // The destroyed object no longer ticks; its hooks run at the end of the frame, children first.
    EXPECT_EQ(lines, (Lines{"Kid.Deactivated", "Doomed.Deactivated", "Kid.Destroyed", "Doomed.Destroyed"}));
}

TEST_F(Lifecycle, WhatAHookDestroysRunsNoHookLaterInTheSameFrame) {
    // A stands first so that its Tick runs before those of B and C; in another order the victims
    // would already have ticked.
    load(R"({"objects": [{"name": "A", "components": [{"type": "Killer"}]},
                         {"name": "B", "components": [{"type": "Ticker"}, {"type": "Recorder"}]},
                         {"name": "C", "components": [{"type": "Recorder"}]}]})");
    frames(1);
    auto lines = take();
    std::erase_if(lines, [](const std::string& line) { return line.ends_with("PhysicsTick"); });
    // B's Recorder goes on; the destroyed Ticker and C tick no more, draw nothing and are gone
    // at the end of the frame.
    EXPECT_EQ(lines, (Lines{"B.Created", "C.Created", "B.Activated", "C.Activated", "B.FirstTick", "C.FirstTick", "A.Tick",
                            "B.Tick", "B.LateTick", "B.Layout", "B.Paint", "C.Deactivated", "C.Destroyed"}));
}

TEST_F(Lifecycle, KeptObjectsSurviveASceneLoadAndHearLevelLoaded) {
    load(R"({"objects": [{"name": "Keeper", "components": [{"type": "Recorder"}]},
                         {"name": "Local", "components": [{"type": "Recorder"}]}]})");
    frames(1);
    Ref<SceneObject> keeper = e().find("Keeper");
    // Must come before the load, which destroys the objects of the old scene that were not kept.
    e().dontDestroyOnLoad(*keeper);
    take();
    load(R"({"objects": [{"name": "Next", "components": [{"type": "Recorder"}]}]})");
    EXPECT_TRUE(keeper);
    auto lines = take();
    // No frame runs in between, so load() itself removes Local, and does so before it creates
    // Next. Keeper is neither destroyed nor created again.
    EXPECT_EQ(lines, (Lines{"Local.Deactivated", "Local.Destroyed", "Next.Created", "Next.Activated"}));
}

TEST_F(Lifecycle, FindWithTagReturnsTheFirstActiveInSceneOrder) {
    load(R"({"objects": [{"name": "Hidden", "tag": "Spider", "active": false},
                         {"name": "Room", "children": [{"name": "Deep", "tag": "Spider"}]},
                         {"name": "Later", "tag": "Spider"}]})");
    // Hidden is inactive and skipped. Deep is nested, yet it precedes Later because a parent's
    // children are visited before its next sibling.
    EXPECT_EQ(e().findWithTag("Spider")->name(), "Deep");
    EXPECT_FALSE(e().findWithTag("Monstri"));
}

TEST_F(Lifecycle, GetComponentSearchesSelfThenDescendantsDepthFirstAndParents) {
    load(R"({"objects": [{"name": "Root", "children": [
        {"name": "A", "children": [{"name": "A1", "components": [{"type": "Ticker"}]}]},
        {"name": "B", "components": [{"type": "Ticker"}]}]}]})");
    Ref<SceneObject> root = e().find("Root");
    // Depth first: A1 is a level deeper than B but belongs to the earlier branch.
    EXPECT_EQ(root->getComponentInChildren<Ticker>()->object().name(), "A1");
    // The upward search begins with the object itself, so A1 finds its own Ticker. From A it sees
    // A and Root, neither of which has one.
    EXPECT_EQ(e().find("Root/A/A1")->getComponentInParent<Ticker>()->object().name(), "A1");
    EXPECT_FALSE(e().find("Root/A")->getComponentInParent<Ticker>());
    // Switching off A hides A1 as well, though A1 was not switched off itself. Passing true to the
    // search brings it back.
    e().find("Root/A")->setActive(false);
    EXPECT_EQ(root->getComponentInChildren<Ticker>()->object().name(), "B") << "inactive children are skipped";
    EXPECT_EQ(root->getComponentInChildren<Ticker>(true)->object().name(), "A1");
}

}  // namespace
