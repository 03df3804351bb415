#pragma once
// A pair of lamp objects switched both on or both off at random, anew in every frame: an even
// chance of either each frame (so how fast the pair changes depends on the frame rate).

#include <gloam/script_component.h>

class CharacteLamp : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> lamp;
    gloam::Ref<gloam::SceneObject> lamp1;
    int rand = 0;  // the last draw, 0..99

    void Tick();

    static void describe(auto& c) {
        c.field("lamp", &CharacteLamp::lamp);
        c.field("lamp1", &CharacteLamp::lamp1);
        c.field("rand", &CharacteLamp::rand);
    }
};
