// An enumeration of the data model: a named list of items, each an item name with a 32-bit
// value, names unique without regard to case (keeping the spelling they were given) and values
// unique. Two sorted lists hold the items, by value (the item order of the interface) and by name
// without regard to case (lookups). Counted by reference: the model holds the first reference,
// every enumeration attribute one more, and the enumeration destroys itself at zero. It keeps the
// model that made it without a reference; a model destroyed first detaches it, after which reads
// still work, GetModel and GetNamespace answer null, it counts as a base element and changes
// throw 42.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "foundation/Vector.h"
#include "values/IEnumOv.h"

#include <cstdint>

namespace Orvel {

class ToIModelImpOv;

class MIVOSR_API ToIEnumImpOv final
    : public ko::com::SelfReleasingObject<ToIEnumImpOv, IEnumOv, IID_IEnumOv> {
    // Release destroys it through the private destructor.
    friend SelfReleasingObject;
    friend class ToIModelImpOv;

public:
    // Empty, count 1, schema the one of the model's store now; 27 thrown for a null model or one
    // that is no model base (a namespace view makes its enumerations through its model).
    ToIEnumImpOv(IModelOv* model, const ko::xel::StringBase& name, IModelNamespaceOv* nameSpace);

    ko::xel::StringBase MIVOSR_CALL GetName() override;
    ko::xel::StringBase MIVOSR_CALL GetEnumName(const ko::xel::StringBase& itemName) override;
    ko::xel::StringBase MIVOSR_CALL GetEnumName(std::int32_t value) override;
    std::int32_t MIVOSR_CALL GetEnumValue(const ko::xel::StringBase& itemName) override;
    std::int32_t MIVOSR_CALL CountItems() override;
    ko::xel::StringBase MIVOSR_CALL GetItemName(std::int32_t index) override;
    std::int32_t MIVOSR_CALL GetItemValue(std::int32_t index) override;
    // The largest value plus 1 (0 for the first item); 14 when the largest is INT32_MAX.
    void MIVOSR_CALL AppendItem(const ko::xel::StringBase& itemName) override;
    void MIVOSR_CALL CreateItem(const ko::xel::StringBase& itemName, std::int32_t value) override;
    void MIVOSR_CALL AddItem(const ko::xel::StringBase& itemName,
                             const std::int32_t* value) override;
    IModelOv* MIVOSR_CALL GetModel() override;
    // Whether the schema recorded at creation differs from the model's current one.
    bool MIVOSR_CALL IsBaseElement() override;
    IModelNamespaceOv* MIVOSR_CALL GetNamespace() override;
    bool MIVOSR_CALL IsValidEnumName(const ko::xel::StringBase& itemName) override;
    bool MIVOSR_CALL IsValidEnumValue(std::int32_t value) override;

    // The schema name recorded at creation.
    const ko::xel::StringBase& GetSchema() const noexcept { return schema_; }

private:
    struct ItemByValue_ {
        std::int32_t value;
        ko::xel::StringBase name;
    };
    struct ItemByName_ {
        ko::xel::StringBase name;
        std::int32_t value;
    };

    ~ToIEnumImpOv();

    // The model's write protection (42); a detached enumeration takes no changes either.
    void CheckProtection_() const;
    // Positions of the first item not below the value or the name (case ignored).
    std::uint32_t ValueBound_(std::int32_t value) const noexcept;
    std::uint32_t NameBound_(const ko::xel::StringBase& name) const;
    // The item of that value or name, or null.
    const ItemByValue_* FindValue_(std::int32_t value) const noexcept;
    const ItemByName_* FindName_(const ko::xel::StringBase& name) const;
    // Adds an item whose name and value are both new.
    void Insert_(const ko::xel::StringBase& name, std::int32_t value);
    // Called by the model's destructor.
    void Detach_() noexcept;

    ko::xel::StringBase name_;
    ko::xel::StringBase schema_;
    ko::xel::Vector<ItemByValue_> byValue_;
    ko::xel::Vector<ItemByName_> byName_;
    ToIModelImpOv* model_;
    IModelNamespaceOv* namespace_;
    // The model's list of the live enumerations it made.
    ToIEnumImpOv* previousMade_ = nullptr;
    ToIEnumImpOv* nextMade_ = nullptr;
};

} // namespace Orvel
