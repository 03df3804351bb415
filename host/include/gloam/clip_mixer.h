#pragma once
// ClipMixer: named animation clips playing on layers, the timing behind the ClipPlayer component,
// free of any engine type. It computes which clips play, their times and blend weights; no pose.
//
// Rules:
//  - Playing or cross-fading to a clip stops (or fades out) the other clips of its layer only.
//  - Starting a clip that is not playing rewinds it (to 0, or to its end when its speed is
//    negative); a clip that is already playing keeps its time, so calling play or crossFade on it
//    every frame is harmless.
//  - A clip whose wrap mode is Once stops by itself when its time passes its end (or 0 when
//    playing backwards); a Loop clip wraps around until stopped. A clip whose own wrap mode is
//    Default uses the mixer's default wrap mode, and Default there means Once.
//  - A clip fading out still counts as playing until its weight reaches 0.
// Clip times are in seconds of the clip; a clip advances by dt × its speed.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gloam {

enum class WrapMode { Default, Once, Loop };

class ClipMixer {
public:
    /// Adds a clip of `length` seconds (at speed 1; negative counts as 0), on layer 0 at speed 1.
    /// Adding a name that exists replaces its length and wrap mode and keeps the rest.
    void addClip(std::string name, float length, WrapMode wrap = WrapMode::Default);
    bool hasClip(std::string_view name) const { return find(name) >= 0; }
    int clipCount() const { return static_cast<int>(clips_.size()); }
    const std::string& clipName(int index) const { return clips_.at(index).name; }
    /// Seconds at speed 1; none for an unknown clip.
    std::optional<float> clipLength(std::string_view name) const;

    void setDefaultWrapMode(WrapMode mode) { defaultWrap_ = mode; }
    WrapMode defaultWrapMode() const { return defaultWrap_; }

    // Per-clip settings; the setters return false for an unknown clip and change nothing.
    bool setWrapMode(std::string_view name, WrapMode mode);
    /// The clip's own mode (possibly Default); none for an unknown clip.
    std::optional<WrapMode> wrapMode(std::string_view name) const;
    /// What the clip does at its end: Once or Loop, never Default.
    std::optional<WrapMode> effectiveWrapMode(std::string_view name) const;
    bool setLayer(std::string_view name, int layer);
    std::optional<int> layer(std::string_view name) const;
    bool setSpeed(std::string_view name, float speed);
    std::optional<float> speed(std::string_view name) const;
    /// Moves a clip to `seconds` into it (clamped to its length); it keeps playing or not.
    bool setTime(std::string_view name, float seconds);

    /// The current clip that play() without a name plays. Empty at first.
    bool setClip(std::string_view name);
    const std::string& clip() const { return current_; }

    /// Plays the current clip; false when there is none.
    bool play();
    /// Plays `name` at full weight and stops the other clips of its layer; false for an unknown clip.
    bool play(std::string_view name);
    /// Fades `name` in to full weight over `fadeLength` seconds and the other playing clips of its
    /// layer out to 0 over the same time; a non-positive length acts as play(name).
    bool crossFade(std::string_view name, float fadeLength = 0.3f);
    bool stop(std::string_view name);
    /// Stops every clip.
    void stop();

    bool isPlaying(std::string_view name) const;
    /// Whether any clip plays.
    bool isPlaying() const;
    /// Seconds into the clip; none for an unknown clip.
    std::optional<float> time(std::string_view name) const;
    /// Blend weight 0..1; 0 for a clip that does not play.
    std::optional<float> weight(std::string_view name) const;

    /// Moves time on by `dt` seconds (of game time).
    void advance(float dt);

private:
    struct Clip {
        std::string name;
        float length = 0;
        WrapMode wrap = WrapMode::Default;
        int layer = 0;
        float speed = 1;
        bool playing = false;
        double time = 0;  // double, so that many small steps add up to the clip's end exactly enough
        float weight = 0;
        float targetWeight = 0;
        float fadeRate = 0;  // weight per second toward targetWeight; 0 when not fading
    };

    int find(std::string_view name) const;
    WrapMode effective(const Clip& c) const;
    void start(Clip& c);
    static void halt(Clip& c);

    std::vector<Clip> clips_;
    WrapMode defaultWrap_ = WrapMode::Default;
    std::string current_;
};

}  // namespace gloam
