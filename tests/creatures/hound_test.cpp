// The hell-hound on a real navigation mesh with real physics: the patrol and its waits, the chase
// and the bites, the way back from an attack, hits, the flight and the regeneration, and the cases
// the scene may leave open (no route, no player).
#include "hound_fixture.h"

#include <cmath>

using namespace gloam;
using namespace hound_test;

namespace {

// Drives the hound through small rooms and checks what it did, and when, against the engine's
// clock. Tests build a Room, move the player or send hits, step frames until a state is reached,
// then compare the recorded ai events, animator triggers and log lines. Between them they cover
// the path from Patrolling through Chase to Attack, the turn to Escape and Regenerate at low
// health, and Death, which nothing leaves. A runUntil whose condition returns false just lets that
// much time pass. States and events are seen once a frame, so timings are compared with a
// tolerance of a frame or two of kFrame.
constexpr double kFrame = 1.0 / 60;

// Adds each comparison as 0 or 1, so only Info lines whose whole text is "hit" count. A blocked
// bite writes no such line, which lets tests tell a landed bite from an attempted one.
int hitLines(Engine& e) {
    int n = 0;
    for (auto& l : e.log().lines()) n += l.level == LogLevel::Info && l.text == "hit";
    return n;
}

// ---------------------------------------------------------------- patrol

class HoundPatrol : public HoundTest, public ::testing::WithParamInterface<float> {};

TEST_P(HoundPatrol, AlternatesBetweenTwoWaypointsWaitingAtEach) {
    Room room;
    // Set before build, because the value is written into the scene's JSON and reaches the agent
    // when the room loads.
    room.stoppingDistance = GetParam();
    room.waypoints = {{5, 0, 5}, {25, 0, 5}};
    build(room);
    EXPECT_EQ(complaints(), std::vector<std::string>{});

    std::vector<std::string> goals;
    std::vector<Vec3> leftFrom;
    float midLegSpeed = 0;
    // Cursor into the growing event list. The trace returns all ai events so far each frame, and
    // only those from this index on are new, so the position stored in leftFrom belongs to the
    // frame in which the hound set off.
    size_t seen = 0;
    // Long enough for five departures and no sixth: with stopping distance 0 they fall about 0, 1,
    // 12, 23 and 34 s after the first, with 0.5 about 0, 1, 11.75, 22.5 and 33.25 s.
    while (now() < 36) {
        frames(1);
        auto events = trace.ofType("ai");
        for (; seen < events.size(); ++seen) {
            goals.push_back(events[seen].data["detail"]);
            leftFrom.push_back(houndAt());
        }
        // The half-frame window picks the one frame nearest 6 s. By then the hound is well into
        // its first 20 m leg, neither starting nor braking.
        if (std::abs(now() - 6) < kFrame / 2) midLegSpeed = anim().GetFloat("speed");
    }
    ASSERT_EQ(goals, (std::vector<std::string>{"heading for HP0", "heading for HP1", "heading for HP0", "heading for HP1",
                                               "heading for HP0"}));
    EXPECT_EQ(timesOf("patrol").size(), goals.size()) << "nothing but the patrol happens";
    // Each waypoint is left from where it stands, after the wait: the leg's 20 m at 2 m/s, less
    // the stopping distance inside which the wait already counts, plus 1 s.
    const auto t = timesOf("patrol");
    EXPECT_NEAR(t[1] - t[0], 1.0, 2 * kFrame) << "the hound starts on its first waypoint";
    // Starts at 2 because the first interval is only the wait at HP0. With a stopping distance of
    // 0.5 a leg takes 19.5 / 2 + 1 = 10.75 s.
    for (size_t i = 2; i < t.size(); ++i)
        EXPECT_NEAR(t[i] - t[i - 1], (20 - room.stoppingDistance) / 2 + 1, 2 * kFrame) << "leg " << i;
    // The event at i names the new goal, so the hound leaves the other waypoint: event 2 heads for
    // HP0 and starts from HP1 at x = 25, event 3 the reverse. The 0.05 m bound is far tighter than
    // the 0.5 m stopping distance, so the hound must keep closing in while it waits.
    for (size_t i = 2; i < leftFrom.size(); ++i)
        EXPECT_LT(distance(leftFrom[i], i % 2 ? Vec3{5, 0, 5} : Vec3{25, 0, 5}), 0.05f) << "leg " << i;
    EXPECT_NEAR(midLegSpeed, 2, 1e-3) << "the animator's speed is the agent's";
}

// With the agent's default stopping distance of 0 the hound still counts its arrival.
INSTANTIATE_TEST_SUITE_P(StoppingDistance, HoundPatrol, ::testing::Values(0.0f, 0.5f));

// ---------------------------------------------------------------- chase and attack

TEST_F(HoundTest, ChasesThenBitesAtOnceAndEveryAttackWaitTime) {
    // The default player stands some 30 m from the hound, far outside the 6 m sense radius, so the
    // 30 frames that follow are plain patrol and the chase can only come from the move.
    build(Room{});
    frames(30);
    movePlayer({10.5f, 0, 5});  // inside the 6 m volume, 5.5 m away
    ASSERT_TRUE(runUntilState(State::Chase, 0.1));
    EXPECT_EQ(access().player(), &obj("Player"));
    // The player was placed 5.5 m away, sensed but beyond the 4 m attack reach, so the hound has
    // to run part of the way before this state comes.
    ASSERT_TRUE(runUntilState(State::Attack, 1)) << ::testing::PrintToString(story());
    const double attackAt = now();
    EXPECT_LE(distance(houndAt(), playerAt()), 4.0f);
    EXPECT_NEAR(anim().GetFloat("speed"), 5, 0.5) << "it chased at chaseSpeed";

    // The player stands in the volume throughout: the attack ignores it and bites on.
    runUntil([] { return false; }, 7);
    const auto bites = timesOf("bite", "Player");
    // Seven seconds hold the bites at about 0, 3 and 6 s. The next would fall at about 9 s.
    ASSERT_EQ(bites.size(), 3u) << ::testing::PrintToString(story());
    EXPECT_NEAR(bites[0], attackAt + kFrame, 1e-6) << "the first bite comes in the first attack tick";
    EXPECT_NEAR(bites[1] - bites[0], 3, kFrame + 1e-6);
    EXPECT_NEAR(bites[2] - bites[1], 3, kFrame + 1e-6);
    EXPECT_EQ(hitLines(e()), 3) << "each bite writes \"hit\"";
    EXPECT_EQ(triggers(), (std::vector<std::string>{"bite", "bite", "bite"}));
    EXPECT_EQ(state(), State::Attack);
    EXPECT_TRUE(agent().isStopped());
    EXPECT_NEAR(houndAt().z, 5, 1e-3);
    EXPECT_GT(dot(obj("Hound").transform().forward(), Vec3{1, 0, 0}), 0.999f) << "it faces the player";
}

// What a bite does is scene data: onBite is raised with each bite, after its trigger.
TEST_F(HoundTest, EachBiteRaisesOnBiteForTheSceneToWire) {
    Room room;
    room.houndFields = R"(, "onBite": [{"target": "Jaw", "operation": "Play"}])";
    room.extraObjects = R"(, {"name": "Jaw", "components": [{"type": "SoundEmitter", "clip": {"name": "bite", "length": 0.2}}]})";
    build(room);
    frames(30);
    movePlayer({10.5f, 0, 5});
    ASSERT_TRUE(runUntilState(State::Attack, 2));
    runUntil([] { return false; }, 4);
    const auto bites = timesOf("bite", "Player");
    std::vector<double> sounds;
    for (auto& ev : trace.ofType("sound"))
        if (ev.data["object"] == "Jaw") sounds.push_back(ev.t);
    // In 4 s there is the bite on the first attack tick and one 3 s later.
    ASSERT_EQ(bites.size(), 2u);
    // Compared exactly, not with a tolerance: the sound must start in the same frame as its bite
    // and so carry the same clock time.
    EXPECT_EQ(sounds, bites);
    EXPECT_EQ(complaints(), std::vector<std::string>{});
}

TEST_F(HoundTest, NoBiteThroughADoorShutBetween) {
    Room room;
    // The door is parked at z = -50, away from the room, so that the hound can sense, chase and
    // reach the player unhindered before it is shut.
    room.extraObjects = R"(, {"name": "Door", "position": [0, 1.5, -50],
        "components": [{"type": "Collider", "size": [0.1, 3, 4]}]})";
    build(room);
    movePlayer({10.5f, 0, 5});
    ASSERT_TRUE(runUntilState(State::Attack, 1.5));
    const Vec3 mid = (houndAt() + playerAt()) * 0.5f;
    obj("Door").transform().setPosition({mid.x, 1.5f, mid.z});  // shut between the two
    runUntil([] { return false; }, 3.5);
    EXPECT_TRUE(timesOf("bite", "Player").empty()) << ::testing::PrintToString(story());
    // A blocked try uses up the attack wait time just as a landed bite does. In 3.5 s there are
    // tries at about 0 and 3 s, and none on the frames between.
    EXPECT_EQ(timesOf("bite", "blocked: Player behind Door").size(), 2u) << "at once and one attack wait time later";
    EXPECT_EQ(hitLines(e()), 0);
}

