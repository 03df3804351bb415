// The shipped quest input script on "Level1d": the note, the drawer with the key, the eight
// totems counted down on the screen with the quest's steps at four, seven and eight, the monster
// door opening for the lurker and by hand, and the way out ending the level.
#include "shipped_run.h"

namespace {

using gloam::testing::ShippedRun;

class QuestsScript : public gloam::testing::ShippedScriptTest {};

struct Step {
    std::string type;
    nlohmann::json fields;  // each must be present with this value
};

TEST_F(QuestsScript, TheTotemsAndTheNoteOpenTheWayOut) {
    ShippedRun r = run("quests.txt", {"--start", "Level1d"});
    ASSERT_EQ(r.status, gloam::app::kExitOk) << r.errors;

    // In this order; other events come between.
    std::vector<Step> story{
        {"sound", {{"object", "QuestNoteSound"}, {"clip", "paper"}}},
        {"active", {{"object", "QuestNotePage"}, {"active", true}}},
        {"active", {{"object", "QuestNotePage"}, {"active", false}}},
        {"door", {{"object", "ChestDrawerBottom"}, {"state", "open"}}},
        {"active", {{"object", "StoreRoomBars2"}, {"active", false}}},
    };
    for (int left = 8; left >= 1; --left) {
        story.push_back({"quest", {{"counter", "PicapTotemL.mainCount"}, {"count", left}}});
        if (left == 5) story.push_back({"active", {{"object", "KavethGhost"}, {"active", true}}});
        if (left == 2) story.push_back({"active", {{"object", "KavethPortal"}, {"active", true}}});
    }
    story.push_back({"active", {{"object", "TotemsAllFound"}, {"active", true}}});
    story.push_back({"active", {{"object", "WayOut"}, {"active", true}}});
    story.push_back({"sound", {{"clip", "totems_complete"}}});
    story.push_back({"camera", {{"object", "PlayerCamera"}, {"enabled", false}}});
    story.push_back({"scene", {{"name", "Rezultat"}}});

    size_t next = 0;
    for (auto& ev : r.events) {
        if (next == story.size()) break;
        const Step& s = story[next];
        if (ev["type"] != s.type) continue;
        bool match = true;
        for (auto& [k, v] : s.fields.items()) match = match && ev.contains(k) && ev[k] == v;
        if (match) ++next;
    }
    EXPECT_EQ(next, story.size()) << "missing from the story: " << story[std::min(next, story.size() - 1)].fields.dump()
                                  << "\n" << r.timeline;

    // The totem display shows one step at a time: each step on once, and off again but the last.
    int displayOn = 0;
    for (auto& ev : r.events)
        if (ev["type"] == "active" && ev["object"].get<std::string>().starts_with("TotemsLeft") && ev["active"] == true)
            ++displayOn;
    EXPECT_EQ(displayOn, 8);

    // The player opens the monster door once by its handle; the lurker, out of the crypt with the
    // fourth totem, opens it on its round.
    int openings = 0;
    for (auto& ev : r.events)
        if (ev["type"] == "door" && ev["object"] == "LurkerDoor" && ev["state"] == "opening") ++openings;
    EXPECT_GE(openings, 3) << r.timeline;
    EXPECT_NE(r.timeline.find("portal LurkerDoorPortal shut"), std::string::npos);
    EXPECT_EQ(r.timeline.find("error:"), std::string::npos) << r.timeline;
    EXPECT_EQ(r.timeline.find("warning:"), std::string::npos) << r.timeline;
}

}  // namespace
