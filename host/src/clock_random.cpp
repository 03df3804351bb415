/*
 * Advances the game's frame clock and supplies repeatable random numbers. A RandomSource expands
 * one 64-bit seed into four state words, and floats, integers and rotations are all drawn through
 * nextU32, so the same seed and the same order of calls give the same values.
 */
#include <gloam/clock.h>
#include <gloam/random.h>

namespace gloam {

void GameClock::beginFrame(float unscaledDelta) {
    ++frame_;
    unscaledDeltaTime_ = unscaledDelta;
    unscaledTime_ += unscaledDelta;
    deltaTime_ = unscaledDelta * timeScale_;
    time_ += deltaTime_;
}

namespace {
uint64_t splitmix(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
uint32_t rotl(uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

uint64_t RandomSource::mix(uint64_t base, uint64_t key) {
    uint64_t x = base ^ (key * 0xd6e8feb86659fd93ull);
    splitmix(x);
    return splitmix(x);
}

// Passing an earlier result as from continues the hash, so hashing text in pieces gives the same
// key as hashing it joined.
uint64_t RandomSource::keyOf(std::string_view text, uint64_t from) {
    uint64_t h = from;
    for (char c : text) {
        h ^= uint8_t(c);
        h *= 1099511628211ull;
    }
    return h;
}

void RandomSource::reseed(uint64_t seed) {
    uint64_t x = seed;
    uint64_t a = splitmix(x), b = splitmix(x);
    s_[0] = uint32_t(a);
    s_[1] = uint32_t(a >> 32);
    s_[2] = uint32_t(b);
    s_[3] = uint32_t(b >> 32);
    // From a state of all zeros the generator would give nothing but zeros.
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

uint32_t RandomSource::nextU32() {
    uint32_t result = rotl(s_[1] * 5, 7) * 9;
    uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 11);
    return result;
}

float RandomSource::value() {
    // 24 random bits over 2^24 - 1 steps, so both 0 and 1 can come out.
    return float(nextU32() >> 8) / float((1u << 24) - 1);
}

float RandomSource::range(float min, float max) { return min + (max - min) * value(); }

int RandomSource::range(int min, int max) {
    if (max <= min) return min;
    uint64_t span = uint64_t(int64_t(max) - int64_t(min));
    // Scales the draw instead of taking a remainder: for range(0, 6) a draw of 2^31 gives 3. max
    // itself is never returned, and 64-bit arithmetic keeps the full int span from overflowing.
    return int(int64_t(min) + int64_t((uint64_t(nextU32()) * span) >> 32));
}

Quat RandomSource::rotation() {
    // Shoemake's uniform quaternion.
    float u1 = value(), u2 = value() * 2 * kPi, u3 = value() * 2 * kPi;
    float a = std::sqrt(1 - u1), b = std::sqrt(u1);
    return Quat{a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)}.normalized();
}

}  // namespace gloam
