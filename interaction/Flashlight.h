#pragma once
// The player's torch: the F key, or a touch control calling Switch, switches its light on and
// off, with a sound for each direction. It starts switched off, whatever the scene left.

#include <gloam/light.h>
#include <gloam/script_component.h>

class Flashlight : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::Light> spotlight;
    gloam::Ref<gloam::SceneObject> Onsound;   // carries the SoundEmitter played when it goes on
    gloam::Ref<gloam::SceneObject> Offsound;  // carries the SoundEmitter played when it goes off

    void FirstTick();
    void Tick();
    /// What F does: the torch goes on or off, with its sound. The touch controls' torch button
    /// calls it (a phone has no F key).
    void Switch();

    static void describe(auto& c) {
        c.field("spotlight", &Flashlight::spotlight);
        c.field("Onsound", &Flashlight::Onsound);
        c.field("Offsound", &Flashlight::Offsound);
        c.operation("Switch", &Flashlight::Switch);
    }
};
