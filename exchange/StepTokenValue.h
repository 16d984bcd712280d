// The value a token of the STEP and EXPRESS scanner hands to the parser. The parser's stacks
// copy it freely and own nothing: it must stay trivially copyable, so texts are slices of the
// read's text arena (StepTextArena), which outlives every value that points into it.
#pragma once

#include <cstdint>
#include <type_traits>

namespace Orvel {

struct StepTokenValue {
    // Identifiers, keywords, strings and enumerations: the decoded text (not terminated).
    const char16_t* text;
    std::uint32_t length;
    // Integers, instance names and logicals: the absolute value and its sign; tooLarge when the
    // digits do not fit into 64 bits.
    bool negative;
    bool tooLarge;
    std::uint64_t magnitude;
    // Reals: the value; outOfRange when the text overflows a double (underflow gives +-0).
    bool outOfRange;
    double real;
};

static_assert(std::is_trivially_copyable_v<StepTokenValue>);

} // namespace Orvel
