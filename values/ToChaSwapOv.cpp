#include "values/ToChaSwapOv.h"

#include "foundation/MemAlloc.h"
#include "foundation/osdep/TempFiles.h"
#include "values/GibWertLaenge.h"
#include "values/SwapFiles.h"
#include "values/SwapPolicy.h"

#include <hdf5.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Identifiers are 64 bits since HDF5 1.10; held in 32 bits every one would read as 0.
static_assert(std::is_same_v<hid_t, std::int64_t>);
// Reads and writes use the little-endian file types as memory types, so buffers are host order.
static_assert(std::endian::native == std::endian::little);

namespace {

using Orvel::cValTypOv;

// Each member file of a swap file family stays below 2 GB.
constexpr hsize_t kFamilyMemberBytes = 2000000000;
// Flag chunk bytes for a chunk setting below 1 (4096 values).
constexpr std::uint64_t kDefaultFlagChunkBytes = 512;

// Owns one HDF5 identifier and closes it with Close; an identifier of 0 or below was never
// opened and is never closed.
template <herr_t (*Close)(hid_t)> class HdfId {
public:
    HdfId() = default;
    explicit HdfId(hid_t id) : id_(id) {}
    ~HdfId() { Reset(); }
    HdfId(const HdfId&) = delete;
    HdfId& operator=(const HdfId&) = delete;

    void Reset(hid_t id = 0) {
        if (id_ > 0) {
            Close(id_);
        }
        id_ = id;
    }
    hid_t Get() const { return id_; }
    bool Valid() const { return id_ > 0; }

private:
    hid_t id_ = 0;
};

using Dataspace = HdfId<H5Sclose>;
using Dataset = HdfId<H5Dclose>;
using PropertyList = HdfId<H5Pclose>;

// Opens the library once: silences its error printing (every failure is answered by a code)
// and checks that it is the version the headers describe.
bool PrepareHdf5() {
    static const bool ready = [] {
        if (H5open() < 0) {
            return false;
        }
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        return H5check() >= 0;
    }();
    return ready;
}

// File type (also the memory type) of a value type the swap file holds; -1 for the others.
hid_t FileTypeOf(cValTypOv type) {
    switch (type) {
    case Orvel::TYP_I16:
        return H5T_STD_I16LE;
    case Orvel::TYP_I32:
        return H5T_STD_I32LE;
    case Orvel::TYP_F32:
        return H5T_IEEE_F32LE;
    case Orvel::TYP_F64:
        return H5T_IEEE_F64LE;
    default:
        return -1;
    }
}

// The family driver reads the file name as a printf template with the member number as its
// one argument: every '%' of the folder and prefix is doubled so it stands for itself, and only
// the final member placeholder stays a conversion.
std::string FamilyNameTemplate(std::string_view pattern) {
    const std::string_view body = pattern.substr(0, pattern.size() - kSwapMemberPlaceholder.size());
    std::string name;
    name.reserve(pattern.size() + 8);
    for (char c : body) {
        name += c;
        if (c == '%') {
            name += '%';
        }
    }
    name += kSwapMemberPlaceholder;
    return name;
}

// Makes the store's swap file in a fresh folder of its own in folder, recorded in the journal
// once the file exists. Answers false (pattern cleared, nothing left behind) when no file can be
// made.
bool MakeSwapFile(const ko::xel::StringBase& folder, ko::xel::StringBase& pattern,
                  std::int64_t& fileId) {
    pattern = MakeSwapFileBase(folder);
    if (pattern.IsEmpty()) {
        return false;
    }
    const hid_t file = ToChaSwapOv::CreateSwapFile(pattern);
    if (file <= 0) {
        DeleteSwapFiles(pattern); // members HDF5 made before it failed, and the folder
        pattern = ko::xel::StringBase();
        return false;
    }
    fileId = file;
    AppendToSwapJournal(pattern);
    return true;
}

// A rank-1 dataspace of size elements that may grow without limit.
hid_t MakeGrowableSpace(std::uint64_t size) {
    const hsize_t current = size;
    const hsize_t maximum = H5S_UNLIMITED;
    return H5Screate_simple(1, &current, &maximum);
}

// A chunked dataset of extent elements; the library's chunk cache is switched off for it,
// because the record keeps its own one-chunk buffer and many records would otherwise each hold
// a cache of their own.
hid_t MakeDataset(hid_t file, const char* name, hid_t type, hid_t space, std::uint64_t chunk) {
    PropertyList create(H5Pcreate(H5P_DATASET_CREATE));
    PropertyList access(H5Pcreate(H5P_DATASET_ACCESS));
    const hsize_t chunkDims = chunk;
    if (!create.Valid() || !access.Valid() || H5Pset_chunk(create.Get(), 1, &chunkDims) < 0 ||
        H5Pset_chunk_cache(access.Get(), 0, 0, 1.0) < 0) {
        return -1;
    }
    const hid_t dataset =
        H5Dcreate2(file, name, type, space, H5P_DEFAULT, create.Get(), access.Get());
    return dataset > 0 ? dataset : -1;
}

// Reads or writes one whole chunk of a dataset directly: the buffer holds exactly one chunk in
// the file's own type and there are no filters, so HDF5's selection and conversion machinery
// has nothing to do and would only cost time on every chunk change.
bool TransferChunk(hid_t dataset, std::uint64_t first, std::uint64_t bytes, void* buffer,
                   bool write) {
    const hsize_t offset = first;
    if (write) {
        return H5Dwrite_chunk(dataset, H5P_DEFAULT, 0, &offset, bytes, buffer) >= 0;
    }
    std::uint32_t filters = 0;
    return H5Dread_chunk(dataset, H5P_DEFAULT, &offset, &filters, buffer) >= 0;
}

// Clears the flag bits [first, end) of a flag buffer.
void ClearFlagBits(std::uint8_t* flags, std::uint64_t first, std::uint64_t end) {
    while (first < end && (first & 7) != 0) {
        flags[first >> 3] &= static_cast<std::uint8_t>(~(1u << (first & 7)));
        ++first;
    }
    const std::uint64_t wholeEnd = end & ~std::uint64_t(7);
    if (first < wholeEnd) {
        std::memset(flags + (first >> 3), 0, (wholeEnd - first) >> 3);
        first = wholeEnd;
    }
    for (; first < end; ++first) {
        flags[first >> 3] &= static_cast<std::uint8_t>(~(1u << (first & 7)));
    }
}

} // namespace

