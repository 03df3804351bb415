/*
 * Tests the animator state machine and the name hash by building small controllers in code,
 * stepping time by hand and checking the state after each step. Nearly every state machine test
 * follows one path: a Build collects parameters, states and transitions, machine() checks them and
 * makes the machine, the test sets parameters, and advance() moves time and decides transitions.
 * Parameters must be set before the advance() that should see them. Two parameterised suites cover
 * conditions and exit times, one table row per case. The last tests cover what validate() reports
 * and how a machine copes with a controller that would not pass it.
 */
#include <gloam/animator_state_machine.h>
#include <gloam/name_hash.h>

#include <gtest/gtest.h>

namespace gloam {
namespace {

using P = AnimatorParameterType;
using M = AnimatorConditionMode;

// A one-layer controller in a few lines: states (name, length), transitions, parameters.
struct Build {
    // Left open so that tests can set what the helpers have no argument for, such as defaultState,
    // canTransitionToSelf or a second layer.
    AnimatorController c;
    // state() and go() write to layers[0], so that layer has to exist before either is called.
    Build() { c.layers.emplace_back(); }
    // f and b are the starting values, which reset() brings back; a trigger leaves both at their
    // defaults.
    Build& param(std::string name, P type, float f = 0, bool b = false) {
        c.parameters.push_back({std::move(name), type, f, b});
        return *this;
    }
    Build& state(std::string name, float length = 1, bool loop = false, float speed = 1) {
        // The struct takes speed before loop, the reverse of this helper's arguments.
        c.layers[0].states.push_back({std::move(name), length, speed, loop});
        return *this;
    }
    // An empty from means any state, and empty conds hold at once. With duration 0 the switch is
    // complete within the step that starts it. exitTime counts in lengths of the state, not
    // seconds. The order of calls matters: of two transitions from one state that are both ready,
    // the one added first is taken.
    Build& go(std::string from, std::string to, std::vector<AnimatorCondition> conds, float duration = 0,
              std::optional<float> exitTime = std::nullopt) {
        AnimatorTransition t;
        t.from = std::move(from);
        t.to = std::move(to);
        t.conditions = std::move(conds);
        t.duration = duration;
        t.exitTime = exitTime;
        c.layers[0].transitions.push_back(std::move(t));
        return *this;
    }
    AnimatorStateMachine machine() const {
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. A faulty
        // controller is reported here, but the machine is still built.
        EXPECT_EQ(c.validate(), "");
        return AnimatorStateMachine(c);
    }
};

TEST(NameHash, IsFnv1a32) {
    // Published FNV-1a test vectors: scene data and scripts may store these numbers.
    static_assert(nameHash("") == 0x811c9dc5u);
    // Checked while compiling, so a changed hash stops the build, and nameHash has to stay usable
    // in constant expressions.
    static_assert(nameHash("a") == 0xe40c292cu);
    static_assert(nameHash("foobar") == 0xbf9cf968u);
    EXPECT_NE(nameHash("Swinging"), nameHash("Swinging 0"));
}

TEST(AnimatorStateMachine, StartsInTheDefaultState) {
    Build b;
    b.state("Idle").state("Walk");
    // With no defaultState given, the first state added is the start.
    EXPECT_EQ(b.machine().currentStateName(), "Idle");
    b.c.layers[0].defaultState = "Walk";
    AnimatorStateMachine m = b.machine();
    EXPECT_EQ(m.currentStateName(), "Walk");
    EXPECT_EQ(m.currentStateHash(), nameHash("Walk"));
    EXPECT_FALSE(m.isInTransition());
    EXPECT_EQ(m.nextStateName(), "");
    // 0 means "no state". It is not the hash of the empty name, which is 0x811c9dc5 as asserted
    // above.
    EXPECT_EQ(m.nextStateHash(), 0u);
    EXPECT_EQ(m.currentStateName(1), "");  // no second layer
    EXPECT_EQ(m.currentStateHash(-1), 0u);
}

// One row of the condition table. The type decides which of setFloat and setBool is used; the
// other is only a filler.
struct ConditionCase {
    const char* what;
    P type;
    M mode;
    float threshold;
    float setFloat;  // for float parameters
    bool setBool;    // for bool parameters; for triggers: whether it is set
    bool fires;
};

class AnimatorConditions : public ::testing::TestWithParam<ConditionCase> {};

// The transition has no duration and no exit time, so a single short step shows the result: B if
// the condition held, A if not.
TEST_P(AnimatorConditions, DecideTheTransition) {
    const ConditionCase& k = GetParam();
    Build b;
    b.param("p", k.type).state("A").state("B").go("A", "B", {{"p", k.mode, k.threshold}});
    AnimatorStateMachine m = b.machine();
    if (k.type == P::Float) m.setFloat("p", k.setFloat);
    if (k.type == P::Bool) m.setBool("p", k.setBool);
    // Setting a trigger takes no value, so the "not set" row simply makes no call.
    if (k.type == P::Trigger && k.setBool) m.setTrigger("p");
    m.advance(0.02f);
    EXPECT_EQ(m.currentStateName(), k.fires ? "B" : "A") << k.what;
}

// Both comparisons are strict, and the "equal" rows use the same literal on both sides so that the
// equality is exact. The negative row would fire if the threshold lost its sign: -0.5 is not below
// -1, but it is below 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimatorConditions,
    ::testing::Values(ConditionCase{"greater: above", P::Float, M::Greater, 0.1f, 0.2f, false, true},
                      ConditionCase{"greater: equal is not greater", P::Float, M::Greater, 0.1f, 0.1f, false, false},
                      ConditionCase{"greater: below", P::Float, M::Greater, 0.1f, 0.0f, false, false},
                      ConditionCase{"less: below", P::Float, M::Less, 0.1f, 0.05f, false, true},
                      ConditionCase{"less: equal is not less", P::Float, M::Less, 0.1f, 0.1f, false, false},
                      ConditionCase{"less: negative threshold", P::Float, M::Less, -1, -0.5f, false, false},
                      ConditionCase{"bool true wanted, true", P::Bool, M::If, 0, 0, true, true},
                      ConditionCase{"bool true wanted, false", P::Bool, M::If, 0, 0, false, false},
                      ConditionCase{"bool false wanted, false", P::Bool, M::IfNot, 0, 0, false, true},
                      ConditionCase{"bool false wanted, true", P::Bool, M::IfNot, 0, 0, true, false},
                      ConditionCase{"trigger set", P::Trigger, M::If, 0, 0, true, true},
                      ConditionCase{"trigger not set", P::Trigger, M::If, 0, 0, false, false}));

TEST(AnimatorStateMachine, AllConditionsMustHold) {
    Build b;
    b.param("speed", P::Float).param("grounded", P::Bool).state("Idle").state("Run")
        .go("Idle", "Run", {{"speed", M::Greater, 3}, {"grounded", M::If}});
    AnimatorStateMachine m = b.machine();
    m.setFloat("speed", 4);
    // Speed 4 is above 3, but grounded still has its starting value false, so one condition of two
    // is not enough.
    m.advance(0.1f);
    EXPECT_EQ(m.currentStateName(), "Idle");
    m.setBool("grounded", true);
    m.advance(0.1f);
    EXPECT_EQ(m.currentStateName(), "Run");
}

TEST(AnimatorStateMachine, TransitionInProgressReportsCurrentAndNext) {
    Build b;
    b.param("go", P::Bool).state("A").state("B").go("A", "B", {{"go", M::If}}, 0.25f);
    AnimatorStateMachine m = b.machine();
    m.setBool("go", true);
    m.advance(0.1f);  // the transition starts at the end of this step
    EXPECT_EQ(m.currentStateName(), "A");
    EXPECT_TRUE(m.isInTransition());
    EXPECT_EQ(m.nextStateName(), "B");
    EXPECT_EQ(m.nextStateHash(), nameHash("B"));
    // Still 0, since none of the 0.1 s step counts towards a blend that starts at its end.
    EXPECT_FLOAT_EQ(m.transitionProgress(), 0);
    m.advance(0.1f);
    EXPECT_EQ(m.currentStateName(), "A");
    // 0.1 s of the 0.25 s blend gives 0.4.
    EXPECT_FLOAT_EQ(m.transitionProgress(), 0.4f);
    m.setBool("go", false);  // a transition in progress is not called back
    m.advance(0.1f);
    EXPECT_EQ(m.currentStateName(), "A");
    EXPECT_TRUE(m.isInTransition());
    // 0.1 + 0.1 + 0.05 s makes up the full 0.25 s, so B takes over in this step.
    m.advance(0.05f);
    EXPECT_EQ(m.currentStateName(), "B");
    EXPECT_FALSE(m.isInTransition());
    EXPECT_EQ(m.nextStateName(), "");
    EXPECT_EQ(m.nextStateHash(), 0u);
    // B has run during the blend: 0.25 s of its 1 s.
    EXPECT_NEAR(m.currentNormalizedTime(), 0.25f, 1e-6f);
}

TEST(AnimatorStateMachine, TriggerIsConsumedByTheTransitionThatUsesIt) {
    Build b;
    b.param("bite", P::Trigger).state("Walk").state("Bite").state("Other")
        .go("Walk", "Bite", {{"bite", M::If}})
        .go("Walk", "Other", {{"bite", M::If}})  // listed later: never sees the trigger
        .go("Bite", "Walk", {}, 0, 1.0f);
    AnimatorStateMachine m = b.machine();
    EXPECT_EQ(m.setTrigger("bite"), AnimatorParamStatus::Ok);
    // getBool also reads triggers, though setBool and setTrigger each insist on their own type.
    EXPECT_EQ(m.getBool("bite"), true);
    m.advance(0.1f);
    EXPECT_EQ(m.currentStateName(), "Bite");
    EXPECT_EQ(m.getBool("bite"), false);
    m.advance(1.0f);  // exit time back to Walk; no trigger left to take it anywhere
    EXPECT_EQ(m.currentStateName(), "Walk");
    // One more step in Walk: a trigger still set would lead to Bite or Other here.
    m.advance(0.1f);
    EXPECT_EQ(m.currentStateName(), "Walk");
}

TEST(AnimatorStateMachine, UnusedTriggerWaitsUntilAStateTestsIt) {
    Build b;
    b.param("hit", P::Trigger).state("Intro", 0.5f).state("Idle").state("Hit")
        .go("Intro", "Idle", {}, 0, 1.0f)
        .go("Idle", "Hit", {{"hit", M::If}});
    AnimatorStateMachine m = b.machine();
    m.setTrigger("hit");
    // Intro is at 0.4 of its length, and its one transition does not test "hit", so nothing uses
    // the trigger up.
    m.advance(0.2f);
    EXPECT_EQ(m.currentStateName(), "Intro");
    EXPECT_EQ(m.getBool("hit"), true);
    m.advance(0.3f);  // reaches the end of Intro
    EXPECT_EQ(m.currentStateName(), "Idle");
    // Idle was entered in the step before, so this is the first step that tests its own
    // transition.
    m.advance(0.02f);
    EXPECT_EQ(m.currentStateName(), "Hit");
    EXPECT_EQ(m.getBool("hit"), false);

    m.setTrigger("hit");
    // resetTrigger withdraws a trigger at once, with no step needed.
    m.resetTrigger("hit");
    EXPECT_EQ(m.getBool("hit"), false);
}

struct ExitCase {
    const char* what;
    float length;
    bool loop;
    // In lengths of the state: 0.5 in a 2 s state is reached after 1 s, and 2.5 in a looping 1 s
    // state in its third pass.
    float exitTime;
    bool needsFlag;    // the transition also needs the bool "flag"
    float flagAt;      // seconds after which "flag" is set (when needed)
    float expectedAt;  // seconds of 0.1 s steps after which B is current; < 0: not within 5 s
};

class AnimatorExitTime : public ::testing::TestWithParam<ExitCase> {};

// Steps 0.1 s at a time, for at most 5 s, and notes the time of the first step after which B is
// current.
TEST_P(AnimatorExitTime, FiresWhenReached) {
    const ExitCase& k = GetParam();
    Build b;
    b.param("flag", P::Bool).state("A", k.length, k.loop).state("B");
    std::vector<AnimatorCondition> conds;
    if (k.needsFlag) conds.push_back({"flag", M::If, 0});
    b.go("A", "B", conds, 0, k.exitTime);
    AnimatorStateMachine m = b.machine();
    // Stays negative if B is not reached, matching the sign that expectedAt uses for "not within 5
    // s".
    float firedAt = -1;
    for (int step = 1; step <= 50 && firedAt < 0; ++step) {
        float t = step * 0.1f;
        // The flag is set before the step that ends at flagAt, so that step can already use it.
        // The small margin keeps rounding in step * 0.1f from delaying it by a whole step.
        if (k.needsFlag && t > k.flagAt - 1e-4f) m.setBool("flag", true);
        m.advance(0.1f);
        if (m.currentStateName() == "B") firedAt = t;
    }
    if (k.expectedAt < 0) EXPECT_LT(firedAt, 0) << k.what;
    else EXPECT_NEAR(firedAt, k.expectedAt, 1e-3f) << k.what;
}

// The flag rows show the difference looping makes. Without a loop, exit time 0.5 stays reached, so
// a flag at 1.5 s fires at 1.5 s. With a loop of 1 s the exit points are 0.5 s, 1.5 s and so on; a
// flag at 0.7 s has missed the first and waits for 1.5 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimatorExitTime,
    ::testing::Values(ExitCase{"at the end of a 2 s state", 2, false, 1, false, 0, 2.0f},
                      ExitCase{"halfway through a 2 s state", 2, false, 0.5f, false, 0, 1.0f},
                      ExitCase{"a looping state: the first pass", 2, true, 1, false, 0, 2.0f},
                      ExitCase{"exit time beyond one loop", 1, true, 2.5f, false, 0, 2.5f},
                      ExitCase{"non-looping: stays reached until the condition holds", 1, false, 0.5f, true, 1.5f, 1.5f},
                      ExitCase{"looping: waits for the next exit point", 1, true, 0.5f, true, 0.7f, 1.5f},
                      ExitCase{"looping: condition true in time", 1, true, 0.5f, true, 0.3f, 0.5f},
                      ExitCase{"looping: condition never true", 1, true, 0.5f, true, 99, -1}));

