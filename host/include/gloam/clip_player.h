#pragma once
// ClipPlayer: named animation clips played on layers (the timing rules are ClipMixer's, in
// clip_mixer.h). The engine advances it once per frame by the frame's scaled time, after
// sequences and delayed calls and before LateTick (docs/frame.md, phase 7), while it is enabled on
// an active object. There is no skeleton: which clips play, their times and weights are the whole
// of it, except that a clip may carry moves, end poses of objects under the player (a door's leaf
// swinging open) that the player eases them to while the clip plays, so that their colliders go
// with them. Scene data: docs/scene-format.md, "ClipPlayer".

#include <gloam/clip_mixer.h>
#include <gloam/math.h>
#include <gloam/script_component.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gloam {

/// Where a clip takes one object: its local position and/or rotation (Euler degrees) at the clip's
/// end. `object` is a path of child names below the clip player's object ("Leaves/Left"); empty
/// for that object itself.
struct ClipMove {
    std::string object;
    std::optional<Vec3> position;
    std::optional<Vec3> rotation;
    bool operator==(const ClipMove&) const = default;
};

/// An animation asset: a name, a length in seconds, its own wrap mode and its moves.
/// Scene data: "name" (1 s, wrap mode Default) or {"name", "length", "wrapMode", "moves"}.
struct AnimationClip {
    std::string name;
    float length = 1.0f;
    WrapMode wrapMode = WrapMode::Default;
    std::vector<ClipMove> moves;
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
    ClipMixer& mixer() {
        if (!built_) build();  // inline: scripts cross-fade by name every frame
        return mixer_;
    }
    /// Moves the clips on by `dt` seconds, and the objects of the clips' moves with them; the
    /// engine calls this once per frame. A move goes in a straight line (position) and along the
    /// shortest arc (rotation) from where its object stood when the clip started to the end pose,
    /// reached as the clip's time reaches its length (at once for a clip of length 0). A clip
    /// stopped, or replaced on its layer, leaves its objects where they are; so does switching
    /// the player off. An object named by no child is skipped with a warning.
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
    /// The clip `name` was (re)started: its moves begin from where their objects stand now.
    void startMoves(std::string_view name);
    const std::vector<ClipMove>* movesOf(std::string_view name) const;

    /// One object on its way: from `from` to the move's end pose.
    struct Track {
        Ref<SceneObject> object;
        Vec3 fromPosition;
        Quat fromRotation;
        std::optional<Vec3> toPosition;
        std::optional<Quat> toRotation;
    };
    struct Motion {
        std::string clip;
        float length = 0;
        double elapsed = 0;  // seconds of the clip, at its speed
        std::vector<Track> tracks;
    };

    void build();
    ClipMixer mixer_;
    bool built_ = false;
    std::vector<std::pair<std::string, std::vector<ClipMove>>> moves_;  // per clip name, when it has any
    std::vector<Motion> motions_;
};

}  // namespace gloam
