/*
 * Tells monsters by tag and clears a list of objects on behalf of a volume.
 */
#include "MonsterVolume.h"

#include <gloam/engine.h>

namespace MonsterVolume {

bool isMonster(const gloam::Collider& other) { return other.object().compareTag("Monstri"); }

void destroyAll(gloam::ScriptComponent& volume, const std::vector<gloam::Ref<gloam::SceneObject>>& objects,
                bool selfDestroy) {
    for (const gloam::Ref<gloam::SceneObject>& o : objects)
        if (o) volume.engine().destroy(*o);
    // Comes last because the loop reaches the engine through the volume.
    if (selfDestroy) volume.engine().destroy(volume.object());
}

}  // namespace MonsterVolume
