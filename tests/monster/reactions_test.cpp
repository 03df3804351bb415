// MonsterAI's reactions on a real scene: the event table with its guards, one case per row.
#include "monster_fixture.h"

using namespace gloam;
using namespace monster_test;

namespace {

enum class Event { SightGained, SightLost, Noise, Touch, Hit, Report };

struct ReactionCase {
    const char* name;
    Event event;
    float healthBefore;        // HealthAmount before the event (of 100)
    float hit;                 // damage of a Hit
    bool runningAway;
    bool retreatAfterHit;
    const char* expectedAction;  // the current action afterwards ("" : unchanged patrol)
    float expectedStopping;      // agent stopping distance afterwards (negative: not checked)
    bool expectEnabled = true;
    bool destructable = true;    // whether the monster has health at all
    bool reachable = true;       // whether the player stands on the monster's navigation mesh
};

std::ostream& operator<<(std::ostream& o, const ReactionCase& c) { return o << c.name; }

class Reactions : public MonsterTest, public ::testing::WithParamInterface<ReactionCase> {};

TEST_P(Reactions, FollowTheEventTable) {
    const ReactionCase& c = GetParam();
    Room room;
    room.waypoints = {{5, 0, 5}, {25, 0, 5}};
    // Behind the monster, where no sensor reports it by itself; or off the floor, out of reach.
    room.player = c.reachable ? Vec3{15, 0, 2} : Vec3{15, 0, -20};
    room.destructable = c.destructable;
    room.monsterFields = std::string(R"(, "retreatAfterHit": )") + (c.retreatAfterHit ? "true" : "false");
    // Set as a percentage of 100 in scene data, so that 30 is exactly the panic level.
    room.destructableFields = fmt::format(R"(, "currentHealthPercent": {})", c.healthBefore);
    build(room);
    frames(2);
    access().runningAway() = c.runningAway;
    agent().stoppingDistance = 1.234f;
    agent().speed = 1.5f;
    const size_t before = aiCount();
    const std::string actionBefore = access().action();

    switch (c.event) {
        case Event::SightGained:
            comp<Sensors::VisualSensor>("Monster").OnBecomeVisible().Invoke(player<Sensors::VisualSensorDataProvider>());
            break;
        case Event::SightLost:
            comp<Sensors::VisualSensor>("Monster").OnBecomeInvisible().Invoke(player<Sensors::VisualSensorDataProvider>());
            break;
        case Event::Noise:
            comp<Sensors::AudioSensor>("Monster").OnDetected().Invoke(player<Sensors::PlayerAudioSensorDataProvider>());
            break;
        case Event::Touch:
            comp<Sensors::TouchSensor>("Monster").OnTouchStart().Invoke(player<Sensors::TouchSensorDataProvider>());
            break;
        case Event::Hit:
            health().GetDamage(c.hit, obj("Player").transform().position());
            break;
        case Event::Report:
            comp<Sensors::DamageSensor>("Monster").HandleDamage(player<Sensors::DamageSensorDataProvider>());
            break;
    }

    auto events = actionsSince(before);
    ASSERT_FALSE(events.empty()) << "every event the monster listens to is traced";
    if (std::string(c.expectedAction).empty()) {
        EXPECT_EQ(events.size(), 1u) << ::testing::PrintToString(story());
        EXPECT_EQ(access().action(), actionBefore);
    } else {
        EXPECT_EQ(access().action(), c.expectedAction) << ::testing::PrintToString(story());
        EXPECT_EQ(events.back(), c.expectedAction);
    }
    if (c.expectedStopping >= 0) {
        EXPECT_FLOAT_EQ(agent().stoppingDistance, c.expectedStopping);
    }
    // An ignored event, a pursuit, a walk to a noise and a flight go at the speed they find.
    const std::string action = c.expectedAction;
    if (action.empty() || action == "pursuit" || action == "investigate" || action == "flight") {
        EXPECT_FLOAT_EQ(agent().speed, 1.5f);
    }
    // A chase and a retreat hurry: the patrol speed (the agent's 2) plus presuitAdditionalSpeed.
    if (action == "chase" || action == "retreat") {
        EXPECT_FLOAT_EQ(agent().speed, 4);
    }
    EXPECT_EQ(ai().enabled(), c.expectEnabled);
    EXPECT_EQ(agent().enabled(), c.expectEnabled);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(EventTable, Reactions, ::testing::Values(
    //            name                          event               health hit  running retreat  action        stopping
    ReactionCase{"SightGainedChases",           Event::SightGained, 100,   0,   false,  true,    "chase",      2.5f},
    ReactionCase{"SightGainedChasesWhileRunning", Event::SightGained, 100, 0,   true,   true,    "chase",      2.5f},
    ReactionCase{"SightGainedAtPanicFlees",     Event::SightGained, 30,    0,   false,  true,    "flight",     2.5f},
    ReactionCase{"SightGainedAtPanicFleeing",   Event::SightGained, 20,    0,   true,   true,    "",           2.5f},
    ReactionCase{"SightLostPursues",            Event::SightLost,   100,   0,   false,  true,    "pursuit",    0.2f},
    ReactionCase{"SightLostWhileRunning",       Event::SightLost,   100,   0,   true,   true,    "",           1.234f},
    ReactionCase{"NoiseAtPanicLevelInvestigated", Event::Noise,     30,    0,   false,  true,    "investigate", 1.234f},
    ReactionCase{"NoiseBelowPanicIgnored",      Event::Noise,       20,    0,   false,  true,    "",           1.234f},
    ReactionCase{"NoiseWhileRunningIgnored",    Event::Noise,       100,   0,   true,   true,    "",           1.234f},
    ReactionCase{"TouchRetreats",               Event::Touch,       100,   0,   false,  true,    "retreat",    -1},
    ReactionCase{"TouchWhileRetreatingIgnored", Event::Touch,       100,   0,   true,   true,    "",           -1},
    ReactionCase{"TouchWithoutRetreatChases",   Event::Touch,       100,   0,   true,   false,   "chase",      -1},
    ReactionCase{"HitToZeroStops",              Event::Hit,         40,    40,  false,  true,    "stopped",    -1, false},
    ReactionCase{"HitBelowPanicFlees",          Event::Hit,         50,    30,  false,  true,    "flight",     -1},
    ReactionCase{"HitBelowPanicRestartsFlight", Event::Hit,         25,    5,   true,   true,    "flight",     -1},
    ReactionCase{"HitToPanicLevelNothing",      Event::Hit,         50,    20,  false,  true,    "",           -1},
    ReactionCase{"ReportChases",                Event::Report,      100,   0,   false,  true,    "chase",      -1},
    ReactionCase{"ReportWhileRunningIgnored",   Event::Report,      100,   0,   true,   true,    "",           -1},
    // Without a Destructable there is no panic level: sight always chases, noises are walked to.
    ReactionCase{"SightGainedWithoutHealthChases", Event::SightGained, 100, 0, false,  true,    "chase",      2.5f, true, false},
    ReactionCase{"NoiseWithoutHealthInvestigated", Event::Noise,    100,   0,   false,  true,    "investigate", 1.234f, true, false},
    // A noise with no complete path to it sends the monster back to its rounds.
    ReactionCase{"NoiseOutOfReachPatrols",      Event::Noise,       100,   0,   false,  true,    "patrol",     1.234f, true, true, false}),
    [](const ::testing::TestParamInfo<ReactionCase>& info) { return std::string(info.param.name); });
// clang-format on

// Hits of 70 and of 40 + 30 from full health leave exactly the panic level of 30: not below it, so
// the hit starts no flight, but at it, so the sight of the player does.
TEST_F(MonsterTest, HitsToExactlyThePanicLevelAreAtIt) {
    for (std::vector<float> hits : {std::vector<float>{70}, std::vector<float>{40, 30}}) {
        Room room;
        room.waypoints = {{5, 0, 5}, {25, 0, 5}};
        room.player = {15, 0, 2};  // behind the monster
        build(room);
        frames(2);
        for (float hit : hits) health().GetDamage(hit, obj("Player").transform().position());
        EXPECT_EQ(health().HealthAmount(), 30.0f);
        EXPECT_EQ(access().action(), "patrol") << ::testing::PrintToString(story());
        comp<Sensors::VisualSensor>("Monster").OnBecomeVisible().Invoke(player<Sensors::VisualSensorDataProvider>());
        EXPECT_EQ(access().action(), "flight") << ::testing::PrintToString(story());
    }
}

// The level's wiring: a hit on the monster reports the player as its attacker, and the monster
// hunts the player down; hurt below its panic level, it flees instead.
TEST_F(MonsterTest, AHitWiredAsADamageReportStartsAChaseOfTheAttacker) {
    struct Case {
        float hit;
        const char* action;
    } cases[] = {{40, "chase"}, {75, "flight"}};
    for (const Case& c : cases) {
        Room room;
        room.waypoints = {{5, 0, 5}, {25, 0, 5}};
        room.player = {15, 0, 2};  // behind the monster, unseen
        room.destructableFields = R"(, "onDamage": [{"target": "Monster:Sensors.DamageSensor", "operation": "HandleDamage",
            "argument": {"object": "Player"}}])";
        build(room);
        frames(2);
        const size_t before = aiCount();
        health().GetDamage(c.hit, {});
        auto events = story();
        ASSERT_GT(events.size(), before);
        EXPECT_EQ(events[before], "damage report: Player") << ::testing::PrintToString(events);
        EXPECT_EQ(access().action(), c.action) << ::testing::PrintToString(events);
    }
}

