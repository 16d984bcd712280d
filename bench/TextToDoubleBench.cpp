// TextToDouble over UTF-16 numbers against the C library's strtod over the same numbers as 8-bit
// text, measured in the same run; the counter "ratio" is the time of TextToDouble divided by the
// time of strtod. Two data sets of 10^6 numbers:
//   /0 short: shortest round-trip texts of 1 to 17 digits, magnitudes 2^-90 to 2^90.
//   /1 long: 18 to 40 digits with a decimal exponent of 301 to 330 either way, so beyond the
//   double range's edges: subnormals, zeros and infinities among them.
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

void Add(Numbers& numbers, const char* text, const char* end) {
    numbers.starts.push_back(numbers.narrow.size());
    numbers.narrow.insert(numbers.narrow.end(), text, end);
    numbers.narrow.push_back('\0');
    numbers.wide.insert(numbers.wide.end(), text, end);
    numbers.wide.push_back(u'\0');
}

Numbers ShortNumbers() {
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
        Add(numbers, text, end);
    }
    return numbers;
}

// "-d.ddd...e+eee": a sign, 18 to 40 digits with the point after the first, an exponent.
Numbers LongNumbers() {
    Numbers numbers;
    std::mt19937_64 random(43);
    std::uniform_int_distribution<int> digitCount(18, 40);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> exponent(301, 330);
    std::bernoulli_distribution negative(0.5);
    char text[64];
    for (int i = 0; i < kNumbers; ++i) {
        char* out = text;
        if (negative(random)) {
            *out++ = '-';
        }
        const int count = digitCount(random);
        *out++ = static_cast<char>('1' + digit(random) % 9);
        *out++ = '.';
        for (int k = 1; k < count; ++k) {
            *out++ = static_cast<char>('0' + digit(random));
        }
        *out++ = 'e';
        *out++ = negative(random) ? '-' : '+';
        out = std::to_chars(out, text + sizeof text, exponent(random)).ptr;
        Add(numbers, text, out);
    }
    return numbers;
}

void BM_TextToDoubleVersusStrtod(benchmark::State& state) {
    const Numbers numbers = state.range(0) == 0 ? ShortNumbers() : LongNumbers();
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

BENCHMARK(BM_TextToDoubleVersusStrtod)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
