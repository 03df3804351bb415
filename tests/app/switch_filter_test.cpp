// The timeline's switch filter: a torch switched by hand is told in full, a flickering lamp once.
#include "Timeline.h"

#include <gtest/gtest.h>

#include <vector>

using namespace gloam::app;

namespace {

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

}  // namespace
