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
};

std::ostream& operator<<(std::ostream& o, const ReactionCase& c) { return o << c.name; }

class Reactions : public MonsterTest, public ::testing::WithParamInterface<ReactionCase> {};

TEST_P(Reactions, FollowTheEventTable) {
    const ReactionCase& c = GetParam();
    Room room;
    room.waypoints = {{5, 0, 5}, {25, 0, 5}};
    room.player = {15, 0, 2};  // reachable, behind the monster: no sensor reports it by itself
    room.monsterFields = std::string(R"(, "retreatAfterHit": )") + (c.retreatAfterHit ? "true" : "false");
    // Set as a percentage of 100 in scene data, so that 30 is exactly the panic level.
    room.destructableFields = fmt::format(R"(, "currentHealthPercent": {})", c.healthBefore);
    build(room);
    frames(2);
    access().runningAway() = c.runningAway;
    agent().stoppingDistance = 1.234f;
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
    ReactionCase{"ReportWhileRunningIgnored",   Event::Report,      100,   0,   true,   true,    "",           -1}),
    [](const ::testing::TestParamInfo<ReactionCase>& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
