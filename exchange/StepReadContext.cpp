/*
 * Turns the bytes of one STEP or EXPRESS file into the tokens its parser asks for. Input blocks
 * lose the CR of each CR LF pair on their way to the scanner, and token texts are widened into an
 * arena that RecordDone empties. Exceptions from the scanner and the actions end in one kept code,
 * because neither NextToken nor Run lets them pass into the parser. Read opens the input before
 * the log and makes the scanner before parsing; the destructor gives all of them back.
 */
#include "exchange/StepReadContext.h"

#include "StepExpressParser.h"
#include "exchange/StepScanner.h"
#include "exchange/StepTokenText.h"
#include "foundation/MemAlloc.h"
#include "foundation/NarrowString.h"
#include "model/ToStructureOv.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace Orvel {
namespace {

// The scanner reads the input in blocks of this size.
constexpr std::size_t InputBlock = 16384;
// Of each token, the log receives this many characters at most.
constexpr std::size_t LoggedTokenLength = 127;

void WriteStandardOutput(const char* text, std::size_t n) {
    std::fwrite(text, 1, n, stdout);
}

// CR is not among the blanks, so a lone CR that ReadInput passes on stays in a trimmed text.
bool IsBlank(char c) noexcept {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace

// express_ and step_ receive this object while it is still being built. They are declared last, so
// the other members are initialised by then.
StepReadContext::StepReadContext(ToStructureOv& store, std::int32_t logFlag,
                                 const ko::xel::StringBase& logFile)
    : store_(store), logFlag_(logFlag), logFile_(logFile), express_(*this, store),
      step_(*this, store) {}

StepReadContext::~StepReadContext() {
    DestroyStepScanner(scanner_);
    ko::xel::MemFree(raw_);
    // An exception leaving a destructor would terminate the program, so a failing Close is
    // swallowed.
    try {
        if (log_.IsOpen())
            log_.Close();
    } catch (...) {
        // Nothing to report a log failure to.
    }
}

cErrCodeOv StepReadContext::Read(const ko::xel::StringBase& file) {
    try {
        input_.Open(file, ko::xel::osdep::BinaryFile::ReadOnly);
        raw_ = static_cast<char*>(ko::xel::MemAlloc(InputBlock));
        // Reading the first block here reports an unreadable file before OpenLog_ truncates an old
        // log, and supplies the two bytes tested below.
        Refill_();
    } catch (const std::bad_alloc&) {
        return ERR_NO_MEMORY;
    } catch (...) {
        return ERR_CANNOT_OPEN;
    }
    OpenLog_();

    // The status stays 2 when the parser never runs, be it for a UTF-16 mark or for a scanner that
    // could not be made.
    std::int32_t status = 2;
    const bool utf16 = rawSize_ >= 2 && static_cast<unsigned char>(raw_[0]) == 0xFF &&
                       static_cast<unsigned char>(raw_[1]) == 0xFE;
    if (!utf16) {
        try {
            scanner_ = CreateStepScanner(*this);
            status = ParseStepOrExpress(*this);
        } catch (const std::bad_alloc&) {
            Keep(ERR_NO_MEMORY);
        }
    }

    if (log_.IsOpen()) {
        char line[32];
        const int n = std::snprintf(line, sizeof line, "Status=%" PRId32 "\n", status);
        LogToken(line, static_cast<std::size_t>(n));
    }
    // A kept code says more than the parser's status. Without one, status 1 or 2 becomes ERR_BUSY.
    if (code_ != ERR_OK)
        return code_;
    return utf16 || status == 0 ? ERR_OK : ERR_BUSY;
}

void StepReadContext::OpenLog_() noexcept {
    if (logFlag_ == 0)
        return;
    try {
        log_.Open(logFile_, ko::xel::osdep::BinaryFile::WriteOnly |
                                ko::xel::osdep::BinaryFile::Create |
                                ko::xel::osdep::BinaryFile::Truncate);
    } catch (...) {
        // A log that cannot be opened is not reported: the read runs without one.
    }
}

bool StepReadContext::Refill_() {
    // Both positions are reset before reading, so after the end of the input or a throw the block
    // counts as empty.
    rawUsed_ = 0;
    rawSize_ = 0;
    const std::int64_t n = input_.Read(raw_, InputBlock);
    if (n < 0)
        throw ReadFailure_{};
    rawSize_ = static_cast<std::size_t>(n);
    return n > 0;
}

// Copies whole runs up to the next CR and decides about that CR by the character after it:
// "A\r\nB\rC" becomes "A\nB\rC". A result below size means the input has ended.
std::size_t StepReadContext::ReadInput(char* buffer, std::size_t size) {
    std::size_t out = 0;
    while (out < size) {
        if (rawUsed_ == rawSize_ && !Refill_())
            break;
        const char* from = raw_ + rawUsed_;
        const std::size_t available = std::min(rawSize_ - rawUsed_, size - out);
        const auto* cr = static_cast<const char*>(std::memchr(from, '\r', available));
        // When a CR is found, plain is less than available, so the buffer still has a place for
        // the CR that may be written below.
        const std::size_t plain = cr ? static_cast<std::size_t>(cr - from) : available;
        std::memcpy(buffer + out, from, plain);
        out += plain;
        rawUsed_ += plain;
        if (!cr)
            continue;
        // A CR is dropped when an LF follows, also across blocks.
        ++rawUsed_;
        // The refill overwrites the block that held the CR. At the end of the input no LF can
        // follow, so the CR is kept.
        if (rawUsed_ == rawSize_ && !Refill_()) {
            buffer[out++] = '\r';
            break;
        }
        if (raw_[rawUsed_] != '\n')
            buffer[out++] = '\r';
    }
    return out;
}

void StepReadContext::LogToken(const char* text, std::size_t n) {
    if (log_.IsOpen())
        log_.Write(text, std::min(n, LoggedTokenLength));
}

void StepReadContext::CopyOutside(const char* text, std::size_t n) {
    WriteStandardOutput(text, n);
}

void StepReadContext::NoText(StepTokenValue& value) noexcept {
    // Clearing the flag below tells RecordDone that no arena text belongs to the last token.
    value = StepTokenValue{};
    lastTokenHasText_ = false;
}

void StepReadContext::Text_(StepTokenValue& value, const char* text, std::size_t n) {
    value = StepTokenValue{};
    char16_t* units = texts_.Allocate(n);
    // Going through unsigned char keeps byte 0xE9 as unit 0x00E9; a signed char would be extended
    // to 0xFFE9.
    for (std::size_t i = 0; i < n; ++i)
        units[i] = static_cast<unsigned char>(text[i]);
    value.text = units;
    value.length = static_cast<std::uint32_t>(n);
    lastTokenHasText_ = true;
}

void StepReadContext::TrimmedText(StepTokenValue& value, const char* text, std::size_t n) {
    const char* end = text + n;
    while (text < end && IsBlank(*text))
        ++text;
    // An opening bracket at the end goes together with the blanks around it: "  abc [" gives
    // "abc".
    while (end > text && (IsBlank(end[-1]) || end[-1] == '['))
        --end;
    Text_(value, text, static_cast<std::size_t>(end - text));
}

void StepReadContext::DecodedText(StepTokenValue& value, const char* text, std::size_t n) {
    value = StepTokenValue{};
    // One unit per input character is reserved, so the decoder must not write more than n units.
    char16_t* units = texts_.Allocate(n);
    value.text = units;
    value.length = DecodeStepText(text, n, units);
    lastTokenHasText_ = true;
}

void StepReadContext::Integer(StepTokenValue& value, const char* digits, std::size_t n) {
    // NoText resets the whole value, so it has to run before the parsed number is stored.
    NoText(value);
    ParseStepInteger(digits, n, value);
}

void StepReadContext::Logical(StepTokenValue& value, char letter) {
    NoText(value);
    // These are the numbers StepRecordWriter uses too: 0 for false, 1 for true and anything else
    // for unknown.
    value.magnitude = letter == 'T' ? 1 : letter == 'F' ? 0 : 2;
}

void StepReadContext::Real(StepTokenValue& value, const char* text, std::size_t n) {
    NoText(value);
    ParseStepReal(text, n, value);
}

void StepReadContext::OtherCharacter(StepTokenValue& value, char c) {
    Text_(value, &c, 1);
    // The array has no terminating NUL, so sizeof is exactly the number of characters to write.
    const char line[] = {'T', 'o', 'k', 'S', 'o', 'n', '(', c, ')', '\n'};
    // "%s" of the character: a NUL prints nothing.
    if (c == '\0') {
        WriteStandardOutput("TokSon()\n", 9);
        return;
    }
    WriteStandardOutput(line, sizeof line);
}

// A counted null leaves the earlier block known and sets a flag that stays set for the rest of the
// read; NextToken uses it to choose the code.
void StepReadContext::ScannerAllocation(void* block, bool counted) noexcept {
    if (!counted || block)
        scannerBlock_ = block;
    else
        scannerShortage_ = true;
}

int StepReadContext::NextToken(StepTokenValue* value) noexcept {
    try {
        return NextStepToken(value, scanner_);
    } catch (const ReadFailure_&) {
        Keep(ERR_CANNOT_OPEN);
    } catch (const StepScanFailure&) {
        // StepScanFailure carries only a message, so the shortage flag tells lack of memory from
        // other fatal errors.
        Keep(scannerShortage_ ? ERR_NO_MEMORY : ERR_BUSY);
    } catch (...) {
        KeepCurrentException_();
    }
    *value = StepTokenValue{};
    return T_SCANNER_FAILED;
}

void StepReadContext::ParserMessage(const char* message) const {
    // A scanner that failed already has its code; the syntax error it leaves is no news.
    if (code_ != ERR_OK)
        return;
    // "memory exhausted" is the message of a Bison parser whose stack cannot grow; every other
    // message is cut down to "parse error".
    const char* text =
        std::strcmp(message, "memory exhausted") == 0 ? "parser stack overflow" : "parse error";
    std::printf("----->%s\n", text);
}

void StepReadContext::FileError() {
    if (log_.IsOpen())
        LogToken("\nError found on STEP/EXPRESS-File.\n", 35);
}

void* StepReadContext::AllocateParserStack(std::size_t bytes) noexcept {
    void* block = ko::xel::MemAllocPlain(bytes);
    // The code kept here takes precedence over the parser's status in Read and silences
    // ParserMessage.
    if (!block)
        Keep(ERR_NO_MEMORY);
    return block;
}

void StepReadContext::RecordDone() noexcept {
    texts_.Release(lastTokenHasText_);
}

// Unlike LogToken, this writes the text in full, without the limit of 127 characters.
void StepReadContext::Log(const char* text) {
    if (log_.IsOpen())
        log_.Write(text, std::strlen(text));
}

void StepReadContext::Log(const ko::xel::StringBase& text) {
    if (!log_.IsOpen())
        return;
    const ko::xel::NarrowString narrow(text);
    log_.Write(narrow.CStr(), narrow.Size());
}

void StepReadContext::Keep(cErrCodeOv code) noexcept {
    // Later failures are often consequences of the first, so they do not replace its code.
    if (code_ == ERR_OK)
        code_ = code;
}

// Call this only inside a catch handler: the bare throw rethrows the current exception and
// terminates the program when there is none. Codes thrown by EndReadOnShortage arrive here as
// cErrCodeOv.
void StepReadContext::KeepCurrentException_() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        Keep(ERR_NO_MEMORY);
    } catch (cErrCodeOv code) {
        Keep(code);
    } catch (...) {
        Keep(ERR_BUSY);
    }
}

} // namespace Orvel
