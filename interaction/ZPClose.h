#pragma once
// The close control of a note's page: the page sound, and the page goes. The note does not come
// back into the world.

#include <gloam/script_component.h>
#include <gloam/sound.h>

class ZPClose : public gloam::ScriptComponent {
public:
    static constexpr float kVolume = 0.6f;

    gloam::Ref<gloam::SceneObject> Saund;        // carries the SoundEmitter
    gloam::Ref<gloam::SceneObject> ZAPISKAOVLY;  // the note's on-screen page
    gloam::SoundClip openSound;

    void Close();

    static void describe(auto& c) {
        c.field("Saund", &ZPClose::Saund);
        c.field("ZAPISKAOVLY", &ZPClose::ZAPISKAOVLY);
        c.field("openSound", &ZPClose::openSound);
        c.operation("Close", &ZPClose::Close);
    }
};
