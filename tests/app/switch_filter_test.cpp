// The timeline's switch filter: a torch switched by hand is told in full, a flickering lamp once.
#include "Timeline.h"
#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

using namespace gloam::app;

namespace {

// What settle() tells, kept.
TraceEvent kept(const EventView& e) { return {e.t, e.frame, std::string(e.type), gloam::testing::traceData(e.fields)}; }

struct Case {
    const char* what;
    std::vector<double> times;       // switch times of one light, alternating on and off
    std::vector<int> passed;         // indexes of the switches that reach the timeline
    std::vector<int> flickering;     // indexes of the ones marked flickering
};

TEST(SwitchFilter, TellsHandSwitchesAndMarksTheStartOfAFlicker) {
    const Case cases[] = {
        {"switched by hand", {1, 3, 4.5, 9}, {0, 1, 2, 3}, {}},
        {"two quick presses", {1, 1.4, 1.8, 5}, {0, 1, 2, 3}, {2}},
        {"a lamp flickering", {1, 1.05, 1.1, 1.2, 1.25, 1.9, 2.5, 3.0}, {0, 1, 2}, {2}},
        {"a flicker that rests and starts again", {1, 1.1, 1.2, 1.3, 3, 3.1, 3.2, 3.3}, {0, 1, 2, 4, 5, 6}, {2, 6}},
        {"a steady half-second blink", {0.5, 1, 1.5, 2, 2.5}, {0, 1, 2}, {2}},
        {"one second apart is a rest", {1, 2, 3, 4}, {0, 1, 2, 3}, {}},
    };
    for (const Case& c : cases) {
        SwitchFilter filter;
        std::vector<int> passed;
        std::vector<int> flickering;
        for (size_t i = 0; i < c.times.size(); ++i) {
            TraceEvent ev{c.times[i], 0, "light", {{"object", "Lamp"}, {"enabled", i % 2 == 0}}};
            if (!filter.pass(ev)) continue;
            passed.push_back(int(i));
            if (ev.type == "flickering") {
                flickering.push_back(int(i));
                EXPECT_EQ(ev.data, (nlohmann::json{{"object", "Lamp"}, {"switch", "light"}, {"on", i % 2 == 0}})) << c.what;
            }
        }
        EXPECT_EQ(passed, c.passed) << c.what;
        EXPECT_EQ(flickering, c.flickering) << c.what;
    }
}

TEST(SwitchFilter, TellsWhereAFlickerCameToRestOnceItHasRested) {
    SwitchFilter filter;
    std::vector<TraceEvent> told;
    auto emit = [&](const EventView& e) { told.push_back(kept(e)); };
    int64_t frame = 0;
    // A blink of four quick switches ending off, then quiet.
    const double times[] = {1.0, 1.1, 1.2, 1.3};
    for (int i = 0; i < 4; ++i) {
        TraceEvent ev{times[i], ++frame, "active", {{"object", "Ghost"}, {"active", i % 2 == 0}}};
        filter.pass(ev);
        filter.settle(times[i], frame, emit);
    }
    EXPECT_TRUE(told.empty()) << "the flicker goes on";
    filter.settle(2.2, 100, emit);
    EXPECT_TRUE(told.empty()) << "not yet rested";
    filter.settle(2.3, 101, emit);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].type, "flickering");
    EXPECT_EQ(told[0].frame, 101);
    EXPECT_EQ(told[0].data, (nlohmann::json{{"object", "Ghost"}, {"switch", "active"}, {"on", false}, {"since", 1.3}, {"switches", 1}}));
    EXPECT_EQ(timelineLine(told[0]), "   2.300  Ghost stopped flickering: off since 1.300 (1 switches not shown)");
    filter.settle(5, 200, emit);
    EXPECT_EQ(told.size(), 1u) << "told once";

    // A flicker whose last switch was the one told needs no second line.
    told.clear();
    for (double t : {10.0, 10.1, 10.2}) {
        TraceEvent ev{t, ++frame, "light", {{"object", "Lamp"}, {"enabled", true}}};
        filter.pass(ev);
    }
    filter.settle(12, 300, emit);
    EXPECT_TRUE(told.empty());

    // What is gone does not come to rest: a scene replaced, an object destroyed.
    auto flicker = [&](const char* object, double t0) {
        for (int i = 0; i < 4; ++i) {
            TraceEvent ev{t0 + i * 0.1, ++frame, "light", {{"object", object}, {"enabled", i % 2 == 0}}};
            filter.pass(ev);
        }
    };
    flicker("Lamp", 20);
    flicker("Torch", 20);
    TraceEvent destroyed{20.5, ++frame, "destroyed", {{"object", "Lamp"}}};
    EXPECT_TRUE(filter.pass(destroyed));
    filter.settle(22, 400, emit);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].data["object"], "Torch");
    told.clear();
    flicker("Torch", 30);
    TraceEvent scene{30.5, ++frame, "scene", {{"name", "DeadL"}}};
    EXPECT_TRUE(filter.pass(scene));
    filter.settle(32, 500, emit);
    EXPECT_TRUE(told.empty());
}

