#pragma once
// The intro slides: five slides shown one over the other, then the level under a fade.

#include <gloam/script_component.h>

class IntroS : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> Z1, Z2, Z3, Z4, Z5;

    void FirstTick();
    gloam::Sequence Intro();
    gloam::Sequence LOAD();

    static void describe(auto& c) {
        c.field("Z1", &IntroS::Z1);
        c.field("Z2", &IntroS::Z2);
        c.field("Z3", &IntroS::Z3);
        c.field("Z4", &IntroS::Z4);
        c.field("Z5", &IntroS::Z5);
    }
};
