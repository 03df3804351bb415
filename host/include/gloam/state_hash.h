#pragma once
// A hash of the simulation's state, to tell where two runs part (`gloam run --hash-every N`,
// `gloam diff`). Stable across runs, processes, builds and platforms: a 64-bit multiply-and-shift
// hash (FNV's prime, a word at a time) over a canonical stream of values; numbers are rounded to
// a fixed precision first (kNumberPrecision), so the same state always gives the same hash. It
// tells states apart; it is no defence against anyone forging one.

#include <gloam/math.h>

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace gloam {

class Engine;

class StateHasher {
public:
    /// Numbers count in steps of this size (metres, degrees, health points alike).
    static constexpr double kNumberPrecision = 1e-3;

    void addText(std::string_view text);
    void addFlag(bool flag);
    void addInt(int64_t value);
    void addNumber(double value);
    void addVec3(Vec3 v);
    /// A rotation: q and -q are the same one and hash alike.
    void addRotation(Quat q);
    /// A value as scene data writes it (a field's value): its kind and contents.
    void addJson(const nlohmann::json& value);

    uint64_t value() const { return h_; }
    /// The hash as 16 hexadecimal digits, as the event log carries it.
    static std::string hex(uint64_t hash);

private:
    void mix(uint64_t word);
    uint64_t h_ = 14695981039346656037ull;
};

/// The hash of the running simulation: the clock's frame; every live object in scene order (its
/// name, active flags and world pose) and on it every component (class, enabled, the fields its
/// describe() lists, what hashState adds, where its random stream stands); the engine's own random
/// source; the settings store's contents. Templates are not part of it.
uint64_t stateHash(Engine& engine);

}  // namespace gloam
