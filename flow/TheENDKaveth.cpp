#include "TheENDKaveth.h"

#include "FadeInOut.h"
#include "GameSettings.h"

#include <gloam/camera_effects.h>
#include <gloam/engine.h>

void TheENDKaveth::FirstTick() {
    // The ending goes on without its look: a camera without the effect is reported, and the way
    // to the results screen stays open.
    if (gloam::Ref<gloam::FilmNoiseEffect> film = PlayerCamera->getComponent<gloam::FilmNoiseEffect>())
        film->setEnabled(true);
    else
        engine().log().warning("TheENDKaveth: '{}' has no FilmNoiseEffect", PlayerCamera->name());
    StartSequence(SS(), "SS");
}

gloam::Sequence TheENDKaveth::SS() {
    co_await gloam::WaitSeconds(2.5);
    FadeInOut::set(+1, 0.5f);
    co_await gloam::WaitSeconds(1);
    gloam::destroy(PL);
    gloam::destroy(OVLY);
    co_await gloam::WaitSeconds(1);
    gloam::SceneLoader::LoadScene(game::Scenes::Rezultat);
}
