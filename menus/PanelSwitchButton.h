#pragma once
// What the options navigation buttons share: a click, then the main-menu panel and the options
// panel switched, the menu first. Options_F opens the options, OptionsBack returns to the menu.

#include <gloam/script_component.h>
#include <gloam/sound.h>

class PanelSwitchButton : public gloam::ScriptComponent {
public:
    gloam::Ref<gloam::SceneObject> Menu;     // the main-menu panel
    gloam::Ref<gloam::SceneObject> Options;  // the options panel
    gloam::SoundClip touchSound;
    gloam::Ref<gloam::SoundEmitter> Sound;

    void Tapped();

    static void describe(auto& c) {
        c.field("Menu", &PanelSwitchButton::Menu);
        c.field("Options", &PanelSwitchButton::Options);
        c.field("touchSound", &PanelSwitchButton::touchSound);
        c.field("Sound", &PanelSwitchButton::Sound);
    }

protected:
    explicit PanelSwitchButton(bool showsOptions) : showsOptions_(showsOptions) {}

private:
    bool showsOptions_;
};
