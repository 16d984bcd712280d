// The converter against plain loops doing the same work, each measured against the other in the
// same run; the counter "ratio" is the converter's time divided by the plain loop's.
//   DoubleToFloat: 10^7 doubles into floats, against a loop of casts.
//   LongToDouble: 10^7 32-bit integers into doubles, against a loop of casts.
//   DoubleToString: 10^7 doubles into texts with "%g", against snprintf into a char buffer.
// The converter carries the markers a store sets, so every value is tested against them.
#include "bench/BaselineRatio.h"
#include "foundation/StringBase.h"
#include "values/ToConvertOv.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using namespace Orvel;

constexpr std::int32_t kValues = 10000000;

// The ratio, and the converter's time per value.
template <class Ours, class Baseline>
void Compare(benchmark::State& state, Ours ours, Baseline baseline) {
    const bench::BaselineRatio ratio = bench::CompareWithBaseline(state, ours, baseline);
    state.counters["ns_per_value"] =
        1e9 * ratio.OursSeconds() / (static_cast<double>(state.iterations()) * kValues);
}

const ToConvertOv& StoreConverter() {
    static ToConvertOv converter;
    converter.NoValueLong = -1234567890;
    converter.NoValueDouble = 1.1111111e300;
    converter.NoValueFloat = 1.111111e30f;
    return converter;
}

std::vector<double> Doubles() {
    std::vector<double> values(kValues);
    for (std::int32_t i = 0; i < kValues; ++i) {
        values[i] = (i - kValues / 2) * 0.3711;
    }
    return values;
}

std::vector<std::int32_t> Longs() {
    std::vector<std::int32_t> values(kValues);
    for (std::int32_t i = 0; i < kValues; ++i) {
        values[i] = i * 7 - kValues;
    }
    return values;
}

// A numeric pair: the converter against a loop of casts.
template <class Destination, class Source>
void NumericPair(benchmark::State& state, cValTypOv destinationType, cValTypOv sourceType,
                 const std::vector<Source>& in) {
    std::vector<Destination> out(kValues);
    Compare(
        state,
        [&] {
            StoreConverter().Convert(out.data(), destinationType, in.data(), sourceType, kValues,
                                     nullptr);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        },
        [&] {
            for (std::int32_t i = 0; i < kValues; ++i) {
                out[i] = static_cast<Destination>(in[i]);
            }
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        });
}

void BM_DoubleToFloat(benchmark::State& state) {
    NumericPair<float>(state, TYP_F32, TYP_F64, Doubles());
}
BENCHMARK(BM_DoubleToFloat)->Unit(benchmark::kMillisecond);

void BM_LongToDouble(benchmark::State& state) {
    NumericPair<double>(state, TYP_F64, TYP_I32, Longs());
}
BENCHMARK(BM_LongToDouble)->Unit(benchmark::kMillisecond);

void BM_DoubleToString(benchmark::State& state) {
    const std::vector<double> in = Doubles();
    std::vector<ko::xel::StringBase> out(kValues);
    Compare(
        state,
        [&] {
            StoreConverter().Convert(out.data(), TYP_STRING, in.data(), TYP_F64, kValues, nullptr);
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            char text[64];
            for (std::int32_t i = 0; i < kValues; ++i) {
                std::snprintf(text, sizeof text, "%g", in[i]);
                benchmark::DoNotOptimize(text);
            }
        });
}
BENCHMARK(BM_DoubleToString)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
