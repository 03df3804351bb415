#pragma once
// The main menu's new-game control: a click, then the "LoadGame" screen at once.

#include <gloam/script_component.h>
#include <gloam/sound.h>

class StartGame : public gloam::ScriptComponent {
public:
    gloam::SoundClip touchSound;
    gloam::Ref<gloam::SoundEmitter> Sound;

    void Tapped();

    static void describe(auto& c) {
        c.field("touchSound", &StartGame::touchSound);
        c.field("Sound", &StartGame::Sound);
    }
};
