/*
 * Holds a filter as a flat list of elements that it owns, with the positions of the criteria kept
 * beside it, and decides whether an instance passes. Elements are appended one by one while the
 * open parentheses are counted. Validation then checks each criterion against an entity and links
 * the same elements into a tree, which evaluation walks. The tree therefore lives only as long as
 * the list, and a copy has to build its own by validating again.
 */
#include "model/ToFilterOv.h"

#include "model/ToFilterElementOv.h"
#include "model/ToInstOv.h"
#include "model/ToSelectCriterionOv.h"

#include <new>

using Orvel::cErrCodeOv;

ToFilterOv::ToFilterOv() noexcept = default;

// The result of the validation is dropped: if it fails, the copy still has its elements but no
// entity, and Evaluate answers ERR_ENTITY until a later Validate succeeds. A source without an
// entity gives a copy that is not validated either.
ToFilterOv::ToFilterOv(const ToFilterOv* source) {
    if (source != nullptr && CopyFrom_(*source) == Orvel::ERR_OK && source->entity_ != nullptr)
        Validate(source->entity_);
}

ToFilterOv::ToFilterOv(const ToFilterOv& source) : ToFilterOv(&source) {}

ToFilterOv& ToFilterOv::operator=(const ToFilterOv& source) {
    if (this != &source && CopyFrom_(source) == Orvel::ERR_OK && source.entity_ != nullptr)
        Validate(source.entity_);
    return *this;
}

ToFilterOv::~ToFilterOv() {
    Reset();
}

void ToFilterOv::Reset() noexcept {
    // Nodes do not own their operands, so deleting along the list frees each element exactly once,
    // whatever the shape of the tree.
    for (ToFilterElementOv* element : Elements_())
        delete element;
    elements_.Clear();
    leaves_.Clear();
    entity_ = nullptr;
    tree_ = nullptr;
    criterionCount_ = 0;
    depth_ = 0;
    combined_ = false;
}

cErrCodeOv ToFilterOv::CopyFrom_(const ToFilterOv& source) noexcept {
    if (&source == this)
        return Orvel::ERR_OK;
    Reset();
    // Only kinds and criteria are copied. Negation flags and operand links stay behind, because
    // the links point into the source's list; Validate sets both anew.
    for (const ToFilterElementOv* from : source.Elements_()) {
        const bool leaf = from->GetKind() == FE_CRITERION;
        auto* element = leaf ? new (std::nothrow) ToFilterElementOv(*from->GetCriterion())
                             : new (std::nothrow) ToFilterElementOv(from->GetKind());
        // Append_ has already deleted the element when it fails, so only the elements appended
        // before it remain for Reset, and the target ends up empty rather than half copied.
        if (Append_(element, leaf) != Orvel::ERR_OK) {
            Reset();
            return Orvel::ERR_NO_MEMORY;
        }
    }
    criterionCount_ = source.criterionCount_;
    // An open parenthesis of the source stays open in the copy, so that its ")" is taken.
    depth_ = source.depth_;
    return Orvel::ERR_OK;
}

// Takes ownership of the element, deleting it on every failure. A leaf enters both lists or
// neither, and never without its criterion, which is why other methods use a leaf's criterion
// without a null check.
cErrCodeOv ToFilterOv::Append_(ToFilterElementOv* element, bool leaf) noexcept {
    if (element == nullptr)
        return Orvel::ERR_NO_MEMORY;
    if (leaf && element->GetCriterion() == nullptr) {
        delete element;
        return Orvel::ERR_NO_MEMORY;
    }
    try {
        elements_.PushBack(element);
    } catch (const std::bad_alloc&) {
        delete element;
        return Orvel::ERR_NO_MEMORY;
    }
    if (leaf) {
        try {
            leaves_.PushBack(elements_.Size() - 1);
        } catch (const std::bad_alloc&) {
            elements_.PopBack();
            delete element;
            return Orvel::ERR_NO_MEMORY;
        }
    }
    return Orvel::ERR_OK;
}

cErrCodeOv ToFilterOv::AddFilterElement(cFilterElementOv kind) {
    if (kind == FE_CRITERION)
        return Orvel::ERR_NO_CRITERION;
    // The range test relies on FE_CRITERION being the lowest kind and FE_CLOSE the highest.
    if (kind < FE_CRITERION || kind > FE_CLOSE)
        return Orvel::ERR_FILTER_ELEMENT;
    if (kind == FE_CLOSE && depth_ <= 0)
        return Orvel::ERR_CLOSING_PARENTHESIS;
    const cErrCodeOv code = Append_(new (std::nothrow) ToFilterElementOv(kind), false);
    // The depth moves only once the element is in the list, so a failed append leaves the count
    // matching the parentheses stored.
    if (code == Orvel::ERR_OK && kind == FE_OPEN)
        ++depth_;
    else if (code == Orvel::ERR_OK && kind == FE_CLOSE)
        --depth_;
    return code;
}

