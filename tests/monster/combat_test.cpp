// MonsterAI's combat and escape on a real scene with real sensors: the strike's timing, the
// retreat and the return to post, the flight to the farthest waypoint, listener hygiene and the
// targets that vanish.
#include "monster_fixture.h"

using namespace gloam;
using namespace monster_test;

namespace {

// The player 2 m in front of the monster, in plain sight: the first sweep starts a chase.
Room closeQuarters() {
    Room room;
    room.monster = {15, 0, 5};
    room.player = {15, 0, 7};
    // Both waypoints lie 20 m further along +Z, the way the monster faces, so a patrol has
    // somewhere to walk besides the player's corner.
    room.waypoints = {{5, 0, 25}, {25, 0, 25}};
    return room;
}

TEST_F(MonsterTest, StrikeTimingWithoutRetreat) {
    Room room = closeQuarters();
    // With the retreat off a strike is followed by a wait beside the player, which lets the same
    // target be struck twice in a few seconds.
    room.monsterFields = R"(, "retreatAfterHit": false)";
    build(room);
    // Between strikes the resumed agent walks on to the player's feet; without skin the touch
    // that would start a chase of its own stays out of the timing.
    e().destroy(obj("Monster/Skin"));
    std::vector<double> hits;
    access().onHit().AddListener([&] { hits.push_back(e().clock().time()); }, this);

    ASSERT_TRUE(runUntilAction("strike", 3)) << ::testing::PrintToString(story());
    const double t0 = e().clock().time();
    // Fatal rather than an expectation, because the next line reads hits[0].
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_DOUBLE_EQ(hits[0], t0) << "onHit is raised as the strike begins";
    EXPECT_LE(distance(monsterAt(), obj("Player").transform().position()), 1.0f);
    EXPECT_TRUE(agent().isStopped()) << "the strike halts the agent";
    EXPECT_FALSE(access().canAttack());

    auto& receiver = *player<PlayerDamageReceiver>();
    EXPECT_FLOAT_EQ(receiver.health, 100);
    ASSERT_TRUE(runUntil([&] { return receiver.health < 100; }, 1));
    // The clock moves in whole frames of 1/60 s, so the damage may land a frame late. The
    // tolerance of 1.5 / 60 = 0.025 s admits that one frame but not two.
    EXPECT_NEAR(e().clock().time() - t0, 0.2, 1.5 / 60) << "the damage follows after damageDelay";
    EXPECT_FLOAT_EQ(receiver.health, 90);
    EXPECT_EQ(receiver.lastDamage().source, Ref<TransformNode>(obj("Monster").transform()));
    EXPECT_EQ(receiver.lastDamage().originatingSource, Ref<TransformNode>(obj("Monster").transform()));
    EXPECT_EQ(receiver.lastDamage().kind, DamageKind::Unknown);

    ASSERT_TRUE(runUntilAction("wait", 2));
    // 0.2 s until the damage plus a pause of 1 s, during which the agent stays halted.
    EXPECT_NEAR(e().clock().time() - t0, 0.2 + 1.0, 1.5 / 60) << "moving again after the delay and the pause";
    EXPECT_FALSE(agent().isStopped());

    ASSERT_TRUE(runUntil([&] { return hits.size() == 2; }, 4)) << ::testing::PrintToString(story());
    // Expected 3.2 s after the first strike. The extra frame of tolerance covers the further
    // hand-overs, from wait to chase and from chase to strike, each of which can cost part of a
    // frame.
    EXPECT_NEAR(hits[1] - t0, 1.2 + 2.0, 2.5 / 60) << "the wait of minimumAttackDelay, then the next chase strikes";
    // "sight gained" stands here once: the second chase grows out of the wait, not out of a new
    // sighting.
    EXPECT_EQ(story(true), (std::vector<std::string>{"patrol", "sight gained", "chase", "strike", "wait", "chase",
                                                     "strike"}));
}

// onChase is raised as each chase begins, before its strike: the scene's sting.
TEST_F(MonsterTest, EachChaseRaisesOnChaseBeforeItsStrike) {
    Room room = closeQuarters();
    room.monsterFields = R"(, "retreatAfterHit": false)";
    build(room);
    e().destroy(obj("Monster/Skin"));
    std::vector<std::string> order;
    // The listener stores the action current at the moment of the signal, so each entry shows what
    // the chase replaces.
    access().onChase().AddListener([&] { order.push_back("chase " + access().action()); }, this);
    access().onHit().AddListener([&] { order.push_back("hit"); }, this);
    // Four entries make two full rounds. The second strike comes about 3.2 s after the first, so 6
    // s leaves time to spare.
    ASSERT_TRUE(runUntil([&] { return order.size() >= 4; }, 6)) << ::testing::PrintToString(story());
    // Raised as the chase starts, while the action before it is still current.
    EXPECT_EQ(order, (std::vector<std::string>{"chase patrol", "hit", "chase wait", "hit"}));
}

TEST_F(MonsterTest, StrikeWithTheDefaultDamageIsHarmless) {
    Room room = closeQuarters();
    // The room's JSON already has "damage": 10 ahead of these fields, so the key occurs twice and
    // the test relies on the later value being the one that counts.
    room.monsterFields = R"(, "damage": 0)";
    build(room);
    ASSERT_TRUE(runUntilAction("strike", 3));
    // Longer than the 0.2 s damage delay, so the blow has landed by the time health is read.
    seconds(0.5);
    EXPECT_FLOAT_EQ(player<PlayerDamageReceiver>()->health, 100);
    auto damage = trace.ofType("damage");
    ASSERT_EQ(damage.size(), 1u);  // the hurt is made (and traced) with amount 0
    EXPECT_EQ(damage[0].data["amount"], 0);
}

// The stranger carries a provider for the damage sensor and nothing to take damage with. The
// monster must go through chase, strike and retreat as usual, with onHit raised once and no damage
// event traced.
TEST_F(MonsterTest, TargetWithoutADamageReceiverIsStruckHarmlessly) {
    Room room;
    room.player = {200, 0, 200};
    room.waypoints = {{5, 0, 25}, {25, 0, 25}};
    // Placed 2 m behind the monster, outside the sight box that starts at its own position, so the
    // report below is what makes it a target.
    room.extraObjects = R"(, {"name": "Stranger", "position": [15, 0, 3],
        "components": [{"type": "Sensors.DamageSensorDataProvider"}]})";
    build(room);
    frames(2);
    int hits = 0;
    access().onHit().AddListener([&] { ++hits; }, this);
    // Hands the attacker to the sensor directly; no health is lost, so the story shows "damage
    // report" and no hit.
    comp<Sensors::DamageSensor>("Monster").HandleDamage(obj("Stranger").getComponent<Sensors::DamageSensorDataProvider>());
    ASSERT_TRUE(runUntilAction("retreat", 3)) << ::testing::PrintToString(story());
    EXPECT_EQ(hits, 1);
    EXPECT_TRUE(trace.ofType("damage").empty());
    EXPECT_EQ(story(true), (std::vector<std::string>{"patrol", "damage report", "chase", "strike", "retreat"}));
}

