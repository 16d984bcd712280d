// SaveData of a store of doubles against fprintf("%.15g,") of the same numbers into a file that
// is synced and renamed the same way, in the same run:
//   ManyInstances: 10^5 instances with 10 random doubles each;
//   LongSequences: 100 instances with one sequence of 10^4 values like 12.345.
// Counters: ratio (ours over the baseline), MB_per_s (our file's bytes per second).
#include "bench/BaselineRatio.h"
#include "foundation/osdep/OpenStdioFile.h"
#include "model/ToEntityOv.h"
#include "model/ToInstOv.h"
#include "model/ToStructureOv.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using ko::xel::StringBase;

// A store with instances of one entity, each holding one double sequence.
struct DoubleStore {
    DoubleStore(std::int32_t instances, const std::vector<double>& values, std::size_t perInstance)
        : store(ToStructureOv::CreateDastru()) {
        ToEntityOv* entity = store->CreateEntity(StringBase(u"Sample"), 1);
        entity->AddAttribute(StringBase(u"values"), Orvel::TYP_F64, AGGR_SEQUENCE, 0, 0);
        for (std::int32_t i = 0; i < instances; ++i) {
            Orvel::cErrCodeOv code = Orvel::ERR_OK;
            ToInstOv* instance = entity->CreateInstance(&code);
            instance->SetValI(1, values.data() + i * perInstance, 1,
                              static_cast<std::int32_t>(perInstance));
        }
    }
    ~DoubleStore() { ToStructureOv::DeleteDastru(store); }
    ToStructureOv* store;
};

void CompareSave(benchmark::State& state, std::int32_t instances, std::vector<double> values) {
    const std::size_t perInstance = values.size() / static_cast<std::size_t>(instances);
    DoubleStore data(instances, values, perInstance);
    const std::string base = std::filesystem::temp_directory_path().string() + "/mivosr-bench-";
    const std::string ours = base + "ours.stp";
    const std::string theirs = base + "printf.txt";
    const bench::SideTimes times = bench::CompareWithBaseline(
        state,
        [&] {
            if (data.store->SaveData(StringBase(ours.c_str()), 0) != Orvel::ERR_OK) {
                state.SkipWithError("SaveData failed");
            }
        },
        [&] {
            ko::xel::osdep::ReplacingFileWriter file;
            file.Open(StringBase(theirs.c_str()));
            for (const double value : values) {
                std::fprintf(file.File(), "%.15g,", value);
            }
            file.Commit();
        });
    const double bytes = static_cast<double>(std::filesystem::file_size(ours));
    state.counters["MB_per_s"] = bytes / 1e6 / (times.FirstSeconds() / state.iterations());
    std::filesystem::remove(ours);
    std::filesystem::remove(theirs);
}

void ManyInstances(benchmark::State& state) {
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> number(-1e6, 1e6);
    std::vector<double> values(1000000);
    for (double& value : values) {
        value = number(random);
    }
    CompareSave(state, 100000, std::move(values));
}

void LongSequences(benchmark::State& state) {
    std::mt19937_64 random(2);
    std::uniform_int_distribution<int> thousandths(0, 99999);
    std::vector<double> values(1000000);
    for (double& value : values) {
        value = thousandths(random) / 1000.0;
    }
    CompareSave(state, 100, std::move(values));
}

BENCHMARK(ManyInstances)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LongSequences)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