TEST(AnimatorStateMachine, StateSpeedScalesItsTime) {
    Build b;
    b.state("A", 2, false, 2).state("B").go("A", "B", {}, 0, 1.0f);
    AnimatorStateMachine m = b.machine();
    m.advance(0.9f);
    EXPECT_EQ(m.currentStateName(), "A");
    // 0.9 s at speed 2 is 1.8 s of a 2 s state, so 0.9 of its length. The end comes after 1 s of
    // real time.
    EXPECT_NEAR(m.currentNormalizedTime(), 0.9f, 1e-6f);
    m.advance(0.1f);
    EXPECT_EQ(m.currentStateName(), "B");
}

TEST(AnimatorStateMachine, AnyStateTransitions) {
    Build b;
    b.param("death", P::Trigger).param("speed", P::Float).state("Idle").state("Run").state("Death")
        .go("Idle", "Run", {{"speed", M::Greater, 0.1f}})
        .go("", "Death", {{"death", M::If}}, 0.1f);
    AnimatorStateMachine m = b.machine();
    // Any-state transitions are looked at first.
    m.setFloat("speed", 5);
    m.setTrigger("death");
    // Both transitions are ready. The one to Death wins although it was added last, and its 0.1 s
    // blend leaves Idle current for now.
    m.advance(0.02f);
    EXPECT_EQ(m.currentStateName(), "Idle");
    EXPECT_EQ(m.nextStateName(), "Death");
    m.advance(0.1f);
    EXPECT_EQ(m.currentStateName(), "Death");
    // Not into the state it is in: the trigger stays set.
    m.setTrigger("death");
    // go() does not set canTransitionToSelf, and without it an any-state transition does not
    // restart its own target.
    m.advance(0.02f);
    EXPECT_EQ(m.currentStateName(), "Death");
    EXPECT_FALSE(m.isInTransition());
    EXPECT_EQ(m.getBool("death"), true);
}

