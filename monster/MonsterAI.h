#pragma once
// AI::MonsterAI: the brain of the level's main monster. It patrols waypoints, hunts what its
// visual sensor sees, walks to what its audio sensor hears, strikes at close range, retreats
// after a strike and flees when badly hurt.
//
// Every behaviour is a Sequence owned by this component, and at most one of them is the current
// action: StartAction stops every sequence of the component before it starts the next, so a new
// decision replaces the old one whole (a patrol that decides to attack stops itself that way; the
// host lets a stopped sequence run on to its next wait, where it ends).
//
// Sources: MonsterAI.cpp holds the data and the movement actions (patrol, walks, sway, search,
// look-around, waypoint choice); MonsterAIReactions.cpp the sensor wiring, the reactions, the
// strike, the retreat and the flight.
//
// Each change of the current action, and each sensor event the monster reacts to, is traced as
// "ai" {"object", "action", "detail"}, so a run tells why the monster did what it did.

#include "Waypoint.h"

#include "AudioSensorDataProvider.h"
#include "DamageSensorDataProvider.h"
#include "SensorDataProvider.h"
#include "TouchSensorDataProvider.h"
#include "VisualSensorDataProvider.h"

#include <gloam/math.h>
#include <gloam/navigation.h>
#include <gloam/script_component.h>
#include <gloam/sequence.h>
#include <gloam/signal.h>

#include <functional>
#include <string>
#include <vector>

namespace gloam {
class NavAgent;
}
namespace Decorations {
class Destructable;
}
namespace Sensors {
class VisualSensor;
class AudioSensor;
class TouchSensor;
class DamageSensor;
}  // namespace Sensors

namespace AI {

class MonsterAI : public gloam::ScriptComponent {
public:
    enum class WaypointMovementType { Random = 0, Circular = 1, PingPong = 2 };

    void Activated();
    /// Its agent and waypoints on the mesh and reachable; a player it can perceive.
    void CheckScene(gloam::SceneCheck& check) const;
    void Deactivated();

    /// Opens the strike gate again; called by name ("AllowToAttack") as a delayed call.
    void AllowToAttack();

    static void describe(auto& c) {
        c.field("movementType", &MonsterAI::movementType);
        c.field("moveAfterInvisibleMinCount", &MonsterAI::moveAfterInvisibleMinCount);
        c.field("moveAfterInvisibleMaxCount", &MonsterAI::moveAfterInvisibleMaxCount);
        c.field("moveAfterInvisibleMinTime", &MonsterAI::moveAfterInvisibleMinTime);
        c.field("moveAfterInvisibleMaxTime", &MonsterAI::moveAfterInvisibleMaxTime);
        c.field("onHit", &MonsterAI::onHit);
        c.field("onChase", &MonsterAI::onChase);
        c.field("minPatroolDelay", &MonsterAI::minPatroolDelay);
        c.field("presuitEndDelay", &MonsterAI::presuitEndDelay);
        c.field("invisibleStoppingDistance", &MonsterAI::invisibleStoppingDistance);
        c.field("visibleStoppingDistance", &MonsterAI::visibleStoppingDistance);
        c.field("maxPatroolDelay", &MonsterAI::maxPatroolDelay);
        c.field("retreatAfterHit", &MonsterAI::retreatAfterHit);
        c.field("damageDelay", &MonsterAI::damageDelay);
        c.field("damage", &MonsterAI::damage);
        c.field("patroolingVariation", &MonsterAI::patroolingVariation);
        c.field("presuitAdditionalSpeed", &MonsterAI::presuitAdditionalSpeed);
        c.field("pursuitVariation", &MonsterAI::pursuitVariation);
        c.field("retreatMinTime", &MonsterAI::retreatMinTime);
        c.field("retreatMaxTime", &MonsterAI::retreatMaxTime);
        c.field("attackDistance", &MonsterAI::attackDistance);
        c.field("resumeMovingAfterAttackTime", &MonsterAI::resumeMovingAfterAttackTime);
        c.field("panicHealth", &MonsterAI::panicHealth);
        c.field("minimumAttackDelay", &MonsterAI::minimumAttackDelay);
        c.field("localWaypoints", &MonsterAI::localWaypoints);
        c.operation("AllowToAttack", &MonsterAI::AllowToAttack);
    }

private:
    friend struct MonsterAITestAccess;

    using Callback = std::function<void()>;
    /// A sideways sway speed in m/s (positive: to the monster's right), read once per frame.
    using Sway = std::function<float()>;
    using ProviderRef = gloam::Ref<Sensors::SensorDataProvider>;

