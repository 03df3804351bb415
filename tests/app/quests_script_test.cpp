// The shipped quest input script on "Level1d": the note, the drawer with the key, the eight
// totems counted down on the screen with the quest's steps at four, seven and eight, the monster
// door opening for the lurker and by hand, and the way out ending the level.
#include "shipped_run.h"

#include <map>
#include <set>
#include <sstream>

namespace {

using gloam::testing::ShippedRun;
using gloam::testing::StoryStep;

class QuestsScript : public gloam::testing::ShippedScriptTest {};

TEST_F(QuestsScript, TheTotemsAndTheNoteOpenTheWayOut) {
    ShippedRun r = run("quests.txt", {"--start", "Level1d"});
    ASSERT_EQ(r.status, gloam::app::kExitOk) << r.errors;

    // In this order; other events come between.
    std::vector<StoryStep> story{
        {"sound", {{"object", "QuestNoteSound"}, {"clip", "paper"}}},
        {"active", {{"object", "QuestNotePage"}, {"active", true}}},
        {"active", {{"object", "QuestNotePage"}, {"active", false}}},
        {"door", {{"object", "ChestDrawerBottom"}, {"state", "open"}}},
        {"active", {{"object", "StoreRoomBars2"}, {"active", false}}},
    };
    for (int left = 8; left >= 1; --left) {
        story.push_back({"quest", {{"counter", "PicapTotemL.mainCount"}, {"count", left}}});
        if (left == 5) story.push_back({"active", {{"object", "KavethGhost"}, {"active", true}}});
        if (left == 5) story.push_back({"active", {{"object", "TotemTaskCrypt"}, {"active", true}}});
        if (left == 2) story.push_back({"active", {{"object", "ShrineRunes"}, {"active", false}}});
        if (left == 2) story.push_back({"active", {{"object", "KavethPortal"}, {"active", true}}});
        if (left == 2) story.push_back({"active", {{"object", "TotemTaskOneLeft"}, {"active", true}}});
    }
    // The shrine's door opens with the eighth totem, as its way out is armed: not a totem before.
    story.push_back({"active", {{"object", "ShrineDoorShut"}, {"active", false}}});
    story.push_back({"active", {{"object", "TotemsAllFound"}, {"active", true}}});
    story.push_back({"active", {{"object", "WayOut"}, {"active", true}}});
    story.push_back({"sound", {{"clip", "totems_complete"}}});
    story.push_back({"camera", {{"object", "PlayerCamera"}, {"enabled", false}}});
    story.push_back({"scene", {{"name", "Rezultat"}}});

    EXPECT_EQ(gloam::testing::missingFromStory(r.events, story), "") << r.timeline;

    // The totem display shows one step at a time: each step on once, and off again but the last.
    int displayOn = 0;
    for (auto& ev : r.events)
        if (ev["type"] == "active" && ev["object"].get<std::string>().starts_with("TotemsLeft") && ev["active"] == true)
            ++displayOn;
    EXPECT_EQ(displayOn, 8);

    // The player opens the monster door once by its handle; the lurker, out of the crypt with the
    // fourth totem, opens it on its round. It is a threat: heard breathing from the moment it is
    // out, a shriek as it gives chase, strikes that hurt.
    int openings = 0, hurts = 0;
    bool breath = false, shriek = false;
    for (auto& ev : r.events) {
        if (ev["type"] == "door" && ev["object"] == "LurkerDoor" && ev["state"] == "opening") ++openings;
        if (ev["type"] == "sound" && ev["clip"] == "lurker_breath") breath = true;
        if (ev["type"] == "sound" && ev["clip"] == "lurker_shriek") shriek = true;
        if (ev["type"] == "ai" && ev["object"] == "Lurker" && ev["action"] == "strike" && ev["detail"] == "Player") {
            EXPECT_TRUE(breath && shriek) << "heard before it strikes: " << ev.dump();
        }
        if (ev["type"] == "damage") {
            ++hurts;
            EXPECT_FLOAT_EQ(ev["amount"].get<float>(), 10) << ev.dump();
        }
    }
    EXPECT_GE(openings, 2) << r.timeline;
    EXPECT_GE(hurts, 1) << "the lurker hurts: " << r.timeline;
    EXPECT_NE(r.timeline.find("portal LurkerDoorPortal shut"), std::string::npos);
    EXPECT_EQ(r.timeline.find("error:"), std::string::npos) << r.timeline;
    EXPECT_EQ(r.timeline.find("warning:"), std::string::npos) << r.timeline;
}

// On a device set to Russian every text of the quests shows its Russian variant alone: the task
// texts from the level's start and each time the quest changes the task, the note, the totem
// count and the headings when they come on. A variant that comes on shows until its text's first
// tick, which may come a frame later; never longer.
TEST_F(QuestsScript, TextsShowTheStoredLanguageOnly) {
    std::ostringstream out, err;
    ASSERT_EQ(gloam::app::gloamMain({"store", "set", "NewLeng", "1", "--data", (dir_ / "data").string()}, out, err), 0)
        << err.str();
    ShippedRun r = run("quests.txt", {"--start", "Level1d"});
    ASSERT_EQ(r.status, gloam::app::kExitOk) << r.errors;

    // The objects' own flags as the scene places them; then as the events switch them.
    std::map<std::string, bool> self;
    // Variants with the object that holds them (none: they sit side by side under an active parent).
    std::map<std::string, std::string> holder;
    // A task placed on shows its English variant until the stored language's takes over.
    for (const char* task : {"QuestTaskKey", "QuestTaskTotems", "QuestTaskShrine", "PauseTaskBefore", "PauseTaskAfter"}) {
        const bool placed = std::string(task) == "QuestTaskKey" || std::string(task) == "PauseTaskBefore";
        for (const char* language : {"RU", "ENG", "POR"}) {
            self[std::string(task) + language] = placed && std::string(language) == "ENG";
            holder[std::string(task) + language] = std::string(task).starts_with("Pause") ? "OVLY" : "";
        }
    }
    // The pause overlay's task text shows with the overlay, from the hand-over.
    self["OVLY"] = false;
    std::vector<std::pair<std::string, std::string>> held{
        {"QuestNotePage", "QuestNotePage"}, {"SealedDoorNote", "SealedDoorNote"}, {"TotemsAllFound", "TotemsAllFound"},
        {"QuestTaskTotems", "QuestTaskNew"}, {"QuestTaskLeave", "QuestTaskLeave"}};
    for (int n = 1; n <= 8; ++n) held.push_back({"TotemsLeft" + std::to_string(n), "TotemsLeft" + std::to_string(n)});
    for (auto& [parent, base] : held) {
        self[parent] = false;
        for (const char* language : {"RU", "ENG", "POR"}) {
            self[base + language] = std::string(language) == "ENG";
            holder[base + language] = parent;
        }
    }
    // The wing's task shows once the player is in the wing.
    self["QuestWingTask"] = false;
    for (const char* language : {"RU", "ENG", "POR"}) holder[std::string("QuestTaskKey") + language] = "QuestWingTask";
    // The totem count shows with the totem task, under its heading.
    std::map<std::string, std::string> outer;
    for (auto& [parent, base] : held)
        if (parent.starts_with("Totems")) outer[parent] = "QuestTaskTotems";
    auto shown = [&](const std::string& variant) {
        const std::string& h = holder[variant];
        return self[variant] && (h.empty() || (self[h] && (!outer.contains(h) || self[outer[h]])));
    };
    std::map<std::string, int64_t> shownSince;  // the frame in which each variant came into view, -1: not in view
    for (auto& [variant, parent] : holder) shownSince[variant] = shown(variant) ? 0 : -1;

    std::string wrong;  // the first variant of another language still in view a frame after it came on
    std::set<std::string> seenRussian;
    for (auto& ev : r.events) {
        const int64_t frame = ev["frame"].get<int64_t>();
        for (auto& [variant, since] : shownSince)
            if (since >= 0 && since < frame - 1 && !variant.ends_with("RU") && wrong.empty())
                wrong = variant + " at frame " + std::to_string(frame - 1);
        if (ev["type"] != "active" || !self.contains(ev["object"])) continue;
        self[ev["object"]] = ev["active"].get<bool>();
        for (auto& [variant, since] : shownSince) {
            if (!shown(variant)) since = -1;
            else if (since < 0) since = frame;
            if (since >= 0 && variant.ends_with("RU")) seenRussian.insert(variant.substr(0, variant.size() - 2));
        }
    }
    EXPECT_EQ(wrong, "") << r.timeline;
    // Every text came into view in Russian at some point of the story.
    EXPECT_EQ(seenRussian.size(), 5 + held.size()) << r.timeline;
}

}  // namespace
