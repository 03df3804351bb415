/*
 * Turns a tap on a first-run language button into stored settings, followed by a fade and a scene
 * change.
 */
#include "FirstRunLanguageButton.h"

#include "FadeInOut.h"
#include "GameSettings.h"

#include <gloam/engine.h>

gloam::Sequence FirstRunLanguageButton::Tapped() {
    gloam::SettingsStore& store = gloam::settingsStore();
    store.setInt(game::Keys::seting, game::Quality::FirstRun.seting);
    engine().screen().setQualityLevel(game::Quality::FirstRun.engineLevel);
    FadeInOut::set(+1, 0.5f);
    store.setInt(game::Keys::NewLeng, language_);
    store.setInt(game::Keys::LengSett, game::kLanguageChosen);
    // Everything is stored before this first suspension, so the main menu loads with the choices
    // in place.
    co_await gloam::WaitSeconds(1);
    co_await gloam::SceneLoader::LoadSceneAsync(game::Scenes::MainMenu);
}