TEST(AnimatorStateMachine, AnyStateToSelfRestartsWhenAllowed) {
    Build b;
    b.param("hit", P::Trigger).state("Hit", 1);
    b.go("", "Hit", {{"hit", M::If}});
    b.c.layers[0].transitions.back().canTransitionToSelf = true;
    AnimatorStateMachine m = b.machine();
    // Moves the state on to half its length, so that the restart shows as a return to 0.
    m.advance(0.5f);
    m.setTrigger("hit");
    m.advance(0.1f);
    EXPECT_EQ(m.currentStateName(), "Hit");
    EXPECT_FLOAT_EQ(m.currentNormalizedTime(), 0);
    EXPECT_EQ(m.getBool("hit"), false);
}

// Both transitions are ready from the start, yet a step takes one and leaves the next to the
// following step.
TEST(AnimatorStateMachine, OneTransitionStartsPerStep) {
    Build b;
    b.state("A").state("B").state("C").go("A", "B", {}).go("B", "C", {});
    AnimatorStateMachine m = b.machine();
    m.advance(0.02f);
    EXPECT_EQ(m.currentStateName(), "B");
    m.advance(0.02f);
    EXPECT_EQ(m.currentStateName(), "C");
}

TEST(AnimatorStateMachine, EndOfTransitionMayStartTheNextOneInTheSameStep) {
    Build b;
    b.param("go", P::Bool).state("A").state("B").state("C")
        .go("A", "B", {{"go", M::If}}, 0.1f)
        .go("B", "C", {{"go", M::If}}, 0.1f);
    AnimatorStateMachine m = b.machine();
    m.setBool("go", true);
    m.advance(0.05f);
    EXPECT_EQ(m.nextStateName(), "B");
    // The blend began at the end of the first step, so this 0.1 s completes it. B is then current,
    // and with "go" still true its own transition starts at once, without waiting for another
    // step.
    m.advance(0.1f);
    EXPECT_EQ(m.currentStateName(), "B");
    EXPECT_EQ(m.nextStateName(), "C");
}

