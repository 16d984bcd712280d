// The swap cache record of one channel: its values and set flags in two chunked datasets of
// the store's HDF5 swap file, with exactly one chunk of each held in memory. A changed chunk is
// written back only when another chunk is needed, so access in position order costs one read
// and at most one write per chunk.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "values/ErrCodeOv.h"
#include "values/ValTypOv.h"

#include <cstdint>
#include <memory>
#include <type_traits>

class MIVOSR_API ToChaSwapOv {
public:
    // Makes the record's datasets in the store's swap file, creating the file first when the
    // store has none (swapFileId -1). The store's dataset counter, swap file pattern and file
    // identifier are updated in place. result: 0, or 80 (no folder, no swap file), 84 (no disk
    // room), 20 (a value type the swap file does not hold: only 2, 3, 5 and 6).
    ToChaSwapOv(std::int32_t& datasetCounter, ko::xel::StringBase& swapFilePattern,
                std::int32_t length, Orvel::cValTypOv valueType,
                const ko::xel::StringBase& swapFolder, std::int32_t chunkSetting,
                std::int64_t& swapFileId, Orvel::cErrCodeOv& result);
    ~ToChaSwapOv();
    ToChaSwapOv(const ToChaSwapOv&) = delete;
    ToChaSwapOv& operator=(const ToChaSwapOv&) = delete;

    // Releases the datasets and buffers without writing the buffered chunk back; the file stays
    // open for the store's other records.
    void Close();

    std::int32_t GetLength() const { return length_; }
    Orvel::cValTypOv GetValueType() const { return valueType_; }

    // How far the allocated extent is from what n values need (rounded up to whole chunks).
    std::uint64_t ExtentDistance(std::int32_t n) const;

    // Changes the length, growing the datasets when needed (never shrinking them). Without
    // keepFlags the added positions are marked unset; with it they keep the flags in the file.
    // 84 when the disk lacks room for a growth into chunks the length did not reach before (it
    // is not asked within the length's last chunk), 80 when the file cannot be changed, 81 when
    // memory is short; on any failure the length and the values stay as they were.
    Orvel::cErrCodeOv SetLength(std::int32_t newLength, bool keepFlags);

    // Put mode 0 stores the value and sets its flag, 1 clears the flag, 2 sets it; index is
    // 0-based and below the extent. Get delivers the stored value and answers 26 when its flag
    // is clear. 81 when the chunk buffers cannot be allocated, 80 when the file fails, 14 for an
    // index outside the extent, 20 for the member of another value type.
    Orvel::cErrCodeOv PutShort(std::int32_t mode, std::int16_t value, std::int32_t index) {
        return Put_(mode, value, index);
    }
    Orvel::cErrCodeOv PutLong(std::int32_t mode, std::int32_t value, std::int32_t index) {
        return Put_(mode, value, index);
    }
    Orvel::cErrCodeOv PutFloat(std::int32_t mode, float value, std::int32_t index) {
        return Put_(mode, value, index);
    }
    Orvel::cErrCodeOv PutDouble(std::int32_t mode, double value, std::int32_t index) {
        return Put_(mode, value, index);
    }
    Orvel::cErrCodeOv GetShort(std::int32_t index, std::int16_t& value) {
        return Get_(index, value);
    }
    Orvel::cErrCodeOv GetLong(std::int32_t index, std::int32_t& value) {
        return Get_(index, value);
    }
    Orvel::cErrCodeOv GetFloat(std::int32_t index, float& value) { return Get_(index, value); }
    Orvel::cErrCodeOv GetDouble(std::int32_t index, double& value) { return Get_(index, value); }

    // Makes every position read as in a new record (0 and unset) for a record reused by another
    // channel: forgets which chunks were written (one bit each) and drops the buffered chunk
    // unwritten, without a file access; length and extent stay.
    void DiscardContents();

    // Sets the length to length (the extent unchanged: callers grow it first) and writes every
    // chunk up to it with value and every flag set.
    Orvel::cErrCodeOv FillShort(std::int16_t value, std::int32_t length);
    Orvel::cErrCodeOv FillDouble(double value, std::int32_t length);

    // Creates the HDF5 file family of a swap file pattern, never over an existing member file,
    // which may belong to the live swap file of another store or process. Answers the file
    // identifier, or -1.
    static std::int64_t CreateSwapFile(const ko::xel::StringBase& pattern);

    // Closes a store's swap file (identifier from the constructor) and sets it to -1.
    static void CloseSwapFile(std::int64_t& swapFileId);

private:
    struct Datasets_;

