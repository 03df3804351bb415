#pragma once
// The hash by which animator states are compared: FNV-1a, 32 bits, over the name's bytes
// (UTF-8, no terminator). Stable across runs, builds and platforms, so scene data and scripts
// may store the numbers. The empty name hashes to the FNV offset basis 2166136261, which is never
// used for "no state": queries without a state return 0.

#include <cstdint>
#include <string_view>

namespace gloam {

constexpr std::uint32_t nameHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= static_cast<std::uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}

}  // namespace gloam
