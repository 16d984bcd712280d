/*
 * Checks the figure for available physical memory, which is the machine's MemAvailable lowered by
 * the room left under each cgroup limit on the way up from the process's own group. Most of the
 * work is a table of small file trees written to a scratch folder and read through
 * ProcMemoryStatus. The last test uses the real system and swaps in a fixed provider.
 */
#include "foundation/osdep/MemoryStatus.h"

#include "tests/TestFolder.h"

#include <gtest/gtest.h>

#include <map>

using ko::xel::osdep::ProcMemoryStatus;
using mivosr_test::TestFolder;

namespace {

// A made-up /proc and cgroup tree: file name to content ("proc/meminfo", "cgroup/a/memory.max").
struct MemoryCase {
    const char* name;
    std::map<std::string, std::string> files;
    std::uint64_t expected;
};

// The file counts in units of 1024 bytes, so 2000000 kB gives the 2048000000 bytes expected below.
const std::string kMeminfo = "MemTotal:       32000000 kB\n"
                             "MemFree:         1000000 kB\n"
                             "MemAvailable:    2000000 kB\n";

// Room at a level is its limit minus its current use, and the smallest figure wins: 1000000 -
// 400000 = 600000 in the group itself, or 5000 - 1000 = 4000 in the parent when the child says
// "max". Use above the limit, 3500 against 3000, gives 0 rather than wrapping.
TEST(MemoryStatus, ReadsMemAvailableCappedByEveryCgroupLevel) {
    const MemoryCase cases[] = {
        {"meminfo alone", {{"proc/meminfo", kMeminfo}}, 2048000000},
        {"no MemAvailable line", {{"proc/meminfo", "MemTotal: 5 kB\n"}}, 0},
        {"no meminfo", {}, 0},
        {"cgroup v1 only",
         {{"proc/meminfo", kMeminfo}, {"proc/self/cgroup", "4:memory:/x\n"}},
         2048000000},
        {"own limit binds",
         {{"proc/meminfo", kMeminfo},
          {"proc/self/cgroup", "0::/a/b\n"},
          {"cgroup/a/b/memory.max", "1000000\n"},
          {"cgroup/a/b/memory.current", "400000\n"}},
         600000},
        {"parent limit binds",
         {{"proc/meminfo", kMeminfo},
          {"proc/self/cgroup", "0::/a/b\n"},
          {"cgroup/a/b/memory.max", "max\n"},
          {"cgroup/a/memory.max", "5000\n"},
          {"cgroup/a/memory.current", "1000\n"}},
         4000},
        {"root limit of a container",
         {{"proc/meminfo", kMeminfo},
          {"proc/self/cgroup", "0::/\n"},
          {"cgroup/memory.max", "3000\n"},
          {"cgroup/memory.current", "3500\n"}},
         0},
        {"limit above the machine's figure",
         {{"proc/meminfo", kMeminfo},
          {"proc/self/cgroup", "0::/a\n"},
          {"cgroup/a/memory.max", "99999999999999\n"},
          {"cgroup/a/memory.current", "0\n"}},
         2048000000},
    };
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case keeps files of an earlier one from supplying a limit that
        // this case leaves out.
        TestFolder scratch;
        scratch.MakeFolder("proc");
        scratch.MakeFolder("cgroup");
        for (const auto& [name, text] : c.files) {
            scratch.WriteFile(name, text);
        }
        ProcMemoryStatus status(scratch.Dir() + "proc", scratch.Dir() + "cgroup");
        EXPECT_EQ(status.AvailablePhysicalBytes(), c.expected);
    }
}

TEST(MemoryStatus, MachineFigureIsAboveFourGibibytesWithoutWrapping) {
    TestFolder scratch;
    scratch.WriteFile("proc/meminfo", "MemAvailable: 6291456 kB\n"); // 6 GiB
    ProcMemoryStatus status(scratch.Dir() + "proc", scratch.Dir() + "cgroup");
    // 6291456 * 1024 is 6442450944, which is beyond 32 bits; arithmetic in 32 bits would give 2
    // GiB.
    EXPECT_EQ(status.AvailablePhysicalBytes(), std::uint64_t(6) << 30);
}

TEST(MemoryStatus, SystemFigureIsPositiveAndProviderIsReplaceable) {
    EXPECT_GT(ko::xel::osdep::AvailablePhysicalBytes(), 0u);

    struct Fixed final : ko::xel::osdep::IMemoryStatus {
        std::uint64_t AvailablePhysicalBytes() override { return 1234; }
    } fixed;
    // The replacement is a local object, so the previous provider must be put back before this
    // test returns. Each replacement answers the provider it displaced.
    ko::xel::osdep::IMemoryStatus* previous = ko::xel::osdep::ReplaceMemoryStatus(&fixed);
    EXPECT_EQ(ko::xel::osdep::AvailablePhysicalBytes(), 1234u);
    EXPECT_EQ(ko::xel::osdep::ReplaceMemoryStatus(previous), &fixed);
    EXPECT_NE(ko::xel::osdep::AvailablePhysicalBytes(), 1234u);
}

} // namespace
