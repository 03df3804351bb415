#pragma once
// Infernal_Dog_AI: the hell-hound. It walks a patrol route on the navigation mesh, chases the
// player who stays in its trigger volume, bites at close range, takes hits, flees when badly hurt,
// regenerates out of reach and dies. One small state machine, run once per Tick; it drives the
// NavAgent and the PoseAnimator of its own object and deals no damage itself (the bite is the
// animator's "bite" trigger; whatever the scene hangs on it decides what a bite does).
//
// Whatever hurts the hound calls GetDamage by name with an integer amount.
//
// Each change of state, each waypoint it heads for, each bite and each hit is traced as
// "ai" {"object", "action", "detail"}, so a run tells what the hound did and why.

#include <gloam/collider.h>
#include <gloam/math.h>
#include <gloam/script_component.h>
#include <gloam/signal.h>
#include <gloam/sequence.h>

#include <string>
#include <string_view>
#include <vector>

namespace gloam {
class NavAgent;
class PoseAnimator;
}  // namespace gloam

class Infernal_Dog_AI : public gloam::ScriptComponent {
public:
    enum class State { Patrolling = 0, Chase = 1, Attack = 2, Escape = 3, Regenerate = 4, Death = 5 };

    float patrolSpeed = 2;
    float chaseSpeed = 5;
    float attackDistance = 4;
    int minHealthToEscape = 25;
    float distanceToEscape = 10;
    float attackWaitTime = 3;
    float chaseWaitTime = 1;
    float patrolWaitTime = 1;
    float damageWaitTime = 0.3f;
    std::vector<gloam::Ref<gloam::TransformNode>> patrolWayPoints;
    float Health = 100;

    void FirstTick();
    /// Its agent and patrol points on the mesh and reachable.
    void CheckScene(gloam::SceneCheck& check) const;
    void Tick();
    void VolumeStaying(gloam::Collider& other);

    static void describe(auto& c) {
        c.field("patrolSpeed", &Infernal_Dog_AI::patrolSpeed);
        c.field("chaseSpeed", &Infernal_Dog_AI::chaseSpeed);
        c.field("attackDistance", &Infernal_Dog_AI::attackDistance);
        c.field("minHealthToEscape", &Infernal_Dog_AI::minHealthToEscape);
        c.field("distanceToEscape", &Infernal_Dog_AI::distanceToEscape);
        c.field("attackWaitTime", &Infernal_Dog_AI::attackWaitTime);
        c.field("chaseWaitTime", &Infernal_Dog_AI::chaseWaitTime);
        c.field("patrolWaitTime", &Infernal_Dog_AI::patrolWaitTime);
        c.field("damageWaitTime", &Infernal_Dog_AI::damageWaitTime);
        c.field("patrolWayPoints", &Infernal_Dog_AI::patrolWayPoints);
        c.field("Health", &Infernal_Dog_AI::Health);
        c.field("onBite", &Infernal_Dog_AI::onBite);
        c.operation("GetDamage", &Infernal_Dog_AI::GetDamage);
    }

    /// Raised with each bite, after the "bite" trigger: the scene hangs the bite's harm on it
    /// (the player's "Damage"), as it does the monster's strike on its `onHit`.
    gloam::Signal<> onBite;

private:
    friend struct Infernal_Dog_AITestAccess;

    void GetDamage(int Damage);

    void Patrolling();
    void Chase();
    void Attack();
    void Escape();
    void Regenerate();
    void bite();
    void Death();
    gloam::Sequence StopAndResume();

    /// Whether the agent has come to the end of its walk (see the definition).
    bool Arrived() const;
    /// Turns the hound to face `target` upright.
    void Face(gloam::Vec3 target);
    float frameTime() const;
    std::string_view playerName() const;
    /// The patrol leg's detail ("heading for WP2"), in detail_ when it names the waypoint.
    std::string_view headingFor();
    void trace(const char* action, std::string_view detail);
    /// Traces the state when it differs from the one traced last.
    void traceState();

    gloam::Ref<gloam::NavAgent> nav;
    gloam::Ref<gloam::SceneObject> player;
    gloam::Ref<gloam::PoseAnimator> anim;
    float chaseTimer = 0;
    float patrolTimer = 0;
    float attackTimer = 0;
    int wayPointIndex = 0;
    std::string detail_;  // the traced detail, its room reused
    State state = State::Patrolling;

    State tracedState = State::Patrolling;
    bool stateTraced = false;  // nothing traced yet: the first state is told at FirstTick
};
