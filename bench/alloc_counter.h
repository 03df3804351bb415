#pragma once
// Heap allocations of the benchmark program, counted by a replaced global operator new and by
// the allocator handed to Bullet (alloc_counter.cpp). A benchmark reports "allocs/frame": allocations per iteration.
//
// To find where a steady frame allocates, run the program with GLOAM_BENCH_ALLOC_TRACE=1: while
// an AllocCounter counts, every allocation's call stack is recorded, and the stacks are printed
// on standard error (most frequent first, as binary offsets: resolve them with
// `addr2line -f -C -i -e build/bench/gloam_bench 0x...`) when the benchmark reports. A benchmark
// that keeps only its quiet frames' stacks keeps every frame's with GLOAM_BENCH_ALLOC_TRACE=all.

#include <benchmark/benchmark.h>

#include <cstdint>

namespace gloam::bench {

/// Allocations made so far by the whole program.
uint64_t allocations();

/// Call stacks of allocations are recorded while armed (with GLOAM_BENCH_ALLOC_TRACE set).
void armAllocTrace(bool on);
/// Prints the recorded stacks on standard error under `title` and forgets them.
void printAllocTrace(const char* title);
/// Stacks are recorded from here to endAllocFrame() (armed or not) and kept only if it says so:
/// a benchmark that wants the stacks of its quiet frames alone.
void beginAllocFrame();
void endAllocFrame(bool keep);

struct AllocCounter {
    uint64_t start = allocations();
    AllocCounter() { armAllocTrace(true); }
    /// Starts counting afresh (after a benchmark's warm-up frames).
    void restart() {
        start = allocations();
        armAllocTrace(true);
    }
    void report(benchmark::State& state) const {
        armAllocTrace(false);
        state.counters["allocs/frame"] = benchmark::Counter(double(allocations() - start) / double(state.iterations()));
        printAllocTrace("the timed iterations");
    }
};

}  // namespace gloam::bench
