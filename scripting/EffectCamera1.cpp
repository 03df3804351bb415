#include "EffectCamera1.h"

#include "CameraEffectSwitch.h"
#include "FadeInOut.h"

#include <gloam/camera_effects.h>
#include <gloam/engine.h>

#include <utility>

using gloam::FilmNoiseEffect;
using gloam::WaitSeconds;

namespace {
// The vision holds the screen black between its steps, so a part the scene left out is skipped
// (reported once, at the start) rather than ending the vision in the dark.
void setActive(const gloam::Ref<gloam::SceneObject>& o, bool on) {
    if (o) o->setActive(on);
}
}  // namespace

// The blackouts go through the shared fader: at 0.5 a full fade takes 1 s.
void EffectCamera1::FirstTick() {
    for (auto [field, ref] : {std::pair{"Jena", &Jena}, {"Ubica", &Ubica}, {"Zvuk", &Zvuk}, {"Zvuk2", &Zvuk2}})
        if (!*ref) engine().log().warning("{}: '{}' is not set; the vision plays without it", ScriptComponent::describe(), field);
    setActive(Zvuk, true);
    FadeInOut::set(+1, 0.5f);
    StartSequence(Qest(), "Qest");
}

gloam::Sequence EffectCamera1::Qest() {
    co_await WaitSeconds(1);
    setActive(Jena, true);
    setActive(Ubica, true);
    co_await WaitSeconds(1);
    FadeInOut::set(-1, 0.5f);
    switchCameraEffect<FilmNoiseEffect>(*this, PlayerCamera, true);
    co_await WaitSeconds(8);
    FadeInOut::set(+1, 0.5f);
    co_await WaitSeconds(1);
    switchCameraEffect<FilmNoiseEffect>(*this, PlayerCamera, false);
    setActive(Jena, false);
    setActive(Ubica, false);
    co_await WaitSeconds(1);
    FadeInOut::set(-1, 0.5f);
    setActive(Zvuk2, true);
    setActive(Zvuk, false);
}
