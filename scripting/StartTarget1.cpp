/*
 * Runs one fixed timeline from the first frame, showing the poses in the order 1, 2, 1, 3, 2. The
 * distortion brackets the whole of it: on before the first pose, off after the last, 2 + 0.7 + 2 +
 * 0.5 + 1 = 6.2 s later.
 */
#include "StartTarget1.h"

#include "CameraEffectSwitch.h"

#include <gloam/camera_effects.h>

using gloam::WaitSeconds;

void StartTarget1::FirstTick() { StartSequence(Sinema(), "Sinema"); }

gloam::Sequence StartTarget1::Sinema() {
    switchCameraEffect<gloam::VhsTrackingEffect>(*this, PlayerCamera, true);
    Kaveth1->setActive(true);
    co_await WaitSeconds(2);
    Kaveth1->setActive(false);
    Kaveth2->setActive(true);
    co_await WaitSeconds(0.7);
    Kaveth2->setActive(false);
    Kaveth1->setActive(true);
    co_await WaitSeconds(2);
    // No wait separates these three calls, so Kaveth3 takes over from Kaveth1 within one step of
    // the sequence.
    Kaveth3->setActive(true);
    Kaveth1->setActive(false);
    Kaveth2->setActive(false);
    co_await WaitSeconds(0.5);
    Kaveth3->setActive(false);
    Kaveth2->setActive(true);
    co_await WaitSeconds(1);
    Kaveth2->setActive(false);
    switchCameraEffect<gloam::VhsTrackingEffect>(*this, PlayerCamera, false);
}
