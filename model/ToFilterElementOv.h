// One element of a filter's element list and, after validation, one node of its parse tree:
// a leaf holding its own copy of a select criterion, or a connective. AND and OR nodes point to
// their operands, which are elements of the same list; the tree owns nothing. NOT, "(" and ")"
// leave the tree when it is parsed; a NOT inverts the negation flag of its term instead.
//
// Internal to the filter (its header is not installed); exported only so that the tests in the
// tree reach it.
#pragma once

#include "foundation/MemAlloc.h"
#include "foundation/MivosrApi.h"
#include "model/FilterCodesOv.h"
#include "values/ErrCodeOv.h"

#include <cstddef>
#include <cstdint>
#include <new>

class ToInstOv;
class ToSelectCriterionOv;

class MIVOSR_API ToFilterElementOv : public ko::xel::TaskAllocated {
public:
    // A connective: no negation, no criterion, no operands.
    explicit ToFilterElementOv(cFilterElementOv kind) noexcept;
    // A leaf with a deep copy of criterion; without memory for the whole copy the leaf holds
    // none (GetCriterion gives null).
    explicit ToFilterElementOv(const ToSelectCriterionOv& criterion) noexcept;
    // The same from a pointer; null gives a leaf without criterion.
    explicit ToFilterElementOv(const ToSelectCriterionOv* criterion) noexcept;
    ToFilterElementOv(const ToFilterElementOv&) = delete;
    ToFilterElementOv& operator=(const ToFilterElementOv&) = delete;
    ~ToFilterElementOv();

    cFilterElementOv GetKind() const noexcept { return kind_; }
    ToSelectCriterionOv* GetCriterion() const noexcept { return criterion_; }
    std::int32_t GetNegation() const noexcept { return negation_; }
    void SetNegation(std::int32_t negation) noexcept { negation_ = negation; }
    void InvertNegation() noexcept { negation_ = negation_ != 0 ? 0 : 1; }

    // Accepted by AND and OR only; false, changing nothing, for the other kinds.
    bool SetLeft(ToFilterElementOv* left) noexcept;
    bool SetRight(ToFilterElementOv* right) noexcept;
    ToFilterElementOv* GetLeft() const noexcept { return left_; }
    ToFilterElementOv* GetRight() const noexcept { return right_; }

    // 1 or 0 for the instance. A leaf evaluates its criterion; AND and OR evaluate the right
    // operand only when the left one does not decide. A node whose evaluation set the error gives
    // 0, negated or not.
    std::int32_t Evaluate(ToInstOv* instance, Orvel::cErrCodeOv& error) const;

private:
    std::int32_t negation_ = 0;
    cFilterElementOv kind_;
    ToSelectCriterionOv* criterion_ = nullptr; // owned
    ToFilterElementOv* left_ = nullptr;
    ToFilterElementOv* right_ = nullptr;
};
