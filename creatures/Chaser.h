#pragma once
// creatures::Chaser: what the three chaser scripts (creatures::AI, creatures::AIMuvi and
// creatures::AIZvuk) share. A chaser idles until the player (the object tagged "Player") comes nearer than
// `chaseRange`, then walks at the player by its NavAgent, turns to face the player, stands once
// the player is nearer than `dontComeCloserRange`, strikes within `attackRange` every
// `attackRepeatTime` seconds by sending the message "Damage" with `maximumHitPoints` to the
// player's object, and gives up when the player is farther than `giveUpRange`.
//
// The chaser scripts live in the namespace `creatures` because the monster's scripts already use
// the namespace AI (AI::MonsterAI, AI::Waypoint), and a class cannot share its name with a
// namespace in one scope. Scene data names them "AI", "AIMuvi" and "AIZvuk".
//
// `Number` is the type of `moveSpeed`, `chaseRange` and `giveUpRange`: float for AI and AIZvuk,
// int for AIMuvi (compared and multiplied as floats either way).
//
// Each chase start, strike and give-up is traced as "ai" {"object", "action", "detail"}, the
// actions "chase", "strike" and "give up" with the detail "Player at 9.00 m" (the distance that
// decided it), so a run shows what a chaser did and why.

#include <gloam/clip_player.h>
#include <gloam/script_component.h>
#include <gloam/sound.h>

#include <string>

namespace gloam {
class NavAgent;
}

namespace creatures {

template <class Number>
class Chaser : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::TransformNode> target;  // the player, found at FirstTick
    Number moveSpeed = 3;                     // m/s of the chaser's own forward push in a chase
    int rotationSpeed = 3;                    // fraction of the remaining turn made per second
    float attackRange = 2;
    Number chaseRange = 10;
    Number giveUpRange = 20;
    float attackRepeatTime = 1.5f;
    gloam::Ref<gloam::SceneObject> anim;      // the object whose ClipPlayer plays the clips
    float maximumHitPoints = 0.5f;            // sent with each strike
    float hitPoints = 0.5f;                   // kept for scene data; no effect
    gloam::SoundClip attack;                  // the strike sound
    bool checkRay = false;                    // kept for scene data; no effect
    std::string idleAnim = "idle_headless";
    std::string walkAnim = "walkfowardheadless";
    std::string attackAnim = "attack1";
    int dontComeCloserRangee = 4;             // kept for scene data; no effect
    int dontComeCloserRange = 4;
    std::string DamageMessageName = "Damage"; // kept for scene data; strikes always send "Damage"

    void Created();
    void FirstTick();
    /// Its agent on the mesh, and a range it can strike from.
    void CheckScene(gloam::SceneCheck& check) const;
    void Tick();

    static void describe(auto& c) {
        c.field("target", &Chaser::target).optional();  // the player tagged "Player" when there is one
        c.field("moveSpeed", &Chaser::moveSpeed);
        c.field("rotationSpeed", &Chaser::rotationSpeed);
        c.field("attackRange", &Chaser::attackRange);
        c.field("chaseRange", &Chaser::chaseRange);
        c.field("giveUpRange", &Chaser::giveUpRange);
        c.field("attackRepeatTime", &Chaser::attackRepeatTime);
        c.field("anim", &Chaser::anim).optional();
        c.field("maximumHitPoints", &Chaser::maximumHitPoints);
        c.field("hitPoints", &Chaser::hitPoints);
        c.field("attack", &Chaser::attack);
        c.field("checkRay", &Chaser::checkRay);
        c.field("idleAnim", &Chaser::idleAnim);
        c.field("walkAnim", &Chaser::walkAnim);
        c.field("attackAnim", &Chaser::attackAnim);
        c.field("dontComeCloserRangee", &Chaser::dontComeCloserRangee);
        c.field("dontComeCloserRange", &Chaser::dontComeCloserRange);
        c.field("DamageMessageName", &Chaser::DamageMessageName);
    }

    bool isChasing() const { return chasing; }

protected:
    /// How a variant moves and sounds.
    struct Manner {
        bool pushesForward;  // walks on by its own push beside the agent
        bool turnsToTarget;  // turns to face the player
        float strikeVolume;  // the strike sound's volume, whatever the emitter's own setting
    };
    explicit Chaser(Manner manner) : manner(manner) {}

    virtual void chaseStarted() {}
    virtual void chaseEnded() {}

private:
    void goIdle();
    void turnToTarget(float dt);
    void strike(float d);
    /// Cross-fades to a clip of `anim` that exists (missing ones were reported at Created).
    void crossFade(const std::string& clip);
    /// "Player at 9.00 m": who the chaser is after and how far away.
    std::string distanceText(float d) const;
    void trace(const char* action, std::string detail);

    const Manner manner;
    bool chasing = false;
    double attackTime = 0;  // game time before which no strike is made
    gloam::Ref<gloam::NavAgent> nav;
    gloam::Ref<gloam::TransformNode> myTransform;
    gloam::Ref<gloam::ClipPlayer> clips;  // anim's ClipPlayer
    gloam::Ref<gloam::SoundEmitter> voice;  // the chaser's own SoundEmitter
};

extern template class Chaser<float>;
extern template class Chaser<int>;

}  // namespace creatures
