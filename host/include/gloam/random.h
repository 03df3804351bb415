#pragma once
// Seedable uniform random numbers. One seed makes a whole run repeatable: the generator is
// our own (xoshiro128**), so results do not depend on the standard library.

#include <gloam/math.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace gloam {

class RandomSource {
public:
    explicit RandomSource(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);

    /// Float in [min, max], both ends included.
    float range(float min, float max);
    /// Integer in [min, max): lower end included, upper excluded; an empty range yields min.
    int range(int min, int max);
    /// Float in [0, 1].
    float value();
    /// A uniformly random rotation.
    Quat rotation();

    uint32_t nextU32();

    /// The generator's whole state: where the stream stands (state hashes compare it).
    std::array<uint32_t, 4> state() const { return {s_[0], s_[1], s_[2], s_[3]}; }

    /// A well-mixed 64-bit seed from `base` and `key`: streams seeded from different keys are
    /// unrelated. Stable across runs, builds and platforms.
    static uint64_t mix(uint64_t base, uint64_t key);
    /// FNV-1a, 64 bits, over the text's bytes: a stable key for names and paths. Passing the
    /// key of a text as `from` continues it: keyOf(b, keyOf(a)) == keyOf(a + b).
    static uint64_t keyOf(std::string_view text, uint64_t from = 14695981039346656037ull);

private:
    uint32_t s_[4];
};

}  // namespace gloam
