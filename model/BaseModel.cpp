#include "model/BaseModel.h"

#include "foundation/StringBase.h"
#include "model/BaseModelTables.h"
#include "model/IModelNamespaceOv.h"
#include "model/ToEntityOv.h"
#include "model/ToNameMapOv.h"
#include "model/ToStructureOv.h"
#include "values/ErrCodeOv.h"
#include "values/IEnumOv.h"

#include <array>
#include <new>
#include <utility>

using ko::xel::StringBase;
using Orvel::cErrCodeOv;
using namespace Orvel::basemodel;

namespace {

// With the rows checked at compile time, a component operation on an empty store fails only
// when memory runs short, whatever code or null it answers for that.
void Check(cErrCodeOv result) {
    if (result != Orvel::ERR_OK)
        throw Orvel::ERR_NO_MEMORY;
}
template <class T> T* Check(T* made) {
    if (made == nullptr)
        throw Orvel::ERR_NO_MEMORY;
    return made;
}

StringBase Text(std::u16string_view text) {
    return StringBase(text.data(), static_cast<std::uint32_t>(text.size()));
}

Orvel::cValTypOv TypeAt(const AttrType& type, std::int32_t version) {
    switch (type.byVersion) {
    case TypeByVersion::IdAndObjecttype:
        return version < kFirst64BitIdVersion ? Orvel::TYP_I32 : Orvel::TYP_I64;
    case TypeByVersion::NumberOfRows:
        return version == kUnsignedRowsVersion ? Orvel::TYP_U64 : Orvel::TYP_I32;
    case TypeByVersion::Fixed:
        break;
    }
    return type.type;
}

} // namespace

// One run of the builder over the rows. It remembers what it made, so that a failure at any
// step can take all of it back and leave the store as the host had it.
class ToBaseModelBuilderOv {
public:
    ToBaseModelBuilderOv(ToStructureOv& store, std::int32_t version)
        : store_(store), version_(version), savedSchema_(store.GetSchema()) {}

    void Run() {
        try {
            Steps_();
        } catch (const cErrCodeOv&) {
            TakeBack_();
            throw;
        } catch (const std::bad_alloc&) {
            TakeBack_();
            throw Orvel::ERR_NO_MEMORY;
        }
    }

private:
    void Steps_() {
        // Aliases read from an earlier model must not outlive it.
        store_.GetNameMap().Reset();
        namespace_ = Namespace_();
        store_.SetSchema(kBuildingSchema);
        // Attributes added with their entity are copied into the sub-entities made after it.
        std::int32_t next = 0;
        for (std::int32_t row = 0; row < kEntityCount; ++row) {
            MakeEntity_(row);
            for (; next < kAttributeCount && kResolvedAttributes[next].entity <= row; ++next) {
                if (kAttributes[next].added == Added::WithEntity)
                    AddAttribute_(next);
            }
        }
        for (std::int32_t row = 0; row < kAttributeCount; ++row) {
            if (kAttributes[row].added == Added::Later)
                AddAttribute_(row);
        }
        Check(store_.CompleteInverseAttributes());
        for (std::int32_t row = 0; row < kEntityCount; ++row) {
            if (kEntities[row].abstract)
                entities_[row]->SetAbstract(1);
            Check(entities_[row]->SetNamespace(namespace_));
        }
        store_.SetSchema(kFinishedSchema);
    }

    // The namespace of the base-model URI the host made already, else a new one.
    Orvel::IModelNamespaceOv* Namespace_() {
        const StringBase uri(kNamespaceUri);
        if (Orvel::IModelNamespaceOv* existing = store_.GetNamespaceByUriNoThrow(uri))
            return existing;
        Orvel::IModelNamespaceOv* made = store_.CreateNamespace(StringBase(), uri);
        madeNamespace_ = true;
        return made;
    }

    void MakeEntity_(std::int32_t row) {
        const EntityRow& e = kEntities[row];
        const StringBase name = Text(e.name);
        const std::int32_t superRow = kSupertypeRows[row];
        if (superRow == kNoRow) {
            entities_[row] = Check(store_.CreateEntity(name, e.identifier));
        } else {
            ToEntityOv* super = entities_[superRow];
            ToEntityOv* sub = Check(store_.CreateSubEntity(name, super, e.identifier));
            entities_[row] = sub;
            // The sub-entity operation does not report links or copies it could not make.
            if (sub->GetSupertype() != super || super->GetSubtype(super->CountSubtypes()) != sub ||
                sub->CountAttributes() != super->CountAttributes())
                throw Orvel::ERR_NO_MEMORY;
        }
        if (e.mark != kNoMark)
            entities_[row]->MarkAsSpecialEntity(e.mark);
    }

