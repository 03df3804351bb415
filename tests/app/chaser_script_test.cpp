// The shipped chaser input script, run through the program on the shipped "Level1d": the event log
// tells the ghoul's story in its "ai" events, the gate it walks through and the player's hurts.
#include "shipped_run.h"

namespace {

using gloam::testing::ShippedRun;

class ChaserScript : public gloam::testing::ShippedScriptTest {};

// The ghoul's ai actions, what its gate switched and destroyed, and the player's health.
std::vector<std::string> ghoulStory(const ShippedRun& r) {
    std::vector<std::string> out;
    for (auto& ev : r.events) {
        if (ev["type"] == "ai" && ev["object"] == "Ghoul") out.push_back(ev["action"].get<std::string>());
        else if (ev["type"] == "active" && ev["object"] == "CatacombCandles") out.push_back(ev["active"] ? "candles on" : "candles off");
        else if (ev["type"] == "destroyed" && ev["object"] == "CatacombCobweb") out.push_back("cobweb gone");
        else if (ev["type"] == "damage" && ev["object"] == "Player") out.push_back("health " + ev["health"].dump());
        else if (ev["type"] == "sound" && ev["clip"] == "ghoul_howl") out.push_back("howl");
    }
    return out;
}

TEST_F(ChaserScript, TheGhoulChasesThroughItsGateCatchesStrikesAndGivesUp) {
    ShippedRun r = run("chasers.txt", {"--start", "Level1d"});
    ASSERT_EQ(r.status, gloam::app::kExitOk) << r.errors;
    // It is heard before it strikes (the howl at its gate), and gives the player 3 s between hits.
    const std::vector<std::string> expected{"chase",  "candles on",  "howl",        "cobweb gone", "strike",
                                            "health 90.0", "strike", "health 80.0", "give up"};
    EXPECT_EQ(ghoulStory(r), expected) << r.timeline;
    std::vector<double> strikes;
    for (auto& ev : r.events)
        if (ev["type"] == "ai" && ev["object"] == "Ghoul" && ev["action"] == "strike") strikes.push_back(ev["t"]);
    ASSERT_EQ(strikes.size(), 2u);
    EXPECT_GE(strikes[1] - strikes[0], 3.0 - 1e-3);
    EXPECT_EQ(r.timeline.find("error:"), std::string::npos) << r.timeline;
    EXPECT_EQ(r.timeline.find("warning:"), std::string::npos) << r.timeline;
    EXPECT_NE(r.timeline.find("  Ghoul strike: Player at "), std::string::npos) << "the timeline shows the ghoul";
}

}  // namespace
