// TextToDouble over UTF-16 numbers against the C library's strtod over the same numbers as 8-bit
// text, measured in the same run; the counter "ratio" is the time of TextToDouble divided by the
// time of strtod.
#include "bench/BaselineRatio.h"
#include "foundation/TextToDouble.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kNumbers = 1000000;

// The numbers, each terminated, in one 8-bit and one UTF-16 buffer, with their offsets.
struct Numbers {
    std::vector<char> narrow;
    std::vector<char16_t> wide;
    std::vector<std::size_t> starts;
};

Numbers MakeNumbers() {
    Numbers numbers;
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> scale(-30, 30);
    std::uniform_int_distribution<int> precision(1, 17);
    char text[64];
    for (int i = 0; i < kNumbers; ++i) {
        const double value = std::ldexp(mantissa(random), scale(random) * 3);
        char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::general,
                                  precision(random))
                        .ptr;
        numbers.starts.push_back(numbers.narrow.size());
        numbers.narrow.insert(numbers.narrow.end(), text, end);
        numbers.narrow.push_back('\0');
        numbers.wide.insert(numbers.wide.end(), text, end);
        numbers.wide.push_back(u'\0');
    }
    return numbers;
}

void BM_TextToDoubleVersusStrtod(benchmark::State& state) {
    const Numbers numbers = MakeNumbers();
    double sum = 0.0;
    bench::CompareWithBaseline(
        state,
        [&] {
            for (std::size_t offset : numbers.starts) {
                sum += TextToDouble(numbers.wide.data() + offset);
            }
        },
        [&] {
            for (std::size_t offset : numbers.starts) {
                sum += std::strtod(numbers.narrow.data() + offset, nullptr);
            }
        });
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kNumbers);
}

BENCHMARK(BM_TextToDoubleVersusStrtod)->Unit(benchmark::kMillisecond);

} // namespace
