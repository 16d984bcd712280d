// The whole state of one read of a STEP or EXPRESS file: the input and the log, the scanner, the
// token texts, the code that ends a failed read, and the actions of both kinds of file. Made for
// one read and destroyed after it, so nothing carries over to the next read.
#pragma once

#include "exchange/ExpressReadActions.h"
#include "exchange/StepReadActions.h"
#include "exchange/StepTextArena.h"
#include "exchange/StepTokenValue.h"
#include "foundation/StringBase.h"
#include "foundation/osdep/BinaryFile.h"
#include "values/ErrCodeOv.h"

#include <cstddef>
#include <cstdint>
#include <new>

class ToStructureOv;

namespace Orvel {

// A call's result that runs out of memory or swap space ends the read with it; other results of
// model calls are not reported.
inline cErrCodeOv EndReadOnShortage(cErrCodeOv code) {
    if (code == ERR_NO_MEMORY || code == ERR_SWAP_FILE)
        throw code;
    return code;
}

// The text of a token.
inline ko::xel::StringBase TokenText(const StepTokenValue& value) {
    return ko::xel::StringBase(value.text, value.length);
}

class StepReadContext {
public:
    // A log is written when logFlag is not 0 and logFile can be opened, once the input opened.
    StepReadContext(ToStructureOv& store, std::int32_t logFlag, const ko::xel::StringBase& logFile);
    StepReadContext(const StepReadContext&) = delete;
    StepReadContext& operator=(const StepReadContext&) = delete;
    ~StepReadContext();

    // Reads the file into the store: 0, 62 when it cannot be opened or read, 65 when the parse
    // failed, 81 or 80 when a call ran out of memory or swap space.
    cErrCodeOv Read(const ko::xel::StringBase& file);

    // The scanner's side.
    // Fills buffer with up to size bytes of input, each CR LF as LF; 0 at the end. Throws
    // ReadFailure_ when the file cannot be read.
    std::size_t ReadInput(char* buffer, std::size_t size);
    // The token's text into the log, when there is one.
    void LogToken(const char* text, std::size_t n);
    // Text outside a file's sections goes to standard output.
    static void CopyOutside(const char* text, std::size_t n);
    void NoText(StepTokenValue& value) noexcept;
    // The text without surrounding blanks.
    void TrimmedText(StepTokenValue& value, const char* text, std::size_t n);
    void DecodedText(StepTokenValue& value, const char* text, std::size_t n);
    void Integer(StepTokenValue& value, const char* digits, std::size_t n);
    void Logical(StepTokenValue& value, char letter);
    void Real(StepTokenValue& value, const char* text, std::size_t n);
    void OtherCharacter(StepTokenValue& value, char c);
    // Every block the scanner allocates (null: a failure); the last one stays known, so that a
    // half-made buffer can be freed. counted false only forgets the last block.
    void ScannerAllocation(void* block, bool counted = true) noexcept;
    void* ScannerBlock() const noexcept { return scannerBlock_; }

    // The parser's side.
    // The next token; a failing scanner keeps its code and answers a token no rule accepts.
    int NextToken(StepTokenValue* value) noexcept;
    void ParserMessage(const char* message) const;
    // The action of a file that does not parse.
    void FileError();
    // A block for the parser's stacks; null, with the code kept, when there is no memory.
    void* AllocateParserStack(std::size_t bytes) noexcept;
    // A record or schema item is done: its texts may go.
    void RecordDone() noexcept;
    // Runs one action; false ends the parse. An exception ends it too, with its code kept.
    template <class Action> bool Run(Action action) noexcept;

    ExpressReadActions& Express() noexcept { return express_; }
    StepReadActions& Step() noexcept { return step_; }

    // The actions' side.
    void Log(const char* text);
    void Log(const ko::xel::StringBase& text);
    // The first failure's code ends the read with it.
    void Keep(cErrCodeOv code) noexcept;

private:
    struct ReadFailure_ {};

    // An input that cannot be read leaves an earlier log as it was.
    void OpenLog_() noexcept;
    bool Refill_();
    void Text_(StepTokenValue& value, const char* text, std::size_t n);
    void KeepCurrentException_() noexcept;

    ToStructureOv& store_;
    std::int32_t logFlag_;
    ko::xel::StringBase logFile_;
    ko::xel::osdep::BinaryFile input_;
    ko::xel::osdep::BinaryFile log_;
    void* scanner_ = nullptr;
    void* scannerBlock_ = nullptr;
    bool scannerShortage_ = false;
    char* raw_ = nullptr; // the input block being converted
    std::size_t rawUsed_ = 0;
    std::size_t rawSize_ = 0;
    StepTextArena texts_;
    bool lastTokenHasText_ = false;
    cErrCodeOv code_ = ERR_OK;
    ExpressReadActions express_;
    StepReadActions step_;
};

template <class Action> bool StepReadContext::Run(Action action) noexcept {
    try {
        return action();
    } catch (...) {
        KeepCurrentException_();
        return false;
    }
}

} // namespace Orvel
