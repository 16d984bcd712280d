// CompareNoCase over short ASCII names against a direct ucol_strcoll call on a collator opened with
// the same settings (root locale, tertiary strength), measured in the same run. The counter
// "ratio" is the time of CompareNoCase divided by the time of ucol_strcoll: what the case folding
// into stack buffers costs on top of the collator.
#include "bench/BaselineRatio.h"
#include "foundation/osdep/CompareNoCase.h"

#include <benchmark/benchmark.h>
#include <unicode/ucol.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kPairs = 100000;

// Pairs of names of 3 to 16 letters; every second pair differs only in letter case, so that
// the comparison has to run to the end.
struct NamePairs {
    std::vector<std::u16string> first;
    std::vector<std::u16string> second;
};

NamePairs MakeNamePairs() {
    NamePairs pairs;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> length(3, 16);
    std::uniform_int_distribution<int> letter(0, 25);
    std::bernoulli_distribution upper(0.3);
    auto name = [&](int n) {
        std::u16string text;
        for (int i = 0; i < n; ++i)
            text.push_back(static_cast<char16_t>((upper(random) ? u'A' : u'a') + letter(random)));
        return text;
    };
    for (int i = 0; i < kPairs; ++i) {
        const std::u16string a = name(length(random));
        std::u16string b = a;
        if (i % 2 == 0) {
            for (char16_t& unit : b)
                unit = unit >= u'a' ? static_cast<char16_t>(unit - 32) : unit;
        } else {
            b = name(length(random));
        }
        pairs.first.push_back(a);
        pairs.second.push_back(b);
    }
    return pairs;
}

// terminated: the forms of NUL-terminated strings (length -1 for ICU), else the range forms.
void RunAgainstUcolStrcoll(benchmark::State& state, bool terminated) {
    const NamePairs pairs = MakeNamePairs();
    ko::xel::osdep::SetCollationLocale("root");
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open("root", &status);
    if (U_FAILURE(status)) {
        state.SkipWithError("no root collator");
        return;
    }
    ucol_setStrength(collator, UCOL_TERTIARY);

    auto direct = [&](const std::u16string& a, const std::u16string& b) {
        return terminated ? ucol_strcoll(collator, a.c_str(), -1, b.c_str(), -1)
                          : ucol_strcoll(collator, a.data(), static_cast<std::int32_t>(a.size()),
                                         b.data(), static_cast<std::int32_t>(b.size()));
    };
    auto layer = [&](const std::u16string& a, const std::u16string& b) {
        return terminated ? ko::xel::osdep::CompareNoCase(a.c_str(), b.c_str())
                          : ko::xel::osdep::CompareNoCase(a.data(), a.data() + a.size(), b.data(),
                                                          b.data() + b.size());
    };

    std::int64_t sum = 0;
    auto run = [&](auto compare) {
        return [&pairs, &sum, compare] {
            for (int i = 0; i < kPairs; ++i)
                sum += compare(pairs.first[i], pairs.second[i]);
        };
    };
    bench::CompareWithBaseline(state, run(layer), run(direct));
    benchmark::DoNotOptimize(sum);
    ucol_close(collator);
    state.SetItemsProcessed(state.iterations() * kPairs);
}

void BM_CompareNoCaseRangesVersusUcolStrcoll(benchmark::State& state) {
    RunAgainstUcolStrcoll(state, false);
}

void BM_CompareNoCaseTerminatedVersusUcolStrcoll(benchmark::State& state) {
    RunAgainstUcolStrcoll(state, true);
}

BENCHMARK(BM_CompareNoCaseRangesVersusUcolStrcoll)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CompareNoCaseTerminatedVersusUcolStrcoll)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
