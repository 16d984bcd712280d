// One attribute of one entity: its name, value type, whether it holds one value or a sequence
// and how many, which entities a reference may point to (its select types), which enumeration its
// values come from, its defaults, its bulk mark, its inverse name and ten small specifiers that
// carry the schema-level properties (inherited, inverse, optional, aggregate kind, defined type,
// ...). Only its entity creates, replaces and destroys it; its position there, from 1, is its
// attribute number.
#pragma once

#include "foundation/MemAlloc.h"
#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "foundation/Vector.h"
#include "model/ToIAttributeImp.h"
#include "values/ErrCodeOv.h"
#include "values/ValTypOv.h"

#include <cstddef>
#include <cstdint>

class ToEntityOv;

namespace Orvel {
class IEnumOv;
class ToGenValsOv;
} // namespace Orvel

// The index of each specifier of an attribute; the keywords are those the entity's
// AttachAttrSpecifier and GetAttrSpecifier take.
enum cAttrBezOv : std::int32_t {
    ATTR_INHERITED = 0,   // "INHERITED": 0 own, 1 a supertype's copy, 2 replaces or derives one
    ATTR_INVERSE = 1,     // "INVERSE": 0 none, 1 inverse attribute, 3 the other side of a pair
    ATTR_TYPE_STRING = 2, // number of the store type string naming the defined type; 0 none
    ATTR_KEPT = 3,        // stored and copied, never interpreted
    ATTR_LOGICAL = 4,     // "LOGICAL": 0 none, 1 BOOLEAN, 2 LOGICAL
    ATTR_AGGRTYPE = 5,    // "AGGRTYPE": 0 SET, 1 LIST, 2 BAG, 3 ARRAY
    ATTR_DEFTYPE = 6,     // "DEFTYPE": 0 none, 1 enumeration, 2 select type
    ATTR_OPTIONAL = 7,    // "OPTIONAL": 1 optional
    ATTR_GAP_COUNT = 8,   // deleted attributes that followed this one (empty STEP fields)
    ATTR_REFTYPE = 9,     // "REFTYPE": reference kind of a reference attribute
};

class MIVOSR_API ToAttributeOv : public Orvel::ToIAttributeImp, public ko::xel::TaskAllocated {
    friend class ToEntityOv;

public:
    // The number of specifiers.
    static const std::int32_t ANZBEZ = 10;

    ToAttributeOv(const ToAttributeOv&) = delete;
    ToAttributeOv& operator=(const ToAttributeOv&) = delete;

    // The enumeration of an enumeration attribute, else null.
    Orvel::IEnumOv* MIVOSR_CALL GetEnumeration() override;

    // Releases the enumeration and destroys the defaults.
    ~ToAttributeOv() override;

    const ko::xel::StringBase& GetName() const override;
    const Orvel::cValTypOv& GetAttrDataType() const override;
    void GetSize(std::int32_t* lower, std::int32_t* upper) const override;
    ToEntityOv* GetMyParentEntity() const override;
    std::int32_t CountSelectTypes() const override;
    // Select type n (from 1); null when there is none.
    ToEntityOv* GetSelectType(std::int32_t n) const override;
    ko::xel::StringBase GetInverseName() const override;
    void SetInverseName(const ko::xel::StringBase& name) override;
    // 23 when index is outside 0..9.
    Orvel::cErrCodeOv SetAttrBez(std::int32_t index, std::int32_t value) override;
    // Any value not 0 marks the attribute as bulk.
    void SetBulk(std::int32_t bulk) override;
    std::int32_t GetBulk() const override;
    // 1 when REFTYPE is 1, else 2.
    std::int32_t GetReferenceType() const override;
    const Orvel::ToGenValsOv* GetDefaults() const override;

    cAggregateDimOv GetAggrType() const noexcept { return aggregate_; }
    // The value type without a virtual call, for the typed value path of a channel.
    Orvel::cValTypOv GetValueType_() const noexcept { return valueType_; }
    // Stored unchecked.
    void SetSize(std::int32_t lower, std::int32_t upper) noexcept;
    // Appends a select type; answers the new count.
    std::int32_t AddSelectType(ToEntityOv* entity);
    // 0 for an index outside 0..9.
    std::int32_t GetAttrBez(std::int32_t index) const noexcept {
        return index >= 0 && index < ANZBEZ ? specifiers_[index] : 0;
    }
    // Null clears the defaults; values of another type than the attribute's give 20 and keep
    // the old ones.
    Orvel::cErrCodeOv SetDefaults(const Orvel::ToGenValsOv* values);
    // All members to their initial values: type 0, one value, sizes 1 and 1, nothing else.
    void PresetAttrInfo();

protected:
    // A plain value attribute.
    ToAttributeOv(const ko::xel::StringBase& name, Orvel::cValTypOv type, cAggregateDimOv aggregate,
                  std::int32_t lower, std::int32_t upper, ToEntityOv* parent);
    // A reference attribute to one entity (value type 9).
    ToAttributeOv(const ko::xel::StringBase& name, ToEntityOv* referenced,
                  cAggregateDimOv aggregate, std::int32_t lower, std::int32_t upper,
                  ToEntityOv* parent);
    // An enumeration attribute (value type 8, DEFTYPE 1) holding one reference to enumeration,
    // which is not null.
    ToAttributeOv(const ko::xel::StringBase& name, Orvel::IEnumOv* enumeration,
                  cAggregateDimOv aggregate, std::int32_t lower, std::int32_t upper,
                  ToEntityOv* parent);
    // A copy of source for a new parent: the select-type entities are shared, the defaults
    // copied, and the enumeration is the one of the same name in the new parent's store (none
    // when that store has none).
    ToAttributeOv(const ToAttributeOv* source, ToEntityOv* parent);

private:
    // A copy takes its source's application name along: the new parent's name map records it
    // when it differs from the name.
    void RecordAlias_(const ToAttributeOv& source);
    // Removes every occurrence of entity from the select types; an attribute left without any
    // accepts every entity, as one made without them does.
    void RemoveSelectType_(const ToEntityOv* entity) noexcept;
    void SetEnumeration_(Orvel::IEnumOv* enumeration) noexcept;
    void DestroyDefaults_() noexcept;

    ToEntityOv* parent_;
    Orvel::cValTypOv valueType_ = Orvel::TYP_NONE;
    cAggregateDimOv aggregate_ = AGGR_VALUE;
    std::int32_t lower_ = 1;
    std::int32_t upper_ = 1;
    // The count is the list's size; its room stays a multiple of 20.
    ko::xel::Vector<ToEntityOv*> selectTypes_;
    Orvel::IEnumOv* enumeration_ = nullptr;
    std::uint8_t bulk_ = 0;
    Orvel::ToGenValsOv* defaults_ = nullptr;
    std::int32_t specifiers_[ANZBEZ] = {};
    ko::xel::StringBase name_;
    ko::xel::StringBase inverseName_;
};
