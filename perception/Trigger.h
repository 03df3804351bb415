#pragma once
// Utility::Trigger: relays the trigger-volume hooks of its object as signals, for every collider
// the physics reports (no filtering).

#include <gloam/collider.h>
#include <gloam/script_component.h>
#include <gloam/signal.h>

namespace Utility {

class Trigger : public gloam::ScriptComponent {
public:
    /// Raised with the other collider.
    class TriggerEvent : public gloam::Signal<gloam::Ref<gloam::Collider>> {};

    void VolumeEntered(gloam::Collider& other) { onEnter.Invoke(gloam::Ref<gloam::Collider>(other)); }
    void VolumeStaying(gloam::Collider& other) { onStay.Invoke(gloam::Ref<gloam::Collider>(other)); }
    void VolumeExited(gloam::Collider& other) { onExit.Invoke(gloam::Ref<gloam::Collider>(other)); }

    static void describe(auto& c) {
        c.field("onEnter", &Trigger::onEnter);
        c.field("onStay", &Trigger::onStay);
        c.field("onExit", &Trigger::onExit);
    }

    TriggerEvent& OnEnter() { return onEnter; }
    TriggerEvent& OnStay() { return onStay; }
    TriggerEvent& OnExit() { return onExit; }

private:
    TriggerEvent onEnter;
    TriggerEvent onStay;
    TriggerEvent onExit;
};

}  // namespace Utility

template <>
struct gloam::FieldCodec<Utility::Trigger::TriggerEvent> : gloam::FieldCodec<gloam::Signal<gloam::Ref<gloam::Collider>>> {};
