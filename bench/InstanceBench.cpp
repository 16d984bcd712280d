// In-memory instances against their channel storage and against plain containers.
//   SetValGetVal/UndoOff, /UndoOn: 10^6 doubles written and read back one at a time through
//   the instance (SetVal, GetVal), undo off and with an undo step open; the baseline does the
//   same through the channel's typed storage slots. Counter "ratio".
//   FloatReadAsDouble: a channel of 10^6 floats read as doubles in one call against reading it
//   as floats. Counter "ratio".
//   InstancesOfTenDoubles: 10^6 instances made with the entity's CreateInstance, each given one
//   value in each of ten double attributes, against 10^6 std::vector<double> of ten values;
//   "ratio" is the time, "bytes_per_value" the heap our side holds per value (mallinfo2) and
//   "heap_ratio" that against the ideal 8 + 1/8 bytes.
#include "bench/BaselineRatio.h"
#include "model/ToChannelOv.h"
#include "model/ToEntityOv.h"
#include "model/ToInstOv.h"
#include "model/ToStructureOv.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr std::int32_t kValues = 1000000;
constexpr std::int32_t kInstances = 1000000;
constexpr std::int32_t kAttributes = 10;

struct StoreDeleter {
    void operator()(ToStructureOv* store) const { ToStructureOv::DeleteDastru(store); }
};
using StorePtr = std::unique_ptr<ToStructureOv, StoreDeleter>;

// A store with one entity whose attribute 1 is an open vector of type.
struct OneChannelStore {
    explicit OneChannelStore(Orvel::cValTypOv type) {
        entity->AddAttribute(u"values", type, AGGR_SEQUENCE, 0, 0);
    }
    ToInstOv* NewInstance() { return entity->CreateInstance(nullptr); }

    StorePtr store{ToStructureOv::CreateDastru()};
    ToEntityOv* entity = store->CreateEntity(u"E", 1);
};

void SetValGetVal(benchmark::State& state, bool undo) {
    OneChannelStore fixture(Orvel::TYP_F64);
    // Writing fresh positions records two actions per value (unset again, old value).
    fixture.store->InitUndo(0, 3 * kValues);
    const auto step = [&](auto work) {
        if (undo)
            fixture.store->BeginUndoStep();
        work();
        if (undo)
            fixture.store->ClearUndo();
    };
    double sum = 0;
    bench::CompareWithBaseline(
        state,
        [&] {
            ToInstOv* instance = fixture.NewInstance();
            step([&] {
                for (std::int32_t p = 1; p <= kValues; ++p) {
                    const double value = p;
                    instance->SetVal(1, p, 1, &value, Orvel::TYP_F64);
                }
            });
            for (std::int32_t p = 1; p <= kValues; ++p) {
                double value = 0;
                instance->GetVal(1, p, 1, &value, Orvel::TYP_F64);
                sum += value;
            }
        },
        [&] {
            ToChannelOv* channel = fixture.NewInstance()->GetChannelByIndex(1);
            step([&] {
                for (std::int32_t p = 1; p <= kValues; ++p)
                    channel->SetValue(p, double(p));
            });
            for (std::int32_t p = 1; p <= kValues; ++p) {
                double value = 0;
                channel->GetValue(p, &value);
                sum += value;
            }
        });
    benchmark::DoNotOptimize(sum);
}

void FloatReadAsDouble(benchmark::State& state) {
    OneChannelStore fixture(Orvel::TYP_F32);
    ToInstOv* instance = fixture.NewInstance();
    std::vector<float> floats(kValues);
    for (std::int32_t i = 0; i < kValues; ++i)
        floats[std::size_t(i)] = float(i) * 0.5f;
    instance->SetVal(1, 1, kValues, floats.data(), Orvel::TYP_F32);
    std::vector<double> doubles(kValues);
    std::vector<float> back(kValues);
    bench::CompareWithBaseline(
        state,
        [&] {
            instance->GetVal(1, 1, kValues, doubles.data(), Orvel::TYP_F64);
            benchmark::DoNotOptimize(doubles.data());
        },
        [&] {
            instance->GetVal(1, 1, kValues, back.data(), Orvel::TYP_F32);
            benchmark::DoNotOptimize(back.data());
        });
}

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

void InstancesOfTenDoubles(benchmark::State& state) {
    constexpr double kIdeal = 8.0 + 1.0 / 8.0;
    double bytesPerValue = 0;
    bench::CompareWithBaseline(
        state,
        [&] {
            StorePtr store{ToStructureOv::CreateDastru()};
            ToEntityOv* entity = store->CreateEntity(u"E", 1);
            for (char16_t n = 0; n < kAttributes; ++n) {
                const char16_t name[] = {u'a', char16_t(u'0' + n), 0};
                entity->AddAttribute(name, Orvel::TYP_F64);
            }
            const std::size_t before = HeapInUse();
            for (std::int32_t i = 0; i < kInstances; ++i) {
                ToInstOv* instance = entity->CreateInstance(nullptr);
                for (std::int32_t index = 1; index <= kAttributes; ++index) {
                    const double value = i + index;
                    instance->SetVal(index, 1, 1, &value, Orvel::TYP_F64);
                }
            }
            bytesPerValue =
                double(HeapInUse() - before) / (double(kInstances) * double(kAttributes));
        },
        [&] {
            std::vector<std::vector<double>> rows;
            rows.reserve(kInstances);
            for (std::int32_t i = 0; i < kInstances; ++i) {
                rows.emplace_back(kAttributes);
                for (std::int32_t index = 0; index < kAttributes; ++index)
                    rows.back()[std::size_t(index)] = i + index;
            }
            benchmark::DoNotOptimize(rows.data());
        });
    state.counters["bytes_per_value"] = bytesPerValue;
    state.counters["heap_ratio"] = bytesPerValue / kIdeal;
}

BENCHMARK_CAPTURE(SetValGetVal, UndoOff, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->UseManualTime();
BENCHMARK_CAPTURE(SetValGetVal, UndoOn, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4)
    ->UseManualTime();
BENCHMARK(FloatReadAsDouble)->Unit(benchmark::kMillisecond)->Iterations(20)->UseManualTime();
BENCHMARK(InstancesOfTenDoubles)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime();

} // namespace
