// Named calls: messages to every component of an object (two modes), delayed calls, and what a
// hook that uses a missing reference does to the frame.
#include "engine_fixture.h"

#include <limits>

#include <gloam/engine.h>

using namespace gloam;
using gloam::testing::EngineTest;

namespace {

// Shared by all the components here, so its order is the order of calls across objects. SetUp
// empties it for each test.
std::vector<std::string> g_calls;

// Its methods can be called by name once describe() lists them. Each leaves a line in g_calls with
// what it received.
struct Door : ScriptComponent {
    void opendoor() { g_calls.push_back(object().name() + " opendoor"); }
    void Damage(float amount) { g_calls.push_back(fmt::format("{} Damage {}", object().name(), amount)); }
    void Knock(int times) { g_calls.push_back(fmt::format("{} Knock {}", object().name(), times)); }
    // Adds the frame number, so a delayed call shows when it ran as well as that it ran.
    void AllowToAttack() { g_calls.push_back(fmt::format("{} AllowToAttack@{}", object().name(), engine().clock().frameCount())); }
    // Runs up to the co_await as soon as it is started; the rest follows after one second.
    Sequence Picap() {
        g_calls.push_back("Picap start");
        co_await WaitSeconds(1);
        g_calls.push_back("Picap end");
    }
    // Ties the names used in messages to the methods. The order here is the order in which an
    // error lists the operations.
    static void describe(auto& c) {
        c.operation("opendoor", &Door::opendoor);
        c.operation("Damage", &Door::Damage);
        c.operation("Knock", &Door::Knock);
        c.operation("AllowToAttack", &Door::AllowToAttack);
        c.operation("Picap", &Door::Picap);
    }
};
// Shares the name opendoor with Door, so that one message on Gate has two receivers.
struct Lock : ScriptComponent {
    void opendoor() { g_calls.push_back(object().name() + " lock opendoor"); }
    static void describe(auto& c) { c.operation("opendoor", &Lock::opendoor); }
};

// Uses an empty reference in Tick and in a sequence; the frame must go on for everyone else.
struct Careless : ScriptComponent {
    // Empty unless a test sets it. As a described field it can be named in the error; Unlit's
    // handle is not described, so its message gives the class instead.
    Ref<SceneObject> target;
    int ticks = 0;
    void Tick() {
        // Counted before the failing line, so ticks tells how often Tick was called, not how often
        // it finished.
        ++ticks;
        target->setActive(false);
    }
    void FirstTick() { StartSequence(run(), "run"); }
    Sequence run() {
        // Waits a frame so that the failure happens when the sequence is resumed, not inside
        // FirstTick.
        co_await WaitFrame();
        target->setActive(true);
        g_calls.push_back("unreachable");
    }
    static void describe(auto& c) { c.field("target", &Careless::target); }
};
// Uses an empty component handle: the message names the component's class.
struct Unlit : ScriptComponent {
    Ref<Door> door;
    void Tick() { door->opendoor(); }
};
// The bystander: its count shows whether the frame went on past a failing component.
struct Counter : ScriptComponent {
    int ticks = 0;
    void Tick() { ++ticks; }
};
// Says the same thing every frame while `noisy`.
struct Noisy : ScriptComponent {
    bool noisy = true;
    void Tick() {
        if (noisy) engine().log().warning("the lamp has no bulb");
    }
};

// Every test starts with the same small scene: Gate with two components that share an operation,
// and Wall with none. Tests that need other components load a scene of their own.
class Messages : public EngineTest {
protected:
    void SetUp() override {
        registry.add<Door>("Door");
        registry.add<Lock>("Lock");
        registry.add<Careless>("Careless");
        registry.add<Counter>("Counter");
        registry.add<Unlit>("Unlit");
        registry.add<Noisy>("Noisy");
        start();
        load(R"({"objects": [
            {"name": "Gate", "components": [{"type": "Door"}, {"type": "Lock"}]},
            {"name": "Wall"},
            {"name": "Closed", "active": false, "components": [{"type": "Door"}]}]})");
        // Comes after the load so that the tests see just the calls they cause.
        g_calls.clear();
    }
};

using Lines = std::vector<std::string>;

TEST_F(Messages, AMessageReachesEveryComponentWithTheOperation) {
    EXPECT_TRUE(e().sendMessage(*e().find("Gate"), "opendoor"));
    EXPECT_TRUE(e().sendMessage(*e().find("Gate"), "Damage", 0.5f));
    // Receivers are called in the order the scene lists the components, Door before Lock. Damage
    // exists on Door alone, and that is enough for success.
    EXPECT_EQ(g_calls, (Lines{"Gate opendoor", "Gate lock opendoor", "Gate Damage 0.5"}));
}

