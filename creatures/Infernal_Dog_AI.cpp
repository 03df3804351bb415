#include "Infernal_Dog_AI.h"

#include <gloam/navigation_system.h>
#include <gloam/scene_check.h>
#include <gloam/engine.h>
#include <gloam/nav_agent.h>
#include <gloam/physics_system.h>
#include <gloam/pose_animator.h>

#include <fmt/format.h>

using gloam::Vec3;

namespace {

const char* nameOf(Infernal_Dog_AI::State s) {
    switch (s) {
        case Infernal_Dog_AI::State::Patrolling: return "patrol";
        case Infernal_Dog_AI::State::Chase: return "chase";
        case Infernal_Dog_AI::State::Attack: return "attack";
        case Infernal_Dog_AI::State::Escape: return "escape";
        case Infernal_Dog_AI::State::Regenerate: return "regenerate";
        case Infernal_Dog_AI::State::Death: return "death";
    }
    return "?";
}

}  // namespace

// ---------------------------------------------------------------- hooks

void Infernal_Dog_AI::FirstTick() {
    state = State::Patrolling;
    nav = getComponent<gloam::NavAgent>();
    anim = getComponent<gloam::PoseAnimator>();
    if (!nav) engine().log().warning("{}: no NavAgent on the hound's object; it stays where it is", ScriptComponent::describe());
    if (!anim) engine().log().warning("{}: no PoseAnimator on the hound's object; it goes unanimated", ScriptComponent::describe());
    if (patrolWayPoints.empty())
        engine().log().warning("{}: patrolWayPoints is empty; the hound stands guard where it is", ScriptComponent::describe());
    traceState();
}

void Infernal_Dog_AI::Tick() {
    if (!nav) return;
    switch (state) {
        case State::Patrolling: Patrolling(); break;
        case State::Chase: Chase(); break;
        case State::Attack: Attack(); break;
        case State::Escape: Escape(); break;
        case State::Regenerate: Regenerate(); break;
        case State::Death: break;
    }
    if (anim) anim->SetFloat("speed", nav->velocity().length());
    traceState();
}

void Infernal_Dog_AI::VolumeStaying(gloam::Collider& other) {
    if (!other.object().compareTag("Player") || state == State::Attack) return;
    // A dead hound stays dead, even when a second collider still feels the player.
    if (state == State::Death) return;
    if (Health > float(minHealthToEscape)) {
        player = other.object();
        state = State::Chase;
        if (nav) nav->resume();
    } else {
        // The hunted player is kept; a hound that never had one (one that starts weak) flees
        // from the player it feels rather than from nobody.
        if (!player) player = other.object();
        state = State::Escape;
    }
    traceState();
}

// ---------------------------------------------------------------- damage

void Infernal_Dog_AI::GetDamage(int Damage) {
    StartSequence(StopAndResume(), "StopAndResume");
    if (Health > 0) {
        Health -= float(Damage);
        player = engine().findWithTag("Player");
        if (anim) anim->SetTrigger("GetHit");
        state = State::Chase;
    }
    if (Health <= float(minHealthToEscape)) state = State::Escape;
    if (Health <= 0) Death();
    trace("hurt", fmt::format("damage {}, health {:.0f}", Damage, Health));
    traceState();
}

gloam::Sequence Infernal_Dog_AI::StopAndResume() {
    if (auto* a = nav.get()) a->halt();
    co_await gloam::WaitSeconds(damageWaitTime);
    if (auto* a = nav.get()) a->resume();
}

void Infernal_Dog_AI::Death() {
    StopAllSequences();
    state = State::Death;
    if (auto* a = nav.get()) a->halt();
    if (anim) anim->SetTrigger("death");
    if (auto c = getComponent<gloam::Collider>()) engine().destroy(*c);
}

// ---------------------------------------------------------------- states

void Infernal_Dog_AI::Patrolling() {
    nav->resume();
    nav->speed = patrolSpeed;
    if (patrolWayPoints.empty()) return;
    if (Arrived()) {
        patrolTimer += frameTime();
        if (patrolTimer >= patrolWaitTime) {
            wayPointIndex = wayPointIndex + 1 >= int(patrolWayPoints.size()) ? 0 : wayPointIndex + 1;
            patrolTimer = 0;
            trace("patrol", headingFor());
        }
    } else {
        patrolTimer = 0;
    }
    // A waypoint whose object is gone sets no destination: the hound waits as at a reached one
    // and heads for the next.
    if (auto* wp = patrolWayPoints[size_t(wayPointIndex)].get()) nav->setDestination(wp->position());
}

void Infernal_Dog_AI::Chase() {
    // The player is gone (destroyed, or there was no "Player" when the hound was hit): it has
    // nobody to chase and goes back to its round.
    if (!player) {
        state = State::Patrolling;
        return;
    }
    nav->resume();
    nav->speed = chaseSpeed;
    nav->setDestination(player->transform().position());
    attackTimer = attackWaitTime;  // the first bite of the attack comes at once
    if (nav->remainingDistance() <= attackDistance) state = State::Attack;
}

