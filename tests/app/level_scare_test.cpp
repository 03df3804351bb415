// The shipped level's opening and its ghost-girl scare, played by scenes/input/level-scare.txt:
// the intro keeps the controls until its hand-over; the apparition, the scare and the vision come
// as the player walks into their volumes and show on the event log at the times of their tables.
#include "shipped_run.h"

namespace {

using gloam::testing::ShippedScriptTest;

constexpr double kFrame = 1.0 / 60;

struct Step {
    gloam::testing::StoryStep step;
    double t;  // within two frames; < 0: any time (read back through `at`)
};

class LevelScare : public ShippedScriptTest {};

TEST_F(LevelScare, TheIntroHandsOverThenTheGhostGirlTheScareAndTheVisionComeAsThePlayerWalksWest) {
    gloam::testing::ShippedRun r = run("level-scare.txt", {"--start", "Level1d"});
    ASSERT_EQ(r.status, gloam::app::kExitOk) << r.errors;

    const Step story[] = {
        {{"active", {{"object", "Dialog1"}, {"active", true}}}, 2},
        {{"active", {{"object", "Dialog4"}, {"active", false}}}, 35},
        // the hand-over
        {{"active", {{"object", "Dialog5"}, {"active", true}}}, 37},
        {{"active", {{"object", "IntroCamera"}, {"active", false}}}, 37},
        {{"active", {{"object", "OVLY"}, {"active", true}}}, 37},
        {{"sound", {{"object", "HorrorAmbience"}}}, 37},
        // walking west: the apparition, as the player steps into the hall's west half
        {{"active", {{"object", "Apparition"}, {"active", true}}}, -1},
        {{"effect", {{"effect", "VhsTrackingEffect"}, {"enabled", true}}}, -1},
        {{"active", {{"object", "Kaveth3"}, {"active", true}}}, -1},
        {{"effect", {{"effect", "VhsTrackingEffect"}, {"enabled", false}}}, -1},
        // the scare where she stood
        {{"effect", {{"effect", "VhsTrackingEffect"}, {"enabled", true}}}, -1},
        {{"sound-stop", {{"object", "HorrorAmbience"}}}, -1},
        {{"effect", {{"effect", "VhsTrackingEffect"}, {"enabled", false}}}, -1},
        // the vision at the end of the hall
        {{"active", {{"object", "Vision"}, {"active", true}}}, -1},
        {{"active", {{"object", "VisionJena"}, {"active", true}}}, -1},
        {{"effect", {{"effect", "FilmNoiseEffect"}, {"enabled", true}}}, -1},
        {{"effect", {{"effect", "FilmNoiseEffect"}, {"enabled", false}}}, -1},
        {{"active", {{"object", "HallDrone"}, {"active", true}}}, -1},
    };
    std::vector<gloam::testing::StoryStep> steps;
    for (const Step& s : story) steps.push_back(s.step);
    const std::vector<double> at = gloam::testing::storyTimes(r.events, steps);
    for (size_t i = 0; i < at.size(); ++i) {
        if (story[i].t >= 0) {
            EXPECT_NEAR(at[i], story[i].t + kFrame, 2 * kFrame) << steps[i].type << " " << gloam::testing::describe(steps[i].fields);
        }
    }
    ASSERT_EQ(at.size(), std::size(story)) << "missing: " << gloam::testing::missingFromStory(r.events, steps) << "\n"
                                           << r.timeline;
    // Each as its table gives it, from the moment the player walked into its volume.
    const double apparition = at[6];
    EXPECT_GT(apparition, 37) << "after the hand-over";
    EXPECT_NEAR(at[7], apparition, 1e-9) << "the distortion with the apparition";
    EXPECT_NEAR(at[8] - apparition, 4.7, 1e-4);
    EXPECT_NEAR(at[9] - apparition, 6.2, 1e-4);
    const double scare = at[10];
    EXPECT_NEAR(at[11] - scare, 5, 1e-4) << "KavethWre silences the level 5 s after it began";
    EXPECT_NEAR(at[12], at[11], 1e-9) << "in the same step as the distortion goes off";
    const double vision = at[13];
    EXPECT_NEAR(at[14] - vision, 1, 1e-4);
    EXPECT_NEAR(at[15] - vision, 2, 1e-4);
    EXPECT_NEAR(at[16] - vision, 11, 1e-4);
    EXPECT_NEAR(at[17] - vision, 12, 1e-4);
    EXPECT_NE(r.timeline.find("  37.017  Monster patrol: activated"), std::string::npos) << "the monster wakes at the hand-over";
    // During the intro the player's walk reached nothing.
    EXPECT_NE(r.timeline.find("  12.000  warning: "), std::string::npos) << r.timeline;
    EXPECT_NE(r.timeline.find("touch controls (the overlay tagged \"OVLY\") are switched off"), std::string::npos);
    EXPECT_EQ(r.timeline.find("error:"), std::string::npos) << r.timeline;
}

}  // namespace
