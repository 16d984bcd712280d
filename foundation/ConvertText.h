// The one conversion routine behind the code-page constructors of StringBase and NarrowString.
// Kept out of the installed headers.
#pragma once

#include "foundation/StringCore.h"

namespace ko::xel {

// The text [first, last) converted by convert, a code-page conversion that answers a buffer from
// MemAlloc and the text's place in it; an empty text never reaches the converter, and a text
// longer than a string can hold throws OutOfRange first. Compiled in StringCore.cpp for both
// directions.
template <class Unit, class Source>
ConvertedText_<Unit> ConvertText_(const Source* first, const Source* last, const char* codePage,
                                  Unit* (*convert)(const Source*, const Source*, const char*,
                                                   Unit**, Unit**));

} // namespace ko::xel