TEST_F(MonsterTest, PursuitFollowsTheLivePositionThenGivesUpAnUnreachableTarget) {
    Room room;
    room.player = {15, 0, 2};  // behind the monster: only the event below tells of it
    room.waypoints = {{5, 0, 25}, {25, 0, 25}};
    build(room);
    frames(2);
    comp<Sensors::VisualSensor>("Monster").OnBecomeInvisible().Invoke(player<Sensors::VisualSensorDataProvider>());
    const double lostAt = e().clock().time();
    ASSERT_EQ(access().action(), "pursuit");
    e().destroy(obj("Monster/Eyes"));  // blind from now on, so that the player moving is not seen
    seconds(0.5);
    movePlayer({22, 0, 9});
    frames(1);
    EXPECT_LT(distance(agent().destination(), {22, 0, 9}), 0.05f) << "the pursuit heads for where the player is now";
    movePlayer({15, 0, -20});  // off the floor before the pursuit is over: no complete path
    ASSERT_TRUE(runUntilAction("patrol", 3)) << ::testing::PrintToString(story());
    EXPECT_NEAR(e().clock().time() - lostAt, 2.0, 1.5 / 60) << "presuitEndDelay of pursuit";
    EXPECT_EQ(story().back(), "patrol: Player cannot be reached");
}

}  // namespace
