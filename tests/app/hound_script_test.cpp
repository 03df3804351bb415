// The shipped hell-hound input script, run through the program on the shipped "Level1d": the
// event log tells the hound's story in its "ai" events, the animator's triggers and the "hit" log
// line of each bite.
#include "shipped_run.h"

namespace {

using gloam::testing::ShippedRun;

class HoundScript : public gloam::testing::ShippedScriptTest {};

// "action: detail" of the hound's ai events, "anim <parameter>" of its triggers, "log <text>".
std::vector<std::string> houndStory(const ShippedRun& r) {
    std::vector<std::string> out;
    for (auto& ev : r.events) {
        if (ev["type"] == "ai" && ev["object"] == "Hound")
            out.push_back(ev["action"].get<std::string>() + ": " + ev["detail"].get<std::string>());
        else if (ev["type"] == "anim" && ev["object"] == "Hound")
            out.push_back("anim " + ev["parameter"].get<std::string>());
        else if (ev["type"] == "log" && ev["text"] == "hit")
            out.push_back("log hit");
    }
    return out;
}

double timeOf(const ShippedRun& r, const std::string& action, int nth = 0) {
    for (auto& ev : r.events)
        if (ev["type"] == "ai" && ev["object"] == "Hound" && ev["action"] == action && nth-- == 0) return ev["t"];
    return -1;
}

TEST_F(HoundScript, PatrolChaseBiteHurtFleeRegenerateDie) {
    ShippedRun r = run("hound.txt", {"--start", "Level1d"});
    ASSERT_EQ(r.status, gloam::app::kExitOk) << r.errors;
    const std::vector<std::string> expected{
        "patrol: heading for HoundWP0", "patrol: heading for HoundWP1", "patrol: heading for HoundWP0",
        "chase: Player", "attack: Player", "log hit", "anim bite", "bite: Player",  // first bite at once
        "log hit", "anim bite", "bite: Player",                                    // 3 s later
        "anim GetHit", "hurt: damage 30, health 70", "chase: Player", "attack: Player",
        "log hit", "anim bite", "bite: Player",                                    // chase refills the wait
        "chase: Player", "attack: Player", "log hit", "anim bite", "bite: Player",  // the player backs off
        "chase: Player", "attack: Player", "log hit", "anim bite", "bite: Player",
        "anim GetHit", "hurt: damage 50, health 20", "escape: health 20", "regenerate: health 20",
        "patrol: heading for HoundWP0",
        "anim GetHit", "anim death", "hurt: damage 120, health -20", "death: health -20"};
    EXPECT_EQ(houndStory(r), expected) << r.timeline;
    EXPECT_NEAR(timeOf(r, "patrol", 3) - timeOf(r, "regenerate"), 80.0 / 3, 0.05) << "20 to 100 at 3 per second";
    // Each bite is heard and hurts the player standing by the hound's round, by 10.
    std::vector<double> bites, hurts, biteSounds;
    for (auto& ev : r.events) {
        if (ev["type"] == "ai" && ev["object"] == "Hound" && ev["action"] == "bite") bites.push_back(ev["t"]);
        if (ev["type"] == "sound" && ev["clip"] == "hound_bite") biteSounds.push_back(ev["t"]);
        if (ev["type"] == "damage") {
            hurts.push_back(ev["t"]);
            EXPECT_FLOAT_EQ(ev["amount"].get<float>(), 10) << ev.dump();
        }
    }
    EXPECT_EQ(hurts, bites);
    EXPECT_EQ(biteSounds, bites);
    EXPECT_EQ(r.timeline.find("DeadL"), std::string::npos) << "five bites leave the player at 50";
    EXPECT_EQ(r.timeline.find("error:"), std::string::npos) << r.timeline;
    EXPECT_EQ(r.timeline.find("warning:"), std::string::npos) << r.timeline;
    EXPECT_NE(r.timeline.find("  Hound bite: Player"), std::string::npos) << "the timeline shows the hound";
}

}  // namespace
