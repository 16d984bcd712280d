/*
 * Converts entity and attribute names to aliases and back, using tables read from the name_map and
 * attribute_map instances of the store itself. The first conversion builds the entity table; an
 * attribute table is built per entity when first asked for, starting from that entity's name_map
 * instance. Keys and values point into one text pool, so Reset drops tables and pool together.
 * AddEntity and AddAttribute write instances and reset, leaving the next conversion to read them.
 * While a build runs, building_ stops the reads from starting another. A name without an entry
 * passes unchanged.
 */
#include "model/ToNameMapOv.h"

#include "model/InstKindsOv.h"
#include "model/ToEntityOv.h"
#include "model/ToInstOv.h"
#include "model/ToStructureOv.h"
#include "values/ValTypOv.h"

#include <climits>
#include <new>
#include <utility>
#include <vector>

namespace Orvel {

using ko::xel::StringBase;

namespace {

// Looked up on every conversion until the store has the entity; made once, at load.
const StringBase kNameMapEntityName(u"name_map");
const StringBase kAttributeMapEntityName(u"attribute_map");
// The attributes of the two entities.
const StringBase kEntityNameAttr(u"entity_name");
const StringBase kAliasNamesAttr(u"alias_names");
const StringBase kBaseElementNameAttr(u"base_element_name");
const StringBase kAttributeMappingAttr(u"attribute_mapping");
const StringBase kAttributeNameAttr(u"attribute_name");
// What a conversion in an unknown direction answers.
const StringBase kEmpty;

// Stands for an entity without attribute aliases and is shared by all such entities. Its owner is
// null and Insert asks the owner to pool the texts, so nothing may be inserted into it.
ToNameMapForAttributes sharedEmptyAttributeMap(nullptr);

bool KnownDirection(std::int32_t direction) {
    return direction == ToNameMapOv::TO_NAME || direction == ToNameMapOv::TO_ALIAS;
}

// The stored text of name's entry in the direction, or name itself.
const StringBase& Converted(const ToNameMapBase& map, const StringBase& name,
                            std::int32_t direction) {
    // Anything but TO_ALIAS counts as TO_NAME here, so callers reject unknown directions first.
    const StringBase* found =
        direction == ToNameMapOv::TO_ALIAS ? map.FindAlias(name) : map.FindName(name);
    return found ? *found : name;
}

// Value position of attribute in instance as a string; false when it cannot be read: a
// position beyond the values or not set holds no text, whatever a read of it answers.
bool ReadText(ToInstOv* instance, const StringBase& attribute, std::int32_t position,
              StringBase& text) {
    return position <= instance->CountValues(attribute) &&
           instance->IsValueSet(attribute, position) &&
           instance->GetVal(attribute, position, 1, &text, TYP_STRING) == ERR_OK;
}

cErrCodeOv WriteText(ToInstOv* instance, const StringBase& attribute, std::int32_t position,
                     const StringBase& text) {
    return instance->SetVal(attribute, position, 1, &text, TYP_STRING);
}

// Every entity interface of a store is implemented by its entity.
ToEntityOv* Entity(IEntityOv* entity) {
    return static_cast<ToEntityOv*>(entity);
}

// The instances of entity that the maps read: the store's, then the plugin's.
bool MapInstances(const ToEntityOv& entity, ko::xel::Vector<ToInstOv*>& instances) {
    return entity.GetInstances(WHICH_INTERNAL_AND_PLUGIN, 0, INT32_MAX, instances) == ERR_OK;
}

} // namespace

// The tables.

ToNameMapBase::~ToNameMapBase() = default;

// The later pair wins in each direction separately. After (A, X) and then (B, X), A and B both
// convert to X, but X converts back to B only. If memory runs out, both tables are as before;
// texts already pooled stay until the next Reset.
void ToNameMapBase::Insert(const StringBase& name, const StringBase& alias) {
    const StringBase* pooledName = owner_->AddName(name);
    const StringBase* pooledAlias = owner_->AddName(alias);
    // New entries first, as they are the ones that allocate; the second failing takes the first
    // back. Replacing an entry allocates nothing.
    const auto oldForward = forward_.find(name);
    const auto oldBackward = backward_.find(alias);
    // Stays at the end when the name already has an entry, so the handler below takes back only
    // what this call added.
    Table::iterator newForward = forward_.end();
    if (oldForward == forward_.end())
        newForward = forward_.emplace(pooledName->CStr(), pooledAlias).first;
    if (oldBackward == backward_.end()) {
        try {
            backward_.emplace(pooledAlias->CStr(), pooledName);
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
    node.key() = key->CStr();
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

} // namespace Orvel

// The attribute map cache.

using Orvel::IEntityOv;
using Orvel::ToNameMapForAttributes;

AttributeMapCache::~AttributeMapCache() {
    // The cache owns its maps except the shared empty one, which may stand under several entities
    // and must not be deleted.
    for (const auto& [entity, map] : maps_)
        if (map != &ToNameMapForAttributes::SharedEmpty())
            delete map;
}

ToNameMapForAttributes* AttributeMapCache::Find(const IEntityOv* entity) const noexcept {
    const auto at = maps_.find(entity);
    return at == maps_.end() ? nullptr : at->second;
}

void AttributeMapCache::Remember(const IEntityOv* entity, ToNameMapForAttributes* map) {
    // Creating the slot is the only step that can throw, and it comes before any change to
    // ownership: after a throw the map still belongs to the caller, otherwise to the cache.
    // Remembering the same map again deletes nothing.
    ToNameMapForAttributes*& slot = maps_[entity];
    if (slot && slot != &ToNameMapForAttributes::SharedEmpty() && slot != map)
        delete slot;
    slot = map;
}

namespace Orvel {

// The name map.

ToNameMapOv::~ToNameMapOv() {
    Reset();
}

ToEntityOv* ToNameMapOv::GetNameMapEntity_() const {
    if (!nameMapEntity_ && store_)
        nameMapEntity_ = store_->GetEntityByName(kNameMapEntityName);
    return nameMapEntity_;
}

// Tables and entityInstances_ keep the returned pointer and the characters behind it, so pooled
// texts must stay where they are while the pool grows.
const StringBase* ToNameMapOv::AddName(const StringBase& name) {
    pool_.push_back(name);
    return &pool_.back();
}

void ToNameMapOv::Reset() noexcept {
    // A build in progress holds the only pointer to its unfinished map, so Reset cannot delete it.
    // The flag tells the builder to throw the map away when its reads return.
    if (building_)
        buildDiscarded_ = true;
    entityInstances_.clear();
    nameMapEntity_ = nullptr;
    delete entityMap_;
    entityMap_ = nullptr;
    delete attributeMaps_;
    attributeMaps_ = nullptr;
    // Last, because the keys and values dropped above point into these texts.
    pool_.clear();
}

ToNameMapForEntities* ToNameMapOv::GetEntityMap_() const {
    // During the entity table's own build this answers null, so names converted by its reads pass
    // unchanged instead of starting a second build. During an attribute build the finished entity
    // table is still served.
    if (entityMap_ || building_)
        return entityMap_;
    ToEntityOv* nameMapEntity = GetNameMapEntity_();
    if (!nameMapEntity)
        return nullptr;
    building_ = true;
    buildDiscarded_ = false;
    ToNameMapForEntities* map = nullptr;
    try {
        map = new ToNameMapForEntities(const_cast<ToNameMapOv*>(this));
        FillEntityMap_(*nameMapEntity, *map);
    } catch (const std::bad_alloc&) {
        // Names pass unchanged; the next conversion tries again.
        delete map;
        map = nullptr;
        entityInstances_.clear();
    }
    building_ = false;
    // The map and entityInstances_ may mix texts from before and after the Reset, so both go and
    // this conversion does without a table.
    if (buildDiscarded_) {
        delete map;
        entityInstances_.clear();
        return nullptr;
    }
    entityMap_ = map;
    return map;
}

// Two name_map instances for the same name are treated differently in the two tables: with aliases
// A and then B, the name converts to B, but entityInstances_ keeps the first instance, and its
// attribute mappings are the ones used. If the instances cannot be listed, the map stays empty.
void ToNameMapOv::FillEntityMap_(ToEntityOv& nameMapEntity, ToNameMapForEntities& map) const {
    ko::xel::Vector<ToInstOv*> instances;
    if (!MapInstances(nameMapEntity, instances))
        return;
    // Read first and interned afterwards in one run, so that the pooled texts that lookups
    // compare lie close together rather than between the reads' own allocations.
    struct Read {
        StringBase name;
        StringBase alias;
        bool hasAlias;
        ToInstOv* instance;
    };
    std::vector<Read> reads;
    reads.reserve(instances.Size());
    for (ToInstOv** at = instances.Begin(); at != instances.End(); ++at) {
        Read read{StringBase(), StringBase(), false, *at};
        if (!ReadText(*at, kEntityNameAttr, 1, read.name))
            continue;
        // An instance with a name but no alias still goes into entityInstances_, so its attributes
        // can have aliases although the entity name passes unchanged.
        read.hasAlias = ReadText(*at, kAliasNamesAttr, APPLNAME_INDEX, read.alias);
        reads.push_back(std::move(read));
    }
    auto* self = const_cast<ToNameMapOv*>(this);
    for (const Read& read : reads) {
        if (entityInstances_.find(read.name) == entityInstances_.end())
            entityInstances_.emplace(self->AddName(read.name), read.instance);
        if (read.hasAlias)
            map.Insert(read.name, read.alias);
    }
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
    // Asked while another map is being read: the name passes, and nothing is remembered.
    if (building_)
        return &ToNameMapForAttributes::SharedEmpty();
    // An entity without a name_map instance gets the shared empty map, which is remembered like
    // any other, so later conversions end at the lookup above without another build.
    ToNameMapForAttributes* map = BuildAttributeMap_(entity);
    // A Reset during the build took the cache with it.
    if (attributeMaps_ != cache) {
        if (map != &ToNameMapForAttributes::SharedEmpty())
            delete map;
        return &ToNameMapForAttributes::SharedEmpty();
    }
    try {
        cache->Remember(entity, map);
    } catch (const std::bad_alloc&) {
        // Not remembered: the next conversion tries again.
        if (map != &ToNameMapForAttributes::SharedEmpty())
            delete map;
        return &ToNameMapForAttributes::SharedEmpty();
    }
    return map;
}

ToNameMapForAttributes* ToNameMapOv::BuildAttributeMap_(ToEntityOv* entity) const {
    ToNameMapForAttributes* empty = &ToNameMapForAttributes::SharedEmpty();
    // Needed for more than its answer: building the entity table also fills entityInstances_,
    // which is searched next. It must finish before building_ is set below, or it would refuse to
    // build.
    if (!GetEntityMap_())
        return empty;
    const auto found = entityInstances_.find(entity->Name_());
    if (found == entityInstances_.end())
        return empty;
    // Copied out of the table, because a Reset during the reads below empties entityInstances_ and
    // would leave found dangling.
    ToInstOv* instance = found->second;
    building_ = true;
    buildDiscarded_ = false;
    ToNameMapForAttributes* map = nullptr;
    try {
        map = new ToNameMapForAttributes(const_cast<ToNameMapOv*>(this));
        // The references are read in one call, so a failed read leaves the map without entries, as
        // does a count of 0 or less. A null reference, or a mapping lacking either text, is
        // skipped on its own.
        const std::int32_t count = instance->CountValues(kAttributeMappingAttr);
        std::vector<ToInstOv*> mapped(static_cast<std::size_t>(count > 0 ? count : 0));
        if (count > 0 &&
            instance->GetVal(kAttributeMappingAttr, 1, count, mapped.data(), TYP_REF) == ERR_OK) {
            // Read first, interned afterwards in one run (see FillEntityMap_).
            std::vector<std::pair<StringBase, StringBase>> reads;
            reads.reserve(mapped.size());
            StringBase name, alias;
            for (ToInstOv* mapping : mapped)
                if (mapping && ReadText(mapping, kAttributeNameAttr, 1, name) &&
                    ReadText(mapping, kAliasNamesAttr, APPLNAME_INDEX, alias))
                    reads.emplace_back(name, alias);
            for (const auto& [readName, readAlias] : reads)
                map->Insert(readName, readAlias);
        }
    } catch (const std::bad_alloc&) {
        delete map;
        map = empty;
    }
    building_ = false;
    if (buildDiscarded_) {
        if (map != empty)
            delete map;
        return empty;
    }
    return map;
}

// Gives a map that can be inserted into, putting a new one in place of a missing or shared empty
// one. It reads no instances, and since the cache then has an entry, GetAttributeMap_ serves this
// map as it is until a Reset. Unlike the lookups, it passes an allocation failure on to the
// caller.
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

bool ToNameMapOv::IsRedeclaredAttrib(IEntityOv* entity, const StringBase& attributeName) const {
    if (!GetNameMapEntity_())
        return false;
    // Both tables exist after these two conversions, unless memory ran out.
    ConvertEntityNameEx(Entity(entity)->Name_(), TO_ALIAS);
    ConvertAttributeNameEx(entity, attributeName, TO_ALIAS);
    const ToNameMapForAttributes* map = attributeMaps_ ? attributeMaps_->Find(entity) : nullptr;
    // An entry is enough: an attribute whose alias equals its own name answers true as well.
    return map && map->FindAlias(attributeName) != nullptr;
}

// A null object answer covers both a store without the name_map entity and a failed creation; the
// creation's own error code is not passed on.
cErrCodeOv ToNameMapOv::AddEntity(IEntityOv* entity, const StringBase& alias) {
    const StringBase copy(alias); // may be a pooled text, which Reset frees
    Reset();
    ToInstOv* made = CreateEntityMapInstance_(Entity(entity), copy);
    // What converted names while the instance was filled read it half made.
    Reset();
    return made ? ERR_OK : ERR_NULL_OBJECT;
}

cErrCodeOv ToNameMapOv::AddAttribute(IEntityOv* entity, const StringBase& alias,
                                     const StringBase& attributeName) {
    const StringBase aliasCopy(alias), nameCopy(attributeName); // may be pooled texts
    Reset();
    // Wrapped in a lambda so that every return inside it still reaches the Reset below.
    const cErrCodeOv result = [&] {
        ToInstOv* entityInstance = GetEntityMapInst_(Entity(entity));
        if (!entityInstance)
            return ERR_NULL_OBJECT;
        ToEntityOv* attributeMapEntity = store_->GetEntityByName(kAttributeMapEntityName);
        if (!attributeMapEntity)
            return ERR_ENTITY;
        cErrCodeOv code = ERR_OK;
        ToInstOv* mapping = attributeMapEntity->CreateInstance(&code);
        if (!mapping)
            return code != ERR_OK ? code : ERR_NULL_OBJECT;
        WriteText(mapping, kAttributeNameAttr, 1, nameCopy);
        WriteText(mapping, kAliasNamesAttr, APPLNAME_INDEX, aliasCopy);
        mapping->ResetModified();
        // Appends behind the existing mappings: with 2 present the new one goes to position 3, and
        // a count of 0 or below gives position 1.
        const std::int32_t count = entityInstance->CountValues(kAttributeMappingAttr);
        code = entityInstance->SetVal(kAttributeMappingAttr, (count > 0 ? count : 0) + 1, 1,
                                      &mapping, TYP_REF);
        entityInstance->ResetModified();
        return code;
    }();
    Reset();
    return result;
}

// Scans the instances themselves, since AddAttribute has just emptied entityInstances_. The first
// match wins, as it does there. When none matches, one is created whose alias is the entity's own
// name, so the entity name still converts to itself.
ToInstOv* ToNameMapOv::GetEntityMapInst_(ToEntityOv* entity) {
    ToEntityOv* nameMapEntity = GetNameMapEntity_();
    ko::xel::Vector<ToInstOv*> instances;
    if (!nameMapEntity || !MapInstances(*nameMapEntity, instances))
        return nullptr;
    StringBase name;
    for (ToInstOv** at = instances.Begin(); at != instances.End(); ++at)
        if (ReadText(*at, kEntityNameAttr, 1, name) && name == entity->Name_())
            return *at;
    return CreateEntityMapInstance_(entity);
}

ToInstOv* ToNameMapOv::CreateEntityMapInstance_(ToEntityOv* entity, const StringBase& alias) {
    ToEntityOv* nameMapEntity = GetNameMapEntity_();
    if (!nameMapEntity)
        return nullptr;
    cErrCodeOv code = ERR_OK;
    ToInstOv* instance = nameMapEntity->CreateInstance(&code);
    if (!instance)
        return nullptr;
    const StringBase& oldName = entity->Name_();
    WriteText(instance, kEntityNameAttr, 1, oldName);
    WriteText(instance, kAliasNamesAttr, APPLNAME_INDEX, alias);
    WriteText(instance, kBaseElementNameAttr, 1, oldName);
    instance->ResetModified();
    return instance;
}

ToInstOv* ToNameMapOv::CreateEntityMapInstance_(ToEntityOv* entity) {
    return CreateEntityMapInstance_(entity, entity->Name_());
}

// Returns a copy, which stays valid after a Reset.
StringBase ToNameMapOv::ConvertEntityName(const StringBase& name, std::int32_t direction) const {
    return ConvertEntityNameEx(name, direction);
}

// The result refers to the argument, a pooled text or kEmpty, so it may be used only while the
// argument lives and until the next Reset. With the pair (Part, Teil), TO_ALIAS turns Part into
// Teil and TO_NAME turns it back. An unknown direction gives an empty text only when a table
// exists; without one the name passes.
const StringBase& ToNameMapOv::ConvertEntityNameEx(const StringBase& name,
                                                   std::int32_t direction) const {
    const ToNameMapForEntities* map = GetEntityMap_();
    if (!map)
        return name;
    if (!KnownDirection(direction))
        return kEmpty;
    return Converted(*map, name, direction);
}

StringBase ToNameMapOv::ConvertAttributeName(IEntityOv* entity, const StringBase& name,
                                             std::int32_t direction) const {
    return ConvertAttributeNameEx(entity, name, direction);
}

const StringBase& ToNameMapOv::ConvertAttributeNameEx(IEntityOv* entity, const StringBase& name,
                                                      std::int32_t direction) const {
    // Entities marked SPECIAL_NAME_MAP keep their attribute names, and no map is built for them.
    // This test comes before the direction check, so for them even an unknown direction returns
    // the name.
    if (entity->IsSpecialEntity() == SPECIAL_NAME_MAP || !Cache_())
        return name;
    if (!KnownDirection(direction))
        return kEmpty;
    const ToNameMapForAttributes* map = GetAttributeMap_(Entity(entity));
    return map ? Converted(*map, name, direction) : name;
}

} // namespace Orvel
