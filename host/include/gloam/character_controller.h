#pragma once
// CharacterController: the player's walking body as other scripts see it: its shape and its
// current velocity. The first-person kit (gloam/first_person_kit.h) moves the player and sets
// the velocity it moved with each frame; tests may set it themselves.

#include <gloam/script_component.h>

namespace gloam {

class CharacterController : public ScriptComponent {
public:
    float height = 2.0f;    // metres
    float radius = 0.5f;    // metres
    Vec3 center{0, 1, 0};   // local

    /// The current velocity in m/s.
    Vec3 velocity() const { return velocity_; }
    void setVelocity(Vec3 v) { velocity_ = v; }

    static void describe(auto& c) {
        c.field("height", &CharacterController::height);
        c.field("radius", &CharacterController::radius);
        c.field("center", &CharacterController::center);
    }

private:
    Vec3 velocity_{};
};

}  // namespace gloam
