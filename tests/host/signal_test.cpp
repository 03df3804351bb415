// Signals: order of listeners, changes during Invoke, destroyed receivers, scene-data wiring.
#include "engine_fixture.h"

#include <gloam/engine.h>

using namespace gloam;
using gloam::testing::EngineTest;

namespace {

// Shared by every listener and compared whole by the tests, so a missing, extra or misplaced call
// shows up as a different list.
std::vector<std::string> g_calls;

// Writes one line per call, prefixed with its id. The handlers that change the signal log first
// and then edit the list, so the line records the call whatever the edit does.
struct Listener : ScriptComponent {
    std::string id;
    // Set in SetUp for a, b and c. Listeners created by the wiring scenes keep it null, so they
    // may be wired to Ping and Take but must not run the handlers that add or remove.
    Signal<int>* signal = nullptr;
    // Must be set before removesOther or addsOther runs, since both dereference it unchecked.
    Listener* other = nullptr;
    void onValue(int v) { g_calls.push_back(id + ":" + std::to_string(v)); }
    void removesOther(int v) {
        g_calls.push_back(id + " removes " + other->id + ":" + std::to_string(v));
        // Runs while Invoke is still going through the listeners. Receiver and handler together
        // name the entry, so this finds what was added with onValue and leaves other handlers of
        // the same receiver alone.
        signal->RemoveListener(other, &Listener::onValue);
    }
    void addsOther(int v) {
        g_calls.push_back(id + " adds " + other->id + ":" + std::to_string(v));
        signal->AddListener(other, &Listener::onValue);
    }
    void removesItself(int v) {
        g_calls.push_back(id + " leaves:" + std::to_string(v));
        // Takes out the very entry that is being called.
        signal->RemoveListener(this, &Listener::removesItself);
    }
    // Operations that scene data can wire to.
    void Ping() { g_calls.push_back(id + " Ping"); }
    // The float is formatted without trailing zeros, so 4.0f reads "4" and 2.5f reads "2.5" in the
    // expected lines.
    void Take(float f) { g_calls.push_back(fmt::format("{} Take {}", id, f)); }
    // The id, Ping and Take are reachable from scene data; signal and other are not described, so
    // tests set them in code.
    static void describe(auto& c) {
        c.field("id", &Listener::id);
        c.operation("Ping", &Listener::Ping);
        c.operation("Take", &Listener::Take);
    }
};

// Offers signals with no value, one value and two values. Described as fields, they can be given a
// list of wirings in scene data.
struct Emitter : ScriptComponent {
    Signal<> onHit;
    Signal<float> onAmount;
    Signal<float, Vec3> onHitAt;
    static void describe(auto& c) {
        c.field("onHit", &Emitter::onHit);
        c.field("onAmount", &Emitter::onAmount);
        c.field("onHitAt", &Emitter::onHitAt);
    }
};

class Signals : public EngineTest {
protected:
    // Both types are registered before the scene that names them is loaded.
    void SetUp() override {
        registry.add<Listener>("Listener");
        registry.add<Emitter>("Emitter");
        start();
        load(R"({"objects": [
            {"name": "A", "components": [{"type": "Listener", "id": "a"}]},
            {"name": "B", "components": [{"type": "Listener", "id": "b"}]},
            {"name": "C", "components": [{"type": "Listener", "id": "c"}]}]})");
        a = e().find("A")->getComponent<Listener>().get();
        b = e().find("B")->getComponent<Listener>().get();
        c = e().find("C")->getComponent<Listener>().get();
        for (Listener* l : {a, b, c}) l->signal = &signal;
        // The list is global and outlives each fixture, so lines from an earlier test must go.
        g_calls.clear();
    }
    Signal<int> signal;
    Listener *a, *b, *c;
};

using Lines = std::vector<std::string>;

