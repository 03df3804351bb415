#pragma once
// ParticleEmitter: a particle system on an object (sparks, dust, smoke). Headless nothing is
// drawn; the emitter keeps whether it is emitting, and each change is traced as "particles"
// {"object", "emitting"}.
//
// Stopping the emission stops new particles only: those already emitted live out their
// `lifetime` (seconds) before the effect is gone. Switching the object off ends them at once.

#include <gloam/script_component.h>

namespace gloam {

class ParticleEmitter : public ScriptComponent {
public:
    bool emitting = true;   // emits while its object is active
    float rate = 10.0f;     // particles per second
    float lifetime = 1.0f;  // seconds each particle lives

    /// Starts or stops emitting new particles; a change is traced.
    void setEmitting(bool on);
    void Play() { setEmitting(true); }
    void Stop() { setEmitting(false); }

    static void describe(auto& c) {
        c.field("emitting", &ParticleEmitter::emitting);
        c.field("rate", &ParticleEmitter::rate);
        c.field("lifetime", &ParticleEmitter::lifetime);
        c.operation("Play", &ParticleEmitter::Play);
        c.operation("Stop", &ParticleEmitter::Stop);
    }
};

}  // namespace gloam
