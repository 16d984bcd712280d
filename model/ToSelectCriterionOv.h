// One select criterion of a filter: an attribute name, an operator, the operand values compared
// against and the text-matching settings (case sensitivity, wildcards). Validation splits a dotted
// name that runs through reference attributes into a chain of links, one per name part; the first
// link keeps the first part, the last link holds the operand values, and every link carries the
// same operator, case sensitivity and wildcards. A criterion owns its operands and its chain.
#pragma once

#include "foundation/MemAlloc.h"
#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "model/FilterCodesOv.h"
#include "values/ErrCodeOv.h"
#include "values/ValTypOv.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <unordered_set>
#include <utility>

class ToEntityOv;
class ToFilterOv;
class ToFilterElementOv;
class ToInstOv;

namespace Orvel {
class ToGenValsOv;
}

class MIVOSR_API ToSelectCriterionOv : public ko::xel::TaskAllocated {
    // Separate, validate and copy the criteria they hold.
    friend class ToFilterOv;
    friend class ToFilterElementOv;

public:
    // Name empty, operator 0, no operands, texts compared without regard to case, wildcards
    // '?', '*' and backslash.
    ToSelectCriterionOv();
    // Deep copies; a null source gives the defaults.
    explicit ToSelectCriterionOv(const ToSelectCriterionOv* source);
    ToSelectCriterionOv(const ToSelectCriterionOv& source);
    ToSelectCriterionOv& operator=(const ToSelectCriterionOv& source);
    ~ToSelectCriterionOv();

    // Name and operator, and count operand values of the type copied from data; any chain goes.
    // Operands other than texts make comparisons case-sensitive. 81 when the operands cannot be
    // allocated (the criterion then has none).
    Orvel::cErrCodeOv Set(const ko::xel::StringBase& name, Orvel::cFilterOperatorOv op,
                          Orvel::cValTypOv type, const void* data, std::int32_t count);
    // The full dotted name, the operator and the operands of the last link (data still owned by
    // the criterion); 158 with type 0, count 0 and null data when there are none.
    Orvel::cErrCodeOv Get(ko::xel::StringBase& name, Orvel::cFilterOperatorOv& op,
                          Orvel::cValTypOv& type, const void*& data, std::int32_t& count) const;
    // The same for a caller that holds the data as a plain pointer.
    Orvel::cErrCodeOv Get(ko::xel::StringBase& name, Orvel::cFilterOperatorOv& op,
                          Orvel::cValTypOv& type, void*& data, std::int32_t& count) const;

    Orvel::cFilterOperatorOv GetOperator() const noexcept { return operator_; }
    // This link's part of the name; setting it leaves the chain alone.
    const ko::xel::StringBase& GetAttributeName() const noexcept { return name_; }
    void SetAttributeName(const ko::xel::StringBase& name);
    // This link's name and, for every further link, "." and its name.
    ko::xel::StringBase GetLongAttributeName() const;
    // This link's own operands (null on a link that is not the last).
    const Orvel::ToGenValsOv* GetOperandValueCurr() const noexcept { return operands_; }
    Orvel::ToGenValsOv* GetOperandValueCurr() noexcept { return operands_; }
    // The operands of the chain's last link.
    const Orvel::ToGenValsOv* GetOperandValue() const noexcept;
    Orvel::ToGenValsOv* GetOperandValue() noexcept {
        return const_cast<Orvel::ToGenValsOv*>(std::as_const(*this).GetOperandValue());
    }
    ToSelectCriterionOv* GetNextSelectCriterion() const noexcept { return next_; }

    std::int32_t GetCaseSensitivity() const noexcept { return caseSensitivity_; }
    // Written into every link.
    void SetCaseSensitivity(std::int32_t caseSensitive) noexcept;
    void GetWildcards(char16_t& oneChar, char16_t& anyRun, char16_t& escape) const noexcept;
    // Written into every link.
    void SetWildcards(char16_t oneChar, char16_t anyRun, char16_t escape) noexcept;

