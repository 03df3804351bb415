// The haunted dolls: each doll's sound loop against a real animator driven through its states by a
// float parameter "go" (go = i moves to state i), its sounds read from the trace.
#include "creature_fixture.h"

#include <gloam/pose_animator.h>
#include <gloam/sound.h>

using namespace gloam;
using namespace creature_test;

namespace {

struct Sound {
    double t;
    std::string clip;
    float volume;
};

struct DollSpec {
    const char* script;
    std::vector<std::string> states;  // the first is where the animator starts
    std::vector<float> blend;         // seconds of the transition into each state (0 when left out)
    std::vector<float> lengths;       // the sounds s0, s1, ... and their lengths
};

std::string controller(const DollSpec& d) {
    std::string states, transitions;
    for (size_t i = 0; i < d.states.size(); ++i) {
        states += fmt::format(R"({}{{"name": "{}", "length": 100}})", i ? ", " : "", d.states[i]);
        transitions += fmt::format(R"({}{{"to": "{}", "when": [["go", ">", {}], ["go", "<", {}]], "duration": {}}})",
                                   i ? ", " : "", d.states[i], i - 0.5, i + 0.5, i < d.blend.size() ? d.blend[i] : 0.0f);
    }
    return fmt::format(R"({{"parameters": {{"go": 0}}, "states": [{}], "transitions": [{}]}})", states, transitions);
}

std::string dollJson(const DollSpec& d) {
    std::string sounds;
    for (size_t i = 0; i < d.lengths.size(); ++i)
        sounds += fmt::format(R"({}{{"name": "s{}", "length": {}}})", i ? ", " : "", i, d.lengths[i]);
    return fmt::format(R"({{"name": "Doll", "components": [
        {{"type": "PoseAnimator", "controller": {}}}, {{"type": "SoundEmitter"}},
        {{"type": "{}", "sounds": [{}]}}]}})",
                       controller(d), d.script, sounds);
}

class DollTest : public CreatureTest {
protected:
    void build(const DollSpec& d) {
        CreatureTest::build(dollJson(d));
        expectCleanLog();
    }
    PoseAnimator& animator() { return *obj("Doll").getComponent<PoseAnimator>(); }
    SoundEmitter& emitter() { return *obj("Doll").getComponent<SoundEmitter>(); }
    /// Moves the animator to state `i` (through its blend) from the next frame on.
    void go(int i) { animator().SetFloat("go", float(i)); }
    /// Runs until game time `t`.
    void until(double t) {
        while (e().clock().time() < t - 1e-9) frames(1);
    }
    std::vector<Sound> sounds() const {
        std::vector<Sound> out;
        for (auto& ev : trace.ofType("sound")) out.push_back({ev.t, ev.data["clip"], ev.data["volume"]});
        return out;
    }
    std::vector<std::string> clipsPlayed() const {
        std::vector<std::string> out;
        for (auto& s : sounds()) out.push_back(s.clip);
        return out;
    }
    /// Clips in order, runs of the same clip counted once.
    std::vector<std::string> clipRuns() const {
        std::vector<std::string> out;
        for (auto& c : clipsPlayed())
            if (out.empty() || out.back() != c) out.push_back(c);
        return out;
    }
    std::vector<int> phases() const {
        std::vector<int> out;
        for (auto& ev : trace.ofType("doll")) out.push_back(ev.data["phase"]);
        return out;
    }
    /// Times at which `clip` started.
    std::vector<double> timesOf(const std::string& clip) const {
        std::vector<double> out;
        for (auto& s : sounds())
            if (s.clip == clip) out.push_back(s.t);
        return out;
    }
};

constexpr double kFrame = 1.0 / 60;
using Strings = std::vector<std::string>;

TEST_F(DollTest, LaughingDollGoesThroughItsRound) {
    build({"HauntedLaughingDoll", {"Swinging", "Idle", "Swinging 0", "Swinging 1"}, {}, {0.5f, 1, 1, 1}});
    until(1.0);
    EXPECT_EQ(timesOf("s0").size(), 2u) << "sound 0 kept going while the doll swings";
    go(1);  // the swing ends
    until(1.1);
    EXPECT_FALSE(emitter().isPlaying()) << "stopped in the pass after the swing";
    const double swingEnded = trace.ofType("doll").at(0).t;
    go(2);  // "Swinging 0" before the laugh is over
    until(6.2);
    go(1);
    until(10.5);
    go(3);  // "Swinging 1"
    until(12.6);
    go(1);
    until(16);
    EXPECT_EQ(clipRuns(), (Strings{"s0", "s1", "s0", "s2", "s0", "s3", "s1"}));
    EXPECT_EQ(phases(), (std::vector<int>{1, 2, 3, 4, 5, 6, 0, 1}));

    auto s1 = timesOf("s1");
    ASSERT_EQ(s1.size(), 4u);
    EXPECT_NEAR(s1[0] - swingEnded, 2 * kFrame + 1.5, 2 * kFrame) << "1.5 s after the advance";
    // Phase 6: three times 0.5 s apart, cut by the next phase 0 (the doll is not swinging).
    EXPECT_NEAR(s1[2] - s1[1], 0.5, kFrame);
    EXPECT_NEAR(s1[3] - s1[2], 0.5, kFrame);
    auto s2 = timesOf("s2");
    ASSERT_EQ(s2.size(), 1u);
    auto s3 = timesOf("s3");
    ASSERT_EQ(s3.size(), 1u);
    EXPECT_NEAR(s1[1] - s3[0], 1.0, 2 * kFrame) << "phase 6 waits for sound 3 to end";
}