// Reach is tested again when the damage delay ends, not just when the strike starts.
TEST_F(MonsterTest, StrikeMissesATargetThatSteppedOutOfReach) {
    Room room = closeQuarters();
    room.monsterFields = R"(, "retreatAfterHit": false)";
    build(room);
    ASSERT_TRUE(runUntilAction("strike", 3));
    movePlayer({15, 0, 10});  // gone before the damage delay is over
    // Counted before time runs on, so index n is the first event after the player's jump.
    const size_t n = aiCount();
    seconds(0.25);
    auto events = story();
    ASSERT_GE(events.size(), n + 2);
    EXPECT_EQ(events[n], "strike: missed: Player out of reach") << ::testing::PrintToString(events);
    // The wait shows up within 0.25 s of the strike, so a miss does not sit through the 1 s pause
    // that follows a landed blow.
    EXPECT_EQ(events[n + 1], "wait: Player");
    EXPECT_FLOAT_EQ(player<PlayerDamageReceiver>()->health, 100);
    EXPECT_EQ(access().action(), "wait");
    EXPECT_FALSE(agent().isStopped());
}

TEST_F(MonsterTest, AStrikeThroughADoorShutDuringTheSwingDoesNotLand) {
    Room room = closeQuarters();
    room.monsterFields = R"(, "retreatAfterHit": false)";
    // The door starts far outside the room, where it affects neither the sight nor the approach,
    // and is moved in once the swing has begun.
    room.extraObjects = R"(, {"name": "Door", "position": [15, 1.5, -50],
        "components": [{"type": "Collider", "size": [4, 3, 0.1]}]})";
    build(room);
    ASSERT_TRUE(runUntilAction("strike", 3));
    // The monster strikes from at most 1 m, near z = 6, and the player's capsule of radius 0.4 at
    // z = 7 begins at 6.6. The door, 0.1 thick, fills 6.4 to 6.5 and so fits between them.
    obj("Door").transform().setPosition({15, 1.5f, 6.45f});  // shut between the two before the blow lands
    const size_t n = aiCount();
    seconds(0.25);
    auto events = story();
    ASSERT_GE(events.size(), n + 1);
    EXPECT_EQ(events[n], "strike: blocked: Player behind Door") << ::testing::PrintToString(events);
    EXPECT_FLOAT_EQ(player<PlayerDamageReceiver>()->health, 100);
}