    // Value type code of an element type of the typed members.
    template <class T> static constexpr Orvel::cValTypOv TypeCode_() {
        if constexpr (std::is_same_v<T, std::int16_t>) {
            return Orvel::TYP_I16;
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
            return Orvel::TYP_I32;
        } else if constexpr (std::is_same_v<T, float>) {
            return Orvel::TYP_F32;
        } else {
            static_assert(std::is_same_v<T, double>);
            return Orvel::TYP_F64;
        }
    }

    // Brings the chunk of index into the buffers: writes the dirty chunk back when it is
    // another one, then reads the chunk of index when it is not loaded.
    Orvel::cErrCodeOv Load_(std::int32_t index, Orvel::cValTypOv memberType);
    Orvel::cErrCodeOv AllocateBuffers_();
    // Reads or writes both buffers as chunk number chunk; false when HDF5 fails.
    bool Transfer_(std::int32_t chunk, bool write);
    Orvel::cErrCodeOv Grow_(std::uint64_t extent);
    Orvel::cErrCodeOv ClearFlags_(std::int32_t first, std::int32_t end);
    std::uint64_t RoundUpToChunks_(std::int32_t n) const;

    // True when index lies in the loaded chunk of a record of value type type; the position
    // in the buffers is offset.
    bool InLoadedChunk_(std::int32_t index, Orvel::cValTypOv type, std::uint64_t& offset) const {
        offset = static_cast<std::uint64_t>(static_cast<std::int64_t>(index)) - loadedFirst_;
        return type == valueType_ && offset < chunkSize_;
    }

    // The position of index in the buffers, its chunk loaded first when it is another one.
    Orvel::cErrCodeOv Locate_(std::int32_t index, Orvel::cValTypOv type, std::uint64_t& offset) {
        if (InLoadedChunk_(index, type, offset)) [[likely]] {
            return Orvel::ERR_OK;
        }
        const Orvel::cErrCodeOv loaded = Load_(index, type);
        if (loaded == Orvel::ERR_OK) {
            InLoadedChunk_(index, type, offset);
        }
        return loaded;
    }

    template <class T> Orvel::cErrCodeOv Put_(std::int32_t mode, T value, std::int32_t index) {
        std::uint64_t offset = 0;
        const Orvel::cErrCodeOv located = Locate_(index, TypeCode_<T>(), offset);
        if (located != Orvel::ERR_OK) {
            return located;
        }
        std::uint8_t& flagByte = flags_[offset >> 3];
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << (offset & 7));
        switch (mode) {
        case 0:
            static_cast<T*>(values_)[offset] = value;
            flagByte |= bit;
            break;
        case 1:
            flagByte &= static_cast<std::uint8_t>(~bit);
            break;
        case 2:
            flagByte |= bit;
            break;
        default:
            return Orvel::ERR_OK;
        }
        dirtyChunk_ = loadedChunk_;
        return Orvel::ERR_OK;
    }

    template <class T> Orvel::cErrCodeOv Get_(std::int32_t index, T& value) {
        std::uint64_t offset = 0;
        const Orvel::cErrCodeOv located = Locate_(index, TypeCode_<T>(), offset);
        if (located != Orvel::ERR_OK) {
            return located;
        }
        value = static_cast<const T*>(values_)[offset];
        const bool set = (flags_[offset >> 3] >> (offset & 7)) & 1u;
        return set ? Orvel::ERR_OK : Orvel::ERR_NOT_SET;
    }

    template <class T> Orvel::cErrCodeOv Fill_(T value, std::int32_t length);
    Orvel::cErrCodeOv Open_(std::int32_t& datasetCounter, ko::xel::StringBase& swapFilePattern,
                            std::int32_t chunkSetting, std::int64_t& swapFileId);

    Orvel::cValTypOv valueType_;
    std::int32_t length_;
    std::uint64_t extent_ = 0;        // positions the datasets have room for, whole chunks
    std::uint64_t chunkSize_ = 0;     // values per chunk, a multiple of 8
    std::uint64_t flagChunkSize_ = 0; // bytes per flag chunk: chunkSize_ / 8
    std::unique_ptr<Datasets_> datasets_;
    std::int32_t dirtyChunk_ = -1;  // chunk whose buffered changes are not written yet
    std::int32_t loadedChunk_ = -1; // chunk held in the buffers
    // First position of the loaded chunk; far beyond any index while none is loaded, so the
    // one subtraction and comparison of InLoadedChunk_ also rejects that case.
    std::uint64_t loadedFirst_ = kNoChunkLoaded_;
    void* values_ = nullptr;         // one chunk of values of the record's type
    std::uint8_t* flags_ = nullptr;  // one chunk of flags, bit i % 8 of byte i / 8
    ko::xel::StringBase swapFolder_; // for the disk checks of growth

    static constexpr std::uint64_t kNoChunkLoaded_ = std::uint64_t(1) << 63;
};
