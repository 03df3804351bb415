/*
 * Waits in FirstTick and then calls pickup, which is also a registered operation and can stop the
 * emitter without the wait.
 */
#include "Sparks03.h"

#include <gloam/particle_emitter.h>

gloam::Sequence Sparks03::FirstTick() {
    co_await gloam::WaitSeconds(Vrema);
    pickup();
}

void Sparks03::pickup() { getComponent<gloam::ParticleEmitter>()->setEmitting(false); }