TEST_F(MonsterTest, SightLostDuringAStrikeIsPursuedOnFoot) {
    Room room = closeQuarters();
    room.monsterFields = R"(, "retreatAfterHit": false)";
    build(room);
    ASSERT_TRUE(runUntilAction("strike", 3)) << ::testing::PrintToString(story());
    ASSERT_TRUE(agent().isStopped());
    // The player slips away while the monster swings; the strike is given up for the pursuit.
    movePlayer({15, 0, 14});
    // Raised by hand, so the loss of sight falls inside the swing whatever the sensor would have
    // reported and when.
    comp<Sensors::VisualSensor>("Monster").OnBecomeInvisible().Invoke(player<Sensors::VisualSensorDataProvider>());
    e().destroy(obj("Monster/Eyes"));  // blind from now on: the pursuit alone moves it
    // No frame has run since the signal, so its handler itself must have replaced the strike.
    ASSERT_EQ(access().action(), "pursuit");
    const Vec3 from = monsterAt();
    seconds(1);
    EXPECT_FALSE(agent().isStopped());
    // The strike halted the agent. If giving it up left that halt in place, the monster would be
    // in pursuit yet stand still, and this distance would stay near zero.
    EXPECT_GT(distance(monsterAt(), from), 1.0f) << "the pursuit heads for the player at once";
}

TEST_F(MonsterTest, StrikeWhileTheGateIsShutIsSkippedAndGoesOnAsAfterAStrike) {
    Room room = closeQuarters();
    room.monsterFields = R"(, "retreatAfterHit": false)";
    build(room);
    // Closes the gate as if a strike had just been made; the accessor returns a reference, so this
    // writes to the monster itself.
    access().canAttack() = false;
    int hits = 0;
    access().onHit().AddListener([&] { ++hits; }, this);
    ASSERT_TRUE(runUntilAction("wait", 3)) << ::testing::PrintToString(story());
    EXPECT_EQ(hits, 0);
    // Index 3 follows patrol, sight gained and chase. A skipped strike is still logged, but it
    // raises no onHit and passes on to the wait.
    EXPECT_EQ(story()[3], "strike: skipped: too soon after the last one");
}

TEST_F(MonsterTest, RetreatAfterAStrikeThenReturnToPost) {
    Room room = closeQuarters();
    build(room);
    ASSERT_TRUE(runUntilAction("retreat", 3)) << ::testing::PrintToString(story());
    const double retreatAt = e().clock().time();
    // The post is where the monster stands as the retreat begins; the walk back is measured
    // against it at the end.
    const Vec3 post = monsterAt();
    EXPECT_TRUE(access().runningAway());
    // The room's agent speed of 2 plus 2 more, the same 4 a chase runs at.
    EXPECT_FLOAT_EQ(agent().speed, 2 + 2) << "the retreat hurries at pursuit speed";
    movePlayer({200, 0, 200});  // out of sight, so the patrol afterwards stays calm

    ASSERT_TRUE(runUntilAction("return to post", 4)) << ::testing::PrintToString(story());
    const double length = e().clock().time() - retreatAt;
    EXPECT_GE(length, 1.0);
    EXPECT_LE(length, 3.0 + 0.2);  // the retreat ends at the first leg boundary after its time
    EXPECT_FALSE(access().runningAway());

    // Compared with its detail, because the plain action "patrol" would not tell a return to the
    // post from other ways back to patrolling.
    ASSERT_TRUE(runUntil([&] { return story().back() == "patrol: back at the post"; }, 10))
        << ::testing::PrintToString(story());
    EXPECT_LE(distance(monsterAt(), post), 1.0f);
}

TEST_F(MonsterTest, TouchWhilePatrollingRetreatsWithoutStriking) {
    Room room;
    room.player = {15, 0, 2};  // behind the monster, out of sight
    room.waypoints = {{5, 0, 25}, {25, 0, 25}};
    build(room);
    frames(2);
    int hits = 0;
    access().onHit().AddListener([&] { ++hits; }, this);
    // 0.6 m behind the monster's starting place, less than the skin's radius 0.3 plus the
    // capsule's 0.4, so the two overlap. The capsule's front reaches z = 4.8, short of the sight
    // box that starts at z = 5.
    movePlayer({15, 0, 4.4f});  // walks into its back, outside the sight volume
    ASSERT_TRUE(runUntilAction("retreat", 0.5)) << ::testing::PrintToString(story());
    EXPECT_EQ(hits, 0);
    const size_t n = aiCount();
    // A second touch raised by hand: it is logged, but no new action may follow it or restart the
    // retreat.
    comp<Sensors::TouchSensor>("Monster").OnTouchStart().Invoke(player<Sensors::TouchSensorDataProvider>());
    EXPECT_EQ(actionsSince(n), std::vector<std::string>{"touch begins"}) << "a touch while retreating is ignored";
    EXPECT_EQ(access().action(), "retreat");
}