TEST(AnimatorStateMachine, ParameterStatus) {
    Build b;
    b.param("f", P::Float, 1.5f).param("b", P::Bool, 0, true).param("t", P::Trigger).state("A");
    AnimatorStateMachine m = b.machine();
    EXPECT_EQ(m.getFloat("f"), 1.5f);
    EXPECT_EQ(m.getBool("b"), true);
    EXPECT_EQ(m.getBool("t"), false);
    EXPECT_EQ(m.setFloat("nope", 1), AnimatorParamStatus::Unknown);
    EXPECT_EQ(m.setBool("f", true), AnimatorParamStatus::WrongType);
    EXPECT_EQ(m.setFloat("b", 2), AnimatorParamStatus::WrongType);
    EXPECT_EQ(m.setTrigger("b"), AnimatorParamStatus::WrongType);
    // The refused calls left the value as it was.
    EXPECT_EQ(m.getBool("b"), true);
    // Reading with the wrong type gives no value, rather than a converted one.
    EXPECT_EQ(m.getFloat("b"), std::nullopt);
    EXPECT_EQ(m.getBool("f"), std::nullopt);
    EXPECT_EQ(m.parameterType("t"), P::Trigger);
    EXPECT_EQ(m.parameterType("x"), std::nullopt);
    m.setFloat("f", 9);
    // Puts parameters back to the starting values of the controller, here 1.5 and not 9.
    m.reset();
    EXPECT_EQ(m.getFloat("f"), 1.5f);
}

