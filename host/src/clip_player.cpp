#include "animation_system.h"

#include <gloam/clip_player.h>
#include <gloam/engine.h>
#include <nlohmann/json.hpp>

namespace gloam {

using nlohmann::json;

bool FieldCodec<WrapMode>::read(const json& j, WrapMode& out, FieldContext& ctx) {
    if (j == "default") return out = WrapMode::Default, true;
    if (j == "once") return out = WrapMode::Once, true;
    if (j == "loop") return out = WrapMode::Loop, true;
    ctx.fail("a wrap mode is \"default\", \"once\" or \"loop\", got " + j.dump());
    return false;
}

void FieldCodec<WrapMode>::write(WrapMode m, json& out) {
    out = m == WrapMode::Once ? "once" : m == WrapMode::Loop ? "loop" : "default";
}

bool FieldCodec<AnimationClip>::read(const json& j, AnimationClip& out, FieldContext& ctx) {
    if (j.is_null()) return out = {}, true;
    if (j.is_string()) return out = {j.get<std::string>(), 1.0f, WrapMode::Default}, true;
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) {
        ctx.fail("expected an animation clip: \"name\" or {\"name\", \"length\", \"wrapMode\"}, got " + jsonTypeName(j));
        return false;
    }
    AnimationClip c;
    c.name = j["name"].get<std::string>();
    if (j.contains("length")) {
        if (!j["length"].is_number() || j["length"].get<float>() < 0)
            return ctx.fail("clip '" + c.name + "': \"length\" is a number of seconds, 0 or more"), false;
        c.length = j["length"].get<float>();
    }
    if (j.contains("wrapMode") && !FieldCodec<WrapMode>::read(j["wrapMode"], c.wrapMode, ctx)) return false;
    out = std::move(c);
    return true;
}

void FieldCodec<AnimationClip>::write(const AnimationClip& c, json& out) {
    out = {{"name", c.name}, {"length", c.length}};
    FieldCodec<WrapMode>::write(c.wrapMode, out["wrapMode"]);
}

ClipMixer& ClipPlayer::mixer() {
    if (!built_) {
        built_ = true;
        for (const AnimationClip& c : clips) mixer_.addClip(c.name, c.length, c.wrapMode);
        if (!clip.empty()) {
            if (!mixer_.hasClip(clip.name)) mixer_.addClip(clip.name, clip.length, clip.wrapMode);
            mixer_.setClip(clip.name);
        }
        mixer_.setDefaultWrapMode(wrapMode);
    }
    return mixer_;
}

void ClipPlayer::warnUnknown(std::string_view name) {
    engine().log().warning("{}: no animation clip named '{}'", ScriptComponent::describe(), name);
}

bool ClipPlayer::Play() {
    ClipMixer& m = mixer();
    if (m.clip().empty()) return false;
    return m.play();
}

bool ClipPlayer::Play(std::string_view name) {
    if (mixer().play(name)) return true;
    warnUnknown(name);
    return false;
}

bool ClipPlayer::CrossFade(std::string_view name, float fadeLength) {
    if (mixer().crossFade(name, fadeLength)) return true;
    warnUnknown(name);
    return false;
}

void ClipPlayer::Stop() { mixer().stop(); }

void ClipPlayer::Stop(std::string_view name) { mixer().stop(name); }

bool ClipPlayer::IsPlaying(std::string_view name) { return mixer().isPlaying(name); }

bool ClipPlayer::isPlaying() { return mixer().isPlaying(); }

void ClipPlayer::setClip(const AnimationClip& c) {
    ClipMixer& m = mixer();
    clip = c;
    if (c.empty()) return;
    if (!m.hasClip(c.name)) {
        m.addClip(c.name, c.length, c.wrapMode);
        clips.push_back(c);
    }
    m.setClip(c.name);
}

void ClipPlayer::setWrapMode(WrapMode mode) {
    wrapMode = mode;
    mixer().setDefaultWrapMode(mode);
}

float ClipPlayer::clipLength(std::string_view name) { return mixer().clipLength(name).value_or(0.0f); }

void ClipPlayer::advance(float dt) { mixer().advance(dt); }

void ClipPlayer::Created() { mixer(); }

void ClipPlayer::Activated() {
    AnimationSystem::of(engine()).join(*this);
    if (playAutomatically) Play();
}

void ClipPlayer::Deactivated() {
    if (auto* s = engine().system<AnimationSystem>()) s->leave(*this);
}

}  // namespace gloam