cErrCodeOv ToFilterOv::AddFilterElement(const ToSelectCriterionOv* criterion) {
    if (criterion == nullptr)
        return Orvel::ERR_NO_CRITERION;
    const cErrCodeOv code = Append_(new (std::nothrow) ToFilterElementOv(*criterion), true);
    if (code == Orvel::ERR_OK)
        ++criterionCount_;
    return code;
}

cErrCodeOv ToFilterOv::Validate(ToEntityOv* entity) {
    if (entity == nullptr)
        return Orvel::ERR_ENTITY;
    // This check comes before anything is changed, so an earlier tree stays usable while a
    // parenthesis is open.
    if (depth_ != 0)
        return Orvel::ERR_OPEN_PARENTHESIS;
    combined_ = false;
    for (const std::uint32_t* position = leaves_.Begin(); position != leaves_.End(); ++position) {
        ToSelectCriterionOv* criterion = (*elements_.At(*position))->GetCriterion();
        criterion->ForgetChannelIndex_();
        cErrCodeOv code = criterion->Separate();
        try {
            if (code == Orvel::ERR_OK)
                code = criterion->Validate(entity);
        } catch (const std::bad_alloc&) {
            code = Orvel::ERR_NO_MEMORY;
        }
        if (code != Orvel::ERR_OK)
            return code;
        if (criterion->IsCombined())
            combined_ = true;
    }
    // Each NOT negates its term once however often the filter is validated.
    for (ToFilterElementOv* element : Elements_())
        element->SetNegation(0);
    std::int32_t position = 0;
    cErrCodeOv error = Orvel::ERR_OK;
    ToFilterElementOv* tree = ParseFilterExpression(position, error);
    // The parser stops at the first element that cannot continue the expression. For two criteria
    // in a row it returns with position 1 of 2, which is an error here. An empty list already
    // fails inside the parser.
    if (error == Orvel::ERR_OK && position < CountFilterElements())
        error = Orvel::ERR_FILTER_SYNTAX;
    if (error != Orvel::ERR_OK) {
        // The flags of an earlier tree are gone: nothing of it may be evaluated any more.
        entity_ = nullptr;
        tree_ = nullptr;
        return error;
    }
    tree_ = tree;
    entity_ = entity;
    return Orvel::ERR_OK;
}

ToFilterElementOv* ToFilterOv::ParseFilterExpression(std::int32_t& position, cErrCodeOv& error) {
    return Parse_(position, error, true);
}

ToFilterElementOv* ToFilterOv::ParseFilterTerm(std::int32_t& position, cErrCodeOv& error) {
    return Parse_(position, error, false);
}

