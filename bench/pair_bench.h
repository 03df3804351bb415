#pragma once
// Ours beside bare in one run: blocks of the two sides alternate (which one goes first alternates
// too), each block timed on its own, so that the load of a shared machine and the caches' state
// fall on both alike. Separate benchmarks of the two sides wander by a third between runs; the
// ratio of an interleaved pair moves by a few per cent.
//
// Counters: ours_ns and bare_ns per call of each side, and their ratio. Run it pinned to one core
// (taskset), so that a block is not split between cores.
#include <benchmark/benchmark.h>

#include <chrono>

namespace bench {

template <class Ours, class Bare>
void pairBench(benchmark::State& state, Ours&& ours, Bare&& bare, int block = 16) {
    using clock = std::chrono::steady_clock;
    double tOurs = 0, tBare = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            const bool runOurs = (pass == 0) == oursFirst;
            const auto t0 = clock::now();
            for (int i = 0; i < block; ++i) runOurs ? ours() : bare();
            const double ns = std::chrono::duration<double, std::nano>(clock::now() - t0).count();
            (runOurs ? tOurs : tBare) += ns;
        }
        oursFirst = !oursFirst;
    }
    const double calls = double(state.iterations()) * block;
    state.counters["ours_ns"] = tOurs / calls;
    state.counters["bare_ns"] = tBare / calls;
    state.counters["ratio"] = tBare > 0 ? tOurs / tBare : 0;
}

}  // namespace bench