// The record's HDF5 objects: the value and flag datasets, and which chunks of them this record
// has written (it is their only writer). A chunk never written holds the fill value 0 in both
// datasets, so reading it needs no file access. The written marks, one bit per chunk of the
// extent, live on the task allocator and grow with the extent, so that moving chunks in and out
// never allocates.
struct ToChaSwapOv::Datasets_ {
    Dataset values;
    Dataset flags;
    std::uint8_t* written = nullptr;
    std::size_t writtenBytes = 0;

    Datasets_() = default;
    Datasets_(const Datasets_&) = delete;
    Datasets_& operator=(const Datasets_&) = delete;
    ~Datasets_() { ko::xel::MemFree(written); }

    bool Ready() const { return values.Valid() && flags.Valid(); }

    // Room for the marks of chunks chunks; false (nothing changed) when memory is short.
    bool ReserveMarks(std::uint64_t chunks) {
        const std::size_t bytes = static_cast<std::size_t>((chunks + 7) / 8);
        if (bytes <= writtenBytes) {
            return true;
        }
        void* grown = ko::xel::MemReallocPlain(written, bytes);
        if (grown == nullptr) {
            return false;
        }
        written = static_cast<std::uint8_t*>(grown);
        std::memset(written + writtenBytes, 0, bytes - writtenBytes);
        writtenBytes = bytes;
        return true;
    }
    bool Written(std::size_t chunk) const { return (written[chunk >> 3] >> (chunk & 7)) & 1u; }
    void MarkWritten(std::size_t chunk) {
        written[chunk >> 3] |= static_cast<std::uint8_t>(1u << (chunk & 7));
    }
};

ToChaSwapOv::ToChaSwapOv(std::int32_t& datasetCounter, ko::xel::StringBase& swapFilePattern,
                         std::int32_t length, Orvel::cValTypOv valueType,
                         const ko::xel::StringBase& swapFolder, std::int32_t chunkSetting,
                         std::int64_t& swapFileId, Orvel::cErrCodeOv& result)
    : valueType_(valueType), length_(length), swapFolder_(swapFolder) {
    result = Open_(datasetCounter, swapFilePattern, chunkSetting, swapFileId);
}