// A grid of waypoints around the monster; the farthest is known.
TEST_F(MonsterTest, FlightScansOneWaypointPerFrameThenRunsToTheFarthest) {
    Room room;
    room.player = {200, 0, 200};
    room.monster = {6, 0, 6};
    // Ten columns and five rows, 2.5 m apart, from (2, 2) to (24.5, 12).
    for (int i = 0; i < 50; ++i) room.waypoints.push_back({2.0f + float(i % 10) * 2.5f, 0, 2.0f + float(i / 10) * 2.5f});
    // About 31.1 m away, against 19.4 m for the grid's far corner (24.5, 12). Sitting in the
    // middle of the list, it is missed by a scan that stops early or simply keeps the last
    // waypoint.
    room.waypoints[37] = {28, 0, 28};  // the farthest from (6, 0, 6)
    build(room);
    frames(2);
    health().GetDamage(75, monsterAt());  // 25 left: below the panic level
    const int64_t hitFrame = e().clock().frameCount();
    EXPECT_EQ(access().action(), "flight");
    EXPECT_TRUE(access().runningAway());
    // rfind with position 0 tests for a prefix: the scan is over when the newest event names a
    // destination.
    ASSERT_TRUE(runUntil([&] { return story().back().rfind("flight: to", 0) == 0; }, 3)) << ::testing::PrintToString(story());
    EXPECT_EQ(story().back(), "flight: to W37");
    EXPECT_EQ(e().clock().frameCount() - hitFrame, 50) << "one frame per waypoint";

    ASSERT_TRUE(runUntil([&] { return story().back() == "patrol: flight over"; }, 20)) << ::testing::PrintToString(story());
    EXPECT_LE(distance(monsterAt(), {28, 0, 28}), 1.0f);
    EXPECT_FALSE(access().runningAway());
}

// With no waypoints the flight starts and ends inside the GetDamage call. No frame runs before the
// checks, so the monster must already be patrolling, with runningAway cleared.
TEST_F(MonsterTest, FlightWithNowhereToGoEndsAndTheMonsterPatrols) {
    Room room;
    room.player = {200, 0, 200};
    build(room);
    frames(2);
    health().GetDamage(80, monsterAt());
    EXPECT_EQ(story().back(), "patrol: no waypoint to flee to");
    EXPECT_FALSE(access().runningAway());
}

TEST_F(MonsterTest, HitToZeroStopsTheMonsterForGood) {
    Room room = closeQuarters();
    // Moves the player out of sight, so the monster is on patrol and not in a chase when the fatal
    // hit comes.
    room.player = {200, 0, 200};
    build(room);
    seconds(1);
    health().GetDamage(100, monsterAt());
    EXPECT_FALSE(ai().enabled());
    EXPECT_FALSE(agent().enabled());
    const Vec3 at = monsterAt();
    const size_t n = aiCount();
    movePlayer({at.x, 0, at.z + 3});  // in plain sight
    seconds(2);
    // An unchanged count shows that the player's appearance no longer reaches the brain, not
    // merely that the monster stands still.
    EXPECT_EQ(aiCount(), n) << ::testing::PrintToString(story());
    EXPECT_LT(distance(monsterAt(), at), 0.01f);
}