TEST_F(DollTest, LaughingDollNotSwingingAtTheStartMovesOnInItsFirstPass) {
    build({"HauntedLaughingDoll", {"Idle", "Swinging"}, {}, {0.5f, 1, 1, 1}});
    frames(1);
    EXPECT_EQ(phases(), (std::vector<int>{1}));
    EXPECT_TRUE(sounds().empty());
}

TEST_F(DollTest, LaughingDollWaitsAgainWhileItsEmitterPlays) {
    build({"HauntedLaughingDoll", {"Idle"}, {}, {0.5f, 1, 1, 1}});
    frames(3);  // phase 1: its 1.5 s wait has begun
    const double begun = e().clock().time();
    emitter().clip = {"radio", 2.0f};  // something else keeps the emitter busy for 2 s
    emitter().Play();
    until(8);
    auto s1 = timesOf("s1");
    ASSERT_EQ(s1.size(), 1u);
    EXPECT_NEAR(s1[0] - begun, 3.0, 3 * kFrame) << "the first wait ends with the radio on; the second after it";
}

TEST_F(DollTest, BabyDollAnswersBugThenHeadBugThreeTimes) {
    build({"HauntedBabyDoll", {"Bug", "HeadBug", "Idle"}, {}, {0.3f, 0.5f}});
    EXPECT_FLOAT_EQ(emitter().volume, 0.3f) << "set at Created";
    until(1.0);
    EXPECT_EQ(clipsPlayed(), (Strings{"s0", "s1"}));
    go(1);
    until(3.0);
    go(2);
    until(5.0);
    EXPECT_EQ(clipsPlayed(), (Strings{"s0", "s1", "s0", "s0", "s0"})) << "three answers, then back to phase 0";
    EXPECT_EQ(phases(), (std::vector<int>{1, 2, 0}));
    go(0);  // "Bug" again
    until(6.0);
    EXPECT_EQ(clipsPlayed().size(), 7u);
    EXPECT_EQ(phases(), (std::vector<int>{1, 2, 0, 1, 2}));
    for (auto& s : sounds()) EXPECT_FLOAT_EQ(s.volume, 0.3f);
    auto s0 = timesOf("s0");
    ASSERT_GE(s0.size(), 4u);
    EXPECT_NEAR(s0[2] - s0[1], 0.5, 2 * kFrame) << "each answer waits 0.5 s";
    auto s1 = timesOf("s1");
    EXPECT_NEAR(s1[0] - s0[0], 0.6 + 2 * kFrame, 2 * kFrame);
}

TEST_F(DollTest, BabyDollCountsOnlyPassesThatFindHeadBugSilent) {
    // A 2 s sound 0: each answer is followed by passes with the emitter busy, which do not count.
    build({"HauntedBabyDoll", {"HeadBug", "Bug"}, {}, {2.0f, 0.1f}});
    go(1);
    until(3.0);  // sound 0 (2 s) in "Bug", then 0.6 s, sound 1
    go(0);
    until(10.0);
    EXPECT_EQ(clipsPlayed(), (Strings{"s0", "s1", "s0", "s0", "s0"}));
    auto s0 = timesOf("s0");
    EXPECT_NEAR(s0[2] - s0[1], 2.0, 2 * kFrame) << "the next answer once the emitter is silent";
}

TEST_F(DollTest, VentriloquistSpeaksInItsStatesAndAsItEntersTheOthers) {
    build({"HauntedVentriloquistDoll", {"Creepiness#1 PART 1", "Creepiness2", "STAND UP", "Creepiness#3"},
           {0, 1, 1, 1}, {0.5f, 1, 1, 1}});
    go(1);  // in "Creepiness2" from about 1 s on
    until(5.5);
    auto s0 = timesOf("s0"), s1 = timesOf("s1");
    ASSERT_EQ(s0.size(), 1u);
    EXPECT_NEAR(s0[0], kFrame + 0.4, kFrame) << "0.4 s after the first pass, without looking again";
    ASSERT_EQ(s1.size(), 1u);
    EXPECT_NEAR(s1[0] - s0[0], 2 * kFrame + 3.6, 2 * kFrame) << "after its 3.6 s wait";
    go(2);  // into "STAND UP", a 1 s blend
    until(6.0);
    auto s2 = timesOf("s2");
    ASSERT_EQ(s2.size(), 1u);
    EXPECT_LT(s2[0], 5.5 + 0.1) << "as the transition begins";
    until(7.0);
    go(3);  // into "Creepiness#3"
    until(9.0);
    auto s3 = timesOf("s3");
    ASSERT_EQ(s3.size(), 1u);
    EXPECT_NEAR(s3[0] - 7.0, 0.5 + 2 * kFrame, 2 * kFrame) << "the clip set, 0.5 s, then played";
    EXPECT_EQ(phases(), (std::vector<int>{1, 2, 3, 4, 0}));
    EXPECT_EQ(clipsPlayed(), (Strings{"s0", "s1", "s2", "s3"}));
}

