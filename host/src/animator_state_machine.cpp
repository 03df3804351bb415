/*
 * Runs a layered animation state machine: parameters set by name steer transitions between timed
 * states. The constructor resolves the names in the controller into indices, and reset() sets up
 * the parameter values and the running state of each layer. advance() then moves every layer's
 * clocks, completes a transition whose time is up and, where none is running, lets tryStart look
 * for a new one. Parameter values are shared by all layers, so a trigger used up by one layer is
 * gone for those after it. The getters only read this state and take any layer number.
 */
#include <gloam/animator_state_machine.h>
#include <gloam/name_hash.h>

#include <cmath>
#include <set>

namespace gloam {

namespace {

// Lives as long as the program, so the name getters can return a reference even when there is no
// state.
const std::string kNoName;

// Steps of a fixed clock do not add up exactly (50 × 0.02f falls short of 1 by 2e-8): points in
// time this close count as reached.
constexpr double kSlack = 1e-6;

// If takes a Bool or a Trigger, while IfNot takes a Bool only. Both validate() and the constructor
// use this, so they agree on which conditions can work.
bool conditionFits(AnimatorConditionMode mode, AnimatorParameterType type) {
    switch (mode) {
        case AnimatorConditionMode::Greater:
        case AnimatorConditionMode::Less: return type == AnimatorParameterType::Float;
        case AnimatorConditionMode::If: return type != AnimatorParameterType::Float;
        case AnimatorConditionMode::IfNot: return type == AnimatorParameterType::Bool;
    }
    return false;
}

}  // namespace

// Returns the first problem found, or an empty string when there is none. The constructor does not
// call it: it accepts a faulty controller and disables the parts that cannot work.
std::string AnimatorController::validate() const {
    std::set<std::string, std::less<>> names;
    for (const auto& p : parameters)
        if (!names.insert(p.name).second) return "duplicate parameter \"" + p.name + "\"";
    auto findParam = [&](const std::string& n) -> const AnimatorParameter* {
        for (const auto& p : parameters)
            if (p.name == n) return &p;
        return nullptr;
    };
    if (layers.empty()) return "no layers";
    for (const auto& layer : layers) {
        std::set<std::string, std::less<>> states;
        if (layer.states.empty()) return "a layer without states";
        for (const auto& s : layer.states) {
            if (s.name.empty()) return "a state without a name";
            if (!states.insert(s.name).second) return "duplicate state \"" + s.name + "\"";
            // Written as a negation so that NaN is refused as well.
            if (!(s.length > 0)) return "state \"" + s.name + "\" has a length that is not positive";
        }
        // An empty default state is allowed and means the first one; an empty "from" below means
        // any state.
        if (!layer.defaultState.empty() && !states.count(layer.defaultState))
            return "unknown default state \"" + layer.defaultState + "\"";
        for (const auto& t : layer.transitions) {
            if (!t.from.empty() && !states.count(t.from)) return "transition from unknown state \"" + t.from + "\"";
            if (!states.count(t.to)) return "transition to unknown state \"" + t.to + "\"";
            for (const auto& c : t.conditions) {
                const AnimatorParameter* p = findParam(c.parameter);
                if (!p) return "condition on unknown parameter \"" + c.parameter + "\"";
                if (!conditionFits(c.mode, p->type))
                    return "condition does not fit the type of parameter \"" + c.parameter + "\"";
            }
            if (t.duration < 0) return "transition to \"" + t.to + "\" has a negative duration";
        }
    }
    return {};
}

// Compiled transitions keep the index of their source in the layer, even when broken, because
// tryStart uses one index for both lists.
AnimatorStateMachine::AnimatorStateMachine(AnimatorController controller) : controller_(std::move(controller)) {
    for (auto& layer : controller_.layers)
        for (auto& s : layer.states)
            if (!(s.length > 0) || std::isinf(s.length)) s.length = 1;
    for (const auto& layer : controller_.layers) {
        CompiledLayer& compiled = compiled_.emplace_back();
        std::vector<Compiled>& list = compiled.transitions;
        compiled.fromState.resize(layer.states.size());
        for (const auto& t : layer.transitions) {
            Compiled c;
            c.from = t.from.empty() ? -1 : findState(layer, t.from);
            // From is -1 for any state and -2 for an unknown name. The latter goes into neither
            // list below, so that transition is never tried.
            if (!t.from.empty() && c.from < 0) c.from = -2;
            c.to = findState(layer, t.to);
            for (const auto& cond : t.conditions) {
                int i = findParameter(cond.parameter);
                // A condition on an unknown or unfit parameter is stored as -1, which
                // conditionsHold reads as not met, so the transition cannot start.
                c.parameters.push_back(i >= 0 && conditionFits(cond.mode, controller_.parameters[i].type) ? i : -1);
            }
            const int index = static_cast<int>(list.size());
            if (c.from == -1) compiled.fromAny.push_back(index);
            else if (c.from >= 0) compiled.fromState[c.from].push_back(index);
            list.push_back(std::move(c));
        }
    }
    reset();
}

// Goes back to the defaults, with triggers unset whatever their defaultBool says. An unknown
// default state falls back to the first, and a layer without states gets -1, which advance()
// skips.
void AnimatorStateMachine::reset() {
    values_.assign(controller_.parameters.size(), {});
    for (size_t i = 0; i < values_.size(); ++i) {
        values_[i].f = controller_.parameters[i].defaultFloat;
        values_[i].b = controller_.parameters[i].type == AnimatorParameterType::Bool &&
                       controller_.parameters[i].defaultBool;
    }
    layers_.assign(controller_.layers.size(), {});
    for (size_t i = 0; i < layers_.size(); ++i) {
        const auto& layer = controller_.layers[i];
        int s = layer.defaultState.empty() ? 0 : findState(layer, layer.defaultState);
        layers_[i].current = layer.states.empty() ? -1 : (s < 0 ? 0 : s);
    }
}

int AnimatorStateMachine::findParameter(std::string_view name) const {
    for (size_t i = 0; i < controller_.parameters.size(); ++i)
        if (controller_.parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorStateMachine::findState(const AnimatorLayer& layer, std::string_view name) const {
    for (size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].name == name) return static_cast<int>(i);
    return -1;
}

AnimatorParamStatus AnimatorStateMachine::setFloat(std::string_view name, float value) {
    int i = findParameter(name);
    if (i < 0) return AnimatorParamStatus::Unknown;
    if (controller_.parameters[i].type != AnimatorParameterType::Float) return AnimatorParamStatus::WrongType;
    values_[i].f = value;
    return AnimatorParamStatus::Ok;
}

AnimatorParamStatus AnimatorStateMachine::setBool(std::string_view name, bool value) {
    int i = findParameter(name);
    if (i < 0) return AnimatorParamStatus::Unknown;
    if (controller_.parameters[i].type != AnimatorParameterType::Bool) return AnimatorParamStatus::WrongType;
    values_[i].b = value;
    return AnimatorParamStatus::Ok;
}

// Stays set across frames until a transition that has it as a condition starts, or resetTrigger is
// called.
AnimatorParamStatus AnimatorStateMachine::setTrigger(std::string_view name) {
    int i = findParameter(name);
    if (i < 0) return AnimatorParamStatus::Unknown;
    if (controller_.parameters[i].type != AnimatorParameterType::Trigger) return AnimatorParamStatus::WrongType;
    values_[i].b = true;
    return AnimatorParamStatus::Ok;
}

AnimatorParamStatus AnimatorStateMachine::resetTrigger(std::string_view name) {
    int i = findParameter(name);
    if (i < 0) return AnimatorParamStatus::Unknown;
    if (controller_.parameters[i].type != AnimatorParameterType::Trigger) return AnimatorParamStatus::WrongType;
    values_[i].b = false;
    return AnimatorParamStatus::Ok;
}

std::optional<float> AnimatorStateMachine::getFloat(std::string_view name) const {
    int i = findParameter(name);
    if (i < 0 || controller_.parameters[i].type != AnimatorParameterType::Float) return std::nullopt;
    return values_[i].f;
}

// Answers for triggers as well as bools; only a Float or an unknown name gives no value.
std::optional<bool> AnimatorStateMachine::getBool(std::string_view name) const {
    int i = findParameter(name);
    if (i < 0 || controller_.parameters[i].type == AnimatorParameterType::Float) return std::nullopt;
    return values_[i].b;
}

std::optional<AnimatorParameterType> AnimatorStateMachine::parameterType(std::string_view name) const {
    int i = findParameter(name);
    if (i < 0) return std::nullopt;
    return controller_.parameters[i].type;
}

// All conditions must hold, so a transition without conditions passes. Comparisons are strict, and
// a NaN value meets neither Greater nor Less.
bool AnimatorStateMachine::conditionsHold(const AnimatorTransition& t, const Compiled& compiled) const {
    for (size_t k = 0; k < t.conditions.size(); ++k) {
        const AnimatorCondition& c = t.conditions[k];
        int i = compiled.parameters[k];
        if (i < 0) return false;
        const Value& v = values_[i];
        switch (c.mode) {
            case AnimatorConditionMode::Greater:
                if (!(v.f > c.threshold)) return false;
                break;
            case AnimatorConditionMode::Less:
                if (!(v.f < c.threshold)) return false;
                break;
            case AnimatorConditionMode::If:
                if (!v.b) return false;
                break;
            case AnimatorConditionMode::IfNot:
                if (v.b) return false;
                break;
        }
    }
    return true;
}

// Starts at most one transition. The layer must have a current state and no transition running,
// which advance() sees to. prevNormalized is the current state's time before this step, in lengths
// of the state.
bool AnimatorStateMachine::tryStart(int layerIndex, double prevNormalized) {
    const AnimatorLayer& layer = controller_.layers[layerIndex];
    Runtime& rt = layers_[layerIndex];
    const AnimatorState& cur = layer.states[rt.current];
    double normalized = rt.time / cur.length;

    // In a state that does not loop, an exit time stays reached once passed, so the transition can
    // still start later when its conditions come true. In a looping state it counts only in the
    // step that crosses it.
    auto exitReached = [&](double e) {
        if (!cur.loop) return normalized >= e - kSlack;
        // The first exit point after the previous time: e, e + 1, e + 2, ...
        double n = std::max(0.0, std::floor(prevNormalized - e + kSlack) + 1.0);
        // With e = 0.75, a step from 0.7 to 0.8 gives n = 0 and crosses 0.75. The next step, from
        // 0.8 to 0.9, gives n = 1 and waits for 1.75. The max keeps an exit time such as 2.5 from
        // being met early at 0.5.
        return e + n <= normalized + kSlack;
    };

    // Those from any state first, then those from the current one, each in the layer's order.
    const CompiledLayer& compiled = compiled_[layerIndex];
    auto start = [&](int k) {
        const AnimatorTransition& t = layer.transitions[k];
        const Compiled& ct = compiled.transitions[k];
        const bool anyState = ct.from == -1;
        int to = ct.to;
        if (to < 0) return false;
        // Without this, an any-state transition whose conditions stay true would restart its own
        // target again and again.
        if (anyState && to == rt.current && !t.canTransitionToSelf) return false;
        if (t.exitTime && !exitReached(*t.exitTime)) return false;
        if (!conditionsHold(t, ct)) return false;

        // Triggers are used up only once the transition is certain to start; a failed attempt
        // leaves them set. Every index is valid here, since conditionsHold refuses -1.
        for (int i : ct.parameters)
            if (controller_.parameters[i].type == AnimatorParameterType::Trigger) values_[i].b = false;
        // Without a duration the switch is immediate. Otherwise the current state keeps running
        // beside the next one until advance() completes the change.
        if (t.duration <= 0) {
            rt.current = to;
            rt.time = 0;
        } else {
            rt.next = to;
            rt.nextTime = 0;
            rt.elapsed = 0;
            rt.duration = t.duration;
        }
        return true;
    };
    for (int k : compiled.fromAny)
        if (start(k)) return true;
    for (int k : compiled.fromState[rt.current])
        if (start(k)) return true;
    return false;
}

// A running transition cannot be interrupted, as tryStart is only called when there is no next
// state. A transition started here first gains time in the following call.
void AnimatorStateMachine::advance(float dt) {
    for (size_t li = 0; li < layers_.size(); ++li) {
        const AnimatorLayer& layer = controller_.layers[li];
        Runtime& rt = layers_[li];
        if (rt.current < 0) continue;

        const AnimatorState& cur = layer.states[rt.current];
        double prevNormalized = rt.time / cur.length;
        rt.time += double(dt) * cur.speed;
        if (rt.next >= 0) {
            const AnimatorState& next = layer.states[rt.next];
            double prevNext = rt.nextTime / next.length;
            rt.nextTime += double(dt) * next.speed;
            rt.elapsed += dt;
            // The new state keeps the time it gained while blending in. With a duration of 0.25
            // and steps of 0.1, the third step completes the change, and at speed 1 the state goes
            // on from 0.3.
            if (rt.elapsed >= rt.duration - kSlack) {
                rt.current = rt.next;
                rt.time = rt.nextTime;
                rt.next = -1;
                rt.elapsed = rt.duration = rt.nextTime = 0;
                // Exit times are now judged on the new state's clock, so the previous time must
                // come from it too.
                prevNormalized = prevNext;
            }
        }
        if (rt.next < 0) tryStart(static_cast<int>(li), prevNormalized);
    }
}

const std::string& AnimatorStateMachine::currentStateName(int layer) const {
    if (layer < 0 || layer >= layerCount() || layers_[layer].current < 0) return kNoName;
    return controller_.layers[layer].states[layers_[layer].current].name;
}

std::uint32_t AnimatorStateMachine::currentStateHash(int layer) const {
    if (layer < 0 || layer >= layerCount() || layers_[layer].current < 0) return 0;
    return nameHash(currentStateName(layer));
}

// Not wrapped for loops: a state of length 2 at time 5 gives 2.5, so the whole part counts
// finished rounds.
float AnimatorStateMachine::currentNormalizedTime(int layer) const {
    if (layer < 0 || layer >= layerCount() || layers_[layer].current < 0) return 0;
    return static_cast<float>(layers_[layer].time /
                              controller_.layers[layer].states[layers_[layer].current].length);
}

// Checks the layer number as well, so the getters below need no range test of their own.
bool AnimatorStateMachine::isInTransition(int layer) const {
    return layer >= 0 && layer < layerCount() && layers_[layer].next >= 0;
}

const std::string& AnimatorStateMachine::nextStateName(int layer) const {
    if (!isInTransition(layer)) return kNoName;
    return controller_.layers[layer].states[layers_[layer].next].name;
}

std::uint32_t AnimatorStateMachine::nextStateHash(int layer) const {
    return isInTransition(layer) ? nameHash(nextStateName(layer)) : 0;
}

float AnimatorStateMachine::nextNormalizedTime(int layer) const {
    if (!isInTransition(layer)) return 0;
    return static_cast<float>(layers_[layer].nextTime / controller_.layers[layer].states[layers_[layer].next].length);
}

float AnimatorStateMachine::transitionProgress(int layer) const {
    if (!isInTransition(layer)) return 0;
    // The duration is above zero here, because tryStart sets a next state only for such
    // transitions.
    return static_cast<float>(std::min(1.0, layers_[layer].elapsed / layers_[layer].duration));
}

}  // namespace gloam
