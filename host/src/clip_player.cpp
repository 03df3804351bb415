/*
 * Reads and writes animation clips as JSON and plays them on a scene object, moving it and its
 * children to the poses a clip lists. A ClipMixer decides which clips play and for how long; the
 * moves are added here. Starting a clip records where each target stands, and advance interpolates
 * from there to the end pose by the share of the clip's length that has gone. Motions are tied to
 * the mixer by clip name alone, so a clip stopped there loses its motion at the next advance.
 */
#include "animation_system.h"

#include <gloam/clip_player.h>
#include <gloam/engine.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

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
    // A bare name stands for a clip of 1 second with the default wrap mode and no moves.
    if (j.is_string()) return out = {j.get<std::string>(), 1.0f, WrapMode::Default, {}}, true;
    if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) {
        ctx.fail("expected an animation clip: \"name\" or {\"name\", \"length\", \"wrapMode\"}, got " + jsonTypeName(j));
        return false;
    }
    // Filled as a local and moved to out at the end, so a failure part way leaves out as it was.
    AnimationClip c;
    c.name = j["name"].get<std::string>();
    if (j.contains("length")) {
        if (!j["length"].is_number() || j["length"].get<float>() < 0)
            return ctx.fail("clip '" + c.name + "': \"length\" is a number of seconds, 0 or more"), false;
        c.length = j["length"].get<float>();
    }
    if (j.contains("wrapMode") && !FieldCodec<WrapMode>::read(j["wrapMode"], c.wrapMode, ctx)) return false;
    if (j.contains("moves")) {
        const json& ms = j["moves"];
        if (!ms.is_array())
            return ctx.fail("clip '" + c.name + "': \"moves\" is a list of {\"object\", \"position\", \"rotation\"}"), false;
        for (const json& m : ms) {
            ClipMove move;
            if (!m.is_object())
                return ctx.fail("clip '" + c.name + "': a move is {\"object\", \"position\", \"rotation\"}, got " + jsonTypeName(m)), false;
            // An unknown key fails the read, so a misspelt one is reported instead of silently
            // dropping half of a move.
            for (auto& [key, v] : m.items())
                if (key != "object" && key != "position" && key != "rotation")
                    return ctx.fail("clip '" + c.name + "': unknown key '" + key + "' in a move (expected \"object\", \"position\", \"rotation\")"), false;
            if (m.contains("object")) {
                if (!m["object"].is_string()) return ctx.fail("clip '" + c.name + "': a move's \"object\" is a child path"), false;
                move.object = m["object"].get<std::string>();
            }
            Vec3 v;
            // A part that is absent stays unset, and playing the move then leaves that part of the
            // pose alone.
            if (m.contains("position")) {
                if (!FieldCodec<Vec3>::read(m["position"], v, ctx)) return false;
                move.position = v;
            }
            if (m.contains("rotation")) {
                if (!FieldCodec<Vec3>::read(m["rotation"], v, ctx)) return false;
                move.rotation = v;
            }
            if (!move.position && !move.rotation)
                return ctx.fail("clip '" + c.name + "': a move needs a \"position\" or a \"rotation\""), false;
            c.moves.push_back(std::move(move));
        }
    }
    out = std::move(c);
    return true;
}

void FieldCodec<AnimationClip>::write(const AnimationClip& c, json& out) {
    out = {{"name", c.name}, {"length", c.length}};
    FieldCodec<WrapMode>::write(c.wrapMode, out["wrapMode"]);
    if (c.moves.empty()) return;
    json& ms = out["moves"] = json::array();
    for (const ClipMove& m : c.moves) {
        json j = json::object();
        // An empty path means the player's own object, which a missing key reads back as.
        if (!m.object.empty()) j["object"] = m.object;
        if (m.position) FieldCodec<Vec3>::write(*m.position, j["position"]);
        if (m.rotation) FieldCodec<Vec3>::write(*m.rotation, j["rotation"]);
        ms.push_back(std::move(j));
    }
}

// The list goes in before the single clip, so when both have the same name the list's length, wrap
// mode and moves win and the clip field only selects it. The mixer's setClip refuses unknown
// names, so the selection comes after both.
void ClipPlayer::build() {
    built_ = true;
    for (const AnimationClip& c : clips) {
        mixer_.addClip(c.name, c.length, c.wrapMode);
        if (!c.moves.empty()) moves_.emplace_back(c.name, c.moves);
    }
    if (!clip.empty()) {
        if (!mixer_.hasClip(clip.name)) {
            mixer_.addClip(clip.name, clip.length, clip.wrapMode);
            if (!clip.moves.empty()) moves_.emplace_back(clip.name, clip.moves);
        }
        mixer_.setClip(clip.name);
    }
    mixer_.setDefaultWrapMode(wrapMode);
}

void ClipPlayer::warnUnknown(std::string_view name) {
    engine().log().warning("{}: no animation clip named '{}'", ScriptComponent::describe(), name);
}

// With no clip selected this only returns false; unlike the named Play it logs nothing.
bool ClipPlayer::Play() {
    ClipMixer& m = mixer();
    if (m.clip().empty()) return false;
    if (!m.play()) return false;
    startMoves(m.clip());
    return true;
}

bool ClipPlayer::Play(std::string_view name) {
    if (mixer().play(name)) {
        startMoves(name);
        return true;
    }
    warnUnknown(name);
    return false;
}

