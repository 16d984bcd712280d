// The attribute interface over an attribute: application names through the store's name map,
// 64-bit cardinalities, thrown result codes, and the model's write protection before every
// change. The one derived class, ToAttributeOv, supplies the attribute's data through the
// operations declared after the destructor. The count is bookkeeping only: attributes belong to
// their entity.
#pragma once

#include "foundation/Com.h"
#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "model/IAttributeOv.h"
#include "values/ErrCodeOv.h"
#include "values/ValTypOv.h"

#include <cstdint>
#include <vector>

class ToAttributeOv;
class ToEntityOv;

namespace Orvel {

class MIVOSR_API ToIAttributeImp : public ko::com::CountedObject<IAttributeOv, IID_IAttributeOv> {
public:
    ko::xel::StringBase MIVOSR_CALL GetAppName() override;
    ko::xel::StringBase MIVOSR_CALL GetBaseName() override;
    cValTypOv MIVOSR_CALL GetType() override;
    void MIVOSR_CALL GetCardinality(std::int64_t& min, std::int64_t& max) override;
    bool MIVOSR_CALL IsOptional() override;
    bool MIVOSR_CALL IsScalar() override;
    // For a derived attribute (INHERITED 2) the attribute of the parent's base entity with this
    // base name; null otherwise and when the chain has no base entity.
    IAttributeOv* MIVOSR_CALL GetBaseAttribute() override;
    IEntityOv* MIVOSR_CALL GetReference(cRefTypeOv& kind) override;
    IAttributeOv* MIVOSR_CALL GetInverseReference() override;
    void MIVOSR_CALL SetInverseReference(const ko::xel::StringBase& entityName,
                                         const ko::xel::StringBase& attributeName) override;
    // Pairs both attributes as each other's inverse, then the attributes of this base name in
    // the sub-entities (each entity once); 35 for null or an attribute of no store.
    void MIVOSR_CALL SetInverseReference(IAttributeOv* other) override;
    IEntityOv* MIVOSR_CALL GetParentEntity() override;
    // Attributes take no qualifiers: 1.
    ko::xel::StringBase MIVOSR_CALL GetQualifier(const ko::xel::StringBase& name) override;
    void MIVOSR_CALL SetQualifier(const ko::xel::StringBase& name,
                                  const ko::xel::StringBase& value) override;
    void MIVOSR_CALL MarkAsBulk() override;
    bool MIVOSR_CALL IsBulk() override;
    bool MIVOSR_CALL HasDefaultValues() override;
    const ToGenValsOv& MIVOSR_CALL GetDefaultValues() override;

    virtual ~ToIAttributeImp();

    // Supplied by ToAttributeOv.
    virtual const ko::xel::StringBase& GetName() const = 0;
    virtual const cValTypOv& GetAttrDataType() const = 0;
    virtual void GetSize(std::int32_t* lower, std::int32_t* upper) const = 0;
    virtual ToEntityOv* GetMyParentEntity() const = 0;
    virtual std::int32_t CountSelectTypes() const = 0;
    virtual ToEntityOv* GetSelectType(std::int32_t n) const = 0;
    virtual ko::xel::StringBase GetInverseName() const = 0;
    virtual void SetInverseName(const ko::xel::StringBase& name) = 0;
    virtual cErrCodeOv SetAttrBez(std::int32_t index, std::int32_t value) = 0;
    virtual void SetBulk(std::int32_t bulk) = 0;
    virtual std::int32_t GetBulk() const = 0;
    virtual std::int32_t GetReferenceType() const = 0;
    virtual const ToGenValsOv* GetDefaults() const = 0;

protected:
    ToIAttributeImp() = default;

private:
    ToAttributeOv& Self_();
    // The owning model's write protection (42).
    void CheckProtection_();
    // One pairing step of SetInverseReference; parents already paired are in visited.
    void PairInverse_(ToAttributeOv& other, std::vector<const ToEntityOv*>& visited);
};

} // namespace Orvel
