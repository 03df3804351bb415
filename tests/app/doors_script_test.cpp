// The shipped doors input script on "Level1d": in the east wing the player works a window, a
// garage shutter and a closet, finds the vault locked, opens the study door by aiming at it, takes
// the key, lights the cupboard, shuts the study door, opens the vault and meets the gaze items.
#include "shipped_run.h"

#include <fmt/format.h>

#include <fstream>
#include <set>
#include <sstream>

namespace {

using gloam::testing::ShippedRun;

class DoorsScript : public gloam::testing::ShippedScriptTest {};

TEST_F(DoorsScript, TheWingsStoryInOrder) {
    // Plays the whole script once; the checks below all read this run's event log and timeline.
    ShippedRun r = run("doors.txt", {"--start", "Level1d"});
    ASSERT_EQ(r.status, gloam::app::kExitOk) << r.errors;

    // The story's events, as "what @time".
    std::vector<std::pair<std::string, double>> story;
    // Picks out the objects of the east wing, so that events from the rest of the level do not get
    // into the story.
    auto wing = [](const std::string& o) {
        static const std::set<std::string> names{"HallWindow", "ClosetDoor", "StudyDoor", "VaultDoor", "Door_Top",
                                                 "StudyKey", "Portrait", "VaultNote", "VaultGhost", "VaultLamp",
                                                 "VaultWhisper", "CupboardBulb", "GarageShutter"};
        return names.count(o) > 0;
    };
    for (auto& ev : r.events) {
        const std::string type = ev["type"];
        // Not all events carry an object, so a missing one reads as "", which is not a wing name.
        const std::string object = ev.value("object", "");
        const double t = ev["t"];
        // Sounds with a position are kept whichever object plays them; other events must belong to
        // the wing.
        if (!wing(object) && !(type == "sound" && ev.contains("position"))) continue;
        // One event adds at most one entry, and types not listed here add none. "active" events
        // count only after the first second, which leaves out the switching done as the level
        // starts. A key event for StudyKey with the door VaultDoor becomes "key StudyKey
        // VaultDoor".
        if (type == "door" || type == "item") story.emplace_back(fmt::format("{} {} {}", type, object, ev["state"].get<std::string>()), t);
        else if (type == "key") story.emplace_back(fmt::format("key {} {}", object, ev["door"].get<std::string>()), t);
        else if (type == "light") story.emplace_back(fmt::format("light {} {}", object, ev["enabled"].get<bool>()), t);
        else if (type == "active" && t > 1) story.emplace_back(fmt::format("active {} {}", object, ev["active"].get<bool>()), t);
        else if (type == "destroyed") story.emplace_back("destroyed " + object, t);
        else if (type == "anim") story.emplace_back(fmt::format("anim {} {}", object, ev["parameter"].get<std::string>()), t);
        else if (type == "sound") story.emplace_back("sound " + ev["clip"].get<std::string>(), t);
    }
    // Entries sharing a time, such as the three at 93.5 s, must still come in the log's order. The
    // times of a swing follow from whole frames at 60 a second: StudyDoor opens from 62.5 to
    // 62.983 s, which is 29 frames.
    const std::vector<std::pair<std::string, double>> expected{
        {"door HallWindow opening", 39},
        {"door HallWindow closing", 41},
        {"anim GarageShutter openDoor", 45.5},
        {"sound shutter_rattle", 45.5},
        {"door VaultDoor locked", 51},
        {"sound lock_rattle", 51},
        {"door ClosetDoor opening", 54},
        {"door ClosetDoor closing", 55},
        {"sound door_creak", 62.5},
        {"door StudyDoor opening", 62.5},
        {"door StudyDoor open", 62.983},
        {"key StudyKey VaultDoor", 68.633},
        {"destroyed StudyKey", 68.633},
        {"light CupboardBulb true", 72},
        {"sound cupboard_creak", 72},
        {"door Door_Top opening", 72},
        {"door Door_Top open", 72.633},
        {"light CupboardBulb false", 74.5},
        {"door Door_Top closing", 74.5},
        {"door Door_Top shut", 75.117},
        {"door StudyDoor closing", 81},
        {"sound door_slam", 81.25},
        {"door StudyDoor shut", 81.483},
        {"door VaultDoor opening", 87.5},
        {"sound vault_creak", 87.5},
        {"sound ghost_breath", 93.5},
        {"active VaultLamp false", 93.5},
        {"item Portrait activated", 93.5},
        {"destroyed VaultGhost", 95},
        {"active VaultLamp true", 95},
        {"item Portrait reverted", 95},
        {"active VaultWhisper true", 99.5},
        {"sound whisper", 99.5},
        {"destroyed VaultNote", 99.5},
        {"item VaultNote activated", 99.5},
    };
    // The story as it was really told, one line per entry, printed on failure to compare with the
    // table.
    std::string told;
    for (auto& [what, t] : story) told += fmt::format("{:8.3f} {}\n", t, what);
    // Must be an ASSERT: the loop below indexes both lists with the same i.
    ASSERT_EQ(story.size(), expected.size()) << told;
    for (size_t i = 0; i < story.size(); ++i) {
        EXPECT_EQ(story[i].first, expected[i].first) << told;
        // 0.02 s is a little more than one frame (1/60 s, about 0.0167), so an entry may be off by
        // one frame but not by two.
        EXPECT_NEAR(story[i].second, expected[i].second, 0.02) << story[i].first;
    }
    // The timeline is the readable text beside the event log, so its wording is checked
    // separately.
    EXPECT_NE(r.timeline.find("key StudyKey taken: VaultDoor unlocked"), std::string::npos);
    EXPECT_NE(r.timeline.find("sound ghost_breath on VaultGhost"), std::string::npos);
    EXPECT_NE(r.timeline.find("inspect VaultDoor: active, visible; components: Collider, KeyedDoor"), std::string::npos);
    EXPECT_EQ(r.timeline.find("error:"), std::string::npos) << r.timeline;
    EXPECT_EQ(r.timeline.find("warning:"), std::string::npos) << r.timeline;
}

// On a phone, which has no keyboard, the overlay's Use button is the E key: the same script with
// each "key E" a tap on it works every door alike (a frame later: the button's E is read in the
// frame after its tap).
TEST_F(DoorsScript, TheUseButtonWorksEveryDoorTheEKeyDoes) {
    std::ifstream in(gloam::testing::sourceDir() / "scenes/input/doors.txt");
    std::ostringstream phone;
    for (std::string line; std::getline(in, line);) {
        // The match starts at the space before "key", so the time in front is kept and the rest of
        // the line is replaced: "39 key E" becomes "39 tap OVLY/UseButton". Other lines are copied
        // as they are.
        const size_t at = line.find(" key E");
        if (at != std::string::npos) line = line.substr(0, at) + " tap OVLY/UseButton";
        phone << line << "\n";
    }
    const auto script = dir_ / "doors-phone.txt";
    std::ofstream(script) << phone.str();
    // Lists door states and animation parameters without times, since the touch run lags by a
    // frame. The animations are needed because the garage shutter shows up as an "anim" event, not
    // as a "door" one.
    auto doors = [](const ShippedRun& r) {
        std::vector<std::string> out;
        for (auto& ev : r.events) {
            if (ev["type"] == "door") out.push_back(ev["object"].get<std::string>() + " " + ev["state"].get<std::string>());
            if (ev["type"] == "anim") out.push_back(ev["object"].get<std::string>() + " " + ev["parameter"].get<std::string>());
        }
        return out;
    };
    ShippedRun keyboard = run("doors.txt", {"--start", "Level1d"});
    ShippedRun touch = runFile(script, {"--start", "Level1d"});
    ASSERT_EQ(touch.status, gloam::app::kExitOk) << touch.errors;
    // Keeps two empty lists from passing as equal. The story above holds 15 such entries: 14 door
    // states and the shutter's animation.
    EXPECT_GE(doors(keyboard).size(), 15u);
    EXPECT_EQ(doors(touch), doors(keyboard)) << touch.timeline;
}

}  // namespace
