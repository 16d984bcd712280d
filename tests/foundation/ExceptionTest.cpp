/*
 * Checks the exception classes for the text, numeric code and throw site they carry, and for how
 * these survive copying and catching by a base class. Tables pair each construction or system
 * error number with its expected result. The later tests cover the classes built on OSException:
 * WinError works with Win32 numbers, translating errno when it is given that, while PosixError
 * keeps errno as it is. Tests that use the implicit constructors set errno just before, because it
 * is their only input.
 */
#include "foundation/Exception.h"

#include "foundation/NarrowString.h"
#include "foundation/StringBase.h"
#include "foundation/osdep/OSException.h"
#include "foundation/osdep/TaskAllocator.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace {

using namespace ko::xel::exception;
using ko::xel::NarrowString;
using ko::xel::osdep::OSException;
using ko::xel::osdep::PosixError;
using ko::xel::osdep::WinError;

// The codes have their top bit set and don't fit a signed literal. The cast keeps the bits, so
// 0x80070005 becomes -2147024891, and the braces in the tables accept it without a narrowing
// error.
constexpr std::int32_t Code(std::uint32_t code) {
    return static_cast<std::int32_t>(code);
}

TEST(Exception, TextsAndCodes) {
    // Each row holds a factory instead of an object because the types differ. Returning a pointer
    // to Exception keeps the dynamic type, where storing the base by value would slice it, and it
    // makes the checks go through the base interface.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Exception>()> make;
        const char* text;
        std::int32_t code;
    } cases[] = {
        {"Exception", [] { return std::make_unique<Exception>(); }, "unspecified exception", -1},
        {"OutOfRange", [] { return std::make_unique<OutOfRange>(); }, "Out of range",
         Code(0x8ABC7007)},
        {"OutOfRange2",
         [] { return std::make_unique<OutOfRange2>(NarrowString("String offset out of range")); },
         "Out of range: String offset out of range", Code(0x8ABC7007)},
        {"BoundExceeded", [] { return std::make_unique<BoundExceeded>(); },
         "A request was made that would exceed the bounds", Code(0x8ABC7007)},
        {"BoundExceeded2",
         [] {
             return std::make_unique<BoundExceeded2>(NarrowString("Resulting string too large"));
         },
         "A request was made that would exceed the bounds: Resulting string too large",
         Code(0x8ABC7007)},
        {"BufferOverflow", [] { return std::make_unique<BufferOverflow>(); }, "Buffer overflowed",
         Code(0x8ABC7017)},
        {"DeserializationError", [] { return std::make_unique<DeserializationError>(); },
         "Failed to deserialize", Code(0x8ABC7014)},
        {"InvalidSequence", [] { return std::make_unique<InvalidSequence>(); },
         "Invalid UTF8 encoding sequence", Code(0x8ABC7030)},
        {"InvalidArgument", [] { return std::make_unique<InvalidArgument>(); },
         "Invalid argument(s)", Code(0x8ABC700F)},
        {"NonexistentException", [] { return std::make_unique<NonexistentException>(); },
         "The object does not exist", Code(0x8ABC700A)},
        {"FileAlreadyExists", [] { return std::make_unique<FileAlreadyExists>(); },
         "File already exists", Code(0x8ABC701B)},
        {"FileWriteFailed", [] { return std::make_unique<FileWriteFailed>(); },
         "Write file operation failed", Code(0x8ABC7011)},
        {"FileReadFailed", [] { return std::make_unique<FileReadFailed>(); },
         "Read file operation failed", Code(0x8ABC7012)},
        {"AccessDenied", [] { return std::make_unique<AccessDenied>(); },
         "Access denied: ", Code(0x8ABC7019)},
        {"ObjectAlreadyExists", [] { return std::make_unique<ObjectAlreadyExists>(); },
         "Object already exists", Code(0x8ABC7009)},
        {"InvalidLocale", [] { return std::make_unique<InvalidLocale>(); }, "Invalid locale",
         Code(0x8ABC7024)},
        {"OSException", [] { return std::make_unique<OSException>(); }, "Unknown error", 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Exception> e = c.make();
        EXPECT_STREQ(e->what(), c.text);
        EXPECT_EQ(e->GetCode(), c.code);
        EXPECT_EQ(e->GetLine(), 0);
        EXPECT_EQ(e->GetFile(), nullptr);
    }
}

