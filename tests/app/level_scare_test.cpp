// The shipped level's opening and its ghost-girl scare, played by scenes/input/level-scare.txt:
// the intro keeps the controls until its hand-over, the apparition and the scare show on the
// event log at the times the scripts' tables give.
#include "shipped_run.h"

namespace {

using gloam::testing::ShippedScriptTest;

constexpr double kFrame = 1.0 / 60;

struct Step {
    const char* type;
    nlohmann::json fields;  // each present with this value
    double t;               // within two frames; < 0: any time (read back through `at`)
};

class LevelScare : public ShippedScriptTest {};

TEST_F(LevelScare, TheIntroHandsOverThenTheGhostGirlAppearsAndTheScareSilencesTheAmbience) {
    gloam::testing::ShippedRun r = run("level-scare.txt", {"--start", "Level1d"});
    ASSERT_EQ(r.status, gloam::app::kExitOk) << r.errors;

    const Step story[] = {
        {"active", {{"object", "Dialog1"}, {"active", true}}, 2},
        {"active", {{"object", "Dialog4"}, {"active", false}}, 35},
        // the hand-over
        {"active", {{"object", "Dialog5"}, {"active", true}}, 37},
        {"active", {{"object", "IntroCamera"}, {"active", false}}, 37},
        {"active", {{"object", "OVLY"}, {"active", true}}, 37},
        {"sound", {{"object", "HorrorAmbience"}}, 37},
        // the apparition, 10 s later
        {"effect", {{"effect", "VhsTrackingEffect"}, {"enabled", true}}, 47 + kFrame},
        {"active", {{"object", "Kaveth3"}, {"active", true}}, 51.7 + kFrame},
        {"effect", {{"effect", "VhsTrackingEffect"}, {"enabled", false}}, 53.2 + kFrame},
        // the scare: the player walks into the volume
        {"effect", {{"effect", "VhsTrackingEffect"}, {"enabled", true}}, -1},
        {"sound-stop", {{"object", "HorrorAmbience"}}, -1},
        {"effect", {{"effect", "VhsTrackingEffect"}, {"enabled", false}}, -1},
    };
    std::vector<double> at;
    size_t next = 0;
    for (auto& ev : r.events) {
        if (next == std::size(story)) break;
        const Step& s = story[next];
        if (ev["type"] != s.type) continue;
        bool match = true;
        for (auto& [k, v] : s.fields.items()) match = match && ev.contains(k) && ev[k] == v;
        if (!match) continue;
        const double t = ev["t"].get<double>();
        if (s.t >= 0) {
            EXPECT_NEAR(t, s.t + kFrame, 2 * kFrame) << s.type << " " << s.fields.dump();
        }
        at.push_back(t);
        ++next;
    }
    ASSERT_EQ(next, std::size(story)) << "missing: " << story[std::min(next, std::size(story) - 1)].fields.dump() << "\n"
                                      << r.timeline;
    const double scare = at[9];
    EXPECT_GT(scare, 54) << "the scare comes when the player walks in, after the apparition";
    EXPECT_NEAR(at[10] - scare, 5, 1e-4) << "KavethWre silences the level 5 s after it began";
    EXPECT_NEAR(at[11], at[10], 1e-9) << "in the same step as the distortion goes off";

    EXPECT_NE(r.timeline.find("  37.017  Monster patrol: activated"), std::string::npos) << "the monster wakes at the hand-over";
    // During the intro the player's walk reached nothing.
    EXPECT_NE(r.timeline.find("  12.000  warning: "), std::string::npos) << r.timeline;
    EXPECT_NE(r.timeline.find("touch controls (the overlay tagged \"OVLY\") are switched off"), std::string::npos);
    EXPECT_EQ(r.timeline.find("error:"), std::string::npos) << r.timeline;
}

}  // namespace
