#pragma once
// SoundEmitter: a positional sound source. Headless it makes no sound; every play is traced
// ("sound" {"object", "clip", "volume"}) so runs and tests can see it. A playing clip ends after
// its length divided by the pitch (looping clips play until stopped).

#include <gloam/script_component.h>

#include <string>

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
    double endTime_ = -1;  // game time at which the current clip ends; <0 when stopped
};

}  // namespace gloam

