#include "LevelQestStep.h"

#include "LevelQest.h"
#include "PicapTotemL.h"

#include <gloam/engine.h>
#include <gloam/scene_object.h>

void LevelQestStep::Tick() {
    if (done || count <= 0) return;
    if (!looked) lookUpCounter();
    if (!countdown) return;
    if (*countdown > count) return;
    act();
}

// Out of the Tick: the frames that only compare the count run no more than the comparison.
void LevelQestStep::lookUpCounter() {
    // Named once, read every frame.
    looked = true;
    if (counter == "LevelQest.mainCount") countdown = &LevelQest::mainCount;
    else if (counter == "PicapTotemL.mainCount") countdown = &PicapTotemL::mainCount;
    else
        engine().log().warning("{}: no counter '{}' (LevelQest.mainCount, PicapTotemL.mainCount); the step never acts",
                               ScriptComponent::describe(), counter);
}

void LevelQestStep::act() {
    done = true;
    // Off first, so a step that hands one object over to the next never shows both.
    for (auto& o : switchOff)
        if (gloam::SceneObject* p = o.get()) p->setActive(false);
    for (auto& o : switchOn)
        if (gloam::SceneObject* p = o.get()) p->setActive(true);
}
