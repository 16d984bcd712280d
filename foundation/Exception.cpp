/*
 * Gives the exception classes their texts, codes and out-of-line destructors, and implements the
 * message that copies of an exception share. Classes with a fixed text return a literal and
 * allocate nothing. Those with a composed text hold a SharedMessage, which either points at a
 * constant prefix or owns a share of one counted buffer holding prefix and text. The buffer is
 * filled once in the constructor and not changed afterwards, so copying needs no more than a
 * raised count.
 */
#include "foundation/Exception.h"

#include "foundation/MemAlloc.h"
#include "foundation/StringBase.h"

#include <cstring>

namespace ko::xel::exception {

namespace {

// The cast turns the unsigned pattern into a negative number, here -1967362041, so a test for
// codes above zero would miss it. Two of the classes below share this code.
constexpr std::int32_t kOutOfRangeCode = static_cast<std::int32_t>(0x8ABC7007u);
// The prefixes need static storage: an exception built without a text keeps just the pointer, and
// its what() then ends in the colon and blank.
constexpr char kOutOfRangePrefix[] = "Out of range: ";
constexpr char kAccessDeniedPrefix[] = "Access denied: ";
constexpr char kBoundExceededPrefix[] = "A request was made that would exceed the bounds: ";

} // namespace

// The reference count, followed by the terminated text. One thread: a plain count.
struct SharedMessage::Buffer {
    // Counts the SharedMessage objects that hold this block. It is not atomic, so copies sharing a
    // block must stay on one thread.
    std::size_t references;

    char* Text() noexcept { return reinterpret_cast<char*>(this + 1); }
};

SharedMessage::SharedMessage(const char* prefix, const NarrowString& text) {
    const std::size_t prefixSize = std::strlen(prefix);
    const std::size_t size = prefixSize + text.Size();
    // One block holds the count, the characters and the terminator. "Out of range: " with "index
    // 7" needs 14 + 7 + 1 = 22 bytes after the header. If MemAlloc throws, nothing has been
    // acquired yet that would need freeing.
    buffer_ = static_cast<Buffer*>(MemAlloc(sizeof(Buffer) + size + 1));
    buffer_->references = 1;
    char* out = buffer_->Text();
    std::memcpy(out, prefix, prefixSize);
    std::memcpy(out + prefixSize, text.CStr(), text.Size());
    out[size] = '\0';
    text_ = out;
}

// Both objects now point at the same characters; a constant text has no buffer and so nothing to
// count.
SharedMessage::SharedMessage(const SharedMessage& other) noexcept
    : text_(other.text_), buffer_(other.buffer_) {
    if (buffer_ != nullptr) {
        ++buffer_->references;
    }
}

SharedMessage& SharedMessage::operator=(const SharedMessage& other) noexcept {
    if (other.buffer_ != nullptr) {
        ++other.buffer_->references; // first, so that assigning a message to itself keeps it
    }
    Release_();
    text_ = other.text_;
    buffer_ = other.buffer_;
    return *this;
}

SharedMessage::~SharedMessage() {
    Release_();
}

// The holder that brings the count to zero frees the block, through MemFree because it came from
// MemAlloc. After that text_ dangles, so a caller must overwrite it or be ending the object's
// life.
void SharedMessage::Release_() noexcept {
    if (buffer_ != nullptr && --buffer_->references == 0) {
        MemFree(buffer_);
    }
    buffer_ = nullptr;
}

Exception::~Exception() = default;
const char* Exception::what() const noexcept {
    return "unspecified exception";
}
// The fallback for a derived class that does not override it; the classes defined below answer
// their own code or inherit one from their base.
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

// OutOfRange and BoundExceeded answer the same code, so a handler that must tell them apart has to
// go by type or text. OutOfRange2 and BoundExceeded2 define no GetCode and inherit it from these
// two.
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

// Constructors, key function and text of a class whose text has a fixed prefix.
#define MIVOSR_DEFINE_PREFIXED_EXCEPTION_(Name, Base, prefix)                                      \
    Name::Name() : message_(prefix) {}                                                             \
    Name::Name(const char* file, std::int32_t line) : Base(file, line), message_(prefix) {}        \
    Name::Name(const NarrowString& text, const char* file, std::int32_t line)                      \
        : Base(file, line), message_(prefix, text) {}                                              \
    Name::~Name() = default;                                                                       \
    const char* Name::what() const noexcept {                                                      \
        return message_.CStr();                                                                    \
    }

MIVOSR_DEFINE_PREFIXED_EXCEPTION_(OutOfRange2, OutOfRange, kOutOfRangePrefix)
MIVOSR_DEFINE_PREFIXED_EXCEPTION_(BoundExceeded2, BoundExceeded, kBoundExceededPrefix)

#undef MIVOSR_DEFINE_PREFIXED_EXCEPTION_

AccessDenied::AccessDenied() : message_(kAccessDeniedPrefix) {}
AccessDenied::AccessDenied(const char* file, std::int32_t line)
    : Exception(file, line), message_(kAccessDeniedPrefix) {}
// The narrowed path is a temporary that lives until the message has copied it: "a.txt" gives
// "Access denied: a.txt". If memory runs out while the message is built, BadAlloc leaves this
// constructor and the caller sees that instead.
AccessDenied::AccessDenied(const StringBase& path, const char* file, std::int32_t line)
    : Exception(file, line),
      message_(kAccessDeniedPrefix, NarrowString(path.CStr(), path.CStr() + path.Size())) {}
AccessDenied::~AccessDenied() = default;
// The pointer stays valid as long as some copy of the exception still holds the message.
const char* AccessDenied::what() const noexcept {
    return message_.CStr();
}
std::int32_t AccessDenied::GetCode() const noexcept {
    return static_cast<std::int32_t>(0x8ABC7019u);
}

} // namespace ko::xel::exception
