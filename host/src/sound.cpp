#include <gloam/engine.h>
#include <gloam/sound.h>

namespace gloam {

namespace {
void traceSound(SceneObject* o, const SoundClip& c, float volume) {
    Engine& e = engine();
    if (e.tracing()) e.trace("sound", {{"object", o ? o->name() : std::string()}, {"clip", c.name}, {"volume", volume}});
}
}  // namespace

void SoundEmitter::Play() {
    if (clip.empty()) return;
    traceSound(&object(), clip, volume);
    endTime_ = loop ? 1e300 : engine().clock().time() + clip.length / (pitch > 0 ? pitch : 1.0f);
}

void SoundEmitter::PlayOneShot(const SoundClip& c, float volumeScale) {
    if (c.empty()) return;
    traceSound(&object(), c, volume * volumeScale);
}

void SoundEmitter::Stop() { endTime_ = -1; }

bool SoundEmitter::isPlaying() const { return endTime_ >= 0 && engine().clock().time() < endTime_; }

void SoundEmitter::PlayClipAtPoint(const SoundClip& c, Vec3, float volume) {
    if (!c.empty()) traceSound(nullptr, c, volume);
}

void SoundEmitter::Activated() {
    if (playOnAwake) Play();
}

}  // namespace gloam
