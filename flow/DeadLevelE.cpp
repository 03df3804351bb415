/*
 * Runs two sequences in turn: RES switches the panels on and leaves them on, then hands over to
 * LOADMENU for the fade and the load.
 */
#include "DeadLevelE.h"

#include "FadeInOut.h"
#include "GameSettings.h"

#include <gloam/engine.h>

void DeadLevelE::FirstTick() { StartSequence(RES(), "RES"); }

gloam::Sequence DeadLevelE::RES() {
    Konec->setActive(true);
    co_await gloam::WaitSeconds(2);
    Lengui->setActive(true);
    co_await gloam::WaitSeconds(3);
    // Reached after 2 + 3 seconds; the fade adds the sixth.
    StartSequence(LOADMENU(), "LOADMENU");
}

gloam::Sequence DeadLevelE::LOADMENU() {
    FadeInOut::set(+1, 0.5f);
    co_await gloam::WaitSeconds(1);
    gloam::SceneLoader::LoadScene(game::Scenes::MainMenu);
}
