// What the swap benchmarks share: a fresh folder per run, and the raw-HDF5 baseline of writing
// and reading an array of doubles in position order: one family file, one chunked dataset of
// doubles with chunks of 4096 values and no HDF5 chunk cache, moved chunk by chunk with
// hyperslabs.
#pragma once

#include "foundation/osdep/NativePath.h"
#include "values/SwapFiles.h"

#include <benchmark/benchmark.h>
#include <hdf5.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

constexpr std::int32_t kSwapBenchValues = 10000000;
constexpr std::int32_t kSwapBenchChunk = 4096;

// A fresh folder for the run, with the journal kept in it too.
class BenchFolder {
public:
    BenchFolder() {
        std::string name =
            (std::filesystem::temp_directory_path() / "mivosr-bench-XXXXXX").string();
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

// The raw side: one family file with one dataset like the record's value dataset.
struct RawFile {
    explicit RawFile(const BenchFolder& folder, std::int32_t values = kSwapBenchValues)
        : name(folder.Path() + "raw%03d") {
        const hid_t access = H5Pcreate(H5P_FILE_ACCESS);
        H5Pset_fapl_family(access, 2000000000, H5P_DEFAULT);
        file = H5Fcreate(name.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, access);
        H5Pclose(access);
        const hsize_t extent = (values + kSwapBenchChunk - 1) / kSwapBenchChunk * kSwapBenchChunk;
        const hsize_t maximum = H5S_UNLIMITED;
        const hsize_t chunk = kSwapBenchChunk;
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

// The raw baseline's work: input written into a new file chunk by chunk, then read back into
// output, which has room for whole chunks.
inline void RawWriteRead(const BenchFolder& folder, const std::vector<double>& input,
                         std::vector<double>& output) {
    const auto values = static_cast<std::int32_t>(input.size());
    RawFile raw(folder, values);
    std::vector<double> last(kSwapBenchChunk); // the last chunk is only partly filled
    for (std::int32_t first = 0; first < values; first += kSwapBenchChunk) {
        const double* data = input.data() + first;
        if (values - first < kSwapBenchChunk) {
            std::copy(data, input.data() + values, last.begin());
            data = last.data();
        }
        raw.Transfer(static_cast<hsize_t>(first), kSwapBenchChunk, raw.memorySpace,
                     const_cast<double*>(data), true);
    }
    for (std::int32_t first = 0; first < values; first += kSwapBenchChunk) {
        raw.Transfer(static_cast<hsize_t>(first), kSwapBenchChunk, raw.memorySpace,
                     output.data() + first, false);
    }
    benchmark::DoNotOptimize(output.data());
}

} // namespace bench
