/*
 * Plays the slides as one timed sequence from the first tick, then hands over to a second one that
 * fades and loads the level.
 */
#include "IntroS.h"

#include "FadeInOut.h"
#include "GameSettings.h"

#include <gloam/engine.h>

using gloam::WaitSeconds;

void IntroS::FirstTick() { StartSequence(Intro(), "Intro"); }

gloam::Sequence IntroS::Intro() {
    // Slides are only switched on: each later one covers the earlier ones.
    co_await WaitSeconds(1);
    // Counted from the start, the slides appear at 1, 11, 16, 36 and 42 seconds; LOAD starts at 52
    // and asks for the level at 53.
    Z1->setActive(true);
    co_await WaitSeconds(10);
    Z2->setActive(true);
    co_await WaitSeconds(5);
    Z3->setActive(true);
    co_await WaitSeconds(20);
    Z4->setActive(true);
    co_await WaitSeconds(6);
    Z5->setActive(true);
    co_await WaitSeconds(10);
    StartSequence(LOAD(), "LOAD");
}

gloam::Sequence IntroS::LOAD() {
    FadeInOut::set(+1, 0.5f);
    co_await WaitSeconds(1);
    gloam::SceneLoader::LoadScene(game::Scenes::Level1d);
}
