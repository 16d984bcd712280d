// Exceptions that carry an operating-system error number. WinError speaks in the Win32 numbers
// the rest of the system expects; on this platform errno is mapped to them (Win32ErrorFromErrno)
// and the message is our own short English text for the number. PosixError keeps errno and the
// C run-time's text for it.
#pragma once

#include "foundation/Exception.h"
#include "foundation/MivosrApi.h"
#include "foundation/NarrowString.h"

#include <cstdint>

namespace ko::xel::osdep {

// An error of the operating system: a message ("Unknown error" by default), code 42 and the
// operating-system number it was built from.
class MIVOSR_API OSException : public exception::Exception {
public:
    OSException();
    OSException(const char* file, std::int32_t line);
    OSException(const NarrowString& message, std::int32_t number, const char* file = nullptr,
                std::int32_t line = 0);
    OSException(const OSException&) noexcept = default;
    OSException& operator=(const OSException&) noexcept = default;
    ~OSException() override;

    const char* what() const noexcept override;
    std::int32_t GetCode() const noexcept override;
    virtual std::int32_t GetOSError() const noexcept;

private:
    ko::xel::exception::SharedMessage message_;
    std::int32_t number_ = 0;
};

// An error with a Win32 number; GetCode maps the number to the library's portable codes.
class MIVOSR_API WinError : public OSException {
public:
    // The number of the last failed call: errno, mapped.
    WinError();
    WinError(const char* file, std::int32_t line);
    WinError(std::int32_t win32Number, const char* file = nullptr, std::int32_t line = 0);
    WinError(const WinError&) noexcept = default;
    WinError& operator=(const WinError&) noexcept = default;
    ~WinError() override;

    // The WinError for an errno value captured right after a failed call.
    static WinError FromErrno(int err, const char* file, std::int32_t line);

    std::int32_t GetCode() const noexcept override;
};

// An error with an errno number and the C run-time's text for it.
class MIVOSR_API PosixError : public OSException {
public:
    // The current errno.
    PosixError();
    PosixError(const char* file, std::int32_t line);
    PosixError(int errnoValue, const char* file = nullptr, std::int32_t line = 0);
    PosixError(const NarrowString& message, int errnoValue, const char* file = nullptr,
               std::int32_t line = 0);
    PosixError(const PosixError&) noexcept = default;
    PosixError& operator=(const PosixError&) noexcept = default;
    ~PosixError() override;

    std::int32_t GetCode() const noexcept override;
};

// The Win32 number for an errno value: ENOENT 2, ENOTDIR 3, EMFILE/ENFILE 4, EACCES/EPERM 5,
// EBADF 6, ENOMEM 8, EROFS 19, EBUSY 32, EEXIST 80, EINVAL 87, ENOSPC 112, 0 for 0, others 31.
MIVOSR_API std::int32_t Win32ErrorFromErrno(int err) noexcept;

// Our text for a Win32 number, or null when we have none.
MIVOSR_API const char* Win32ErrorText(std::int32_t win32Number) noexcept;

} // namespace ko::xel::osdep
