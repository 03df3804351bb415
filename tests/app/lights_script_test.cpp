// The shipped torch-and-lamps input script on "Level1d": the torch's switches and clicks are told
// in full, each flickering lamp only by its first switches and one "flickering" line.
#include "shipped_run.h"

#include <map>

namespace {

using gloam::testing::ShippedRun;

class LightsScript : public gloam::testing::ShippedScriptTest {};

TEST_F(LightsScript, TheTorchIsToldInFullAndEachFlickeringLampOnce) {
    ShippedRun r = run("lights.txt", {"--start", "Level1d"});
    ASSERT_EQ(r.status, gloam::app::kExitOk) << r.errors;

    std::vector<std::pair<double, bool>> torch;
    std::vector<std::string> clicks;
    std::map<std::string, int> switches, flickering;
    for (auto& ev : r.events) {
        if (ev["type"] == "sound" && ev["object"].get<std::string>().starts_with("Torch")) clicks.push_back(ev["clip"]);
        if (ev["type"] == "flickering") ++flickering[ev["object"].get<std::string>()];
        if (ev["type"] != "light" && ev["type"] != "active") continue;
        const std::string object = ev["object"];
        if (object == "TorchBeam") torch.emplace_back(ev["t"].get<double>(), ev["enabled"].get<bool>());
        ++switches[object];
    }
    // The level opens with its intro; the player acts from the hand-over at 37 s on.
    constexpr double kHandOver = 37;
    const std::vector<std::pair<double, bool>> expected{
        {1 / 60.0, false}, {kHandOver + 2, false}, {kHandOver + 5, false}, {kHandOver + 8, false}};
    ASSERT_EQ(torch.size(), 4u) << r.timeline;
    EXPECT_FALSE(torch[0].second) << "off as the level starts";
    EXPECT_NEAR(torch[0].first, 1 / 60.0, 1e-6);
    for (size_t i = 1; i < torch.size(); ++i) {
        EXPECT_NEAR(torch[i].first, expected[i].first, 1e-4);
        EXPECT_EQ(torch[i].second, i % 2 == 1);
    }
    EXPECT_EQ(clicks, (std::vector<std::string>{"torch_click_on", "torch_click_off", "torch_click_on"}));

    for (const char* lamp : {"CellarLamp", "CellarBlinker", "CellarPairLeft", "CellarPairRight"}) {
        EXPECT_EQ(flickering[lamp], 1) << lamp << "\n" << r.timeline;
        EXPECT_LE(switches[lamp], 2) << lamp;
    }
    EXPECT_NE(r.timeline.find("    CellarBlinker light "), std::string::npos) << "inspect tells the lamp's state";
    EXPECT_NE(r.timeline.find("    TorchBeam light on, intensity 1.5"), std::string::npos);
    EXPECT_EQ(r.timeline.find("error:"), std::string::npos) << r.timeline;
}

}  // namespace
