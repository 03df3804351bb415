#pragma once
// Seedable uniform random numbers. One seed makes a whole run repeatable: the generator is
// our own (xoshiro128**), so results do not depend on the standard library.

#include <gloam/math.h>

#include <cstdint>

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

private:
    uint32_t s_[4];
};

}  // namespace gloam