    void AddAttribute_(std::int32_t row) {
        const AttributeRow& a = kAttributes[row];
        const ResolvedAttribute& r = kResolvedAttributes[row];
        ToEntityOv* entity = entities_[r.entity];
        const StringBase name = Text(a.name);
        if (r.secondSelect != kNoRow) {
            ToEntityOv* const selects[] = {entities_[r.referenced], entities_[r.secondSelect]};
            Check(entity->AddAttribute(name, selects, 2, a.aggregate, a.lower, a.upper));
        } else if (r.referenced != kNoRow) {
            Check(
                entity->AddAttribute(name, entities_[r.referenced], a.aggregate, a.lower, a.upper));
        } else if (r.enumeration != kNoRow) {
            Check(entity->AddAttribute(name, Enumeration_(r.enumeration), a.aggregate, a.lower,
                                       a.upper));
        } else {
            Check(entity->AddAttribute(name, TypeAt(a.type, version_), a.aggregate, a.lower,
                                       a.upper));
        }
        // Only the specifiers the row sets: "OPTIONAL" 0 would give a scalar the sizes 1 and 1.
        const std::pair<const char16_t*, std::int32_t> specifiers[] = {
            {u"OPTIONAL", a.spec.optional},
            {u"AGGRTYPE", a.spec.aggrtype},
            {u"REFTYPE", a.spec.reftype},
            {u"INHERITED", a.spec.inherited}};
        for (const auto& [keyword, value] : specifiers) {
            if (value != 0)
                Check(entity->AttachAttrSpecifier(name, StringBase(keyword), value));
        }
        if (!a.spec.inverse.empty())
            Check(entity->AttachInverse(name, Text(a.spec.inverse)));
        if (a.spec.bulk)
            entity->GetAttributInfo(entity->CountAttributes())->MarkAsBulk();
    }

    // The enumeration of that row, made with its items when the model has none of that name. It
    // is made through the model itself, so a namespace prefix qualifies nothing.
    Orvel::IEnumOv* Enumeration_(std::int32_t row) {
        if (enums_[row] != nullptr)
            return enums_[row];
        const EnumRow& e = kEnumerations[row];
        const StringBase name = Text(e.name);
        if (Orvel::IEnumOv* existing = store_.GetEnumIfExists(name))
            return enums_[row] = existing;
        enums_[row] = store_.CreateEnum(name, namespace_);
        madeEnum_[row] = true;
        for (const EnumItemRow& item : e.items) {
            if (item.how == ItemValue::Explicit)
                enums_[row]->CreateItem(Text(item.name), item.value);
            else
                enums_[row]->AppendItem(Text(item.name));
        }
        return enums_[row];
    }

    // Entities first: their enumeration attributes hold references, their namespace one.
    void TakeBack_() noexcept {
        for (std::int32_t n = store_.CountEntities(); n > 0; --n)
            store_.DeleteEntity(store_.GetEntityByIndex(n));
        for (std::int32_t row = 0; row < kEnumerationCount; ++row) {
            if (madeEnum_[row])
                store_.RemoveEnum_(enums_[row]);
        }
        if (madeNamespace_)
            store_.RemoveNamespace_(namespace_);
        store_.SetSchema(std::move(savedSchema_));
    }

    ToStructureOv& store_;
    const std::int32_t version_;
    StringBase savedSchema_;
    Orvel::IModelNamespaceOv* namespace_ = nullptr;
    bool madeNamespace_ = false;
    std::array<ToEntityOv*, kEntityCount> entities_{};
    std::array<Orvel::IEnumOv*, kEnumerationCount> enums_{};
    std::array<bool, kEnumerationCount> madeEnum_{};
};

void BuildBaseModel(ToStructureOv* store, std::int32_t version) {
    if (store == nullptr || store->CountEntities() != 0)
        return;
    try {
        ToBaseModelBuilderOv builder(*store, version);
        builder.Run();
    } catch (const std::bad_alloc&) {
        // Only the builder's own start can end here, before anything changed.
        throw Orvel::ERR_NO_MEMORY;
    }
}
