// Channel storage against the plain containers doing the same work, in the same run; "ratio" is
// our time over the baseline's (bench/BaselineRatio.h).
//   AppendBySetValue: 10^7 doubles appended one by one through the virtual value slot (each
//   sets its flag) against std::vector<double>::push_back.
//   ReadBackByRange: the 10^7 values read by the range slot against memcpy.
//   ReadBackOneByOne: read by the single-value slot against an indexed loop.
//   HeapBytesPerValue: heap bytes per value (mallinfo2 deltas) of 10^6 doubles sized by
//   SetChannelLength, against the ideal 8 + 1/8 (the value and its flag bit); "appended_ratio"
//   the same after growth by appending.
//   SwappedRangeWriteRead: a swap file made, 10^7 doubles written and read in position order
//   through the range slots of a swapped vector, against raw HDF5 doing the same
//   (bench/RawSwapBaseline.h).
//   SwappedAppend: 10^6 doubles appended one by one to a swapped vector, each growing the swap
//   record, against writing the same values into a record already that long.
#include "bench/BaselineRatio.h"
#include "bench/RawSwapBaseline.h"
#include "values/ToChaVecOv.h"
#include "values/ToSwapStateOv.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::int32_t kValues = 10000000;
constexpr std::int32_t kSizedValues = 1000000;
constexpr std::int32_t kAppends = 1000000;

double ValueAt(std::int32_t i) {
    return i * 0.25 + 1.0;
}

// A vector channel in memory behind the storage interface, as the channel front holds it.
std::unique_ptr<ToChaAbsOv<double>> MakeVector(std::int32_t length, ToSwapStateOv* swap = nullptr) {
    Orvel::cErrCodeOv result = Orvel::ERR_OK;
    auto vector = std::make_unique<ToChaVecOv<double>>(length, swap, result);
    if (result != Orvel::ERR_OK) {
        std::abort();
    }
    return vector;
}

// A store's swap state that always swaps into the bench folder, torn down as a store does it.
struct SwapStore {
    explicit SwapStore(const bench::BenchFolder& folder) {
        state.swapMode = 1;
        state.chunkSetting = bench::kSwapBenchChunk;
        state.folder = bench::BenchFolder::Wide(folder.Path());
    }
    ~SwapStore() { CloseSwapState(state); }
    ToSwapStateOv state;
};

void BM_AppendBySetValue(benchmark::State& state) {
    bench::CompareWithBaseline(
        state,
        [] {
            auto vector = MakeVector(0);
            for (std::int32_t i = 0; i < kValues; ++i) {
                vector->SetValue(i + 1, ValueAt(i));
            }
            benchmark::DoNotOptimize(vector.get());
        },
        [] {
            std::vector<double> values;
            for (std::int32_t i = 0; i < kValues; ++i) {
                values.push_back(ValueAt(i));
            }
            benchmark::DoNotOptimize(values.data());
        });
}

// A filled vector and a plain array of the same values.
struct Filled {
    Filled() : vector(MakeVector(0)), plain(kValues), out(kValues) {
        for (std::int32_t i = 0; i < kValues; ++i) {
            plain[static_cast<std::size_t>(i)] = ValueAt(i);
        }
        vector->SetValues(1, kValues, plain.data());
    }
    std::unique_ptr<ToChaAbsOv<double>> vector;
    std::vector<double> plain;
    std::vector<double> out;
};

void BM_ReadBackByRange(benchmark::State& state) {
    Filled f;
    bench::CompareWithBaseline(
        state,
        [&] {
            f.vector->GetValues(1, kValues, f.out.data());
            benchmark::DoNotOptimize(f.out.data());
        },
        [&] {
            std::memcpy(f.out.data(), f.plain.data(), kValues * sizeof(double));
            benchmark::DoNotOptimize(f.out.data());
        });
}

void BM_ReadBackOneByOne(benchmark::State& state) {
    Filled f;
    bench::CompareWithBaseline(
        state,
        [&] {
            double sum = 0;
            for (std::int32_t p = 1; p <= kValues; ++p) {
                double value = 0;
                f.vector->GetValue(p, &value);
                sum += value;
            }
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            double sum = 0;
            for (std::size_t i = 0; i < f.plain.size(); ++i) {
                sum += f.plain[i];
            }
            benchmark::DoNotOptimize(sum);
        });
}

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

void BM_HeapBytesPerValue(benchmark::State& state) {
    constexpr double kIdeal = 8.0 + 1.0 / 8.0;
    double sized = 0;
    double appended = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        auto vector = MakeVector(0);
        vector->SetChannelLength(kSizedValues, 0);
        sized = static_cast<double>(HeapInUse() - before) / kSizedValues;
        vector.reset();

        const std::size_t beforeAppends = HeapInUse();
        auto grown = MakeVector(0);
        for (std::int32_t p = 1; p <= kSizedValues; ++p) {
            grown->SetValue(p, 1.0);
        }
        appended = static_cast<double>(HeapInUse() - beforeAppends) / kSizedValues;
    }
    state.counters["bytes_per_value"] = sized;
    state.counters["ratio"] = sized / kIdeal;
    state.counters["appended_bytes_per_value"] = appended;
    state.counters["appended_ratio"] = appended / kIdeal;
}

void BM_SwappedRangeWriteRead(benchmark::State& state) {
    bench::BenchFolder folder;
    std::vector<double> input(kValues);
    for (std::int32_t i = 0; i < kValues; ++i) {
        input[static_cast<std::size_t>(i)] = ValueAt(i);
    }
    std::vector<double> output((kValues + bench::kSwapBenchChunk - 1) / bench::kSwapBenchChunk *
                               bench::kSwapBenchChunk);
    bench::CompareWithBaseline(
        state,
        [&] {
            SwapStore store(folder);
            auto vector = MakeVector(kValues, &store.state);
            vector->SetValues(1, kValues, input.data());
            vector->GetValues(1, kValues, output.data());
            benchmark::DoNotOptimize(output.data());
        },
        [&] { bench::RawWriteRead(folder, input, output); });
}

void BM_SwappedAppend(benchmark::State& state) {
    bench::BenchFolder folder;
    constexpr std::int32_t kStart = bench::kSwapBenchChunk + 1; // swapped from the start
    bench::CompareWithBaseline(
        state,
        [&] {
            SwapStore store(folder);
            auto vector = MakeVector(kStart, &store.state);
            for (std::int32_t p = kStart + 1; p <= kStart + kAppends; ++p) {
                vector->SetValue(p, ValueAt(p));
            }
        },
        [&] {
            SwapStore store(folder);
            auto vector = MakeVector(kStart + kAppends, &store.state);
            for (std::int32_t p = kStart + 1; p <= kStart + kAppends; ++p) {
                vector->SetValue(p, ValueAt(p));
            }
        });
}

BENCHMARK(BM_AppendBySetValue)->Unit(benchmark::kMillisecond)->Iterations(6)->UseManualTime();
BENCHMARK(BM_ReadBackByRange)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();
BENCHMARK(BM_ReadBackOneByOne)->Unit(benchmark::kMillisecond)->Iterations(6)->UseManualTime();
BENCHMARK(BM_HeapBytesPerValue)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SwappedRangeWriteRead)->Unit(benchmark::kMillisecond)->Iterations(4)->UseManualTime();
BENCHMARK(BM_SwappedAppend)->Unit(benchmark::kMillisecond)->Iterations(4)->UseManualTime();

} // namespace
