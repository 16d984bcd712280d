#include "model/ToNameMapOv.h"

#include "model/ToEntityOv.h"
#include "model/ToStructureOv.h"

#include <new>

namespace Orvel {

using ko::xel::StringBase;

namespace {

// Looked up on every conversion until the store has the entity; made once, at load.
const StringBase kNameMapEntityName(u"name_map");
// What a conversion in an unknown direction answers.
const StringBase kEmpty;

ToNameMapForAttributes sharedEmptyAttributeMap(nullptr);

bool KnownDirection(std::int32_t direction) {
    return direction == ToNameMapOv::TO_NAME || direction == ToNameMapOv::TO_ALIAS;
}

// The stored text of name's entry in the direction, or name itself.
const StringBase& Converted(const ToNameMapBase& map, const StringBase& name,
                            std::int32_t direction) {
    const StringBase* found =
        direction == ToNameMapOv::TO_ALIAS ? map.FindAlias(name) : map.FindName(name);
    return found ? *found : name;
}

} // namespace

// The tables.

ToNameMapBase::~ToNameMapBase() = default;

void ToNameMapBase::Insert(const StringBase& name, const StringBase& alias) {
    const StringBase* pooledName = owner_->AddName(name);
    const StringBase* pooledAlias = owner_->AddName(alias);
    // New entries first, as they are the ones that allocate; the second failing takes the first
    // back. Replacing an entry allocates nothing.
    const auto oldForward = forward_.find(name);
    const auto oldBackward = backward_.find(alias);
    Table::iterator newForward = forward_.end();
    if (oldForward == forward_.end())
        newForward = forward_.emplace(pooledName, pooledAlias).first;
    if (oldBackward == backward_.end()) {
        try {
            backward_.emplace(pooledAlias, pooledName);
        } catch (...) {
            if (newForward != forward_.end())
                forward_.erase(newForward);
            throw;
        }
    }
    if (oldForward != forward_.end())
        Replace_(forward_, oldForward, pooledName, pooledAlias);
    if (oldBackward != backward_.end())
        Replace_(backward_, oldBackward, pooledAlias, pooledName);
}

void ToNameMapBase::Replace_(Table& table, Table::iterator at, const StringBase* key,
                             const StringBase* value) noexcept {
    // The later key replaces the earlier one too, so that the entry shows the later spelling;
    // both order alike, so the node goes back where it was.
    auto node = table.extract(at);
    node.key() = key;
    node.mapped() = value;
    table.insert(std::move(node));
}

const StringBase* ToNameMapBase::Find_(const Table& table, const StringBase& key) noexcept {
    const auto at = table.find(key);
    return at == table.end() ? nullptr : at->second;
}

const StringBase* ToNameMapBase::FindAlias(const StringBase& name) const noexcept {
    return Find_(forward_, name);
}

const StringBase* ToNameMapBase::FindName(const StringBase& alias) const noexcept {
    return Find_(backward_, alias);
}

ToNameMapForAttributes& ToNameMapForAttributes::SharedEmpty() noexcept {
    return sharedEmptyAttributeMap;
}

// The attribute map cache.

AttributeMapCache::~AttributeMapCache() {
    for (const auto& [entity, map] : maps_)
        if (map != &ToNameMapForAttributes::SharedEmpty())
            delete map;
}

ToNameMapForAttributes* AttributeMapCache::Find(const IEntityOv* entity) const noexcept {
    const auto at = maps_.find(entity);
    return at == maps_.end() ? nullptr : at->second;
}

void AttributeMapCache::Remember(const IEntityOv* entity, ToNameMapForAttributes* map) {
    ToNameMapForAttributes*& slot = maps_[entity];
    if (slot && slot != &ToNameMapForAttributes::SharedEmpty() && slot != map)
        delete slot;
    slot = map;
}

// The name map.

ToNameMapOv::~ToNameMapOv() {
    Reset();
}

ToEntityOv* ToNameMapOv::GetNameMapEntity_() const {
    if (!nameMapEntity_ && store_)
        nameMapEntity_ = store_->GetEntityByName(kNameMapEntityName);
    return nameMapEntity_;
}

const StringBase* ToNameMapOv::AddName(const StringBase& name) {
    pool_.push_back(name);
    return &pool_.back();
}

void ToNameMapOv::Reset() noexcept {
    nameMapEntity_ = nullptr;
    delete entityMap_;
    entityMap_ = nullptr;
    delete attributeMaps_;
    attributeMaps_ = nullptr;
    pool_.clear();
}

ToNameMapForEntities* ToNameMapOv::GetEntityMap_() const {
    if (entityMap_ || !GetNameMapEntity_())
        return entityMap_;
    try {
        entityMap_ = new ToNameMapForEntities(const_cast<ToNameMapOv*>(this));
    } catch (const std::bad_alloc&) {
        // Names pass unchanged; the next conversion tries again.
    }
    return entityMap_;
}

AttributeMapCache* ToNameMapOv::Cache_() const {
    if (attributeMaps_ || !GetNameMapEntity_())
        return attributeMaps_;
    try {
        attributeMaps_ = new AttributeMapCache(nameMapEntity_, APPLNAME_INDEX);
    } catch (const std::bad_alloc&) {
        // Names pass unchanged; the next conversion tries again.
    }
    return attributeMaps_;
}

ToNameMapForAttributes* ToNameMapOv::GetAttributeMap_(ToEntityOv* entity) const {
    AttributeMapCache* cache = Cache_();
    if (!cache)
        return nullptr;
    if (ToNameMapForAttributes* map = cache->Find(entity))
        return map;
    ToNameMapForAttributes& empty = ToNameMapForAttributes::SharedEmpty();
    try {
        cache->Remember(entity, &empty);
    } catch (const std::bad_alloc&) {
        // Not remembered: the next conversion tries again.
    }
    return &empty;
}

ToNameMapForAttributes* ToNameMapOv::OwnAttributeMap_(ToEntityOv* entity) {
    AttributeMapCache* cache = Cache_();
    if (!cache)
        return nullptr;
    ToNameMapForAttributes* map = cache->Find(entity);
    if (map && map != &ToNameMapForAttributes::SharedEmpty())
        return map;
    auto* own = new ToNameMapForAttributes(this);
    try {
        cache->Remember(entity, own);
    } catch (...) {
        delete own;
        throw;
    }
    return own;
}

StringBase ToNameMapOv::ConvertEntityName(const StringBase& name, std::int32_t direction) const {
    return ConvertEntityNameEx(name, direction);
}

const StringBase& ToNameMapOv::ConvertEntityNameEx(const StringBase& name,
                                                   std::int32_t direction) const {
    const ToNameMapForEntities* map = GetEntityMap_();
    if (!map)
        return name;
    if (!KnownDirection(direction))
        return kEmpty;
    return Converted(*map, name, direction);
}

StringBase ToNameMapOv::ConvertAttributeName(ToEntityOv* entity, const StringBase& name,
                                             std::int32_t direction) const {
    return ConvertAttributeNameEx(entity, name, direction);
}

const StringBase& ToNameMapOv::ConvertAttributeNameEx(ToEntityOv* entity, const StringBase& name,
                                                      std::int32_t direction) const {
    if (entity->IsSpecialEntity() == SPECIAL_NAME_MAP || !Cache_())
        return name;
    if (!KnownDirection(direction))
        return kEmpty;
    const ToNameMapForAttributes* map = GetAttributeMap_(entity);
    return map ? Converted(*map, name, direction) : name;
}

} // namespace Orvel