TEST(Exception, ThrowSiteAndMessageSurviveCopying) {
    const OutOfRange2 thrown(NarrowString("String offset out of range"), "StringCore.cpp", 12);
    const OutOfRange2 copy(thrown);
    EXPECT_STREQ(copy.GetFile(), "StringCore.cpp");
    EXPECT_EQ(copy.GetLine(), 12);
    EXPECT_STREQ(copy.what(), "Out of range: String offset out of range");
    EXPECT_EQ(copy.what(), thrown.what()); // copies share the one immutable message

    // This type has a fixed text and takes no message, so the throw site comes first in its
    // constructor. Its copy must carry the site just as the composed type does.
    const InvalidLocale fixed("CodePage.cpp", 7);
    const InvalidLocale fixedCopy(fixed);
    EXPECT_STREQ(fixedCopy.GetFile(), "CodePage.cpp");
    EXPECT_EQ(fixedCopy.GetLine(), 7);
}

// Copies an exception (as catch by value and std::current_exception may) while every
// allocation fails, then checks that the copy says the same and the original is untouched.
template <class E> void CopyUnderFailingAllocator(const E& original) {
    EXPECT_TRUE(std::is_nothrow_copy_constructible_v<E>);
    EXPECT_TRUE(std::is_nothrow_copy_assignable_v<E>);
    const std::string text = original.what();
    // E needs a default constructor for this. The expected text and the assignment target are
    // built before the failure scope starts, because building them may allocate and only the
    // copying is under test.
    E assigned;
    ko::xel::osdep::ScopedAllocationFailure fail(1, 1000000);
    // An escaping exception becomes a recorded failure here, so the check of the original after
    // the block still runs.
    try {
        const E copy(original);
        assigned = copy;
        EXPECT_EQ(text, copy.what());
        EXPECT_EQ(text, assigned.what());
        EXPECT_EQ(copy.GetCode(), original.GetCode());
    } catch (const std::exception& e) {
        ADD_FAILURE() << "copying threw " << e.what();
    }
    EXPECT_EQ(text, original.what());
}

TEST(Exception, CopyingAThrownExceptionNeverAllocates) {
    try {
        // A real throw makes the source an exception object held by the runtime. Catching it by
        // reference leaves the first copy to the helper, where allocation already fails.
        throw OutOfRange2(NarrowString("String offset out of range"), "StringCore.cpp", 12);
    } catch (const OutOfRange2& e) {
        CopyUnderFailingAllocator(e);
    }
    CopyUnderFailingAllocator(BoundExceeded2(NarrowString("too long")));
    CopyUnderFailingAllocator(AccessDenied(ko::xel::StringBase(u"/a/b")));
    CopyUnderFailingAllocator(OSException(NarrowString("composed"), 7));
    CopyUnderFailingAllocator(WinError(5));
    CopyUnderFailingAllocator(PosixError(2));
    CopyUnderFailingAllocator(OSException());
}

TEST(Exception, CaughtByTheirBases) {
    try {
        throw OutOfRange2(NarrowString("x"), "Here.cpp", 3);
    } catch (const OutOfRange& e) {
        EXPECT_STREQ(e.what(), "Out of range: x");
        EXPECT_EQ(e.GetLine(), 3);
    }
    try {
        throw WinError(5, "Here.cpp", 4);
    } catch (const std::exception& e) {
        // The cast succeeds only if WinError derives from OSException and that from
        // std::exception, so a handler for the most general type can still recover the system
        // number.
        const auto* os = dynamic_cast<const OSException*>(&e);
        ASSERT_NE(os, nullptr);
        EXPECT_EQ(os->GetOSError(), 5);
    }
}

