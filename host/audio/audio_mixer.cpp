// The engine's own mixer: voices, their 3D gains and Doppler, and the mix.

#include <gloam/audio_mixer.h>
#include <gloam/camera.h>
#include <gloam/engine.h>
#include <gloam/sound_synth.h>

#include "sound_decoder.h"

#include <algorithm>
#include <cmath>

namespace gloam {

// follow() divides by the rate, so zero or a negative value is replaced by 48000.
AudioMixer::AudioMixer(std::filesystem::path scenesDir, int rate) : scenesDir_(std::move(scenesDir)), rate_(rate > 0 ? rate : 48000) {}

AudioMixer::~AudioMixer() { detach(); }

// Detaching first clears the voices and makes a previously attached engine let go of this mixer.
void AudioMixer::attach(Engine& engine) {
    detach();
    engine_ = &engine;
    engine.setSoundOutput(this);
}

void AudioMixer::detach() {
    // An output that someone else has installed since then is left in place.
    if (engine_ && engine_->soundOutput() == this) engine_->setSoundOutput(nullptr);
    engine_ = nullptr;
    // mix() walks the same list, on the device thread when a sound card is open, so each access to
    // voices_ takes this lock.
    std::lock_guard lock(mutex_);
    voices_.clear();
}

size_t AudioMixer::voiceCount() const {
    std::lock_guard lock(mutex_);
    return voices_.size();
}

// Clips are cached by name alone: a second clip with the same name but another length gets the
// samples made for the first.
std::shared_ptr<const SoundSamples> AudioMixer::samplesFor(const SoundClip& clip) {
    if (auto it = cache_.find(clip.name); it != cache_.end()) return it->second;
    std::shared_ptr<SoundSamples> made;
    if (!scenesDir_.empty()) {
        const std::filesystem::path tries[] = {scenesDir_ / "sounds" / (clip.name + ".ogg"),
                                               scenesDir_ / "sounds" / (clip.name + ".wav"),
                                               scenesDir_ / (clip.name + ".ogg"), scenesDir_ / (clip.name + ".wav")};
        // The first file that exists settles the search. If an .ogg is there but unreadable, the
        // .wav beside it is not tried and the sound is synthesised.
        for (const auto& file : tries) {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(file, ec)) continue;
            std::string error;
            auto read = file.extension() == ".ogg" ? audio::decodeOgg(file, error) : audio::decodeWav(file, error);
            if (read && !read->samples.empty()) {
                made = std::make_shared<SoundSamples>(std::move(*read));
                made->source = file.string();
            } else if (engine_) {
                engine_->log().warning("sound {}: {}; a stand-in plays", file.string(),
                                       read ? "the file holds no samples" : error);
            }
            break;
        }
    }
    if (!made) {
        made = std::make_shared<SoundSamples>();
        made->rate = rate_;
        made->samples = synthesizeClip(clip.name, clip.length, rate_);
        made->source = "synthesised";
    }
    cache_[clip.name] = made;
    return made;
}

void AudioMixer::play(SoundEmitter& emitter, const SoundClip& clip, float volumeScale, bool oneShot) {
    // Decoding or synthesis may be slow, so it is done before the lock is taken and does not hold
    // up mix().
    auto samples = samplesFor(clip);
    Voice v;
    v.emitter = Ref<SoundEmitter>(&emitter);
    v.oneShot = oneShot;
    v.clip = std::move(samples);
    v.volume = volumeScale;
    std::lock_guard lock(mutex_);
    // An emitter has one main voice, which a new one replaces; one-shots overlap freely. Both
    // kinds are removed by stop().
    if (!oneShot)
        std::erase_if(voices_, [&](const Voice& o) { return !o.oneShot && o.emitter.get() == &emitter; });
    voices_.push_back(std::move(v));
}

void AudioMixer::stop(SoundEmitter& emitter) {
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [&](const Voice& o) { return o.emitter.get() == &emitter; });
}

void AudioMixer::playAt(const SoundClip& clip, Vec3 position, float volume) {
    Voice v;
    v.clip = samplesFor(clip);
    v.volume = volume;
    v.position = position;
    v.placed = true;
    std::lock_guard lock(mutex_);
    voices_.push_back(std::move(v));
}

