// The shipped playthrough of "Level1d": the player walks the whole level from the hall (no place,
// no activate), takes the 24 relics by looking at them, opens the shutter, the study door and the
// vault with its key, reads the notes, takes the quest wing's key, and leaves by the front door the
// last relic opened, past the monster, through "Rezultat" back to "MainMenu".
#include "shipped_run.h"

namespace {

using gloam::testing::ShippedRun;

class PlaythroughScript : public gloam::testing::ShippedScriptTest {};

struct Step {
    const char* type;
    const char* object;
    const char* field;  // a field that must hold `value` (empty: any event of that type and object)
    nlohmann::json value;
};

TEST_F(PlaythroughScript, TheLevelIsPlayedFromTheHallToTheMenuInOrder) {
    ShippedRun r = run("playthrough.txt", {"--start", "Level1d"});
    ASSERT_EQ(r.status, gloam::app::kExitOk) << r.errors;

    const std::vector<Step> story{
        {"item", "Relic01", "state", "activated"},          {"item", "Relic03", "state", "activated"},
        {"active", "ShelfProps", "active", true},           {"anim", "GarageShutter", "parameter", "openDoor"},
        {"quest", "Relic11Found", "count", 14},
        {"active", "QuestPassageGrate", "active", false},   {"door", "StudyDoor", "state", "open"},
        {"key", "StudyKey", "door", "VaultDoor"},           {"door", "VaultDoor", "state", "opening"},
        {"item", "VaultNote", "state", "activated"},        {"item", "Relic13", "state", "activated"},
        {"active", "AtticLife", "active", true},            {"door", "WingGate", "state", "open"},
        {"active", "QuestNotePage", "active", true},        {"active", "QuestNotePage", "active", false},
        {"active", "StoreRoomKey", "active", false},        {"quest", "Relic23Found", "count", 2},
        {"active", "FrontDoorBoards", "active", false},     {"quest", "Relic24Found", "count", 1},
        {"active", "FrontDoorWayOut", "active", true},      {"ai", "Monster", "action", "chase"},
        {"active", "TheENDKaveth", "active", true},
        {"scene", "", "name", "Rezultat"},                  {"scene", "", "name", "MainMenu"},
    };
    size_t next = 0;
    int relics = 0, teleports = 0;
    for (auto& ev : r.events) {
        const std::string object = ev.value("object", "");
        if (next < story.size() && ev["type"] == story[next].type && object == story[next].object &&
            (*story[next].field == '\0' || ev[story[next].field] == story[next].value))
            ++next;
        if (ev["type"] == "quest" && ev["counter"] == "LevelQest.mainCount") ++relics;
        if (ev["type"] == "teleport") ++teleports;
    }
    EXPECT_EQ(next, story.size()) << "missing from the story: " << story[std::min(next, story.size() - 1)].type << " "
                                  << story[std::min(next, story.size() - 1)].object << "\n" << r.timeline;
    EXPECT_EQ(relics, 24);
    EXPECT_EQ(teleports, 0) << "walked, not carried";
    EXPECT_EQ(r.timeline.find("> place"), std::string::npos);
    EXPECT_EQ(r.timeline.find("> activate"), std::string::npos);
    EXPECT_EQ(r.timeline.find("scene DeadL"), std::string::npos) << "the player survives the monster";
    EXPECT_EQ(r.timeline.find("warning:"), std::string::npos) << r.timeline;
    EXPECT_EQ(r.timeline.find("error:"), std::string::npos) << r.timeline;
}

}  // namespace
