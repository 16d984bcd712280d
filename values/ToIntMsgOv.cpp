/*
 * Collects a result code and a message that grows by appending. The inserters touch only the
 * message and return the object, so calls can be chained. Narrow integers widen to int or unsigned
 * int, then to 64 bits, and their digits pass through a stack buffer to AppendAscii_, as do those
 * of floating-point values. SetLocation uses the same inserters to write its prefix, so free text
 * can follow directly.
 */
#include "values/ToIntMsgOv.h"

#include "foundation/AsciiText.h"

#include <charconv>
#include <cstring>

namespace Orvel {

namespace {

// The stem of a path with '/' or '\\' separators: after the last separator, before the last '.'
// when that '.' lies after the separator.
void StemBounds(const char* path, const char*& first, const char*& last) {
    // The path must not be null. The results point into it, so they are valid only as long as it
    // is.
    const char* end = path + std::strlen(path);
    const char* separator = nullptr;
    const char* dot = nullptr;
    for (const char* p = path; p != end; ++p) {
        if (*p == '/' || *p == '\\') {
            separator = p;
        } else if (*p == '.') {
            // The last dot wins: "a.b.cpp" gives "a.b", while in "v1.2/run" the dot precedes the
            // separator and the stem is "run".
            dot = p;
        }
    }
    first = separator != nullptr ? separator + 1 : path;
    // Pointers are ordered only within the text, so a missing separator is tested by itself.
    last = dot != nullptr && (separator == nullptr || dot > separator) ? dot : end;
}

} // namespace

ToIntMsgOv::ToIntMsgOv(cErrCodeOv code) : code_(code) {}

ToIntMsgOv::ToIntMsgOv(cErrCodeOv code, const ko::xel::StringBase& message)
    : code_(code), message_(message) {}

ToIntMsgOv::~ToIntMsgOv() = default;

ToIntMsgOv& ToIntMsgOv::operator=(const ToIntMsgOv& other) {
    if (this != &other) {
        code_ = other.code_;
        message_ = other.message_;
    }
    return *this;
}

ToIntMsgOv& ToIntMsgOv::operator=(cErrCodeOv code) {
    code_ = code;
    return *this;
}

void ToIntMsgOv::Set(cErrCodeOv code, const ko::xel::StringBase& message) {
    code_ = code;
    message_ = message;
}

void ToIntMsgOv::ClearMessage() {
    message_.Erase();
}

void ToIntMsgOv::Reset() {
    code_ = ERR_OK;
    ClearMessage();
}

void ToIntMsgOv::SetLocation(const char* sourcePath, std::int32_t line, cErrCodeOv code) {
    // Everything below appends, so without this the old text would stay in front of the new
    // location.
    Reset();
    code_ = code;
    if (sourcePath != nullptr) {
        const char* first;
        const char* last;
        StemBounds(sourcePath, first, last);
        // A path such as "dir/" or ".cfg" has an empty stem, and the message then starts at "(".
        if (first != last) {
            message_.Append(ko::xel::StringBase(first, last));
        }
    }
    *this << u"(" << static_cast<int>(line) << u"): ERROR(" << static_cast<int>(code) << u"): ";
}

ToIntMsgOv& ToIntMsgOv::operator<<(const char16_t* text) {
    message_.Append(text);
    return *this;
}

ToIntMsgOv& ToIntMsgOv::operator<<(const ko::xel::StringBase& text) {
    message_.Append(text);
    return *this;
}

ToIntMsgOv& ToIntMsgOv::operator<<(const char* text) {
    if (text != nullptr) {
        message_.Append(ko::xel::StringBase(text));
    }
    return *this;
}

// Numbers never depend on the process locale: integers by std::to_chars, which writes what
// printf's integer forms write, and "%g" by std::to_chars, which writes what printf writes in the
// "C" locale.
ToIntMsgOv& ToIntMsgOv::AppendSigned_(std::int64_t value) {
    char digits[ko::xel::kIntegerTextCapacity];
    return AppendAscii_(digits, ko::xel::FormatInteger(digits, value));
}

ToIntMsgOv& ToIntMsgOv::AppendUnsigned_(std::uint64_t value) {
    char digits[ko::xel::kIntegerTextCapacity];
    return AppendAscii_(digits, ko::xel::FormatInteger(digits, value));
}

ToIntMsgOv& ToIntMsgOv::AppendAscii_(const char* digits, int count) {
    // The count carries the length, so the digits need no terminator.
    const ko::xel::AsciiUnits units(digits, count);
    message_.Append(units.Data(), units.Count());
    return *this;
}

ToIntMsgOv& ToIntMsgOv::operator<<(double value) {
    char digits[kNumberBufferSize];
    // Six significant digits turn 1234567.0 into "1.23457e+06". Even "-1.79769e+308" takes only 13
    // characters, so the buffer suffices; the length comes from written.ptr because to_chars
    // writes no terminator.
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
    return AppendAscii_(digits, static_cast<int>(written.ptr - digits));
}

ToIntMsgOv& ToIntMsgOv::operator<<(float value) {
    return *this << static_cast<double>(value);
}
ToIntMsgOv& ToIntMsgOv::operator<<(int value) {
    return AppendSigned_(value);
}
ToIntMsgOv& ToIntMsgOv::operator<<(short value) {
    return *this << static_cast<int>(value);
}
// The cast makes a character type print as a number: 65 appends "65", not "A".
ToIntMsgOv& ToIntMsgOv::operator<<(signed char value) {
    return *this << static_cast<int>(value);
}
ToIntMsgOv& ToIntMsgOv::operator<<(unsigned int value) {
    return AppendUnsigned_(value);
}
ToIntMsgOv& ToIntMsgOv::operator<<(unsigned short value) {
    return *this << static_cast<unsigned int>(value);
}
ToIntMsgOv& ToIntMsgOv::operator<<(unsigned char value) {
    return *this << static_cast<unsigned int>(value);
}
ToIntMsgOv& ToIntMsgOv::operator<<(std::int64_t value) {
    return AppendSigned_(value);
}
ToIntMsgOv& ToIntMsgOv::operator<<(std::uint64_t value) {
    // Stays unsigned throughout, so values above the signed 64-bit maximum do not turn negative.
    return AppendUnsigned_(value);
}

} // namespace Orvel
