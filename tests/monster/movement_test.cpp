// MonsterAI's movement actions on a real navigation mesh: waypoint orders, the patrol, the walks.
#include "monster_fixture.h"

#include <set>

using namespace gloam;
using namespace monster_test;
using Movement = AI::MonsterAI::WaypointMovementType;

namespace {

const Vec3 kFar{200, 0, 200};  // a player nobody perceives

struct OrderCase {
    const char* name;
    Movement type;
    int waypoints;
    bool local;  // the monster's own route, else the class-wide registry
    std::vector<int> expected;
};
std::ostream& operator<<(std::ostream& o, const OrderCase& c) { return o << c.name; }

class WaypointOrder : public MonsterTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(WaypointOrder, StepsThroughTheRoute) {
    const OrderCase& c = GetParam();
    Room room;
    room.player = kFar;
    std::string route;
    for (int i = 0; i < c.waypoints; ++i) {
        room.waypoints.push_back({2.0f + 3 * i, 0, 28});
        route += fmt::format(R"({}"W{}")", i ? ", " : "", i);
    }
    if (!c.local) room.waypoints.push_back({2, 0, 2});  // the registry then has one more than asked...
    room.monsterFields = c.local ? R"(, "localWaypoints": [)" + route + "]" : "";
    build(room);
    if (!c.local) e().destroy(obj("W" + std::to_string(c.waypoints)));  // ...and loses it again
    access().movementType() = c.type;
    access().currentWaypoint() = 0;
    std::vector<int> got;
    for (size_t i = 0; i < c.expected.size(); ++i) {
        Ref<AI::Waypoint> w = access().next();
        got.push_back(w ? std::stoi(w->object().name().substr(1)) : -1);
    }
    EXPECT_EQ(got, c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Orders, WaypointOrder, ::testing::Values(
    OrderCase{"CircularLocal",     Movement::Circular, 3, true,  {1, 2, 0, 1, 2, 0}},
    OrderCase{"CircularRegistry",  Movement::Circular, 3, false, {1, 2, 0, 1, 2, 0}},
    OrderCase{"PingPongTwo",       Movement::PingPong, 2, true,  {1, 0, 1, 0, 1}},
    OrderCase{"PingPongFour",      Movement::PingPong, 4, true,  {1, 2, 3, 2, 1, 0, 1, 2, 3, 2}},
    OrderCase{"PingPongFourRegistry", Movement::PingPong, 4, false, {1, 2, 3, 2, 1, 0, 1}},
    // One waypoint: the monster keeps to it instead of asking for indexes the route lacks.
    OrderCase{"PingPongOneLocal",  Movement::PingPong, 1, true,  {0, 0, 0, 0}},
    OrderCase{"PingPongOneRegistry", Movement::PingPong, 1, false, {0, 0, 0}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(MonsterTest, DestroyedLocalWaypointDropsOutBeforeTheNextChoice) {
    Room room;
    room.player = kFar;
    room.waypoints = {{2, 0, 28}, {5, 0, 28}, {8, 0, 28}, {11, 0, 28}};
    room.monsterFields = R"(, "movementType": 1, "localWaypoints": ["W0", "W1", "W2", "W3"])";
    build(room);
    access().currentWaypoint() = 0;  // the patrol made its first choice at activation
    EXPECT_EQ(access().next()->object().name(), "W1");
    e().destroy(obj("W2"));
    EXPECT_EQ(access().next()->object().name(), "W3");  // index 2 is now W3
    EXPECT_EQ(access().next()->object().name(), "W0");
    EXPECT_EQ(access().localWaypoints().size(), 3u);
}

TEST_F(MonsterTest, PingPongRouteThatShrankTurnsBackInsideIt) {
    Room room;
    room.player = kFar;
    room.waypoints = {{2, 0, 28}, {5, 0, 28}, {8, 0, 28}, {11, 0, 28}, {14, 0, 28}};
    room.monsterFields = R"(, "movementType": 2, "localWaypoints": ["W0", "W1", "W2", "W3", "W4"])";
    build(room);
    access().currentWaypoint() = 4;
    for (const char* n : {"W2", "W3", "W4"}) e().destroy(obj(n));
    Ref<AI::Waypoint> w = access().next();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->object().name(), "W0");
}

TEST_F(MonsterTest, CalmCircularPatrolVisitsTheWaypointsInOrder) {
    Room room;
    room.player = kFar;
    room.waypoints = {{5, 0, 5}, {25, 0, 5}, {25, 0, 25}};
    room.monsterFields = R"(, "movementType": 1)";
    build(room);
    std::vector<std::string> visited;
    runUntil(
        [&] {
            for (int i = 0; i < 3; ++i) {
                std::string n = "W" + std::to_string(i);
                if (distance(monsterAt(), obj(n).transform().position()) <= 1.05f && (visited.empty() || visited.back() != n))
                    visited.push_back(n);
            }
            return visited.size() >= 4;
        },
        60);
    EXPECT_EQ(visited, (std::vector<std::string>{"W1", "W2", "W0", "W1"}));
    EXPECT_FLOAT_EQ(agent().speed, 2);  // the calm patrol walks at the agent's own speed
}

TEST_F(MonsterTest, WithoutWaypointsTheCalmPatrolIdlesYetAttacksWhatItSees) {
    Room room;
    room.player = kFar;
    build(room);
    const Vec3 start = monsterAt();
    seconds(2);
    EXPECT_LT(distance(monsterAt(), start), 0.01f);
    EXPECT_EQ(access().action(), "patrol");
    movePlayer({15, 0, 12});  // into the sight volume, nothing in between
    ASSERT_TRUE(runUntilAction("chase", 1)) << ::testing::PrintToString(story());
    EXPECT_EQ(story()[1], "sight gained: Player");
}

TEST_F(MonsterTest, PatrolThatListsThePlayerAsSeenChasesUnlessRunningAway) {
    Room room;
    room.player = kFar;
    room.destructableFields = R"(, "currentHealthPercent": 20)";  // no waypoints: it stands and looks
    build(room);
    frames(3);
    // Badly hurt and running away, the monster lets sight change nothing but its stopping
    // distance; the sensor still lists the player as seen.
    access().runningAway() = true;
    movePlayer({15, 0, 12});
    frames(3);
    ASSERT_EQ(comp<Sensors::VisualSensor>("Monster").VisibleCount(), 1);
    EXPECT_EQ(access().action(), "patrol");  // running away: the patrol starts no chase
    access().runningAway() = false;
    ASSERT_TRUE(runUntilAction("chase", 0.1)) << ::testing::PrintToString(story());
}

TEST_F(MonsterTest, WalksEndAtOnceWhenUnreachableAndAfterTheirTimeLimit) {
    Room room;
    room.player = kFar;
    room.monsterFields = R"(, "maxPatroolDelay": 0.1)";
    build(room);
    frames(1);
    int ended = 0;
    const Vec3 before = monsterAt();
    access().startAction(access().patrool(0, [&] { ++ended; }, true, false), "test");
    EXPECT_EQ(ended, 1) << "a patrol of no time ends at once";
    frames(10);
    EXPECT_LT(distance(monsterAt(), before), 0.01f);

    int reached = 0;
    access().startAction(access().moveToPoint({15, 0, 80}, 1, [&] { ++reached; }, 0), "test");
    EXPECT_EQ(reached, 1) << "an unreachable point ends the walk at once, with its callback";

    const double start = e().clock().time();
    double endedAt = -1;
    access().startAction(access().moveToPoint({15, 0, 28}, 1, [&] { endedAt = e().clock().time(); }, 0.5f), "test");
    ASSERT_TRUE(runUntil([&] { return endedAt >= 0; }, 2));
    EXPECT_NEAR(endedAt - start, 0.5, 1.5 / 60);
    EXPECT_GT(distance(monsterAt(), {15, 0, 28}), 10);

}

TEST_F(MonsterTest, SwayStepsToTheMonstersRightOrNotAtAll) {
    struct Case {
        const char* what;
        std::function<float()> sway;
        float sideways;  // expected sign of the drift along +X while walking along +Z
    };
    const Case cases[] = {
        {"no sway", nullptr, 0},
        {"a steady sway to the right", [] { return 1.0f; }, 1},
        {"a steady sway to the left", [] { return -1.0f; }, -1},
    };
    for (const Case& c : cases) {
        SetUp();
        Room room;
        room.player = kFar;
        build(room);
        frames(1);
        access().startAction(access().moveToPointSwaying({15, 0, 25}, c.sway, 1.0f), "test");
        seconds(1);
        const float drift = monsterAt().x - 15;
        if (c.sideways == 0) EXPECT_NEAR(drift, 0, 0.01f) << c.what;
        else EXPECT_GT(drift * c.sideways, 0.3f) << c.what;  // about 1 m/s for a second, less the agent's steering back
        EXPECT_GT(monsterAt().z, 5.5f) << c.what << ": the walk goes on along its path";
    }
}

TEST_F(MonsterTest, SwaySpeedsAreCappedByTheRemainingPathAndTheVariations) {
    // sin(t + r) x min(k x remaining, cap): sampled over more than a full turn of the sine.
    struct Case {
        Vec3 to;      // the agent's destination, straight ahead: remaining = distance
        bool pursuit;
        float peak;   // the largest sway speed the formula can give
    };
    const Case cases[] = {
        {{15, 0, 25}, false, 1},    // 20 m: patrol 0.1 x 20 = 2, capped at patroolingVariation 1
        {{15, 0, 9}, false, 0.4f},  // 4 m: 0.1 x 4
        {{15, 0, 25}, true, 4},     // pursuit 0.5 x 20 = 10, capped at pursuitVariation 4
        {{15, 0, 9}, true, 2},      // 0.5 x 4
    };
    for (const Case& c : cases) {
        SetUp();
        Room room;
        room.player = kFar;
        build(room);
        frames(1);
        access().startAction(gloam::Sequence(), "test");  // no patrol walking meanwhile
        ASSERT_TRUE(agent().setDestination(c.to));
        agent().halt();  // it keeps its path, so the remaining distance holds
        auto sway = c.pursuit ? access().pursuitSway() : access().patrolSway();
        float peak = 0;
        for (int i = 0; i < 8 * 60; ++i) {
            peak = std::max(peak, std::fabs(sway()));
            frames(1);
        }
        EXPECT_NEAR(peak, c.peak, 0.02f * c.peak) << c.to.z << (c.pursuit ? " pursuit" : " patrol");
    }
}

TEST_F(MonsterTest, SearchIsTwoOrThreeShortMovesByDefault) {
    // Each move: a pause of 0.1 s (the room's patrol delays), then 0.5 s toward a far waypoint
    // that a slow monster never reaches, then a frame: about 0.62 s.
    Room room;
    room.player = kFar;
    room.agentSpeed = 0.5f;
    room.waypoints = {{2, 0, 28}, {28, 0, 28}};
    build(room);
    frames(1);
    std::set<int> moves;
    for (int i = 0; i < 12; ++i) {
        bool ended = false;
        const double start = e().clock().time();
        access().startAction(access().moveAround([&] { ended = true; }), "search");
        ASSERT_TRUE(runUntil([&] { return ended; }, 5));
        const double length = e().clock().time() - start;
        const double move = 0.6 + 1.0 / 60;
        const int n = int(std::lround(length / move));
        EXPECT_NEAR(length, n * move, 0.03) << "a search of " << length << " s";
        moves.insert(n);
    }
    EXPECT_EQ(moves, (std::set<int>{2, 3}));
}

TEST_F(MonsterTest, ChaseOfAVanishedTargetEndsWithoutItsCallback) {
    Room room;
    room.player = {15, 0, 25};
    build(room);
    frames(1);
    Ref<Sensors::SensorDataProvider> target = player<Sensors::VisualSensorDataProvider>();
    e().destroy(obj("Player"));
    int reached = 0;
    access().startAction(access().moveToTarget(target, [&] { ++reached; }), "chase");
    frames(30);
    EXPECT_EQ(reached, 0);
    EXPECT_EQ(access().action(), "idle");
    EXPECT_EQ(story().back(), "idle: the target is gone");
}

TEST_F(MonsterTest, FullLookAroundTurnsAbout190DegreesInOneSecondBesideTheAction) {
    Room room;
    room.player = kFar;
    build(room);
    frames(1);
    agent().updateRotation = false;
    const Quat before = obj("Monster").transform().rotation();
    int ended = 0;
    access().fullLookAround([&] { ++ended; });
    EXPECT_EQ(access().action(), "patrol");  // the current action goes on
    seconds(1.1);
    EXPECT_EQ(ended, 1);
    // 190 degrees either way reads as a 170 degree difference (0 only for the rare middle draw).
    EXPECT_NEAR(angleBetween(before, obj("Monster").transform().rotation()), 170, 4);
}

}  // namespace

namespace {

// Scene data the monster cannot walk by is named when it starts; a route type out of range falls
// back to random waypoints rather than leaving the patrol with none to choose.
TEST_F(MonsterTest, SceneDataItCannotWalkByIsNamedWhenItStarts) {
    Room room;
    room.player = kFar;
    room.waypoints = {{5, 0, 5}, {25, 0, 25}};
    room.monsterFields = R"(, "movementType": 7)";
    load(room.json());
    EXPECT_TRUE(logged(LogLevel::Warning, "Monster:AI.MonsterAI: movementType 7 is not 0 (random), 1 (circular) or 2 (ping-pong); "
                                          "it walks at random"))
        << logText();
    EXPECT_EQ(access().movementType(), Movement::Random);
    EXPECT_TRUE(runUntil([&] { return distance(monsterAt(), obj("W0").transform().position()) <= 1.05f ||
                                      distance(monsterAt(), obj("W1").transform().position()) <= 1.05f; },
                         30))
        << "it patrols";

    room.monsterFields.clear();
    std::string noAgent = room.json();
    const std::string agentJson = R"({"type": "NavAgent", "speed": 2},)";
    ASSERT_NE(noAgent.find(agentJson), std::string::npos);
    noAgent.erase(noAgent.find(agentJson), agentJson.size());
    e().log().clear();
    load(noAgent);
    EXPECT_TRUE(logged(LogLevel::Warning, "Monster:AI.MonsterAI: no NavAgent on the monster's object; it stands where it is"))
        << logText();
    seconds(2);
    EXPECT_LT(distance(monsterAt(), room.monster), 0.01f);
}

}  // namespace
