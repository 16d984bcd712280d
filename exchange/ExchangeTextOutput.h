// The one output buffer of the EXPRESS and STEP writers: text is gathered in a block and handed
// to the stream a block at a time, every hand-over checked. Numbers are written by
// std::to_chars, so neither printf nor the process locale takes part; UTF-16 text reaches the
// file only through PutAscii (US-ASCII) or the writers' own escaping.
#pragma once

#include "foundation/AsciiText.h"
#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

class MIVOSR_API ExchangeTextOutput {
public:
    // Writes into file, which stays open; the buffer is allocated here (bad_alloc).
    explicit ExchangeTextOutput(std::FILE* file);
    ExchangeTextOutput(const ExchangeTextOutput&) = delete;
    ExchangeTextOutput& operator=(const ExchangeTextOutput&) = delete;

    void Put(char c) {
        if (used_ == kCapacity) {
            Drain_();
        }
        buffer_[used_++] = c;
    }
    void Put(const char* text, std::size_t count) {
        if (count > kCapacity - used_) {
            PutLong_(text, count);
            return;
        }
        std::memcpy(buffer_.get() + used_, text, count);
        used_ += count;
    }
    void Put(const char* text) { Put(text, std::strlen(text)); }
    template <class Integer> void PutInteger(Integer value) {
        char digits[ko::xel::kIntegerTextCapacity];
        Put(digits, static_cast<std::size_t>(ko::xel::FormatInteger(digits, value)));
    }
    // The text narrowed to US-ASCII ("?" for what it lacks).
    void PutAscii(const ko::xel::StringBase& text);

    // Hands the rest to the stream; false when any hand-over failed (then and ever after).
    bool Flush();
    bool Failed() const noexcept { return failed_; }

private:
    static constexpr std::size_t kCapacity = 1 << 16;

    void Drain_();
    void PutLong_(const char* text, std::size_t count);

    std::FILE* file_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
};
