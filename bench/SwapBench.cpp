// The swap cache record against raw HDF5 calls on the same kind of file, measured in the same
// run. Both sides use a family file, a chunked dataset of doubles with chunks of 4096 values and
// no HDF5 chunk cache; the record keeps its flag dataset besides.
//   SequentialPutGet: 10^7 doubles put in position order from an array, then got in position
//   order into another. The raw side writes and reads the same arrays chunk by chunk with
//   hyperslabs. The counter "throughput_ratio" is raw time / record time (1 = as fast as raw
//   HDF5).
//   RandomGet: 10^5 single values got at random positions of a filled record of 10^7 values,
//   against single-value hyperslab reads. "ns_per_get" is the record's cost of one access,
//   "ratio" record time / raw time.
#include "foundation/osdep/NativePath.h"
#include "values/SwapFiles.h"
#include "values/ToChaSwapOv.h"

#include <benchmark/benchmark.h>
#include <hdf5.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t kValues = 10000000;
constexpr std::int32_t kChunk = 4096;
constexpr int kRandomGets = 100000;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double ValueAt(std::int32_t i) {
    return i * 0.25 + 1.0;
}

// A fresh folder for the run, with the journal kept in it too.
class BenchFolder {
public:
    BenchFolder() {
        std::string name =
            (std::filesystem::temp_directory_path() / "mivosr-swapbench-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            std::abort();
        }
        path_ = name + "/";
        SetSwapJournalFolder(Wide(path_));
    }
    ~BenchFolder() {
        SetSwapJournalFolder(ko::xel::StringBase());
        std::filesystem::remove_all(path_);
    }
    const std::string& Path() const { return path_; }
    static ko::xel::StringBase Wide(const std::string& utf8) {
        return ko::xel::osdep::PathFromNative(utf8.data(), utf8.size());
    }

private:
    std::string path_;
};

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

// The raw side: one family file with one dataset like the record's value dataset.
struct RawFile {
    explicit RawFile(const BenchFolder& folder) : name(folder.Path() + "raw%03d") {
        const hid_t access = H5Pcreate(H5P_FILE_ACCESS);
        H5Pset_fapl_family(access, 2000000000, H5P_DEFAULT);
        file = H5Fcreate(name.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, access);
        H5Pclose(access);
        const hsize_t extent = (kValues + kChunk - 1) / kChunk * kChunk;
        const hsize_t maximum = H5S_UNLIMITED;
        const hsize_t chunk = kChunk;
        fileSpace = H5Screate_simple(1, &extent, &maximum);
        memorySpace = H5Screate_simple(1, &chunk, nullptr);
        const hid_t create = H5Pcreate(H5P_DATASET_CREATE);
        H5Pset_chunk(create, 1, &chunk);
        const hid_t datasetAccess = H5Pcreate(H5P_DATASET_ACCESS);
        H5Pset_chunk_cache(datasetAccess, 0, 0, 1.0);
        dataset = H5Dcreate2(file, "/values", H5T_IEEE_F64LE, fileSpace, H5P_DEFAULT, create,
                             datasetAccess);
        H5Pclose(create);
        H5Pclose(datasetAccess);
        if (dataset < 0) {
            std::abort();
        }
    }
    ~RawFile() {
        H5Dclose(dataset);
        H5Sclose(memorySpace);
        H5Sclose(fileSpace);
        H5Fclose(file);
        std::filesystem::remove(name.substr(0, name.size() - 4) + "000");
    }

    void Transfer(hsize_t first, hsize_t count, hid_t memory, double* buffer, bool write) {
        H5Sselect_hyperslab(fileSpace, H5S_SELECT_SET, &first, nullptr, &count, nullptr);
        if (write) {
            H5Dwrite(dataset, H5T_IEEE_F64LE, memory, fileSpace, H5P_DEFAULT, buffer);
        } else {
            H5Dread(dataset, H5T_IEEE_F64LE, memory, fileSpace, H5P_DEFAULT, buffer);
        }
    }

    std::string name;
    hid_t file = -1;
    hid_t fileSpace = -1;
    hid_t memorySpace = -1;
    hid_t dataset = -1;
};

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
    Clock::duration oursTime{};
    Clock::duration rawTime{};
    for (auto _ : state) {
        {
            RawFile raw(folder);
            std::vector<double> last(kChunk); // the last chunk is only partly filled
            const auto start = Clock::now();
            for (std::int32_t first = 0; first < kValues; first += kChunk) {
                double* data = input.data() + first;
                if (kValues - first < kChunk) {
                    std::copy(data, input.data() + kValues, last.begin());
                    data = last.data();
                }
                raw.Transfer(static_cast<hsize_t>(first), kChunk, raw.memorySpace, data, true);
            }
            for (std::int32_t first = 0; first < kValues; first += kChunk) {
                raw.Transfer(static_cast<hsize_t>(first), kChunk, raw.memorySpace,
                             output.data() + first, false);
            }
            benchmark::DoNotOptimize(output.data());
            rawTime += Clock::now() - start;
        }
        {
            SwapStore store(folder);
            const auto start = Clock::now();
            for (std::int32_t i = 0; i < kValues; ++i) {
                store.record.PutDouble(0, input[static_cast<std::size_t>(i)], i);
            }
            for (std::int32_t i = 0; i < kValues; ++i) {
                store.record.GetDouble(i, output[static_cast<std::size_t>(i)]);
            }
            benchmark::DoNotOptimize(output.data());
            oursTime += Clock::now() - start;
        }
    }
    state.counters["throughput_ratio"] = Seconds(rawTime) / Seconds(oursTime);
    state.counters["record_MB_per_s"] =
        benchmark::Counter(2.0 * kValues * sizeof(double) *
                           static_cast<double>(state.iterations()) / Seconds(oursTime) / 1e6);
}

void BM_RandomGet(benchmark::State& state) {
    BenchFolder folder;
    SwapStore store(folder);
    store.record.FillDouble(1.5, kValues);
    RawFile raw(folder);
    {
        std::vector<double> buffer(kChunk, 1.5);
        for (std::int32_t first = 0; first < kValues; first += kChunk) {
            raw.Transfer(static_cast<hsize_t>(first), kChunk, raw.memorySpace, buffer.data(), true);
        }
    }
    const hsize_t one = 1;
    const hid_t single = H5Screate_simple(1, &one, nullptr);
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> position(0, kValues - 1);
    std::vector<std::int32_t> positions(kRandomGets);
    for (std::int32_t& p : positions) {
        p = position(random);
    }
    Clock::duration oursTime{};
    Clock::duration rawTime{};
    for (auto _ : state) {
        double sum = 0;
        auto start = Clock::now();
        for (std::int32_t p : positions) {
            double value = 0;
            raw.Transfer(static_cast<hsize_t>(p), 1, single, &value, false);
            sum += value;
        }
        rawTime += Clock::now() - start;
        start = Clock::now();
        for (std::int32_t p : positions) {
            double value = 0;
            store.record.GetDouble(p, value);
            sum += value;
        }
        oursTime += Clock::now() - start;
        benchmark::DoNotOptimize(sum);
    }
    H5Sclose(single);
    state.counters["ratio"] = Seconds(oursTime) / Seconds(rawTime);
    state.counters["ns_per_get"] =
        Seconds(oursTime) * 1e9 / (static_cast<double>(state.iterations()) * kRandomGets);
}

BENCHMARK(BM_SequentialPutGet)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RandomGet)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
