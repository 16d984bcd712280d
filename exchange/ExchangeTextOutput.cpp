// Block-wise checked output of the file writers.
#include "exchange/ExchangeTextOutput.h"

#include "foundation/NarrowString.h"
#include "foundation/osdep/OpenStdioFile.h"

#include <algorithm>

ExchangeTextOutput::ExchangeTextOutput(std::FILE* file)
    : file_(file), buffer_(new char[kCapacity]) {}

void ExchangeTextOutput::PutAscii(const ko::xel::StringBase& text) {
    const ko::xel::NarrowString narrowed(text);
    Put(narrowed.CStr(), narrowed.Size());
}

bool ExchangeTextOutput::Flush() {
    Drain_();
    return !failed_;
}

void ExchangeTextOutput::Drain_() {
    // Once a hand-over has failed, nothing more goes to the stream, but the block is still
    // emptied, so later Puts keep finding room.
    if (used_ != 0 && !failed_) {
        failed_ = !ko::xel::osdep::WriteToStdioFile(file_, buffer_.get(), used_);
    }
    used_ = 0;
}

void ExchangeTextOutput::PutLong_(const char* text, std::size_t count) {
    // With 65000 of 65536 bytes used, 70000 more go in as parts of 536, 65536 and 3928, with a
    // drain before the second and third.
    while (count != 0) {
        if (used_ == kCapacity) {
            Drain_();
        }
        const std::size_t part = std::min(count, kCapacity - used_);
        std::memcpy(buffer_.get() + used_, text, part);
        used_ += part;
        text += part;
        count -= part;
    }
}