    // Rewrites the patterns of a like criterion (operator 10 or 11 over texts) from its own
    // wildcard set into newSet (one character, any run, escape) and takes that set; a set that
    // differs only in the escape changes nothing. Further links are handled alike.
    void ExchangeWildcards(const char16_t* newSet);
    // The text with the wildcards of oldSet written as those of newSet. A set is two or three
    // code units: one-character wildcard, any-run wildcard and, with three, the escape.
    static ko::xel::StringBase TranslateWildcards(const ko::xel::StringBase& oldSet,
                                                  const ko::xel::StringBase& text,
                                                  const ko::xel::StringBase& newSet);

    // The attribute number of this link's name on the instance's entity, 0 when there is none.
    // It is looked up once and remembered while the entity's attributes, the store's case rule
    // and the name stay as they are.
    std::int32_t ChannelIndex_(const ToInstOv* instance) const;
    // Drops the remembered attribute number of every link.
    void ForgetChannelIndex_() const noexcept;

protected:
    // Takes every setting and the name of source and a deep copy of its operands, or of its
    // chain when it has none. A copy short of memory is left without operands or chain.
    void Copy(const ToSelectCriterionOv& source);
    // Splits a dotted name into a chain, a link per part; 81 when a link cannot be allocated.
    Orvel::cErrCodeOv Separate();
    // True when the criterion has a next link.
    bool IsCombined() const noexcept { return next_ != nullptr; }
    // Checks this link's name on entity and the chain behind it: 35 for a name that is not
    // found, 23 for a chain through an attribute that is not a reference.
    Orvel::cErrCodeOv Validate(ToEntityOv* entity);
    // Run by a link on the reference attribute index of entity that leads to it: this link's
    // name must be an attribute of an entity the reference may point to, or of a subtype.
    Orvel::cErrCodeOv ValidateRecursive(ToEntityOv* entity, std::int32_t index);
    // Validate on entity when it has this link's name, else on its subtypes at any depth.
    Orvel::cErrCodeOv ValidateOnSubtype(ToEntityOv* entity);

private:
    using VisitedEntities_ = std::unordered_set<const ToEntityOv*>;
    // An entity list of the store, released with it.
    struct ReleaseEntities_ {
        void operator()(ToEntityOv** list) const noexcept;
    };
    using OwnedEntities_ = std::unique_ptr<ToEntityOv*[], ReleaseEntities_>;
    // 0 when link's name, and each further link's behind it, is an attribute of one of the count
    // roots (borrowed, else owned) or of their subtypes; 35 when it is nowhere.
    static Orvel::cErrCodeOv FindChain_(const ToSelectCriterionOv* link, OwnedEntities_ roots,
                                        std::int32_t count, ToEntityOv* const* borrowed = nullptr);
    // A default link, null without memory.
    static ToSelectCriterionOv* NewLink_() noexcept;
    // Copy that tells whether everything was copied.
    bool Copy_(const ToSelectCriterionOv& source);
    // Destroys the operands and every further link.
    void DropOperandsAndChain_() noexcept;
    // Takes the settings of source (not the name).
    void TakeSettings_(const ToSelectCriterionOv& source) noexcept;

    Orvel::ToGenValsOv* operands_ = nullptr; // owned
    ToSelectCriterionOv* next_ = nullptr;    // owned
    std::int32_t caseSensitivity_ = 0;
    char16_t oneChar_ = u'?';
    char16_t anyRun_ = u'*';
    char16_t escape_ = u'\\';
    Orvel::cFilterOperatorOv operator_ = Orvel::OP_EQUAL;
    ko::xel::StringBase name_;

    // The remembered attribute number, for the entity attribute stamp and the case rule it was
    // looked up under (stamp 0: none).
    mutable std::uint64_t indexStamp_ = 0;
    mutable std::int32_t index_ = 0;
    mutable bool indexCaseSensitive_ = false;
};
