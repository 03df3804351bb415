#pragma once
// SoundOutput: where sounds go when something plays them. Headless runs have none (a sound is a
// trace line and nothing else); `gloam play` and audio tests set the engine's mixer
// (gloam/audio_mixer.h). Called on the engine's thread, from inside SoundEmitter's calls.

#include <gloam/math.h>

namespace gloam {

class SoundEmitter;
struct SoundClip;

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    /// `emitter` started `clip`: its own clip (Play, `oneShot` false: replaces what Play started
    /// before) or a one-shot beside it at `volumeScale` times the emitter's volume.
    virtual void play(SoundEmitter& emitter, const SoundClip& clip, float volumeScale, bool oneShot) = 0;
    /// Everything `emitter` plays ends (Stop, or the emitter switched off or destroyed).
    virtual void stop(SoundEmitter& emitter) = 0;
    /// A one-shot at a fixed world position, not tied to an emitter.
    virtual void playAt(const SoundClip& clip, Vec3 position, float volume) = 0;
};

}  // namespace gloam
