#pragma once
// A volume that shows three objects at one player entry and hides them at the next, for ever.

#include <gloam/collider.h>
#include <gloam/script_component.h>

class TriggerVen : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> onl, offl, tv;
    bool dclosed = true;  // the state the three objects get at the next entry

    void VolumeEntered(gloam::Collider& other);

    static void describe(auto& c) {
        c.field("onl", &TriggerVen::onl);
        c.field("offl", &TriggerVen::offl);
        c.field("tv", &TriggerVen::tv);
        c.field("dclosed", &TriggerVen::dclosed);
    }

private:
    bool triggerEnter = false;  // never set: every entry counts
};