TEST_F(Messages, AMissingReceiverIsAnErrorOnlyWhenRequired) {
    struct Case { MessageMode mode; bool error; } cases[] = {{MessageMode::RequireReceiver, true}, {MessageMode::DontRequireReceiver, false}};
    for (auto c : cases) {
        // Without this the error of the first case would still be found in the second, which
        // expects none.
        e().log().clear();
        EXPECT_FALSE(e().sendMessage(*e().find("Wall"), "opendoor", {}, c.mode));
        EXPECT_EQ(logged(LogLevel::Error, "Message 'opendoor' sent to 'Wall' has no receiver (its operations: none)"), c.error);
    }
    // A misspelt message is told the names it could have been.
    EXPECT_FALSE(e().sendMessage(*e().find("Gate"), "opendor"));
    // The list joins the operations of both components; opendoor, which Door and Lock share, is
    // given once.
    EXPECT_TRUE(logged(LogLevel::Error,
                       "Message 'opendor' sent to 'Gate' has no receiver (its operations: opendoor, Damage, Knock, AllowToAttack, Picap)"))
        << logText();
}

TEST_F(Messages, AnArgumentOfTheWrongKindIsReportedNotCalled) {
    e().sendMessage(*e().find("Gate"), "Damage", std::string("lots"));
    // The same call without any argument fails with its own message, different from the one for a
    // wrong type.
    e().sendMessage(*e().find("Gate"), "Damage");
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(logged(LogLevel::Error, "Gate:Door: cannot call 'Damage': its argument \"lots\" has the wrong type"));
    EXPECT_TRUE(logged(LogLevel::Error, "cannot call 'Damage': it needs an argument"));
}

