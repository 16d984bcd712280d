// Small text functions of the exchange formats and filters. Each returns a new string and
// leaves its argument unchanged. Only U+0020 counts as a blank, and case mapping touches only
// the ASCII letters, so that keywords and names compare the same under every locale.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"

#include <cstdint>

// The n-th token (0-based; a negative n means 0) of text split at every separator, or an empty
// text when there are fewer tokens. A non-zero trim removes blanks at both ends of the token.
MIVOSR_API ko::xel::StringBase GetToken(const ko::xel::StringBase& text, char16_t separator,
                                        std::int32_t n, std::int32_t trim);

// The text without any blank.
MIVOSR_API ko::xel::StringBase BlankEx(const ko::xel::StringBase& text);

// A to Z turned into a to z.
MIVOSR_API ko::xel::StringBase MakeLower(const ko::xel::StringBase& text);

// a to z turned into A to Z.
MIVOSR_API ko::xel::StringBase MakeUpper(const ko::xel::StringBase& text);

// Trim type 1 removes leading blanks, type 2 trailing blanks; any other type gives the empty
// text.
MIVOSR_API ko::xel::StringBase Trim(const ko::xel::StringBase& text, std::int32_t type);
