// The name map of a store: the application names (aliases) that the model gives its entities
// and attributes, read on demand into case-blind lookup tables, and the conversions between
// internal names and aliases in both directions. The interfaces show application names to hosts
// through it. Every text the tables hold is interned in the map's name pool, whose addresses stay
// put until Reset, so a conversion hands out a reference and a lookup neither copies nor
// allocates.
#pragma once

#include "foundation/MemAlloc.h"
#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "foundation/osdep/CompareNoCase.h"
#include "values/ErrCodeOv.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>

class ToEntityOv;
class ToInstOv;
class ToStructureOv;

namespace Orvel {

class IEntityOv;
class ToNameMapOv;

// Two case-blind tables over interned texts: name to alias (forward) and alias to name
// (backward). Keys are ordered by the locale comparison with case ignored; each entry points at
// the pooled text of its key and at the pooled text it converts to.
class MIVOSR_API ToNameMapBase : public ko::xel::TaskAllocated {
public:
    // owner holds the pool the texts are interned in; null only for the shared empty map.
    explicit ToNameMapBase(ToNameMapOv* owner) noexcept : owner_(owner) {}
    ToNameMapBase(const ToNameMapBase&) = delete;
    ToNameMapBase& operator=(const ToNameMapBase&) = delete;
    virtual ~ToNameMapBase();

    // Interns both texts and enters name -> alias and alias -> name; an entry whose key equals
    // a later one without regard to case gives way to it. On a throw (no memory) the tables
    // keep what they had.
    void Insert(const ko::xel::StringBase& name, const ko::xel::StringBase& alias);
    // The stored alias of name, or null.
    const ko::xel::StringBase* FindAlias(const ko::xel::StringBase& name) const noexcept;
    // The stored name of alias, or null.
    const ko::xel::StringBase* FindName(const ko::xel::StringBase& alias) const noexcept;
    bool IsEmpty() const noexcept { return forward_.empty(); }

private:
    // Keys are the terminated texts of pooled names, so that a comparison reads the text
    // without going through the string object first.
    struct NoCaseLess {
        using is_transparent = void;
        bool operator()(const char16_t* a, const char16_t* b) const noexcept {
            return ko::xel::osdep::CompareNoCase(a, b) < 0;
        }
        bool operator()(const char16_t* a, const ko::xel::StringBase& b) const noexcept {
            return ko::xel::osdep::CompareNoCase(a, b.CStr()) < 0;
        }
        bool operator()(const ko::xel::StringBase& a, const char16_t* b) const noexcept {
            return ko::xel::osdep::CompareNoCase(a.CStr(), b) < 0;
        }
    };
    using Table = std::map<const char16_t*, const ko::xel::StringBase*, NoCaseLess>;

    static void Replace_(Table& table, Table::iterator at, const ko::xel::StringBase* key,
                         const ko::xel::StringBase* value) noexcept;
    static const ko::xel::StringBase* Find_(const Table& table,
                                            const ko::xel::StringBase& key) noexcept;

    Table forward_;
    Table backward_;
    ToNameMapOv* owner_;
};

// The entity names of a store and their aliases, from all "name_map" instances.
class MIVOSR_API ToNameMapForEntities final : public ToNameMapBase {
public:
    using ToNameMapBase::ToNameMapBase;
};

// The attribute names of one entity and their aliases, from the "attribute_map" instances its
// "name_map" instance refers to. One shared empty map stands for every entity without one.
class MIVOSR_API ToNameMapForAttributes final : public ToNameMapBase {
public:
    using ToNameMapBase::ToNameMapBase;

    // Made when the library is loaded and never deleted with a cache.
    static ToNameMapForAttributes& SharedEmpty() noexcept;
};

} // namespace Orvel

// The attribute maps of a name map's entities, made on demand: each entity's own map or the
// shared empty one.
class MIVOSR_API AttributeMapCache : public ko::xel::TaskAllocated {
public:
    AttributeMapCache(ToEntityOv* nameMapEntity, std::int32_t aliasPosition) noexcept
        : nameMapEntity_(nameMapEntity), aliasPosition_(aliasPosition) {}
    AttributeMapCache(const AttributeMapCache&) = delete;
    AttributeMapCache& operator=(const AttributeMapCache&) = delete;
    // Deletes every map but the shared empty one.
    ~AttributeMapCache();

    // The entity's map, or null when none is remembered.
    Orvel::ToNameMapForAttributes* Find(const Orvel::IEntityOv* entity) const noexcept;
    // Remembers map (own, or the shared empty one) for the entity, replacing (and deleting) an
    // own one remembered before. On a throw nothing changes and the caller keeps map.
    void Remember(const Orvel::IEntityOv* entity, Orvel::ToNameMapForAttributes* map);

    ToEntityOv* NameMapEntity() const noexcept { return nameMapEntity_; }
    std::int32_t AliasPosition() const noexcept { return aliasPosition_; }

private:
    ToEntityOv* nameMapEntity_;
    std::int32_t aliasPosition_;
    std::map<const Orvel::IEntityOv*, Orvel::ToNameMapForAttributes*> maps_;
};

namespace Orvel {

// The cache is a global class, as the store's older ones; it answers to this namespace too.
using ::AttributeMapCache;

class MIVOSR_API ToNameMapOv : public ko::xel::TaskAllocated {
public:
    // The direction of a conversion: to the alias (1) or back to the name (0). Any other value
    // converts to an empty text.
    enum cConvertDirection : std::int32_t {
        TO_NAME = 0,
        TO_ALIAS = 1,
    };

    // The position among the values of "alias_names" that holds the application name.
    static constexpr std::int32_t APPLNAME_INDEX = 1;

