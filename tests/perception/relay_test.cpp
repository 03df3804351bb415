// Utility::Trigger and Utility::DelayedInvoker.
#include "perception_fixture.h"

#include "DelayedInvoker.h"
#include "Trigger.h"

using namespace gloam;
using namespace perception_test;

namespace {

// Scenes built from JSON drive the two relays, with results read from the fixture's journal, a
// counter or a list of times. The Trigger tests move a ball through a trigger volume and expect
// its physics contacts to come out as signals, both to code listeners and to an operation wired in
// the scene. The Invoker tests share begin(), which logs the game time of each raise, so delays
// are measured on the engine clock. Listeners are added after the load and before the event under
// test.
class Relays : public PerceptionTest {};

TEST_F(Relays, TriggerRelaysEnterStayAndExitWithTheCollider) {
    load(R"({"objects": [
        {"name": "Zone", "components": [{"type": "Collider", "size": [2, 2, 2], "isTrigger": true}, {"type": "Utility.Trigger"}]},
        {"name": "Ball", "position": [5, 0, 0], "components": [{"type": "Collider", "shape": "sphere"}]}]})");
    auto& t = comp<Utility::Trigger>("Zone");
    Ref<Collider> ball = obj("Ball").getComponent<Collider>();
    // Builds one listener per signal; comparing with the captured ball shows that the relay passes
    // on the collider that touched the zone, not its own.
    auto rec = [&](const char* what) {
        return [this, what, ball](Ref<Collider> c) { note(std::string(what) + (c == ball ? " ball" : " other")); };
    };
    t.OnEnter().AddListener(rec("enter"), this);
    t.OnStay().AddListener(rec("stay"), this);
    t.OnExit().AddListener(rec("exit"), this);
    obj("Ball").transform().setPosition({0, 0, 0});
    steps(4);  // entering, then staying for three steps
    obj("Ball").transform().setPosition({5, 0, 0});
    // The first step raises the exit, the second shows that no further stay or exit follows.
    steps(2);
    EXPECT_EQ(take(), (std::vector<std::string>{"enter ball", "stay ball", "stay ball", "stay ball", "exit ball"}));
}

TEST_F(Relays, TriggerSignalsReachSceneWiredOperations) {
    load(R"({"objects": [
        {"name": "Zone", "components": [{"type": "Collider", "size": [2, 2, 2], "isTrigger": true},
            {"type": "Utility.Trigger", "onEnter": [{"target": "Later", "operation": "Invoke"}]}]},
        {"name": "Later", "components": [{"type": "Utility.DelayedInvoker", "delay": 0.5}]},
        {"name": "Ball", "position": [5, 0, 0], "components": [{"type": "Collider", "shape": "sphere"}]}]})");
    int raised = 0;
    comp<Utility::DelayedInvoker>("Later").Events().AddListener([&] { ++raised; }, this);
    obj("Ball").transform().setPosition({0, 0, 0});
    steps(1);
    EXPECT_EQ(raised, 0);
    // The wired Invoke ran during the step above; 0.6 s outlasts its 0.5 s delay, so the count
    // goes from 0 to 1.
    seconds(0.6);
    EXPECT_EQ(raised, 1);
}

class Invoker : public PerceptionTest {
protected:
    Utility::DelayedInvoker& begin() {
        load(R"({"objects": [{"name": "D", "components": [{"type": "Utility.DelayedInvoker"}]}]})");
        auto& d = comp<Utility::DelayedInvoker>("D");
        d.Events().AddListener([this] { times.push_back(e().clock().time()); }, this);
        return d;
    }
    std::vector<double> times;
};

TEST_F(Invoker, RaisesOnceAfterTheDelay) {
    auto& d = begin();
    d.SetDelay(2);
    double t0 = e().clock().time();
    d.Invoke();
    EXPECT_TRUE(times.empty());  // never within the call
    seconds(1.9);
    EXPECT_TRUE(times.empty());
    seconds(0.2);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_NEAR(times[0] - t0, 2.0, 1.0 / 60 + 1e-6);
    seconds(3);
    EXPECT_EQ(times.size(), 1u);
}

TEST_F(Invoker, ZeroDelayWaitsForTheNextFrame) {
    auto& d = begin();
    d.Invoke();
    EXPECT_TRUE(times.empty());
    frames(2);
    EXPECT_EQ(times.size(), 1u);
}

TEST_F(Invoker, EachInvokeKeepsItsOwnTime) {
    auto& d = begin();
    d.SetDelay(1);
    double t0 = e().clock().time();
    d.Invoke();
    seconds(0.5);
    d.Invoke();
    d.SetDelay(5);  // scheduled calls keep their time
    seconds(1.2);
    // The calls are due at 1.0 s and 0.5 + 1 = 1.5 s, both before the 1.7 s reached here. Had
    // SetDelay(5) touched the second, it would still be pending.
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[0] - t0, 1.0, 1.0 / 60 + 1e-6);
    EXPECT_NEAR(times[1] - t0, 1.5, 1.0 / 60 + 1e-6);
}

TEST_F(Invoker, FrozenGameTimeHoldsTheCall) {
    auto& d = begin();
    d.SetDelay(1);
    d.Invoke();
    e().clock().setTimeScale(0);
    seconds(3);
    EXPECT_TRUE(times.empty());
    e().clock().setTimeScale(1);
    // The frozen seconds counted for nothing, so the whole 1 s delay has to pass from here.
    seconds(1.1);
    EXPECT_EQ(times.size(), 1u);
}

TEST_F(Invoker, CallsGoWithTheComponent) {
    auto& d = begin();
    d.SetDelay(1);
    d.Invoke();
    e().destroy(obj("D"));
    seconds(2);
    EXPECT_TRUE(times.empty());
}

}  // namespace
