// LoadData of a generated STEP file of about 50 MB (10^5 records, each with 10 doubles, a
// reference, a text and a sequence of 40 numbers) against a strtod_l scan of every number of the
// same bytes in the same run. Counters besides the ratio: MB_per_s and records_per_s of the read.
#include "bench/BaselineRatio.h"
#include "model/ToEntityOv.h"
#include "model/ToStructureOv.h"
#include "tests/TestFolder.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale.h>
#include <random>
#include <string>

namespace {

// A seeded generator builds the STEP text in memory, and the benchmark writes it once to a
// temporary file that both timed sides read from disk. One side loads it into a newly made store
// whose entity matches the generated records, the other reads the bytes and sums what strtod_l
// parses. The text stays in memory throughout, since its size sets the baseline's buffer and the
// byte rate.
constexpr int kRecords = 100000;

std::string GeneratedFile() {
    // The fixed seed makes each run generate the same numbers, so results stay comparable.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> real(-1e6, 1e6);
    std::string text = "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('STEP Export'),'2;1');\n"
                       "FILE_NAME('bench','Wed, 02. Jan 1980 / 02:03:55',\n(' '),('mivosr'),"
                       "'2.5','Orvel',' ');\nFILE_SCHEMA(('bench'));\nENDSEC;\nDATA;\n";
    char number[32];
    const auto put = [&](double value) {
        // to_chars writes no terminator, so the text is appended up to the returned end pointer.
        text.append(number, std::to_chars(number, number + sizeof number, value).ptr);
    };
    for (int r = 1; r <= kRecords; ++r) {
        text += "#" + std::to_string(r) + "=PROBE((";
        for (int i = 0; i < 10; ++i) {
            if (i)
                text += ',';
            put(real(random));
        }
        // The reference names the following record, mostly one not yet read, and the last wraps
        // round: 1 gives #2, 100000 gives #1. The doubled apostrophe is STEP's escape for a single
        // one.
        text += "),#" + std::to_string(r % kRecords + 1) + ",'probe /X/E9 it''s " +
                std::to_string(r) + "',(";
        for (int i = 0; i < 40; ++i) {
            if (i)
                text += ',';
            // Truncating before the division leaves at most three decimals: 123456.78 becomes
            // 123456, then 123.456.
            put(static_cast<double>(static_cast<int>(real(random))) / 1000.0);
        }
        text += "));\n";
    }
    text += "ENDSEC;\nEND-ISO-10303-21;";
    return text;
}

// The baseline: every number of the text through strtod_l in the C locale.
double ScanNumbers(const std::string& text, locale_t c) {
    double sum = 0;
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end) {
        const char ch = *p;
        const bool starts = (ch >= '0' && ch <= '9') || ch == '-' || ch == '+';
        if (starts && p > text.c_str() && p[-1] != '#' && !(p[-1] >= 'A' && p[-1] <= 'Z')) {
            char* stop = nullptr;
            sum += strtod_l(p, &stop, c);
            // Where nothing converts, as at a lone sign, stop equals p; the single step keeps the
            // loop moving.
            p = stop > p ? stop : p + 1;
        } else {
            ++p;
        }
    }
    return sum;
}

void BM_StepRead(benchmark::State& state) {
    const std::string text = GeneratedFile();
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("mivosr-step-bench-" + std::to_string(std::random_device()()));
    // The temporary stream closes at the end of this statement, so the file is complete before
    // either side opens it.
    std::ofstream(file, std::ios::binary) << text;
    const ko::xel::StringBase path = mivosr_test::Wide(file.string());
    const ko::xel::StringBase noLog;
    locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);

    // Standard output would receive nothing: the file is all inside its sections.
    auto ours = [&] {
        ToStructureOv* store = ToStructureOv::CreateDastru();
        ToEntityOv* probe = store->CreateEntity(u"probe", 1);
        // Attributes are added in the order of the record's parameters: doubles, reference, text,
        // sequence.
        probe->AddAttribute(u"values", Orvel::TYP_F64, AGGR_SEQUENCE, 0, 0);
        probe->AddAttribute(u"next", probe);
        probe->AddAttribute(u"name", Orvel::TYP_STRING);
        probe->AddAttribute(u"series", Orvel::TYP_F64, AGGR_SEQUENCE, 0, 0);
        if (store->LoadData(path, 0, noLog) != Orvel::ERR_OK)
            state.SkipWithError("the generated file did not read");
        ToStructureOv::DeleteDastru(store);
    };
    double sum = 0;
    auto baseline = [&] {
        std::ifstream in(file, std::ios::binary);
        std::string bytes(text.size(), '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        sum += ScanNumbers(bytes, c);
    };
    const bench::SideTimes times = bench::CompareWithBaseline(state, ours, baseline);
    benchmark::DoNotOptimize(sum);
    // FirstSeconds covers all iterations, so this is the mean for one load; 0.5 s would give
    // 200000 records per second.
    const double seconds = times.FirstSeconds() / static_cast<double>(state.iterations());
    state.counters["MB_per_s"] = static_cast<double>(text.size()) / 1e6 / seconds;
    state.counters["records_per_s"] = kRecords / seconds;
    freelocale(c);
    std::filesystem::remove(file);
}

BENCHMARK(BM_StepRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
