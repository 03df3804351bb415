#pragma once
// Look: gaze-driven use of InteractiveItems. On the player; every updateTime seconds it casts a ray
// from m_camera along its forward axis and activates the item whose collider the ray meets first,
// releasing the item it held before. The distance test of an activation is measured from this
// component's own object (the player), not from the camera.
//
// itemHolder is the one registry of living items, shared by every Look and kept across scenes;
// items enter it at their Created hook and leave it at Destroyed.
//
// Naming: a second, unrelated script is also called Look; it lives in namespace Facing
// (facing/Look.h, scene type "Facing.Look"). This one keeps the plain name "Look".

#include "InteractiveItem.h"

#include <gloam/script_component.h>

#include <cstdint>
#include <unordered_map>

class Look : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::TransformNode> m_camera;  // the viewpoint: the ray starts here, along its forward axis
    float updateTime = 0.5f;                    // seconds between gaze checks
    float distanceOfSight = 1000;               // metres
    gloam::Ref<InteractiveItem> selectedItem;   // activated by this looker and not yet released

    /// Registers `item` under its Collider. A collider that already belongs to a living item is
    /// refused with an error naming both objects.
    static void AddInteractiveItem(InteractiveItem& item);
    /// Removes `item`'s entry; nothing happens when its collider is not registered to it.
    static void RemoveInteractiveItem(InteractiveItem& item);
    /// The living item registered under `collider`, or none.
    static gloam::Ref<InteractiveItem> itemFor(const gloam::Ref<gloam::Collider>& collider);
    /// Entries in the registry.
    static std::size_t registeredCount();

    void Created();

    static void describe(auto& c) {
        c.field("m_camera", &Look::m_camera);
        c.field("updateTime", &Look::updateTime);
        c.field("distanceOfSight", &Look::distanceOfSight);
    }

private:
    gloam::Sequence LookAtItem();

    // Collider slot (index and generation) -> item.
    static std::unordered_map<std::uint64_t, gloam::Ref<InteractiveItem>>& itemHolder();
};
