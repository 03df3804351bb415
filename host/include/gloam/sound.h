#pragma once
// SoundEmitter: a positional sound source. Headless it makes no sound; every play is traced
// ("sound" {"object", "clip", "volume"}, plus "position" for a one-shot at a point) so runs and
// tests can see it. Stop traces "sound-stop" {"object"} when it ended something that played.
//
// Playback runs on scaled game time at the emitter's pitch: a clip of length L ends after
// L / |pitch| seconds (pitch changes apply from the moment they are noticed, at the next query or
// play), a pitch of 0 holds it, and a looping clip plays until stopped. One-shots play beside the
// clip and count as playing too. Stop, and the emitter's deactivation, end everything it plays.
// Headless the Doppler level changes nothing; with the engine's sound output set (the audio
// mixer of `gloam play`, gloam/audio_mixer.h) every play, one-shot and stop reaches it, and the
// mixer makes the sound with volume, pitch, looping, distance and Doppler.

#include <gloam/script_component.h>

#include <string>
#include <vector>

namespace gloam {

/// A sound asset: a name and a length in seconds. Scene data: "name" or {"name", "length"}.
struct SoundClip {
    std::string name;
    float length = 1.0f;
    bool empty() const { return name.empty(); }
    bool operator==(const SoundClip&) const = default;
};

template <>
struct FieldCodec<SoundClip> : PlainCodec<SoundClip> {
    static bool read(const nlohmann::json& j, SoundClip& out, FieldContext& ctx);
    static void write(const SoundClip& c, nlohmann::json& out);
};

class SoundEmitter : public ScriptComponent {
public:
    SoundClip clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool playOnAwake = false;  // plays when activated
    float dopplerLevel = 1.0f;

    void Play();
    /// Plays `c` once at `volumeScale` × volume, beside whatever plays; does not change `clip`.
    void PlayOneShot(const SoundClip& c, float volumeScale = 1.0f);
    void Stop();
    bool isPlaying() const;

    /// A one-shot at a world position, not tied to an emitter.
    static void PlayClipAtPoint(const SoundClip& c, Vec3 position, float volume = 1.0f);

    void Activated();
    void Deactivated();

    static void describe(auto& c) {
        c.field("clip", &SoundEmitter::clip);
        c.field("volume", &SoundEmitter::volume);
        c.field("pitch", &SoundEmitter::pitch);
        c.field("loop", &SoundEmitter::loop);
        c.field("playOnAwake", &SoundEmitter::playOnAwake);
        c.field("dopplerLevel", &SoundEmitter::dopplerLevel);
        c.operation("Play", &SoundEmitter::Play);
        c.operation("Stop", &SoundEmitter::Stop);
    }

private:
    // Moves playback on to the current game time at the current pitch.
    void catchUp() const;

    mutable bool playing_ = false;
    mutable double position_ = 0;               // seconds into `playingLength_`
    mutable float playingLength_ = 0;           // length of the clip that Play started
    mutable std::vector<double> oneShotsLeft_;  // clip seconds left of each playing one-shot
    mutable double lastTime_ = 0;               // game time of the last catchUp
};

}  // namespace gloam

