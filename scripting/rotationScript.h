#pragma once
// Wiggles its object about the position it had at its first tick: on each chosen axis the
// coordinate is the rest coordinate plus amplitude x sine (or cosine) of a phase that advances by
// `animationSpeed` radians per second of game time. The other coordinates are left as they are.

#include <gloam/script_component.h>

class rotationScript : public gloam::ScriptComponent {
public:
    bool wiggleX = false, wiggleY = false, wiggleZ = false;
    bool xCos = false, yCos = false, zCos = false;
    float amountX = 0, amountY = 0, amountZ = 0;  // metres
    float animationSpeed = 0;                     // radians per second

    void FirstTick();
    void Tick();

    static void describe(auto& c) {
        c.field("wiggleX", &rotationScript::wiggleX);
        c.field("wiggleY", &rotationScript::wiggleY);
        c.field("wiggleZ", &rotationScript::wiggleZ);
        c.field("xCos", &rotationScript::xCos);
        c.field("yCos", &rotationScript::yCos);
        c.field("zCos", &rotationScript::zCos);
        c.field("amountX", &rotationScript::amountX);
        c.field("amountY", &rotationScript::amountY);
        c.field("amountZ", &rotationScript::amountZ);
        c.field("animationSpeed", &rotationScript::animationSpeed);
    }

private:
    float animationProgres = 0;  // the phase, radians
    gloam::Vec3 tempVector;      // the rest position (world)
};
