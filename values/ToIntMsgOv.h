// Status of one call across the plugin boundary: a result code and a message. Every driver call
// starts by resetting it; a failure fills it with the place of the failure in the form
// "stem(line): ERROR(code): " followed by free text. Plugin library loading throws it, so it is
// exported with an out-of-line key function and caught by type on both sides of the boundary.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "values/ErrCodeOv.h"

#include <cstdint>

namespace Orvel {

class MIVOSR_API ToIntMsgOv {
public:
    ToIntMsgOv() = default;
    explicit ToIntMsgOv(cErrCodeOv code);
    ToIntMsgOv(cErrCodeOv code, const ko::xel::StringBase& message);
    ToIntMsgOv(const ToIntMsgOv& other) = default;
    virtual ~ToIntMsgOv();

    ToIntMsgOv& operator=(const ToIntMsgOv& other);
    // Sets the code only; the message stays.
    ToIntMsgOv& operator=(cErrCodeOv code);

    cErrCodeOv GetCode() const { return code_; }
    void SetCode(cErrCodeOv code) { code_ = code; }
    void Set(cErrCodeOv code, const ko::xel::StringBase& message);
    ko::xel::StringBase GetMessage() const { return message_; }
    void SetMessage(const ko::xel::StringBase& message) { message_ = message; }
    void ClearMessage();
    // Code 0 and an empty message.
    void Reset();

    // Resets, sets the code and starts the message with "stem(line): ERROR(code): ", where stem is
    // the file name of sourcePath without folder and extension (nothing for null or empty).
    void SetLocation(const char* sourcePath, std::int32_t line, cErrCodeOv code);

    // Appending to the message. Numbers are written as printf's "%g", "%d" and "%u" would write
    // them in the "C" locale.
    ToIntMsgOv& operator<<(const char16_t* text);
    ToIntMsgOv& operator<<(const ko::xel::StringBase& text);
    // 8-bit text from the ANSI code page; null appends nothing.
    ToIntMsgOv& operator<<(const char* text);
    ToIntMsgOv& operator<<(double value);
    ToIntMsgOv& operator<<(float value);
    ToIntMsgOv& operator<<(int value);
    ToIntMsgOv& operator<<(short value);
    ToIntMsgOv& operator<<(signed char value);
    ToIntMsgOv& operator<<(unsigned int value);
    ToIntMsgOv& operator<<(unsigned short value);
    ToIntMsgOv& operator<<(unsigned char value);
    ToIntMsgOv& operator<<(std::int64_t value);
    ToIntMsgOv& operator<<(std::uint64_t value);

private:
    // Numbers are written into a buffer of this many characters.
    static constexpr int kNumberBufferSize = 128;
    ToIntMsgOv& AppendSigned_(std::int64_t value);
    ToIntMsgOv& AppendUnsigned_(std::uint64_t value);
    ToIntMsgOv& AppendAscii_(const char* digits, int count);

    cErrCodeOv code_ = ERR_OK;
    ko::xel::StringBase message_;
};

inline bool operator==(const ToIntMsgOv& status, cErrCodeOv code) {
    return status.GetCode() == code;
}
inline bool operator==(cErrCodeOv code, const ToIntMsgOv& status) {
    return status.GetCode() == code;
}
inline bool operator!=(const ToIntMsgOv& status, cErrCodeOv code) {
    return !(status == code);
}
inline bool operator!=(cErrCodeOv code, const ToIntMsgOv& status) {
    return !(status == code);
}

} // namespace Orvel
