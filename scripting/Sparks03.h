#pragma once
// After Vrema seconds, stops the particle emitter on its own object; the sparks already flying
// burn out by themselves.

#include <gloam/script_component.h>

class Sparks03 : public gloam::ScriptComponent {
public:
    float Vrema = 0;  // delay, seconds

    gloam::Sequence FirstTick();
    void pickup();

    static void describe(auto& c) {
        c.field("Vrema", &Sparks03::Vrema);
        c.operation("pickup", &Sparks03::pickup);
    }
};
