// In-memory instances against their channel storage and against plain containers, and the
// entities' instance lists and undo over them.
//   SetValGetVal/UndoOff, /UndoOn: 10^6 doubles written and read back one at a time through
//   the instance (SetVal, GetVal), undo off and with an undo step open; the baseline does the
//   same through the channel's typed storage slots. Counter "ratio".
//   FloatReadAsDouble: a channel of 10^6 floats read as doubles in one call against reading it
//   as floats. Counter "ratio".
//   InstancesOfTenDoubles: 10^6 instances made with the entity's CreateInstance, each given one
//   value in each of ten double attributes, against 10^6 std::vector<double> of ten values;
//   "ratio" is the time, "bytes_per_value" the heap our side holds per value (mallinfo2) and
//   "heap_ratio" that against the ideal 8 + 1/8 bytes.
//   InstanceLists/<phase>: each phase at 10^6 instances of an entity with 10 double attributes
//   against the same phase at 10^5 in the same run; "scale" is the growth (linear is 10). The
//   populations are built outside the timed part. Create also reports the heap bytes per
//   instance ("bytes_per_instance", allocator bookkeeping included).
//   GetValByName/<attributes>: reading one double by attribute name against by number, for
//   entities of 20 and 200 attributes; "ratio" is by name over by number.
//   UndoOfSetVal/<n>: undoing n recorded one-value writes against making the same writes
//   directly ("ratio"), and UndoOfSetValGrowth: 10^5 undone writes against 10^4 ("scale").
#include "bench/BaselineRatio.h"
#include "model/ToChannelOv.h"
#include "model/ToEntityOv.h"
#include "model/ToInstOv.h"
#include "model/ToStructureOv.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// As in the undo benchmark: a fixed mmap threshold makes the list phases' two sizes pay the same
// per page.
const bool kFixedMmapThreshold = mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1;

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

constexpr std::int32_t kSmall = 100000;
constexpr std::int32_t kLarge = 1000000;

// A store with one entity "E" of the given number of double attributes "a1", "a2", ...
struct Population {
    explicit Population(std::int32_t attributes = kAttributes) {
        for (std::int32_t i = 1; i <= attributes; ++i)
            entity->AddAttribute(ko::xel::StringBase(("a" + std::to_string(i)).c_str()),
                                 Orvel::TYP_F64);
    }
    void Create(std::int32_t n) {
        made.reserve(made.size() + static_cast<std::size_t>(n));
        Orvel::cErrCodeOv code = Orvel::ERR_OK;
        for (std::int32_t i = 0; i < n; ++i)
            made.push_back(entity->CreateInstance(&code));
    }
    void DeleteAll() {
        for (ToInstOv* instance : made)
            entity->DeleteInstance(instance);
    }

    StorePtr store{ToStructureOv::CreateDastru()};
    ToEntityOv* entity = store->CreateEntity(u"E", 0);
    std::vector<ToInstOv*> made;
};

// One phase: prepare builds the state (untimed), run is timed.
struct Phase {
    void (*prepare)(Population&, std::int32_t n);
    void (*run)(Population&, std::int32_t n);
};

void Nothing(Population&, std::int32_t) {}
void Create(Population& p, std::int32_t n) {
    p.Create(n);
}
void List(Population& p, std::int32_t n) {
    ko::xel::Vector<ToInstOv*> all;
    p.entity->GetInstances(WHICH_ALL, 0, n, all);
    std::uintptr_t sum = 0;
    for (std::int32_t i = 1; i <= p.entity->CountInstances(WHICH_ALL); ++i)
        sum += reinterpret_cast<std::uintptr_t>(p.entity->GetInstanceByIndex(i));
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(all.Size());
}
void DeleteInCreationOrder(Population& p, std::int32_t) {
    p.DeleteAll();
}
void DeleteInReverseOrder(Population& p, std::int32_t) {
    for (auto instance = p.made.rbegin(); instance != p.made.rend(); ++instance)
        p.entity->DeleteInstance(*instance);
}
void OpenLog(Population& p, std::int32_t n) {
    p.Create(n);
    p.store->InitUndo(1, 2 * n + 10);
}
void DeleteUnderAStepThenUndo(Population& p, std::int32_t) {
    p.store->BeginUndoStep();
    p.DeleteAll();
    p.store->Undo();
}
void HoldAllInOneStep(Population& p, std::int32_t n) {
    OpenLog(p, n);
    p.store->BeginUndoStep();
    p.DeleteAll();
}
void DropTheStep(Population& p, std::int32_t) {
    p.store->BeginUndoStep(); // the ring has one slot: the holding step is dropped
}

