// The codes a filter is made of: the operator of a select criterion and the kind of a filter
// element. Codes outside the named ranges are stored as given; evaluating or adding them reports
// 157.
#pragma once

#include <cstdint>

namespace Orvel {

// How a criterion compares the attribute's channel values with its operand values.
enum cFilterOperatorOv : std::int32_t {
    OP_EQUAL = 0,     // same count, equal at every position
    OP_NOT_EQUAL = 1, // negation of 0
    OP_LESS = 2,      // same count, each channel value less than the operand at its position
    OP_LESS_EQUAL = 3,
    OP_GREATER = 4,
    OP_GREATER_EQUAL = 5,
    OP_IN = 6,           // every channel value occurs among the operand values
    OP_NOT_IN = 7,       // negation of 6
    OP_CONTAINS = 8,     // every operand value occurs among the channel values
    OP_NOT_CONTAINS = 9, // negation of 8
    OP_LIKE = 10,        // same count, each channel text matches the operand pattern
    OP_NOT_LIKE = 11,    // negation of 10
    // 12 to 14 are not evaluated by the store; plugins may be asked whether they support them.
    OP_PLUGIN_12 = 12,
    OP_PLUGIN_13 = 13,
    OP_PLUGIN_14 = 14,
    OP_LIKE_REVERSED = 15, // like with the roles exchanged: the channel values are the patterns
};

} // namespace Orvel

// The kind of one element of a filter's element list.
enum cFilterElementOv : std::int32_t {
    FE_CRITERION = 0, // a select criterion, the leaf of the parse tree
    FE_AND = 1,
    FE_OR = 2,
    FE_NOT = 3,
    FE_OPEN = 4,  // "("
    FE_CLOSE = 5, // ")"
};
