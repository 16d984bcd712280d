// The fast value accessors as a host calls them: through function pointers it got once, with a
// position and a context, one call per value. Each is measured against a loop doing the same
// work without our code, in the same run; the counter "ratio" is accessor time / loop time.
//   VectorDoubleRead / VectorDoubleWrite: 10^7 doubles of an in-memory vector channel, a serial
//   sum and a write of every position, against a raw pointer loop over the same array (aim:
//   ratio at most 1.3 for both).
//   VectorFloatRead, VectorLongRead, VectorShortRead: the widening readers likewise (reported).
//   SwapDoubleRead / SwapDoubleWrite: the by-swap accessors in position order over a swapped
//   vector of 10^7 doubles, against a loop of the record's own GetDouble / PutDouble (reported).
#include "bench/BaselineRatio.h"
#include "foundation/osdep/NativePath.h"
#include "values/FastValueAccessors.h"
#include "values/SwapFiles.h"
#include "values/ToChaSwapOv.h"
#include "values/ToChaVecOv.h"
#include "values/ToSwapStateOv.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr std::uint32_t kValues = 10000000;

using Getter = double (*)(std::uint32_t, const void*);
using Putter = void (*)(std::uint32_t, const void*, double);

// A host keeps the pointers it was handed; reading them through volatile keeps the compiler from
// turning the calls into direct ones.
template <class F> F AsHostGetsIt(F function) {
    F volatile handed = function;
    return handed;
}

template <class T> T ValueAt(std::uint32_t i) {
    return static_cast<T>(static_cast<std::int32_t>(i % 1000) - 500);
}

// A vector channel of kValues values, every one set, with the context a host gets for it.
template <class T> struct VectorChannel {
    VectorChannel() {
        Orvel::cErrCodeOv result = Orvel::ERR_OK;
        storage =
            std::make_unique<ToChaVecOv<T>>(static_cast<std::int32_t>(kValues), nullptr, result);
        std::int32_t kind = -1;
        data = storage->GetDataPointer(kind);
        if (result != Orvel::ERR_OK || kind != 0 || data == nullptr) {
            std::abort();
        }
        for (std::uint32_t i = 0; i < kValues; ++i) {
            data[i] = ValueAt<T>(i);
        }
    }
    std::unique_ptr<ToChaVecOv<T>> storage;
    T* data = nullptr;
};

template <class T> void ReadAgainstRawLoop(benchmark::State& state, Getter accessor) {
    VectorChannel<T> channel;
    const Getter get = AsHostGetsIt(accessor);
    const void* context = channel.data;
    const T* raw = channel.data;
    bench::CompareWithBaseline(
        state,
        [&] {
            double sum = 0.0;
            for (std::uint32_t p = 1; p <= kValues; ++p) {
                sum += get(p, context);
            }
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            double sum = 0.0;
            for (std::uint32_t i = 0; i < kValues; ++i) {
                sum += static_cast<double>(raw[i]);
            }
            benchmark::DoNotOptimize(sum);
        });
}

void BM_VectorDoubleRead(benchmark::State& state) {
    ReadAgainstRawLoop<double>(state, GetFloat64ValueByVector);
}
void BM_VectorFloatRead(benchmark::State& state) {
    ReadAgainstRawLoop<float>(state, GetFloat64ValueByFloatVector);
}
void BM_VectorLongRead(benchmark::State& state) {
    ReadAgainstRawLoop<std::int32_t>(state, GetFloat64ValueByLongVector);
}
void BM_VectorShortRead(benchmark::State& state) {
    ReadAgainstRawLoop<std::int16_t>(state, GetFloat64ValueByShortVector);
}

void BM_VectorDoubleWrite(benchmark::State& state) {
    VectorChannel<double> channel;
    const Putter put = AsHostGetsIt(&PutFloat64ValueByVector);
    const void* context = channel.data;
    double* raw = channel.data;
    bench::CompareWithBaseline(
        state,
        [&] {
            for (std::uint32_t p = 1; p <= kValues; ++p) {
                put(p, context, p * 0.5);
            }
            benchmark::ClobberMemory();
        },
        [&] {
            for (std::uint32_t i = 0; i < kValues; ++i) {
                raw[i] = (i + 1) * 0.5;
            }
            benchmark::ClobberMemory();
        });
}

// A store's swap state with forced swapping in a fresh folder, and one swapped double vector of
// kValues values; torn down as a store does it.
class SwappedChannel {
public:
    SwappedChannel() {
        std::string name =
            (std::filesystem::temp_directory_path() / "mivosr-accessorbench-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            std::abort();
        }
        folder_ = name + "/";
        SetSwapJournalFolder(Wide(folder_));
        state_.swapMode = 1;
        state_.folder = Wide(folder_);
        Orvel::cErrCodeOv result = Orvel::ERR_OK;
        storage_ = std::make_unique<ToChaVecOv<double>>(static_cast<std::int32_t>(kValues), &state_,
                                                        result);
        std::int32_t kind = -1;
        record_ = reinterpret_cast<ToChaSwapOv*>(storage_->GetDataPointer(kind));
        if (result != Orvel::ERR_OK || kind != 1 ||
            record_->FillDouble(1.5, static_cast<std::int32_t>(kValues)) != Orvel::ERR_OK) {
            std::abort();
        }
    }
    ~SwappedChannel() {
        storage_.reset(); // its record goes to the pool
        CloseSwapState(state_);
        SetSwapJournalFolder(ko::xel::StringBase());
        std::filesystem::remove_all(folder_);
    }
    ToChaSwapOv& Record() { return *record_; }

private:
    static ko::xel::StringBase Wide(const std::string& utf8) {
        return ko::xel::osdep::PathFromNative(utf8.data(), utf8.size());
    }

    std::string folder_;
    ToSwapStateOv state_;
    std::unique_ptr<ToChaVecOv<double>> storage_;
    ToChaSwapOv* record_ = nullptr;
};

void BM_SwapDoubleRead(benchmark::State& state) {
    SwappedChannel channel;
    const Getter get = AsHostGetsIt(&GetFloat64ValueBySwap);
    ToChaSwapOv& record = channel.Record();
    const void* context = &record;
    bench::CompareWithBaseline(
        state,
        [&] {
            double sum = 0.0;
            for (std::uint32_t p = 1; p <= kValues; ++p) {
                sum += get(p, context);
            }
            benchmark::DoNotOptimize(sum);
        },
        [&] {
            double sum = 0.0;
            for (std::uint32_t i = 0; i < kValues; ++i) {
                double value = 0.0;
                record.GetDouble(static_cast<std::int32_t>(i), value);
                sum += value;
            }
            benchmark::DoNotOptimize(sum);
        });
}

void BM_SwapDoubleWrite(benchmark::State& state) {
    SwappedChannel channel;
    const Putter put = AsHostGetsIt(&PutFloat64ValueBySwap);
    ToChaSwapOv& record = channel.Record();
    const void* context = &record;
    bench::CompareWithBaseline(
        state,
        [&] {
            for (std::uint32_t p = 1; p <= kValues; ++p) {
                put(p, context, p * 0.5);
            }
        },
        [&] {
            for (std::uint32_t i = 0; i < kValues; ++i) {
                record.PutDouble(0, (i + 1) * 0.5, static_cast<std::int32_t>(i));
            }
        });
}

} // namespace

BENCHMARK(BM_VectorDoubleRead)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_VectorDoubleWrite)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_VectorFloatRead)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_VectorLongRead)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_VectorShortRead)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SwapDoubleRead)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_SwapDoubleWrite)->Unit(benchmark::kMillisecond)->UseManualTime();