TEST_F(HoundTest, OutOfRangeTimeAddsUpOverTheAttack) {
    build(Room{});
    movePlayer({10.5f, 0, 5});
    ASSERT_TRUE(runUntilState(State::Attack, 1.5));
    // The hound stands still while it attacks, so offsets from this point stay true distances for
    // the rest of the test: 7 m is out of reach, 3 m within.
    const Vec3 at = houndAt();
    movePlayer(at + Vec3{7, 0, 0});  // out of reach for 0.6 s
    runUntil([] { return false; }, 0.6);
    movePlayer(at + Vec3{3, 0, 0});  // back within reach for a while: nothing is reset
    runUntil([] { return false; }, 2);
    // Two seconds within reach must neither add to the out-of-range time, which would already have
    // ended the attack, nor clear it.
    EXPECT_EQ(state(), State::Attack);
    movePlayer(at + Vec3{7, 0, 0});
    const double out = now();
    ASSERT_TRUE(runUntilState(State::Chase, 1));
    // The limit is 1 s in total. Had the return cleared the first 0.6 s, this would take a full
    // second instead of 0.4.
    EXPECT_NEAR(now() - out, 0.4, 2 * kFrame) << "0.6 s + 0.4 s of summed out-of-range time";
}

TEST_F(HoundTest, ChaseMeasuresThePathAttackTheStraightLine) {
    // The wall is 12 m long and centred on z = 10, so it spans z from 4 to 16 and the hound must
    // go round an end. The player at x = 9.8 is already within the 4 m reach in a straight line,
    // so an attack at once would show the chase measuring the wrong distance.
    Room room;
    room.hound = {6, 0, 10};
    room.waypoints = {{6, 0, 10}};
    // A wall between them: 3.8 m apart in a straight line, some 13 m along the mesh.
    room.extraObjects = R"(, {"name": "Wall", "position": [8, 1.5, 10], "components": [
      {"type": "Collider", "size": [0.4, 3, 12]}, {"type": "NavMeshSource", "surface": "obstacle"}]})";
    build(room);
    movePlayer({9.8f, 0, 10});
    ASSERT_TRUE(runUntilState(State::Chase, 0.1));
    const double chaseAt = now();
    ASSERT_TRUE(runUntilState(State::Attack, 5)) << ::testing::PrintToString(story());
    // About 13 m of path less the 4 m reach leaves 9 m, or 1.8 s at 5 m/s.
    EXPECT_GT(now() - chaseAt, 1.5) << "it ran around the wall first";
    EXPECT_LE(agent().remainingDistance(), 4.0f);
    EXPECT_GT(houndAt().x, 8.0f) << "on the player's side of the wall";
    // The attack measures the straight line: the player 3.8 m away is in reach, so it bites.
    frames(1);
    EXPECT_EQ(timesOf("bite").size(), 1u);
}

