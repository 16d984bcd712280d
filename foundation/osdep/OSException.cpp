/*
 * Turns operating-system error numbers into exceptions with a text and a library code. The
 * constructors of WinError and PosixError look up the text once and hand it with the number to
 * OSException, which stores both; GetCode later derives the code from the stored number. WinError
 * first maps errno to a Win32 number, whereas PosixError keeps errno as it is. Constructors that
 * take no number read errno, so they must run before another call can change it.
 */
#include "foundation/osdep/OSException.h"

#include <cerrno>
#include <cstring>

namespace ko::xel::osdep {

namespace {

constexpr std::int32_t kOSErrorCode = 42;

// Our text for a Win32 number, or "Unknown error".
NarrowString Win32Message(std::int32_t number) {
    const char* text = Win32ErrorText(number);
    return NarrowString(text ? text : "Unknown error");
}

// The C run-time's text for errno, in English whatever the process locale.
NarrowString ErrnoMessage(int errnoValue) {
    // The answer is null for a number the C library does not know, hence the fallback.
    const char* text = strerrordesc_np(errnoValue);
    return NarrowString(text ? text : "Unknown error");
}

} // namespace

OSException::OSException() : message_("Unknown error") {}
OSException::OSException(const char* file, std::int32_t line)
    : Exception(file, line), message_("Unknown error") {}
OSException::OSException(const NarrowString& message, std::int32_t number, const char* file,
                         std::int32_t line)
    : Exception(file, line), message_("", message), number_(number) {}
OSException::~OSException() = default;
const char* OSException::what() const noexcept {
    return message_.CStr();
}
// The code is the same for every number, even 0; the derived classes override this to tell errors
// apart.
std::int32_t OSException::GetCode() const noexcept {
    return kOSErrorCode;
}
std::int32_t OSException::GetOSError() const noexcept {
    return number_;
}

// errno is read while the arguments are evaluated, before the message is built, so allocations
// made for the text cannot disturb it.
WinError::WinError() : WinError(Win32ErrorFromErrno(errno)) {}
WinError::WinError(const char* file, std::int32_t line)
    : WinError(Win32ErrorFromErrno(errno), file, line) {}
WinError::WinError(std::int32_t win32Number, const char* file, std::int32_t line)
    : OSException(Win32Message(win32Number), win32Number, file, line) {}
WinError::~WinError() = default;

// Errno values must come through here, because the constructor taking a number expects a Win32
// one. EACCES is 13 on Linux: here it becomes 5, "Access is denied", while WinError(13) would say
// "Unknown error" and have code 42.
WinError WinError::FromErrno(int err, const char* file, std::int32_t line) {
    return WinError(Win32ErrorFromErrno(err), file, line);
}

// Several numbers may share one code, so callers that need the exact error must ask GetOSError.
// For example, EEXIST is stored as 80 and gives -98, while 2, 3 and 15 all give 7.
std::int32_t WinError::GetCode() const noexcept {
    switch (GetOSError()) {
    case 0:
        return 0;
    case 6:
    case 87:
        return 1;
    case 8:
    case 14:
        return 2;
    case 38:
        return 4;
    case 2:
    case 3:
    case 15:
        return 7;
    case 16:
    case 19:
    case 32:
    case 33:
        return 8;
    case 39:
        return 9;
    case 4:
        return 11;
    case 11:
        return 23;
    case 20:
        return 37;
    case 5:
        // The value is above the signed 32-bit range, so the cast makes it negative: -2147024891.
        return static_cast<std::int32_t>(0x80070005u);
    case 23:
        return -508;
    case 80:
        return -98;
    default:
        return kOSErrorCode;
    }
}

PosixError::PosixError() : PosixError(errno) {}
PosixError::PosixError(const char* file, std::int32_t line) : PosixError(errno, file, line) {}
PosixError::PosixError(int errnoValue, const char* file, std::int32_t line)
    : OSException(ErrnoMessage(errnoValue), errnoValue, file, line) {}
// The caller's text replaces the C library's, but GetCode still goes by errnoValue.
PosixError::PosixError(const NarrowString& message, int errnoValue, const char* file,
                       std::int32_t line)
    : OSException(message, errnoValue, file, line) {}
PosixError::~PosixError() = default;

// Only ENOENT has a code of its own here; EACCES gives 42, unlike the WinError made from the same
// errno.
std::int32_t PosixError::GetCode() const noexcept {
    switch (GetOSError()) {
    case 0:
        return 0;
    case ENOENT:
        return 7;
    default:
        return kOSErrorCode;
    }
}

// The mapping loses detail: EACCES and EPERM both become 5, so the original errno cannot be
// recovered from a WinError. Each number answered here has a text in Win32ErrorText; a new one
// needs an entry there, or its message becomes "Unknown error".
std::int32_t Win32ErrorFromErrno(int err) noexcept {
    switch (err) {
    case 0:
        return 0;
    case ENOENT:
        return 2;
    case ENOTDIR:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
        return 5;
    case EBADF:
        return 6;
    case ENOMEM:
        return 8;
    case EROFS:
        return 19;
    case EBUSY:
        return 32;
    case EEXIST:
        return 80;
    case EINVAL:
        return 87;
    case ENOSPC:
        return 112;
    default:
        // An errno without a case, such as EIO, ends up here and then gets code 42 from
        // WinError::GetCode.
        return 31;
    }
}

// The texts are string literals, so the pointer stays valid and must not be freed. Some entries,
// such as 1113, are not produced from errno and serve callers that pass a Win32 number directly.
const char* Win32ErrorText(std::int32_t win32Number) noexcept {
    switch (win32Number) {
    case 0:
        return "The operation completed successfully";
    case 2:
        return "The file was not found";
    case 3:
        return "The path was not found";
    case 4:
        return "Too many open files";
    case 5:
        return "Access is denied";
    case 6:
        return "The handle is invalid";
    case 8:
        return "Not enough memory";
    case 11:
        return "The format is invalid";
    case 14:
        return "Out of memory";
    case 15:
        return "The drive is invalid";
    case 16:
        return "The directory cannot be removed";
    case 19:
        return "The medium is write protected";
    case 20:
        return "The device is unknown";
    case 23:
        return "Data error";
    case 31:
        return "The device is not functioning";
    case 32:
        return "The file is in use by another process";
    case 33:
        return "A part of the file is locked";
    case 38:
        return "Reached the end of the file";
    case 39:
        return "The disk is full";
    case 80:
        return "The file exists";
    case 87:
        return "The parameter is incorrect";
    case 112:
        return "There is not enough space on the disk";
    case 1113:
        return "No mapping for the character exists in the target code page";
    default:
        return nullptr;
    }
}

} // namespace ko::xel::osdep