TEST(SwitchFilter, GatesEachObjectAndTypeApartAndPassesOtherEvents) {
    SwitchFilter filter;
    int passed = 0;
    for (int frame = 0; frame < 60; ++frame) {
        double t = frame / 60.0;
        for (const char* object : {"LampA", "LampB"}) {
            TraceEvent ev{t, frame, "active", {{"object", object}, {"active", frame % 2 == 0}}};
            passed += filter.pass(ev);
        }
        TraceEvent light{t, frame, "light", {{"object", "LampA"}, {"enabled", frame % 2 == 0}}};
        passed += filter.pass(light);
        TraceEvent sound{t, frame, "sound", {{"object", "LampA"}, {"clip", "buzz"}}};
        passed += filter.pass(sound);
    }
    EXPECT_EQ(passed, 3 * 3 + 60);
    TraceEvent ev{0.5, 30, "flickering", {{"object", "LampA"}, {"switch", "active"}, {"on", true}}};
    EXPECT_EQ(timelineLine(ev), "   0.500  LampA flickering (now on; quiet until it rests 1 s)");
    ev.data["switch"] = "light";
    EXPECT_EQ(timelineLine(ev), "   0.500  light LampA flickering (now on; quiet until it rests 1 s)");
}

// The filter finds the gates of the lamps that switch every frame among the ones it found last:
// with more lamps than it keeps at hand, and with gates gone and their nodes lent to new ones,
// each lamp must still be judged as a filter of its own would judge it.
TEST(SwitchFilter, JudgesEachLampAsAFilterOfItsOwnWouldWhateverSwitchesBesideIt) {
    const char* lamps[] = {"Lamp0", "Lamp1", "Lamp2", "Lamp3", "Lamp4", "Lamp5", "Lamp6"};
    // Lamp i switches in frames where (frame + i) % (i + 1) == 0: Lamp0 every frame, Lamp6 every
    // seventh; at 20 frames a second the slow ones rest now and then.
    auto switches = [](int lamp, int frame) { return (frame + lamp) % (lamp + 1) == 0; };
    SwitchFilter together;
    std::vector<SwitchFilter> alone(std::size(lamps));
    for (int frame = 0; frame < 200; ++frame) {
        const double t = frame / 20.0;
        for (int i = 0; i < int(std::size(lamps)); ++i) {
            if (!switches(i, frame)) continue;
            const bool on = frame % 2 == 0;
            const auto a = together.admit(t, i % 2 ? "active" : "light", lamps[i], on);
            const auto b = alone[size_t(i)].admit(t, i % 2 ? "active" : "light", lamps[i], on);
            ASSERT_EQ(a, b) << lamps[i] << " at frame " << frame;
        }
    }
}

// Each flickering lamp is told at rest in the first frame a second after its last switch, whichever
// lamps flicker beside it and in whatever order they come to rest (the filter looks at them all
// only once the one switched longest ago may have rested).
TEST(SwitchFilter, EachFlickerIsToldAtRestInTheFrameASecondAfterItsLastSwitch) {
    struct Lamp {
        const char* name;
        std::vector<double> switches;
        double rest;  // the last switch of its flicker, told at rest a second later
    };
    const Lamp lamps[] = {
        {"A", {1.0, 1.1, 1.2, 1.3}, 1.3},
        {"B", {1.05, 1.15, 1.25, 1.35, 1.45, 1.55, 1.65, 1.75, 1.85}, 1.85},
        {"C", {1.2, 1.3, 1.4, 1.5}, 1.5},
        {"D", {2.0, 2.1, 2.2, 2.3, 2.4, 4.0, 4.1, 4.2, 4.3}, 2.4},  // rests, then flickers again
    };
    SwitchFilter filter;
    std::map<std::string, std::vector<double>> rests;
    auto emit = [&](const EventView& e) {
        for (const gloam::TraceField& f : e.fields)
            if (f.key == "object") rests[std::string(f.value.text())].push_back(e.t);
    };
    for (int frame = 0; frame <= 6 * 60; ++frame) {
        const double t = frame / 60.0;
        for (const Lamp& l : lamps)
            for (size_t i = 0; i < l.switches.size(); ++i)
                if (std::fabs(l.switches[i] - t) < 0.5 / 60) filter.admit(t, "light", l.name, i % 2 == 0);
        filter.settle(t, frame, emit);
    }
    for (const Lamp& l : lamps) {
        SCOPED_TRACE(l.name);
        ASSERT_FALSE(rests[l.name].empty());
        EXPECT_NEAR(rests[l.name].front(), l.rest + 1, 1.0 / 60);
    }
    EXPECT_EQ(rests["D"].size(), 2u) << "its second flicker rests too";
    if (rests["D"].size() == 2) EXPECT_NEAR(rests["D"][1], 4.3 + 1, 1.0 / 60);
}

