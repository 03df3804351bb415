#pragma once
// PoseAnimator: the parameter-driven state-machine animator of an object. Its controller comes
// from scene data (docs/scene-format.md, "PoseAnimator"); the engine advances it once per frame by
// the frame's scaled time, after sequences and delayed calls and before LateTick (docs/frame.md,
// phase 7), while it is enabled on an active object. Headless there is no pose: the states, their
// times and the parameters are the whole of it.
//
// Firing a trigger and changing a bool are traced: "anim" {"object", "parameter", "value"}.

#include <gloam/animator_state_machine.h>
#include <gloam/name_hash.h>
#include <gloam/script_component.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace gloam {

template <>
struct FieldCodec<AnimatorController> : PlainCodec<AnimatorController> {
    static bool read(const nlohmann::json& j, AnimatorController& out, FieldContext& ctx);
    static void write(const AnimatorController& c, nlohmann::json& out);
};

/// A snapshot of one layer's current or next state. Outside a transition the next state is empty:
/// name "", hash 0.
struct AnimatorStateInfo {
    std::string name;
    std::uint32_t hash = 0;     // nameHash(name), or 0 for no state
    float normalizedTime = 0;   // 0 on entry, 1 at the state's end, counting on past it
    float length = 0;           // seconds at speed 1
    bool is(std::string_view stateName) const { return hash != 0 && hash == nameHash(stateName); }
};

class PoseAnimator : public ScriptComponent {
public:
    AnimatorController controller;
    float speed = 1;  // multiplies the time the animator advances by

    // Parameters. An unknown name, or a parameter of another type, changes nothing and logs a
    // warning (once per name and animator).
    void SetFloat(std::string_view name, float value);
    void SetBool(std::string_view name, bool value);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    /// 0 / false for an unknown name (warned as above). A trigger reads true while set.
    float GetFloat(std::string_view name);
    bool GetBool(std::string_view name);

    /// Layer 0 is the first layer.
    AnimatorStateInfo currentState(int layer = 0);
    AnimatorStateInfo nextState(int layer = 0);
    bool isInTransition(int layer = 0);

    /// Replaces the controller (scripts that build one by code); the machine starts over.
    void setController(AnimatorController c);
    /// The machine, built from `controller` on first use.
    AnimatorStateMachine& machine();
    /// Moves the machine on by `dt` × speed; the engine calls this once per frame.
    void advance(float dt);

    void Created();
    void Activated();
    void Deactivated();

    static void describe(auto& c) {
        c.field("controller", &PoseAnimator::controller);
        c.field("speed", &PoseAnimator::speed);
        c.operation("SetTrigger", &PoseAnimator::setTriggerOp);
        c.operation("ResetTrigger", &PoseAnimator::resetTriggerOp);
        c.operation("SetBoolTrue", &PoseAnimator::setBoolTrueOp);
        c.operation("SetBoolFalse", &PoseAnimator::setBoolFalseOp);
    }

private:
    // Named-operation forms (one argument each: the parameter's name).
    void setTriggerOp(std::string name) { SetTrigger(name); }
    void resetTriggerOp(std::string name) { ResetTrigger(name); }
    void setBoolTrueOp(std::string name) { SetBool(name, true); }
    void setBoolFalseOp(std::string name) { SetBool(name, false); }

    bool check(AnimatorParamStatus status, std::string_view name, const char* wanted);
    void traceParameter(std::string_view name, bool value);

    AnimatorStateMachine machine_;
    bool built_ = false;
    std::set<std::string, std::less<>> warned_;
};

}  // namespace gloam
