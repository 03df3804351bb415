/*
 * On a tap, builds the cover for one second (two passes at 0.5 reach 1.0), then loads the scene.
 */
#include "ContinueLevel.h"

#include "FadeInOut.h"
#include "GameSettings.h"

#include <gloam/engine.h>

gloam::Sequence ContinueLevel::Tapped() {
    FadeInOut::set(+1, 0.5f);
    co_await gloam::WaitSeconds(1);
    gloam::SceneLoader::LoadScene(game::Scenes::Continue);
}
