// What the swap cache and store tests share: a fresh swap folder with its own journal, a store's
// swap state in it, UTF-8 and UTF-16 forms of paths, a disk figure the test decides, and a limit
// on file sizes that makes writes fail as on a full disk.
#pragma once

#include "foundation/StringBase.h"
#include "foundation/osdep/DiskSpace.h"
#include "foundation/osdep/NativePath.h"
#include "tests/TestFolder.h"
#include "values/SwapFiles.h"
#include "values/ToChaSwapOv.h"
#include "values/ToSwapStateOv.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

namespace mivosr_test {

inline ko::xel::StringBase Utf16(const std::string& utf8) {
    return ko::xel::osdep::PathFromNative(utf8.data(), utf8.size());
}

inline std::string Utf8(const ko::xel::StringBase& text) {
    const ko::xel::osdep::NativePath native(text);
    return std::string(native.CStr(), native.Size());
}

// The first member file of a swap file family of pattern.
inline std::string FirstSwapMember(const ko::xel::StringBase& pattern) {
    const std::string name = Utf8(pattern);
    return name.substr(0, name.size() - 5) + "000";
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

// A fresh folder for swap files, with the journal kept in its subfolder "journal", away from
// the user's real one.
class SwapFolderTest : public ::testing::Test {
protected:
    SwapFolderTest() : folder_(scratch_.Dir()) {
        SetSwapJournalFolder(Utf16(scratch_.MakeFolder("journal")));
    }
    ~SwapFolderTest() override { SetSwapJournalFolder(ko::xel::StringBase()); }

    TestFolder scratch_;
    std::string folder_; // UTF-8, ending in "/"
};

// The swap state a store keeps (dataset counter, pattern, file identifier) for records made in
// the fresh folder.
class SwapStoreTest : public SwapFolderTest {
protected:
    ~SwapStoreTest() override { ToChaSwapOv::CloseSwapFile(fileId_); }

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
    std::string FirstMember() const { return FirstSwapMember(pattern_); }

    std::int32_t counter_ = 0;
    ko::xel::StringBase pattern_;
    std::int64_t fileId_ = -1;
};

// Limits the size of files this process may write (as a full disk would) for one scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit saved_{};
    void (*previousHandler_)(int);
};

// A store's whole swap state, owned by the test: forced swapping beyond chunks of 8 values in
// the fresh folder. Torn down as a store does it: the pooled records closed, then the swap file
// closed and its files deleted.
class SwapStateTest : public SwapFolderTest {
protected:
    SwapStateTest() {
        state_.swapMode = 1;
        state_.chunkSetting = 8;
        state_.folder = Utf16(folder_);
    }
    ~SwapStateTest() override { CloseSwapState(state_); }

    std::vector<ToChaSwapOv*> Pooled() const {
        return std::vector<ToChaSwapOv*>(state_.pool.Begin(), state_.pool.End());
    }
    // The first member file of the swap file.
    std::string FirstMember() const { return FirstSwapMember(state_.pattern); }

    ToSwapStateOv state_;
};

} // namespace mivosr_test
