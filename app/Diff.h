#pragma once
// `gloam diff A.jsonl B.jsonl`: where two event logs (`gloam run --events`) part. Prints the first
// event that differs with a few events of context on each side and, when both logs carry state
// hashes (`--hash-every N`), the first frame whose hash differs.

#include <filesystem>
#include <iosfwd>

namespace gloam::app {

/// Events of context shown before the first difference, and of each log after it.
inline constexpr int kDiffContext = 3;

/// Compares the logs. 0 when they are the same, 1 when they differ, 2 when one cannot be read
/// (a message on `err`).
int diffEventLogs(const std::filesystem::path& a, const std::filesystem::path& b, std::ostream& out, std::ostream& err);

}  // namespace gloam::app