// ---------------------------------------------------------------- hits

struct HitCase {
    const char* name;
    // Sent one after another with no frame between them, so a later hit meets the state the
    // earlier one left.
    std::vector<int> hits;
    // Health is not clamped: a hit of 150 on 100 leaves -50. A hit on a dead hound takes nothing
    // more, so 100 then 10 leaves 0.
    float health;
    State state;
    // A lethal hit fires GetHit and then death. A further hit on the dead hound fires death alone,
    // which is why that case lists death twice.
    std::vector<std::string> triggers;
};

// Found by GoogleTest through argument-dependent lookup, so a failing case is printed by its name
// and not as raw bytes.
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.name; }

class HoundHit : public HoundTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HoundHit, HealthStateAndAnimation) {
    const HitCase& c = GetParam();
    build(Room{});
    frames(10);
    const Vec3 before = houndAt();
    for (int h : c.hits) hit(h);
    // Checked before any frame runs: damage, the new state and the triggers must all take effect
    // inside the GetDamage message itself.
    EXPECT_FLOAT_EQ(hound().Health, c.health);
    EXPECT_EQ(state(), c.state) << "straight after the hits";
    EXPECT_EQ(triggers(), c.triggers);
    EXPECT_EQ(timesOf("hurt").size(), c.hits.size());
    // The player is still far outside the trigger sphere here, so the hit itself has to make the
    // hound look for it.
    EXPECT_EQ(access().player(), &obj("Player")) << "found by its tag";

