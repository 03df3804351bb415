#pragma once
// What the three language buttons of the options screen share: a click, a fade to the cover, the
// screen's language groups switched while covered, the choice stored, and a fade back. RUSO, ENGO
// and PORO differ only in the language they store and the group they show.

#include <gloam/script_component.h>
#include <gloam/sound.h>

class OptionLanguageButton : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> RUS;
    gloam::Ref<gloam::SceneObject> ENG;
    gloam::Ref<gloam::SceneObject> POR;
    gloam::SoundClip touchSound;
    gloam::Ref<gloam::SoundEmitter> Sound;

    gloam::Sequence Tapped();

    static void describe(auto& c) {
        c.field("RUS", &OptionLanguageButton::RUS);
        c.field("ENG", &OptionLanguageButton::ENG);
        c.field("POR", &OptionLanguageButton::POR);
        c.field("touchSound", &OptionLanguageButton::touchSound);
        c.field("Sound", &OptionLanguageButton::Sound);
    }

protected:
    explicit OptionLanguageButton(int language) : language_(language) {}

private:
    int language_;  // the "NewLeng" value; its group is the one switched on
};
