/*
 * Keeps the playing state of a set of named clips: time, speed, layer, wrap mode and blend weight,
 * without touching any scene object. Clips are added first, then started by name with play or
 * crossFade, which also end or fade out the other clips of the same layer. After that advance
 * moves fades and times on by one step and halts what has faded out or run to its end. A name that
 * was not added gives false or an empty optional.
 */
#include <gloam/clip_mixer.h>

#include <algorithm>
#include <cmath>

namespace gloam {

namespace {
// Steps of a fixed clock do not add up exactly (50 × 0.02f falls short of 1 by 2e-8): times this
// close to an end count as having reached it.
constexpr double kEndSlack = 1e-6;
}  // namespace

// Names are unique because addClip updates a known name in place, so the first match is the only
// one.
int ClipMixer::find(std::string_view name) const {
    for (size_t i = 0; i < clips_.size(); ++i)
        if (clips_[i].name == name) return static_cast<int>(i);
    return -1;
}

void ClipMixer::addClip(std::string name, float length, WrapMode wrap) {
    // Negative, NaN and infinite lengths become 0, so the clamp in setTime gets a valid range.
    float len = length > 0 && std::isfinite(length) ? length : 0.0f;
    int i = find(name);
    if (i >= 0) {
        clips_[i].length = len;
        clips_[i].wrap = wrap;
        // Adding a known name again keeps its layer, speed and play state; a time of 1.5 is cut to
        // 1 if the new length is 1.
        clips_[i].time = std::min(clips_[i].time, double(len));
        return;
    }
    Clip c;
    c.name = std::move(name);
    c.length = len;
    c.wrap = wrap;
    clips_.push_back(std::move(c));
}

std::optional<float> ClipMixer::clipLength(std::string_view name) const {
    int i = find(name);
    if (i < 0) return std::nullopt;
    return clips_[i].length;
}

WrapMode ClipMixer::effective(const Clip& c) const {
    // Default defers to the mixer's own mode. Whatever is not Loop after that counts as Once, also
    // when the mixer's mode is itself Default.
    WrapMode m = c.wrap == WrapMode::Default ? defaultWrap_ : c.wrap;
    return m == WrapMode::Loop ? WrapMode::Loop : WrapMode::Once;
}

bool ClipMixer::setWrapMode(std::string_view name, WrapMode mode) {
    int i = find(name);
    if (i < 0) return false;
    clips_[i].wrap = mode;
    return true;
}

std::optional<WrapMode> ClipMixer::wrapMode(std::string_view name) const {
    int i = find(name);
    if (i < 0) return std::nullopt;
    return clips_[i].wrap;
}

std::optional<WrapMode> ClipMixer::effectiveWrapMode(std::string_view name) const {
    int i = find(name);
    if (i < 0) return std::nullopt;
    return effective(clips_[i]);
}

bool ClipMixer::setLayer(std::string_view name, int layer) {
    int i = find(name);
    if (i < 0) return false;
    clips_[i].layer = layer;
    return true;
}

std::optional<int> ClipMixer::layer(std::string_view name) const {
    int i = find(name);
    if (i < 0) return std::nullopt;
    return clips_[i].layer;
}

bool ClipMixer::setSpeed(std::string_view name, float speed) {
    int i = find(name);
    if (i < 0) return false;
    clips_[i].speed = std::isfinite(speed) ? speed : 0.0f;
    return true;
}

std::optional<float> ClipMixer::speed(std::string_view name) const {
    int i = find(name);
    if (i < 0) return std::nullopt;
    return clips_[i].speed;
}

bool ClipMixer::setTime(std::string_view name, float seconds) {
    int i = find(name);
    if (i < 0) return false;
    // A NaN or infinite time becomes 0. On a stopped clip the value does not outlast start, which
    // sets the time again.
    clips_[i].time = std::clamp(std::isfinite(seconds) ? seconds : 0.0f, 0.0f, clips_[i].length);
    return true;
}

bool ClipMixer::setClip(std::string_view name) {
    if (find(name) < 0) return false;
    current_ = std::string(name);
    return true;
}

// A clip already playing carries on from its time and weight. A stopped one begins at 0, or at its
// end when the speed is negative, so that it has something to run back through.
void ClipMixer::start(Clip& c) {
    if (c.playing) return;
    c.playing = true;
    c.time = c.speed < 0 ? c.length : 0.0;
    c.weight = 0;
}

void ClipMixer::halt(Clip& c) {
    c.playing = false;
    c.time = 0;
    c.weight = c.targetWeight = c.fadeRate = 0;
}

bool ClipMixer::play() { return !current_.empty() && play(current_); }

bool ClipMixer::play(std::string_view name) {
    int i = find(name);
    if (i < 0) return false;
    for (size_t j = 0; j < clips_.size(); ++j)
        if (static_cast<int>(j) != i && clips_[j].layer == clips_[i].layer) halt(clips_[j]);
    Clip& c = clips_[i];
    start(c);
    c.weight = c.targetWeight = 1;
    c.fadeRate = 0;
    return true;
}

bool ClipMixer::crossFade(std::string_view name, float fadeLength) {
    if (!(fadeLength > 0)) return play(name);
    int i = find(name);
    if (i < 0) return false;
    for (size_t j = 0; j < clips_.size(); ++j) {
        Clip& o = clips_[j];
        if (static_cast<int>(j) == i || o.layer != clips_[i].layer || !o.playing) continue;
        o.targetWeight = 0;
        // Measured from the present weight, so the fade takes fadeLength: from 0.5 over 0.25 s the
        // rate is 2 per second. At weight 0 the rate would be 0, which advance skips, so such a
        // clip is halted here.
        o.fadeRate = o.weight / fadeLength;
        if (o.weight <= 0) halt(o);
    }
    Clip& c = clips_[i];
    start(c);
    c.targetWeight = 1;
    c.fadeRate = (1 - c.weight) / fadeLength;
    return true;
}

bool ClipMixer::stop(std::string_view name) {
    int i = find(name);
    if (i < 0) return false;
    halt(clips_[i]);
    return true;
}

void ClipMixer::stop() {
    for (auto& c : clips_) halt(c);
}

bool ClipMixer::isPlaying(std::string_view name) const {
    int i = find(name);
    return i >= 0 && clips_[i].playing;
}

bool ClipMixer::isPlaying() const {
    return std::any_of(clips_.begin(), clips_.end(), [](const Clip& c) { return c.playing; });
}

std::optional<float> ClipMixer::time(std::string_view name) const {
    int i = find(name);
    if (i < 0) return std::nullopt;
    return static_cast<float>(clips_[i].time);
}

std::optional<float> ClipMixer::weight(std::string_view name) const {
    int i = find(name);
    if (i < 0) return std::nullopt;
    return clips_[i].weight;
}

void ClipMixer::advance(float dt) {
    if (!(dt > 0)) return;
    for (auto& c : clips_) {
        if (!c.playing) continue;
        if (c.fadeRate > 0) {
            float step = c.fadeRate * dt;
            if (c.weight < c.targetWeight) c.weight = std::min(c.targetWeight, c.weight + step);
            else c.weight = std::max(c.targetWeight, c.weight - step);
            if (c.weight == c.targetWeight) c.fadeRate = 0;
            if (c.weight <= 0 && c.targetWeight <= 0) {
                halt(c);
                continue;
            }
        }
        c.time += double(dt) * c.speed;
        if (effective(c) == WrapMode::Loop) {
            if (c.length > 0) {
                if (c.time >= c.length - kEndSlack || c.time < 0) {
                    // With length 1, a time of 1.2 wraps to 0.2. Backwards, fmod keeps the sign,
                    // so -0.2 stays and adding the length gives 0.8. A time just short of the end,
                    // which fmod leaves alone, then becomes 0.
                    c.time = std::fmod(c.time, double(c.length));
                    if (c.time < 0) c.time += c.length;
                    if (c.time >= c.length - kEndSlack) c.time = 0;
                }
            } else {
                c.time = 0;
            }
        } else if ((c.speed > 0 && c.time >= c.length - kEndSlack) || (c.speed < 0 && c.time <= kEndSlack)) {
            halt(c);
        }
    }
}

}  // namespace gloam
