/*
 * Turns a few values into a scene, runs the monster in it and lets a test read back what it did. A
 * test fills in a Room, build() loads the JSON made from it, and the test then moves the player or
 * raises sensor signals while time runs. The monster's decisions are read from the "ai" events in
 * the trace, its private state through MonsterAITestAccess. Positions in the event list, taken
 * with aiCount(), mark the point from which later events are looked at.
 */
#pragma once
// A fixture for monster tests: an engine with real physics and navigation, the perception and
// monster scripts registered, and a 30 m x 30 m room built in a few lines: a floor on the
// navigation mesh, the monster (agent, brain, health, damage sensor, and eyes, ears and skin on
// child objects) and a player with the providers the monster perceives.

#include "engine_fixture.h"

#include "AudioSensor.h"
#include "DamageSensor.h"
#include "Destructable.h"
#include "MonsterAI.h"
#include "MonsterScripts.h"
#include "PerceptionScripts.h"
#include "PlayerAudioSensorDataProvider.h"
#include "TouchSensor.h"
#include "VisualSensor.h"
#include "Waypoint.h"

#include <gloam/engine.h>
#include <gloam/first_person_kit.h>
#include <gloam/player_damage_receiver.h>
#include <gloam/nav_agent.h>
#include <gloam/navigation_system.h>
#include <gloam/physics_system.h>

#include <fmt/format.h>

#include <functional>
#include <string>
#include <vector>

namespace AI {
// Reaches into the monster for what its behaviour depends on but scene data cannot show.
struct MonsterAITestAccess {
    // A plain reference that owns nothing: the accessor must not outlive the monster, so take a
    // new one after loading another scene.
    MonsterAI& m;
    // Returned by reference, as are several others here, so a test can set the state as well as
    // read it.
    bool& runningAway() { return m.runningAway; }
    bool& canAttack() { return m.canAttack; }
    int& currentWaypoint() { return m.currentWaypoint; }
    float initialSpeed() const { return m.initialSpeed; }
    const std::string& action() const { return m.currentActionName; }
    MonsterAI::WaypointMovementType& movementType() { return m.movementType; }
    std::vector<gloam::Ref<Waypoint>>& localWaypoints() { return m.localWaypoints; }
    // Choosing also advances the monster's place in the route, so repeated calls step through it.
    gloam::Ref<Waypoint> next(bool forceRandom = false) { return m.GetNextWaypoint(forceRandom); }
    void startAction(gloam::Sequence s, const char* name) { m.StartAction(std::move(s), name); }
    gloam::Sequence patrool(float time, std::function<void()> onEnd, bool calm, bool forceRandom) {
        return m.Patrool(time, std::move(onEnd), calm, forceRandom);
    }
    gloam::Sequence moveToPoint(gloam::Vec3 p, float stop, std::function<void()> onReached, float maxTime) {
        return m.MoveToPoint(p, stop, nullptr, std::move(onReached), maxTime);
    }
    // Stops at the monster's own attack distance and passes no callback; the walk ends by arrival
    // or by maxTime.
    gloam::Sequence moveToPointSwaying(gloam::Vec3 p, std::function<float()> sway, float maxTime) {
        return m.MoveToPoint(p, m.attackDistance, std::move(sway), nullptr, maxTime);
    }
    std::function<float()> patrolSway() { return m.PatrolSway(); }
    std::function<float()> pursuitSway() { return m.PursuitSway(); }
    gloam::Sequence moveToTarget(gloam::Ref<Sensors::SensorDataProvider> p, std::function<void()> onReached) {
        return m.MoveToTarget(p, m.attackDistance, nullptr, std::move(onReached));
    }
    gloam::Sequence moveAround(std::function<void()> onEnd) { return m.MoveAround(std::move(onEnd)); }
    void fullLookAround(std::function<void()> onEnd) { m.FullLookAround(std::move(onEnd)); }
    void startRunning() { m.StartRunning(); }
    gloam::Signal<>& onHit() { return m.onHit; }
    gloam::Signal<>& onChase() { return m.onChase; }
};
}  // namespace AI

namespace monster_test {

using gloam::Ref;
using gloam::Vec3;

struct Room {
    std::string monsterFields;                       // extra fields of AI.MonsterAI, ", ..." form
    Vec3 monster{15, 0, 5};
    // 20 m straight ahead and inside the sight box, which reaches 30 m. A test that needs an
    // undisturbed patrol has to put the player elsewhere.
    Vec3 player{15, 0, 25};
    std::vector<Vec3> waypoints;                     // named W0, W1, ...
    bool destructable = true;
    std::string destructableFields;                  // ", ..." form
    std::string extraObjects;                        // ", {...}" form
    float agentSpeed = 2;

