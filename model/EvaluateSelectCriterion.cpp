#include "model/EvaluateSelectCriterion.h"

#include "foundation/StringBase.h"
#include "model/ToAttributeOv.h"
#include "model/ToEntityOv.h"
#include "model/ToInstOv.h"
#include "model/ToSelectCriterionOv.h"
#include "model/ToStructureOv.h"
#include "values/GibWertLaenge.h"
#include "values/IEnumOv.h"
#include "values/OvNew.h"
#include "values/StringUtilities.h"
#include "values/ToGenValsOv.h"
#include "values/ValElementType.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

using ko::xel::StringBase;
using Orvel::cErrCodeOv;
using Orvel::cFilterOperatorOv;
using Orvel::cValTypOv;

std::int32_t WildcardMatch(const char16_t* text, const char16_t* pattern, char16_t oneChar,
                           char16_t anyRun, char16_t escape) {
    // The walk keeps only the last any-run wildcard as its backtrack point: each other pattern
    // unit matches exactly one text unit, so a later any-run can take over every split an
    // earlier one could try, and no text position is tried twice for the same wildcard.
    const char16_t* afterAny = nullptr; // the pattern behind the last any-run wildcard
    const char16_t* anyFrom = nullptr;  // where the text after it was last tried
    for (;;) {
        if (*text != 0 && *pattern != 0) {
            if (*pattern == anyRun) {
                if (pattern[1] == 0)
                    return 1;
                afterAny = ++pattern;
                anyFrom = text;
                continue;
            }
            if (*pattern == escape) {
                if (pattern[1] != 0 && pattern[1] == *text) {
                    ++text;
                    pattern += 2;
                    continue;
                }
            } else if (*pattern == oneChar || *pattern == *text) {
                ++text;
                ++pattern;
                continue;
            }
        } else if (*text == 0) {
            const char16_t* rest = pattern;
            while (*rest == anyRun)
                ++rest;
            if (*rest == 0)
                return 1;
        }
        // A mismatch: the last any-run wildcard takes one text unit more, as long as one remains.
        if (afterAny == nullptr || *++anyFrom == 0)
            return 0;
        text = anyFrom;
        pattern = afterAny;
    }
}

namespace {

// References of a chain are read this many at a time.
constexpr std::int32_t kChainBatch = 100;
// Number buffers up to this size stay on the stack.
constexpr std::size_t kStackBytes = 256;
// Membership of fewer pairs than this is tested pair by pair; larger sides are sorted.
constexpr std::int64_t kPairwiseMembership = 256;
// Item values of up to this many enumeration names stay on the stack.
constexpr std::int32_t kFewItems = 32;

// Values of one type for one evaluation: few plain numbers on the stack, anything else from
// OvNew, released on every path.
class ValueBuffer {
public:
    ValueBuffer() = default;
    ValueBuffer(const ValueBuffer&) = delete;
    ValueBuffer& operator=(const ValueBuffer&) = delete;
    ~ValueBuffer() {
        if (heap_)
            OvDelete(type_, data_);
    }
    // False for a type without elements or without memory.
    bool Allocate(cValTypOv type, std::int32_t n) {
        const std::int32_t size = Orvel::GibWertLaenge(type);
        if (size <= 0 || n < 0)
            return false;
        type_ = type;
        if (type != Orvel::TYP_TIME && type != Orvel::TYP_STRING &&
            static_cast<std::size_t>(n) * static_cast<std::size_t>(size) <= kStackBytes) {
            data_ = small_;
            return true;
        }
        try {
            data_ = OvNew(static_cast<std::uint32_t>(type), static_cast<std::uint32_t>(n));
        } catch (const std::bad_alloc&) {
            data_ = nullptr;
        }
        heap_ = data_ != nullptr;
        return heap_;
    }
    void* Data() const noexcept { return data_; }

private:
    alignas(8) unsigned char small_[kStackBytes];
    void* data_ = nullptr;
    cValTypOv type_ = Orvel::TYP_NONE;
    bool heap_ = false;
};

// What the rules of one criterion on one instance need.
struct Evaluation {
    ToInstOv* instance;
    std::int32_t index;
    const ToSelectCriterionOv& criterion;
    Orvel::IEnumOv* enumeration; // of the attribute, null without
    cErrCodeOv& error;

