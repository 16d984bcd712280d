// StringBase against std::u16string, each measured against the other in the same run; the
// counter "ratio" is the time of StringBase divided by the time of std::u16string.
//   AppendOneAtATime: 10^6 units appended one by one to an empty string.
//   FindString: a 16-unit pattern that first occurs at the end of a 10^6-unit text whose
//   units repeat the pattern's first unit often, so both scans stop at every candidate.
//   FindUnit: one unit that occurs only at the end of a 10^6-unit text.
#include "bench/BaselineRatio.h"
#include "foundation/StringBase.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

using ko::xel::StringBase;

constexpr std::uint32_t kUnits = 1000000;

void BM_AppendOneAtATime(benchmark::State& state) {
    bench::CompareWithBaseline(
        state,
        [] {
            StringBase s;
            for (std::uint32_t i = 0; i < kUnits; ++i)
                s.Append(static_cast<char16_t>(u'a' + (i & 15)));
            benchmark::DoNotOptimize(s.CStr());
        },
        [] {
            std::u16string s;
            for (std::uint32_t i = 0; i < kUnits; ++i)
                s.push_back(static_cast<char16_t>(u'a' + (i & 15)));
            benchmark::DoNotOptimize(s.data());
        });
}

// "ab" repeated, then the pattern "ab...ab" + "z": every 'a' is a candidate.
std::u16string HaystackText() {
    std::u16string text;
    while (text.size() < kUnits - 16)
        text += u"ab";
    text += u"abababababababaz";
    return text;
}

void BM_FindString(benchmark::State& state) {
    const std::u16string text = HaystackText();
    const std::u16string pattern = u"abababababababaz";
    const StringBase ourText(text.data(), static_cast<std::uint32_t>(text.size()));
    const StringBase ourPattern(pattern.data(), static_cast<std::uint32_t>(pattern.size()));
    bench::CompareWithBaseline(
        state, [&] { benchmark::DoNotOptimize(ourText.Find(ourPattern)); },
        [&] { benchmark::DoNotOptimize(text.find(pattern)); });
}

void BM_FindUnit(benchmark::State& state) {
    const std::u16string text = HaystackText();
    const StringBase ourText(text.data(), static_cast<std::uint32_t>(text.size()));
    bench::CompareWithBaseline(
        state, [&] { benchmark::DoNotOptimize(ourText.Find(u'z')); },
        [&] { benchmark::DoNotOptimize(text.find(u'z')); });
}

BENCHMARK(BM_AppendOneAtATime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindUnit)->Unit(benchmark::kMillisecond);

} // namespace
