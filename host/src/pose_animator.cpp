/*
 * Reads and writes an animator controller as JSON and runs it as a component. The codec builds the
 * whole controller in a local, validates it and only then hands it over. PoseAnimator keeps the
 * controller as data and builds its state machine from it through machine(), which the parameter
 * and state methods go through, so setController only has to clear built_. Between Activated and
 * Deactivated the component is joined to the AnimationSystem. A wrong parameter name does not stop
 * a script: it is logged once, and reads give a default.
 */
#include "animation_system.h"

#include <gloam/engine.h>
#include <gloam/pose_animator.h>
#include <nlohmann/json.hpp>

namespace gloam {

using nlohmann::json;

// ---------------------------------------------------------------- scene data

namespace {

// Takes the type of each parameter from its JSON value: 0.5 or 3 makes a Float with that default,
// true makes a Bool, "trigger" a Trigger. The words "float" and "bool" set the type alone and
// leave the default that AnimatorParameter starts with. The comma expressions here and below
// report the error first and then return false.
bool readParameters(const json& j, std::vector<AnimatorParameter>& out, FieldContext& ctx) {
    if (!j.is_object()) return ctx.fail("\"parameters\" is an object of name: default"), false;
    for (auto& [name, v] : j.items()) {
        AnimatorParameter p;
        p.name = name;
        if (v.is_boolean()) {
            p.type = AnimatorParameterType::Bool;
            p.defaultBool = v.get<bool>();
        } else if (v.is_number()) {
            p.type = AnimatorParameterType::Float;
            p.defaultFloat = v.get<float>();
        } else if (v == "trigger") {
            p.type = AnimatorParameterType::Trigger;
        } else if (v == "float") {
            p.type = AnimatorParameterType::Float;
        } else if (v == "bool") {
            p.type = AnimatorParameterType::Bool;
        } else {
            return ctx.fail("parameter \"" + name + "\": expected a number, true/false or \"trigger\", got " +
                            jsonTypeName(v)),
                   false;
        }
        out.push_back(std::move(p));
    }
    return true;
}

// Takes a bare name or an object. Absent keys leave the values out already has for length, speed
// and loop, so a bare "Idle" means the same as {"name": "Idle"}.
bool readState(const json& j, AnimatorState& out, FieldContext& ctx) {
    if (j.is_string()) return out.name = j.get<std::string>(), true;
    // contains must come before j["name"]: indexing a const json with a missing key is undefined
    // behaviour, not a null.
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string())
        return ctx.fail("a state is \"name\" or {\"name\", \"length\", \"speed\", \"loop\"}, got " + jsonTypeName(j)),
               false;
    out.name = j["name"].get<std::string>();
    if (j.contains("length")) {
        if (!j["length"].is_number()) return ctx.fail("state \"" + out.name + "\": \"length\" is a number"), false;
        out.length = j["length"].get<float>();
    }
    if (j.contains("speed")) {
        if (!j["speed"].is_number()) return ctx.fail("state \"" + out.name + "\": \"speed\" is a number"), false;
        out.speed = j["speed"].get<float>();
    }
    if (j.contains("loop")) {
        if (!j["loop"].is_boolean()) return ctx.fail("state \"" + out.name + "\": \"loop\" is true or false"), false;
        out.loop = j["loop"].get<bool>();
    }
    return true;
}

// Maps the written forms to a mode: "grounded" is If, "!grounded" is IfNot, ["grounded", false] is
// IfNot, and ["speed", ">", 0.1] is Greater with the threshold 0.1. Only the three-element form
// sets a threshold. The name is not compared with the controller's parameters here.
bool readCondition(const json& j, AnimatorCondition& out, FieldContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (!s.empty() && s[0] == '!') {
            out.parameter = s.substr(1);
            out.mode = AnimatorConditionMode::IfNot;
        } else {
            out.parameter = s;
            out.mode = AnimatorConditionMode::If;
        }
        return true;
    }
    if (j.is_array() && j.size() == 2 && j[0].is_string() && j[1].is_boolean()) {
        out.parameter = j[0].get<std::string>();
        out.mode = j[1].get<bool>() ? AnimatorConditionMode::If : AnimatorConditionMode::IfNot;
        return true;
    }
    if (j.is_array() && j.size() == 3 && j[0].is_string() && (j[1] == ">" || j[1] == "<") && j[2].is_number()) {
        out.parameter = j[0].get<std::string>();
        out.mode = j[1] == ">" ? AnimatorConditionMode::Greater : AnimatorConditionMode::Less;
        out.threshold = j[2].get<float>();
        return true;
    }
    ctx.fail("a condition is \"name\", \"!name\", [\"name\", true|false] or [\"name\", \">\"|\"<\", number], got " +
             j.dump());
    return false;
}

