#pragma once
// Heap allocations of the benchmark program, counted by a replaced global operator new
// (alloc_counter.cpp). A benchmark reports "allocs/frame": allocations per iteration.

#include <benchmark/benchmark.h>

#include <cstdint>

namespace gloam::bench {

/// Allocations made so far by the whole program.
uint64_t allocations();

struct AllocCounter {
    uint64_t start = allocations();
    /// Starts counting afresh (after a benchmark's warm-up frames).
    void restart() { start = allocations(); }
    void report(benchmark::State& state) const {
        state.counters["allocs/frame"] = benchmark::Counter(double(allocations() - start) / double(state.iterations()));
    }
};

}  // namespace gloam::bench