    bool CaseBlind() const { return enumeration != nullptr || criterion.GetCaseSensitivity() == 0; }
    // Texts compared by the criterion's case rule; the item names of an enumeration always
    // without regard to case.
    int CompareTexts(const StringBase& a, const StringBase& b) const {
        return CaseBlind() ? a.CompareNoCase(b) : a.Compare(b);
    }
    // The item value of an enumeration name; an unknown name sets the error.
    bool ItemValue(const StringBase& name, std::int32_t& value) const {
        try {
            value = enumeration->GetEnumValue(name);
            return true;
        } catch (const cErrCodeOv& code) {
            error = code;
            return false;
        }
    }
    // The channel's n values read in type, into buffer.
    bool ReadChannel(ValueBuffer& buffer, cValTypOv type, std::int32_t n) const {
        if (!buffer.Allocate(type, n)) {
            error = Orvel::ERR_NO_MEMORY;
            return false;
        }
        if (n > 0) {
            const cErrCodeOv code = instance->GetVal(index, 1, n, buffer.Data(), type);
            if (code != Orvel::ERR_OK) {
                error = code;
                return false;
            }
        }
        return true;
    }
};

template <class T> constexpr bool kRawComparable = std::is_arithmetic_v<T> || std::is_pointer_v<T>;

// Equality rule: every position equal; numbers and references bit for bit.
std::int32_t Equality(const Evaluation& e, cValTypOv type, const void* channel,
                      const void* operands, std::int32_t n) {
    return Orvel::VisitValType<ToInstOv*>(
        type,
        [&]<class T>(std::type_identity<T>) -> std::int32_t {
            const T* a = static_cast<const T*>(channel);
            const T* b = static_cast<const T*>(operands);
            if constexpr (kRawComparable<T>) {
                if (n == 0)
                    return 1;
                return std::memcmp(a, b, sizeof(T) * static_cast<std::size_t>(n)) == 0 ? 1 : 0;
            } else if constexpr (std::is_same_v<T, StringBase>) {
                for (std::int32_t i = 0; i < n; ++i)
                    if (e.CompareTexts(a[i], b[i]) != 0)
                        return 0;
                return 1;
            } else {
                return std::equal(a, a + n, b) ? 1 : 0;
            }
        },
        [&]() -> std::int32_t {
            e.error = Orvel::ERR_TYPE_NOT_ALLOWED;
            return 0;
        });
}

template <class T> bool Relation(cFilterOperatorOv op, const T& a, const T& b) {
    switch (op) {
    case Orvel::OP_LESS:
        return a < b;
    case Orvel::OP_LESS_EQUAL:
        return a <= b;
    case Orvel::OP_GREATER:
        return a > b;
    default:
        return a >= b;
    }
}

// Ordering rule: the relation holds at every position, channel value on the left.
std::int32_t Ordering(const Evaluation& e, cFilterOperatorOv op, cValTypOv type,
                      const void* channel, const void* operands, std::int32_t n) {
    return Orvel::VisitValType<ToInstOv*>(
        type,
        [&]<class T>(std::type_identity<T>) -> std::int32_t {
            const T* a = static_cast<const T*>(channel);
            const T* b = static_cast<const T*>(operands);
            if constexpr (std::is_pointer_v<T>) {
                e.error = Orvel::ERR_TYPE_NOT_ALLOWED;
                return 0;
            } else if constexpr (std::is_same_v<T, StringBase>) {
                for (std::int32_t i = 0; i < n; ++i) {
                    if (e.enumeration != nullptr) {
                        std::int32_t left = 0;
                        std::int32_t right = 0;
                        // An unknown name leaves its error; the walk goes on without it.
                        if (!e.ItemValue(a[i], left) || !e.ItemValue(b[i], right))
                            continue;
                        if (!Relation(op, left, right))
                            return 0;
                    } else if (!Relation(op, e.CompareTexts(a[i], b[i]), 0)) {
                        return 0;
                    }
                }
                return 1;
            } else {
                for (std::int32_t i = 0; i < n; ++i)
                    if (!Relation(op, a[i], b[i]))
                        return 0;
                return 1;
            }
        },
        [&]() -> std::int32_t {
            e.error = Orvel::ERR_TYPE_NOT_ALLOWED;
            return 0;
        });
}

// 1 when every needle is equal to one of the hay, stopping at the first that is not. needleAt(i)
// gives needle i, or null with the error set when it cannot be had. Few pairs are compared pair
// by pair; otherwise the hay is sorted once (values equal to nothing, NaN, left out) and each
// needle is looked up.
template <class T, class NeedleAt, class Less, class Equal>
std::int32_t AllOccur(NeedleAt needleAt, std::int32_t needleCount, const T* hay,
                      std::int32_t hayCount, Less less, Equal equal, cErrCodeOv& error) {
    const bool pairwise = static_cast<std::int64_t>(needleCount) * hayCount <= kPairwiseMembership;
    std::vector<const T*> sorted;
    const auto byValue = [&](const T* x, const T* y) { return less(*x, *y); };
    if (!pairwise) {
        try {
            sorted.reserve(static_cast<std::size_t>(hayCount));
        } catch (const std::bad_alloc&) {
            error = Orvel::ERR_NO_MEMORY;
            return 0;
        }
        for (std::int32_t i = 0; i < hayCount; ++i)
            if (equal(hay[i], hay[i]))
                sorted.push_back(hay + i);
        std::sort(sorted.begin(), sorted.end(), byValue);
    }
    for (std::int32_t i = 0; i < needleCount; ++i) {
        const T* needle = needleAt(i);
        if (needle == nullptr)
            return 0;
        bool found = false;
        if (pairwise) {
            found = std::any_of(hay, hay + hayCount, [&](const T& x) { return equal(*needle, x); });
        } else {
            const auto at = std::lower_bound(sorted.begin(), sorted.end(), needle, byValue);
            found = at != sorted.end() && equal(*needle, **at);
        }
        if (!found)
            return 0;
    }
    return 1;
}

// Membership rule: operators 6 and 7 look for every channel value among the operands, 8 and 9
// for every operand among the channel values.
std::int32_t Membership(const Evaluation& e, cFilterOperatorOv op, cValTypOv type,
                        const void* channel, std::int32_t n, const void* operands, std::int32_t m) {
    const bool channelCovered = op == Orvel::OP_IN || op == Orvel::OP_NOT_IN;
    const void* needles = channelCovered ? channel : operands;
    const void* hay = channelCovered ? operands : channel;
    const std::int32_t needleCount = channelCovered ? n : m;
    const std::int32_t hayCount = channelCovered ? m : n;
    if (needleCount == 0)
        return 1;
    return Orvel::VisitValType<ToInstOv*>(
        type,
        [&]<class T>(std::type_identity<T>) -> std::int32_t {
            const T* a = static_cast<const T*>(needles);
            const T* b = static_cast<const T*>(hay);
            const auto own = [a](std::int32_t i) { return a + i; };
            if constexpr (std::is_same_v<T, StringBase>) {
                if (e.enumeration == nullptr)
                    return AllOccur(
                        own, needleCount, b, hayCount,
                        [&](const T& x, const T& y) { return e.CompareTexts(x, y) < 0; },
                        [&](const T& x, const T& y) { return e.CompareTexts(x, y) == 0; }, e.error);
                // Item values: the searched side all first, then each name looked for in turn.
                std::int32_t fewValues[kFewItems];
                std::vector<std::int32_t> manyValues;
                std::int32_t* hayValues = fewValues;
                if (hayCount > kFewItems) {
                    try {
                        manyValues.resize(static_cast<std::size_t>(hayCount));
                    } catch (const std::bad_alloc&) {
                        e.error = Orvel::ERR_NO_MEMORY;
                        return 0;
                    }
                    hayValues = manyValues.data();
                }
                for (std::int32_t i = 0; i < hayCount; ++i)
                    if (!e.ItemValue(b[i], hayValues[i]))
                        return 0;
                std::int32_t needleValue = 0;
                const auto itemValue = [&](std::int32_t i) -> const std::int32_t* {
                    return e.ItemValue(a[i], needleValue) ? &needleValue : nullptr;
                };
                return AllOccur(itemValue, needleCount, hayValues, hayCount,
                                std::less<std::int32_t>(), std::equal_to<std::int32_t>(), e.error);
            } else {
                return AllOccur(own, needleCount, b, hayCount, std::less<T>(), std::equal_to<T>(),
                                e.error);
            }
        },
        [&]() -> std::int32_t {
            e.error = Orvel::ERR_TYPE_NOT_ALLOWED;
            return 0;
        });
}

// Pattern rule: the channel as texts matched position by position against the operands as
// patterns (operator 15: the other way round).
std::int32_t Pattern(const Evaluation& e, cFilterOperatorOv op, const Orvel::ToGenValsOv& operands,
                     std::int32_t n) {
    ValueBuffer channel;
    if (!e.ReadChannel(channel, Orvel::TYP_STRING, n))
        return 0;
    const auto* texts = static_cast<const StringBase*>(channel.Data());
    const auto* patterns = static_cast<const StringBase*>(operands.GetData());
    ValueBuffer converted;
    if (operands.GetType() != Orvel::TYP_STRING) {
        // Enumeration values become item names, numbers texts in the store's formats.
        if (!converted.Allocate(Orvel::TYP_STRING, n)) {
            e.error = Orvel::ERR_NO_MEMORY;
            return 0;
        }
        const cErrCodeOv code = e.instance->GetDastru()->ConvertValType(
            converted.Data(), Orvel::TYP_STRING, operands.GetData(), operands.GetType(), n,
            e.instance->GetMyEntity(), e.index);
        if (code != Orvel::ERR_OK) {
            e.error = code;
            return 0;
        }
        patterns = static_cast<const StringBase*>(converted.Data());
    }
    char16_t oneChar = 0;
    char16_t anyRun = 0;
    char16_t escape = 0;
    e.criterion.GetWildcards(oneChar, anyRun, escape);
    for (std::int32_t i = 0; i < n; ++i) {
        if (e.enumeration != nullptr) {
            if (texts[i].CompareNoCase(patterns[i]) != 0)
                return 0;
            continue;
        }
        const bool lower = e.criterion.GetCaseSensitivity() == 0;
        const StringBase text = lower ? MakeLower(texts[i]) : texts[i];
        const StringBase pattern = lower ? MakeLower(patterns[i]) : patterns[i];
        const bool matched =
            op == Orvel::OP_LIKE_REVERSED
                ? WildcardMatch(pattern.CStr(), text.CStr(), oneChar, anyRun, escape) != 0
                : WildcardMatch(text.CStr(), pattern.CStr(), oneChar, anyRun, escape) != 0;
        if (!matched)
            return 0;
    }
    return 1;
}

// The operator's rule on the criterion's own operands.
std::int32_t ApplyRule(const Evaluation& e, const Orvel::ToGenValsOv& operands) {
    const cFilterOperatorOv op = e.criterion.GetOperator();
    const cValTypOv type = operands.GetType();
    const std::int32_t n = e.instance->CountValues(e.index);
    const std::int32_t m = operands.GetData() != nullptr || Orvel::GibWertLaenge(type) <= 0
                               ? std::max(operands.GetCount(), 0)
                               : 0;
    switch (op) {
    case Orvel::OP_EQUAL:
    case Orvel::OP_NOT_EQUAL:
    case Orvel::OP_LESS:
    case Orvel::OP_LESS_EQUAL:
    case Orvel::OP_GREATER:
    case Orvel::OP_GREATER_EQUAL: {
        if (n != m)
            return 0;
        ValueBuffer channel;
        if (!e.ReadChannel(channel, type, n))
            return 0;
        return op <= Orvel::OP_NOT_EQUAL
                   ? Equality(e, type, channel.Data(), operands.GetData(), n)
                   : Ordering(e, op, type, channel.Data(), operands.GetData(), n);
    }
    case Orvel::OP_IN:
    case Orvel::OP_NOT_IN:
    case Orvel::OP_CONTAINS:
    case Orvel::OP_NOT_CONTAINS: {
        ValueBuffer channel;
        if (!e.ReadChannel(channel, type, n))
            return 0;
        return Membership(e, op, type, channel.Data(), n, operands.GetData(), m);
    }
    case Orvel::OP_LIKE:
    case Orvel::OP_NOT_LIKE:
    case Orvel::OP_LIKE_REVERSED:
        return n != m ? 0 : Pattern(e, op, operands, n);
    default:
        e.error = Orvel::ERR_FILTER_ELEMENT;
        return 0;
    }
}

bool IsNegation(cFilterOperatorOv op) {
    return op == Orvel::OP_NOT_EQUAL || op == Orvel::OP_NOT_IN || op == Orvel::OP_NOT_CONTAINS ||
           op == Orvel::OP_NOT_LIKE;
}

// The steps of one link on one instance that the link decides itself: 1 or 0 from its rule, or,
// for a link without operands of its own, the attribute whose references are to be followed in
// follow (0: none).
std::int32_t StartLink(ToInstOv* instance, const ToSelectCriterionOv* link, cErrCodeOv& error,
                       std::int32_t& follow) {
    error = Orvel::ERR_OK;
    follow = 0;
    if (link == nullptr) {
        error = Orvel::ERR_NO_CRITERION;
        return 0;
    }
    // A reference position without an instance satisfies nothing; it is no error.
    if (instance == nullptr)
        return 0;
    const std::int32_t index = link->ChannelIndex_(instance);
    if (index == 0) {
        error = Orvel::ERR_ATTR_NOT_FOUND;
        return 0;
    }
    const Orvel::ToGenValsOv* operands = link->GetOperandValueCurr();
    if (operands == nullptr) {
        if (instance->GetValueTypeE(index) != Orvel::TYP_REF)
            error = Orvel::ERR_TYPE_NOT_ALLOWED;
        else
            follow = index;
        return 0;
    }
    // Only texts compare differently for an enumeration: numbers need not ask for it.
    const cFilterOperatorOv op = link->GetOperator();
    Orvel::IEnumOv* enumeration = nullptr;
    if (operands->GetType() == Orvel::TYP_STRING || op == Orvel::OP_LIKE ||
        op == Orvel::OP_NOT_LIKE || op == Orvel::OP_LIKE_REVERSED)
        enumeration = instance->GetMyEntity()->GetAttributInfo(index)->GetEnumeration();
    const Evaluation evaluation{instance, index, *link, enumeration, error};
    const std::int32_t result = ApplyRule(evaluation, *operands);
    if (error != Orvel::ERR_OK)
        return 0;
    if (!IsNegation(op))
        return result;
    return result != 0 ? 0 : 1;
}

// Follows the references of a chain: on each instance a link's attribute refers to, read a batch
// at a time, the next link, until one satisfies it. The links being followed wait on a list
// rather than the stack, so a chain of any length costs no stack; the first link's batch is
// inline, so a chain of two links takes no memory.
class ChainWalk {
public:
    // 1 when the chain behind link is satisfied through the references of attribute index of
    // instance; error is that of the last evaluation.
    std::int32_t Run(ToInstOv* instance, std::int32_t index, const ToSelectCriterionOv* link,
                     cErrCodeOv& error) {
        Enter(instance, index, link, error);
        while (depth_ > 0) {
            Level& level = Top();
            if (level.at == level.count) {
                // The batch is done: the next one, or nothing here satisfied the chain.
                if (level.done == level.n || !ReadBatch(level, error))
                    Pop();
                continue;
            }
            ToInstOv* target = Batch(level)[level.at++];
            const ToSelectCriterionOv* next = level.link->GetNextSelectCriterion();
            std::int32_t follow = 0;
            if (StartLink(target, next, error, follow) != 0)
                return 1;
            if (follow != 0)
                Enter(target, follow, next, error);
        }
        return 0;
    }

private:
    struct Level {
        ToInstOv* instance;
        std::int32_t index;
        const ToSelectCriterionOv* link;
        std::int32_t n;     // references of the attribute
        std::int32_t done;  // references read so far
        std::size_t begin;  // where the batch starts in deeper_ references
        std::int32_t count; // references in the batch
        std::int32_t at;    // the next of them
    };

