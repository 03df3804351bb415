/*
 * Switches emission on or off; setting the value it already has returns early without a trace.
 */
#include <gloam/engine.h>
#include <gloam/particle_emitter.h>

namespace gloam {

void ParticleEmitter::setEmitting(bool on) {
    if (emitting == on) return;
    emitting = on;
    Engine& e = engine();
    if (e.tracing()) e.trace("particles", {{"object", object().name()}, {"emitting", emitting}});
}

}  // namespace gloam
