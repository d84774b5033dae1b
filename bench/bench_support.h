// bench/bench_support.h: what every benchmark shares. Besides time, each benchmark reports the emulated
// work it did (instructions, lines, frames) as plain counters, so that a run of a fixed amount of work can
// be counted with an instruction-level profiler: with TALO_BENCH_ITERATIONS=N in the environment every
// benchmark runs exactly N iterations, and the difference of two such runs of different N is the cost of
// the work alone, set-up and start-up cancelled.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdlib>

inline void TaloFixedWork(benchmark::internal::Benchmark* b) {
    const char* n = std::getenv("TALO_BENCH_ITERATIONS");
    if (n && std::atoll(n) > 0) b->Iterations(std::atoll(n));
}

// A total of emulated work (not a rate): the same figure for the same number of iterations.
inline benchmark::Counter TaloWorkCounter(double total) {
    return benchmark::Counter(total, benchmark::Counter::kDefaults);
}
