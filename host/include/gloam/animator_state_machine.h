#pragma once
// AnimatorStateMachine: the parameter-driven state machine behind the PoseAnimator component,
// free of any engine type so it can be built and stepped on its own.
//
// A controller (AnimatorController) holds float, bool and trigger parameters and one or more
// layers; a layer holds named states with lengths and the transitions between them. The machine
// keeps, per layer, the current state, its time, and the transition in progress.
//
// Stepping rule, per layer and call of advance(dt), so runs are reproducible:
//  1. Time moves: the current state's time grows by dt × its speed; during a transition the next
//     state's time grows too, and the transition's elapsed time by dt. A transition whose elapsed
//     time reaches its duration ends: the next state becomes the current one.
//  2. If no transition is in progress now, the first transition that may fire starts: first the
//     layer's any-state transitions, then those leaving the current state, each list in the order
//     of the controller. It consumes the triggers its conditions use. A zero-length transition
//     switches at once. At most one transition starts per layer and step; a transition in progress
//     is never interrupted.
// Setting parameters takes effect at the next advance. A trigger stays set until a transition that
// tests it fires or it is reset.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gloam {

enum class AnimatorParameterType { Float, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0;
    bool defaultBool = false;
};

enum class AnimatorConditionMode {
    Greater,  // float parameter > threshold
    Less,     // float parameter < threshold
    If,       // bool true, or trigger set
    IfNot,    // bool false
};

struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;
};

struct AnimatorState {
    std::string name;
    float length = 1;  // seconds at speed 1; the unit of normalized time (must be > 0)
    float speed = 1;
    bool loop = false;  // only changes how an exit time below the state's end repeats (below)
};

/// A transition fires when all its conditions hold and, if it has an exit time, that exit point
/// has been reached. The exit time is in normalized time of the source state (1 = its end). It is
/// reached in a step during which normalized time passes it; for a looping state every e + n
/// (n = 1, 2, ...) counts as well, and for a non-looping state it stays reached once passed.
/// A transition with neither conditions nor exit time fires as soon as it is looked at.
struct AnimatorTransition {
    std::string from;  // empty: from any state
    std::string to;
    std::vector<AnimatorCondition> conditions;
    std::optional<float> exitTime;
    float duration = 0;  // seconds of the blend into `to`
    bool canTransitionToSelf = false;  // any-state transitions only: may restart the current state
};

struct AnimatorLayer {
    std::string name;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;  // empty: the first state
};

struct AnimatorController {
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    /// Empty when usable; otherwise the first fault found (unknown state or parameter, a condition
    /// that does not fit its parameter's type, a non-positive length, a duplicate name).
    std::string validate() const;
};

/// What a parameter operation did.
enum class AnimatorParamStatus { Ok, Unknown, WrongType };

class AnimatorStateMachine {
public:
    AnimatorStateMachine() = default;
    /// The controller should validate; faulty parts are skipped (a transition to an unknown state
    /// never fires, a condition on an unknown or mistyped parameter never holds, a state whose
    /// length is not positive counts as 1 s long).
    explicit AnimatorStateMachine(AnimatorController controller);

    const AnimatorController& controller() const { return controller_; }

    // Parameters. Setting a parameter of another type changes nothing.
    AnimatorParamStatus setFloat(std::string_view name, float value);
    AnimatorParamStatus setBool(std::string_view name, bool value);
    AnimatorParamStatus setTrigger(std::string_view name);
    AnimatorParamStatus resetTrigger(std::string_view name);
    /// Value, or none when there is no such parameter of that type. A trigger reads as a bool.
    std::optional<float> getFloat(std::string_view name) const;
    std::optional<bool> getBool(std::string_view name) const;
    std::optional<AnimatorParameterType> parameterType(std::string_view name) const;

    void advance(float dt);
    /// Back to every layer's default state at time 0, parameters at their defaults.
    void reset();

    int layerCount() const { return static_cast<int>(layers_.size()); }

    // State queries; layer 0 is the first layer. An invalid layer, or a layer without states,
    // gives the empty name and the hash 0.
    const std::string& currentStateName(int layer = 0) const;
    std::uint32_t currentStateHash(int layer = 0) const;
    /// Time in the current state divided by its length: 0 on entry, 1 at its end, and on beyond.
    float currentNormalizedTime(int layer = 0) const;
    bool isInTransition(int layer = 0) const;
    /// The state a transition is moving to; empty (hash 0) outside transitions.
    const std::string& nextStateName(int layer = 0) const;
    std::uint32_t nextStateHash(int layer = 0) const;
    /// Normalized time of the state a transition is moving to; 0 outside transitions.
    float nextNormalizedTime(int layer = 0) const;
    /// Elapsed part of the transition in progress, 0..1; 0 outside transitions.
    float transitionProgress(int layer = 0) const;

private:
    struct Runtime {
        // Times in double, so that many small steps add up to a state's end exactly enough.
        int current = -1;
        double time = 0;
        int next = -1;
        double nextTime = 0;
        double elapsed = 0;
        double duration = 0;
    };
    struct Value {
        float f = 0;
        bool b = false;
    };

    // A transition with its names looked up once, when the machine is made.
    struct Compiled {
        int from = -1;  // state index; -1 any state; -2 an unknown state (never fires)
        int to = -1;    // -1 an unknown state (never fires)
        std::vector<int> parameters;  // per condition; -1 when unknown or of the wrong type
    };

    int findParameter(std::string_view name) const;
    int findState(const AnimatorLayer& layer, std::string_view name) const;
    bool conditionsHold(const AnimatorTransition& t, const Compiled& c) const;
    bool tryStart(int layerIndex, double prevNormalized);

    AnimatorController controller_;
    std::vector<Value> values_;
    std::vector<Runtime> layers_;
    struct CompiledLayer {
        std::vector<Compiled> transitions;        // in the order of the layer's transitions
        std::vector<int> fromAny;                 // those from any state (indices, in order)
        std::vector<std::vector<int>> fromState;  // per state, those from it (indices, in order)
    };
    std::vector<CompiledLayer> compiled_;  // per layer
};

}  // namespace gloam
