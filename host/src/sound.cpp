/*
 * Tracks what an emitter is playing from the engine clock alone, so isPlaying gives an answer even
 * when there is no SoundOutput. Play, PlayOneShot, Stop and isPlaying call catchUp before they
 * read or change the counters, because nothing here advances them frame by frame.
 */
#include <gloam/engine.h>
#include <gloam/sound.h>
#include <gloam/sound_output.h>

#include <cmath>

namespace gloam {

namespace {
void traceSound(SceneObject* o, const SoundClip& c, float volume, const Vec3* at = nullptr) {
    Engine& e = engine();
    if (!e.tracing()) return;
    const std::string_view name = o ? std::string_view(o->name()) : std::string_view();
    if (at) e.trace("sound", {{"object", name}, {"clip", c.name}, {"volume", volume}, {"position", *at}});
    else e.trace("sound", {{"object", name}, {"clip", c.name}, {"volume", volume}});
}
}  // namespace

void SoundEmitter::catchUp() const {
    double now = engine().clock().time();
    double advance = (now - lastTime_) * std::fabs(pitch);
    lastTime_ = now;
    // lastTime_ has already moved on, so time spent at pitch 0 is never charged later. The negated
    // test also turns away NaN.
    if (!(advance > 0)) return;
    if (playing_ && !loop) {
        position_ += advance;
        if (position_ >= playingLength_ - 1e-9) playing_ = false;
    }
    // The predicate subtracts as it tests, so each one-shot ages exactly once per call.
    std::erase_if(oneShotsLeft_, [&](double& left) { return (left -= advance) <= 1e-9; });
}

void SoundEmitter::Play() {
    if (clip.empty()) return;
    catchUp();
    traceSound(&object(), clip, volume);
    playing_ = true;
    position_ = 0;
    // Copied, so that assigning another clip later does not move the end of this one.
    playingLength_ = clip.length;
    if (SoundOutput* out = engine().soundOutput()) out->play(*this, clip, 1.0f, false);
}

void SoundEmitter::PlayOneShot(const SoundClip& c, float volumeScale) {
    if (c.empty()) return;
    catchUp();
    traceSound(&object(), c, volume * volumeScale);
    oneShotsLeft_.push_back(c.length);
    if (SoundOutput* out = engine().soundOutput()) out->play(*this, c, volumeScale, true);
}

void SoundEmitter::Stop() {
    catchUp();
    const bool wasPlaying = playing_ || !oneShotsLeft_.empty();
    playing_ = false;
    oneShotsLeft_.clear();
    if (SoundOutput* out = engine().soundOutput()) out->stop(*this);
    // A script silencing a sound is part of the story; an emitter that had ended is not traced.
    Engine& e = engine();
    if (wasPlaying && e.tracing()) e.trace("sound-stop", {{"object", object().name()}});
}

bool SoundEmitter::isPlaying() const {
    catchUp();
    return playing_ || !oneShotsLeft_.empty();
}

void SoundEmitter::PlayClipAtPoint(const SoundClip& c, Vec3 position, float volume) {
    if (c.empty()) return;
    traceSound(nullptr, c, volume, &position);
    if (SoundOutput* out = gloam::engine().soundOutput()) out->playAt(c, position, volume);
}

void SoundEmitter::Activated() {
    // Starts counting here, so time spent inactive does not age the sounds.
    lastTime_ = engine().clock().time();
    if (playOnAwake) Play();
}

void SoundEmitter::Deactivated() {
    // Its object going off is traced as such; the sounds simply end with it.
    catchUp();
    playing_ = false;
    oneShotsLeft_.clear();
    if (SoundOutput* out = engine().soundOutput()) out->stop(*this);
}

}  // namespace gloam
