#pragma once
// Removes its own object once it has lived longer than LifeTime (counted in physics steps).

#include <gloam/script_component.h>

class Sparks01 : public gloam::ScriptComponent {
public:
    float LifeTime = 5.1f;  // seconds

    void PhysicsTick();

    static void describe(auto& c) { c.field("LifeTime", &Sparks01::LifeTime); }

private:
    float RespawnTime = 0;  // seconds lived so far
};
