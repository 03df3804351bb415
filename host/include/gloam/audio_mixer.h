#pragma once
// AudioMixer: plays what every SoundEmitter plays, as a window hears it. Set as the engine's
// SoundOutput it keeps a voice per sound started; after each frame update() takes the emitters'
// and the listener's (the main camera's) places and speeds from the scene, and mix() makes the
// samples, on whichever thread asks (the audio device's, or a test's).
//
// A clip named "x" is read from a sound file in the scenes folder when there is one, first found of
// sounds/x.ogg, sounds/x.wav, x.ogg, x.wav (Ogg Vorbis or WAV, any rate and channel count: mixed
// down to mono); otherwise a short deterministic stand-in is synthesised whose character follows
// the name (gloam/sound_synth.h). A file that cannot be read is a warning naming it, and the
// stand-in plays.
//
// What an emitter sets applies: volume (times a one-shot's scale), pitch (its magnitude; 0 holds
// the sound, silent) and the game's time scale (0, a pause, holds every sound), looping for its own
// clip (one-shots never loop), 3D distance attenuation (full within kMinDistance, then kMinDistance
// / d, silent beyond kMaxDistance), a left-right pan from the listener's right, and Doppler (the
// speeds along the line between emitter and listener at kSpeedOfSound, scaled by dopplerLevel, held
// within 0.5 to 2).
// Gains glide over one mix call, so a sound that moves does not click.

#include <gloam/math.h>
#include <gloam/ref.h>
#include <gloam/sound.h>
#include <gloam/sound_output.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace gloam {

class Engine;

/// A decoded or synthesised sound: mono samples from -1 to 1 at `rate` per second.
struct SoundSamples {
    int rate = 48000;
    std::vector<float> samples;
    std::string source;  // the file it came from, or "synthesised"
    double seconds() const { return rate > 0 ? double(samples.size()) / rate : 0; }
};

class AudioMixer : public SoundOutput {
public:
    static constexpr float kMinDistance = 3.0f;     ///< metres: full volume within
    static constexpr float kMaxDistance = 100.0f;   ///< metres: silent beyond
    static constexpr float kSpeedOfSound = 343.0f;  ///< m/s

    /// `scenesDir` is searched for sound files; `rate` is the output's samples per second.
    explicit AudioMixer(std::filesystem::path scenesDir, int rate = 48000);
    ~AudioMixer() override;

    /// Becomes `engine`'s sound output (and stops being it in detach or the destructor).
    void attach(Engine& engine);
    void detach();

    /// After each frame, on the engine's thread: follows emitters and the listener, drops the
    /// voices of emitters gone or switched off.
    void update();

    /// Mixes `frames` stereo frames, interleaved left and right, into `out` (overwritten), and
    /// moves every voice on by that much. Silence (zeros) when nothing plays.
    void mix(float* out, int frames);

    int rate() const { return rate_; }
    /// Voices playing now.
    size_t voiceCount() const;
    /// The samples a clip name plays (loaded or made on first use, then kept).
    std::shared_ptr<const SoundSamples> samplesFor(const SoundClip& clip);

    // SoundOutput
    void play(SoundEmitter& emitter, const SoundClip& clip, float volumeScale, bool oneShot) override;
    void stop(SoundEmitter& emitter) override;
    void playAt(const SoundClip& clip, Vec3 position, float volume) override;

private:
    struct Voice {
        Ref<SoundEmitter> emitter;  // none for a sound at a point
        bool oneShot = false;
        std::shared_ptr<const SoundSamples> clip;
        float volume = 1;           // the one-shot's scale, or a point sound's volume
        Vec3 position{};            // where it was at the last update
        bool placed = false;        // position has been taken once (for speeds)
        double cursor = 0;          // in the clip's samples
        bool loop = false;
        float rate = 1;             // clip samples per output sample
        float targetLeft = 0, targetRight = 0;  // gains the next mix glides to
        float left = 0, right = 0;              // gains the last mix ended at
        bool started = false;       // mixed at least once (the first mix starts at the target)
        bool done = false;
    };
    void follow(Voice& v, Vec3 listener, Vec3 listenerVelocity, Vec3 listenerRight, bool hasListener, float dt);

    std::filesystem::path scenesDir_;
    int rate_;
    Engine* engine_ = nullptr;
    mutable std::mutex mutex_;  // voices_ are shared with the mixing thread
    std::vector<Voice> voices_;
    std::unordered_map<std::string, std::shared_ptr<const SoundSamples>> cache_;
    Vec3 listener_{};
    bool listenerPlaced_ = false;
};

}  // namespace gloam
