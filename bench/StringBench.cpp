// StringBase in the same run as a baseline or as itself at another size.
//   AppendOneAtATime: 10^6 units appended one by one to an empty string, against
//   std::u16string::push_back; the counter "ratio" is StringBase's time over the baseline's.
//   AppendGrowth: the same appends of 10^6 units against 10^5; the counter "scale" is the
//   growth (10 is linear: the buffer's doubling keeps each append amortised constant).
//   FindString: a 16-unit pattern that first occurs at the end of a 10^6-unit text whose
//   units repeat the pattern's first unit often, so the scan stops at every candidate.
//   FindUnit: one unit that occurs only at the end of a 10^6-unit text.
// The searches run the standard library's character search underneath, as std::u16string's do,
// so they report their own time and units per second, without a ratio.
#include "bench/BaselineRatio.h"
#include "foundation/StringBase.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <type_traits>

namespace {

using ko::xel::StringBase;

constexpr std::uint32_t kUnits = 1000000;

template <class Text> void AppendUnits(std::uint32_t count) {
    Text s;
    for (std::uint32_t i = 0; i < count; ++i) {
        if constexpr (std::is_same_v<Text, StringBase>) {
            s.Append(static_cast<char16_t>(u'a' + (i & 15)));
        } else {
            s.push_back(static_cast<char16_t>(u'a' + (i & 15)));
        }
    }
    if constexpr (std::is_same_v<Text, StringBase>) {
        benchmark::DoNotOptimize(s.CStr());
    } else {
        benchmark::DoNotOptimize(s.data());
    }
}

void BM_AppendOneAtATime(benchmark::State& state) {
    bench::CompareWithBaseline(
        state, [] { AppendUnits<StringBase>(kUnits); },
        [] { AppendUnits<std::u16string>(kUnits); });
}

void BM_AppendGrowth(benchmark::State& state) {
    bench::CompareGrowth(
        state, [] { AppendUnits<StringBase>(kUnits); },
        [] { AppendUnits<StringBase>(kUnits / 10); });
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
    for (auto _ : state) {
        benchmark::DoNotOptimize(ourText.Find(ourPattern));
    }
    state.SetItemsProcessed(state.iterations() * text.size());
}

void BM_FindUnit(benchmark::State& state) {
    const std::u16string text = HaystackText();
    const StringBase ourText(text.data(), static_cast<std::uint32_t>(text.size()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ourText.Find(u'z'));
    }
    state.SetItemsProcessed(state.iterations() * text.size());
}

BENCHMARK(BM_AppendOneAtATime)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_AppendGrowth)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_FindString)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindUnit)->Unit(benchmark::kMicrosecond);

} // namespace