TEST_F(MonsterTest, DeactivatingAndActivatingLeavesOneListenerOnEachSignal) {
    Room room;
    room.player = {200, 0, 200};
    room.waypoints = {{5, 0, 25}, {25, 0, 25}};
    build(room);
    frames(2);
    Ref<SceneObject> monster = e().find("Monster");
    // Repeated, so that a listener left behind by one round would add up and show as a count above
    // 1.
    for (int i = 0; i < 3; ++i) {
        monster->setActive(false);
        monster->setActive(true);
    }
    // Switches the component alone, where the loop above switched the whole object; both ways must
    // pair adding with removing.
    ai().setEnabled(false);
    ai().setEnabled(true);
    EXPECT_EQ(comp<Sensors::VisualSensor>("Monster").OnBecomeVisible().listenerCount(), 1u);
    EXPECT_EQ(comp<Sensors::VisualSensor>("Monster").OnBecomeInvisible().listenerCount(), 1u);
    EXPECT_EQ(comp<Sensors::AudioSensor>("Monster").OnDetected().listenerCount(), 1u);
    EXPECT_EQ(comp<Sensors::TouchSensor>("Monster").OnTouchStart().listenerCount(), 1u);
    EXPECT_EQ(comp<Sensors::DamageSensor>("Monster").OnDamage().listenerCount(), 1u);
    EXPECT_EQ(health().OnDamage().listenerCount(), 1u);
    EXPECT_FLOAT_EQ(access().initialSpeed(), 2);

    const size_t n = aiCount();
    health().GetDamage(10, monsterAt());
    // With a doubled listener the same hit would be logged twice. The 90 health left is well above
    // the panic level, so no flight follows.
    EXPECT_EQ(actionsSince(n), std::vector<std::string>{"monster hit"}) << "one hit, one reaction";

    auto& sight = comp<Sensors::VisualSensor>("Monster");
    auto& hp = health();
    monster->setActive(false);
    // The listeners go at deactivation itself, not at the next activation, so an inactive monster
    // does not react to hits.
    EXPECT_EQ(hp.OnDamage().listenerCount(), 0u);
    EXPECT_EQ(sight.OnBecomeVisible().listenerCount(), 0u);
}

TEST_F(MonsterTest, DeactivatedMidChaseKeepsItsPatrolSpeed) {
    Room room = closeQuarters();
    build(room);
    ASSERT_TRUE(runUntilAction("chase", 1));
    EXPECT_FLOAT_EQ(agent().speed, 4);
    Ref<SceneObject> monster = e().find("Monster");
    monster->setActive(false);
    monster->setActive(true);
    // The agent still ran at 4 when it was switched off. Were initialSpeed read from it again on
    // activation, each later patrol would go at chase speed.
    EXPECT_FLOAT_EQ(access().initialSpeed(), 2);
}

// The monster must work from the position it remembers, since the target's object no longer
// exists: go there, search, then patrol.
TEST_F(MonsterTest, TargetVanishingMidChaseIsLookedForWhereItWasLast) {
    Room room;
    room.monster = {15, 0, 3};
    // 17 m ahead: at a speed of 4 the half second below covers about 2 m, so the chase is still
    // under way when the player goes.
    room.player = {15, 0, 20};
    room.waypoints = {{5, 0, 5}, {25, 0, 5}};
    build(room);
    ASSERT_TRUE(runUntilAction("chase", 1));
    seconds(0.5);
    // A copy, taken now because the player's transform is gone after the next line.
    const Vec3 last = obj("Player").transform().position();
    e().destroy(obj("Player"));
    ASSERT_TRUE(runUntilAction("go to last seen", 0.2)) << ::testing::PrintToString(story());
    EXPECT_EQ(story().back(), "go to last seen: the target vanished");
    ASSERT_TRUE(runUntilAction("search", 15)) << ::testing::PrintToString(story());
    EXPECT_LE(distance(monsterAt(), last), 1.0f);
    ASSERT_TRUE(runUntil([&] { return story().back() == "patrol: search over"; }, 30)) << ::testing::PrintToString(story());
    EXPECT_FALSE(logged(LogLevel::Error, "")) << logText();
}

TEST_F(MonsterTest, TargetVanishingDuringThePursuitIsLookedForWhereItWasLast) {
    Room room;
    room.monster = {15, 0, 3};
    room.player = {15, 0, 20};
    room.waypoints = {{5, 0, 5}, {25, 0, 5}};
    build(room);
    ASSERT_TRUE(runUntilAction("chase", 1));
    // The player still stands in front of the monster; raising the signal by hand turns the chase
    // into a pursuit, the second action that must survive losing its target.
    comp<Sensors::VisualSensor>("Monster").OnBecomeInvisible().Invoke(player<Sensors::VisualSensorDataProvider>());
    EXPECT_EQ(access().action(), "pursuit");
    seconds(0.5);
    const Vec3 last = obj("Player").transform().position();
    e().destroy(obj("Player"));
    ASSERT_TRUE(runUntilAction("go to last seen", 0.2)) << ::testing::PrintToString(story());
    ASSERT_TRUE(runUntilAction("search", 15)) << ::testing::PrintToString(story());
    EXPECT_LE(distance(monsterAt(), last), 1.0f);
    EXPECT_FALSE(logged(LogLevel::Error, "")) << logText();
}

}  // namespace