    // ---- movement actions (MonsterAI.cpp)
    /// Stops every sequence of the component, starts `action` as the current one and traces
    /// the change as `name` with `detail`.
    void StartAction(gloam::Sequence action, const char* name, std::string detail = {});
    gloam::Sequence Patrool(float time, Callback onEnd, bool simplePatrool, bool forceRandom);
    /// Walks to `point` (the steps are Walk's; this first hands the spare walk's frame back).
    gloam::Sequence MoveToPoint(gloam::Vec3 point, float stopingDistance, Sway variation, Callback onReached,
                                float maxTime);
    gloam::Sequence Walk(gloam::Vec3 point, float stopingDistance, Sway variation, Callback onReached, float maxTime);
    gloam::Sequence MoveToTarget(ProviderRef provider, float stopingDistance, Sway variation, Callback onReached);
    void Variate(const Sway& variation);
    gloam::Sequence MoveAround(Callback onEnd);
    gloam::Sequence LookAround(float speed, float time, Callback onFihish);
    void FullLookAround(Callback onEnd);
    gloam::Ref<Waypoint> GetNextWaypoint(bool forceRandom);
    gloam::Ref<Waypoint> GetRandomWaypoint();
    Sway PatrolSway();
    Sway PursuitSway();
    /// The calm, endless patrol as the current action.
    void StartCalmPatrol(std::string detail);

    // ---- reactions and combat (MonsterAIReactions.cpp)
    void OnBecomeVisible(gloam::Ref<Sensors::VisualSensorDataProvider> provider);
    void OnBecomeInvisible(gloam::Ref<Sensors::VisualSensorDataProvider> provider);
    gloam::Sequence OnInvisible(gloam::Ref<Sensors::VisualSensorDataProvider> provider);
    void OnHearSomething(gloam::Ref<Sensors::AudioSensorDataProvider> provider);
    void OnTouch(gloam::Ref<Sensors::TouchSensorDataProvider> provider);
    void OnDamage(float damage, gloam::Vec3 direction);
    void OnDamage(gloam::Ref<Sensors::DamageSensorDataProvider> provider);
    void Attack(ProviderRef sensorData);
    gloam::Sequence DoApplyDamage(ProviderRef provider, Callback onApplied);
    void ApplyDamage(ProviderRef provider, Callback onApplied);
    gloam::Sequence WaitAndAttack(ProviderRef sensorData);
    void StartRunning();
    gloam::Sequence RunAway();
    /// Walks to where a vanished target was last seen, searches, then patrols.
    void LoseTarget(gloam::Vec3 lastPosition, const std::string& who);
    void Hurt(gloam::SceneObject& target);

    // ---- helpers
    bool hasPanicHealth(bool includeLevel) const;
    float health() const;
    gloam::Vec3 position() const;
    /// A complete path leads from where it stands to `to` (planned into `plan`, whose corner
    /// list is kept: planning every leg allocates nothing).
    bool reachable(gloam::Vec3 to);
    double now() const;
    void trace(const char* action, std::string detail);
    static std::string nameOf(const ProviderRef& provider);

    bool canAttack = true;
    float initialSpeed = 0;
    int currentWaypoint = 0;
    int indexDirection = 1;
    WaypointMovementType movementType = WaypointMovementType::Random;
    int moveAfterInvisibleMinCount = 2;
    int moveAfterInvisibleMaxCount = 4;
    float moveAfterInvisibleMinTime = 0.5f;
    float moveAfterInvisibleMaxTime = 0.5f;
    gloam::Signal<> onHit;
    /// Raised as each chase of a target begins (the scene's sting), before the chase's first step.
    gloam::Signal<> onChase;
    float minPatroolDelay = 1;
    float presuitEndDelay = 2;
    float invisibleStoppingDistance = 0.2f;
    float visibleStoppingDistance = 2.5f;
    float maxPatroolDelay = 5;
    bool retreatAfterHit = true;
    float damageDelay = 0.2f;
    float damage = 0;
    float patroolingVariation = 1;
    float presuitAdditionalSpeed = 2;
    float pursuitVariation = 4;
    float retreatMinTime = 1;
    float retreatMaxTime = 3;
    float attackDistance = 1;
    float resumeMovingAfterAttackTime = 1;
    float panicHealth = 30;
    float minimumAttackDelay = 2;
    std::vector<gloam::Ref<Waypoint>> localWaypoints;
    bool runningAway = false;
    gloam::NavPath plan;
    // An unstarted walk made when the monster is activated and dropped just before its first
    // walk: its frame waits in the sequences' frame pool for that walk, so that the first leg of
    // a patrol (in a frame where nothing else happens) asks the heap for nothing.
    gloam::Sequence spareWalk;
    gloam::Ref<gloam::NavAgent> agent;
    gloam::SequenceHandle currentAction;
    gloam::Ref<Decorations::Destructable> destructable;
    gloam::Ref<Sensors::VisualSensor> visualSensor;
    // The other senses are kept too, so that Deactivated removes its listeners from exactly the
    // sensors Activated added them to (a lookup at Deactivated finds nothing on a subtree that is
    // being switched off, which would leave listeners behind and double them at the next start).
    gloam::Ref<Sensors::AudioSensor> audioSensor;
    gloam::Ref<Sensors::TouchSensor> touchSensor;
    gloam::Ref<Sensors::DamageSensor> damageSensor;
    std::string currentActionName;  // for the trace and tests
};

}  // namespace AI
