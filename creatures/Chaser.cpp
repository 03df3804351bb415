#include "Chaser.h"

#include <gloam/navigation_system.h>
#include <gloam/scene_check.h>
#include <gloam/engine.h>
#include <gloam/nav_agent.h>
#include <gloam/physics_system.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

using gloam::Quat;
using gloam::Vec3;

namespace creatures {

template <class Number>
void Chaser<Number>::Created() {
    myTransform = transform();
    clips = anim ? anim->template getComponent<gloam::ClipPlayer>() : gloam::Ref<gloam::ClipPlayer>();
    if (!clips) {
        engine().log().warning("{}: 'anim' names no object with a ClipPlayer; the chaser plays no clips", ScriptComponent::describe());
    } else {
        clips->setWrapMode(gloam::WrapMode::Loop);
        gloam::ClipMixer& m = clips->mixer();
        m.setWrapMode(attackAnim, gloam::WrapMode::Once);
        m.setLayer(attackAnim, 2);
        clips->Stop();
        // Told once here rather than at every cross-fade of every frame.
        for (const std::string* name : {&idleAnim, &walkAnim, &attackAnim})
            if (!m.hasClip(*name))
                engine().log().warning("{}: no animation clip named '{}' on {}", ScriptComponent::describe(), *name, anim->path());
    }
    voice = getComponent<gloam::SoundEmitter>();
}

template <class Number>
void Chaser<Number>::FirstTick() {
    gloam::Ref<gloam::SceneObject> player = engine().findWithTag("Player");
    // Without a player, a target the scene data gave is kept.
    if (player) target = player->transform();
    else if (!target) engine().log().warning("{}: no object tagged \"Player\"; the chaser stays idle", ScriptComponent::describe());
    nav = getComponent<gloam::NavAgent>();
    if (!nav) engine().log().warning("{}: no NavAgent on the chaser; it turns and strikes but does not walk", ScriptComponent::describe());
}

template <class Number>
void Chaser<Number>::Tick() {
    // No player (none at the start, or destroyed on the way out of the level): a chase ends and
    // the chaser stands idle rather than walk on to where the player last was.
    if (!target) {
        if (chasing) {
            chasing = false;
            trace("give up", "the player is gone");
            chaseEnded();
        }
        goIdle();
        return;
    }
    const Vec3 player = target->position();
    const float d = gloam::distance(player, myTransform->position());

    if (d >= float(dontComeCloserRange)) {
        crossFade(walkAnim);
        if (nav && !chasing) {
            nav->askSwitchedOff(player);  // as it is switched off again below (goIdle) before anything reads it
        } else if (nav) {
            nav->setEnabled(true);
            nav->setDestination(player);
        }
    } else {
        moveSpeed = 0;  // for good: from now on only the agent moves the chaser
        goIdle();
    }

    if (chasing) {
        const float dt = engine().clock().deltaTime();
        if (manner.pushesForward) myTransform->setPosition(myTransform->position() + myTransform->forward() * (float(moveSpeed) * dt));
        if (manner.turnsToTarget) turnToTarget(dt);
        if (d > float(giveUpRange)) {
            chasing = false;
            trace("give up", distanceText(d));
            chaseEnded();
        }
        if (d < attackRange && engine().clock().time() > attackTime) strike(d);
    }

    if (!chasing) {
        goIdle();
        if (d < float(chaseRange)) {
            chasing = true;
            if (nav) nav->setEnabled(false);
            trace("chase", distanceText(d));
            chaseStarted();
        }
    }
}

template <class Number>
void Chaser<Number>::goIdle() {
    if (clips) clips->mixer().setSpeed(idleAnim, 0.4f);
    crossFade(idleAnim);
    if (nav) nav->setEnabled(false);
}

template <class Number>
void Chaser<Number>::turnToTarget(float dt) {
    const Vec3 toTarget = target->position() - myTransform->position();
    // Straight above or below there is no heading to turn to.
    if (Vec3{toTarget.x, 0, toTarget.z}.lengthSquared() < 1e-8f) return;
    const Quat look = Quat::lookRotation(toTarget, Vec3::up());
    const Quat turned = Quat::slerp(myTransform->rotation(), look, std::min(1.0f, float(rotationSpeed) * dt));
    myTransform->setEulerAngles({0, turned.eulerAngles().y, 0});
}

template <class Number>
void Chaser<Number>::strike(float d) {
    // Nothing strikes through a wall: a blocked line is a swing not taken, tried again after the
    // repeat time.
    if (gloam::Ref<gloam::Collider> wall = gloam::Physics::Obstruction(object(), target->object())) {
        trace("strike", fmt::format("blocked: {} behind {}", distanceText(d), wall->object().name()));
        attackTime = engine().clock().time() + attackRepeatTime;
        return;
    }
    if (clips) clips->mixer().setSpeed(attackAnim, 2);
    crossFade(attackAnim);
    trace("strike", distanceText(d));
    engine().sendMessage(target->object(), "Damage", gloam::Value(maximumHitPoints));
    attackTime = engine().clock().time() + attackRepeatTime;
    if (voice) {
        // The scale undoes the emitter's own volume; a muted emitter stays silent rather than
        // dividing by zero.
        const float scale = voice->volume > 0 ? manner.strikeVolume / voice->volume : 0.0f;
        voice->PlayOneShot(attack, scale);
    }
    if (nav) nav->setEnabled(false);
}

template <class Number>
void Chaser<Number>::crossFade(const std::string& clip) {
    if (clips && clips->mixer().hasClip(clip)) clips->CrossFade(clip);
}

template <class Number>
std::string Chaser<Number>::distanceText(float d) const {
    return fmt::format("{} at {:.2f} m", target->object().name(), d);
}

template <class Number>
void Chaser<Number>::trace(const char* action, std::string detail) {
    if (engine().tracing())
        engine().trace("ai", {{"object", object().name()}, {"action", action}, {"detail", std::move(detail)}});
}

template <class Number>
void Chaser<Number>::CheckScene(gloam::SceneCheck& check) const {
    // Only where it stands: dontComeCloserRange at or above attackRange is the chaser's own way
    // (it stands off and strikes only a player who comes in), not a mistake of the scene.
    gloam::checkWalker(check, *this, "", {});
}

template class Chaser<float>;
template class Chaser<int>;

}  // namespace creatures
