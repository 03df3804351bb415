// The shipped spiders-and-dolls input script, run through the program on the shipped "Level1d":
// the event log tells the attic's story in its "spider", "doll" and "sound" events.
#include "shipped_run.h"

#include <map>

namespace {

using gloam::testing::ShippedRun;
// The level opens with its intro; the script acts from the hand-over on.
constexpr double kHandOver = 37;

class SpidersScript : public gloam::testing::ShippedScriptTest {};

std::vector<const nlohmann::json*> ofType(const ShippedRun& r, const char* type) {
    std::vector<const nlohmann::json*> out;
    for (auto& ev : r.events)
        if (ev["type"] == type) out.push_back(&ev);
    return out;
}

TEST_F(SpidersScript, NestFingerSilkAndDolls) {
    ShippedRun r = run("spiders.txt", {"--start", "Level1d"});
    ASSERT_EQ(r.status, gloam::app::kExitOk) << r.errors;

    std::vector<std::string> spawned, perSpider;
    int created = 0;
    for (auto* ev : ofType(r, "spider")) {
        const std::string action = (*ev)["action"], detail = (*ev)["detail"], object = (*ev)["object"];
        if (action == "spawned") {
            spawned.push_back(detail);
        } else if (action == "created") {
            ++created;
            EXPECT_GE((*ev)["t"].get<double>(), kHandOver + 3.0);
            EXPECT_LT((*ev)["t"].get<double>(), kHandOver + 3.2) << "only while the finger is down";
            EXPECT_TRUE(detail.starts_with("on AtticFloor at") || detail.starts_with("on AtticSpider at")) << detail;
        } else {
            // Where a descent starts depends on how the spider wandered; what it lands on does not.
            perSpider.push_back(object + " " + action + ": " + detail.substr(0, detail.find(" (")));
        }
    }
    ASSERT_EQ(spawned.size(), 30u);
    for (size_t i = 0; i < spawned.size(); ++i) EXPECT_EQ(spawned[i], std::to_string(i + 1) + " of 30 at SpiderNest");
    EXPECT_EQ(created, 12) << "a spider a tick for 0.2 s";
    EXPECT_EQ(perSpider, (std::vector<std::string>{"CeilingSpider1 descent: from", "CeilingSpider2 descent: from",
                                                   "CeilingSpider1 landed: on AtticFloor at",
                                                   "CeilingSpider2 landed: on AtticFloor at"}))
        << r.timeline;
    int threadsGone = 0;
    for (auto* ev : ofType(r, "destroyed")) threadsGone += (*ev)["object"] == "SilkString";
    EXPECT_EQ(threadsGone, 2);

    // Each doll's sounds, in order, with runs of one sound told once.
    std::map<std::string, std::vector<std::string>> sounds;
    for (auto* ev : ofType(r, "sound")) {
        auto& list = sounds[(*ev)["object"]];
        if (list.empty() || list.back() != (*ev)["clip"]) list.push_back((*ev)["clip"]);
        if ((*ev)["object"] == "BabyDoll") {
            EXPECT_FLOAT_EQ((*ev)["volume"].get<float>(), 0.3f);
        }
    }
    using Clips = std::vector<std::string>;
    const Clips baby(sounds["BabyDoll"].begin(), sounds["BabyDoll"].begin() + 3);
    EXPECT_EQ(baby, (Clips{"baby_giggle", "baby_cry", "baby_giggle"}));
    const Clips laughing(sounds["LaughingDoll"].begin(), sounds["LaughingDoll"].begin() + 4);
    EXPECT_EQ(laughing, (Clips{"swing_creak", "doll_laugh", "swing_creak", "doll_laugh_long"}));
    EXPECT_EQ(sounds["MonkeyDoll"][0], "monkey_cymbals");
    EXPECT_TRUE(sounds["MonkeyDoll"][1] == "monkey_laugh" || sounds["MonkeyDoll"][1] == "monkey_screech");
    const Clips dummy(sounds["Dummy"].begin(), sounds["Dummy"].begin() + 4);
    EXPECT_EQ(dummy, (Clips{"dummy_hello", "dummy_whisper", "dummy_creak", "dummy_laugh"}));
    std::vector<int> dummyPhases;
    for (auto* ev : ofType(r, "doll"))
        if ((*ev)["object"] == "Dummy") dummyPhases.push_back((*ev)["phase"]);
    ASSERT_GE(dummyPhases.size(), 5u);
    EXPECT_EQ(std::vector<int>(dummyPhases.begin(), dummyPhases.begin() + 5), (std::vector<int>{1, 2, 3, 4, 0}));

    for (auto& ev : r.events) EXPECT_NE(ev["type"], "damage") << "spiders and dolls hurt nobody: " << ev.dump();
    EXPECT_EQ(r.timeline.find("error:"), std::string::npos) << r.timeline;
    EXPECT_EQ(r.timeline.find("warning:"), std::string::npos) << r.timeline;
    EXPECT_NE(r.timeline.find("  CeilingSpider1 descent: from ("), std::string::npos) << "the timeline shows the spiders";
    EXPECT_NE(r.timeline.find("  Dummy phase 1"), std::string::npos);
}

// The attic sleeps while the player is out of it: a finger held for a minute in its passage makes
// no spider and the dolls fall silent; back inside it wakes, and a held finger stops at 30 copies.
TEST_F(SpidersScript, TheAtticSleepsWhileThePlayerIsOutAndAFingerMakesAtMostThirty) {
    ShippedRun r = run("attic-sleeps.txt", {"--start", "Level1d"});
    ASSERT_EQ(r.status, gloam::app::kExitOk) << r.errors;
    std::vector<std::pair<double, bool>> switches;
    for (auto& ev : r.events)
        if (ev["type"] == "active" && ev["object"] == "AtticLife") switches.emplace_back(ev["t"], ev["active"]);
    ASSERT_EQ(switches.size(), 3u) << r.timeline;
    EXPECT_TRUE(switches[0].second);
    EXPECT_FALSE(switches[1].second) << "asleep once the player is out";
    EXPECT_TRUE(switches[2].second) << "awake again on the way back in";
    const double asleep = switches[1].first, awake = switches[2].first;
    int createdAsleep = 0, createdAwake = 0, soundsAsleep = 0, spawnedAsleep = 0;
    for (auto& ev : r.events) {
        const double t = ev["t"];
        const bool outside = t > asleep && t < awake;
        if (ev["type"] == "spider" && ev["action"] == "created") ++(outside ? createdAsleep : createdAwake);
        if (ev["type"] == "spider" && ev["action"] == "spawned") spawnedAsleep += outside;
        if (ev["type"] == "sound" && outside) ++soundsAsleep;
    }
    EXPECT_EQ(createdAsleep, 0) << "a minute's finger outside the attic";
    EXPECT_EQ(spawnedAsleep, 0) << "the nest sleeps too";
    EXPECT_EQ(soundsAsleep, 0) << "and so do the dolls";
    EXPECT_EQ(createdAwake, 30) << "a second's finger inside stops at the clicker's limit";
    // The player walks through the spiders (a ceiling spider let down at head height among them).
    for (auto& ev : r.events)
        if (ev["type"] == "walk") ADD_FAILURE() << "the walk was stopped: " << ev.dump();
    EXPECT_EQ(r.timeline.find("error:"), std::string::npos) << r.timeline;
    EXPECT_EQ(r.timeline.find("warning:"), std::string::npos) << r.timeline;
}

}  // namespace
