// Counting the instances that pass an entity's filter.
//   FilterCount: 10^5 in-memory instances with one double "x" and one long "n";
//   CountInstances (3) through "x > 0.5 AND n = 3", where x always exceeds 0.5 so both criteria
//   run for every instance, against a loop over the same values in two std::vectors. The counter
//   "ratio" is ours over the loop, "evaluations_per_s" the criterion evaluations per second.
#include "bench/BaselineRatio.h"
#include "model/ToEntityOv.h"
#include "model/ToFilterOv.h"
#include "model/ToInstOv.h"
#include "model/ToSelectCriterionOv.h"
#include "model/ToStructureOv.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::int32_t kInstances = 100000;

void FilterCount(benchmark::State& state) {
    ToStructureOv* store = ToStructureOv::CreateDastru();
    ToEntityOv* entity = store->CreateEntity(u"meas", 0);
    entity->AddAttribute(u"x", Orvel::TYP_F64);
    entity->AddAttribute(u"n", Orvel::TYP_I32);
    std::vector<double> xs;
    std::vector<std::int32_t> ns;
    for (std::int32_t i = 0; i < kInstances; ++i) {
        Orvel::cErrCodeOv code = Orvel::ERR_OK;
        ToInstOv* instance = entity->CreateInstance(&code);
        const double x = 0.6 + (i % 100) * 0.001;
        const std::int32_t n = i % 7;
        instance->SetVal(1, 1, 1, &x, Orvel::TYP_F64);
        instance->SetVal(2, 1, 1, &n, Orvel::TYP_I32);
        xs.push_back(x);
        ns.push_back(n);
    }
    ToSelectCriterionOv greater;
    const double half = 0.5;
    greater.Set(u"x", Orvel::OP_GREATER, Orvel::TYP_F64, &half, 1);
    ToSelectCriterionOv equal;
    const std::int32_t three = 3;
    equal.Set(u"n", Orvel::OP_EQUAL, Orvel::TYP_I32, &three, 1);
    ToFilterOv filter;
    filter.AddFilterElement(&greater);
    filter.AddFilterElement(FE_AND);
    filter.AddFilterElement(&equal);
    entity->SetFilter(&filter);
    store->SetFilterActive(1);

    std::int32_t counted = 0;
    std::int32_t looped = 0;
    const bench::SideTimes times = bench::CompareWithBaseline(
        state, [&] { benchmark::DoNotOptimize(counted = entity->CountInstances(WHICH_ALL)); },
        [&] {
            std::int32_t passed = 0;
            for (std::size_t i = 0; i < xs.size(); ++i)
                passed += xs[i] > half && ns[i] == three ? 1 : 0;
            benchmark::DoNotOptimize(looped = passed);
        });
    if (counted != looped)
        state.SkipWithError("the filter and the loop count differently");
    state.counters["evaluations_per_s"] = benchmark::Counter(
        2.0 * kInstances * static_cast<double>(state.iterations()) / times.FirstSeconds());
    ToStructureOv::DeleteDastru(store);
}

BENCHMARK(FilterCount)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