// Links the list's own elements into a tree, starting at position and leaving it behind the last
// element used. There is no precedence between AND and OR: "a AND b OR c" becomes a AND (b OR c).
// Negation flags are inverted, not set, so they must be zero beforehand, as Validate ensures.
ToFilterElementOv* ToFilterOv::Parse_(std::int32_t& position, cErrCodeOv& error,
                                      bool wholeExpression) {
    // An expression being built: its tree so far, the last connective on its right spine (whose
    // right operand the next term becomes), and the NOTs in front of the "(" that opened it.
    struct Expression {
        ToFilterElementOv* root;
        ToFilterElementOv* lastConnective;
        std::int32_t negations;
    };
    error = Orvel::ERR_OK;
    const std::int32_t end = CountFilterElements();
    // Enclosing expressions wait here instead of in recursive calls, so deep nesting takes memory
    // from the vector, not the call stack.
    ko::xel::Vector<Expression> open;
    Expression current{nullptr, nullptr, 0};
    try {
        for (;;) {
            // A term: any NOTs, then a criterion, or "(" opening an inner expression.
            std::int32_t negations = 0;
            ToFilterElementOv* term = nullptr;
            while (term == nullptr) {
                if (position < 0 || position >= end) {
                    error = Orvel::ERR_FILTER_SYNTAX;
                    return nullptr;
                }
                ToFilterElementOv* element = *elements_.At(static_cast<std::uint32_t>(position++));
                if (element->GetKind() == FE_NOT) {
                    ++negations;
                } else if (element->GetKind() == FE_OPEN) {
                    // The NOTs read so far belong to the whole parenthesis, so they are put aside
                    // with the outer expression and counting restarts inside.
                    open.PushBack({current.root, current.lastConnective, negations});
                    current = {nullptr, nullptr, 0};
                    negations = 0;
                } else if (element->GetKind() == FE_CRITERION) {
                    term = element;
                } else {
                    error = Orvel::ERR_FILTER_SYNTAX;
                    return nullptr;
                }
            }
            // The term joins its expression; a ")" behind it closes the expression, which is
            // then the term of the one around it.
            for (;;) {
                // Pairs of NOTs cancel out. Inverting also combines with a flag set further in:
                // for "NOT ( NOT a )" the leaf a is flipped twice and ends at 0.
                if (negations % 2 != 0)
                    term->InvertNegation();
                if (current.root == nullptr)
                    current.root = term;
                else
                    current.lastConnective->SetRight(term);
                // When a single term is wanted, it ends here, before any connective behind it is
                // consumed.
                if (open.IsEmpty() && !wholeExpression)
                    return current.root;
                ToFilterElementOv* next = position >= 0 && position < end
                                              ? *elements_.At(static_cast<std::uint32_t>(position))
                                              : nullptr;
                if (next != nullptr && (next->GetKind() == FE_AND || next->GetKind() == FE_OR)) {
                    ++position;
                    if (current.lastConnective == nullptr) {
                        next->SetLeft(current.root);
                        current.root = next;
                    } else {
                        // The new connective takes over the last right operand and moves into its
                        // place. In "a AND b OR c", OR gets b on its left and becomes the right
                        // operand of AND; c then goes to the right of OR.
                        next->SetLeft(current.lastConnective->GetRight());
                        current.lastConnective->SetRight(next);
                    }
                    // Drops an operand left from an earlier parse; the next term fills the place.
                    next->SetRight(nullptr);
                    current.lastConnective = next;
                    break;
                }
                if (open.IsEmpty())
                    return current.root;
                if (next == nullptr || next->GetKind() != FE_CLOSE) {
                    error = Orvel::ERR_FILTER_SYNTAX;
                    return nullptr;
                }
                ++position;
                // The closed expression becomes a term of the outer one, and the loop runs again
                // with the NOTs that stood before its "(".
                term = current.root;
                const Expression outer = *open.At(open.Size() - 1);
                open.PopBack();
                negations = outer.negations;
                current = {outer.root, outer.lastConnective, 0};
            }
        }
    } catch (const std::bad_alloc&) {
        error = Orvel::ERR_NO_MEMORY;
        return nullptr;
    }
}

// The index counts from 1 over all elements. The criterion is null for anything but a leaf, and
// still belongs to the filter. Out of range, both outputs keep their values.
cErrCodeOv ToFilterOv::GetFilterElement(std::int32_t index, cFilterElementOv& kind,
                                        ToSelectCriterionOv*& criterion) const {
    if (index < 1 || index > CountFilterElements())
        return Orvel::ERR_RANGE;
    const ToFilterElementOv* element = *elements_.At(static_cast<std::uint32_t>(index - 1));
    kind = element->GetKind();
    criterion = element->GetCriterion();
    return Orvel::ERR_OK;
}

// Counts criteria only, from 1. For "NOT ( a AND b )" leaves_ holds 2 and 4, so n = 2 gives b.
cErrCodeOv ToFilterOv::GetSelectCriterion(std::int32_t n, ToSelectCriterionOv*& criterion) const {
    criterion = nullptr;
    if (n < 1 || n > criterionCount_ || static_cast<std::uint32_t>(n) > leaves_.Size())
        return Orvel::ERR_RANGE;
    criterion = (*elements_.At(*leaves_.At(static_cast<std::uint32_t>(n - 1))))->GetCriterion();
    return Orvel::ERR_OK;
}

std::int32_t ToFilterOv::Evaluate(ToInstOv* instance, cErrCodeOv& error) const {
    error = Orvel::ERR_OK;
    if (instance == nullptr) {
        error = Orvel::ERR_NULL_OBJECT;
        return 0;
    }
    // The instance must have the very entity the filter was validated for, compared by pointer.
    // The 0 returned on errors equals that of an instance that does not pass, so callers need to
    // look at error.
    if (entity_ == nullptr || tree_ == nullptr || instance->GetMyEntity() != entity_) {
        error = Orvel::ERR_ENTITY;
        return 0;
    }
    return tree_->Evaluate(instance, error);
}