ToChaSwapOv::~ToChaSwapOv() {
    Close();
}

Orvel::cErrCodeOv ToChaSwapOv::Open_(std::int32_t& datasetCounter,
                                     ko::xel::StringBase& swapFilePattern,
                                     std::int32_t chunkSetting, std::int64_t& swapFileId) {
    // The sizes come first: a record that fails below still answers ExtentDistance and
    // SetLength without dividing by a chunk size of 0.
    flagChunkSize_ = chunkSetting >= 1 ? (static_cast<std::uint64_t>(chunkSetting) + 7) / 8
                                       : kDefaultFlagChunkBytes;
    chunkSize_ = 8 * flagChunkSize_;
    extent_ = length_ > 0 ? RoundUpToChunks_(length_) : chunkSize_;
    if (swapFolder_.IsEmpty()) {
        return Orvel::ERR_SWAP_FILE;
    }
    if (length_ < 0) {
        return Orvel::ERR_RANGE;
    }
    if (!HasDiskSpaceForSwap(length_, 0, valueType_, swapFolder_)) {
        return Orvel::ERR_DISK_SPACE;
    }

    if (swapFileId == -1 && !MakeSwapFile(swapFolder_, swapFilePattern, swapFileId)) {
        return Orvel::ERR_SWAP_FILE;
    }

    datasets_ = std::make_unique<Datasets_>();
    Datasets_& d = *datasets_;
    if (!d.ReserveMarks(extent_ / chunkSize_)) {
        return Orvel::ERR_NO_MEMORY;
    }
    const Dataspace valueSpace(MakeGrowableSpace(extent_));
    const Dataspace flagSpace(MakeGrowableSpace(extent_ / 8));
    if (!valueSpace.Valid() || !flagSpace.Valid()) {
        return Orvel::ERR_SWAP_FILE;
    }

    ++datasetCounter;
    const hid_t valueType = FileTypeOf(valueType_);
    if (valueType < 0) {
        return Orvel::ERR_TYPE_NOT_ALLOWED;
    }
    char name[32];
    std::snprintf(name, sizeof name, "/cha%6.6d", datasetCounter);
    d.values.Reset(MakeDataset(swapFileId, name, valueType, valueSpace.Get(), chunkSize_));
    if (!d.values.Valid()) {
        return Orvel::ERR_SWAP_FILE; // no flag dataset without its values
    }
    std::snprintf(name, sizeof name, "/bit%6.6d", datasetCounter);
    d.flags.Reset(MakeDataset(swapFileId, name, H5T_STD_I8LE, flagSpace.Get(), flagChunkSize_));
    return d.Ready() ? Orvel::ERR_OK : Orvel::ERR_SWAP_FILE;
}

void ToChaSwapOv::Close() {
    datasets_.reset();
    ko::xel::MemFree(values_);
    ko::xel::MemFree(flags_);
    values_ = nullptr;
    flags_ = nullptr;
    dirtyChunk_ = -1;
    loadedChunk_ = -1;
    loadedFirst_ = kNoChunkLoaded_;
    swapFolder_ = ko::xel::StringBase();
}

void ToChaSwapOv::DiscardContents() {
    if (datasets_) {
        // Chunks never written read as zeros without a file access; a later write replaces the
        // whole chunk, so nothing of the earlier contents shows again.
        std::memset(datasets_->written, 0, datasets_->writtenBytes);
    }
    dirtyChunk_ = -1;
    loadedChunk_ = -1;
    loadedFirst_ = kNoChunkLoaded_;
}

std::int64_t ToChaSwapOv::CreateSwapFile(const ko::xel::StringBase& pattern) {
    std::string name;
    if (!PrepareHdf5() || !SwapPathToUtf8(pattern, name) ||
        !name.ends_with(kSwapMemberPlaceholder)) {
        return -1;
    }
    PropertyList access(H5Pcreate(H5P_FILE_ACCESS));
    if (!access.Valid() || H5Pset_fapl_family(access.Get(), kFamilyMemberBytes, H5P_DEFAULT) < 0) {
        return -1;
    }
    // Exclusive: an existing first member makes the creation fail instead of truncating it. The
    // members hold a store's values: for its owner alone.
    const ko::xel::osdep::OwnerOnlyFileCreation ownerOnly;
    const hid_t file =
        H5Fcreate(FamilyNameTemplate(name).c_str(), H5F_ACC_EXCL, H5P_DEFAULT, access.Get());
    return file > 0 ? file : -1;
}

