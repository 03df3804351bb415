// MonsterAI: the wiring to the senses and to health, the reactions to sensor events, the strike,
// the retreat after a strike and the flight of a badly hurt monster. Movement: MonsterAI.cpp.

#include "MonsterAI.h"

#include "AudioSensor.h"
#include "DamageSensor.h"
#include "Destructable.h"
#include "TouchSensor.h"
#include "VisualSensor.h"

#include <gloam/engine.h>
#include <gloam/nav_agent.h>
#include <gloam/navigation_system.h>
#include <gloam/physics_system.h>
#include <gloam/player_damage_receiver.h>

#include <cmath>
#include <limits>

using gloam::Ref;
using gloam::Sequence;
using gloam::Vec3;
using gloam::WaitFrame;
using gloam::WaitSeconds;

namespace AI {

namespace {
using HealthListener = void (MonsterAI::*)(float, Vec3);
using ReportListener = void (MonsterAI::*)(Ref<Sensors::DamageSensorDataProvider>);
}  // namespace

// ---------------------------------------------------------------- health

float MonsterAI::health() const { return destructable ? destructable->HealthAmount() : 0.0f; }

// With a Destructable: health at or below (includeLevel) or strictly below the panic level.
bool MonsterAI::hasPanicHealth(bool includeLevel) const {
    if (!destructable) return false;
    const float h = destructable->HealthAmount();
    return includeLevel ? h <= panicHealth : h < panicHealth;
}

// ---------------------------------------------------------------- lifecycle

void MonsterAI::Activated() {
    agent = getComponent<gloam::NavAgent>();
    if (agent) {
        agent->setEnabled(true);
        agent->passesMonsterDoors = true;  // the doors its level opens for it as it comes
        initialSpeed = agent->speed;
    } else {
        engine().log().warning("{}: no NavAgent on the monster's object; it stands where it is", ScriptComponent::describe());
    }
    const int route = int(movementType);
    if (route < 0 || route > 2) {
        // Scene data out of range would leave the patrol with no waypoint to choose, ever.
        engine().log().warning("{}: movementType {} is not 0 (random), 1 (circular) or 2 (ping-pong); it walks at random",
                               ScriptComponent::describe(), route);
        movementType = WaypointMovementType::Random;
    }
    destructable = getComponent<Decorations::Destructable>();
    if (destructable) destructable->OnDamage().AddListener(this, static_cast<HealthListener>(&MonsterAI::OnDamage));
    visualSensor = object().getComponentInChildren<Sensors::VisualSensor>();
    if (visualSensor) {
        visualSensor->OnBecomeInvisible().AddListener(this, &MonsterAI::OnBecomeInvisible);
        visualSensor->OnBecomeVisible().AddListener(this, &MonsterAI::OnBecomeVisible);
    }
    audioSensor = object().getComponentInChildren<Sensors::AudioSensor>();
    if (audioSensor) audioSensor->OnDetected().AddListener(this, &MonsterAI::OnHearSomething);
    touchSensor = object().getComponentInChildren<Sensors::TouchSensor>();
    if (touchSensor) touchSensor->OnTouchStart().AddListener(this, &MonsterAI::OnTouch);
    damageSensor = getComponent<Sensors::DamageSensor>();
    if (damageSensor) damageSensor->OnDamage().AddListener(this, static_cast<ReportListener>(&MonsterAI::OnDamage));
    // Room made now for what the first walk needs: its planned path and its coroutine frame.
    plan.reserveCorners();
    if (spareWalk.empty()) spareWalk = Walk(position(), 0, nullptr, nullptr, 0);
    StartCalmPatrol("activated");
}

void MonsterAI::Deactivated() {
    currentAction = {};
    if (auto* a = agent.get()) {
        // Back to the patrol speed, so that the next Activated does not take a chase's speed for
        // the monster's own and run faster after every switch.
        a->speed = initialSpeed;
        a->setEnabled(false);
    }
    if (auto* v = visualSensor.get()) {
        v->OnBecomeInvisible().RemoveListener(this, &MonsterAI::OnBecomeInvisible);
        v->OnBecomeVisible().RemoveListener(this, &MonsterAI::OnBecomeVisible);
    }
    if (auto* s = audioSensor.get()) s->OnDetected().RemoveListener(this, &MonsterAI::OnHearSomething);
    if (auto* s = touchSensor.get()) s->OnTouchStart().RemoveListener(this, &MonsterAI::OnTouch);
    if (auto* s = damageSensor.get()) s->OnDamage().RemoveListener(this, static_cast<ReportListener>(&MonsterAI::OnDamage));
    if (auto* d = destructable.get()) d->OnDamage().RemoveListener(this, static_cast<HealthListener>(&MonsterAI::OnDamage));
    StopAllSequences();
}

// ---------------------------------------------------------------- reactions

void MonsterAI::OnBecomeVisible(Ref<Sensors::VisualSensorDataProvider> provider) {
    if (agent) agent->stoppingDistance = visibleStoppingDistance;
    const std::string who = nameOf(provider);
    if (hasPanicHealth(true)) {
        if (runningAway) {
            trace("sight gained", who + ": ignored while running away at the panic level");
            return;
        }
        trace("sight gained", who + ": health at the panic level");
        StartAction(RunAway(), "flight", "from " + who);
        return;
    }
    trace("sight gained", who);
    Attack(provider);
}

void MonsterAI::OnBecomeInvisible(Ref<Sensors::VisualSensorDataProvider> provider) {
    if (runningAway) {
        trace("sight lost", nameOf(provider) + ": ignored while running away");
        return;
    }
    trace("sight lost", nameOf(provider));
    if (agent) agent->stoppingDistance = invisibleStoppingDistance;
    StartAction(OnInvisible(provider), "pursuit", nameOf(provider));
}

Sequence MonsterAI::OnInvisible(Ref<Sensors::VisualSensorDataProvider> provider) {
    const std::string who = nameOf(provider);
    Vec3 last = provider ? provider->transform().position() : position();
    const double start = now();
    // Sight lost in the middle of a strike ends the strike before it lets the agent go on; the
    // pursuit must walk, not stand halted where the swing began.
    if (agent) agent->resume();
    while (now() - start < presuitEndDelay) {
        // A target destroyed during the pursuit is given up where it was last known (below).
        if (!provider) break;
        last = provider->transform().position();
        if (agent) agent->setDestination(last);
        co_await WaitFrame();
    }
    if (provider) last = provider->transform().position();
    if (reachable(last)) {
        StartAction(MoveToPoint(last, attackDistance, nullptr,
                                [this] {
                                    StartAction(MoveAround([this] { StartCalmPatrol("search over"); }), "search");
                                },
                                0),
                    "go to last seen", who);
    } else {
        StartCalmPatrol(who + " cannot be reached");
    }
}

void MonsterAI::LoseTarget(Vec3 lastPosition, const std::string& why) {
    if (agent) agent->stoppingDistance = invisibleStoppingDistance;
    if (reachable(lastPosition)) {
        StartAction(MoveToPoint(lastPosition, attackDistance, nullptr,
                                [this] {
                                    StartAction(MoveAround([this] { StartCalmPatrol("search over"); }), "search");
                                },
                                0),
                    "go to last seen", why);
    } else {
        StartCalmPatrol(why);
    }
}

void MonsterAI::OnHearSomething(Ref<Sensors::AudioSensorDataProvider> provider) {
    const std::string who = nameOf(provider);
    if (hasPanicHealth(false)) {
        trace("noise heard", who + ": ignored at panic health");
        return;
    }
    if (runningAway) {
        trace("noise heard", who + ": ignored while running away");
        return;
    }
    trace("noise heard", who);
    const Vec3 at = provider->transform().position();
    if (reachable(at))
        StartAction(MoveToPoint(at, attackDistance, nullptr, [this] { StartCalmPatrol("noise investigated"); }, 0),
                    "investigate", who);
    else
        StartCalmPatrol(who + " cannot be reached");
}

void MonsterAI::OnTouch(Ref<Sensors::TouchSensorDataProvider> provider) {
    const std::string who = nameOf(provider);
    if (retreatAfterHit) {
        if (runningAway) {
            trace("touch begins", who + ": ignored while running away");
            return;
        }
        trace("touch begins", who);
        StartRunning();
        return;
    }
    trace("touch begins", who);
    Attack(provider);
}

void MonsterAI::OnDamage(float, Vec3) {
    const float h = health();
    if (std::fabs(h) <= 1e-5f) {
        trace("monster hit", "health 0");
        currentActionName = "stopped";
        trace("stopped", "health 0");
        setEnabled(false);
        return;
    }
    if (h < panicHealth) {
        trace("monster hit", "health " + std::to_string(int(std::lround(h))) + ": below the panic level");
        StartAction(RunAway(), "flight", "hurt");
        return;
    }
    trace("monster hit", "health " + std::to_string(int(std::lround(h))));
}

void MonsterAI::OnDamage(Ref<Sensors::DamageSensorDataProvider> provider) {
    if (runningAway) {
        trace("damage report", nameOf(provider) + ": ignored while running away");
        return;
    }
    trace("damage report", nameOf(provider));
    Attack(provider);
}

// ---------------------------------------------------------------- combat

void MonsterAI::Attack(ProviderRef sensorData) {
    if (agent) agent->speed = initialSpeed + presuitAdditionalSpeed;
    onChase.Invoke();
    StartAction(MoveToTarget(sensorData, attackDistance, PursuitSway(),
                             [this, sensorData] {
                                 // Face the target upright: looking at its pivot at the monster's
                                 // own height keeps a tall or short target from tipping it over.
                                 if (sensorData) {
                                     Vec3 at = sensorData->transform().position();
                                     at.y = position().y;
                                     if (gloam::distance(at, position()) > 1e-4f) transform().lookAt(at, Vec3::up());
                                 }
                                 StartSequence(DoApplyDamage(sensorData, [this, sensorData] {
                                     if (retreatAfterHit) StartRunning();
                                     else StartAction(WaitAndAttack(sensorData), "wait", nameOf(sensorData));
                                 }));
                             }),
                "chase", nameOf(sensorData));
}

Sequence MonsterAI::DoApplyDamage(ProviderRef provider, Callback onApplied) {
    if (!canAttack) {
        trace("strike", "skipped: too soon after the last one");
        if (onApplied) onApplied();
        co_return;
    }
    canAttack = false;
    CallLater("AllowToAttack", minimumAttackDelay);
    currentActionName = "strike";
    trace("strike", nameOf(provider));
    if (agent) agent->halt();
    onHit.Invoke();
    co_await WaitSeconds(damageDelay);
    // A target that vanished during the swing is missed like one that stepped out of reach.
    if (!provider || gloam::distance(position(), provider->transform().position()) > attackDistance) {
        trace("strike", "missed: " + nameOf(provider) + " out of reach");
        if (onApplied) onApplied();
        if (agent) agent->resume();
        co_return;
    }
    // The blow needs a clear line: a wall or a shut door between takes it.
    if (gloam::Ref<gloam::Collider> wall = gloam::Physics::Obstruction(object(), provider->object())) {
        trace("strike", "blocked: " + nameOf(provider) + " behind " + wall->object().name());
        if (onApplied) onApplied();
        if (agent) agent->resume();
        co_return;
    }
    Hurt(provider->object());
    co_await WaitSeconds(resumeMovingAfterAttackTime);
    if (agent) agent->resume();
    if (onApplied) onApplied();
}

void MonsterAI::ApplyDamage(ProviderRef provider, Callback onApplied) {
    StartSequence(DoApplyDamage(std::move(provider), std::move(onApplied)));
}

void MonsterAI::AllowToAttack() { canAttack = true; }

Sequence MonsterAI::WaitAndAttack(ProviderRef sensorData) {
    co_await WaitSeconds(minimumAttackDelay);
    Attack(sensorData);
}

void MonsterAI::StartRunning() {
    runningAway = true;
    const Vec3 post = position();
    const float t = random().range(retreatMinTime, retreatMaxTime);
    StartAction(Patrool(t,
                        [this, post] {
                            runningAway = false;
                            StartAction(MoveToPoint(post, attackDistance, nullptr,
                                                    [this] { StartCalmPatrol("back at the post"); }, 0),
                                        "return to post");
                        },
                        false, false),
                "retreat", fmt::format("{:.1f} s", t));
}

Sequence MonsterAI::RunAway() {
    runningAway = true;
    float best = std::numeric_limits<float>::lowest();
    Ref<Waypoint> farthest;
    for (int i = 0; i < Waypoint::WaypointsCount(); ++i) {
        Ref<Waypoint> w = Waypoint::GetWaypoint(i);
        if (!w) continue;
        const float d = gloam::distance(position(), w->transform().position());
        if (d > best) {
            best = d;
            farthest = w;
        }
        co_await WaitFrame();
    }
    if (!farthest) {
        // Nowhere to flee to (no waypoint in the level, or the one found is gone): the flight
        // ends where it began and the monster goes back to its rounds. A cornered monster
        // fights on: its patrol attacks what it sees.
        runningAway = false;
        StartCalmPatrol("no waypoint to flee to");
        co_return;
    }
    StartAction(MoveToPoint(farthest->transform().position(), attackDistance, nullptr,
                            [this] {
                                runningAway = false;
                                StartCalmPatrol("flight over");
                            },
                            0),
                "flight", "to " + farthest->object().name());
}

void MonsterAI::Hurt(gloam::SceneObject& target) {
    // A target without the kit's receiver is struck harmlessly.
    Ref<gloam::PlayerDamageReceiver> receiver = target.getComponentInChildren<gloam::PlayerDamageReceiver>();
    if (!receiver) return;
    gloam::DamageRecord record;
    record.amount = damage;
    record.source = transform();
    record.originatingSource = transform();
    record.kind = gloam::DamageKind::Unknown;
    receiver->hurt(record);
}

}  // namespace AI