// Only "to" is required. It is read first because the later messages use it to tell which
// transition is meant. State names are not compared with the layer's states here.
bool readTransition(const json& j, AnimatorTransition& out, FieldContext& ctx) {
    if (!j.is_object() || !j.contains("to") || !j["to"].is_string())
        return ctx.fail("a transition is {\"from\", \"to\", \"when\", \"exitTime\", \"duration\"} with \"to\" a state"),
               false;
    out.to = j["to"].get<std::string>();
    if (j.contains("from")) {
        if (!j["from"].is_string()) return ctx.fail("transition to \"" + out.to + "\": \"from\" is a state name"), false;
        out.from = j["from"].get<std::string>();
        // Inside AnimatorTransition an empty from already stands for any state, so an empty string
        // in the data is refused instead of quietly widening the transition.
        if (out.from.empty()) return ctx.fail("transition to \"" + out.to + "\": leave \"from\" out for any state"), false;
    }
    if (j.contains("when")) {
        if (!j["when"].is_array()) return ctx.fail("transition to \"" + out.to + "\": \"when\" is a list"), false;
        for (auto& c : j["when"]) {
            AnimatorCondition cond;
            if (!readCondition(c, cond, ctx)) return false;
            out.conditions.push_back(std::move(cond));
        }
    }
    // null counts as absent and leaves exitTime without a value, which write then omits.
    if (j.contains("exitTime") && !j["exitTime"].is_null()) {
        if (!j["exitTime"].is_number()) return ctx.fail("transition to \"" + out.to + "\": \"exitTime\" is a number"), false;
        out.exitTime = j["exitTime"].get<float>();
    }
    if (j.contains("duration")) {
        if (!j["duration"].is_number()) return ctx.fail("transition to \"" + out.to + "\": \"duration\" is a number"), false;
        out.duration = j["duration"].get<float>();
    }
    if (j.contains("canTransitionToSelf")) {
        if (!j["canTransitionToSelf"].is_boolean())
            return ctx.fail("transition to \"" + out.to + "\": \"canTransitionToSelf\" is true or false"), false;
        out.canTransitionToSelf = j["canTransitionToSelf"].get<bool>();
    }
    return true;
}

// Reads the states, then the transitions and the default state. Unknown keys are not reported, and
// this matters: the codec may pass the whole controller object here, with "parameters" still in
// it. Each element is read into a fresh local, so one that fails is not added to the list.
bool readLayer(const json& j, AnimatorLayer& out, FieldContext& ctx) {
    if (!j.is_object()) return ctx.fail("a layer is an object with \"states\""), false;
    if (j.contains("name")) {
        if (!j["name"].is_string()) return ctx.fail("a layer's \"name\" is a string"), false;
        out.name = j["name"].get<std::string>();
    }
    if (!j.contains("states") || !j["states"].is_array() || j["states"].empty())
        return ctx.fail("a layer needs a list of \"states\""), false;
    for (auto& s : j["states"]) {
        AnimatorState st;
        if (!readState(s, st, ctx)) return false;
        out.states.push_back(std::move(st));
    }
    if (j.contains("transitions")) {
        if (!j["transitions"].is_array()) return ctx.fail("\"transitions\" is a list"), false;
        for (auto& t : j["transitions"]) {
            AnimatorTransition tr;
            if (!readTransition(t, tr, ctx)) return false;
            out.transitions.push_back(std::move(tr));
        }
    }
    if (j.contains("default")) {
        if (!j["default"].is_string()) return ctx.fail("\"default\" is a state name"), false;
        out.defaultState = j["default"].get<std::string>();
    }
    return true;
}

