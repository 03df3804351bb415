/*
 * FirstTick drives the fade one way, then slowly back, and after 4.5 seconds of waits starts Load,
 * which picks the next scene from the stored language setting.
 */
#include "StartLoad.h"

#include "FadeInOut.h"
#include "GameSettings.h"

#include <gloam/engine.h>

using gloam::WaitSeconds;

gloam::Sequence StartLoad::FirstTick() {
    FadeInOut::set(+1, 1.0f);
    co_await WaitSeconds(0.5);
    FadeInOut::set(-1, 0.08f);
    co_await WaitSeconds(4);
    StartSequence(Load(), "Load");
}

gloam::Sequence StartLoad::Load() {
    const bool chosen = gloam::settingsStore().getInt(game::Keys::LengSett) == game::kLanguageChosen;
    co_await gloam::SceneLoader::LoadSceneAsync(chosen ? game::Scenes::MainMenu : game::Scenes::Leng);
}
