// Whether one instance satisfies one select criterion, and the wildcard matching of its like
// operators. A criterion without operands of its own is a link of a chain made from a dotted
// name: it follows the references of its attribute and evaluates the next link on each
// referenced instance.
#pragma once

#include "foundation/MivosrApi.h"
#include "values/ErrCodeOv.h"

#include <cstdint>

class ToInstOv;
class ToSelectCriterionOv;

// 1 or 0; error receives 0 or the code that stopped the evaluation, and while it is set the
// result does not count. 151 for a null criterion, 35 for an attribute name the instance does
// not have, 20 for a chain through an attribute that is not a reference or operands of a type
// the rule cannot compare, 81 without memory, 157 for the operators 12 to 14 and unknown
// codes, 27 for an unknown enumeration item, or the code of reading or converting values. A
// null instance (a position of a reference chain without an instance) gives 0 without error.
MIVOSR_API std::int32_t EvaluateSelectCriterion(ToInstOv* instance,
                                                const ToSelectCriterionOv* criterion,
                                                Orvel::cErrCodeOv& error);

// 1 when the NUL-terminated text matches the NUL-terminated pattern code unit by code unit, else
// 0. In the pattern the any-run wildcard stands for any run of units (also none), the escape
// makes the next unit literal and the one-character wildcard stands for exactly one unit; where
// two of them are the same unit, it is taken in that order.
MIVOSR_API std::int32_t WildcardMatch(const char16_t* text, const char16_t* pattern,
                                      char16_t oneChar, char16_t anyRun, char16_t escape);
