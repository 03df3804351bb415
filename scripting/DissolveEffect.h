#pragma once
// The shared part of the dissolve scripts: a dissolve shader eats through an object's surface as
// "_DissolvePower" runs down. Each script derives from DissolveEffect and differs in what starts
// the dissolve, which object dissolves, where it stops and what happens at the end; each lists in
// its own `describe` only the fields it uses.
//
// Shader contract, on the target's own material (Renderer::material):
//   "_DissolvePower" float, "_DissolveTex" texture with an offset, "_DissolveEmissionColor"
//   colour, "_DissolveEmissionThickness" float.
//
// Each start and each stop is traced as "dissolve" {"object", "state" ("started", "stopped"),
// "power"}; the power's fall in between is not (it changes every frame; `inspect` shows it).

#include <gloam/renderer.h>
#include <gloam/script_component.h>
#include <gloam/sound.h>

#include <string>

class DissolveEffect : public gloam::ScriptComponent {
public:
    std::string dissolveShader;   // the shader put on the target's material by the set-up
    std::string dissolvePattern;  // the texture for "_DissolveTex"
    gloam::Rgba dissolveEmissionColor{0, 0, 0, 0};
    float dissolveSpeed = 0.1f;   // how fast sliceAmount falls, per second
    float LifeTime = 5.1f;        // seconds of dissolving before the object goes (timed scripts)
    gloam::Ref<gloam::SceneObject> zvuk, zvuk1;
    gloam::Ref<gloam::SoundEmitter> source, sourcee;
    gloam::SoundClip flashLightClip, flashLightClipp;

    // The running state, for tools and tests.
    float SliceAmount() const { return sliceAmount; }
    bool Dissolving() const { return dissolve; }
    float SecondsDissolved() const { return RespawnTime; }

protected:
    static constexpr float kStartPower = 0.65f;
    static constexpr float kPowerPerSlice = 0.7833269f;
    static constexpr float kEmissionThickness = -0.05f;
    static constexpr float kStopPower = 0.2f;  // where StepTowardStop ends the dissolve

    /// The set-up on `target`'s own material: shader, edge colour and width, pattern, a random
    /// pattern offset (unless `randomOffset` is false), then `dissolve` := true. Traced as a start
    /// unless `announce` is false (a set-up repeated every frame).
    void SetUp(gloam::SceneObject& target, bool randomOffset = true, bool announce = true);
    /// Steps 1 to 3 of the per-tick step: lowers sliceAmount by this frame's share, sets
    /// "_DissolvePower" and returns it as read back. Call only while `dissolve`.
    float Step(gloam::SceneObject& target);
    /// Step, then StopAt once the power read back is below kStopPower. Call only while `dissolve`.
    void StepTowardStop(gloam::SceneObject& target);
    /// The start asked for by an operation or a trigger, taken: true once, `starts` cleared.
    bool TakeStart();
    /// The player triggers' start: `source` plays `flashLightClip`, the set-up is asked for the
    /// next tick and `triggerEnter` keeps later entries from starting again.
    void StartWithFlashLight();
    /// Step 4 of the timed scripts: adds this frame's time; true once it exceeds LifeTime.
    bool LifeOver();
    /// `dissolve` := false, traced.
    void StopAt(gloam::SceneObject& target, float power);
    /// Traces a start of the dissolve on `target` from the reached sliceAmount.
    void traceStarted(gloam::SceneObject& target);

    float RespawnTime = 0;  // seconds spent dissolving so far
    float sliceAmount = 0;  // never reset: a restart goes on from where the last run stopped
    bool dissolve = false;  // the per-tick step runs
    bool starts = false;    // the set-up is pending for the next tick
    bool triggerEnter = false;
    bool mouseOver = false;

private:
    // The target's renderer; none (logged once per component) when the target has none.
    gloam::Renderer* rendererOf(gloam::SceneObject& target);
    void trace(gloam::SceneObject& target, const char* state, float power);
    bool warnedNoRenderer_ = false;
};