TEST(AnimatorStateMachine, LayersRunSideBySide) {
    Build b;
    b.param("wave", P::Trigger).state("Idle").state("Walk").go("Idle", "Walk", {}, 0, 1.0f);
    // Build helpers reach only the first layer, so this one is written out: name, states,
    // transitions, default state. Each state is name, length, speed, loop.
    b.c.layers.push_back({"Arms", {{"Rest", 1, 1, false}, {"Wave", 1, 1, false}}, {}, ""});
    b.c.layers[1].transitions.push_back({"Rest", "Wave", {{"wave", M::If, 0}}, std::nullopt, 0, false});
    AnimatorStateMachine m = b.machine();
    EXPECT_EQ(m.layerCount(), 2);
    m.setTrigger("wave");
    // Each layer decides for itself: "wave" moves the second, while Idle is halfway to its exit
    // time.
    m.advance(0.5f);
    EXPECT_EQ(m.currentStateName(), "Idle");
    EXPECT_EQ(m.currentStateName(1), "Wave");
    m.advance(0.5f);
    EXPECT_EQ(m.currentStateName(0), "Walk");
}

// Each case puts a single change into a controller that passes, and compares the whole message.
TEST(AnimatorController, ValidateNamesTheFault) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, since the lambdas capture nothing.
        void (*spoil)(AnimatorController&);
        const char* message;
    };
    // Renaming a state also leaves the transition pointing at a name that is gone. The "duplicate
    // state" and "unnamed state" rows thus also fix the order: faults in states are reported
    // before faults in transitions.
    const Case cases[] = {
        {"unknown target", [](AnimatorController& c) { c.layers[0].transitions[0].to = "X"; },
         "transition to unknown state \"X\""},
        {"unknown source", [](AnimatorController& c) { c.layers[0].transitions[0].from = "X"; },
         "transition from unknown state \"X\""},
        {"unknown parameter", [](AnimatorController& c) { c.layers[0].transitions[0].conditions[0].parameter = "q"; },
         "condition on unknown parameter \"q\""},
        {"float tested as bool", [](AnimatorController& c) { c.layers[0].transitions[0].conditions[0].mode = M::If; },
         "condition does not fit the type of parameter \"speed\""},
        {"zero length", [](AnimatorController& c) { c.layers[0].states[1].length = 0; },
         "state \"B\" has a length that is not positive"},
        {"duplicate state", [](AnimatorController& c) { c.layers[0].states[1].name = "A"; }, "duplicate state \"A\""},
        {"duplicate parameter", [](AnimatorController& c) { c.parameters.push_back(c.parameters[0]); },
         "duplicate parameter \"speed\""},
        {"unknown default", [](AnimatorController& c) { c.layers[0].defaultState = "Z"; },
         "unknown default state \"Z\""},
        {"no layers", [](AnimatorController& c) { c.layers.clear(); }, "no layers"},
        {"unnamed state", [](AnimatorController& c) { c.layers[0].states[0].name = ""; }, "a state without a name"},
        {"empty layer", [](AnimatorController& c) { c.layers.push_back({}); }, "a layer without states"},
    };
    for (const Case& k : cases) {
        // Built afresh for every case, so that faults do not add up.
        Build b;
        b.param("speed", P::Float).state("A").state("B").go("A", "B", {{"speed", M::Greater, 1}});
        // Shows that the controller is sound first, so the message below can only come from the
        // change.
        EXPECT_EQ(b.c.validate(), "");
        k.spoil(b.c);
        EXPECT_EQ(b.c.validate(), k.message) << k.what;
    }
}

TEST(AnimatorStateMachine, FaultyPartsAreSkipped) {
    Build b;
    b.param("speed", P::Float).state("A", 0).state("B")
        .go("A", "Nowhere", {})
        .go("A", "B", {{"speed", M::If}})  // mistyped: never holds
        .go("A", "B", {}, 0, 1.0f);
    // Made directly, because Build::machine() would fail the test on this controller.
    AnimatorStateMachine m(b.c);
    // The transition to Nowhere has no conditions and comes first, so it would be taken in this
    // step if it were not skipped.
    m.advance(0.5f);
    EXPECT_EQ(m.currentStateName(), "A");  // the zero length counts as 1 s
    // 0.5 + 0.5 s reaches exit time 1 of the assumed 1 s length, and the one usable transition
    // fires.
    m.advance(0.5f);
    EXPECT_EQ(m.currentStateName(), "B");
}

}  // namespace
}  // namespace gloam