    // Nothing cached, an empty pool. store may be null (a model without a store): then no
    // name is mapped.
    explicit ToNameMapOv(ToStructureOv* store) noexcept : store_(store) {}
    ToNameMapOv(const ToNameMapOv&) = delete;
    ToNameMapOv& operator=(const ToNameMapOv&) = delete;
    ~ToNameMapOv();

    // The store's entity "name_map" (store's case rule), remembered once found; null when the
    // store has none.
    ToEntityOv* GetNameMapEntity_() const;
    // A new pooled copy of name, valid until Reset.
    const ko::xel::StringBase* AddName(const ko::xel::StringBase& name);
    // Forgets everything cached and frees the pool: the next conversion reads the model again.
    void Reset() noexcept;

    ko::xel::StringBase ConvertEntityName(const ko::xel::StringBase& name,
                                          std::int32_t direction) const;
    // The stored text of name's entry, name itself when nothing maps it, empty for an unknown
    // direction (when the store has a "name_map" entity).
    const ko::xel::StringBase& ConvertEntityNameEx(const ko::xel::StringBase& name,
                                                   std::int32_t direction) const;
    // The entity is taken as hosts hold it, by its interface; it is one of this store's.
    ko::xel::StringBase ConvertAttributeName(IEntityOv* entity, const ko::xel::StringBase& name,
                                             std::int32_t direction) const;
    // As ConvertEntityNameEx in the entity's attribute map; the attribute names of "name_map"
    // and "attribute_map" themselves are never converted.
    const ko::xel::StringBase& ConvertAttributeNameEx(IEntityOv* entity,
                                                      const ko::xel::StringBase& name,
                                                      std::int32_t direction) const;

    // Whether the entity's attribute map holds attributeName as a name (not as an alias); false
    // without a "name_map" entity.
    bool IsRedeclaredAttrib(IEntityOv* entity, const ko::xel::StringBase& attributeName) const;
    // Reset, then a new "name_map" instance that gives the entity this alias; 34 when none
    // could be made. The alias may be a text of this map (an Ex answer): it is copied first.
    cErrCodeOv AddEntity(IEntityOv* entity, const ko::xel::StringBase& alias);
    // Reset, then a new "attribute_map" instance giving the attribute this alias, referred to by
    // the entity's "name_map" instance (made when missing): 34 without that instance, 31
    // without an "attribute_map" entity, else the code of the creation or of the reference.
    cErrCodeOv AddAttribute(IEntityOv* entity, const ko::xel::StringBase& alias,
                            const ko::xel::StringBase& attributeName);

    // The entity map, built on first use from the "name_map" instances; null without a
    // "name_map" entity or memory, and while a build is running (a conversion that the build
    // itself sets off answers the name).
    ToNameMapForEntities* GetEntityMap_() const;
    // The entity's attribute map, built on first use (the shared empty one when the model
    // gives the entity no aliases); null without a "name_map" entity or memory.
    ToNameMapForAttributes* GetAttributeMap_(ToEntityOv* entity) const;
    // Test seam: the entity's own attribute map, made empty in place of the shared one when it
    // has none yet, so that entries can be inserted without instances; null without a
    // "name_map" entity. Throws bad_alloc without memory.
    ToNameMapForAttributes* OwnAttributeMap_(ToEntityOv* entity);

private:
    struct ExactLess {
        using is_transparent = void;
        bool operator()(const ko::xel::StringBase* a, const ko::xel::StringBase* b) const noexcept {
            return a->Compare(*b) < 0;
        }
        bool operator()(const ko::xel::StringBase* a, const ko::xel::StringBase& b) const noexcept {
            return a->Compare(b) < 0;
        }
        bool operator()(const ko::xel::StringBase& a, const ko::xel::StringBase* b) const noexcept {
            return a.Compare(*b) < 0;
        }
    };

    // The cache, made on first use; null without a "name_map" entity or memory.
    AttributeMapCache* Cache_() const;
    // Reads every "name_map" instance into the map and the instance index.
    void FillEntityMap_(ToEntityOv& nameMapEntity, ToNameMapForEntities& map) const;
    // The entity's own map from its "name_map" instance; the shared empty one when it has none.
    ToNameMapForAttributes* BuildAttributeMap_(ToEntityOv* entity) const;
    // The entity's "name_map" instance (entity_name equal exactly to its name), made when none.
    ToInstOv* GetEntityMapInst_(ToEntityOv* entity);
    // A new "name_map" instance for the entity with the alias (its own name when none); null
    // without a "name_map" entity or when the instance cannot be made.
    ToInstOv* CreateEntityMapInstance_(ToEntityOv* entity, const ko::xel::StringBase& alias);
    ToInstOv* CreateEntityMapInstance_(ToEntityOv* entity);

    ToStructureOv* store_;
    // Caches: building them changes no observable state, so the const conversions may.
    mutable ToEntityOv* nameMapEntity_ = nullptr;
    mutable ToNameMapForEntities* entityMap_ = nullptr;
    mutable AttributeMapCache* attributeMaps_ = nullptr;
    // The first "name_map" instance of each entity name, exactly; made with the entity map.
    mutable std::map<const ko::xel::StringBase*, ToInstOv*, ExactLess> entityInstances_;
    // A build reads instances, which may convert names or reset the map: a conversion inside
    // answers the name, a Reset inside discards the build.
    mutable bool building_ = false;
    mutable bool buildDiscarded_ = false;
    // A deque keeps every element where it is as it grows.
    std::deque<ko::xel::StringBase> pool_;
};

} // namespace Orvel