// Works out the voice's target gains and its cursor step for the coming mixes. update() calls it
// with the lock held.
void AudioMixer::follow(Voice& v, Vec3 listener, Vec3 listenerVelocity, Vec3 listenerRight, bool hasListener, float dt) {
    float volume = v.volume, pitch = 1, doppler = 0;
    Vec3 at = v.position;
    if (v.emitter) {
        // Handles read none once the emitter is destroyed; a switched-off one was stopped.
        SoundEmitter* e = v.emitter.get();
        if (!e || !e->object().activeInHierarchy() || !e->enabled()) {
            v.done = true;
            return;
        }
        volume *= e->volume;
        // A negative pitch plays forwards at the same speed, since mix() can't step backwards.
        pitch = std::fabs(e->pitch);
        doppler = std::max(0.0f, e->dopplerLevel);
        // Read again on each update, so clearing the emitter's loop flag lets the current pass
        // play out and end.
        if (!v.oneShot) v.loop = e->loop;
        at = e->object().transform().position();
    }
    // A voice not yet placed has no earlier position; measuring from the default one would give a
    // false speed and a Doppler jump.
    const Vec3 velocity = v.placed && dt > 0 ? (at - v.position) / dt : Vec3{};
    v.position = at;
    v.placed = true;

    // Equal gains whose squares add up to 1. They stand when there is no listener or the source is
    // right on top of it.
    float gainLeft = std::sqrt(0.5f), gainRight = std::sqrt(0.5f), dopplerFactor = 1;
    if (hasListener) {
        const Vec3 toSource = at - listener;
        const float d = toSource.length();
        // Full volume up to kMinDistance, then inverse to distance: at four times kMinDistance the
        // gain is 0.25. From kMaxDistance on it is cut to 0.
        float attenuation = d <= kMinDistance ? 1.0f : kMinDistance / d;
        if (d >= kMaxDistance) attenuation = 0;
        volume *= attenuation;
        if (d > 1e-4f) {
            const Vec3 dir = toSource / d;  // listener to source
            const float pan = std::clamp(dot(dir, listenerRight), -1.0f, 1.0f);
            // Maps pan -1..1 to an angle of 0 to 90 degrees. Pan 0 gives 45 degrees and 0.707 on
            // both sides, pan 1 gives left 0 and right 1, so the total power stays constant.
            const float angle = (pan + 1) * 0.25f * 3.14159265f;
            gainLeft = std::cos(angle);
            gainRight = std::sin(angle);
            if (doppler > 0) {
                // Receiver moving toward the source and source toward the receiver raise the pitch.
                const float towardSource = dot(listenerVelocity, dir);
                const float towardListener = -dot(velocity, dir);
                const float c = kSpeedOfSound;
                // Limiting both speeds to 0.9c keeps the divisor at 0.1c or more. A source nearing
                // a still listener at 0.1c gives 1 / 0.9 = 1.11; a doppler level of 0.5 halves the
                // shift to about 1.056.
                float f = (c + std::clamp(towardSource, -0.9f * c, 0.9f * c)) /
                          (c - std::clamp(towardListener, -0.9f * c, 0.9f * c));
                f = 1 + doppler * (f - 1);
                dopplerFactor = std::clamp(f, 0.5f, 2.0f);
            }
        }
    }
    const float timeScale = engine_ ? engine_->clock().timeScale() : 1.0f;
    // Clip samples to advance per output frame: a 22050 Hz clip in a 48000 Hz mix at pitch 2 steps
    // by about 0.92.
    v.rate = float(v.clip->rate) / float(rate_) * pitch * timeScale * dopplerFactor;
    // A held sound (pitch 0, a paused game) is silent, not a standing level: it fades out over one
    // mix and back in when it moves on again.
    const float held = v.rate > 0 ? 1.0f : 0.0f;
    v.targetLeft = volume * gainLeft * held;
    v.targetRight = volume * gainRight * held;
}

void AudioMixer::update() {
    if (!engine_) return;
    Vec3 listener{}, right{1, 0, 0};
    bool hasListener = false;
    if (Ref<Camera> cam = Camera::main()) {
        listener = cam->object().transform().position();
        right = cam->object().transform().rotation() * Vec3::right();
        hasListener = true;
    }
    // Speeds over the frame's own (unscaled) time: what moved between two updates.
    const float dt = engine_->config().frameTime;
    // Without a listener on the previous update there is nothing to measure from, so the speed is
    // zero.
    const Vec3 listenerVelocity = hasListener && listenerPlaced_ && dt > 0 ? (listener - listener_) / dt : Vec3{};
    listener_ = listener;
    listenerPlaced_ = hasListener;
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) follow(v, listener, listenerVelocity, right, hasListener, dt);
    std::erase_if(voices_, [](const Voice& v) { return v.done; });
}

// Adds all voices into interleaved stereo, `frames` left/right pairs, so `out` must hold twice
// that many floats.
void AudioMixer::mix(float* out, int frames) {
    if (frames <= 0) return;
    std::fill(out, out + 2 * size_t(frames), 0.0f);
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (v.done || !v.clip || v.clip->samples.empty()) {
            v.done = true;
            continue;
        }
        // The first buffer starts at the target gain; ramping up from zero would blunt the attack.
        if (!v.started) {
            v.left = v.targetLeft;
            v.right = v.targetRight;
            v.started = true;
        }
        const std::vector<float>& s = v.clip->samples;
        const double n = double(s.size());
        // Gain changes are spread over the whole buffer, because a sudden step would click.
        const float stepLeft = (v.targetLeft - v.left) / float(frames);
        const float stepRight = (v.targetRight - v.right) / float(frames);
        float left = v.left, right = v.right;
        for (int i = 0; i < frames; ++i) {
            const size_t a = size_t(v.cursor);
            const float frac = float(v.cursor - double(a));
            // The neighbour used for interpolation: past the last sample a loop wraps to the
            // first, while other voices repeat the last one. A cursor of 10.25 mixes 75% of sample
            // 10 with 25% of sample 11.
            const size_t b = a + 1 < s.size() ? a + 1 : (v.loop ? 0 : a);
            const float sample = s[a] + (s[b] - s[a]) * frac;
            left += stepLeft;
            right += stepRight;
            out[2 * i] += sample * left;
            out[2 * i + 1] += sample * right;
            v.cursor += v.rate;
            if (v.cursor >= n) {
                if (!v.loop) {
                    v.done = true;
                    break;
                }
                // The remainder keeps the fraction and also copes with a step longer than the
                // whole clip.
                v.cursor = std::fmod(v.cursor, n);
            }
        }
        // Set exactly, so rounding in the ramp doesn't build up from buffer to buffer.
        v.left = v.targetLeft;
        v.right = v.targetRight;
    }
    // Several voices together can exceed full scale, so the sum is clipped.
    for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    std::erase_if(voices_, [](const Voice& v) { return v.done; });
}

}  // namespace gloam
