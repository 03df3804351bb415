#include "RandomActivator.h"

#include <gloam/engine.h>

#include <algorithm>

void RandomActivator::Created() {
    std::erase_if(objectsToActivate, [](const gloam::Ref<gloam::SceneObject>& o) { return !o; });
    // The draw list is this call's own: switching a picked object on runs its scripts, and another
    // activator among them must not reshuffle the list this one is still drawing from.
    std::vector<gloam::Ref<gloam::SceneObject>> remaining = objectsToActivate;
    const int n = std::min(objectsCountToBeActivated, int(remaining.size()));
    for (int i = 0; i < n; ++i) {
        const int pick = random().range(0, int(remaining.size()));
        gloam::Ref<gloam::SceneObject> chosen = remaining[size_t(pick)];
        remaining.erase(remaining.begin() + pick);
        // A script switched on before it may have destroyed it meanwhile.
        if (gloam::SceneObject* o = chosen.get()) o->setActive(true);
    }
}
