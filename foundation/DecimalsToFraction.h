// The decimal reader's form for the time formatter (foundation/TextToDouble.cpp). Kept out of the
// installed headers.
#pragma once

// The value of the text "0." followed by the code units [first, last), read by the grammar of
// TextToDouble (a fraction of a second given as its decimals).
double DecimalsToFraction(const char16_t* first, const char16_t* last);
