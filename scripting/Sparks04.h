#pragma once
// After Vrema seconds, switches OBJ on.

#include <gloam/script_component.h>

class Sparks04 : public gloam::ScriptComponent {
public:
    float Vrema = 0;                   // delay, seconds
    gloam::Ref<gloam::SceneObject> OBJ;  // switched on after the delay

    gloam::Sequence FirstTick();
    void pickup();

    static void describe(auto& c) {
        c.field("Vrema", &Sparks04::Vrema);
        c.field("OBJ", &Sparks04::OBJ);
        c.operation("pickup", &Sparks04::pickup);
    }
};