// Gives a form that readCondition takes back: a three-element list for a threshold, a plain name
// for If and a name with '!' in front for IfNot.
json writeCondition(const AnimatorCondition& c) {
    switch (c.mode) {
        case AnimatorConditionMode::Greater: return json::array({c.parameter, ">", c.threshold});
        case AnimatorConditionMode::Less: return json::array({c.parameter, "<", c.threshold});
        case AnimatorConditionMode::If: return c.parameter;
        case AnimatorConditionMode::IfNot: return "!" + c.parameter;
    }
    // Reached only if mode holds a value outside the enum; the condition is then written as null.
    return nullptr;
}

}  // namespace

// Accepts a list of "layers" or, as a shorthand, one layer's keys directly beside "parameters". On
// failure out keeps its old value, because the work goes into c until validate has found no fault.
bool FieldCodec<AnimatorController>::read(const json& j, AnimatorController& out, FieldContext& ctx) {
    if (!j.is_object()) return ctx.fail("expected an animator controller object, got " + jsonTypeName(j)), false;
    AnimatorController c;
    if (j.contains("parameters") && !readParameters(j["parameters"], c.parameters, ctx)) return false;
    if (j.contains("layers")) {
        if (j.contains("states")) return ctx.fail("give either \"layers\" or one layer's \"states\", not both"), false;
        if (!j["layers"].is_array()) return ctx.fail("\"layers\" is a list"), false;
        for (auto& l : j["layers"]) {
            AnimatorLayer layer;
            if (!readLayer(l, layer, ctx)) return false;
            c.layers.push_back(std::move(layer));
        }
    } else {
        AnimatorLayer layer;
        if (!readLayer(j, layer, ctx)) return false;
        c.layers.push_back(std::move(layer));
    }
    if (std::string fault = c.validate(); !fault.empty()) return ctx.fail("animator controller: " + fault), false;
    out = std::move(c);
    return true;
}

// Writes the "layers" form even for a single layer, so a controller read from the shorthand comes
// back in the long form. The keys from, exitTime and canTransitionToSelf appear only when they are
// set.
void FieldCodec<AnimatorController>::write(const AnimatorController& c, json& out) {
    out = json::object();
    json params = json::object();
    for (const auto& p : c.parameters) {
        switch (p.type) {
            case AnimatorParameterType::Float: params[p.name] = p.defaultFloat; break;
            case AnimatorParameterType::Bool: params[p.name] = p.defaultBool; break;
            // A trigger has no default to store, so the word itself carries the type when the data
            // is read again.
            case AnimatorParameterType::Trigger: params[p.name] = "trigger"; break;
        }
    }
    out["parameters"] = std::move(params);
    json layers = json::array();
    for (const auto& l : c.layers) {
        // Braces around pairs that each begin with a string make a JSON object here, not a list of
        // lists.
        json lj = {{"name", l.name}, {"default", l.defaultState}};
        json states = json::array();
        for (const auto& s : l.states)
            states.push_back({{"name", s.name}, {"length", s.length}, {"speed", s.speed}, {"loop", s.loop}});
        lj["states"] = std::move(states);
        json transitions = json::array();
        for (const auto& t : l.transitions) {
            json tj = {{"to", t.to}, {"duration", t.duration}};
            if (!t.from.empty()) tj["from"] = t.from;
            if (t.exitTime) tj["exitTime"] = *t.exitTime;
            if (t.canTransitionToSelf) tj["canTransitionToSelf"] = true;
            json when = json::array();
            for (const auto& cond : t.conditions) when.push_back(writeCondition(cond));
            tj["when"] = std::move(when);
            transitions.push_back(std::move(tj));
        }
        lj["transitions"] = std::move(transitions);
        layers.push_back(std::move(lj));
    }
    out["layers"] = std::move(layers);
}

// ---------------------------------------------------------------- the component

AnimatorStateMachine& PoseAnimator::machine() {
    // Builds the state machine whenever built_ is false. A rebuild replaces machine_, so the
    // running state and the parameter values set before it are gone. New methods should come
    // through here and not use machine_ directly, or they may see the machine of the previous
    // controller.
    if (!built_) {
        machine_ = AnimatorStateMachine(controller);
        built_ = true;
    }
    return machine_;
}

// Keeps the new controller even when validate finds a fault, and only logs it. The machine is not
// rebuilt here but at the next call of machine().
void PoseAnimator::setController(AnimatorController c) {
    controller = std::move(c);
    built_ = false;
    if (std::string fault = controller.validate(); !fault.empty())
        engine().log().warning("{}: animator controller: {}", ScriptComponent::describe(), fault);
}

