// The chasers (AI, AIMuvi, AIZvuk) on a real navigation mesh: when they start and give up a
// chase, how they walk, stand, turn and strike, and what bad scene data does to them.
#include "chaser_fixture.h"

#include "AI.h"
#include "AIMuvi.h"
#include "AIZvuk.h"

#include <gloam/clip_player.h>
#include <gloam/nav_agent.h>
#include <gloam/player_damage_receiver.h>
#include <gloam/sound.h>

#include <fmt/format.h>

#include <cmath>

namespace chaser_test {
namespace {

using gloam::Vec3;

// A 30 m x 40 m floor on the navigation mesh, a chaser facing +z with its clips on a child
// "Body", and a player 23 m ahead of it (out of reach of a chase).
struct Den {
    std::string type = "AI";
    std::string fields = {};     // extra chaser fields, ", ..." form
    float agentSpeed = 2;
    float emitterVolume = 1;
    Vec3 chaser{15, 0, 5};
    Vec3 player{15, 0, 28};
    std::string playerComponents = R"(, {"type": "PlayerDamageReceiver"})";
    std::string bodyComponents =
        R"({"type": "ClipPlayer", "clips": ["idle_headless", "walkfowardheadless", {"name": "attack1", "length": 0.8}]})";
    std::string chaserChildren = {};  // ", {...}" form

    std::string json() const {
        return fmt::format(R"({{"objects": [
  {{"name": "Floor", "position": [15, -0.1, 20], "components": [
    {{"type": "Collider", "size": [30, 0.2, 40]}}, {{"type": "NavMeshSource"}}]}},
  {{"name": "Chaser", "tag": "Monstri", "position": [{}, {}, {}], "components": [
    {{"type": "NavAgent", "speed": {}}},
    {{"type": "SoundEmitter", "volume": {}}},
    {{"type": "{}", "anim": "Chaser/Body", "attack": "claw"{}}}],
   "children": [{{"name": "Body", "components": [{}]}}{}]}},
  {{"name": "Player", "tag": "Player", "position": [{}, {}, {}], "components": [
    {{"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]}}{}]}}
]}})",
                           chaser.x, chaser.y, chaser.z, agentSpeed, emitterVolume, type, fields, bodyComponents,
                           chaserChildren, player.x, player.y, player.z, playerComponents);
    }
};

class ChaserTest : public ChaserFixture {
protected:
    void build(const Den& den) { load(den.json()); }

