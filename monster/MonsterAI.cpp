// MonsterAI: data and movement actions (the patrol, the walks, the sway, the search, the
// look-around and the choice of waypoints). Reactions and combat: MonsterAIReactions.cpp.

#include "MonsterAI.h"

#include "VisualSensor.h"

#include <gloam/engine.h>
#include <gloam/nav_agent.h>
#include <gloam/navigation_system.h>
#include <gloam/scene_check.h>

#include <algorithm>
#include <cmath>

using gloam::Ref;
using gloam::Sequence;
using gloam::Vec3;
using gloam::WaitFrame;
using gloam::WaitSeconds;

namespace AI {

// ---------------------------------------------------------------- helpers

Vec3 MonsterAI::position() const { return transform().position(); }
bool MonsterAI::reachable(Vec3 to) {
    gloam::Navigation::CalculatePath(position(), to, plan);
    return plan.complete();
}
double MonsterAI::now() const { return engine().clock().time(); }

void MonsterAI::trace(const char* action, std::string detail) {
    if (engine().tracing())
        engine().trace("ai", {{"object", object().name()}, {"action", action}, {"detail", std::move(detail)}});
}

std::string MonsterAI::nameOf(const ProviderRef& provider) {
    auto* p = provider.get();
    return p ? p->object().name() : std::string("nothing");
}

void MonsterAI::StartAction(Sequence action, const char* name, std::string detail) {
    StopAllSequences();
    currentActionName = name;
    trace(name, std::move(detail));
    currentAction = StartSequence(std::move(action));
}

void MonsterAI::StartCalmPatrol(std::string detail) {
    StartAction(Patrool(-1, nullptr, true, false), "patrol", std::move(detail));
}

// ---------------------------------------------------------------- sway

namespace {
// A sway grows with the remaining path, `share` of it, up to `cap`: the path is needed only up to
// where that share reaches the cap (a hair past it, so that rounding cannot tell the two apart).
float remainingForSway(const gloam::NavAgent* agent, float share, float cap) {
    if (!agent) return 0.0f;
    return cap > 0 ? agent->remainingDistanceUpTo(1.001f * cap / share) : agent->remainingDistance();
}
}  // namespace

MonsterAI::Sway MonsterAI::PatrolSway() {
    const float r = float(random().range(-100, 100));
    return [this, r] {
        const float remaining = remainingForSway(agent.get(), 0.1f, patroolingVariation);
        return std::sin(float(now()) + r) * std::min(0.1f * remaining, patroolingVariation);
    };
}

MonsterAI::Sway MonsterAI::PursuitSway() {
    const float r = float(random().range(-100, 100));
    return [this, r] {
        const float remaining = remainingForSway(agent.get(), 0.5f, pursuitVariation);
        return std::sin(float(now()) + r) * std::min(0.5f * remaining, pursuitVariation);
    };
}

void MonsterAI::Variate(const Sway& variation) {
    if (!variation) return;
    gloam::NavAgent* a = agent.get();
    if (!a) return;
    // up x velocity is the right-hand side of the walk in our left-handed frame.
    const Vec3 side = gloam::cross(transform().up(), a->velocity()).normalized();
    const Vec3 offset = side * variation() * engine().clock().deltaTime();
    const gloam::NavTrace t = gloam::Navigation::Trace(position() + offset, a->nextPosition());
    if (t.reachedEnd) a->move(offset);
}

// ---------------------------------------------------------------- the patrol

Sequence MonsterAI::Patrool(float time, Callback onEnd, bool simplePatrool, bool forceRandom) {
    if (agent) agent->speed = initialSpeed + (simplePatrool ? 0.0f : presuitAdditionalSpeed);
    const double endTime = now() + time;
    while ((time > 0 && now() < endTime) || time < 0) {
        if (visualSensor && visualSensor->VisibleCount() > 0 && !runningAway) {
            // Attack starts a new current action, which stops this patrol; it ends at its next wait.
            Attack(visualSensor->GetVisible(0));
            break;
        }
        if (Waypoint::WaypointsCount() == 0) {
            co_await WaitFrame();
            continue;
        }
        Ref<Waypoint> wp = GetNextWaypoint(forceRandom);
        if (!wp) {
            co_await WaitFrame();
            continue;
        }
        if (simplePatrool) co_await WaitSeconds(random().range(minPatroolDelay, maxPatroolDelay));
        // The pause may have outlived the waypoint; choose again rather than walk to nothing.
        if (!wp) continue;
        const Vec3 target = wp->transform().position();
        co_await MoveToPoint(target, attackDistance, PatrolSway(), nullptr, time);
        co_await WaitFrame();
    }
    if (onEnd) onEnd();
}

// ---------------------------------------------------------------- walks

Sequence MonsterAI::MoveToPoint(Vec3 point, float stopingDistance, Sway variation, Callback onReached, float maxTime) {
    spareWalk = {};  // its frame goes back to the pool, which the walk's frame is taken from
    return Walk(point, stopingDistance, std::move(variation), std::move(onReached), maxTime);
}

Sequence MonsterAI::Walk(Vec3 point, float stopingDistance, Sway variation, Callback onReached, float maxTime) {
    gloam::NavAgent* a = agent.get();
    if (a) {
        a->resume();
        a->setDestination(point);
    }
    const double endTime = now() + maxTime;
    if (!a || !reachable(point)) {
        if (onReached) onReached();
        co_return;
    }
    for (;;) {
        a = agent.get();
        // Besides the three conditions of the walk, it also ends once the agent stands at the end
        // of its path: a point just off the mesh is reached at its stand-in, which may lie
        // farther than the stopping distance, and the monster would otherwise stand there for
        // good waiting to come closer.
        const bool goesOn = a && gloam::distance(position(), point) > stopingDistance &&
                            a->pathStatus() == gloam::NavPathStatus::Complete && a->hasPath() &&
                            (maxTime <= 0 || now() < endTime);
        if (!goesOn) break;
        Variate(variation);
        co_await WaitFrame();
    }
    if (onReached) onReached();
}

Sequence MonsterAI::MoveToTarget(ProviderRef provider, float stopingDistance, Sway variation, Callback onReached) {
    gloam::NavAgent* a = agent.get();
    if (!provider || !a) {
        trace("idle", "the target is gone");
        currentActionName = "idle";
        co_return;
    }
    a->resume();
    if (!a->setDestination(provider->transform().position()) || a->pathStatus() != gloam::NavPathStatus::Complete) {
        trace("idle", nameOf(provider) + " cannot be reached");
        currentActionName = "idle";
        co_return;
    }
    Vec3 lastSeen = provider->transform().position();
    for (;;) {
        a = agent.get();
        if (!a) co_return;
        if (!provider) {
            // The target vanished in the middle of the chase (its object was destroyed). The
            // monster does what it does when it loses sight of a target: it goes to where the
            // target last was, searches, and patrols, rather than freezing where it stands.
            LoseTarget(lastSeen, "the target vanished");
            co_return;
        }
        lastSeen = provider->transform().position();
        if (a->hasPath() && gloam::distance(position(), lastSeen) > stopingDistance) {
            a->setDestination(lastSeen);
            Variate(variation);
            co_await WaitFrame();
        } else {
            if (onReached) onReached();
            co_return;
        }
    }
}

// ---------------------------------------------------------------- search and look-around

Sequence MonsterAI::MoveAround(Callback onEnd) {
    const int n = random().range(moveAfterInvisibleMinCount, moveAfterInvisibleMaxCount);
    for (int i = 0; i < n; ++i) {
        const float t = random().range(moveAfterInvisibleMinTime, moveAfterInvisibleMaxTime);
        co_await Patrool(t, nullptr, true, true);
    }
    if (onEnd) onEnd();
}

Sequence MonsterAI::LookAround(float speed, float time, Callback onFihish) {
    const double endTime = now() + time;
    while (now() < endTime) {
        transform().rotate(Vec3::up(), speed * engine().clock().deltaTime(), gloam::Space::Self);
        co_await WaitFrame();
    }
    if (onFihish) onFihish();
}

void MonsterAI::FullLookAround(Callback onEnd) {
    const int d = std::clamp(random().range(-100, 100), -1, 1);
    StartSequence(LookAround(float(d) * 190.0f, 1, std::move(onEnd)));
}

// ---------------------------------------------------------------- waypoints

Ref<Waypoint> MonsterAI::GetNextWaypoint(bool forceRandom) {
    if (forceRandom) return GetRandomWaypoint();
    std::erase_if(localWaypoints, [](const Ref<Waypoint>& w) { return !w; });
    const bool local = !localWaypoints.empty();
    const int count = local ? int(localWaypoints.size()) : Waypoint::WaypointsCount();
    switch (movementType) {
        case WaypointMovementType::Random:
            return GetRandomWaypoint();
        case WaypointMovementType::Circular:
            currentWaypoint = currentWaypoint + 1 < count ? currentWaypoint + 1 : 0;
            break;
        case WaypointMovementType::PingPong:
            if (count <= 1) {
                // A route of one waypoint: the stepping rule would ask for -1 and 1, which do not
                // exist; the monster keeps to the one it has, pausing there between legs.
                currentWaypoint = 0;
                indexDirection = 1;
                break;
            }
            currentWaypoint += indexDirection;
            if (currentWaypoint < 0) {
                currentWaypoint = 1;
                indexDirection = 1;
            } else if (currentWaypoint >= count) {
                currentWaypoint -= 2;
                indexDirection = -1;
            }
            // A route that lost waypoints since the last step may leave the index past its end
            // even after the turn; turn back from the last one instead of indexing outside it.
            if (currentWaypoint >= count) currentWaypoint = count - 2;
            break;
        default:
            return {};
    }
    if (local) {
        if (currentWaypoint < 0 || currentWaypoint >= count) return {};
        return localWaypoints[size_t(currentWaypoint)];
    }
    return Waypoint::GetWaypoint(currentWaypoint);
}

Ref<Waypoint> MonsterAI::GetRandomWaypoint() {
    std::erase_if(localWaypoints, [](const Ref<Waypoint>& w) { return !w; });
    if (!localWaypoints.empty())
        return localWaypoints[size_t(random().range(0, int(localWaypoints.size())))];
    return Waypoint::GetWaypoint(random().range(0, Waypoint::WaypointsCount()));
}

}  // namespace AI

namespace AI {

void MonsterAI::CheckScene(gloam::SceneCheck& check) const {
    std::vector<gloam::RoutePoint> route;
    auto add = [&](const Waypoint& w) { route.push_back({"waypoint '" + w.object().path() + "'", w.transform().position()}); };
    if (!localWaypoints.empty()) {
        for (auto& w : localWaypoints)
            if (w) add(*w);
    } else {
        for (const Waypoint* w : check.all<Waypoint>()) add(*w);
    }
    gloam::checkWalker(check, *this, localWaypoints.empty() ? "" : "localWaypoints", route);
    // The player it hunts: seen, heard and felt only through the providers on it.
    if (const gloam::SceneObject* player = check.firstTagged("Player"); player && !player->getComponent<Sensors::SensorDataProvider>())
        check.error(*this, "",
                    fmt::format("the player '{}' has no sensor providers (Sensors.VisualSensorDataProvider, "
                                "Sensors.PlayerAudioSensorDataProvider, Sensors.TouchSensorDataProvider): the monster "
                                "can never see, hear or touch it",
                                player->path()));
}

}  // namespace AI