// Several numbers share one code: 2, 3 and 15 all give 7. A number without a code of its own, such
// as 1234, gives 42, the same as a default OSException. GetOSError must still return the original
// number, as the code alone can't tell such cases apart.
TEST(WinError, CodesOfTheWin32Numbers) {
    struct Case {
        std::int32_t number;
        std::int32_t code;
    } cases[] = {
        {0, 0},     {6, 1},    {87, 1},    {8, 2},   {14, 2},   {38, 4},
        {2, 7},     {3, 7},    {15, 7},    {16, 8},  {19, 8},   {32, 8},
        {33, 8},    {39, 9},   {4, 11},    {11, 23}, {20, 37},  {5, Code(0x80070005)},
        {23, -508}, {80, -98}, {1234, 42}, {31, 42}, {112, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Win32 error " << c.number);
        const WinError e(c.number);
        EXPECT_EQ(e.GetCode(), c.code);
        EXPECT_EQ(e.GetOSError(), c.number);
    }
}

TEST(WinError, MessagesAreShortTextsOrUnknownError) {
    EXPECT_STREQ(WinError(2).what(), "The file was not found");
    EXPECT_STREQ(WinError(5).what(), "Access is denied");
    EXPECT_STREQ(WinError(1113).what(),
                 "No mapping for the character exists in the target code page");
    EXPECT_STREQ(WinError(1234).what(), "Unknown error");
}

// The mapping loses detail: EMFILE and ENFILE both become 4, EACCES and EPERM both become 5, so
// errno can't be recovered from the number. EIO and ELOOP share 31, which in turn has the code 42.
TEST(WinError, MapsErrno) {
    struct Case {
        int err;
        std::int32_t number;
    } cases[] = {
        {0, 0},       {ENOENT, 2},   {ENOTDIR, 3}, {EMFILE, 4}, {ENFILE, 4}, {EACCES, 5},
        {EPERM, 5},   {EBADF, 6},    {ENOMEM, 8},  {EROFS, 19}, {EBUSY, 32}, {EEXIST, 80},
        {EINVAL, 87}, {ENOSPC, 112}, {EIO, 31},    {ELOOP, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "errno " << c.err);
        EXPECT_EQ(ko::xel::osdep::Win32ErrorFromErrno(c.err), c.number);
        const WinError e = WinError::FromErrno(c.err, "Here.cpp", 9);
        EXPECT_EQ(e.GetOSError(), c.number);
        EXPECT_EQ(e.GetLine(), 9);
    }
    // Without a number the constructor reads errno, so nothing may run in between that could
    // change it. EACCES becomes 5; below, ENOENT becomes 2 and then code 7.
    errno = EACCES;
    EXPECT_EQ(WinError().GetOSError(), 5);
    errno = ENOENT;
    EXPECT_EQ(WinError("Here.cpp", 10).GetCode(), 7);
}

// Here GetOSError returns errno itself, not a Win32 number. The codes differ too: EACCES gives 42,
// while WinError turns its counterpart 5 into 0x80070005.
TEST(PosixError, CodesAndTexts) {
    struct Case {
        int err;
        std::int32_t code;
    } cases[] = {{ENOENT, 7}, {EACCES, 42}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "errno " << c.err);
        const PosixError e(c.err);
        EXPECT_EQ(e.GetCode(), c.code);
        EXPECT_EQ(e.GetOSError(), c.err);
    }
    EXPECT_STREQ(PosixError(ENOENT).what(), "No such file or directory");
    errno = EACCES;
    EXPECT_STREQ(PosixError().what(), "Permission denied");
    // A text of its own replaces the system's message but not the code, which still comes from
    // ENOENT.
    const PosixError composed(NarrowString("own text"), ENOENT, "Here.cpp", 11);
    EXPECT_STREQ(composed.what(), "own text");
    EXPECT_EQ(composed.GetCode(), 7);
}

TEST(OSException, DefaultAndComposed) {
    const OSException plain;
    EXPECT_STREQ(plain.what(), "Unknown error");
    EXPECT_EQ(plain.GetCode(), 42);
    EXPECT_EQ(plain.GetOSError(), 0);
    // The base class stores the number without deriving a code from it, so 77 leaves the code at
    // 42.
    const OSException composed(NarrowString("disk on fire"), 77, "Here.cpp", 12);
    EXPECT_STREQ(composed.what(), "disk on fire");
    EXPECT_EQ(composed.GetOSError(), 77);
    EXPECT_EQ(composed.GetCode(), 42);
}

} // namespace