    runUntil([] { return false; }, 1);
    const bool dead = c.state == State::Death;
    // Death removes the hound's trigger collider, so it can no longer sense the player. A hound
    // that survives must keep it.
    EXPECT_EQ(obj("Hound").getComponent<Collider>() == nullptr, dead);
    if (dead) {
        EXPECT_EQ(state(), State::Death);
        EXPECT_TRUE(agent().isStopped()) << "a lethal hit leaves the agent stopped";
        EXPECT_LT(distance(houndAt(), before), 1e-4f);
        EXPECT_FLOAT_EQ(anim().GetFloat("speed"), 0);
    } else {
        EXPECT_FALSE(agent().isStopped());
        // At 5 m/s a second covers about 5 m. The bound of 3 leaves room for speeding up and
        // turning.
        EXPECT_GT(distance(houndAt(), before), 3.0f) << "it ran";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hits, HoundHit,
    ::testing::Values(HitCase{"LightHitChases", {30}, 70, State::Chase, {"GetHit"}},
                      HitCase{"HitToTheEscapeLevelFlees", {75}, 25, State::Escape, {"GetHit"}},
                      HitCase{"HitOf80Flees", {80}, 20, State::Escape, {"GetHit"}},
                      HitCase{"HitToExactlyZeroKills", {100}, 0, State::Death, {"GetHit", "death"}},
                      HitCase{"Overkill", {150}, -50, State::Death, {"GetHit", "death"}},
                      HitCase{"HitOnADeadHound", {100, 10}, 0, State::Death, {"GetHit", "death", "death"}}),
    [](const auto& info) { return info.param.name; });

TEST_F(HoundTest, ADeadHoundStaysDeadThoughASecondColliderFeelsThePlayer) {
    // Death takes away just one collider. The second sphere goes on reporting the player, so this
    // checks that the state itself refuses to leave Death and does not rely on the trigger being
    // gone.
    Room room;
    room.extraColliders = R"(, {"type": "Collider", "shape": "sphere", "radius": 6, "isTrigger": true})";
    build(room);
    hit(100);
    const Vec3 at = houndAt();
    movePlayer(at + Vec3{3, 0, 0});
    runUntil([] { return false; }, 2);
    EXPECT_EQ(state(), State::Death);
    EXPECT_NE(obj("Hound").getComponent<Collider>(), nullptr) << "only the first collider goes";
    EXPECT_LT(distance(houndAt(), at), 1e-4f);
}

// ---------------------------------------------------------------- flight and regeneration

TEST_F(HoundTest, FleesTenMetresFromThePlayerRegeneratesAndPatrols) {
    Room room;
    room.hound = {12, 0, 15};
    room.waypoints = {{12, 0, 15}};
    room.houndFields = R"(, "Health": 25)";
    build(room);
    // Switched off on purpose beforehand, so that finding it on again proves the flight sets it.
    agent().updateRotation = false;
    movePlayer({17, 0, 15});
    ASSERT_TRUE(runUntilState(State::Escape, 1)) << "at the escape level it flees" << ::testing::PrintToString(story());
    frames(1);
    EXPECT_TRUE(agent().updateRotation) << "it turns along its flight";
    EXPECT_NEAR(agent().speed, 5, 1e-6);
    ASSERT_TRUE(runUntilState(State::Regenerate, 3)) << ::testing::PrintToString(story());
    const double regenAt = now();
    // The player is at x = 17 and the flight leads straight away from it along x, so ten metres
    // from the player is x = 7. That is outside the 6 m sense radius, so the regeneration below
    // runs undisturbed.
    EXPECT_LT(distance(houndAt(), {7, 0, 15}), room.stoppingDistance + 0.01f);

    ASSERT_TRUE(runUntilState(State::Patrolling, 30));
    EXPECT_NEAR(now() - regenAt, 25, kFrame + 1e-3) << "25 to 100 at 3 per second";
    EXPECT_GE(hound().Health, 100);
    // Health may pass 100 by at most one frame's gain, 3 / 60 = 0.05, since the check follows each
    // step.
    EXPECT_LT(hound().Health, 100 + 3 * kFrame + 1e-3);
    EXPECT_EQ(story().back(), "patrol: heading for HP0");
}

struct ReturnCase {
    const char* name;
    double regenerateFor;  // seconds of regeneration before the player comes back
    std::string action;
};

void PrintTo(const ReturnCase& c, std::ostream* os) { *os << c.name; }

class HoundReturn : public HoundTest, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(HoundReturn, ThePlayerInTheVolumeReDecidesWhileItRegenerates) {
    Room room;
    room.hound = {12, 0, 15};
    // Starts below the escape level of 25 and gains 3 per second: after 0.5 s it is at about 21.5
    // and flees again, after 3 s at about 29 and gives chase.
    room.houndFields = R"(, "Health": 20)";
    build(room);
    movePlayer({17, 0, 15});
    ASSERT_TRUE(runUntilState(State::Regenerate, 3));
    runUntil([] { return false; }, GetParam().regenerateFor);
    // Marks the end of the story so far. The entry at this index is then the first decision after
    // the player's return, and the text before its colon is the action.
    const size_t before = story().size();
    movePlayer(houndAt() + Vec3{3, 0, 0});
    ASSERT_TRUE(runUntil([&] { return story().size() > before; }, 0.2));
    EXPECT_EQ(story()[before].substr(0, story()[before].find(':')), GetParam().action) << "health " << hound().Health;
}

INSTANTIATE_TEST_SUITE_P(Health, HoundReturn,
                         ::testing::Values(ReturnCase{"StillWeakFleesAgain", 0.5, "escape"},
                                           ReturnCase{"AboveTheEscapeLevelChases", 3, "chase"}),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- what the scene leaves open

TEST_F(HoundTest, WithoutARouteItStandsGuard) {
    Room room;
    room.waypoints = {};
    build(room);
    EXPECT_EQ(complaints(),
              std::vector<std::string>{"Hound:Infernal_Dog_AI: patrolWayPoints is empty; the hound stands guard where it is"});
    runUntil([] { return false; }, 3);
    EXPECT_EQ(state(), State::Patrolling);
    EXPECT_LT(distance(houndAt(), room.hound), 1e-4f);
    EXPECT_EQ(story(), std::vector<std::string>{"patrol: no route: standing guard"});
}

TEST_F(HoundTest, HitWithNoPlayerInTheSceneGoesBackToItsRound) {
    Room room;
    room.withPlayer = false;
    room.waypoints = {{5, 0, 5}, {25, 0, 5}};
    build(room);
    frames(10);
    hit(30);
    // The hit sets Chase whether or not a player was found. The next tick finds nobody to chase
    // and returns to the patrol, with the damage kept.
    EXPECT_EQ(state(), State::Chase);
    frames(1);
    EXPECT_EQ(state(), State::Patrolling);
    EXPECT_FLOAT_EQ(hound().Health, 70);
    EXPECT_EQ(complaints(), std::vector<std::string>{});
}

TEST_F(HoundTest, ThePlayerDestroyedMidChaseEndsTheChase) {
    build(Room{});
    movePlayer({10.5f, 0, 5});
    ASSERT_TRUE(runUntilState(State::Chase, 0.1));
    // Destroyed while the hound is chasing it, so the next chase tick has to notice that its
    // target no longer exists.
    e().destroy(obj("Player"));
    frames(1);
    EXPECT_EQ(state(), State::Patrolling);
    EXPECT_EQ(story().back(), "patrol: heading for HP0");
    EXPECT_EQ(complaints(), std::vector<std::string>{});
}

TEST_F(HoundTest, AWaypointThatIsGoneIsPassedOver) {
    Room room;
    room.waypoints = {{5, 0, 5}, {15, 0, 5}, {25, 0, 5}};
    build(room);
    e().destroy(obj("HP1"));
    // Enough for the 1 s wait at HP0 and the step past HP1, but too short for the 20 m walk to
    // HP2, so no further departure follows.
    runUntil([] { return false; }, 4);
    EXPECT_EQ(story(), (std::vector<std::string>{"patrol: heading for HP0", "patrol: heading for a waypoint that is gone",
                                                 "patrol: heading for HP2"}));
    EXPECT_EQ(complaints(), std::vector<std::string>{});
}

}  // namespace
