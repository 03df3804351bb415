#include "setActiveOnTriggerEnterI.h"

#include "GameSettings.h"

#include <gloam/engine.h>

#include <algorithm>

void setActiveOnTriggerEnterI::VolumeEntered(gloam::Collider& other) {
    if (!other.object().compareTag(game::Tags::Player)) return;
    // Copied first: switching an object runs its scripts, which may change the list. Entries that
    // are gone (destroyed by another script since the level began) are passed over, so the rest
    // still switch and the volume still goes away. When every object is already as it would be
    // set, setting runs nothing, and the list is not copied.
    const bool switches = std::any_of(objectsToSet.begin(), objectsToSet.end(), [&](const auto& o) {
        const gloam::SceneObject* p = o.get();
        return p && p->activeSelf() != active;
    });
    if (switches) {
        const std::vector<gloam::Ref<gloam::SceneObject>> objects = objectsToSet;
        for (const auto& o : objects)
            if (gloam::SceneObject* p = o.get()) p->setActive(active);
    }
    if (selfDestroy) engine().destroy(object());
}