TEST(SwitchFilter, ALampOfANameWhoseGateWentStartsAfresh) {
    struct Gone {
        const char* what;
        const char* type;  // the event that takes the gate away
    };
    for (const Gone& gone : {Gone{"its object destroyed", "destroyed"}, Gone{"the scene replaced", "scene"}}) {
        SwitchFilter filter;
        double t = 1;
        for (int i = 0; i < 4; ++i, t += 0.1) filter.admit(t, "light", "Lamp", i % 2 == 0);
        EXPECT_EQ(filter.admit(t, "light", "Lamp", true), SwitchFilter::Verdict::Drop) << gone.what << ": flickering";
        filter.admit(t, gone.type, "Lamp", false);
        // A lamp of the old name is a lamp never seen, before and after the gone gate's node is
        // lent to another new gate.
        t += 0.1;
        EXPECT_EQ(filter.admit(t, "light", "Lamp", true), SwitchFilter::Verdict::Pass) << gone.what;
        EXPECT_EQ(filter.admit(t, "light", "Torch", true), SwitchFilter::Verdict::Pass) << gone.what;
        EXPECT_EQ(filter.admit(t + 0.1, "light", "Lamp", false), SwitchFilter::Verdict::Pass) << gone.what;
        EXPECT_EQ(filter.admit(t + 0.2, "light", "Lamp", true), SwitchFilter::Verdict::Flicker) << gone.what;
    }
}

// A hound flipping between escape and regenerate every physics step (50 a second each way for
// ten seconds) is told twice each, then once a second with the count; a chaser's strikes 1.5 s
// apart are all told.
TEST(RepeatFilter, FoldsAStateFlipFlopAndPassesWhatComesAtItsOwnPace) {
    RepeatFilter filter;
    std::vector<TraceEvent> told;
    auto emit = [&](const EventView& ev) { told.push_back(kept(ev)); };
    int frame = 0;
    for (double t = 0; t < 10; t += 0.02, ++frame) {
        for (const char* action : {"escape", "regenerate"}) {
            TraceEvent ev{t, frame, "ai", {{"object", "Hound"}, {"action", action}, {"detail", "from Player"}}};
            if (filter.pass(ev)) told.push_back(ev);
        }
        if (frame % 75 == 0) {
            TraceEvent strike{t, frame, "ai", {{"object", "Ghoul"}, {"action", "strike"}, {"detail", "Player at 1.20 m"}}};
            if (filter.pass(strike)) told.push_back(strike);
        }
        filter.settle(t, frame, emit);
    }
    int full = 0, summaries = 0, held = 0, strikes = 0;
    for (auto& ev : told) {
        if (ev.data["object"] == "Ghoul") ++strikes;
        else if (std::string d = ev.data["detail"]; d.rfind("... repeated ", 0) == 0) ++summaries, held += std::stoi(d.substr(13));
        else ++full;
    }
    EXPECT_EQ(strikes, 7);
    EXPECT_EQ(full, 4) << "escape and regenerate, twice each";
    EXPECT_GE(summaries, 2 * 9) << "then once a second each";
    EXPECT_LE(summaries, 2 * 10);
    EXPECT_GT(held, 900);
    EXPECT_LT(told.size(), 40u) << "not 1000 lines";
}

TEST(RepeatFilter, OtherEventsAreNotItsBusiness) {
    RepeatFilter filter;
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(filter.pass(TraceEvent{0.01 * i, i, "sound", {{"object", "Drip"}, {"clip", "drip"}}}));
}

}  // namespace