    // The text fields are pasted in unchecked, so each must bring its own leading comma; left
    // empty, they leave the JSON valid.
    std::string json() const {
        std::string wps;
        for (size_t i = 0; i < waypoints.size(); ++i)
            wps += fmt::format(R"(, {{"name": "W{}", "position": [{}, {}, {}], "components": [{{"type": "AI.Waypoint"}}]}})", i,
                               waypoints[i].x, waypoints[i].y, waypoints[i].z);
        // Doubled braces come out as single ones and {} takes the next argument, so the arguments
        // must keep the order of the placeholders. Pasted text is not scanned again and uses
        // single braces. The destructable entry sits in mid-list and therefore ends with its
        // comma. The eyes' box is 30 deep and centred 15 ahead, so it begins at the monster and
        // covers nothing behind it.
        return fmt::format(R"({{"objects": [
  {{"name": "Floor", "position": [15, -0.1, 15], "components": [
    {{"type": "Collider", "size": [30, 0.2, 30]}}, {{"type": "NavMeshSource"}}]}},
  {{"name": "Monster", "tag": "Monstri", "position": [{}, {}, {}], "components": [
    {{"type": "NavAgent", "speed": {}}},
    {}
    {{"type": "Sensors.DamageSensor"}},
    {{"type": "AI.MonsterAI", "minPatroolDelay": 0.1, "maxPatroolDelay": 0.1, "damage": 10{}}}],
   "children": [
    {{"name": "Eyes", "position": [0, 1.5, 0], "components": [
      {{"type": "Collider", "size": [16, 4, 30], "center": [0, 0, 15], "isTrigger": true}},
      {{"type": "Sensors.VisualSensor", "visibilityBlockers": [8]}}]}},
    {{"name": "Ears", "position": [0, 1, 0], "components": [
      {{"type": "Collider", "shape": "sphere", "radius": 8, "isTrigger": true}}, {{"type": "Sensors.AudioSensor"}}]}},
    {{"name": "Skin", "position": [0, 1, 0], "components": [
      {{"type": "Collider", "shape": "sphere", "radius": 0.3, "isTrigger": true}}, {{"type": "Sensors.TouchSensor"}}]}}]}},
  {{"name": "Player", "tag": "Player", "position": [{}, {}, {}], "components": [
    {{"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]}},
    {{"type": "Rigidbody", "isKinematic": true}},
    {{"type": "CharacterController"}},
    {{"type": "Sensors.VisualSensorDataProvider", "visibilityPoints": [[0, 1.6, 0]]}},
    {{"type": "Sensors.PlayerAudioSensorDataProvider"}},
    {{"type": "Sensors.TouchSensorDataProvider"}},
    {{"type": "Sensors.DamageSensorDataProvider"}},
    {{"type": "PlayerDamageReceiver"}}]}}{}{}
]}})",
                           monster.x, monster.y, monster.z, agentSpeed,
                           destructable ? R"({"type": "Decorations.Destructable")" + destructableFields + "}," : std::string(), monsterFields, player.x,
                           player.y, player.z, wps, extraObjects);
    }
};

class MonsterTest : public gloam::testing::EngineTest {
protected:
    // Component types are registered before the engine starts, and physics and navigation are
    // installed on the running engine. The trace is attached before a scene is loaded, so the
    // monster's first "patrol" is recorded and stories begin with it.
    void SetUp() override {
        gloam::registerPhysicsComponents(registry);
        gloam::registerNavigationComponents(registry);
        gloam::registerPlayerComponents(registry);
        registerPerceptionScripts(registry);
        registerMonsterScripts(registry);
        start();
        gloam::installPhysics(e());
        gloam::installNavigation(e());
        trace.attach(e());
    }

    // Complaints while loading fail the test without stopping it. A test that expects warnings
    // calls load() itself.
    void build(const Room& room) {
        load(room.json());
        for (auto& line : complaints()) ADD_FAILURE() << line;
    }

    // Children are searched too, so asking for the visual sensor on "Monster" finds the one on its
    // Eyes. A missing component throws, which ends the test instead of handing back a null.
    template <class T>
    T& comp(const std::string& name) {
        auto r = obj(name).getComponentInChildren<T>(true);
        if (!r) throw std::runtime_error("no such component on " + name);
        return *r;
    }
    AI::MonsterAI& ai() { return comp<AI::MonsterAI>("Monster"); }
    AI::MonsterAITestAccess access() { return {ai()}; }
    gloam::NavAgent& agent() { return comp<gloam::NavAgent>("Monster"); }
    // Throws in a room built with destructable set to false.
    Decorations::Destructable& health() { return comp<Decorations::Destructable>("Monster"); }
    Vec3 monsterAt() { return obj("Monster").transform().position(); }
    template <class P>
    Ref<P> player() { return obj("Player").getComponent<P>(); }
    // A jump, not a walk, and no frame runs here: the sensors can notice the new place once time
    // goes on.
    void movePlayer(Vec3 p) { obj("Player").transform().setPosition(p); }

    /// "action: detail" of every ai event so far; `actionsOnly` leaves out the details.
    std::vector<std::string> story(bool actionsOnly = false) const {
        // One entry per ai event, oldest first, so an index from aiCount() fits this list as well.
        std::vector<std::string> out;
        for (auto& ev : trace.ofType("ai")) {
            std::string a = ev.data["action"].get<std::string>();
            out.push_back(actionsOnly ? a : a + ": " + ev.data["detail"].get<std::string>());
        }
        return out;
    }
    /// Actions only, from index `from` of the ai events.
    std::vector<std::string> actionsSince(size_t from) const {
        auto all = story(true);
        // The clamp makes an index past the end give an empty list instead of an invalid range.
        return {all.begin() + std::min(from, all.size()), all.end()};
    }
    size_t aiCount() const { return trace.ofType("ai").size(); }
    /// The first ai event at or after index `from` whose action is `action`, or null.
    const gloam::testing::TraceRecorder::Event* firstAi(const std::string& action, size_t from = 0) const {
        // Counts ai events alone, because the trace holds other types too. With from = 2 the ai
        // events 0 and 1 are passed over and the third is the first one compared.
        size_t i = 0;
        for (auto& ev : trace.events) {
            if (ev.type != "ai") continue;
            if (i++ < from) continue;
            if (ev.data["action"] == action) return &ev;
        }
        return nullptr;
    }
    bool runUntilAction(const std::string& action, double maxSeconds) {
        // Taken before time runs, so an action that has already begun does not count. The wait is
        // for the next event of that name.
        const size_t from = aiCount();
        return runUntil([&] { return firstAi(action, from) != nullptr; }, maxSeconds);
    }

    gloam::testing::TraceRecorder trace;
};

}  // namespace monster_test
