// The reference-counted attribute interface: one attribute of an entity under its application
// name. Attributes belong to their entity; counting destroys nothing. Failures are thrown as
// cErrCodeOv values; the changing operations throw 42 while the model is write-protected.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "model/IModelOv.h"
#include "values/ValTypOv.h"

#include <cstdint>

namespace Orvel {

class IEntityOv;
class IEnumOv;
class ToGenValsOv;

// The same value as IID_IModelOv: a model asked for IAttributeOv answers with itself, and an
// attribute asked for IModelOv answers with itself.
inline constexpr ko::com::Guid IID_IAttributeOv = IID_IModelOv;

// Slots 0 to 2 come from IUnknown; slots 3 to 21 follow in this order.
class MIVOSR_API IAttributeOv : public ko::com::IUnknown {
public:
    // The reference kind of a reference attribute, kept in its REFTYPE specifier: references of
    // kind 1 are followed when instances are made internal, those of kind 2 are not.
    enum cRefTypeOv : std::int32_t {
        REF_FOLLOWED = 1,
        REF_NOT_FOLLOWED = 2,
    };

    virtual ko::xel::StringBase MIVOSR_CALL GetAppName() = 0;
    virtual ko::xel::StringBase MIVOSR_CALL GetBaseName() = 0;
    virtual cValTypOv MIVOSR_CALL GetType() = 0;
    // max -1 means unbounded.
    virtual void MIVOSR_CALL GetCardinality(std::int64_t& min, std::int64_t& max) = 0;
    virtual bool MIVOSR_CALL IsOptional() = 0;
    virtual bool MIVOSR_CALL IsScalar() = 0;
    virtual IAttributeOv* MIVOSR_CALL GetBaseAttribute() = 0;
    virtual IEnumOv* MIVOSR_CALL GetEnumeration() = 0;
    // The first referenced entity; kind receives the reference kind.
    virtual IEntityOv* MIVOSR_CALL GetReference(cRefTypeOv& kind) = 0;
    virtual IAttributeOv* MIVOSR_CALL GetInverseReference() = 0;
    virtual void MIVOSR_CALL SetInverseReference(const ko::xel::StringBase& entityName,
                                                 const ko::xel::StringBase& attributeName) = 0;
    virtual void MIVOSR_CALL SetInverseReference(IAttributeOv* other) = 0;
    virtual IEntityOv* MIVOSR_CALL GetParentEntity() = 0;
    virtual ko::xel::StringBase MIVOSR_CALL GetQualifier(const ko::xel::StringBase& name) = 0;
    virtual void MIVOSR_CALL SetQualifier(const ko::xel::StringBase& name,
                                          const ko::xel::StringBase& value) = 0;
    virtual void MIVOSR_CALL MarkAsBulk() = 0;
    virtual bool MIVOSR_CALL IsBulk() = 0;
    virtual bool MIVOSR_CALL HasDefaultValues() = 0;
    // The attribute's own default values; 26 when it has none.
    virtual const ToGenValsOv& MIVOSR_CALL GetDefaultValues() = 0;

protected:
    ~IAttributeOv() = default;
};

} // namespace Orvel
