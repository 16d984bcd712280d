// The converter against hand-written loops doing the same work: each value is tested against the
// source type's no-value marker (the converter's own marker test) and, where the destination
// needs it, against the destination's range, and then converted. Each pair runs at 10^4 values
// (in cache) and at 10^7. The counter "ratio" is the converter's time over the loop's.
//   DoubleToFloat: doubles into floats; the marker becomes the float marker.
//   DoubleToLong: doubles into 32-bit integers; out of range fails (20), truncation otherwise.
//   LongToDouble: 32-bit integers into doubles; the marker matches exactly.
//   DoubleToString: doubles into UTF-16 texts by "%g", the same strings on both sides.
// The values hold no marker and fit every range, as measured channels mostly do.
#include "bench/BaselineRatio.h"
#include "foundation/StringBase.h"
#include "values/RealsNearlyEqual.h"
#include "values/ToConvertOv.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using namespace Orvel;

const ToConvertOv& StoreConverter() {
    static ToConvertOv converter;
    converter.NoValueLong = -1234567890;
    converter.NoValueDouble = 1.1111111e300;
    converter.NoValueFloat = 1.111111e30f;
    converter.NoValueString = ko::xel::StringBase(u"NoValue");
    return converter;
}

std::int32_t Count(const benchmark::State& state) {
    return static_cast<std::int32_t>(state.range(0));
}

std::vector<double> Doubles(std::int32_t n) {
    std::vector<double> values(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        values[static_cast<std::size_t>(i)] = (i - n / 2) * 0.3711;
    }
    return values;
}

std::vector<std::int32_t> Longs(std::int32_t n) {
    std::vector<std::int32_t> values(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        values[static_cast<std::size_t>(i)] = i * 7 - n;
    }
    return values;
}

// The marker test of a double as a hand-written loop does it: values farther from the marker
// than its tolerance (4 ulps of the marker) are not it; only the others, and NaNs, which fail
// every comparison, take the exact test.
class DoubleMarker {
public:
    DoubleMarker()
        : marker_(StoreConverter().NoValueDouble), bound_(std::fabs(marker_) * 0x1p-50) {}

    bool Is(double value) const {
        return !(std::fabs(value - marker_) > bound_) && RealsNearlyEqual(&value, &marker_);
    }

private:
    double marker_;
    double bound_;
};

// A pair of number arrays: the converter against loop(out, in, n), which answers the code. Each
// side writes its own destination.
template <class Destination, class Source, class Loop>
void NumericPair(benchmark::State& state, cValTypOv destinationType, cValTypOv sourceType,
                 const std::vector<Source>& in, Loop loop) {
    const std::int32_t n = Count(state);
    std::vector<Destination> ours(static_cast<std::size_t>(n));
    std::vector<Destination> baseline(static_cast<std::size_t>(n));
    cErrCodeOv result = ERR_OK;
    bench::CompareWithBaseline(
        state,
        [&] {
            result = StoreConverter().Convert(ours.data(), destinationType, in.data(), sourceType,
                                              n, nullptr);
            benchmark::DoNotOptimize(ours.data());
            benchmark::ClobberMemory();
        },
        [&] {
            result = loop(baseline.data(), in.data(), n);
            benchmark::DoNotOptimize(baseline.data());
            benchmark::ClobberMemory();
        });
    if (result != ERR_OK) {
        state.SkipWithError("a value failed to convert");
    }
}

void BM_DoubleToFloat(benchmark::State& state) {
    const float marker = StoreConverter().NoValueFloat;
    const DoubleMarker source;
    NumericPair<float>(state, TYP_F32, TYP_F64, Doubles(Count(state)),
                       [marker, source](float* out, const double* in, std::int32_t n) {
                           for (std::int32_t i = 0; i < n; ++i) {
                               out[i] = source.Is(in[i]) ? marker : static_cast<float>(in[i]);
                           }
                           return ERR_OK;
                       });
}

void BM_DoubleToLong(benchmark::State& state) {
    const std::int32_t marker = StoreConverter().NoValueLong;
    const DoubleMarker source;
    NumericPair<std::int32_t>(
        state, TYP_I32, TYP_F64, Doubles(Count(state)),
        [marker, source](std::int32_t* out, const double* in, std::int32_t n) {
            cErrCodeOv result = ERR_OK;
            for (std::int32_t i = 0; i < n; ++i) {
                if (source.Is(in[i])) {
                    out[i] = marker;
                } else if (in[i] >= -2147483648.0 && in[i] <= 2147483647.0) {
                    out[i] = static_cast<std::int32_t>(in[i]);
                } else {
                    result = ERR_TYPE_NOT_ALLOWED;
                }
            }
            return result;
        });
}

void BM_LongToDouble(benchmark::State& state) {
    const std::int32_t marker = StoreConverter().NoValueLong;
    const double doubleMarker = StoreConverter().NoValueDouble;
    NumericPair<double>(
        state, TYP_F64, TYP_I32, Longs(Count(state)),
        [marker, doubleMarker](double* out, const std::int32_t* in, std::int32_t n) {
            for (std::int32_t i = 0; i < n; ++i) {
                out[i] = in[i] == marker ? doubleMarker : in[i];
            }
            return ERR_OK;
        });
}

// The loop writes each text with snprintf in the "C" locale (the program's own: it never calls
// setlocale), widens it and assigns it, as the converter does after its marker and class tests.
void BM_DoubleToString(benchmark::State& state) {
    const std::int32_t n = Count(state);
    const std::vector<double> in = Doubles(n);
    // Each side fills its own texts: the first assignment to a string allocates its buffer,
    // later ones of the same length reuse it.
    std::vector<ko::xel::StringBase> ours(static_cast<std::size_t>(n));
    std::vector<ko::xel::StringBase> baseline(static_cast<std::size_t>(n));
    const ToConvertOv& converter = StoreConverter();
    const DoubleMarker source;
    bench::CompareWithBaseline(
        state,
        [&] {
            converter.Convert(ours.data(), TYP_STRING, in.data(), TYP_F64, n, nullptr);
            benchmark::DoNotOptimize(ours.data());
        },
        [&] {
            char text[64];
            char16_t units[64];
            for (std::int32_t i = 0; i < n; ++i) {
                const double value = in[static_cast<std::size_t>(i)];
                ko::xel::StringBase& destination = baseline[static_cast<std::size_t>(i)];
                if (source.Is(value)) {
                    destination = converter.NoValueString;
                } else if (!std::isfinite(value)) {
                    destination = std::isnan(value) ? converter.NanText
                                  : value > 0       ? converter.PosInfText
                                                    : converter.NegInfText;
                } else {
                    const int length = std::snprintf(text, sizeof text, "%g", value);
                    for (int k = 0; k < length; ++k) {
                        units[k] = static_cast<unsigned char>(text[k]);
                    }
                    destination.Assign(units, static_cast<std::uint32_t>(length));
                }
            }
            benchmark::DoNotOptimize(baseline.data());
        });
}

BENCHMARK(BM_DoubleToFloat)
    ->Arg(10000)
    ->Arg(10000000)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();
BENCHMARK(BM_DoubleToLong)
    ->Arg(10000)
    ->Arg(10000000)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();
BENCHMARK(BM_LongToDouble)
    ->Arg(10000)
    ->Arg(10000000)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();
BENCHMARK(BM_DoubleToString)
    ->Arg(10000)
    ->Arg(10000000)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

} // namespace
