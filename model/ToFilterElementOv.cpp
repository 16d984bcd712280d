#include "model/ToFilterElementOv.h"

#include "foundation/Vector.h"
#include "model/EvaluateSelectCriterion.h"
#include "model/ToSelectCriterionOv.h"

#include <new>

using Orvel::cErrCodeOv;

ToFilterElementOv::ToFilterElementOv(cFilterElementOv kind) noexcept : kind_(kind) {}

ToFilterElementOv::ToFilterElementOv(const ToSelectCriterionOv& criterion) noexcept
    : ToFilterElementOv(&criterion) {}

ToFilterElementOv::ToFilterElementOv(const ToSelectCriterionOv* criterion) noexcept
    : kind_(FE_CRITERION),
      criterion_(criterion != nullptr ? ToSelectCriterionOv::NewLink_() : nullptr) {
    if (criterion_ != nullptr && !criterion_->Copy_(*criterion)) {
        delete criterion_;
        criterion_ = nullptr;
    }
}

ToFilterElementOv::~ToFilterElementOv() {
    delete criterion_;
}

bool ToFilterElementOv::SetLeft(ToFilterElementOv* left) noexcept {
    if (kind_ != FE_AND && kind_ != FE_OR)
        return false;
    left_ = left;
    return true;
}

bool ToFilterElementOv::SetRight(ToFilterElementOv* right) noexcept {
    if (kind_ != FE_AND && kind_ != FE_OR)
        return false;
    right_ = right;
    return true;
}

namespace {

// A node being evaluated: its left operand is pending or done, and the negations of the nodes
// whose place it took as their right operand are still to be applied to its result.
struct PendingNode {
    const ToFilterElementOv* node;
    std::int32_t negations;
    bool leftDone;
};

// The nodes still open on the way from the root, in a buffer on the stack while the tree is
// shallow; only a left-nested tree deeper than the buffer takes memory.
class PendingNodes {
public:
    bool Push(const PendingNode& pending) {
        if (size_ < kInline) {
            inline_[size_++] = pending;
            return true;
        }
        try {
            deeper_.PushBack(pending);
        } catch (const std::bad_alloc&) {
            return false;
        }
        ++size_;
        return true;
    }
    PendingNode& Top() noexcept {
        return size_ <= kInline ? inline_[size_ - 1] : *deeper_.At(size_ - kInline - 1);
    }
    void Pop() noexcept {
        if (size_ > kInline)
            deeper_.PopBack();
        --size_;
    }
    bool IsEmpty() const noexcept { return size_ == 0; }

private:
    static constexpr std::uint32_t kInline = 32;
    PendingNode inline_[kInline];
    std::uint32_t size_ = 0;
    ko::xel::Vector<PendingNode> deeper_;
};

} // namespace

std::int32_t ToFilterElementOv::Evaluate(ToInstOv* instance, cErrCodeOv& error) const {
    // The tree groups to the right, so a long chain of connectives is a long right spine: a
    // right operand takes its node's place instead of nesting, and only left operands nest.
    error = Orvel::ERR_OK;
    PendingNodes pending;
    pending.Push({this, 0, false});
    std::int32_t result = 0;
    while (!pending.IsEmpty()) {
        PendingNode& top = pending.Top();
        const ToFilterElementOv* node = top.node;
        if (node == nullptr) {
            error = Orvel::ERR_NO_CRITERION;
        } else if (node->kind_ != FE_AND && node->kind_ != FE_OR) {
            result = EvaluateSelectCriterion(instance, node->criterion_, error);
        } else if (!top.leftDone) {
            top.leftDone = true;
            if (!pending.Push({node->left_, 0, false})) {
                error = Orvel::ERR_NO_MEMORY;
                return 0;
            }
            continue;
        } else if (error == Orvel::ERR_OK && (node->kind_ == FE_AND) == (result != 0)) {
            top.negations ^= node->negation_;
            top.node = node->right_;
            top.leftDone = false;
            continue;
        }
        const std::int32_t negation = node != nullptr ? node->negation_ : 0;
        result = error != Orvel::ERR_OK ? 0 : ((result != 0 ? 1 : 0) ^ negation ^ top.negations);
        pending.Pop();
    }
    return result;
}