void ToChaSwapOv::CloseSwapFile(std::int64_t& swapFileId) {
    if (swapFileId > 0) {
        H5Fclose(swapFileId);
    }
    swapFileId = -1;
}

std::uint64_t ToChaSwapOv::RoundUpToChunks_(std::int32_t n) const {
    const std::uint64_t count = n > 0 ? static_cast<std::uint64_t>(n) : 0;
    return (count + chunkSize_ - 1) / chunkSize_ * chunkSize_;
}

std::uint64_t ToChaSwapOv::ExtentDistance(std::int32_t n) const {
    const std::uint64_t needed = RoundUpToChunks_(n);
    return extent_ > needed ? extent_ - needed : needed - extent_;
}

Orvel::cErrCodeOv ToChaSwapOv::AllocateBuffers_() {
    if (values_ == nullptr) {
        values_ = ko::xel::MemAllocPlain(chunkSize_ * Orvel::GibWertLaenge(valueType_));
    }
    if (flags_ == nullptr) {
        flags_ = static_cast<std::uint8_t*>(ko::xel::MemAllocPlain(flagChunkSize_));
    }
    return values_ != nullptr && flags_ != nullptr ? Orvel::ERR_OK : Orvel::ERR_NO_MEMORY;
}

bool ToChaSwapOv::Transfer_(std::int32_t chunk, bool write) {
    Datasets_& d = *datasets_;
    const auto number = static_cast<std::size_t>(chunk);
    const std::uint64_t valueBytes = chunkSize_ * Orvel::GibWertLaenge(valueType_);
    if (!write && !d.Written(number)) {
        std::memset(values_, 0, valueBytes);
        std::memset(flags_, 0, flagChunkSize_);
        return true;
    }
    if (!TransferChunk(d.values.Get(), number * chunkSize_, valueBytes, values_, write) ||
        !TransferChunk(d.flags.Get(), number * flagChunkSize_, flagChunkSize_, flags_, write)) {
        return false;
    }
    if (write) {
        d.MarkWritten(number);
    }
    return true;
}

Orvel::cErrCodeOv ToChaSwapOv::Load_(std::int32_t index, Orvel::cValTypOv memberType) {
    if (memberType != valueType_) {
        return Orvel::ERR_TYPE_NOT_ALLOWED;
    }
    if (!datasets_ || !datasets_->Ready()) {
        return Orvel::ERR_SWAP_FILE;
    }
    if (index < 0 || static_cast<std::uint64_t>(index) >= extent_) {
        return Orvel::ERR_RANGE;
    }
    if (AllocateBuffers_() != Orvel::ERR_OK) {
        return Orvel::ERR_NO_MEMORY;
    }
    const auto chunk = static_cast<std::int32_t>(static_cast<std::uint64_t>(index) / chunkSize_);
    if (dirtyChunk_ >= 0 && dirtyChunk_ != chunk) {
        // On failure the chunk stays dirty and loaded, so its changes are not lost.
        if (!Transfer_(dirtyChunk_, true)) {
            return Orvel::ERR_SWAP_FILE;
        }
        dirtyChunk_ = -1;
    }
    if (chunk != loadedChunk_) {
        loadedChunk_ = -1;
        loadedFirst_ = kNoChunkLoaded_;
        if (!Transfer_(chunk, false)) {
            return Orvel::ERR_SWAP_FILE;
        }
        loadedChunk_ = chunk;
        loadedFirst_ = static_cast<std::uint64_t>(chunk) * chunkSize_;
    }
    return Orvel::ERR_OK;
}

Orvel::cErrCodeOv ToChaSwapOv::Grow_(std::uint64_t extent) {
    if (!datasets_ || !datasets_->Ready()) {
        return Orvel::ERR_SWAP_FILE;
    }
    if (!datasets_->ReserveMarks(extent / chunkSize_)) {
        return Orvel::ERR_NO_MEMORY;
    }
    // The datasets themselves grow: a chunk is written directly and must lie inside them.
    const hsize_t valueExtent = extent;
    const hsize_t flagExtent = extent / 8;
    if (H5Dset_extent(datasets_->values.Get(), &valueExtent) < 0 ||
        H5Dset_extent(datasets_->flags.Get(), &flagExtent) < 0) {
        return Orvel::ERR_SWAP_FILE;
    }
    extent_ = extent;
    return Orvel::ERR_OK;
}

