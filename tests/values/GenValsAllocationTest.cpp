// Allocation failures at every allocation of an operation: the operation either completes or
// reports the failure as its contract says, and leaves nothing half done or leaked.
#include "foundation/osdep/TaskAllocator.h"
#include "values/OvNew.h"
#include "values/ToGenValsBufOv.h"

#include "GenValsTestSupport.h"

#include <gtest/gtest.h>

#include <new>

namespace {

using namespace Orvel;
using ko::xel::osdep::ScopedAllocationFailure;

// Runs setup, then operation with the nth allocation failing, for n = 1, 2, ... until a run
// meets no failure; check looks at the outcome of each run, told whether the failure happened.
template <class Setup, class Operation, class Check>
void AtEveryAllocation(Setup setup, Operation operation, Check check) {
    // An operation that always makes three allocations runs four times: n = 1, 2 and 3 each fail
    // one of them, and with n = 4 nothing fails, which ends the loop. The operation has to catch
    // what a failed allocation throws, since an exception would leave this helper.
    for (std::uint32_t n = 1;; ++n) {
        SCOPED_TRACE(n);
        // Runs before the failure is armed, so its own allocations are neither counted nor failed.
        setup();
        bool failed;
        {
            ScopedAllocationFailure failure(n);
            operation();
            // Read while the failure object still exists; check runs after it is gone and may
            // allocate.
            failed = failure.Fired();
        }
        check(failed);
        if (!failed)
            return;
    }
}

// Without a setup each run starts from what the run before left, so a failed operation must leave
// a state it can start from again.
template <class Operation, class Check> void AtEveryAllocation(Operation operation, Check check) {
    AtEveryAllocation([] {}, operation, check);
}

TEST(GenValsAllocation, OvNewFreesTheBlockWhenAStringCannotBeMade) {
    AtEveryAllocation(
        [] {
            try {
                OvDelete(TYP_STRING, OvNew(TYP_STRING, 3));
            } catch (const std::bad_alloc&) {
            }
        },
        [](bool) {});
    {
        // The first allocation succeeds and the second fails, which OvNew reports by throwing. For
        // doubles a failed first allocation gives a null pointer instead, so a caller has to
        // expect both.
        ScopedAllocationFailure failure(2);
        EXPECT_THROW(OvNew(TYP_STRING, 3), std::bad_alloc);
    }
    ScopedAllocationFailure failure(1);
    EXPECT_EQ(OvNew(TYP_F64, 3), nullptr);
}

// Assignment does not keep the old contents: a failure leaves TYP_NONE and count 0, not some of
// the strings. WriteAt makes the stronger promise in the tests further down.
TEST(GenValsAllocation, AssignLeavesTheArrayCompleteOrEmpty) {
    const ToGenValsOv samples = ThreeSamples(TYP_STRING);
    ToGenValsOv values;
    AtEveryAllocation([&] { values = samples; },
                      [&](bool failed) {
                          if (failed) {
                              EXPECT_EQ(values.GetType(), TYP_NONE);
                              EXPECT_EQ(values.GetCount(), 0);
                          } else {
                              EXPECT_TRUE(values == samples);
                          }
                      });
}

// Failure shows only as a null pointer, and the array must still equal the samples.
TEST(GenValsAllocation, BeginFillKeepsTheOldContents) {
    const ToGenValsOv samples = ThreeSamples(TYP_STRING);
    ToGenValsOv values = samples;
    void* buffer = nullptr;
    AtEveryAllocation([&] { buffer = values.BeginFill(TYP_STRING, 3); },
                      [&](bool failed) {
                          if (failed) {
                              EXPECT_EQ(buffer, nullptr);
                              EXPECT_TRUE(values == samples);
                          } else {
                              EXPECT_NE(buffer, nullptr);
                          }
                      });
    // The last run succeeded and left a fill open, which is dropped here.
    values.CancelFill();
}

// Index 3 lies just past the three values held, so the write appends and 3 + 3 = 6 values result.
// Setup restores the three before each run.
TEST(GenValsAllocation, GrowingWriteAtAnswers81AndKeepsTheArray) {
    const ToGenValsOv samples = ThreeSamples(TYP_STRING);
    ToGenValsOv values;
    cErrCodeOv code = ERR_OK;
    AtEveryAllocation([&] { values = samples; },
                      [&] { code = CodeOf([&] { values.WriteAt(3, samples); }); },
                      [&](bool failed) {
                          if (failed) {
                              EXPECT_EQ(code, ERR_NO_MEMORY);
                              EXPECT_TRUE(values == samples);
                          } else {
                              EXPECT_EQ(code, ERR_OK);
                              EXPECT_EQ(values.GetCount(), 6);
                          }
                      });
}

// Strings written over strings in place need memory for their texts too.
TEST(GenValsAllocation, InPlaceWriteAtAnswers81AndKeepsTheArray) {
    const ToGenValsOv samples = ThreeSamples(TYP_STRING);
    const ko::xel::StringBase blanks[] = {u" ", u" ", u" ", u" "};
    ToGenValsOv before;
    before.SetValues(4, blanks);
    ToGenValsOv values;
    cErrCodeOv code = ERR_OK;
    AtEveryAllocation([&] { values = before; },
                      [&] { code = CodeOf([&] { values.WriteAt(1, samples); }); },
                      [&](bool failed) {
                          if (failed) {
                              EXPECT_EQ(code, ERR_NO_MEMORY);
                              // The failure may come after some strings were already replaced;
                              // even then the four blanks must be back.
                              EXPECT_TRUE(values == before);
                          } else {
                              EXPECT_EQ(code, ERR_OK);
                              // Three samples written at index 1 of four blanks need no growth:
                              // index 0 keeps its blank and index 3 receives sample 2.
                              EXPECT_TRUE(values.GetString(0) == ko::xel::StringBase(u" "));
                              EXPECT_TRUE(values.GetString(3) == samples.GetString(2));
                          }
                      });
}

// Three strings fit the capacity of four, which therefore stays 4. A failure empties the buffer,
// so setup has to build a new one for each run.
TEST(GenValsAllocation, InPlaceBufferAssignLeavesItCompleteOrEmpty) {
    const ToGenValsOv samples = ThreeSamples(TYP_STRING);
    const ko::xel::StringBase blanks[] = {u" ", u" ", u" ", u" "};
    ToGenValsBufOv buffer;
    AtEveryAllocation([&] { buffer = ToGenValsBufOv(TYP_STRING, 4, blanks); },
                      [&] { buffer.Assign(TYP_STRING, samples.GetData(), 3); },
                      [&](bool failed) {
                          if (failed) {
                              EXPECT_EQ(buffer.GetType(), TYP_NONE);
                              EXPECT_EQ(buffer.GetCount(), 0);
                          } else {
                              EXPECT_EQ(buffer.GetCapacity(), 4);
                              EXPECT_TRUE(buffer.GetString(2) == samples.GetString(2));
                          }
                      });
}

// The destination starts as one double, so a partial copy of strings would show. No setup is
// needed, because a failed run leaves the 9 in place for the next.
TEST(GenValsAllocation, GetRangeAnswers81AndKeepsTheDestination) {
    const ToGenValsOv samples = ThreeSamples(TYP_STRING);
    ToGenValsBufOv destination(TYP_F64, 1, Doubles({9}).GetData());
    cErrCodeOv code = ERR_OK;
    AtEveryAllocation([&] { code = CodeOf([&] { samples.GetRange(0, 3, destination); }); },
                      [&](bool failed) {
                          if (failed) {
                              EXPECT_EQ(code, ERR_NO_MEMORY);
                              EXPECT_EQ(destination.GetAsDouble(), 9);
                          } else {
                              EXPECT_EQ(code, ERR_OK);
                              EXPECT_EQ(destination.GetCount(), 3);
                          }
                      });
}

} // namespace
