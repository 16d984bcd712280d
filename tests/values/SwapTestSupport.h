// What the swap cache tests share: a store's swap state in a fresh folder with its own journal,
// UTF-8 and UTF-16 forms of paths, and a disk figure the test decides.
#pragma once

#include "foundation/StringBase.h"
#include "foundation/osdep/DiskSpace.h"
#include "foundation/osdep/NativePath.h"
#include "tests/TestFolder.h"
#include "values/SwapFiles.h"
#include "values/ToChaSwapOv.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace mivosr_test {

inline ko::xel::StringBase Utf16(const std::string& utf8) {
    return ko::xel::osdep::PathFromNative(utf8.data(), utf8.size());
}

inline std::string Utf8(const ko::xel::StringBase& text) {
    const ko::xel::osdep::NativePath native(text);
    return std::string(native.CStr(), native.Size());
}

// Free disk space as the test sets it; remembers the folder it was asked about.
class FixedDiskSpace final : public ko::xel::osdep::IDiskSpace {
public:
    explicit FixedDiskSpace(std::uint64_t bytes, bool answers = true)
        : bytes_(bytes), answers_(answers), previous_(ko::xel::osdep::ReplaceDiskSpace(this)) {}
    ~FixedDiskSpace() { ko::xel::osdep::ReplaceDiskSpace(previous_); }

    bool FreeBytes(const char* folder, std::uint64_t& bytes) override {
        asked_ = folder;
        bytes = bytes_;
        return answers_;
    }
    const std::string& Asked() const { return asked_; }

private:
    std::uint64_t bytes_;
    bool answers_;
    ko::xel::osdep::IDiskSpace* previous_;
    std::string asked_;
};

// The swap state a store keeps (dataset counter, pattern, file identifier) for records made in
// a fresh folder; the journal is kept in that folder too, away from the user's real one.
class SwapStoreTest : public ::testing::Test {
protected:
    SwapStoreTest() : folder_(scratch_.Dir()) {
        SetSwapJournalFolder(Utf16(scratch_.MakeFolder("journal")));
    }
    ~SwapStoreTest() override {
        ToChaSwapOv::CloseSwapFile(fileId_);
        SetSwapJournalFolder(ko::xel::StringBase());
    }

    std::unique_ptr<ToChaSwapOv> MakeRecord(std::int32_t length, Orvel::cValTypOv type,
                                            std::int32_t chunkSetting, Orvel::cErrCodeOv& result) {
        return std::make_unique<ToChaSwapOv>(counter_, pattern_, length, type, Utf16(folder_),
                                             chunkSetting, fileId_, result);
    }

    // A record that must be made without error.
    std::unique_ptr<ToChaSwapOv> MakeRecord(std::int32_t length, Orvel::cValTypOv type,
                                            std::int32_t chunkSetting = 4096) {
        Orvel::cErrCodeOv result = Orvel::ERR_SWAP_FILE;
        auto record = MakeRecord(length, type, chunkSetting, result);
        EXPECT_EQ(result, Orvel::ERR_OK);
        return record;
    }

    // The first member file of the store's swap file.
    std::string FirstMember() const {
        const std::string pattern = Utf8(pattern_);
        return pattern.substr(0, pattern.size() - 5) + "000";
    }

    TestFolder scratch_;
    std::string folder_; // UTF-8, ending in "/"
    std::int32_t counter_ = 0;
    ko::xel::StringBase pattern_;
    std::int64_t fileId_ = -1;
};

} // namespace mivosr_test
