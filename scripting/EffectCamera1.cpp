#include "EffectCamera1.h"

#include "CameraEffectSwitch.h"
#include "FadeInOut.h"

#include <gloam/camera_effects.h>

using gloam::FilmNoiseEffect;
using gloam::WaitSeconds;

// The blackouts go through the shared fader: at 0.5 a full fade takes 1 s.
void EffectCamera1::FirstTick() {
    Zvuk->setActive(true);
    FadeInOut::set(+1, 0.5f);
    StartSequence(Qest(), "Qest");
}

gloam::Sequence EffectCamera1::Qest() {
    co_await WaitSeconds(1);
    Jena->setActive(true);
    Ubica->setActive(true);
    co_await WaitSeconds(1);
    FadeInOut::set(-1, 0.5f);
    switchCameraEffect<FilmNoiseEffect>(*this, PlayerCamera, true);
    co_await WaitSeconds(8);
    FadeInOut::set(+1, 0.5f);
    co_await WaitSeconds(1);
    switchCameraEffect<FilmNoiseEffect>(*this, PlayerCamera, false);
    Jena->setActive(false);
    Ubica->setActive(false);
    co_await WaitSeconds(1);
    FadeInOut::set(-1, 0.5f);
    Zvuk2->setActive(true);
    Zvuk->setActive(false);
}
