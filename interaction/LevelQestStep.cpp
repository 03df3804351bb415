#include "LevelQestStep.h"

#include "LevelQest.h"

#include <gloam/scene_object.h>

void LevelQestStep::Tick() {
    if (done || count <= 0 || LevelQest::mainCount > count) return;
    done = true;
    // Off first, so a step that hands one object over to the next never shows both.
    for (auto& o : switchOff)
        if (gloam::SceneObject* p = o.get()) p->setActive(false);
    for (auto& o : switchOn)
        if (gloam::SceneObject* p = o.get()) p->setActive(true);
}
