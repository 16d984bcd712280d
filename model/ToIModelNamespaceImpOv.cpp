/*
 * Lets a caller work on one namespace of a model through the same operations the model offers,
 * keeping only a pointer to the model, the prefix and the URI. Operations that take an item's name
 * qualify it and forward to the model; list operations walk the model's whole list and filter by
 * tag. Changing operations run the protection check first, which also proves that the model
 * pointer is set. Reading operations meet a cleared pointer with null, zero or an error code that
 * each of them picks.
 */
#include "model/ToIModelNamespaceImpOv.h"

#include "model/IEntityOv.h"
#include "model/ToIModelImpOv.h"
#include "values/IEnumOv.h"

namespace Orvel {

using ko::xel::StringBase;

namespace {

// The wanted-th (from 0) of the model's items (counted by count, reached by at) whose namespace
// is the view, or null; tagged receives how many tagged items were seen. Membership is by the
// tag alone: names are not compared.
template <class Item>
Item* NthTagged(const IModelOv& model, const IModelNamespaceOv* view,
                std::int32_t (IModelOv::*count)() const, Item* (IModelOv::*at)(std::int32_t) const,
                std::int32_t wanted, std::int32_t& tagged) {
    tagged = 0;
    const std::int32_t total = (model.*count)();
    for (std::int32_t i = 0; i < total; ++i) {
        Item* item = (model.*at)(i);
        // The tag test comes first, so foreign items do not advance the counter. The
        // post-increment compares the number of tagged items seen before this one: with tags V, W,
        // V and wanted 1, item 0 compares 0 and moves on, item 1 is passed over, and item 2
        // compares 1 and is returned.
        if (item->GetNamespace() == view && tagged++ == wanted)
            return item;
    }
    return nullptr;
}

template <class Item>
std::int32_t CountTagged(const IModelOv* model, const IModelNamespaceOv* view,
                         std::int32_t (IModelOv::*count)() const,
                         Item* (IModelOv::*at)(std::int32_t) const) {
    std::int32_t tagged = 0;
    // The wanted position -1 matches no item, so the walk runs to the end and leaves the full
    // number in tagged. Without a model the count stays 0.
    if (model)
        NthTagged(*model, view, count, at, -1, tagged);
    return tagged;
}

// 14 for an index outside the tagged items.
template <class Item>
Item* TaggedAt(const IModelOv* model, const IModelNamespaceOv* view,
               std::int32_t (IModelOv::*count)() const, Item* (IModelOv::*at)(std::int32_t) const,
               std::int32_t index) {
    std::int32_t tagged = 0;
    // A missing model and a negative index end in the same range error as an index past the last
    // tagged item. Each call walks from the start of the model's list, so reading a whole view by
    // index takes quadratic time.
    Item* item = model && index >= 0 ? NthTagged(*model, view, count, at, index, tagged) : nullptr;
    if (!item)
        throw ERR_RANGE;
    return item;
}

} // namespace

// The model pointer is stored without adding a reference, so the view does not keep the model
// alive; the model has to clear the pointer before it goes.
ToIModelNamespaceImpOv::ToIModelNamespaceImpOv(ToIModelImpOv* model, const StringBase& prefix,
                                               const StringBase& uri)
    : model_(model), prefix_(prefix), uri_(uri) {}

ToIModelNamespaceImpOv::~ToIModelNamespaceImpOv() = default;

ToIModelImpOv& ToIModelNamespaceImpOv::Model_(cErrCodeOv detachedCode) const {
    if (!model_)
        throw detachedCode;
    return *model_;
}

// Once this returns, model_ is not null, which is why the changing methods use it directly
// afterwards. They must keep this call first.
void ToIModelNamespaceImpOv::CheckProtection_() const {
    Model_(ERR_WRITE_PROTECTED).CheckProtection();
}

// With prefix "a", the name "B" becomes "a:B". A name that already carries the prefix gets it
// again, "a:a:B", so callers pass the bare name.
StringBase ToIModelNamespaceImpOv::AddPrefix_(const StringBase& name) const {
    if (prefix_.IsEmpty())
        return name;
    StringBase qualified(prefix_);
    qualified.Append(u':');
    qualified.Append(name);
    return qualified;
}

std::int32_t ToIModelNamespaceImpOv::CountEntityItems() const {
    return CountTagged(model_, this, &IModelOv::CountEntityItems, &IModelOv::GetEntityItem);
}

IEntityOv* ToIModelNamespaceImpOv::GetEntityItem(std::int32_t index) const {
    return TaggedAt(model_, this, &IModelOv::CountEntityItems, &IModelOv::GetEntityItem, index);
}

// The qualified name decides here and the tag is not checked, so an entity named that way without
// this view's tag is missing from the view's lists but can still be asked for by name.
IEntityOv* ToIModelNamespaceImpOv::GetEntity(const StringBase& name) const {
    return Model_(ERR_ENTITY).GetEntity(AddPrefix_(name));
}

IEntityOv* ToIModelNamespaceImpOv::GetEntityNoThrow(const StringBase& name) const {
    return model_ ? model_->GetEntityNoThrow(AddPrefix_(name)) : nullptr;
}

IEntityOv* ToIModelNamespaceImpOv::CreateEntity(const StringBase& name,
                                                const StringBase& baseEntityName,
                                                cDerivationType derivation) {
    CheckProtection_();
    // The base name is passed on without the prefix, so the base may lie in another namespace and
    // must be given by its full name in the model.
    return model_->CreateEntity(AddPrefix_(name), baseEntityName, derivation, this);
}

IEntityOv* ToIModelNamespaceImpOv::CreateEntity(const StringBase& name, IEntityOv* baseEntity,
                                                cDerivationType derivation) {
    CheckProtection_();
    return model_->CreateEntity(AddPrefix_(name), baseEntity, derivation, this);
}

void ToIModelNamespaceImpOv::RemoveEntity(const StringBase& name) {
    CheckProtection_();
    model_->RemoveEntity(AddPrefix_(name));
}

std::int32_t ToIModelNamespaceImpOv::CountEnumItems() const {
    return CountTagged(model_, this, &IModelOv::CountEnumItems, &IModelOv::GetEnumItem);
}

IEnumOv* ToIModelNamespaceImpOv::GetEnumItem(std::int32_t index) const {
    return TaggedAt(model_, this, &IModelOv::CountEnumItems, &IModelOv::GetEnumItem, index);
}

IEnumOv* ToIModelNamespaceImpOv::GetEnum(const StringBase& name) const {
    return Model_(ERR_ENUMERATION).GetEnum(AddPrefix_(name));
}

IEnumOv* ToIModelNamespaceImpOv::CreateEnum(const StringBase& name) {
    CheckProtection_();
    return model_->CreateEnum(AddPrefix_(name), this);
}

void ToIModelNamespaceImpOv::DeleteEnum(const StringBase& name) {
    CheckProtection_();
    model_->DeleteEnum(AddPrefix_(name));
}

void ToIModelNamespaceImpOv::CreateBaseModel(const StringBase& name, const StringBase& version) {
    CheckProtection_();
    // Name and version go on unqualified and nothing is tagged with this view.
    model_->CreateBaseModel(name, version);
}

StringBase ToIModelNamespaceImpOv::MapAttributeName(const StringBase& entityName,
                                                    const StringBase& attributeName) const {
    // Just the entity name is qualified; the attribute name passes unchanged.
    return Model_(ERR_ENTITY).MapAttributeName(AddPrefix_(entityName), attributeName);
}

StringBase ToIModelNamespaceImpOv::MapAttributeBaseName(const StringBase& entityName,
                                                        const StringBase& attributeName) const {
    return Model_(ERR_ENTITY).MapAttributeBaseName(AddPrefix_(entityName), attributeName);
}

IModelNamespaceOv* ToIModelNamespaceImpOv::CreateNamespace(const StringBase& prefix,
                                                           const StringBase& uri) {
    CheckProtection_();
    // The new namespace belongs to the model and is not nested in this view: its prefix is not
    // combined with this one.
    return model_->CreateNamespace(prefix, uri);
}

IModelNamespaceOv* ToIModelNamespaceImpOv::CreateNamespaceNoThrow(const StringBase& prefix,
                                                                  const StringBase& uri) {
    // A write-protected model or a detached view still makes this throw, so callers must be ready
    // for that error.
    CheckProtection_();
    return model_->CreateNamespaceNoThrow(prefix, uri);
}

IModelNamespaceOv* ToIModelNamespaceImpOv::GetNamespaceByPrefix(const StringBase& prefix) const {
    return Model_(ERR_WRITE_PROTECTED).GetNamespaceByPrefix(prefix);
}

IModelNamespaceOv* ToIModelNamespaceImpOv::GetNamespaceByUri(const StringBase& uri) const {
    return Model_(ERR_WRITE_PROTECTED).GetNamespaceByUri(uri);
}

IModelNamespaceOv*
ToIModelNamespaceImpOv::GetNamespaceByPrefixNoThrow(const StringBase& prefix) const {
    return model_ ? model_->GetNamespaceByPrefixNoThrow(prefix) : nullptr;
}

IModelNamespaceOv* ToIModelNamespaceImpOv::GetNamespaceByUriNoThrow(const StringBase& uri) const {
    return model_ ? model_->GetNamespaceByUriNoThrow(uri) : nullptr;
}

std::int32_t ToIModelNamespaceImpOv::CountNamespaceItems() const {
    return model_ ? model_->CountNamespaceItems() : 0;
}

IModelNamespaceOv* ToIModelNamespaceImpOv::GetNamespaceItem(std::int32_t index) const {
    // A detached view counts 0 namespaces, so every index is out of range.
    return Model_(ERR_RANGE).GetNamespaceItem(index);
}

StringBase ToIModelNamespaceImpOv::GetPrefix() {
    return prefix_;
}

StringBase ToIModelNamespaceImpOv::GetUri() {
    return uri_;
}

IModelOv* ToIModelNamespaceImpOv::GetModel() const {
    // Null once the view is detached. No reference is added for the caller.
    return model_;
}

} // namespace Orvel