TEST_F(DollTest, VentriloquistDoesNotAnswerAStateOnceItsTransitionIsOver) {
    // "STAND UP" is reached at once (no blend): there is never a moment of entering it.
    build({"HauntedVentriloquistDoll", {"Creepiness#1 PART 1", "Creepiness2", "STAND UP"}, {0, 0, 0},
           {0.5f, 1, 1, 1}});
    go(1);
    until(5.0);
    ASSERT_EQ(clipsPlayed(), (Strings{"s0", "s1"}));
    go(2);
    until(10.0);
    EXPECT_EQ(clipsPlayed(), (Strings{"s0", "s1"}));
    EXPECT_EQ(phases(), (std::vector<int>{1, 2}));
}

TEST_F(DollTest, MonkeyLaughsOnceForEachBreathAfterASilentPassOutsideIt) {
    build({"HauntedMonkeyDoll", {"Idle", "Breath"}, {}, {0.5f, 1.5f, 1.5f}});
    until(1.2);
    EXPECT_EQ(clipsPlayed(), (Strings{"s0", "s0", "s0"})) << "sound 0 kept going outside Breath";
    go(1);
    until(2.0);
    auto played = clipsPlayed();
    ASSERT_EQ(played.size(), 4u);
    EXPECT_TRUE(played[3] == "s1" || played[3] == "s2") << played[3];
    EXPECT_NEAR(timesOf(played[3])[0], 1.5, 2 * kFrame) << "once the last sound 0 is over";
    // Out of Breath while the laugh (1.5 s) plays and back before it ends: no silent pass outside
    // Breath, so the second breath brings no laugh.
    go(0);
    until(2.3);
    go(1);
    until(6.0);
    EXPECT_EQ(clipsPlayed().size(), 4u);
    // A silent pass outside Breath clears the flag (and plays sound 0); the next breath laughs.
    go(0);
    until(6.1);
    go(1);
    until(8.0);
    played = clipsPlayed();
    ASSERT_EQ(played.size(), 6u);
    EXPECT_EQ(played[4], "s0");
    EXPECT_TRUE(played[5] == "s1" || played[5] == "s2");
}

TEST_F(DollTest, MonkeyPicksBothLaughs) {
    build({"HauntedMonkeyDoll", {"Idle", "Breath"}, {}, {0.1f, 0.1f, 0.1f}});
    std::set<std::string> laughs;
    for (int i = 0; i < 20; ++i) {
        go(0);
        frames(12);
        go(1);
        frames(12);
    }
    for (auto& c : clipsPlayed())
        if (c != "s0") laughs.insert(c);
    EXPECT_EQ(laughs, (std::set<std::string>{"s1", "s2"}));
}

TEST_F(DollTest, DollsWithoutTheirPartsSayWhatIsMissing) {
    CreatureTest::build(R"({"name": "Doll", "components": [{"type": "PoseAnimator"}, {"type": "HauntedBabyDoll"}]})");
    frames(3);
    EXPECT_TRUE(logged(LogLevel::Error, "Doll:HauntedBabyDoll: the doll needs a SoundEmitter and a PoseAnimator"))
        << logText();
    int errors = 0;
    for (auto& l : e().log().lines()) errors += l.level == LogLevel::Error;
    EXPECT_EQ(errors, 1);
}

TEST_F(DollTest, AMissingSoundIsReportedOnceAndTheDollGoesOn) {
    CreatureTest::build(dollJson({"HauntedBabyDoll", {"Bug", "HeadBug"}, {}, {0.3f}}));  // no sound 1
    until(1.0);
    go(1);
    until(4.0);
    EXPECT_EQ(clipsPlayed(), (Strings{"s0", "s0", "s0", "s0"}));
    EXPECT_EQ(phases(), (std::vector<int>{1, 2, 0}));
    int errors = 0;
    for (auto& l : e().log().lines()) errors += l.level == LogLevel::Error;
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(logged(LogLevel::Error, "Doll:HauntedBabyDoll: no sound 1 in 'sounds' (it has 1)")) << logText();
}

}  // namespace
