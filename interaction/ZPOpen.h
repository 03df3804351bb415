#pragma once
// Taking a note that lies in the world: a page sound, the note leaves the world and its page
// covers the screen.

#include <gloam/script_component.h>
#include <gloam/sound.h>

class ZPOpen : public gloam::ScriptComponent {
public:
    static constexpr float kVolume = 0.6f;

    gloam::Ref<gloam::SceneObject> Saund;        // carries the SoundEmitter
    gloam::Ref<gloam::SceneObject> ZAPISKA3D;    // the note in the world
    gloam::Ref<gloam::SceneObject> ZAPISKAOVLY;  // the note's on-screen page
    gloam::SoundClip openSound;

    void Open();

    static void describe(auto& c) {
        c.field("Saund", &ZPOpen::Saund);
        c.field("ZAPISKA3D", &ZPOpen::ZAPISKA3D);
        c.field("ZAPISKAOVLY", &ZPOpen::ZAPISKAOVLY);
        c.field("openSound", &ZPOpen::openSound);
        c.operation("Open", &ZPOpen::Open);
    }
};
