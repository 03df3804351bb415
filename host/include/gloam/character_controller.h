#pragma once
// CharacterController: the player's walking body as other scripts see it: its capsule (the feet
// at its bottom, `center` above the pivot), the ledges and slopes it climbs, and its current
// velocity. The first-person kit (gloam/first_person_kit.h) moves the player and sets
// the velocity it moved with each frame; tests may set it themselves.

#include <gloam/script_component.h>

namespace gloam {

class CharacterController : public ScriptComponent {
public:
    float height = 2.0f;    // metres
    float radius = 0.5f;    // metres
    Vec3 center{0, 1, 0};   // local
    float stepHeight = 0.3f;   // metres: ledges up to this high above the feet are climbed
    float slopeLimit = 45.0f;  // degrees: steeper ground is a wall

    /// The current velocity in m/s.
    Vec3 velocity() const { return velocity_; }
    void setVelocity(Vec3 v) { velocity_ = v; }

    static void describe(auto& c) {
        c.field("height", &CharacterController::height);
        c.field("radius", &CharacterController::radius);
        c.field("center", &CharacterController::center);
        c.field("stepHeight", &CharacterController::stepHeight);
        c.field("slopeLimit", &CharacterController::slopeLimit);
    }

private:
    Vec3 velocity_{};
};

}  // namespace gloam