    Level& Top() { return depth_ == 1 ? first_ : deeper_.back(); }
    ToInstOv** Batch(const Level& level) {
        return depth_ == 1 ? firstBatch_ : deeperBatches_.data() + level.begin;
    }
    void Pop() {
        if (depth_ > 1) {
            deeperBatches_.resize(deeper_.back().begin);
            deeper_.pop_back();
        }
        --depth_;
    }
    // A level for the references of instance's attribute, with its first batch read; none
    // when there are no references or the read fails.
    void Enter(ToInstOv* instance, std::int32_t index, const ToSelectCriterionOv* link,
               cErrCodeOv& error) {
        const std::int32_t n = instance->CountValues(index);
        if (n <= 0)
            return;
        const std::size_t begin = depth_ <= 1 ? 0 : deeper_.back().begin + std::size_t(Top().count);
        const Level level{instance, index, link, n, 0, begin, 0, 0};
        if (depth_ == 0)
            first_ = level;
        else
            deeper_.push_back(level);
        ++depth_;
        if (!ReadBatch(Top(), error))
            Pop();
    }
    bool ReadBatch(Level& level, cErrCodeOv& error) {
        const std::int32_t count = std::min(kChainBatch, level.n - level.done);
        if (depth_ > 1)
            deeperBatches_.resize(level.begin + std::size_t(count));
        const cErrCodeOv code = level.instance->GetVal(level.index, level.done + 1, count,
                                                       Batch(level), Orvel::TYP_REF);
        if (code != Orvel::ERR_OK) {
            error = code;
            return false;
        }
        level.done += count;
        level.count = count;
        level.at = 0;
        return true;
    }

    std::int32_t depth_ = 0;
    Level first_{};
    ToInstOv* firstBatch_[kChainBatch];
    std::vector<Level> deeper_;
    std::vector<ToInstOv*> deeperBatches_;
};

} // namespace

std::int32_t EvaluateSelectCriterion(ToInstOv* instance, const ToSelectCriterionOv* criterion,
                                     cErrCodeOv& error) {
    try {
        std::int32_t follow = 0;
        const std::int32_t result = StartLink(instance, criterion, error, follow);
        return follow == 0 ? result : ChainWalk().Run(instance, follow, criterion, error);
    } catch (const std::bad_alloc&) {
        // Texts read, converted or folded take memory, and so do the links of a long chain.
        error = Orvel::ERR_NO_MEMORY;
        return 0;
    }
}