// speed scales the time step: with speed 2, a dt of 0.02 moves the machine on by 0.04.
void PoseAnimator::advance(float dt) { machine().advance(dt * speed); }

// The result is not needed; the call makes sure that the machine exists from here on.
void PoseAnimator::Created() { machine(); }

void PoseAnimator::Activated() { AnimationSystem::of(engine()).join(*this); }

void PoseAnimator::Deactivated() {
    // The lookup gives a pointer that may be null; without the system there is nothing to leave.
    if (auto* s = engine().system<AnimationSystem>()) s->leave(*this);
}

// Turns a status into true for Ok and false for the rest. warned_ holds the names already
// reported, so a script that sets a misspelt parameter every frame logs one line. A later problem
// of another kind with the same name stays silent too. wanted is the type word for the message.
bool PoseAnimator::check(AnimatorParamStatus status, std::string_view name, const char* wanted) {
    if (status == AnimatorParamStatus::Ok) return true;
    if (warned_.insert(std::string(name)).second) {
        if (status == AnimatorParamStatus::Unknown)
            engine().log().warning("{}: animator has no parameter '{}'", ScriptComponent::describe(), name);
        else
            engine().log().warning("{}: animator parameter '{}' is not a {}", ScriptComponent::describe(), name, wanted);
    }
    return false;
}

void PoseAnimator::traceParameter(std::string_view name, bool value) {
    Engine& e = engine();
    if (e.tracing()) e.trace("anim", {{"object", object().name()}, {"parameter", name}, {"value", value}});
}

void PoseAnimator::SetFloat(std::string_view name, float value) { check(machine().setFloat(name, value), name, "float"); }

void PoseAnimator::SetBool(std::string_view name, bool value) {
    // Read before the set, which overwrites it, so that only a real change is traced: setting true
    // twice in a row traces once.
    std::optional<bool> before = machine().getBool(name);
    if (!check(machine().setBool(name, value), name, "bool")) return;
    if (before != value) traceParameter(name, value);
}

void PoseAnimator::SetTrigger(std::string_view name) {
    // Unlike SetBool, this traces each accepted call, even if the trigger is already set.
    if (check(machine().setTrigger(name), name, "trigger")) traceParameter(name, true);
}

void PoseAnimator::ResetTrigger(std::string_view name) { check(machine().resetTrigger(name), name, "trigger"); }

float PoseAnimator::GetFloat(std::string_view name) {
    std::optional<float> v = machine().getFloat(name);
    // An empty result does not say why, so the parameter's type is asked for: if it has one, the
    // name exists but is not a float. The caller gets 0 in both cases.
    if (!v) check(machine().parameterType(name) ? AnimatorParamStatus::WrongType : AnimatorParamStatus::Unknown, name, "float");
    return v.value_or(0.0f);
}

bool PoseAnimator::GetBool(std::string_view name) {
    std::optional<bool> v = machine().getBool(name);
    if (!v) check(machine().parameterType(name) ? AnimatorParamStatus::WrongType : AnimatorParamStatus::Unknown, name, "bool");
    return v.value_or(false);
}

namespace {
// An empty name returns the default info before layers is touched. For other names layer must be a
// valid index, as it is not checked here. length keeps its default if no state of the layer has
// the name.
AnimatorStateInfo stateInfo(const AnimatorStateMachine& m, const std::string& name, float normalized, int layer) {
    AnimatorStateInfo info;
    if (name.empty()) return info;
    info.name = name;
    info.hash = nameHash(name);
    info.normalizedTime = normalized;
    for (const auto& s : m.controller().layers[layer].states)
        if (s.name == name) info.length = s.length;
    return info;
}
}  // namespace

AnimatorStateInfo PoseAnimator::currentState(int layer) {
    AnimatorStateMachine& m = machine();
    return stateInfo(m, m.currentStateName(layer), m.currentNormalizedTime(layer), layer);
}

AnimatorStateInfo PoseAnimator::nextState(int layer) {
    AnimatorStateMachine& m = machine();
    return stateInfo(m, m.nextStateName(layer), m.nextNormalizedTime(layer), layer);
}

bool PoseAnimator::isInTransition(int layer) { return machine().isInTransition(layer); }

}  // namespace gloam