bool ClipPlayer::CrossFade(std::string_view name, float fadeLength) {
    if (mixer().crossFade(name, fadeLength)) {
        startMoves(name);
        return true;
    }
    warnUnknown(name);
    return false;
}

// Only the mixer is told; the motions of the stopped clips are dropped by the next advance.
void ClipPlayer::Stop() { mixer().stop(); }

void ClipPlayer::Stop(std::string_view name) { mixer().stop(name); }

bool ClipPlayer::IsPlaying(std::string_view name) { return mixer().isPlaying(name); }

bool ClipPlayer::isPlaying() { return mixer().isPlaying(); }

// For a name the mixer already has, the stored length, wrap mode and moves stay and only the
// selection changes. Playback is neither started nor stopped.
void ClipPlayer::setClip(const AnimationClip& c) {
    ClipMixer& m = mixer();
    clip = c;
    if (c.empty()) return;
    if (!m.hasClip(c.name)) {
        m.addClip(c.name, c.length, c.wrapMode);
        clips.push_back(c);
        if (!c.moves.empty()) moves_.emplace_back(c.name, c.moves);
    }
    m.setClip(c.name);
}

void ClipPlayer::setWrapMode(WrapMode mode) {
    wrapMode = mode;
    mixer().setDefaultWrapMode(mode);
}

float ClipPlayer::clipLength(std::string_view name) { return mixer().clipLength(name).value_or(0.0f); }

const std::vector<ClipMove>* ClipPlayer::movesOf(std::string_view name) const {
    for (const auto& [clipName, moves] : moves_)
        if (clipName == name) return &moves;
    return nullptr;
}

void ClipPlayer::startMoves(std::string_view name) {
    const std::vector<ClipMove>* moves = movesOf(name);
    if (!moves) return;
    // Restarting a clip starts its motion afresh; an object another motion was taking is taken
    // over from where it stands.
    std::erase_if(motions_, [&](const Motion& m) { return m.clip == name; });
    Motion motion{std::string(name), clipLength(name), 0, {}};
    for (const ClipMove& move : *moves) {
        SceneObject* target = &object();
        std::string_view path = move.object;
        // Walks down one child at a time: "arm/hand" finds "arm", then "hand" below it. An empty
        // path leaves the player's own object as the target, and a missing step ends the walk with
        // null.
        while (target && !path.empty()) {
            const size_t slash = path.find('/');
            target = target->findChild(path.substr(0, slash));
            path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        }
        if (!target) {
            engine().log().warning("{}: clip '{}' moves '{}', which is no child of {}", ScriptComponent::describe(), name,
                                   move.object, object().name());
            continue;
        }
        // Two motions on one object would overwrite each other's pose, so the newest takes the
        // whole track, even if it sets only the position and the old one only the rotation.
        for (Motion& other : motions_)
            std::erase_if(other.tracks, [&](const Track& t) { return t.object.get() == target; });
        Track t{Ref<SceneObject>(*target), target->transform().localPosition(), target->transform().localRotation(),
                move.position, std::nullopt};
        if (move.rotation) t.toRotation = Quat::euler(*move.rotation);
        motion.tracks.push_back(std::move(t));
    }
    motions_.push_back(std::move(motion));
}

void ClipPlayer::advance(float dt) {
    // The sweep must come before the mixer advances: afterwards a clip that a caller stopped could
    // not be told from one that ran out in this step.
    ClipMixer& m = mixer();
    // A clip stopped or replaced since the last frame leaves its objects where they are.
    std::erase_if(motions_, [&](const Motion& mo) { return !m.isPlaying(mo.clip); });
    // Playing backwards still moves towards the end pose, hence the absolute speed. At speed 2, a
    // step of 0.25 s adds 0.5 s, which is half of a 1 s clip, so f becomes 0.5.
    for (Motion& mo : motions_) mo.elapsed += double(dt) * std::abs(m.speed(mo.clip).value_or(1.0f));
    m.advance(dt);
    for (Motion& mo : motions_) {
        // A clip that ran out in this step ends its moves on the end pose.
        if (!m.isPlaying(mo.clip)) mo.elapsed = mo.length;
        const float f = mo.length > 0 ? float(std::clamp(mo.elapsed / mo.length, 0.0, 1.0)) : 1.0f;
        for (Track& t : mo.tracks) {
            SceneObject* o = t.object.get();
            if (!o) continue;
            if (t.toPosition) o->transform().setLocalPosition(lerp(t.fromPosition, *t.toPosition, f));
            // At the end the target is set as given, so slerp leaves no rounding in the final
            // rotation.
            if (t.toRotation) o->transform().setLocalRotation(f >= 1 ? *t.toRotation : Quat::slerp(t.fromRotation, *t.toRotation, f));
        }
    }
    // A looping clip plays on in the mixer, but its moves are over after one length and are not
    // repeated.
    std::erase_if(motions_, [](const Motion& mo) { return mo.length <= 0 || mo.elapsed >= mo.length; });
}

void ClipPlayer::Created() { mixer(); }

// With playAutomatically, a clip the mixer still has playing goes on from its time, while its
// moves start afresh from the present pose.
void ClipPlayer::Activated() {
    AnimationSystem::of(engine()).join(*this);
    if (playAutomatically) Play();
}

// The mixer's clip states are kept; only the motions are dropped.
void ClipPlayer::Deactivated() {
    motions_.clear();
    if (auto* s = engine().system<AnimationSystem>()) s->leave(*this);
}

}  // namespace gloam
