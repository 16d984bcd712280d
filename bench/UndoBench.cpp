// The undo log recording one step of n one-double SetVal actions (six parameters each, as the
// instance writers record them) and undoing it through a performer that does nothing.
//   UndoGrowth: 10^6 actions against 10^5 in the same run; the counter "scale" is the growth
//   (linear is 10).
//   UndoVersusVector: 10^6 actions; the counter "ratio" is the log over pushing the same six
//   values into a std::vector and walking it back.
#include "bench/BaselineRatio.h"
#include "model/IUndoPerformerOv.h"
#include "model/ToUndoOv.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <vector>

namespace {

// glibc raises its mmap threshold to the size of a freed block, so the 10 MB of the small run
// would come back from the heap while the 100 MB of the large run always take fresh pages from
// the kernel. A fixed threshold lets both sizes pay the same per page.
const bool kFixedMmapThreshold = mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1;

class NoOpPerformer final : public IUndoPerformerOv {
public:
    bool DeleteInstance(const ko::xel::StringBase&, ToInstOv*) override { return true; }
    bool UndeleteInstance(const ko::xel::StringBase&, ToInstOv*) override { return true; }
    void SetChannelLength(ToInstOv*, std::int32_t, std::int32_t) override {}
    void InsertInChannel(ToInstOv*, std::int32_t, std::int32_t, std::int32_t) override {}
    void DeleteInChannel(ToInstOv*, std::int32_t, std::int32_t, std::int32_t) override {}
    void SetVal(ToInstOv*, std::int32_t, std::int32_t position, const void* value,
                Orvel::cValTypOv) override {
        sum += *static_cast<const double*>(value) + position;
    }
    void SetValueBit(ToInstOv*, std::int32_t, std::int32_t) override {}
    void SetValueBitsBehind(ToInstOv*, std::int32_t, std::int32_t) override {}
    void UnSet(ToInstOv*, std::int32_t, std::int32_t) override {}
    void UnSetBehind(ToInstOv*, std::int32_t, std::int32_t) override {}
    void DeleteInstanceAttribute(ToInstOv*, const ko::xel::StringBase&) override {}
    void AddInstanceAttribute(ToInstOv*, const ko::xel::StringBase&, Orvel::cValTypOv) override {}
    void SetInstanceAttribute(ToInstOv*, const ko::xel::StringBase&, const void*,
                              Orvel::cValTypOv) override {}
    void UnSetInstanceAttribute(ToInstOv*, const ko::xel::StringBase&) override {}
    bool FinallyDeleteInstance(const ko::xel::StringBase&, ToInstOv*, std::int32_t) override {
        return true;
    }
    void FinallyDeleteAllInstances() override {}

    double sum = 0;
};

ToInstOv* const kInstance = reinterpret_cast<ToInstOv*>(std::uintptr_t{0x1000});

void RecordAndUndo(std::int32_t n) {
    NoOpPerformer performer;
    ToUndoOv log(nullptr, 10, n + 1);
    log.SetPerformer(&performer);
    log.BeginUndoStep();
    for (std::int32_t i = 1; i <= n; ++i) {
        const double old = i * 0.5;
        log.AddPar(kInstance);
        log.AddPar(std::int32_t{2});
        log.AddPar(i);
        log.AddPar(std::int32_t{1});
        log.AddPar(&old, Orvel::TYP_F64, 1);
        log.AddPar(std::int32_t{Orvel::TYP_F64});
        log.UndoRecord(SetVal);
    }
    benchmark::DoNotOptimize(log.Undo());
    benchmark::DoNotOptimize(performer.sum);
}

struct Entry {
    ToInstOv* instance;
    std::int32_t channel;
    std::int32_t position;
    std::int32_t count;
    double old;
    std::int32_t type;
};

void PushAndWalkBack(std::int32_t n) {
    std::vector<Entry> entries;
    for (std::int32_t i = 1; i <= n; ++i)
        entries.push_back(Entry{kInstance, 2, i, 1, i * 0.5, Orvel::TYP_F64});
    double sum = 0;
    for (auto e = entries.rbegin(); e != entries.rend(); ++e)
        sum += e->old + e->position;
    benchmark::DoNotOptimize(sum);
}

constexpr std::int32_t kSmall = 100000;
constexpr std::int32_t kLarge = 1000000;

void UndoGrowth(benchmark::State& state) {
    benchmark::DoNotOptimize(kFixedMmapThreshold);
    bench::CompareGrowth(
        state, [] { RecordAndUndo(kLarge); }, [] { RecordAndUndo(kSmall); });
}

void UndoVersusVector(benchmark::State& state) {
    benchmark::DoNotOptimize(kFixedMmapThreshold);
    bench::CompareWithBaseline(
        state, [] { RecordAndUndo(kLarge); }, [] { PushAndWalkBack(kLarge); });
}

BENCHMARK(UndoGrowth)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(UndoVersusVector)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
