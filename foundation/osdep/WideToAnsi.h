// UTF-16 text to 8-bit text in a named code page ("" the ANSI code page, "US-ASCII", "cp932").
// Characters the code page lacks become "?". The result is a new terminated buffer from
// ko::xel::MemAlloc, which the caller frees with ko::xel::MemFree. An unknown code-page name
// throws InvalidLocale (also for empty input), a converter failure WinError 1113, a lack of
// memory BadAlloc.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/osdep/CodePage.h"

namespace ko::xel::osdep {

// Converts [first, last); *outFirst and *outLast (each may be null) bound the converted bytes.
MIVOSR_API char* WideToAnsi(const char16_t* first, const char16_t* last, const char* codePage,
                            char** outFirst, char** outLast);
// The same for a terminated text; null counts as empty.
MIVOSR_API char* WideToAnsi(const char16_t* text, const char* codePage, char** outFirst,
                            char** outLast);

// The same, answering only the buffer (the text ends at its terminator unless the input held
// NUL units).
MIVOSR_API char* WideToAnsi(const char16_t* first, const char16_t* last, const char* codePage);
MIVOSR_API char* WideToAnsi(const char16_t* text, const char* codePage);

// The simple form: only "" and "US-ASCII" (any other name throws InvalidLocale), converted
// without a code page: every unit above 255 becomes "?", every other its low byte.
MIVOSR_API char* WideToAnsiSimple(const char16_t* first, const char16_t* last, const char* codePage,
                                  char** outFirst, char** outLast);

} // namespace ko::xel::osdep
