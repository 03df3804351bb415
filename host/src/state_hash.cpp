/*
 * Boils the engine's state down to one 64-bit number, so that two runs can be compared cheaply.
 * stateHash feeds a StateHasher the frame count, then each object with its components, then the
 * engine's random source and the settings. Every value is folded into the same running word, so
 * the order of the calls is part of the result, and changing, adding or moving one gives different
 * hashes for the same state.
 */
#include <gloam/state_hash.h>

#include <gloam/engine.h>

#include <nlohmann/json.hpp>

#include <bit>
#include <cmath>
#include <fmt/format.h>

namespace gloam {

// The multiplication carries differences only towards the high bits; the shift brings them back
// down to the low ones.
void StateHasher::mix(uint64_t word) {
    h_ = (h_ ^ word) * 0x100000001b3ull;
    h_ ^= h_ >> 29;
}

void StateHasher::addText(std::string_view text) {
    mix(text.size());  // so that "ab"+"c" and "a"+"bc" differ
    // Eight bytes a word, little-endian whatever the machine, so the hash is the same everywhere.
    for (size_t i = 0; i < text.size(); i += 8) {
        uint64_t word = 0;
        for (size_t k = 0; k < 8 && i + k < text.size(); ++k) word |= uint64_t(static_cast<unsigned char>(text[i + k])) << (8 * k);
        mix(word);
    }
}

void StateHasher::addFlag(bool flag) { mix(flag ? 0x9e3779b97f4a7c15ull : 0x7f4a7c159e3779b9ull); }

void StateHasher::addInt(int64_t value) { mix(uint64_t(value)); }

// Counts in whole steps of kNumberPrecision, so that differences far below one step usually
// vanish. Two close values on either side of a rounding edge still hash differently.
void StateHasher::addNumber(double value) {
    const double steps = value / kNumberPrecision;
    // Below 9e15, just under 2^53, a double holds every whole number exactly and the rounded value
    // fits int64_t.
    if (std::isfinite(steps) && std::fabs(steps) < 9e15) {
        const int64_t n = std::llround(steps);
        addInt(n == 0 ? 0 : n);  // -0.0004 and 0.0004 both count as 0
    } else {
        // All NaNs count as one value, whatever their bits; infinities and huge numbers go in by
        // their exact bits.
        addInt(std::isnan(value) ? INT64_MIN : int64_t(std::bit_cast<uint64_t>(value)));
    }
}

void StateHasher::addVec3(Vec3 v) {
    addNumber(v.x);
    addNumber(v.y);
    addNumber(v.z);
}

void StateHasher::addRotation(Quat q) {
    // q and -q are the same turn, so the one with w not negative stands for both.
    if (q.w < 0) q = Quat{-q.x, -q.y, -q.z, -q.w};
    addNumber(q.x);
    addNumber(q.y);
    addNumber(q.z);
    addNumber(q.w);
}

void StateHasher::addJson(const nlohmann::json& j) {
    using T = nlohmann::json::value_t;
    addInt(int64_t(j.type()) + 1000);  // the kind, apart from any number that may follow
    switch (j.type()) {
        case T::null:
        case T::discarded: break;
        case T::boolean: addFlag(j.get<bool>()); break;
        case T::number_integer: addInt(j.get<int64_t>()); break;
        case T::number_unsigned: addInt(int64_t(j.get<uint64_t>())); break;
        case T::number_float: addNumber(j.get<double>()); break;
        case T::string: addText(j.get_ref<const std::string&>()); break;
        case T::binary: addInt(int64_t(j.get_binary().size())); break;
        case T::array:
            // The count keeps nestings apart: without it [[1],2] and [[1,2]] would feed the same
            // words.
            addInt(int64_t(j.size()));
            for (auto& e : j) addJson(e);
            break;
        case T::object:
            addInt(int64_t(j.size()));
            for (auto& [k, v] : j.items()) {  // keys in sorted order
                addText(k);
                addJson(v);
            }
            break;
    }
}

std::string StateHasher::hex(uint64_t hash) { return fmt::format("{:016x}", hash); }

namespace {
void addStream(StateHasher& h, const RandomSource* stream) {
    // Goes in even for null, so a component without a stream differs from one that has it.
    h.addFlag(stream != nullptr);
    if (!stream) return;
    for (uint32_t s : stream->state()) h.addInt(s);
}
}  // namespace

uint64_t stateHash(Engine& engine) {
    StateHasher h;
    h.addInt(engine.clock().frameCount());
    nlohmann::json field;
    engine.forEachObject([&](SceneObject& o) {
        h.addText(o.name());
        h.addFlag(o.activeSelf());
        h.addFlag(o.activeInHierarchy());
        h.addVec3(o.transform().position());
        h.addRotation(o.transform().rotation());
        h.addVec3(o.transform().localScale());
        h.addInt(int64_t(o.components().size()));
        for (auto& c : o.components()) {
            const ClassInfo& info = c->classInfo();
            h.addText(info.name);
            h.addFlag(c->enabled());
            for (auto& f : info.fields) {
                // Cleared for each field, so a write that sets nothing cannot pass on the previous
                // field's value.
                field = nullptr;
                f.write(*c, field);
                h.addJson(field);
            }
            c->hashState(h);
            addStream(h, c->streamIfSeeded());
        }
        // Together with the visiting order this pins the shape of the tree; destroyed children
        // still in the list do not count.
        int64_t children = 0;
        for (SceneObject* child : o.children()) children += child->isDestroyed() ? 0 : 1;
        h.addInt(children);
    });
    addStream(h, &engine.random());
    const auto& store = engine.settings().entries();
    h.addInt(int64_t(store.size()));
    for (auto& [key, value] : store) {
        h.addText(key);
        h.addInt(value);
    }
    return h.value();
}

}  // namespace gloam
