#include "LevelQestStep.h"

#include "LevelQest.h"
#include "PicapTotemL.h"

#include <gloam/engine.h>
#include <gloam/scene_object.h>

void LevelQestStep::Tick() {
    if (done || count <= 0) return;
    int now;
    if (counter == "LevelQest.mainCount") {
        now = LevelQest::mainCount;
    } else if (counter == "PicapTotemL.mainCount") {
        now = PicapTotemL::mainCount;
    } else {
        if (!reported)
            engine().log().warning("{}: no counter '{}' (LevelQest.mainCount, PicapTotemL.mainCount); the step never acts",
                                   ScriptComponent::describe(), counter);
        reported = true;
        return;
    }
    if (now > count) return;
    done = true;
    // Off first, so a step that hands one object over to the next never shows both.
    for (auto& o : switchOff)
        if (gloam::SceneObject* p = o.get()) p->setActive(false);
    for (auto& o : switchOn)
        if (gloam::SceneObject* p = o.get()) p->setActive(true);
}
