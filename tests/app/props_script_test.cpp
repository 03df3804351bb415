// The shipped props input script on "Level1d": the props wing wakes as the player walks in, the
// ghost shows 1.2 s later, the television corner toggles, the teleport takes the player into the
// strongroom, whose lamp goes out; the cursed jar drops through the floor at its first soft contact.
#include "shipped_run.h"

namespace {

using gloam::testing::ShippedRun;
using gloam::testing::StoryStep;

class PropsScript : public gloam::testing::ShippedScriptTest {};

TEST_F(PropsScript, TheWingTellsItsStoryInOrder) {
    ShippedRun r = run("props.txt", {"--start", "Level1d"});
    ASSERT_EQ(r.status, gloam::app::kExitOk) << r.errors;

    const std::vector<StoryStep> story{
        {"active", {{"object", "ShelfProps"}, {"active", true}}},
        {"active", {{"object", "WingSpawner"}, {"active", true}}},
        {"destroyed", {{"object", "WingEntry"}}},
        {"sound", {{"object", "WingRadio"}, {"clip", "radio_static"}}},
        {"sound", {{"object", "ShelfCrate"}}},
        {"active", {{"object", "WingGhost"}, {"active", true}}},
        {"sound", {{"object", "WingGhost"}, {"clip", "ghost_wail"}}},
        {"active", {{"object", "TvScreen"}, {"active", true}}},
        {"active", {{"object", "TvScreen"}, {"active", false}}},
        {"teleport", {{"object", "Player"}, {"to", "TeleportOut"}}},
        {"sound", {{"object", "WingSpeaker"}, {"clip", "teleport_whoosh"}}},
        {"destroyed", {{"object", "TeleportOut"}}},
        {"destroyed", {{"object", "TeleportIn"}}},
        {"collider", {{"object", "CursedJar"}, {"enabled", false}}},
        {"active", {{"object", "StrongroomLamp"}, {"active", false}}},
    };
    double spawnerOn = -1, ghostOn = -1;
    int notesKept = 3, candlesLit = 0;
    for (auto& ev : r.events) {
        const std::string object = ev.value("object", "");
        if (ev["type"] == "active" && object == "WingSpawner" && ev["active"] == true) spawnerOn = ev["t"];
        if (ev["type"] == "active" && object == "WingGhost" && ev["active"] == true) ghostOn = ev["t"];
        if (ev["type"] == "destroyed" && object.starts_with("Note") && object != "NoteChooser") --notesKept;
        if (ev["type"] == "active" && object.starts_with("Candle") && object != "CandlePicker" && ev["active"] == true)
            ++candlesLit;
    }
    EXPECT_EQ(gloam::testing::missingFromStory(r.events, story), "") << r.timeline;
    EXPECT_NEAR(ghostOn - spawnerOn, 1.2, 1.5 / 60) << "SP's LifeTime: the ghost shows while the player is in the workshop";
    EXPECT_EQ(notesKept, 1);
    EXPECT_EQ(candlesLit, 2);
    EXPECT_NE(r.timeline.find("Player teleported from TeleportIn to TeleportOut at (38, 0, 16)"), std::string::npos)
        << r.timeline;
    EXPECT_EQ(r.timeline.find("error:"), std::string::npos) << r.timeline;
}

}  // namespace