void InstanceLists(benchmark::State& state, Phase phase) {
    benchmark::DoNotOptimize(kFixedMmapThreshold);
    bench::SideTimes times;
    for (auto _ : state) {
        Population large, small;
        phase.prepare(large, kLarge);
        phase.prepare(small, kSmall);
        auto runLarge = [&] { phase.run(large, kLarge); };
        auto runSmall = [&] { phase.run(small, kSmall); };
        times.RunPair(state, runLarge, runSmall);
    }
    times.Report(state, "scale", "large_s", "small_s");
    if (phase.run == &Create) {
        Population p;
        const std::size_t before = HeapInUse();
        p.Create(kLarge);
        state.counters["bytes_per_instance"] = double(HeapInUse() - before) / kLarge;
    }
}

BENCHMARK_CAPTURE(InstanceLists, Create, Phase{&Nothing, &Create})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(InstanceLists, List, Phase{&Create, &List})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(InstanceLists, DeleteInCreationOrder, Phase{&Create, &DeleteInCreationOrder})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(InstanceLists, DeleteInReverseOrder, Phase{&Create, &DeleteInReverseOrder})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(InstanceLists, DeleteUnderAStepThenUndo,
                  Phase{&OpenLog, &DeleteUnderAStepThenUndo})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_CAPTURE(InstanceLists, FinalDeletionOfADroppedStep,
                  Phase{&HoldAllInOneStep, &DropTheStep})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

constexpr std::int32_t kReads = 100000;

void GetValByName(benchmark::State& state) {
    const auto attributes = static_cast<std::int32_t>(state.range(0));
    Population p(attributes);
    p.Create(1);
    ToInstOv* instance = p.made[0];
    // The last attribute: the longest name, and a number lookup as far in as any.
    const double value = 1.5;
    instance->SetVal(attributes, 1, 1, &value, Orvel::TYP_F64);
    const ko::xel::StringBase name = p.entity->GetAttributeName(attributes);
    double sum = 0;
    bench::CompareWithBaseline(
        state,
        [&] {
            double read = 0;
            for (std::int32_t i = 0; i < kReads; ++i) {
                instance->GetVal(name, 1, 1, &read, Orvel::TYP_F64);
                sum += read;
            }
        },
        [&] {
            double read = 0;
            for (std::int32_t i = 0; i < kReads; ++i) {
                instance->GetVal(attributes, 1, 1, &read, Orvel::TYP_F64);
                sum += read;
            }
        });
    benchmark::DoNotOptimize(sum);
}

BENCHMARK(GetValByName)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->UseManualTime();

// One instance whose one attribute, a double sequence, holds n values.
struct Written : OneChannelStore {
    explicit Written(std::int32_t n) : OneChannelStore(Orvel::TYP_F64), instance(NewInstance()) {
        const std::vector<double> values(static_cast<std::size_t>(n), 1.0);
        instance->SetVal(1, 1, n, values.data(), Orvel::TYP_F64);
        store->InitUndo(2, n + 10);
    }
    // n one-value writes, recorded when a step is open.
    void Write(std::int32_t n) {
        for (std::int32_t i = 1; i <= n; ++i) {
            const double value = i;
            instance->SetVal(1, i, 1, &value, Orvel::TYP_F64);
        }
    }
    void Record(std::int32_t n) {
        store->BeginUndoStep();
        Write(n);
        store->EndUndoStep();
    }

    ToInstOv* instance;
};

void UndoOfSetVal(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    bench::SideTimes times;
    for (auto _ : state) {
        Written undone(n), direct(n);
        undone.Record(n);
        auto undo = [&] { benchmark::DoNotOptimize(undone.store->Undo()); };
        auto write = [&] { direct.Write(n); };
        times.RunPair(state, undo, write);
    }
    times.Report(state, "ratio", "ours_s", "baseline_s");
}

void UndoOfSetValGrowth(benchmark::State& state) {
    bench::SideTimes times;
    for (auto _ : state) {
        Written large(10 * 10000), small(10000);
        large.Record(10 * 10000);
        small.Record(10000);
        auto undoLarge = [&] { benchmark::DoNotOptimize(large.store->Undo()); };
        auto undoSmall = [&] { benchmark::DoNotOptimize(small.store->Undo()); };
        times.RunPair(state, undoLarge, undoSmall);
    }
    times.Report(state, "scale", "large_s", "small_s");
}

BENCHMARK(UndoOfSetVal)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(UndoOfSetValGrowth)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
