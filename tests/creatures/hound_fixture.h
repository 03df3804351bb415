#pragma once
// A fixture for hell-hound tests: an engine with real physics and navigation and a 30 m x 30 m
// room built in a few lines: a floor on the navigation mesh, the hound (agent, animator, a
// trigger sphere that senses the player, the brain) with its route, and a player.

#include "engine_fixture.h"

#include "CreatureScripts.h"
#include "Infernal_Dog_AI.h"

#include <gloam/engine.h>
#include <gloam/nav_agent.h>
#include <gloam/navigation_system.h>
#include <gloam/physics_system.h>
#include <gloam/pose_animator.h>

#include <fmt/format.h>

#include <functional>
#include <string>
#include <vector>

// Reaches into the hound for what its behaviour depends on but scene data cannot show.
struct Infernal_Dog_AITestAccess {
    Infernal_Dog_AI& h;
    Infernal_Dog_AI::State state() const { return h.state; }
    gloam::SceneObject* player() const { return h.player.get(); }
    int wayPointIndex() const { return h.wayPointIndex; }
};

namespace hound_test {

using gloam::Ref;
using gloam::Vec3;
using State = Infernal_Dog_AI::State;

struct Room {
    Vec3 hound{5, 0, 5};
    Vec3 player{25, 0, 28};
    bool withPlayer = true;
    std::vector<Vec3> waypoints{{5, 0, 5}};  // named HP0, HP1, ...
    float stoppingDistance = 0.5f;
    float senseRadius = 6;
    std::string houndFields;     // extra fields of Infernal_Dog_AI, ", ..." form
    std::string extraColliders;  // further components on the hound before the brain, ", {...}" form
    std::string extraObjects;    // ", {...}" form

    std::string json() const {
        std::string wps, route;
        for (size_t i = 0; i < waypoints.size(); ++i) {
            wps += fmt::format(R"(, {{"name": "HP{}", "position": [{}, {}, {}]}})", i, waypoints[i].x, waypoints[i].y,
                               waypoints[i].z);
            route += fmt::format(R"({}"HP{}")", i ? ", " : "", i);
        }
        std::string player;
        if (withPlayer)
            player = fmt::format(R"(, {{"name": "Player", "tag": "Player", "position": [{}, {}, {}], "components": [
    {{"type": "Collider", "shape": "capsule", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]}},
    {{"type": "Rigidbody", "isKinematic": true}}]}})",
                                 this->player.x, this->player.y, this->player.z);
        return fmt::format(R"({{"objects": [
  {{"name": "Floor", "position": [15, -0.1, 15], "components": [
    {{"type": "Collider", "size": [30, 0.2, 30]}}, {{"type": "NavMeshSource"}}]}},
  {{"name": "Hound", "position": [{}, {}, {}], "components": [
    {{"type": "NavAgent", "stoppingDistance": {}, "angularSpeed": 720}},
    {{"type": "PoseAnimator", "controller": {{"parameters": {{"speed": 0, "bite": "trigger", "GetHit": "trigger",
      "death": "trigger"}}, "default": "Idle", "states": ["Idle"]}}}},
    {{"type": "Collider", "shape": "sphere", "radius": {}, "center": [0, 0.5, 0], "isTrigger": true}}{},
    {{"type": "Infernal_Dog_AI", "patrolWayPoints": [{}]{}}}]}}{}{}{}
]}})",
                           hound.x, hound.y, hound.z, stoppingDistance, senseRadius, extraColliders, route, houndFields,
                           wps, player, extraObjects);
    }
};

class HoundTest : public gloam::testing::EngineTest {
protected:
    void SetUp() override {
        gloam::registerPhysicsComponents(registry);
        gloam::registerNavigationComponents(registry);
        registerCreatureScripts(registry);
        start();
        gloam::installPhysics(e());
        gloam::installNavigation(e());
        trace.attach(e());
    }

    /// Loads the room and runs the frame in which the hound takes its first look around.
    void build(const Room& room) {
        load(room.json());
        frames(1);
    }

    Infernal_Dog_AI& hound() { return *obj("Hound").getComponent<Infernal_Dog_AI>(); }
    Infernal_Dog_AITestAccess access() { return {hound()}; }
    State state() { return access().state(); }
    gloam::NavAgent& agent() { return *obj("Hound").getComponent<gloam::NavAgent>(); }
    gloam::PoseAnimator& anim() { return *obj("Hound").getComponent<gloam::PoseAnimator>(); }
    Vec3 houndAt() { return obj("Hound").transform().position(); }
    Vec3 playerAt() { return obj("Player").transform().position(); }
    void movePlayer(Vec3 p) { obj("Player").transform().setPosition(p); }
    void hit(int amount) { e().sendMessage(obj("Hound"), "GetDamage", gloam::Value(amount)); }
    double now() { return e().clock().time(); }

    /// "action: detail" of every ai event so far.
    std::vector<std::string> story() const {
        std::vector<std::string> out;
        for (auto& ev : trace.ofType("ai"))
            out.push_back(ev.data["action"].get<std::string>() + ": " + ev.data["detail"].get<std::string>());
        return out;
    }
    /// Times of the ai events with this action (and detail, when given).
    std::vector<double> timesOf(const std::string& action, const std::string& detail = {}) const {
        std::vector<double> out;
        for (auto& ev : trace.ofType("ai"))
            if (ev.data["action"] == action && (detail.empty() || ev.data["detail"] == detail)) out.push_back(ev.t);
        return out;
    }
    /// The animator triggers fired so far, in order.
    std::vector<std::string> triggers() const {
        std::vector<std::string> out;
        for (auto& ev : trace.ofType("anim"))
            if (ev.data["value"] == true) out.push_back(ev.data["parameter"].get<std::string>());
        return out;
    }
    bool runUntilState(State s, double maxSeconds) {
        return runUntil([&] { return state() == s; }, maxSeconds);
    }

    gloam::testing::TraceRecorder trace;
};

}  // namespace hound_test
