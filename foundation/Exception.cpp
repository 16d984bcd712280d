#include "foundation/Exception.h"

#include "foundation/StringBase.h"

namespace ko::xel::exception {

namespace {

constexpr std::int32_t kOutOfRangeCode = static_cast<std::int32_t>(0x8ABC7007u);

// "prefix" followed by text.
NarrowString Composed(const char* prefix, const NarrowString& text) {
    return NarrowString(prefix).Concat(text);
}

} // namespace

Exception::~Exception() = default;
const char* Exception::what() const noexcept {
    return "unspecified exception";
}
std::int32_t Exception::GetCode() const noexcept {
    return -1;
}

// Key function, text and code of a class with a fixed text.
#define MIVOSR_DEFINE_FIXED_EXCEPTION_(Name, text, code)                                           \
    Name::~Name() = default;                                                                       \
    const char* Name::what() const noexcept {                                                      \
        return text;                                                                               \
    }                                                                                              \
    std::int32_t Name::GetCode() const noexcept {                                                  \
        return static_cast<std::int32_t>(code);                                                    \
    }

MIVOSR_DEFINE_FIXED_EXCEPTION_(OutOfRange, "Out of range", kOutOfRangeCode)
MIVOSR_DEFINE_FIXED_EXCEPTION_(BoundExceeded, "A request was made that would exceed the bounds",
                               kOutOfRangeCode)
MIVOSR_DEFINE_FIXED_EXCEPTION_(BufferOverflow, "Buffer overflowed", 0x8ABC7017u)
MIVOSR_DEFINE_FIXED_EXCEPTION_(DeserializationError, "Failed to deserialize", 0x8ABC7014u)
MIVOSR_DEFINE_FIXED_EXCEPTION_(InvalidSequence, "Invalid UTF8 encoding sequence", 0x8ABC7030u)
MIVOSR_DEFINE_FIXED_EXCEPTION_(InvalidArgument, "Invalid argument(s)", 0x8ABC700Fu)
MIVOSR_DEFINE_FIXED_EXCEPTION_(NonexistentException, "The object does not exist", 0x8ABC700Au)
MIVOSR_DEFINE_FIXED_EXCEPTION_(FileAlreadyExists, "File already exists", 0x8ABC701Bu)
MIVOSR_DEFINE_FIXED_EXCEPTION_(FileWriteFailed, "Write file operation failed", 0x8ABC7011u)
MIVOSR_DEFINE_FIXED_EXCEPTION_(FileReadFailed, "Read file operation failed", 0x8ABC7012u)
MIVOSR_DEFINE_FIXED_EXCEPTION_(ObjectAlreadyExists, "Object already exists", 0x8ABC7009u)
MIVOSR_DEFINE_FIXED_EXCEPTION_(InvalidLocale, "Invalid locale", 0x8ABC7024u)

#undef MIVOSR_DEFINE_FIXED_EXCEPTION_

OutOfRange2::OutOfRange2() : OutOfRange2(NarrowString()) {}
OutOfRange2::OutOfRange2(const char* file, std::int32_t line)
    : OutOfRange2(NarrowString(), file, line) {}
OutOfRange2::OutOfRange2(const NarrowString& text, const char* file, std::int32_t line)
    : OutOfRange(file, line), message_(Composed("Out of range: ", text)) {}
OutOfRange2::~OutOfRange2() = default;
const char* OutOfRange2::what() const noexcept {
    return message_.CStr();
}

BoundExceeded2::BoundExceeded2() : BoundExceeded2(NarrowString()) {}
BoundExceeded2::BoundExceeded2(const char* file, std::int32_t line)
    : BoundExceeded2(NarrowString(), file, line) {}
BoundExceeded2::BoundExceeded2(const NarrowString& text, const char* file, std::int32_t line)
    : BoundExceeded(file, line),
      message_(Composed("A request was made that would exceed the bounds: ", text)) {}
BoundExceeded2::~BoundExceeded2() = default;
const char* BoundExceeded2::what() const noexcept {
    return message_.CStr();
}

AccessDenied::AccessDenied() : message_("Access denied: ") {}
AccessDenied::AccessDenied(const char* file, std::int32_t line)
    : Exception(file, line), message_("Access denied: ") {}
AccessDenied::AccessDenied(const StringBase& path, const char* file, std::int32_t line)
    : Exception(file, line),
      message_(Composed("Access denied: ", NarrowString(path.CStr(), path.CStr() + path.Size()))) {}
AccessDenied::~AccessDenied() = default;
const char* AccessDenied::what() const noexcept {
    return message_.CStr();
}
std::int32_t AccessDenied::GetCode() const noexcept {
    return static_cast<std::int32_t>(0x8ABC7019u);
}

} // namespace ko::xel::exception
