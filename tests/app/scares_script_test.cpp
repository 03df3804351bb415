// The shipped scares input script: every scare of "Level1d" that the playthrough's route passes
// by, met where it stands, in order, on to the shrine's way out.
#include "shipped_run.h"

namespace {

using gloam::testing::ShippedRun;
using gloam::testing::StoryStep;

class ScaresScript : public gloam::testing::ShippedScriptTest {};

TEST_F(ScaresScript, EveryScareTheRouteSkipsIsMetWhereItStands) {
    // The script starts straight on the level, skipping the scenes before it. The exit status is
    // asserted first, because the checks below mean little for a run that ended early; its errors
    // are printed instead.
    ShippedRun r = run("scares.txt", {"--start", "Level1d"});
    ASSERT_EQ(r.status, gloam::app::kExitOk) << r.errors;
    // Steps are looked for in this order, with other events allowed between them. A step names
    // just the fields that matter: the bite has no "detail", while the lurker's strike must name
    // the player. The portrait appears twice, so it has to be activated and then revert.
    const std::vector<StoryStep> story{
        {"active", {{"object", "ScareCue"}, {"active", true}}},
        {"active", {{"object", "Vision"}, {"active", true}}},
        {"active", {{"object", "TvScreen"}, {"active", true}}},
        {"teleport", {{"object", "Player"}, {"to", "TeleportOut"}}},
        {"active", {{"object", "StrongroomLamp"}, {"active", false}}},
        {"active", {{"object", "VaultLamp"}, {"active", false}}},
        {"item", {{"object", "Portrait"}, {"state", "activated"}}},
        {"item", {{"object", "Portrait"}, {"state", "reverted"}}},
        {"ai", {{"object", "Hound"}, {"action", "bite"}}},
        {"damage", {{"object", "Player"}, {"amount", 10.0}}},
        {"ai", {{"object", "Hound"}, {"action", "escape"}}},
        {"effect", {{"effect", "TvArtefactEffect"}, {"enabled", true}}},
        {"active", {{"object", "SealedDoorNote"}, {"active", true}}},
        {"door", {{"object", "CryptHatch"}, {"state", "opening"}}},
        {"active", {{"object", "KavethGhost"}, {"active", true}}},
        {"ai", {{"object", "Lurker"}, {"action", "chase"}}},
        {"ai", {{"object", "Lurker"}, {"action", "strike"}, {"detail", "Player"}}},
        {"active", {{"object", "KavethPortal"}, {"active", true}}},
        {"active", {{"object", "WayOut"}, {"active", true}}},
        {"active", {{"object", "Konec"}, {"active", true}}},
        {"scene", {{"name", "Rezultat"}}},
    };
    // An empty text means that no step is missing. The timeline is printed on failure to show what
    // happened instead.
    EXPECT_EQ(gloam::testing::missingFromStory(r.events, story), "") << r.timeline;
    // The hound and the lurker both hurt the player on this route, so the run must also show that
    // the player outlives them: the death scene may not appear anywhere in the timeline.
    EXPECT_EQ(r.timeline.find("scene DeadL"), std::string::npos) << r.timeline;
    EXPECT_EQ(r.timeline.find("warning:"), std::string::npos) << r.timeline;
    EXPECT_EQ(r.timeline.find("error:"), std::string::npos) << r.timeline;
}

}  // namespace
