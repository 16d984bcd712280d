// 8-bit text in a named code page ("" the ANSI code page, "US-ASCII", "cp932") to UTF-16.
// Byte sequences the code page does not define become "?". The result is a new terminated
// buffer from ko::xel::MemAlloc, which the caller frees with ko::xel::MemFree. An unknown
// code-page name throws InvalidLocale (also for empty input), a converter failure WinError 1113,
// a lack of memory BadAlloc.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/osdep/CodePage.h"

#include <cstdint>

namespace ko::xel::osdep {

// Converts [first, last); *outFirst and *outLast (each may be null) bound the converted units.
MIVOSR_API char16_t* AnsiToWide(const char* first, const char* last, const char* codePage,
                                char16_t** outFirst, char16_t** outLast);
// Converts at most maxBytes bytes of text, stopping at a NUL byte; null counts as empty.
MIVOSR_API char16_t* AnsiToWide(const char* text, std::uint32_t maxBytes, const char* codePage,
                                char16_t** outFirst, char16_t** outLast);

// The same as the range form, answering only the buffer.
MIVOSR_API char16_t* AnsiToWide(const char* first, const char* last, const char* codePage);

// The simple form: only "" and "US-ASCII" (any other name throws InvalidLocale), converted
// without a code page: every byte becomes the code unit of the same value.
MIVOSR_API char16_t* AnsiToWideSimple(const char* first, const char* last, const char* codePage,
                                      char16_t** outFirst, char16_t** outLast);

} // namespace ko::xel::osdep
