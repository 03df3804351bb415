#include "LoadLevel.h"

#include "FadeInOut.h"
#include "GameSettings.h"

#include <gloam/collider.h>
#include <gloam/engine.h>

gloam::Sequence LoadLevel::Tapped() {
    DoorO->getComponent<gloam::Collider>()->setEnabled(false);
    co_await gloam::WaitSeconds(1);
    // The load and the fade start together: the intro may replace the screen before it is covered.
    gloam::LoadOperation load = gloam::SceneLoader::LoadSceneAsync(game::Scenes::IntroS);
    FadeInOut::set(+1, 0.5f);
    co_await load;
}