TEST_F(Signals, CallsInOrderOfAddingAndRemovesByReceiverAndHandler) {
    signal.AddListener(b, &Listener::onValue);
    signal.AddListener(a, &Listener::onValue);
    signal.AddListener(a, &Listener::removesItself);
    signal.Invoke(1);
    // After this only a's onValue is left: a's second handler took itself out during the first
    // Invoke. That is why the second call adds the single line "a:2".
    signal.RemoveListener(b, &Listener::onValue);
    signal.RemoveListener(c, &Listener::onValue);  // never added: nothing happens
    signal.Invoke(2);
    EXPECT_EQ(g_calls, (Lines{"b:1", "a:1", "a leaves:1", "a:2"}));
}

TEST_F(Signals, ListenersRemovedDuringInvokeAreNotCalledAddedOnesWaitForTheNext) {
    a->other = b;
    // c is its own other, so addsOther adds c's onValue to the signal that is calling it.
    c->other = c;
    signal.AddListener(a, &Listener::removesOther);
    signal.AddListener(b, &Listener::onValue);
    signal.AddListener(c, &Listener::addsOther);
    // a runs first and removes b before b's turn, so "b:1" does not appear. c then adds its
    // onValue, which waits, so "c:1" is missing too.
    signal.Invoke(1);
    EXPECT_EQ(g_calls, (Lines{"a removes b:1", "c adds c:1"}));
    g_calls.clear();
    // The listener added last time now runs after the older ones, giving "c:2" at the end.
    // Removing b again finds nothing, and the entry c adds in this round has to wait in its turn.
    signal.Invoke(2);
    EXPECT_EQ(g_calls, (Lines{"a removes b:2", "c adds c:2", "c:2"}));
}

TEST_F(Signals, DestroyedReceiversAreSkipped) {
    signal.AddListener(a, &Listener::onValue);
    signal.AddListener(b, &Listener::onValue);
    // Neither listener is removed by hand: skipping a has to come from the destroyed state of its
    // receiver.
    e().destroy(a->object());
    signal.Invoke(7);  // a is only marked: its memory lives until the end of the frame
    EXPECT_EQ(g_calls, (Lines{"b:7"}));
}

// A target is an object name, or an object and component joined by a colon. The 2.5 in the wiring
// supplies Take's value where onHit carries none, and Ping drops whatever the signal carries.
TEST_F(Signals, SceneWiringCallsNamedOperationsWithArgumentOrPayload) {
    load(R"({"objects": [
        {"name": "Target", "components": [{"type": "Listener", "id": "t"}]},
        {"name": "Source", "components": [{"type": "Emitter",
            "onHit": [{"target": "Target", "operation": "Ping"}, {"target": "Target:Listener", "operation": "Take", "argument": 2.5}],
            "onAmount": [{"target": "Target", "operation": "Take"}, {"target": "Target", "operation": "Ping"}],
            "onHitAt": [{"target": "Target", "operation": "Take"}, {"target": "Target", "operation": "Ping"}]}]}]})");
    Ref<Emitter> em = e().find("Source")->getComponent<Emitter>();
    em->onHit.Invoke();
    em->onAmount.Invoke(4.0f);
    // A signal of two values gives its first to an operation that takes one.
    em->onHitAt.Invoke(6.0f, Vec3{1, 2, 3});
    // Each signal runs its wirings in the order they are listed: onHit gives Ping and 2.5,
    // onAmount gives 4 and Ping, onHitAt gives 6 and Ping.
    EXPECT_EQ(g_calls, (Lines{"t Ping", "t Take 2.5", "t Take 4", "t Ping", "t Take 6", "t Ping"}));
    EXPECT_FALSE(logged(LogLevel::Error, "")) << logText();
}

TEST_F(Signals, WiringToAMissingOperationIsReportedWithTheElement) {
    // The load still succeeds: a wiring that cannot be resolved is logged and does not fail the
    // scene. The second argument is the name with which the message begins.
    EXPECT_TRUE(e().loadSceneFromString(R"({"objects": [
        {"name": "Target", "components": [{"type": "Listener"}]},
        {"name": "Source", "components": [{"type": "Emitter", "onHit": [{"target": "Target", "operation": "Pong"}]}]}]})",
                                        "wiring.json"));
    EXPECT_TRUE(logged(LogLevel::Error, "wiring.json: object 'Source': component 'Emitter': field 'onHit':")) << logText();
}

}  // namespace
