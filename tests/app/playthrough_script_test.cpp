// The shipped playthrough of "Level1d": the player walks the whole level from the hall (no place,
// no activate), takes the 24 relics by looking at them, opens the shutter, the study door and the
// vault with its key, reads the notes, takes the quest wing's key, and leaves by the front door the
// last relic opened, past the monster, through "Rezultat" back to "MainMenu".
#include "shipped_run.h"

#include <fmt/format.h>

namespace {

using gloam::testing::ShippedRun;
using gloam::testing::StoryStep;

class PlaythroughScript : public gloam::testing::ShippedScriptTest {};

TEST_F(PlaythroughScript, TheLevelIsPlayedFromTheHallToTheMenuInOrder) {
    ShippedRun r = run("playthrough.txt", {"--start", "Level1d"});
    ASSERT_EQ(r.status, gloam::app::kExitOk) << r.errors;

    const std::vector<StoryStep> story{
        {"active", {{"object", "Apparition"}, {"active", true}}},
        {"item", {{"object", "Relic01"}, {"state", "activated"}}},
        {"item", {{"object", "Relic03"}, {"state", "activated"}}},
        {"ai", {{"object", "Ghoul"}, {"action", "chase"}}},
        {"sound", {{"object", "GhoulHowl"}, {"clip", "ghoul_howl"}}},
        {"ai", {{"object", "Ghoul"}, {"action", "give up"}}},
        {"active", {{"object", "ShelfProps"}, {"active", true}}},
        {"active", {{"object", "WingGhost"}, {"active", true}}},
        {"anim", {{"object", "GarageShutter"}, {"parameter", "openDoor"}}},
        {"quest", {{"object", "Relic11Found"}, {"count", 14}}},
        {"active", {{"object", "QuestPassageGrate"}, {"active", false}}},
        {"door", {{"object", "StudyDoor"}, {"state", "open"}}},
        {"key", {{"object", "StudyKey"}, {"door", "VaultDoor"}}},
        {"door", {{"object", "VaultDoor"}, {"state", "opening"}}},
        {"item", {{"object", "VaultNote"}, {"state", "activated"}}},
        {"sound", {{"object", "PassageKnock"}, {"clip", "wall_knocks"}}},
        {"sound", {{"object", "GreatRoomCreak"}, {"clip", "chandelier_creak"}}},
        {"item", {{"object", "Relic13"}, {"state", "activated"}}},
        {"sound", {{"object", "HoundGrowl"}, {"clip", "hound_growl"}}},
        {"dissolve", {{"object", "CellarMourner"}, {"state", "started"}}},
        {"dissolve", {{"object", "CellarStatue"}, {"state", "started"}}},
        {"dissolve", {{"object", "CellarGhost"}, {"state", "started"}}},
        {"active", {{"object", "AtticLife"}, {"active", true}}},
        {"active", {{"object", "AtticLife"}, {"active", false}}},
        {"door", {{"object", "WingGate"}, {"state", "open"}}},
        {"active", {{"object", "QuestNotePage"}, {"active", true}}},
        {"active", {{"object", "QuestNotePage"}, {"active", false}}},
        {"active", {{"object", "StoreRoomKey"}, {"active", false}}},
        {"quest", {{"object", "Relic23Found"}, {"count", 2}}},
        {"active", {{"object", "RelicTaskOneLeft"}, {"active", true}}},
        {"quest", {{"object", "Relic24Found"}, {"count", 1}}},
        {"active", {{"object", "FrontDoorWayOut"}, {"active", true}}},
        {"active", {{"object", "FrontDoorBoards"}, {"active", false}}},
        {"active", {{"object", "RelicTaskDoorOpen"}, {"active", true}}},
        {"ai", {{"object", "Monster"}, {"action", "chase"}}},
        {"active", {{"object", "TheENDKaveth"}, {"active", true}}},
        {"scene", {{"name", "Rezultat"}}},
        {"scene", {{"name", "MainMenu"}}},
    };
    int relics = 0, teleports = 0, boardsOff = 0;
    std::vector<std::string> pickupSounds, counterShown;
    for (auto& ev : r.events) {
        if (ev["type"] == "quest" && ev["counter"] == "LevelQest.mainCount") ++relics;
        if (ev["type"] == "teleport") ++teleports;
        if (ev["type"] == "sound" && ev["clip"] == "relic_pickup") pickupSounds.push_back(ev["object"]);
        if (ev["type"] == "active" && ev["active"] == true && ev["object"].get<std::string>().starts_with("RelicsFound"))
            counterShown.push_back(ev["object"]);
        // The boards come off with the way out armed, not a relic before.
        if (ev["type"] == "quest" && ev["count"] == 2) boardsOff = -1;
        if (ev["type"] == "active" && ev["object"] == "FrontDoorBoards") boardsOff = boardsOff < 0 ? 1 : 2;
    }
    // Each pickup sounds and moves the counter on the screen, from "Relics: 0 / 24" to 24.
    ASSERT_EQ(pickupSounds.size(), 24u);
    for (int n = 1; n <= 24; ++n) EXPECT_EQ(pickupSounds[n - 1], fmt::format("Relic{:02}Found", n));
    ASSERT_EQ(counterShown.size(), 25u);
    for (int n = 0; n <= 24; ++n) EXPECT_EQ(counterShown[n], "RelicsFound" + std::to_string(n));
    EXPECT_EQ(boardsOff, 1) << "the boards stay until the last relic";
    // The monster is heard before it strikes: its breath from the hand-over, a sting as each chase begins.
    bool breath = false, sting = false;  // sting: since the last strike
    int strikes = 0;
    for (auto& ev : r.events) {
        if (ev["type"] == "sound" && ev["clip"] == "monster_breath") breath = true;
        if (ev["type"] == "sound" && ev["clip"] == "monster_sting") sting = true;
        if (ev["type"] == "ai" && ev["object"] == "Monster" && ev["action"] == "strike" && ev["detail"] == "Player") {
            ++strikes;
            EXPECT_TRUE(breath) << ev.dump();
            EXPECT_TRUE(sting) << "a chase with its sting before each strike: " << ev.dump();
            sting = false;
        }
    }
    EXPECT_GE(strikes, 1);
    // The workshop's ghost shows while the player is still in the workshop (north of its south
    // wall at z 1.8, walking in and out at x 29.8 from 75.5 s to about 80 s).
    const std::vector<double> ghost = gloam::testing::storyTimes(r.events, {{"active", {{"object", "WingGhost"}, {"active", true}}}});
    ASSERT_EQ(ghost.size(), 1u);
    EXPECT_GT(ghost[0], 75.5 + (1.8 + 2) / 3);
    EXPECT_LT(ghost[0], 79.0 + (7 - 1.8) / 3);
    EXPECT_EQ(gloam::testing::missingFromStory(r.events, story), "") << r.timeline;
    EXPECT_EQ(relics, 24);
    EXPECT_EQ(teleports, 0) << "walked, not carried";
    EXPECT_EQ(r.timeline.find("> place"), std::string::npos);
    EXPECT_EQ(r.timeline.find("> activate"), std::string::npos);
    EXPECT_EQ(r.timeline.find("scene DeadL"), std::string::npos) << "the player survives the monster";
    const std::vector<double> ending = gloam::testing::storyTimes(r.events, {{"active", {{"object", "TheENDKaveth"}, {"active", true}}}});
    ASSERT_EQ(ending.size(), 1u);
    for (auto& ev : r.events)
        if (ev["type"] == "damage") EXPECT_LT(ev["t"].get<double>(), ending[0]) << "hurt after the ending began: " << ev.dump();
    // The workshop's cursed jar drops through the floor by chance and is put to rest below, as a
    // plain line: a playthrough gives no warning.
    EXPECT_EQ(r.timeline.find("warning:"), std::string::npos) << r.timeline;
    EXPECT_EQ(r.timeline.find("error:"), std::string::npos) << r.timeline;
}

// The same route for a player with 25 health left (one strike of the monster would end it): the
// level is won and stays won, whatever strikes after the ending has begun.
TEST_F(PlaythroughScript, APlayerWithLittleHealthLeftReachesTheResultsToo) {
    const auto script = dir_ / "low-health.txt";
    {
        std::ifstream in(gloam::testing::sourceDir() / "scenes/input/playthrough.txt");
        std::ofstream out(script);
        out << "37.5 send Player Damage 75\n" << in.rdbuf();
    }
    ShippedRun r = runFile(script, {"--start", "Level1d"});
    ASSERT_EQ(r.status, gloam::app::kExitOk) << r.errors;
    EXPECT_EQ(gloam::testing::missingFromStory(r.events, {{"damage", {{"object", "Player"}, {"health", 25.0}}},
                                                         {"active", {{"object", "TheENDKaveth"}, {"active", true}}},
                                                         {"scene", {{"name", "Rezultat"}}}}),
              "")
        << r.timeline;
    EXPECT_EQ(r.timeline.find("scene DeadL"), std::string::npos) << r.timeline;
    for (auto& ev : r.events) EXPECT_NE(ev["type"], "death") << ev.dump();
}

}  // namespace
