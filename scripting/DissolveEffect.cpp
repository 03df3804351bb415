/*
 * Holds the state machine the dissolve scripts share: a pending start leads to SetUp, which raises
 * `dissolve`, and Step then lowers the power each tick until StopAt clears the flag. The material
 * is reached through rendererOf, which ends the dissolve when the target has no renderer. Elapsed
 * time and sliceAmount both survive a stop, so a restart resumes them.
 */
#include "DissolveEffect.h"

#include <gloam/engine.h>

#include <utility>

void DissolveEffect::SetUp(gloam::SceneObject& target, bool randomOffset, bool announce) {
    gloam::Renderer* r = rendererOf(target);
    if (!r) return;
    gloam::Material& m = r->material();
    m.setShader(dissolveShader);
    m.setColor("_DissolveEmissionColor", dissolveEmissionColor);
    m.setFloat("_DissolveEmissionThickness", kEmissionThickness);
    m.setTexture("_DissolveTex", dissolvePattern);
    if (randomOffset) {
        const float x = random().range(1.0f, 10.0f);
        const float y = random().range(1.0f, 10.0f);
        m.setTextureOffset("_DissolveTex", {x, y});
    }
    dissolve = true;
    if (announce) traceStarted(target);
}

float DissolveEffect::Step(gloam::SceneObject& target) {
    // Starts at 0 and runs negative; scaling by deltaTime keeps the speed independent of frame
    // rate.
    sliceAmount -= gloam::gameClock().deltaTime() * dissolveSpeed;
    gloam::Renderer* r = rendererOf(target);
    if (!r) {
        // Nothing to dissolve: the script rests rather than failing every frame.
        dissolve = false;
        // 0.65 lies above kStopPower, so StepTowardStop traces no stop here.
        return kStartPower;
    }
    gloam::Material& m = r->material();
    // At speed 0.1, two seconds give a slice of -0.2 and a power of about 0.49; 0.2 is reached
    // after about 5.7 seconds.
    m.setFloat("_DissolvePower", sliceAmount * kPowerPerSlice + kStartPower);
    return m.getFloat("_DissolvePower");
}

void DissolveEffect::StepTowardStop(gloam::SceneObject& target) {
    const float power = Step(target);
    if (power < kStopPower) StopAt(target, power);
}

// Reading and clearing together makes one request cause one set-up.
bool DissolveEffect::TakeStart() { return std::exchange(starts, false); }

void DissolveEffect::StartWithFlashLight() {
    source->clip = flashLightClip;
    starts = true;
    triggerEnter = true;
    source->Play();
}

bool DissolveEffect::LifeOver() {
    // Callers return early when not dissolving, so idle time is not added.
    RespawnTime += gloam::gameClock().deltaTime();
    return RespawnTime > LifeTime;
}

void DissolveEffect::StopAt(gloam::SceneObject& target, float power) {
    dissolve = false;
    trace(target, "stopped", power);
}

void DissolveEffect::traceStarted(gloam::SceneObject& target) {
    trace(target, "started", sliceAmount * kPowerPerSlice + kStartPower);
}

gloam::Renderer* DissolveEffect::rendererOf(gloam::SceneObject& target) {
    if (gloam::Renderer* r = target.getComponent<gloam::Renderer>().get()) return r;
    if (!warnedNoRenderer_) {
        warnedNoRenderer_ = true;
        engine().log().warning("{}: '{}' has no Renderer; there is nothing to dissolve", describe(), target.path());
    }
    // Outside the warning guard, so `dissolve` is cleared on later failures too.
    dissolve = false;
    return nullptr;
}

void DissolveEffect::trace(gloam::SceneObject& target, const char* state, float power) {
    gloam::Engine& e = engine();
    if (e.tracing()) e.trace("dissolve", {{"object", target.name()}, {"state", state}, {"power", power}});
}
