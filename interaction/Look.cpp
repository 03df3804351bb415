/*
 * Keeps a shared map from colliders to items and runs the gaze loop that reads it. Items add and
 * remove themselves, while each looker's sequence casts a ray, looks up the collider hit and
 * passes selectedItem on from the old item to the new.
 */
#include "Look.h"

#include <gloam/engine.h>
#include <gloam/physics_system.h>

using namespace gloam;

namespace {
// Index in the high half, generation in the low: index 3, generation 2 gives 0x300000002. A
// different generation of the same index therefore never matches an old entry.
std::uint64_t keyOf(const Ref<Collider>& c) { return (std::uint64_t(c.slot().index) << 32) | c.slot().generation; }
}  // namespace

std::unordered_map<std::uint64_t, Ref<InteractiveItem>>& Look::itemHolder() {
    static std::unordered_map<std::uint64_t, Ref<InteractiveItem>> holder;
    return holder;
}

void Look::AddInteractiveItem(InteractiveItem& item) {
    auto& holder = itemHolder();
    auto [it, added] = holder.try_emplace(keyOf(item.Collider()), item);
    if (added) return;
    // An entry whose item is gone (a scene torn down without its hooks) does not hold the collider.
    if (!it->second) {
        it->second = item;
        return;
    }
    log().error("Same component [Collider] for {} and {}", it->second->object().name(), item.object().name());
}

void Look::RemoveInteractiveItem(InteractiveItem& item) {
    auto& holder = itemHolder();
    auto it = holder.find(keyOf(item.Collider()));
    // Only the item's own entry: an item refused as a second one must not take the first's away.
    if (it != holder.end() && (!it->second || it->second.get() == &item)) holder.erase(it);
}

Ref<InteractiveItem> Look::itemFor(const Ref<Collider>& collider) {
    auto& holder = itemHolder();
    auto it = holder.find(keyOf(collider));
    return it == holder.end() ? Ref<InteractiveItem>() : it->second;
}

std::size_t Look::registeredCount() { return itemHolder().size(); }

void Look::Created() { StartSequence(LookAtItem(), "LookAtItem"); }

Sequence Look::LookAtItem() {
    while (true) {
        std::optional<RaycastHit> hit = Physics::Raycast(m_camera->position(), m_camera->forward(), distanceOfSight);
        Ref<InteractiveItem> item = hit ? itemFor(hit->collider) : Ref<InteractiveItem>();
        if (item) {
            if (selectedItem != item) {
                if (selectedItem) selectedItem->Deactivate();
                // Selected only when the activation was applied, so an item refused for distance
                // is tried again at each check while the gaze rests on it.
                if (item->Activate(transform().position())) selectedItem = item;
            }
        } else if (selectedItem) {
            selectedItem->Deactivate();
            selectedItem = nullptr;
        }
        co_await WaitSeconds(updateTime);
    }
}