// A number reaches a whole-number operation only when it fits one.
TEST_F(Messages, ANumberTooLargeForAWholeNumberIsReportedNotCalled) {
    // An int ends near 2.1e9, so 3e9 and -3e9 do not fit, and NaN and infinity have no whole
    // value. Converting such floats is undefined in C++, so they must be caught first.
    for (float f : {3e9f, -3e9f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        e().sendMessage(*e().find("Gate"), "Knock", f);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(logged(LogLevel::Error, "Gate:Door: cannot call 'Knock': its argument")) << logText();
    e().sendMessage(*e().find("Gate"), "Knock", 3.0f);
    EXPECT_EQ(g_calls, std::vector<std::string>{"Gate Knock 3"});
}

TEST_F(Messages, AnOperationReturningASequenceStartsIt) {
    e().sendMessage(*e().find("Gate"), "Picap");
    // No frame has run yet: the first part of the sequence runs within sendMessage.
    EXPECT_EQ(g_calls, (Lines{"Picap start"}));
    seconds(1.1);
    EXPECT_EQ(g_calls, (Lines{"Picap start", "Picap end"}));
}

TEST_F(Messages, DelayedCallsComeDueOnceAndSurviveStoppingSequences) {
    Ref<Door> door = e().find("Gate")->getComponent<Door>();
    frames(1);
    door->CallLater("AllowToAttack", 2.0f);   // frame 1 at 1/60 s: due at 2 + 1/60 s, frame 121
    door->CallLater("AllowToAttack", 0.0f);   // never in the frame it was scheduled
    // Delayed calls are kept apart from sequences, so both must still come due.
    door->StopAllSequences();
    // Runs well past frame 121, so a call that repeated itself would add a line.
    frames(200);
    EXPECT_EQ(g_calls, (Lines{"Gate AllowToAttack@2", "Gate AllowToAttack@121"}));
}

TEST_F(Messages, DelayedCallsAreFrozenAtTimeScaleZeroAndGoneWithTheirComponent) {
    Ref<Door> door = e().find("Gate")->getComponent<Door>();
    door->CallLater("AllowToAttack", 0.5f);
    // Delays follow scaled time: 100 frames would normally cover the 0.5 s three times over, but
    // at scale 0 none of it passes.
    e().clock().setTimeScale(0);
    frames(100);
    EXPECT_TRUE(g_calls.empty());
    // Destroyed while its call is still waiting. Time then runs again, long enough for the call to
    // come due, and it must not arrive.
    e().destroy(door->object());
    e().clock().setTimeScale(1);
    frames(100);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(Messages, AnUnknownDelayedOperationIsReportedAtOnce) {
    e().find("Gate")->getComponent<Door>()->CallLater("Nope", 1);
    // Checked without running a frame: the name is looked up when the call is scheduled, not when
    // it is due.
    EXPECT_TRUE(logged(LogLevel::Error, "Gate:Door: CallLater: no operation 'Nope'"));
}

TEST_F(Messages, AMissingReferenceEndsThatHookAndTheFrameGoesOn) {
    load(R"({"objects": [
        {"name": "Bad", "components": [{"type": "Careless"}]},
        {"name": "Good", "components": [{"type": "Counter"}]}]})");
    frames(3);
    EXPECT_EQ(e().find("Good")->getComponent<Counter>()->ticks, 3);
    EXPECT_EQ(e().find("Bad")->getComponent<Careless>()->ticks, 3) << "each Tick call fails on its own";
    // The field is named, and a use every frame is told once until the field changes.
    int told = 0;
    for (auto& l : e().log().lines())
        if (l.text.find("Bad:Careless: Tick: field 'target' is not set: used a reference to a missing or destroyed object") == 0) ++told;
    EXPECT_EQ(told, 1) << logText();
    EXPECT_TRUE(logged(LogLevel::Error, "Bad:Careless: sequence 'run': field 'target' is not set: used a reference to a missing or destroyed object"));
    EXPECT_TRUE(g_calls.empty());
    // The exception ended the sequence for good; it is not left waiting to be resumed.
    EXPECT_EQ(e().find("Bad")->getComponent<Careless>()->runningSequenceCount(), 0);

    load(R"({"objects": [{"name": "Dark", "components": [{"type": "Unlit"}]}]})");
    frames(1);
    EXPECT_TRUE(logged(LogLevel::Error, "Dark:Unlit: Tick: used a reference to a missing or destroyed component (Door)")) << logText();
}

TEST_F(Messages, AReferenceThatComesAndGoesIsToldEachTimeItGoes) {
    load(R"({"objects": [{"name": "Bad", "components": [{"type": "Careless"}]}, {"name": "Wall"}]})");
    // Counts the lines that start with a given reason, so that "not set" and "a destroyed
    // object's" are told apart.
    auto count = [&](const std::string& text) {
        int n = 0;
        for (auto& l : e().log().lines())
            if (l.text.rfind("Bad:Careless: Tick: field 'target' is " + text, 0) == 0) ++n;
        return n;
    };
    frames(3);
    EXPECT_EQ(count("not set"), 1);
    Careless& bad = *e().find("Bad")->getComponent<Careless>();
    bad.target = e().find("Wall");
    // Tick now switches Wall off, and an inactive object still counts as present, so repeating the
    // call raises nothing.
    frames(3);
    EXPECT_EQ(count("not set"), 1);
    EXPECT_EQ(count("a destroyed object's"), 0) << "set, it is used without a word";
    // Empties the handle again, for a new reason, so a new line is due although the field has
    // failed before.
    e().destroy(*bad.target);
    frames(3);
    EXPECT_EQ(count("a destroyed object's"), 1) << logText();
}

TEST_F(Messages, ALineRepeatedEveryFrameIsToldOnceThenSummarised) {
    load(R"({"objects": [{"name": "Lamp", "components": [{"type": "Noisy"}]}]})");
    e().log().clear();
    seconds(135);  // 8100 frames, each with the same warning
    // The last argument makes the log write out the repeats still being counted; without it the
    // total below would fall short.
    e().log().summariseRepeats(e().clock().unscaledTime(), true);  // as at program exit
    std::vector<std::string> lines;
    int repeats = 0;
    for (auto& l : e().log().lines()) {
        lines.push_back(l.text);
        // The marker is 14 characters long, so the number starts at at + 14, and stoi stops at the
        // first character after the digits.
        if (size_t at = l.text.find(" ... repeated "); at != std::string::npos) repeats += std::stoi(l.text.substr(at + 14));
    }
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "the lamp has no bulb");
    // The first second has 60 frames: one warning told in full and 59 counted.
    EXPECT_EQ(lines[1].rfind("the lamp has no bulb ... repeated 59 times in the last second", 0), 0u) << lines[1];
    EXPECT_NE(lines[2].find("in the last 10 seconds"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("in the last minute"), std::string::npos) << lines[3];
    // The windows add up to 1 + 10 + 60 + 60 = 131 s. With the first full line that makes five,
    // and the final call adds the remaining 4 s as the sixth.
    EXPECT_EQ(lines.size(), 6u) << "a handful of lines, not 8100: 1 s, 10 s, then a minute at a time";
    EXPECT_EQ(1 + repeats, 8100) << "every repeat is counted";

    // Quiet for a whole window, the next one is told in full again.
    e().find("Lamp")->getComponent<Noisy>()->noisy = false;
    // Just over the longest window of a minute, so the silence fills one whole.
    seconds(61);
    e().log().clear();
    e().find("Lamp")->getComponent<Noisy>()->noisy = true;
    frames(1);
    ASSERT_EQ(e().log().lines().size(), 1u);
    EXPECT_EQ(e().log().lines()[0].text, "the lamp has no bulb");
}

TEST_F(Messages, TheLogKeepsItsLatestLinesOnly) {
    // Goes 5000 lines over the limit so that old ones must be dropped. Counting from 0, the last
    // index is kKeptLines + 4999, and finding it at the back shows that the oldest lines go, not
    // the newest.
    for (size_t i = 0; i < Log::kKeptLines + 5000; ++i) e().log().info("line {}", i);
    EXPECT_LE(e().log().lines().size(), Log::kKeptLines);
    EXPECT_EQ(e().log().lines().back().text, fmt::format("line {}", Log::kKeptLines + 4999));
}

}  // namespace