void Infernal_Dog_AI::Attack() {
    if (!player) {
        state = State::Patrolling;
        return;
    }
    nav->halt();
    attackTimer += frameTime();
    const Vec3 target = player->transform().position();
    Face(target);
    if (gloam::distance(transform().position(), target) <= attackDistance) {
        if (attackTimer >= attackWaitTime) {
            bite();
            attackTimer = 0;
        }
    } else {
        // Out-of-range time adds up over the whole attack; only going back to the chase resets it.
        chaseTimer += frameTime();
        if (chaseTimer >= chaseWaitTime) {
            state = State::Chase;
            chaseTimer = 0;
            attackTimer = 0;
        }
    }
}

void Infernal_Dog_AI::Escape() {
    // With nobody to flee from there is no flight point: the hound regenerates where it stands.
    if (!player) {
        state = State::Regenerate;
        return;
    }
    nav->resume();
    nav->updateRotation = true;
    nav->speed = chaseSpeed;
    const Vec3 from = player->transform().position();
    Vec3 away = transform().position() - from;
    // Standing right on the player there is no ray through the hound: it flees backwards.
    away = away.length() > 1e-4f ? away.normalized() : -transform().forward();
    nav->setDestination(from + away * distanceToEscape);
    if (Arrived()) state = State::Regenerate;
}

void Infernal_Dog_AI::Regenerate() {
    Health += 3 * frameTime();
    if (Health >= 100) state = State::Patrolling;
}

void Infernal_Dog_AI::bite() {
    // No bite through a wall or a shut door: the hound waits out its attack time again.
    if (gloam::Ref<gloam::Collider> wall = gloam::Physics::Obstruction(object(), *player)) {
        trace("bite", fmt::format("blocked: {} behind {}", playerName(), wall->object().name()));
        return;
    }
    engine().log().info("hit");
    if (anim) anim->SetTrigger("bite");
    trace("bite", playerName());
    onBite.Invoke();
}

// ---------------------------------------------------------------- helpers

// Arrival is the remaining path below the agent's stopping distance, or no path left. The agent
// brakes inside its stopping distance and, once it stands on its destination, drops its path
// (remaining distance 0): with the agent's default stopping distance of 0 the comparison alone
// never holds, and the hound would wait at its first waypoint for good or never end a flight. A
// destination the agent cannot plan to counts as reached too, so an unreachable waypoint is passed
// over and a hound with nowhere to flee regenerates where it is.
bool Infernal_Dog_AI::Arrived() const {
    // Only the remaining path up to the stopping distance matters (the same comparison, cheaper).
    return nav->remainingDistanceUpTo(nav->stoppingDistance) < nav->stoppingDistance || !nav->hasPath();
}

void Infernal_Dog_AI::Face(Vec3 target) {
    // Upright: the player's pivot taken at the hound's own height, so a player on a step or a
    // stair does not tip the hound over.
    const Vec3 at{target.x, transform().position().y, target.z};
    if (gloam::distance(at, transform().position()) > 1e-4f) transform().lookAt(at, Vec3::up());
}

float Infernal_Dog_AI::frameTime() const { return engine().clock().deltaTime(); }

std::string_view Infernal_Dog_AI::playerName() const {
    auto* p = player.get();
    return p ? std::string_view(p->name()) : "nothing";
}

std::string_view Infernal_Dog_AI::headingFor() {
    if (patrolWayPoints.empty()) return "no route: standing guard";
    auto* wp = patrolWayPoints[size_t(wayPointIndex)].get();
    if (!wp) return "heading for a waypoint that is gone";
    detail_.assign("heading for ");
    detail_ += wp->object().name();
    return detail_;
}

void Infernal_Dog_AI::trace(const char* action, std::string_view detail) {
    if (engine().tracing()) engine().trace("ai", {{"object", object().name()}, {"action", action}, {"detail", detail}});
}

void Infernal_Dog_AI::traceState() {
    if (stateTraced && state == tracedState) return;
    stateTraced = true;
    tracedState = state;
    std::string_view detail;
    switch (state) {
        case State::Patrolling: detail = headingFor(); break;
        case State::Chase:
        case State::Attack: detail = playerName(); break;
        case State::Escape:
        case State::Regenerate:
        case State::Death:
            detail_.clear();
            fmt::format_to(std::back_inserter(detail_), "health {:.0f}", Health);
            detail = detail_;
            break;
    }
    trace(nameOf(state), detail);
}

void Infernal_Dog_AI::CheckScene(gloam::SceneCheck& check) const {
    std::vector<gloam::RoutePoint> route;
    for (size_t i = 0; i < patrolWayPoints.size(); ++i)
        if (gloam::TransformNode* t = patrolWayPoints[i].get())
            route.push_back({fmt::format("patrol point {} ('{}')", i, t->object().path()), t->position()});
    gloam::checkWalker(check, *this, "patrolWayPoints", route);
}
