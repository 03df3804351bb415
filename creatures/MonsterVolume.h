#pragma once
// What the two monster volumes (TriggerEnterMonstr, DestroyMonstr) share.

#include <gloam/collider.h>
#include <gloam/script_component.h>

#include <vector>

namespace MonsterVolume {

/// Whether the collider's object carries the tag "Monstri".
bool isMonster(const gloam::Collider& other);

/// Destroys each object of `objects` in list order (entries that read none are passed over),
/// then the volume's own object when `selfDestroy`.
void destroyAll(gloam::ScriptComponent& volume, const std::vector<gloam::Ref<gloam::SceneObject>>& objects,
                bool selfDestroy);

}  // namespace MonsterVolume
