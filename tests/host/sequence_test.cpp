// Sequences: start runs to the first wait, time waits at the fixed frame rate, time scale 0,
// stopping (by name, all, from inside), waiting on another sequence, and the owner's lifecycle.
#include "engine_fixture.h"

#include <gloam/engine.h>

using namespace gloam;
using gloam::testing::EngineTest;

namespace {

struct Seq : ScriptComponent {
    std::vector<std::string> journal;
    void mark(const std::string& s) {
        journal.push_back(fmt::format("{}@{}", s, engine().clock().frameCount()));
    }

    Sequence waitThenMark(double seconds, std::string what) {
        mark(what + "-start");
        co_await WaitSeconds(seconds);
        mark(what);
    }
    Sequence everyFrame(std::string what) {
        for (;;) {
            mark(what);
            co_await WaitFrame();
        }
    }
    // Stops every sequence of its component (itself included) from inside, then goes on to its wait.
    Sequence stopsAll() {
        mark("before-stop");
        StopAllSequences();
        mark("after-stop");
        co_await WaitFrame();
        mark("never");
    }
    Sequence child(double seconds) {
        co_await WaitSeconds(seconds);
        mark("child-done");
    }
    Sequence parentOfNamed() {
        bool finished = co_await StartSequence(child(0.5), "child");
        mark(finished ? "parent-finished" : "parent-cancelled");
    }
    Sequence parentDirect() {
        co_await child(0.1);  // started on this component and awaited
        mark("parent-after-direct");
    }
    Sequence endOfFrame() {
        for (int i = 0; i < 2; ++i) {
            co_await WaitEndOfFrame();
            mark("end");
        }
    }
    Sequence immediate() {
        mark("immediate");
        co_return;
    }
    Sequence parentOfImmediate() {
        bool finished = co_await immediate();
        mark(finished ? "went-on" : "odd");
    }
    // Starts `n` sequences from inside a resume: one from a frame wait, one woken by its child.
    Sequence spawnsAfterAFrame(int n) {
        co_await WaitFrame();
        for (int i = 0; i < n; ++i) StartSequence(waitThenMark(0, "k"));
        mark("spawned");
    }
    Sequence spawnsAfterItsChild(int n) {
        co_await child(0);
        for (int i = 0; i < n; ++i) StartSequence(waitThenMark(0, "c"));
        mark("spawned");
    }
    void Tick() { mark("tick"); }
};

class Sequences : public EngineTest {
protected:
    void SetUp() override {
        registry.add<Seq>("Seq");
        start();
        load(R"({"objects": [{"name": "S", "components": [{"type": "Seq"}]}]})");
        frames(1);  // FirstTick done: the component ticks from now on
        s = e().find("S")->getComponent<Seq>();
        s->journal.clear();
    }
    std::vector<std::string> without(const std::string& drop) {
        std::vector<std::string> out;
        for (auto& j : s->journal)
            if (j.rfind(drop, 0) != 0) out.push_back(j);
        return out;
    }
    Ref<Seq> s;
};

using Lines = std::vector<std::string>;

TEST_F(Sequences, StartRunsAtOnceUpToTheFirstWait) {
    s->StartSequence(s->waitThenMark(1, "a"), "a");
    EXPECT_EQ(s->journal, (Lines{"a-start@1"}));
}

// At 60 fps a wait of N seconds begun in frame f resumes in the first frame whose time reaches
// f/60 + N; never in the frame it began, even for a wait of 0.
TEST_F(Sequences, TimeWaitsResumeInTheFirstFrameAtOrAfterTheirTime) {
    struct Case { double seconds; int64_t frame; } cases[] = {{0, 2}, {0.01, 2}, {1.0 / 60, 2}, {0.5, 31}, {1, 61}, {4, 241}};
    for (auto c : cases) s->StartSequence(s->waitThenMark(c.seconds, fmt::format("w{}", c.seconds)));
    frames(250);
    for (auto c : cases) {
        std::string want = fmt::format("w{}@{}", c.seconds, c.frame);
        EXPECT_NE(std::find(s->journal.begin(), s->journal.end(), want), s->journal.end()) << want;
    }
}

TEST_F(Sequences, TimeScaleZeroFreezesWaitsButNotFrameWaits) {
    s->StartSequence(s->waitThenMark(0.5, "timed"));
    s->StartSequence(s->everyFrame("frame"));
    e().clock().setTimeScale(0);
    frames(100);
    EXPECT_EQ(std::count(s->journal.begin(), s->journal.end(), "timed@" + std::to_string(e().clock().frameCount())), 0);
    for (auto& j : s->journal) EXPECT_NE(j.rfind("timed@", 0), 0u) << j;
    e().clock().setTimeScale(1);
    frames(31);
    EXPECT_NE(std::find(s->journal.begin(), s->journal.end(), "timed@" + std::to_string(1 + 100 + 30)), s->journal.end());
}

// Timers that sum deltaTime, per frame or per physics step, keep game time at any time scale.
TEST_F(Sequences, FrameAndStepTimersKeepGameTimeWhenSlowed) {
    struct Timers : ScriptComponent {
        double perFrame = 0, perStep = 0;
        void Tick() { perFrame += gameClock().deltaTime(); }
        void PhysicsTick() { perStep += gameClock().deltaTime(); }
    };
    Timers& t = e().createObject("Timers").addComponent<Timers>();
    e().clock().setTimeScale(0.5f);
    frames(1);
    const double start = e().clock().time();
    t.perFrame = t.perStep = 0;
    frames(240);  // 4 s of frames, 2 s of game time
    const double game = e().clock().time() - start;
    EXPECT_NEAR(game, 2.0, 1e-3);
    EXPECT_NEAR(t.perFrame, game, 1e-3);
    EXPECT_NEAR(t.perStep, game, 0.021) << "one step of 0.02 s either way";
}

TEST_F(Sequences, StopByNameLeavesTheOthers) {
    s->StartSequence(s->everyFrame("x"), "x");
    s->StartSequence(s->everyFrame("y"), "y");
    s->StopSequence("x");
    s->journal.clear();
    frames(2);
    EXPECT_EQ(without("tick"), (Lines{"y@2", "y@3"}));
}

TEST_F(Sequences, ASequenceThatStopsAllRunsOnToItsNextWaitAndIsNeverResumed) {
    s->StartSequence(s->everyFrame("other"), "other");
    s->StartSequence(s->stopsAll(), "stopper");
    frames(3);
    EXPECT_EQ(without("tick"), (Lines{"other@1", "before-stop@1", "after-stop@1"}));
    EXPECT_EQ(s->runningSequenceCount(), 0);
}

TEST_F(Sequences, AWaiterLearnsWhetherItsChildFinishedOrWasStopped) {
    s->StartSequence(s->parentOfNamed(), "parent");
    frames(40);
    EXPECT_EQ(without("tick"), (Lines{"child-done@31", "parent-finished@31"}));

    s->journal.clear();
    s->StartSequence(s->parentOfNamed(), "parent");
    frames(1);
    s->StopSequence("child");
    frames(1);
    EXPECT_EQ(without("tick"), (Lines{"parent-cancelled@43"})) << "woken in the sequence pass after the stop";
}

TEST_F(Sequences, AwaitingASequenceDirectlyStartsItOnTheSameComponent) {
    s->StartSequence(s->parentDirect());
    frames(10);
    EXPECT_EQ(without("tick"), (Lines{"child-done@7", "parent-after-direct@7"}));
    s->journal.clear();
    s->StartSequence(s->parentOfImmediate());
    EXPECT_EQ(s->journal, (Lines{"immediate@11", "went-on@11"})) << "a child that ends at once does not suspend";
}

TEST_F(Sequences, EndOfFrameWaitsResumeAfterTheFrameAndNotTwiceInOne) {
    s->StartSequence(s->endOfFrame());
    frames(2);
    EXPECT_EQ(s->journal, (Lines{"tick@2", "end@2", "tick@3", "end@3"}));
}

TEST_F(Sequences, DeactivatingTheObjectEndsItsSequencesDisablingTheComponentDoesNot) {
    s->StartSequence(s->everyFrame("f"));
    s->setEnabled(false);
    frames(2);
    EXPECT_EQ(s->journal, (Lines{"f@1", "f@2", "f@3"}));
    s->setEnabled(true);
    s->object().setActive(false);
    s->journal.clear();
    frames(2);
    EXPECT_TRUE(s->journal.empty());
    EXPECT_EQ(s->runningSequenceCount(), 0);
}

TEST_F(Sequences, CannotStartOnAnInactiveObject) {
    s->object().setActive(false);
    SequenceHandle h = s->StartSequence(s->everyFrame("no"));
    EXPECT_FALSE(h.running());
    EXPECT_TRUE(s->journal.empty());
    EXPECT_TRUE(logged(LogLevel::Error, "cannot start sequence"));
}

// Destroying the owner while its sequences wait must free their frames without running them
// (the sanitizer build checks the memory side of this).
TEST_F(Sequences, DestroyingTheOwnerWhileSequencesWaitIsSafe) {
    s->StartSequence(s->waitThenMark(0.5, "late"));
    s->StartSequence(s->everyFrame("f"));
    s->StartSequence(s->endOfFrame());
    e().destroy(s->object());
    frames(60);
    EXPECT_FALSE(s);
}

// Sequences resumed out of the frame-wait and ready lists start many more, so the engine's records
// (and the lists sized by them) grow while those lists are being read; every one started runs once
// (the sanitizer build checks the memory side of this).
TEST_F(Sequences, StartsFromInsideAResumeGrowTheListsBeingRead) {
    for (int i = 0; i < 8; ++i) {
        s->StartSequence(s->spawnsAfterAFrame(50));
        s->StartSequence(s->spawnsAfterItsChild(50));
    }
    frames(4);
    auto count = [&](const std::string& prefix) {
        return std::count_if(s->journal.begin(), s->journal.end(), [&](auto& j) { return j.rfind(prefix + "@", 0) == 0; });
    };
    EXPECT_EQ(count("spawned"), 16);
    EXPECT_EQ(count("k-start"), 400);
    EXPECT_EQ(count("k"), 400);
    EXPECT_EQ(count("c-start"), 400);
    EXPECT_EQ(count("c"), 400);
}

// A sequence whose owner is destroyed from inside the sequence itself runs on to its wait.
int g_after = 0;
struct SelfDestroyer : ScriptComponent {
    Sequence run() {
        engine().destroy(object());
        ++g_after;
        co_await WaitFrame();
        ++g_after;
    }
    void FirstTick() { StartSequence(run()); }
};

TEST_F(Sequences, ASequenceMayDestroyItsOwnObject) {
    registry.add<SelfDestroyer>("SelfDestroyer");
    start();
    load(R"({"objects": [{"name": "D", "components": [{"type": "SelfDestroyer"}]}]})");
    g_after = 0;
    frames(4);
    EXPECT_EQ(g_after, 1);
    EXPECT_FALSE(e().find("D"));
}

TEST_F(Sequences, HooksMayBeSequences) {
    struct Hooked : ScriptComponent {
        int stage = 0;
        Sequence FirstTick() {
            stage = 1;
            co_await WaitSeconds(1);
            stage = 2;
        }
    };
    registry.add<Hooked>("Hooked");
    start();
    load(R"({"objects": [{"name": "H", "components": [{"type": "Hooked"}]}]})");
    Ref<Hooked> h = e().find("H")->getComponent<Hooked>();
    frames(1);
    EXPECT_EQ(h->stage, 1);
    frames(60);
    EXPECT_EQ(h->stage, 2);
}

}  // namespace
