/*
 * Runs as soon as its object is switched on, since the first tick is itself the sequence.
 */
#include "PauseMenu.h"

#include "FadeInOut.h"
#include "GameSettings.h"

#include <gloam/engine.h>

gloam::Sequence PauseMenu::FirstTick() {
    FadeInOut::set(+1, 0.5f);
    co_await gloam::WaitSeconds(1);
    // One second of two passes at 0.5 has filled the cover, which hides the removal.
    gloam::destroy(Player);
    gloam::destroy(OVLY);
    co_await gloam::WaitSeconds(1);
    gloam::SceneLoader::LoadScene(game::Scenes::MainMenu);
}
