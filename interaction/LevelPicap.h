#pragma once
// One collectable of the level quest. The scene places this object switched off and switches it
// on when the collectable is taken: then it counts once (LevelQest.mainCount goes down by one)
// and the collectable lying in the level, `Dinozavr`, disappears. Placed switched on, it counts
// at level start.

#include <gloam/script_component.h>

class LevelPicap : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> Dinozavr;  // the collectable as it lies in the level

    void FirstTick();

    static void describe(auto& c) { c.field("Dinozavr", &LevelPicap::Dinozavr); }
};
