/*
 * Turns the touch collider off before the wait, so another touch cannot start a second load, then
 * loads the menu while the cover builds.
 */
#include "END1.h"

#include "FadeInOut.h"
#include "GameSettings.h"

#include <gloam/collider.h>
#include <gloam/engine.h>

gloam::Sequence END1::Tapped() {
    DoorO->getComponent<gloam::Collider>()->setEnabled(false);
    co_await gloam::WaitSeconds(1);
    gloam::LoadOperation load = gloam::SceneLoader::LoadSceneAsync(game::Scenes::MainMenu);
    FadeInOut::set(+1, 0.5f);
    co_await load;
}