    bool chasing() {
        gloam::SceneObject& c = obj("Chaser");
        if (auto a = c.getComponent<creatures::AI>()) return a->isChasing();
        if (auto m = c.getComponent<creatures::AIMuvi>()) return m->isChasing();
        return c.getComponent<creatures::AIZvuk>()->isChasing();
    }
    /// Puts the player `d` metres from the chaser, in the direction `dir` (world).
    void playerAt(float d, Vec3 dir = {0, 0, 1}) { place("Player", at("Chaser") + dir.normalized() * d); }
    float yaw() { return obj("Chaser").transform().eulerAngles().y; }
    gloam::NavAgent& nav() { return comp<gloam::NavAgent>("Chaser"); }
    gloam::ClipMixer& clips() { return comp<gloam::ClipPlayer>("Chaser/Body").mixer(); }
    float health() { return comp<gloam::PlayerDamageReceiver>("Player").health; }
    std::vector<std::string> chaseActions() const {
        std::vector<std::string> out;
        for (auto& ev : trace.ofType("ai")) out.push_back(ev.data["action"]);
        return out;
    }
    /// Runs frames until the player is hurt or `maxSeconds` pass; whether it was hurt.
    bool runUntilHurt(double maxSeconds) {
        for (int i = 0; i < int(maxSeconds * 60) && trace.ofType("damage").empty(); ++i) frames(1);
        return !trace.ofType("damage").empty();
    }
    /// Log lines of `level` that contain `text`.
    int count(gloam::LogLevel level, std::string_view text = "") const {
        int n = 0;
        for (auto& l : engine_->log().lines()) n += l.level == level && l.text.find(text) != std::string::npos;
        return n;
    }
    int count(const std::string& action) const {
        int n = 0;
        for (auto& a : chaseActions()) n += a == action;
        return n;
    }
};

const char* const kTypes[] = {"AI", "AIMuvi", "AIZvuk"};

TEST_F(ChaserTest, AChaseStartsWithinChaseRangeAndEndsBeyondGiveUpRange) {
    struct Step {
        float distance;
        bool chasing;
    };
    // Hysteresis: nearer than 10 m starts a chase, farther than 20 m ends it, between keeps it.
    const Step steps[] = {{15, false}, {10, false}, {9, true}, {19, true}, {20, true}, {21, false}, {15, false}, {9.5f, true}};
    for (const char* type : kTypes) {
        SCOPED_TRACE(type);
        trace.events.clear();
        build({.type = type});
        frames(1);
        for (const Step& s : steps) {
            playerAt(s.distance);
            frames(1);
            EXPECT_EQ(chasing(), s.chasing) << "player at " << s.distance << " m";
        }
        EXPECT_EQ(chaseActions(), (std::vector<std::string>{"chase", "give up", "chase"}));
        const auto events = trace.ofType("ai");
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(events[0].data["object"], "Chaser");
        EXPECT_EQ(events[0].data["detail"], "Player at 9.00 m");
        EXPECT_EQ(events[1].data["detail"], "Player at 21.00 m");
        EXPECT_EQ(complaints(), std::vector<std::string>{});
    }
}

TEST_F(ChaserTest, OutsideAChaseTheChaserIdlesWithItsAgentOff) {
    build({});
    seconds(1);
    EXPECT_FALSE(nav().enabled()) << "switched on and off again in the same frame";
    EXPECT_NEAR(at("Chaser").z, 5, 1e-4) << "it stays where it is";
    EXPECT_TRUE(clips().isPlaying("idle_headless"));
    EXPECT_FALSE(clips().isPlaying("walkfowardheadless"));
    EXPECT_FLOAT_EQ(*clips().speed("idle_headless"), 0.4f);
    EXPECT_EQ(*clips().effectiveWrapMode("idle_headless"), gloam::WrapMode::Loop);
}

TEST_F(ChaserTest, InAChaseItWalksByItsAgentAndItsOwnPush) {
    // The agent walks at 0 m/s here, so what moves the chaser is its own push (3 m/s by
    // default) along its forward, toward the player ahead of it.
    struct Case {
        const char* type;
        float pushSpeed;
    } cases[] = {{"AI", 3}, {"AIMuvi", 3}, {"AIZvuk", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        build({.type = c.type, .agentSpeed = 0});
        playerAt(9);
        frames(1);
        ASSERT_TRUE(chasing());
        const float z0 = at("Chaser").z;
        seconds(1);
        EXPECT_NEAR(at("Chaser").z - z0, c.pushSpeed, 0.1f);
        EXPECT_TRUE(nav().enabled());
        EXPECT_TRUE(clips().isPlaying("walkfowardheadless"));
    }
    // With a walking agent the two add up.
    build({.agentSpeed = 2});
    playerAt(15);
    frames(1);
    playerAt(9);
    frames(1);
    const float z0 = at("Chaser").z;
    seconds(0.5);
    EXPECT_NEAR(at("Chaser").z - z0, 2.5f, 0.15f);
}

TEST_F(ChaserTest, NearerThanDontComeCloserRangeItStandsTurnsAndNeverPushesAgain) {
    // The player 3 m to the chaser's right and a little above; the chaser faces +z.
    struct Case {
        const char* type;
        float yaw;  // degrees after 2 s
    } cases[] = {{"AI", 90}, {"AIMuvi", 0}, {"AIZvuk", 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        build({.type = c.type, .fields = R"(, "moveSpeed": 5)"});
        playerAt(3, {1, 0.5f, 0});  // up a step too: the chaser turns about the vertical only
        const Vec3 start = at("Chaser");
        frames(2);  // the chase starts, then the first turn: 3 x 1/60 of the way
        EXPECT_NEAR(yaw(), c.yaw * 0.05f, 0.5f);
        seconds(2);
        EXPECT_NEAR(obj("Chaser").transform().eulerAngles().x, 0, 1e-3f);
        EXPECT_NEAR(obj("Chaser").transform().eulerAngles().z, 0, 1e-3f);
        EXPECT_TRUE(chasing());
        EXPECT_FALSE(nav().enabled());
        EXPECT_LT(gloam::distance(at("Chaser"), start), 0.01f) << "it stands";
        EXPECT_NEAR(yaw(), c.yaw, 1.0f);
        EXPECT_TRUE(clips().isPlaying("idle_headless"));
        EXPECT_EQ(count("strike"), 0) << "3 m is out of reach";
    }
}

TEST_F(ChaserTest, ThePushIsGoneForGoodOnceThePlayerCameNearerThanDontComeCloserRange) {
    build({.fields = R"(, "moveSpeed": 5)"});
    playerAt(3);
    seconds(0.5);
    EXPECT_EQ(comp<creatures::AI>("Chaser").moveSpeed, 0);
    // Walking after a player 8 m away, only the agent's 2 m/s are left.
    playerAt(8);
    frames(1);
    const Vec3 from = at("Chaser");
    seconds(1);
    EXPECT_NEAR(gloam::distance(at("Chaser"), from), 2, 0.1f);
    EXPECT_EQ(comp<creatures::AI>("Chaser").moveSpeed, 0);
}

TEST_F(ChaserTest, WithinAttackRangeItStrikesEveryRepeatTime) {
    struct Case {
        const char* type;
        float emitterVolume;
        float soundVolume;  // the strike sound's volume, whatever the emitter's own setting
    } cases[] = {{"AI", 0.5f, 0.7f}, {"AIMuvi", 0.5f, 0.3f}, {"AIZvuk", 1, 0.7f}, {"AI", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} with emitter volume {}", c.type, c.emitterVolume));
        trace.events.clear();
        build({.type = c.type, .emitterVolume = c.emitterVolume});
        playerAt(1.5f);
        frames(1);  // the chase starts; the first strike comes in the next frame
        seconds(4.6);
        // At 0, 1.5, 3 and 4.5 s into the chase, 0.5 each.
        EXPECT_EQ(count("strike"), 4);
        EXPECT_FLOAT_EQ(health(), 98);
        const auto hurts = trace.ofType("damage");
        ASSERT_EQ(hurts.size(), 4u);
        EXPECT_NEAR(hurts[1].t - hurts[0].t, 1.5, 0.02);
        EXPECT_FLOAT_EQ(hurts[0].data["amount"].get<float>(), 0.5f);
        int strikes = 0;
        for (auto& s : trace.ofType("sound")) {
            if (s.data["clip"] != "claw") continue;
            ++strikes;
            EXPECT_NEAR(s.data["volume"].get<float>(), c.soundVolume, 1e-5f);
        }
        EXPECT_EQ(strikes, 4);
        EXPECT_EQ(*clips().layer("attack1"), 2);
        EXPECT_FLOAT_EQ(*clips().speed("attack1"), 2);
        EXPECT_EQ(*clips().effectiveWrapMode("attack1"), gloam::WrapMode::Once);
        EXPECT_FALSE(nav().enabled());
        EXPECT_EQ(complaints(), std::vector<std::string>{});
    }
}

// A strike needs a clear line: through a wall it is not taken (said in the trace), every repeat
// time; the wall gone, the next one lands.
TEST_F(ChaserTest, NoStrikeLandsThroughAWall) {
    for (const char* type : kTypes) {
        SCOPED_TRACE(type);
        trace.events.clear();
        nlohmann::json scene = gloam::testing::parseJson(Den{.type = type}.json());
        scene["objects"].push_back(gloam::testing::parseJson(
            R"({"name": "Wall", "position": [15, 1.5, 5.75], "components": [{"type": "Collider", "size": [4, 3, 0.1]}]})"));
        load(scene.dump());
        playerAt(1.5f);
        seconds(3.1);
        EXPECT_FLOAT_EQ(health(), 100);
        EXPECT_EQ(count("strike"), 3);
        const auto ai = trace.ofType("ai");
        ASSERT_FALSE(ai.empty());
        EXPECT_EQ(ai.back().data["detail"], "blocked: Player at 1.50 m behind Wall");
        obj("Wall").setActive(false);
        seconds(1.5);
        EXPECT_FLOAT_EQ(health(), 99.5f);
    }
}

TEST_F(ChaserTest, TheStrikeClipPlaysOverTheIdleOnItsOwnLayerAndStopsByItself) {
    build({});
    playerAt(1.5f);
    frames(2);
    EXPECT_TRUE(clips().isPlaying("attack1"));
    EXPECT_TRUE(clips().isPlaying("idle_headless")) << "the idle of layer 0 goes on beneath";
    seconds(0.5);  // 0.8 s of clip at speed 2
    EXPECT_FALSE(clips().isPlaying("attack1"));
}

TEST_F(ChaserTest, AChaserCatchesAStandingPlayerAndLosesAFastOne) {
    // Standing nearer than 1 m, this chaser closes in to within reach before it stands.
    build({.fields = R"(, "dontComeCloserRange": 1, "maximumHitPoints": 10)", .player = {15, 0, 14}});
    ASSERT_TRUE(runUntilHurt(10)) << "a chaser 9 m away reaches the player and strikes";
    EXPECT_EQ(chaseActions().front(), "chase");
    EXPECT_LT(gloam::distance(at("Chaser"), at("Player")), 2);
    EXPECT_FLOAT_EQ(health(), 90);
    // The player runs off along +z at 8 m/s, faster than the chaser.
    for (int i = 0; i < 60 * 10 && chasing(); ++i) {
        place("Player", at("Player") + Vec3{0, 0, 8.0f / 60});
        frames(1);
    }
    EXPECT_FALSE(chasing());
    EXPECT_EQ(chaseActions().back(), "give up");
    EXPECT_EQ(complaints(), std::vector<std::string>{});
}

TEST_F(ChaserTest, AIZvukSoundsOnceAtEachChaseStartAndFallsSilentWhenItGivesUp) {
    build({.type = "AIZvuk",
           .fields = R"(, "ASound": {"name": "growl", "length": 30}, "SaundLevel": "Chaser/Voice:SoundEmitter")",
           .chaserChildren = R"(, {"name": "Voice", "components": [{"type": "SoundEmitter", "volume": 0.5}]})"});
    auto growls = [&] {
        std::vector<float> v;
        for (auto& s : trace.ofType("sound"))
            if (s.data["clip"] == "growl") v.push_back(s.data["volume"].get<float>());
        return v;
    };
    gloam::SoundEmitter& voice = comp<gloam::SoundEmitter>("Chaser/Voice");
    playerAt(9);
    seconds(1);
    EXPECT_EQ(growls(), std::vector<float>{0.35f}) << "0.7 of the emitter's volume, once";
    EXPECT_EQ(voice.clip.name, "growl");
    EXPECT_TRUE(voice.isPlaying());
    playerAt(21);
    frames(1);
    EXPECT_FALSE(voice.isPlaying());
    playerAt(9);
    frames(1);
    EXPECT_EQ(growls().size(), 2u);
}

TEST_F(ChaserTest, AStrikeOnAPlayerWithoutReceiverIsAnErrorAndTheChaseGoesOn) {
    build({.playerComponents = ""});
    playerAt(1.5f);
    seconds(2);
    EXPECT_TRUE(logged(gloam::LogLevel::Error, "Message 'Damage' sent to 'Player' has no receiver")) << logText();
    EXPECT_EQ(count("strike"), 2) << "the strikes go on at their rate";
}

TEST_F(ChaserTest, BadSceneDataIsToldOnceAndTheChaserCarriesOn) {
    struct Case {
        const char* name;
        Den den;
        const char* warning;
    } cases[] = {
        {"anim without a ClipPlayer", {.bodyComponents = ""}, "'anim' names no object with a ClipPlayer"},
        {"a clip missing", {.fields = R"(, "walkAnim": "run")"}, "no animation clip named 'run' on Chaser/Body"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trace.events.clear();
        build(c.den);
        playerAt(1.5f);
        seconds(2);
        EXPECT_EQ(count(gloam::LogLevel::Warning, c.warning), 1) << "told once, not every frame\n" << logText();
        EXPECT_EQ(count("chase"), 1);
        EXPECT_GE(count("strike"), 1);
    }
}

TEST_F(ChaserTest, WithoutAPlayerTheChaserIdlesAndAGonePlayerEndsNothingBadly) {
    Den den;
    den.player = {15, 0, 14};
    std::string json = den.json();
    json.replace(json.find(R"("tag": "Player")"), 15, R"("tag": "Untagged")");
    load(json);
    seconds(1);
    EXPECT_TRUE(logged(gloam::LogLevel::Warning, "no object tagged \"Player\"")) << logText();
    EXPECT_TRUE(chaseActions().empty());

    // The player destroyed in the middle of a walk: the chase ends (an AIZvuk's sound with it)
    // and the chaser stops where it is.
    trace.events.clear();
    build({.type = "AIZvuk",
           .fields = R"(, "ASound": {"name": "growl", "length": 30}, "SaundLevel": "Chaser:SoundEmitter")",
           .player = {15, 0, 14}});
    seconds(0.5);
    ASSERT_TRUE(chasing());
    ASSERT_TRUE(nav().hasPath());
    ASSERT_TRUE(comp<gloam::SoundEmitter>("Chaser").isPlaying());
    e().destroy(obj("Player"));
    frames(1);
    const Vec3 stopped = at("Chaser");
    seconds(1);
    EXPECT_LT(gloam::distance(at("Chaser"), stopped), 1e-3f);
    EXPECT_FALSE(nav().enabled());
    EXPECT_FALSE(chasing());
    EXPECT_FALSE(comp<gloam::SoundEmitter>("Chaser").isPlaying());
    EXPECT_EQ(trace.ofType("ai").back().data["detail"], "the player is gone");
    EXPECT_EQ(count(gloam::LogLevel::Error), 0) << logText();
}

TEST_F(ChaserTest, AIMuviTakesWholeNumbersForItsRanges) {
    EXPECT_TRUE(engine_->loadSceneFromString(Den{.type = "AIMuvi", .fields = R"(, "chaseRange": 10.5)"}.json(), "den"));
    EXPECT_TRUE(logged(gloam::LogLevel::Error, "den: object 'Chaser': component 'AIMuvi': field 'chaseRange': expected an integer"))
        << logText();
    EXPECT_EQ(comp<creatures::AIMuvi>("Chaser").chaseRange, 10) << "the default stays";
}

}  // namespace
}  // namespace chaser_test
