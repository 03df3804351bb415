#pragma once
// Two objects switched on two seconds apart.

#include <gloam/script_component.h>

class TimerOBJTarget : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> OBJ1, OBJ2;  // switched on in this order

    void FirstTick();
    gloam::Sequence Horror();

    static void describe(auto& c) {
        c.field("OBJ1", &TimerOBJTarget::OBJ1);
        c.field("OBJ2", &TimerOBJTarget::OBJ2);
        c.operation("Horror", &TimerOBJTarget::Horror);
    }
};
