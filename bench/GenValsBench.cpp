// Typed value arrays against standard containers in the same run, each side doing the same work:
//   CopyDoublesIn: numbers copied into an exact buffer, against copying a std::vector.
//   FillInPlace: a buffer of n doubles obtained and written in place, against a
//   std::unique_ptr<double[]> made for overwrite (no zero fill first) and written.
// The counter "ratio" is the array's time over the baseline's; near 1 means no overhead.
#include "bench/BaselineRatio.h"
#include "values/ToGenValsOv.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

void CopyDoublesIn(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    const std::vector<double> source(static_cast<std::size_t>(n), 1.5);
    Orvel::ToGenValsOv values;
    std::vector<double> copy;
    bench::CompareWithBaseline(
        state,
        [&] {
            values.SetValues(n, source.data());
            benchmark::DoNotOptimize(values.GetData());
        },
        [&] {
            copy = std::vector<double>(source);
            benchmark::DoNotOptimize(copy.data());
        });
}

// Both sides hold their buffer from one iteration to the next and replace it, so each frees the
// old buffer only after obtaining the new one.
struct FillSides {
    std::int32_t n;
    Orvel::ToGenValsOv values;
    std::unique_ptr<double[]> held;

    void Ours() {
        auto* buffer = static_cast<double*>(values.BeginFill(Orvel::TYP_F64, n));
        for (std::int32_t i = 0; i < n; ++i)
            buffer[i] = i;
        values.EndFill(n);
        benchmark::DoNotOptimize(values.GetData());
    }

    void Baseline() {
        held = std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(n));
        double* buffer = held.get();
        for (std::int32_t i = 0; i < n; ++i)
            buffer[i] = i;
        benchmark::DoNotOptimize(buffer);
    }
};

void FillInPlace(benchmark::State& state) {
    FillSides sides{static_cast<std::int32_t>(state.range(0)), {}, {}};
    bench::CompareWithBaseline(
        state, [&sides] { sides.Ours(); }, [&sides] { sides.Baseline(); });
}

BENCHMARK(CopyDoublesIn)->Arg(1000)->Arg(1000000)->UseManualTime();
BENCHMARK(FillInPlace)->Arg(1000)->Arg(1000000)->UseManualTime();

} // namespace
