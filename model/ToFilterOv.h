// A filter of one entity's instances: a flat list of elements (select criteria and the
// connectives AND, OR, NOT, "(" and ")") in the order they were added. Validating it against an
// entity checks every criterion's attribute name, splits dotted names into chains and parses the
// list into a tree; AND and OR have one precedence and group to the right. A validated filter
// evaluates an instance of exactly its entity to 1 or 0.
#pragma once

#include "foundation/MemAlloc.h"
#include "foundation/MivosrApi.h"
#include "foundation/Vector.h"
#include "model/FilterCodesOv.h"
#include "values/ErrCodeOv.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

class ToEntityOv;
class ToFilterElementOv;
class ToInstOv;
class ToSelectCriterionOv;

class MIVOSR_API ToFilterOv : public ko::xel::TaskAllocated {
public:
    ToFilterOv() noexcept;
    // Copies of the source's elements, validated against the source's entity when the source is
    // validated; without memory the filter is left empty. A null source gives an empty filter.
    explicit ToFilterOv(const ToFilterOv* source);
    ToFilterOv(const ToFilterOv& source);
    ToFilterOv& operator=(const ToFilterOv& source);
    ~ToFilterOv();

    // Destroys every element and forgets the entity, the tree, the counts and the flags.
    void Reset() noexcept;
    // Appends a connective: 151 for kind 0, 157 for kinds outside 0 to 5, 154 for a ")" without
    // an open "(", 81 without memory; the list and the parenthesis depth change only on 0.
    Orvel::cErrCodeOv AddFilterElement(cFilterElementOv kind);
    // Appends a leaf with a deep copy of the criterion: 151 for null, 81 without memory.
    Orvel::cErrCodeOv AddFilterElement(const ToSelectCriterionOv* criterion);

    // Checks the criteria against entity and parses the list: 31 for a null entity, 155 while
    // parentheses are open, the first criterion's error (35, 23, 81), 156 for a syntax error or
    // elements left after the expression. A failure in the parse leaves the filter unvalidated;
    // an earlier one keeps the previous validation.
    Orvel::cErrCodeOv Validate(ToEntityOv* entity);
    // 1 when the filter has an entity.
    std::int32_t IsValidated() const noexcept { return entity_ != nullptr ? 1 : 0; }
    ToEntityOv* GetMyEntity() const noexcept { return entity_; }
    std::int32_t CountFilterElements() const noexcept {
        return static_cast<std::int32_t>(elements_.Size());
    }
    std::int32_t CountSelectCriterions() const noexcept { return criterionCount_; }
    // Element index (from 1): its kind and, for a leaf, the filter's own criterion (null for the
    // others); 14 outside 1 to the element count.
    Orvel::cErrCodeOv GetFilterElement(std::int32_t index, cFilterElementOv& kind,
                                       ToSelectCriterionOv*& criterion) const;
    // The criterion of the n-th leaf (from 1) in list order; 14, with null, outside 1 to the
    // criterion count.
    Orvel::cErrCodeOv GetSelectCriterion(std::int32_t n, ToSelectCriterionOv*& criterion) const;
    // 1 or 0 for the instance, with error 0 or what stopped the evaluation: 34 for null, 31 when
    // the filter is not validated or the instance is not of exactly the filter's entity.
    std::int32_t Evaluate(ToInstOv* instance, Orvel::cErrCodeOv& error) const;
    // True when a validated criterion runs through reference attributes.
    bool IsCombined() const noexcept { return combined_; }

    // Copies the source's elements and parenthesis depth in place of this filter's, without
    // validating; 81, leaving the filter empty, when memory runs out.
    Orvel::cErrCodeOv CopyFrom_(const ToFilterOv& source) noexcept;

protected:
    // The parser over the element list from position, which it advances. Each gives the root of
    // the tree it built, or null with the error (156).
    //   expression := term [ (AND | OR) expression ]
    //   term := criterion | NOT term | "(" expression ")"
    ToFilterElementOv* ParseFilterExpression(std::int32_t& position, Orvel::cErrCodeOv& error);
    ToFilterElementOv* ParseFilterTerm(std::int32_t& position, Orvel::cErrCodeOv& error);

private:
    std::span<ToFilterElementOv* const> Elements_() const noexcept {
        return {elements_.Begin(), elements_.Size()};
    }
    // The one parser behind both: one term, or a whole expression. It keeps the open
    // parentheses on a list of its own, so nesting depth costs no stack.
    ToFilterElementOv* Parse_(std::int32_t& position, Orvel::cErrCodeOv& error,
                              bool wholeExpression);
    // Appends an element made for the list; 81 (the element destroyed) when the list cannot
    // grow.
    Orvel::cErrCodeOv Append_(ToFilterElementOv* element, bool leaf) noexcept;

    ToEntityOv* entity_ = nullptr;
    ToFilterElementOv* tree_ = nullptr;
    std::int32_t criterionCount_ = 0;
    std::int32_t depth_ = 0;
    bool combined_ = false;
    ko::xel::Vector<ToFilterElementOv*> elements_; // owned
    // Positions of the leaves in the element list, so the n-th criterion needs no search.
    ko::xel::Vector<std::uint32_t> leaves_;
};
