// The swap cache record against raw HDF5 calls on the same kind of file, measured in the same
// run. Both sides use a family file, a chunked dataset of doubles with chunks of 4096 values and
// no HDF5 chunk cache; the record keeps its flag dataset besides. The counter "ratio" is the
// record's time over the raw side's.
//   SequentialPutGet: a file made, 10^7 doubles put in position order from an array, then got in
//   position order into another, the file closed and deleted. The raw side writes and reads the
//   same arrays chunk by chunk with hyperslabs.
//   RandomGet: 10^5 single values got at random positions of a filled record of 10^7 values.
//   The raw side does the same I/O: it keeps one chunk and reads the chunk-sized hyperslab that
//   holds the position whenever the position lies outside it.
//   RawOneValueRead: the raw single-value hyperslab read at the same positions, for scale; it
//   reads 8 bytes where a chunk holds 32 KiB, so it has no ratio.
#include "bench/BaselineRatio.h"
#include "bench/RawSwapBaseline.h"
#include "values/SwapFiles.h"
#include "values/ToChaSwapOv.h"

#include <benchmark/benchmark.h>
#include <hdf5.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using bench::BenchFolder;
using bench::RawFile;

constexpr std::int32_t kValues = bench::kSwapBenchValues;
constexpr std::int32_t kChunk = bench::kSwapBenchChunk;
constexpr int kRandomGets = 100000;

double ValueAt(std::int32_t i) {
    return i * 0.25 + 1.0;
}

// A store's swap state with one record of doubles.
struct SwapStore {
    explicit SwapStore(const BenchFolder& folder)
        : record(counter, pattern, kValues, Orvel::TYP_F64, BenchFolder::Wide(folder.Path()),
                 kChunk, fileId, result) {
        if (result != Orvel::ERR_OK) {
            std::abort();
        }
    }
    ~SwapStore() {
        record.Close();
        ToChaSwapOv::CloseSwapFile(fileId);
        DeleteSwapFiles(pattern);
    }

    std::int32_t counter = 0;
    ko::xel::StringBase pattern;
    std::int64_t fileId = -1;
    Orvel::cErrCodeOv result = Orvel::ERR_OK;
    ToChaSwapOv record;
};

// The positions of the random reads, the same on every side.
std::vector<std::int32_t> RandomPositions() {
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> position(0, kValues - 1);
    std::vector<std::int32_t> positions(kRandomGets);
    for (std::int32_t& p : positions) {
        p = position(random);
    }
    return positions;
}

// A raw file holding the value 1.5 everywhere, as the filled record does.
void FillRaw(RawFile& raw) {
    std::vector<double> buffer(kChunk, 1.5);
    for (std::int32_t first = 0; first < kValues; first += kChunk) {
        raw.Transfer(static_cast<hsize_t>(first), kChunk, raw.memorySpace, buffer.data(), true);
    }
}

void BM_SequentialPutGet(benchmark::State& state) {
    BenchFolder folder;
    // The values go from one array into the file and back into another, as a channel's range
    // write and read pass them.
    std::vector<double> input(kValues);
    for (std::int32_t i = 0; i < kValues; ++i) {
        input[static_cast<std::size_t>(i)] = ValueAt(i);
    }
    // Whole chunks: the raw side reads the last chunk completely.
    std::vector<double> output((kValues + kChunk - 1) / kChunk * kChunk);
    const bench::SideTimes times = bench::CompareWithBaseline(
        state,
        [&] {
            SwapStore store(folder);
            for (std::int32_t i = 0; i < kValues; ++i) {
                store.record.PutDouble(0, input[static_cast<std::size_t>(i)], i);
            }
            for (std::int32_t i = 0; i < kValues; ++i) {
                store.record.GetDouble(i, output[static_cast<std::size_t>(i)]);
            }
            benchmark::DoNotOptimize(output.data());
        },
        [&] { bench::RawWriteRead(folder, input, output); });
    state.counters["record_MB_per_s"] =
        benchmark::Counter(2.0 * kValues * sizeof(double) *
                           static_cast<double>(state.iterations()) / times.FirstSeconds() / 1e6);
}

void BM_RandomGet(benchmark::State& state) {
    BenchFolder folder;
    SwapStore store(folder);
    store.record.FillDouble(1.5, kValues);
    RawFile raw(folder);
    FillRaw(raw);
    const std::vector<std::int32_t> positions = RandomPositions();
    std::vector<double> chunk(kChunk);
    double sum = 0;
    bench::CompareWithBaseline(
        state,
        [&] {
            for (std::int32_t p : positions) {
                double value = 0;
                store.record.GetDouble(p, value);
                sum += value;
            }
        },
        [&] {
            std::int32_t loaded = -1; // the first position of the chunk held, -1 for none
            for (std::int32_t p : positions) {
                const std::int32_t first = p / kChunk * kChunk;
                if (first != loaded) {
                    raw.Transfer(static_cast<hsize_t>(first), kChunk, raw.memorySpace, chunk.data(),
                                 false);
                    loaded = first;
                }
                sum += chunk[static_cast<std::size_t>(p - first)];
            }
        });
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kRandomGets);
}

void BM_RawOneValueRead(benchmark::State& state) {
    BenchFolder folder;
    RawFile raw(folder);
    FillRaw(raw);
    const std::vector<std::int32_t> positions = RandomPositions();
    const hsize_t one = 1;
    const hid_t single = H5Screate_simple(1, &one, nullptr);
    double sum = 0;
    for (auto _ : state) {
        for (std::int32_t p : positions) {
            double value = 0;
            raw.Transfer(static_cast<hsize_t>(p), 1, single, &value, false);
            sum += value;
        }
    }
    benchmark::DoNotOptimize(sum);
    H5Sclose(single);
    state.SetItemsProcessed(state.iterations() * kRandomGets);
}

BENCHMARK(BM_SequentialPutGet)->Unit(benchmark::kMillisecond)->Iterations(6)->UseManualTime();
BENCHMARK(BM_RandomGet)->Unit(benchmark::kMillisecond)->Iterations(4)->UseManualTime();
BENCHMARK(BM_RawOneValueRead)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
