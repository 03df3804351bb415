// The shipped death-retry input script: the player dies and starts again as fast as the game lets
// a player, through "DeadL", the menu, the loading screen and both intros, back to the controls.
#include "shipped_run.h"

namespace {

using gloam::testing::ShippedRun;

class DeathRetryScript : public gloam::testing::ShippedScriptTest {};

TEST_F(DeathRetryScript, FromADeathBackToTheControlsTakes105Seconds) {
    ShippedRun r = run("death-retry.txt", {"--start", "Level1d"});
    ASSERT_EQ(r.status, gloam::app::kExitOk) << r.errors;
    const std::vector<double> t = gloam::testing::storyTimes(
        r.events, {{"death", {{"object", "Player"}}},
                   {"scene", {{"name", "DeadL"}}},
                   {"scene", {{"name", "MainMenu"}}},
                   {"scene", {{"name", "LoadGame"}}},
                   {"scene", {{"name", "IntroS"}}},
                   {"scene", {{"name", "Level1d"}}},
                   {"active", {{"object", "OVLY"}, {"active", true}}}});
    ASSERT_EQ(t.size(), 7u) << r.timeline;
    // The fade and DeadL's wait (8 s), the loading screen's (6 s), the slides (53 s) and the
    // level's intro (37 s), with the menu's control touched the moment it is there.
    EXPECT_NEAR(t[2] - t[0], 8, 0.05);
    EXPECT_NEAR(t[5] - t[4], 53, 0.05);
    EXPECT_NEAR(t[6] - t[5], 37, 0.05);
    EXPECT_NEAR(t[6] - t[0], 105, 0.1);
    EXPECT_EQ(r.timeline.find("warning:"), std::string::npos) << r.timeline;
    EXPECT_EQ(r.timeline.find("error:"), std::string::npos) << r.timeline;
}

}  // namespace
