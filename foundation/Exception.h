// The exception classes of the foundation library. Each has a fixed text and a numeric code and
// records the source file (a bare file name) and line of the place that threw it; a few carry a
// composed message. All are exported with an out-of-line key function, so a host or plugin built
// apart from the library catches them by type.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/NarrowString.h"

#include <cstdint>
#include <exception>

namespace ko::xel {
class StringBase;
}

namespace ko::xel::exception {

// The composed message of an exception: built once, then shared by every copy, so copying an
// exception (catch by value, std::current_exception) never allocates and never throws, as with
// std::runtime_error. A constant text is held without allocating at all.
class MIVOSR_API SharedMessage {
public:
    // A constant text that outlives every exception holding it (a literal).
    explicit SharedMessage(const char* constant) noexcept : text_(constant) {}
    // prefix followed by text, in a new buffer; throws BadAlloc.
    SharedMessage(const char* prefix, const NarrowString& text);
    SharedMessage(const SharedMessage& other) noexcept;
    SharedMessage& operator=(const SharedMessage& other) noexcept;
    ~SharedMessage();

    const char* CStr() const noexcept { return text_; }

private:
    struct Buffer;
    void Release_() noexcept;

    const char* text_;
    Buffer* buffer_ = nullptr; // null for a constant text
};

// Root of the tree: "unspecified exception", code -1.
class MIVOSR_API Exception : public std::exception {
public:
    Exception() noexcept = default;
    Exception(const char* file, std::int32_t line) noexcept : line_(line), file_(file) {}
    Exception(const Exception&) noexcept = default;
    Exception& operator=(const Exception&) noexcept = default;
    ~Exception() override;

    const char* what() const noexcept override;
    virtual std::int32_t GetCode() const noexcept;

    // Source line of the throw (0 when not given) and bare file name (null when not given).
    std::int32_t GetLine() const noexcept { return line_; }
    const char* GetFile() const noexcept { return file_; }

private:
    std::int32_t line_ = 0;
    const char* file_ = nullptr;
};

// A class with a fixed text and code; the texts and codes are in Exception.cpp.
#define MIVOSR_FIXED_EXCEPTION_(Name, Base)                                                        \
    class MIVOSR_API Name : public Base {                                                          \
    public:                                                                                        \
        Name() noexcept = default;                                                                 \
        Name(const char* file, std::int32_t line) noexcept : Base(file, line) {}                   \
        Name(const Name&) noexcept = default;                                                      \
        Name& operator=(const Name&) noexcept = default;                                           \
        ~Name() override;                                                                          \
        const char* what() const noexcept override;                                                \
        std::int32_t GetCode() const noexcept override;                                            \
    }

MIVOSR_FIXED_EXCEPTION_(OutOfRange, Exception);
MIVOSR_FIXED_EXCEPTION_(BoundExceeded, Exception);
MIVOSR_FIXED_EXCEPTION_(BufferOverflow, Exception);
MIVOSR_FIXED_EXCEPTION_(DeserializationError, Exception);
MIVOSR_FIXED_EXCEPTION_(InvalidSequence, Exception);
MIVOSR_FIXED_EXCEPTION_(InvalidArgument, Exception);
MIVOSR_FIXED_EXCEPTION_(NonexistentException, Exception);
MIVOSR_FIXED_EXCEPTION_(FileAlreadyExists, Exception);
MIVOSR_FIXED_EXCEPTION_(FileWriteFailed, Exception);
MIVOSR_FIXED_EXCEPTION_(FileReadFailed, Exception);
MIVOSR_FIXED_EXCEPTION_(ObjectAlreadyExists, Exception);
MIVOSR_FIXED_EXCEPTION_(InvalidLocale, Exception);

#undef MIVOSR_FIXED_EXCEPTION_

// A class whose text is its base's followed by ": " and a message, with the base's code; the
// prefixes are in Exception.cpp.
#define MIVOSR_PREFIXED_EXCEPTION_(Name, Base)                                                     \
    class MIVOSR_API Name : public Base {                                                          \
    public:                                                                                        \
        Name();                                                                                    \
        Name(const char* file, std::int32_t line);                                                 \
        Name(const NarrowString& text, const char* file = nullptr, std::int32_t line = 0);         \
        Name(const Name&) noexcept = default;                                                      \
        Name& operator=(const Name&) noexcept = default;                                           \
        ~Name() override;                                                                          \
        const char* what() const noexcept override;                                                \
                                                                                                   \
    private:                                                                                       \
        SharedMessage message_;                                                                    \
    }

// "Out of range: " followed by the message.
MIVOSR_PREFIXED_EXCEPTION_(OutOfRange2, OutOfRange);
// "A request was made that would exceed the bounds: " followed by the message.
MIVOSR_PREFIXED_EXCEPTION_(BoundExceeded2, BoundExceeded);

#undef MIVOSR_PREFIXED_EXCEPTION_

// "Access denied: " followed by the path, narrowed with the ANSI code page; code 0x8ABC7019.
class MIVOSR_API AccessDenied : public Exception {
public:
    AccessDenied();
    AccessDenied(const char* file, std::int32_t line);
    AccessDenied(const StringBase& path, const char* file = nullptr, std::int32_t line = 0);
    AccessDenied(const AccessDenied&) noexcept = default;
    AccessDenied& operator=(const AccessDenied&) noexcept = default;
    ~AccessDenied() override;
    const char* what() const noexcept override;
    std::int32_t GetCode() const noexcept override;

private:
    SharedMessage message_;
};

} // namespace ko::xel::exception
