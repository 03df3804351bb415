/*
 * Runs one endless sequence, started at creation, that switches the light on its own object on and
 * off, drawing a new random wait for each half.
 */
#include "Lamp.h"

#include <gloam/engine.h>

void Lamp::Created() { StartSequence(Flicker(), "Flicker"); }

gloam::Sequence Lamp::Flicker() {
    gloam::Ref<gloam::Light> light = getComponent<gloam::Light>();
    for (;;) {
        light->setEnabled(true);
        light->intensity = random().range(minLightIntensity, maxLightIntensity);
        co_await gloam::WaitSeconds(random().range(minFlickerSpeed, maxFlickerSpeed));
        light->setEnabled(false);
        co_await gloam::WaitSeconds(random().range(minFlickerSpeed, maxFlickerSpeed));
    }
}