Orvel::cErrCodeOv ToChaSwapOv::SetLength(std::int32_t newLength, bool keepFlags) {
    if (newLength == length_) {
        return Orvel::ERR_OK;
    }
    if (newLength < 0) {
        return Orvel::ERR_RANGE;
    }
    const std::uint64_t needed = RoundUpToChunks_(newLength);
    // The disk is asked only for growth into a chunk the length did not reach: a vector that
    // grows value by value would otherwise ask the file system at every value.
    if (needed > RoundUpToChunks_(length_) &&
        !HasDiskSpaceForSwap(newLength, length_, valueType_, swapFolder_)) {
        return Orvel::ERR_DISK_SPACE;
    }
    // The length never runs past the extent: positions beyond it have no place in the file.
    if (needed > extent_) {
        const Orvel::cErrCodeOv grown = Grow_(needed);
        if (grown != Orvel::ERR_OK) {
            return grown;
        }
    }
    if (!keepFlags && newLength > length_) {
        if (FileTypeOf(valueType_) < 0) {
            length_ = newLength;
            return Orvel::ERR_NOT_SUPPORTED;
        }
        // The length follows only once every added flag is clear: values cut off by an earlier
        // shrink still have theirs set in the file.
        const Orvel::cErrCodeOv cleared = ClearFlags_(length_, newLength);
        if (cleared != Orvel::ERR_OK) {
            return cleared;
        }
    }
    length_ = newLength;
    return Orvel::ERR_OK;
}

Orvel::cErrCodeOv ToChaSwapOv::ClearFlags_(std::int32_t first, std::int32_t end) {
    for (std::int32_t at = first; at < end;) {
        const Orvel::cErrCodeOv loaded = Load_(at, valueType_);
        if (loaded != Orvel::ERR_OK) {
            return loaded;
        }
        const std::uint64_t offset = static_cast<std::uint64_t>(at) - loadedFirst_;
        const std::uint64_t stop =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(end) - loadedFirst_, chunkSize_);
        ClearFlagBits(flags_, offset, stop);
        dirtyChunk_ = loadedChunk_;
        at = static_cast<std::int32_t>(loadedFirst_ + stop);
    }
    return Orvel::ERR_OK;
}

template <class T> Orvel::cErrCodeOv ToChaSwapOv::Fill_(T value, std::int32_t length) {
    if (TypeCode_<T>() != valueType_) {
        return Orvel::ERR_TYPE_NOT_ALLOWED;
    }
    if (!datasets_ || !datasets_->Ready()) {
        return Orvel::ERR_SWAP_FILE;
    }
    if (length < 0 || static_cast<std::uint64_t>(length) > extent_) {
        return Orvel::ERR_RANGE;
    }
    if (AllocateBuffers_() != Orvel::ERR_OK) {
        return Orvel::ERR_NO_MEMORY;
    }
    const std::int32_t lastChunk =
        length > 0 ? static_cast<std::int32_t>(static_cast<std::uint64_t>(length - 1) / chunkSize_)
                   : 0;
    // Changes buffered for a chunk the fill does not cover are written first, not dropped.
    if (dirtyChunk_ > lastChunk && !Transfer_(dirtyChunk_, true)) {
        return Orvel::ERR_SWAP_FILE;
    }
    std::fill_n(static_cast<T*>(values_), chunkSize_, value);
    std::memset(flags_, 0xFF, flagChunkSize_);
    length_ = length;
    loadedChunk_ = 0;
    loadedFirst_ = 0;
    dirtyChunk_ = -1;
    for (std::int32_t chunk = 0; chunk <= lastChunk; ++chunk) {
        if (!Transfer_(chunk, true)) {
            // The buffers still hold chunk 0 as it should be; keep it for a later write-back.
            dirtyChunk_ = 0;
            return Orvel::ERR_SWAP_FILE;
        }
    }
    return Orvel::ERR_OK;
}

Orvel::cErrCodeOv ToChaSwapOv::FillShort(std::int16_t value, std::int32_t length) {
    return Fill_(value, length);
}

Orvel::cErrCodeOv ToChaSwapOv::FillDouble(double value, std::int32_t length) {
    return Fill_(value, length);
}
