#pragma once
// Two delayed switches side by side: OBJTrue on after Vrema1 seconds, OBJFalse off after Vrema.

#include <gloam/script_component.h>

class Sparks05 : public gloam::ScriptComponent {
public:
    float Vrema = 0;   // delay before OBJFalse goes off, seconds
    float Vrema1 = 0;  // delay before OBJTrue goes on, seconds
    gloam::Ref<gloam::SceneObject> OBJTrue, OBJFalse;

    void FirstTick();
    gloam::Sequence pickup1();
    gloam::Sequence pickup();

    static void describe(auto& c) {
        c.field("Vrema", &Sparks05::Vrema);
        c.field("Vrema1", &Sparks05::Vrema1);
        c.field("OBJTrue", &Sparks05::OBJTrue);
        c.field("OBJFalse", &Sparks05::OBJFalse);
        c.operation("pickup1", &Sparks05::pickup1);
        c.operation("pickup", &Sparks05::pickup);
    }
};
