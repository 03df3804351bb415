// The shipped dissolve input script on "Level1d": each figure starts dissolving when the player
// comes (or the message arrives) and is gone after 5.1 s of dissolving, taking its sound along.
#include "shipped_run.h"

#include <map>

namespace {

using gloam::testing::ShippedRun;

class DissolveScript : public gloam::testing::ShippedScriptTest {};

TEST_F(DissolveScript, EachFigureDissolvesWhenItsCauseComesAndIsGoneAfterItsLifetime) {
    ShippedRun r = run("dissolve.txt", {"--start", "Level1d"});
    ASSERT_EQ(r.status, gloam::app::kExitOk) << r.errors;

    std::map<std::string, double> started, destroyed, switchedOff;
    std::vector<std::string> sounds;
    for (auto& ev : r.events) {
        const std::string type = ev["type"];
        if (type == "dissolve" && ev["state"] == "started") started[ev["object"]] = ev["t"];
        if (type == "destroyed") destroyed[ev["object"]] = ev["t"];
        if (type == "active" && !ev["active"].get<bool>()) switchedOff[ev["object"]] = ev["t"];
        if (type == "sound" && ev["object"].get<std::string>().starts_with("Cellar")) sounds.push_back(ev["clip"]);
    }
    // The ghost as the player reaches her, the mourner likewise, the statue on the message at 13 s;
    // the script acts from the level intro's hand-over at 37 s on.
    ASSERT_EQ(started.size(), 3u) << r.timeline;
    EXPECT_LT(started["CellarGhost"], 37 + 9);
    EXPECT_GT(started["CellarMourner"], 37 + 11);
    EXPECT_NEAR(started["CellarStatue"], 37 + 13, 1e-4);
    for (auto& [figure, t] : started) {
        ASSERT_TRUE(destroyed.contains(figure)) << figure << "\n" << r.timeline;
        EXPECT_NEAR(destroyed[figure] - t, 5.1, 2.0 / 60) << figure;
    }
    EXPECT_NEAR(switchedOff["CellarGhostHum"], destroyed["CellarGhost"], 1e-6);
    EXPECT_NEAR(switchedOff["CellarMournerDrone"], destroyed["CellarMourner"], 1e-6);
    EXPECT_EQ(sounds, (std::vector<std::string>{"ghost_hum", "mourner_drone", "ghost_whisper", "mourner_sigh"}));
    EXPECT_NE(r.timeline.find("CellarGhost dissolving from power 0.65"), std::string::npos) << r.timeline;
    EXPECT_NE(r.timeline.find("    CellarStatue renderer on, shader Dissolve"), std::string::npos);
    EXPECT_EQ(r.timeline.find("error:"), std::string::npos) << r.timeline;
}

}  // namespace
