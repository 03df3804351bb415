#pragma once
// ClipPlayer: named animation clips played on layers (the timing rules are ClipMixer's, in
// clip_mixer.h). The engine advances it once per frame by the frame's scaled time, after
// sequences and delayed calls and before LateTick (docs/frame.md, phase 7), while it is enabled on
// an active object. Headless there is no pose: which clips play, their times and weights are the
// whole of it. Scene data: docs/scene-format.md, "ClipPlayer".

#include <gloam/clip_mixer.h>
#include <gloam/script_component.h>

#include <string>
#include <string_view>
#include <vector>

namespace gloam {

/// An animation asset: a name, a length in seconds and its own wrap mode.
/// Scene data: "name" (1 s, wrap mode Default) or {"name", "length", "wrapMode"}.
struct AnimationClip {
    std::string name;
    float length = 1.0f;
    WrapMode wrapMode = WrapMode::Default;
    bool empty() const { return name.empty(); }
    bool operator==(const AnimationClip&) const = default;
};

/// Wrap modes in scene data: "default", "once" or "loop".
template <>
struct FieldCodec<WrapMode> : PlainCodec<WrapMode> {
    static bool read(const nlohmann::json& j, WrapMode& out, FieldContext& ctx);
    static void write(WrapMode m, nlohmann::json& out);
};

template <>
struct FieldCodec<AnimationClip> : PlainCodec<AnimationClip> {
    static bool read(const nlohmann::json& j, AnimationClip& out, FieldContext& ctx);
    static void write(const AnimationClip& c, nlohmann::json& out);
};

class ClipPlayer : public ScriptComponent {
public:
    AnimationClip clip;                 // the current clip, played by Play() without a name
    std::vector<AnimationClip> clips;   // every clip the player knows (the current one is added)
    WrapMode wrapMode = WrapMode::Default;  // for clips whose own mode is Default
    bool playAutomatically = false;     // play `clip` when activated

    /// Plays the current clip; false when there is none.
    bool Play();
    /// Plays the named clip and stops the others of its layer; false (logged) for an unknown clip.
    bool Play(std::string_view name);
    bool CrossFade(std::string_view name, float fadeLength = 0.3f);
    void Stop();
    void Stop(std::string_view name);
    bool IsPlaying(std::string_view name);
    bool isPlaying();
    /// Makes `c` the current clip, adding it to the player when it does not know it yet.
    void setClip(const AnimationClip& c);
    /// Seconds at speed 1; 0 for an unknown clip.
    float clipLength(std::string_view name);
    /// The wrap mode of clips whose own mode is Default (the field and the playing clips alike).
    void setWrapMode(WrapMode mode);

    /// The clips' state, built from the fields on first use: per-clip wrap mode, layer, speed.
    /// After that the fields are not read again; change clips through these operations or here.
    ClipMixer& mixer();
    /// Moves the clips on by `dt` seconds; the engine calls this once per frame.
    void advance(float dt);

    void Created();
    void Activated();
    void Deactivated();

    static void describe(auto& c) {
        c.field("clip", &ClipPlayer::clip);
        c.field("clips", &ClipPlayer::clips);
        c.field("wrapMode", &ClipPlayer::wrapMode);
        c.field("playAutomatically", &ClipPlayer::playAutomatically);
        c.operation("Play", &ClipPlayer::playOp);
        c.operation("PlayClip", &ClipPlayer::playClipOp);
        c.operation("CrossFade", &ClipPlayer::crossFadeOp);
        c.operation("Stop", &ClipPlayer::stopOp);
    }

private:
    void playOp() { Play(); }
    void playClipOp(std::string name) { Play(name); }
    void crossFadeOp(std::string name) { CrossFade(name); }
    void stopOp() { Stop(); }
    void warnUnknown(std::string_view name);

    ClipMixer mixer_;
    bool built_ = false;
};

}  // namespace gloam
