// The reference-counted enumeration interface of the data model: a named list of items, each an
// item name with a 32-bit value. Declared here because the converter turns numbers into item
// names and back through it; the model implements it. Failures are thrown as cErrCodeOv values.
#pragma once

#include "foundation/Com.h"
#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"

#include <cstdint>

namespace Orvel {

class IModelOv;
class IModelNamespaceOv;

// {C16937CA-B122-4EBA-932A-DE7E837D773D}
inline constexpr ko::com::Guid IID_IEnumOv = {
    0xC16937CA, 0xB122, 0x4EBA, {0x93, 0x2A, 0xDE, 0x7E, 0x83, 0x7D, 0x77, 0x3D}};

// Slots 0 to 2 come from IUnknown; the rest follow in this order (slots 3 to 17). Item names
// compare without regard to case; items are numbered from 0 in ascending value order.
class MIVOSR_API IEnumOv : public ko::com::IUnknown {
public:
    virtual ko::xel::StringBase MIVOSR_CALL GetName() = 0;
    // The stored spelling of the item whose name equals itemName without regard to case.
    virtual ko::xel::StringBase MIVOSR_CALL GetEnumName(const ko::xel::StringBase& itemName) = 0;
    // The item name of a value.
    virtual ko::xel::StringBase MIVOSR_CALL GetEnumName(std::int32_t value) = 0;
    virtual std::int32_t MIVOSR_CALL GetEnumValue(const ko::xel::StringBase& itemName) = 0;
    virtual std::int32_t MIVOSR_CALL CountItems() = 0;
    virtual ko::xel::StringBase MIVOSR_CALL GetItemName(std::int32_t index) = 0;
    virtual std::int32_t MIVOSR_CALL GetItemValue(std::int32_t index) = 0;
    virtual void MIVOSR_CALL AppendItem(const ko::xel::StringBase& itemName) = 0;
    virtual void MIVOSR_CALL CreateItem(const ko::xel::StringBase& itemName,
                                        std::int32_t value) = 0;
    // With a value CreateItem, without one (null) AppendItem.
    virtual void MIVOSR_CALL AddItem(const ko::xel::StringBase& itemName,
                                     const std::int32_t* value) = 0;
    virtual IModelOv* MIVOSR_CALL GetModel() = 0;
    virtual bool MIVOSR_CALL IsBaseElement() = 0;
    virtual IModelNamespaceOv* MIVOSR_CALL GetNamespace() = 0;
    virtual bool MIVOSR_CALL IsValidEnumName(const ko::xel::StringBase& itemName) = 0;
    virtual bool MIVOSR_CALL IsValidEnumValue(std::int32_t value) = 0;

protected:
    ~IEnumOv() = default;
};

} // namespace Orvel
