#include "WinLevelPT2.h"

#include "FadeInOut.h"
#include "GameSettings.h"

#include <gloam/collider.h>
#include <gloam/engine.h>

gloam::Sequence WinLevelPT2::Picap() {
    Camera1->setEnabled(false);
    Konec->setActive(true);
    DoorOFFpicap->getComponent<gloam::Collider>()->setEnabled(false);
    co_await gloam::WaitSeconds(5);
    FadeInOut::set(+1, 0.5f);
    co_await gloam::WaitSeconds(1);
    gloam::destroy(PL);
    gloam::destroy(OVLY);
    // The cut-scene camera may sit under the player just destroyed; then it is gone already.
    if (gloam::Camera* rolic = CameraRolic.get()) rolic->setEnabled(false);
    co_await gloam::WaitSeconds(1);
    gloam::SceneLoader::LoadScene(game::Scenes::Rezultat);
}
