// Typed value arrays against std::vector in the same run: copying numbers in (one block copy
// into an exact buffer) and filling a reserved buffer in place. The counter "ratio" is the
// array's time over the vector's; near 1 means no overhead beyond the baseline.
#include "bench/BaselineRatio.h"
#include "values/ToGenValsOv.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void CopyDoublesIn(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    const std::vector<double> source(static_cast<std::size_t>(n), 1.5);
    Orvel::ToGenValsOv values;
    bench::CompareWithBaseline(
        state,
        [&] {
            values.SetValues(n, source.data());
            benchmark::DoNotOptimize(values.GetData());
        },
        [&] {
            std::vector<double> copy(source);
            benchmark::DoNotOptimize(copy.data());
        });
}

void FillInPlace(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    Orvel::ToGenValsOv values;
    bench::CompareWithBaseline(
        state,
        [&] {
            auto* buffer = static_cast<double*>(values.BeginFill(Orvel::TYP_F64, n));
            for (std::int32_t i = 0; i < n; ++i)
                buffer[i] = i;
            values.EndFill(n);
            benchmark::DoNotOptimize(values.GetData());
        },
        [&] {
            std::vector<double> vector(static_cast<std::size_t>(n));
            for (std::int32_t i = 0; i < n; ++i)
                vector[static_cast<std::size_t>(i)] = i;
            benchmark::DoNotOptimize(vector.data());
        });
}

BENCHMARK(CopyDoublesIn)->Arg(1000)->Arg(1000000);
BENCHMARK(FillInPlace)->Arg(1000)->Arg(1000000);

} // namespace
