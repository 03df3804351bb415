// The shipped props input script on "Level1d": the props wing wakes as the player walks in, the
// television corner toggles, the ghost shows 5.1 s later, the teleport takes the player into the
// strongroom, whose lamp goes out.
#include "shipped_run.h"

namespace {

using gloam::testing::ShippedRun;

class PropsScript : public gloam::testing::ShippedScriptTest {};

struct Step {
    const char* type;
    const char* object;
    const char* field;  // a field that must hold `value` (empty: any event of that type and object)
    nlohmann::json value;
};

TEST_F(PropsScript, TheWingTellsItsStoryInOrder) {
    ShippedRun r = run("props.txt", {"--start", "Level1d"});
    ASSERT_EQ(r.status, gloam::app::kExitOk) << r.errors;

    const std::vector<Step> story{
        {"active", "ShelfProps", "active", true},    {"active", "WingSpawner", "active", true},
        {"destroyed", "WingEntry", "", {}},          {"sound", "WingRadio", "clip", "radio_static"},
        {"sound", "ShelfCrate", "", {}},             {"active", "TvScreen", "active", true},
        {"collider", "CursedJar", "enabled", false}, {"active", "WingGhost", "active", true},
        {"sound", "WingGhost", "clip", "ghost_wail"}, {"active", "TvScreen", "active", false},
        {"teleport", "Player", "to", "TeleportOut"}, {"sound", "WingSpeaker", "clip", "teleport_whoosh"},
        {"destroyed", "TeleportOut", "", {}},        {"destroyed", "TeleportIn", "", {}},
        {"active", "StrongroomLamp", "active", false},
    };
    size_t next = 0;
    double spawnerOn = -1, ghostOn = -1;
    int notesKept = 3, candlesLit = 0;
    for (auto& ev : r.events) {
        const std::string object = ev.value("object", "");
        if (next < story.size() && ev["type"] == story[next].type && object == story[next].object &&
            (*story[next].field == '\0' || ev[story[next].field] == story[next].value))
            ++next;
        if (ev["type"] == "active" && object == "WingSpawner" && ev["active"] == true) spawnerOn = ev["t"];
        if (ev["type"] == "active" && object == "WingGhost" && ev["active"] == true) ghostOn = ev["t"];
        if (ev["type"] == "destroyed" && object.starts_with("Note") && object != "NoteChooser") --notesKept;
        if (ev["type"] == "active" && object.starts_with("Candle") && object != "CandlePicker" && ev["active"] == true)
            ++candlesLit;
    }
    EXPECT_EQ(next, story.size()) << "missing from the story: " << story[std::min(next, story.size() - 1)].type << " "
                                  << story[std::min(next, story.size() - 1)].object << "\n" << r.timeline;
    EXPECT_NEAR(ghostOn - spawnerOn, 5.1, 1.5 / 60) << "SP's LifeTime";
    EXPECT_EQ(notesKept, 1);
    EXPECT_EQ(candlesLit, 2);
    EXPECT_NE(r.timeline.find("Player teleported from TeleportIn to TeleportOut at (38, 0, 16)"), std::string::npos)
        << r.timeline;
    EXPECT_EQ(r.timeline.find("error:"), std::string::npos) << r.timeline;
}

}  // namespace
