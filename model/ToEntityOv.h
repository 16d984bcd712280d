// One entity of a store's data model: a named type with an identifier, an ordered list of
// attributes (numbered from 1) with a name index, its direct supertypes and subtypes, schema-level
// flags (abstract, supertype constraint), a special-entity kind that some operations treat
// specially, the schema it was defined in and an optional namespace. The store creates and
// destroys entities; component operations number from 1 and answer result codes.
#pragma once

#include "foundation/MemAlloc.h"
#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "foundation/Vector.h"
#include "model/IEntityOv.h"
#include "model/InstKindsOv.h"
#include "model/ToAttributeOv.h"
#include "model/ToIEntityImpOv.h"
#include "model/ToInstanceListOv.h"
#include "model/ToNameIndexOv.h"
#include "values/ErrCodeOv.h"
#include "values/ValTypOv.h"

#include <cstddef>
#include <cstdint>

class ToFilterOv;
class ToInstOv;
class ToStructureOv;
class ToUndoOv;

namespace Orvel {
class IEnumOv;
class IModelNamespaceOv;
class ToGenValsOv;
} // namespace Orvel

class MIVOSR_API ToEntityOv : public Orvel::ToIEntityImpOv, public ko::xel::TaskAllocated {
    friend class ToStructureOv;
    // Registers itself at construction and reports its binding to a plugin instance.
    friend class ToInstOv;
    // Read and preset the instance lists and create instances over test implementations.
    friend class ToInstOvTest;
    friend class EntityInstancesTest;

public:
    // Name copied, schema the store's schema name now, instance attributes allowed, everything
    // else 0 or empty.
    ToEntityOv(const ko::xel::StringBase& name, ToStructureOv* store);
    ToEntityOv(const ToEntityOv&) = delete;
    ToEntityOv& operator=(const ToEntityOv&) = delete;

    Orvel::tSpecialEntityEnumOv MIVOSR_CALL IsSpecialEntity() override;
    Orvel::IModelNamespaceOv* MIVOSR_CALL GetNamespace() override;

    // Destroys the attributes and releases the namespace. Links that other entities hold to
    // this one are the store's business (DeleteEntity).
    ~ToEntityOv() override;

    std::int32_t CountAttributes() const override;
    ko::xel::StringBase GetEntityName() const override;
    // Attribute n, null outside 1..count.
    ToAttributeOv* GetAttributInfo(std::int32_t n) const override;
    // The attribute's number by the store's case rule, 0 when there is none.
    std::int32_t GetAttributeIndex(const ko::xel::StringBase& name) const override;
    // The number of exactly this attribute object (pointers compared), 0 when none.
    std::int32_t GetAttributeIndex(const Orvel::IAttributeOv* attribute) const;
    ToStructureOv* GetDastru() const override;
    // A copy of an attribute of any entity.
    Orvel::cErrCodeOv AddAttribute(const ToAttributeOv& attribute) override;
    // An enumeration attribute (value type 8).
    Orvel::cErrCodeOv AddAttribute(const ko::xel::StringBase& name, Orvel::IEnumOv* enumeration,
                                   cAggregateDimOv aggregate = AGGR_VALUE, std::int32_t lower = 1,
                                   std::int32_t upper = 1) override;
    // A reference attribute to one entity; null: to any entity.
    Orvel::cErrCodeOv AddAttribute(const ko::xel::StringBase& name, ToEntityOv* referenced,
                                   cAggregateDimOv aggregate = AGGR_VALUE, std::int32_t lower = 1,
                                   std::int32_t upper = 1) override;
    // A plain value attribute.
    Orvel::cErrCodeOv AddAttribute(const ko::xel::StringBase& name, Orvel::cValTypOv type,
                                   cAggregateDimOv aggregate = AGGR_VALUE, std::int32_t lower = 1,
                                   std::int32_t upper = 1) override;
    // "AGGRTYPE", "OPTIONAL", "INVERSE", "INHERITED", "DEFTYPE", "LOGICAL" or "REFTYPE" in any
    // case; 35 unknown attribute, 23 value out of range (24 for "AGGRTYPE"); another keyword
    // changes nothing.
    Orvel::cErrCodeOv AttachAttrSpecifier(const ko::xel::StringBase& attributeName,
                                          const ko::xel::StringBase& keyword,
                                          std::int32_t value) override;
    std::int32_t CountSubtypes() const override;
    // Subtype n, null outside 1..count.
    ToEntityOv* GetSubtype(std::int32_t n) const override;
    // The last supertype, null when there is none.
    ToEntityOv* GetSupertype() const override;
    // 35 when there is no such attribute.
    Orvel::cErrCodeOv DeleteAttribute(const ko::xel::StringBase& name) override;
    ko::xel::StringBase GetSchema() const override;
    void SetAbstract(std::int32_t abstract) override;
    std::int32_t GetAbstract() const override;

    // Gives a copy of this entity (in another store) this entity's application name when it
    // differs from the name: the copy's name map records it. 0 or the name map's code.
    Orvel::cErrCodeOv CopyAliasTo(ToEntityOv* copy);

    // The name and schema without a copy.
    const ko::xel::StringBase& Name_() const noexcept { return name_; }
    const ko::xel::StringBase& SchemaName_() const noexcept { return schema_; }

    // Simple members.
    void SetIdentifier(std::int32_t identifier) noexcept { identifier_ = identifier; }
    std::int32_t GetIdentifier() const noexcept { return identifier_; }
    void SetUserPar(void* userPar) noexcept { userPar_ = userPar; }
    void* GetUserPar() const noexcept { return userPar_; }
    void SetInstanceAttributeFacility(std::int32_t allowed) noexcept { instanceAttrs_ = allowed; }
    std::int32_t GetInstanceAttributeFacility() const noexcept { return instanceAttrs_; }
    // Supertype constraint written for the subtypes: 0 none, 1 ONEOF, 2 AND, 3 ANDOR.
    void SetOneOf(std::int32_t oneOf) noexcept { oneOf_ = oneOf; }
    std::int32_t GetOneOf() const noexcept { return oneOf_; }
    // Not 0: AddSubtype puts a subtype in front.
    void SetInsertBefore(std::int32_t insertBefore) noexcept { insertBefore_ = insertBefore; }
    std::int32_t GetInsertBefore() const noexcept { return insertBefore_; }
    // Not 0: adding an attribute whose name exists replaces the old one.
    void OverwriteAttribute(std::int32_t overwrite) noexcept { overwrite_ = overwrite; }
    void MarkAsSpecialEntity(Orvel::tSpecialEntityEnumOv kind) noexcept { special_ = kind; }
    // Only once: 17 when a namespace is set already. Holds one reference.
    Orvel::cErrCodeOv SetNamespace(Orvel::IModelNamespaceOv* nameSpace);

    // Type structure. Supertype operations fail with 32, subtype operations with 33; 50 when
    // the link is present already.
    Orvel::cErrCodeOv AddSupertype(ToEntityOv* entity);
    Orvel::cErrCodeOv RemoveSupertype(ToEntityOv* entity);
    std::int32_t CountSupertypes() const noexcept;
    // Supertype n, null outside 1..count.
    ToEntityOv* GetSupertype(std::int32_t n) const noexcept;
    Orvel::cErrCodeOv AddSubtype(ToEntityOv* entity);
    Orvel::cErrCodeOv RemoveSubtype(ToEntityOv* entity);
    // Direct subtypes plus, for each, its own count: an entity reached along two paths counts
    // twice. A cycle counts each path until it would come back to an entity on it.
    std::int32_t CountAllSubtypes() const;
    // 1 when entity is this one or a supertype at any depth, else 0 (also for null).
    std::int32_t IsKindOf(const ToEntityOv* entity) const;
    // 1 when an instance of entity may be stored in reference attribute n, else 0.
    std::int32_t IsReferenceValid(std::int32_t n, const ToEntityOv* entity) const;
    std::int32_t IsReferenceValid(const ko::xel::StringBase& name, const ToEntityOv* entity) const;
    // IsReferenceValid with the instance's entity; 0 for a null instance.
    std::int32_t IsReferenceValidValue(std::int32_t n, const ToInstOv* instance) const;

    // Instances. Instances live in the live list (positions from 1, in creation order until a
    // deletion moves the last one into the gap) or, deleted while an undo step was open, in the
    // deleted list until their step is undone or dropped. The host's deletion callback is told
    // before each move; it may change the lists itself, so every operation looks its instance
    // up again afterwards.

    // A new in-memory instance, null when refused (22 special kind 1, 34 abstract) or not made
    // (34 no object, 81 no memory); the code, when asked for, says which. Undo action 1 while a
    // step is open.
    ToInstOv* CreateInstance(Orvel::cErrCodeOv* code);

    // The number of instances of the kind; 0 for special kind 1, an abstract entity and kinds
    // outside 0..4. Without a plugin bridge, kind 2 counts none and kind 4 the internal ones.
    // While the store's filtering is on, only the instances that pass the entity's filter count.
    std::int32_t CountInstances(cWhichInstOv kind) const;
    // The instances of the kind from the 0-based match start on, at most max: 14 for a negative
    // start or max and for a start beyond the matches, 81 without memory for the list. While the
    // store's filtering is on, only those that pass the entity's filter, and then the last error
    // a filter evaluation reported, if any.
    Orvel::cErrCodeOv GetInstances(cWhichInstOv kind, std::int32_t start, std::int32_t max,
                                   ko::xel::Vector<ToInstOv*>& instances) const;
    // The same into an array with room for max; count receives the number delivered.
    Orvel::cErrCodeOv GetInstances(cWhichInstOv kind, std::int32_t start, std::int32_t max,
                                   ToInstOv** instances, std::int32_t* count) const;
    // A new array of the live instances, freed with ToStructureOv::DeleteInstanceList; null
    // when there are none or no memory.
    ToInstOv** GetInstanceList() const;
    // Live instance n (from 1), null outside 1..count.
    ToInstOv* GetInstanceByIndex(std::int32_t n) const noexcept { return live_.At(n); }
    // Its position in the live list (from 1), 0 when it is not there.
    std::int32_t GetInstanceIndex(const ToInstOv* instance) const noexcept {
        return live_.Position(instance);
    }
    // The live instance with that instance number, null when none (a walk of the list).
    ToInstOv* GetInstanceByInstNum(std::int32_t number) const;
    // 34 when the instance is not live, else DeleteInstanceByIndex of its position.
    Orvel::cErrCodeOv DeleteInstance(ToInstOv* instance);
    // With an undo step open the instance moves to the deleted list (callback code 0, undo
    // action 2), otherwise it is destroyed (code 3); the last live instance takes its place.
    // 14 outside 1..count, 34 when the callback took it away, 81 when the deleted list cannot
    // grow (nothing changed, nobody told).
    Orvel::cErrCodeOv DeleteInstanceByIndex(std::int32_t n);
    // Destroys a deleted instance (code 2): 34 when it is not in the deleted list, 41 for one
    // bound to a plugin instance without force.
    Orvel::cErrCodeOv FinallyDeleteInstance(ToInstOv* instance, std::int32_t force);
    // Destroys every deleted instance (code 2), in list order.
    Orvel::cErrCodeOv FinallyDeleteAllInstances();
    // Brings a deleted instance back to the end of the live list with its number (code 1): 34
    // when it is not in the deleted list, 81 when the live list cannot grow.
    Orvel::cErrCodeOv UndeleteInstance(ToInstOv* instance);
    // DeleteInstanceByIndex of every live instance of kind 0, 1 or 3, last position first; the
    // first failure ends the walk (an instance the callback took away is none). 15 for other
    // kinds.
    Orvel::cErrCodeOv DeleteAllInstances(cWhichInstOv kind);
    // Deletes a live instance bound to a plugin instance: 34 for null or one not live, 16 for an
    // internal one.
    Orvel::cErrCodeOv ClearExternalInstance(ToInstOv* instance);
    // Destroys every live and deleted instance without notification, undo record or plugin call.
    void RemoveAllInstances();
    // Live instances that hold a plugin instance handle.
    std::int32_t GetBoundInstanceCount_() const noexcept { return boundInstances_; }
    // Changes whenever an attribute is added, replaced, removed or renumbered; no two entities
    // ever share a value, so it tells whether a remembered attribute number still holds.
    std::uint64_t AttributeStamp_() const noexcept { return attributeStamp_; }
    // The store without a virtual call, for the paths run once per instance.
    ToStructureOv* Store_() const noexcept { return store_; }

    // The entity's own filter. SetFilter installs a copy validated against this entity: 152 for
    // null, 81 without memory, the validation's code; the old filter stays on any failure.
    Orvel::cErrCodeOv SetFilter(const ToFilterOv* filter);
    // A new copy of the filter, freed with DeleteFilterCopy; null without filter or memory.
    ToFilterOv* GetFilterCopy() const;
    ToFilterOv* GetFilter() const noexcept { return filter_; }
    // Null is ignored.
    void DeleteFilterCopy(ToFilterOv* copy) const noexcept;
    void RemoveFilter() noexcept;

    // Modified state: 1 while deleted instances are held, else the entity's flag, else the
    // first modified live instance's answer.
    std::int32_t GetModified() const;
    // The flag and every live instance.
    void SetModified();
    void ResetModified();
    // The flag only.
    void SetModifiedFlag() noexcept { modified_ = 1; }
    void ResetModifiedFlag() noexcept { modified_ = 0; }

    // Attributes.
    // A reference attribute whose select types are the n entries of the list (DEFTYPE 2).
    Orvel::cErrCodeOv AddAttribute(const ko::xel::StringBase& name, ToEntityOv* const* selects,
                                   std::int32_t n, cAggregateDimOv aggregate = AGGR_VALUE,
                                   std::int32_t lower = 1, std::int32_t upper = 1);
    // Puts copies of the supertype's first n attributes in front of the own ones; an own
    // attribute of the same name (case ignored) takes the copy's place instead.
    Orvel::cErrCodeOv CopyAttributesFrom(ToEntityOv* supertype, std::int32_t n);
    Orvel::cErrCodeOv DeleteAttribute(const std::int32_t& n);
    ko::xel::StringBase GetAttributeName(std::int32_t n) const;
    std::int32_t DoesAttributeExist(const ko::xel::StringBase& name) const;
    // The value type; 0 when there is no such attribute.
    Orvel::cValTypOv GetAttributeDataType(std::int32_t n) const;
    Orvel::cValTypOv GetAttributeDataType(const ko::xel::StringBase& name) const;
    // The aggregate kind; 2 when there is no such attribute.
    cAggregateDimOv GetAttributeAggrType(std::int32_t n) const;
    cAggregateDimOv GetAttributeAggrType(const ko::xel::StringBase& name) const;
    // 14 for a number outside the attributes, 35 for an unknown name.
    Orvel::cErrCodeOv GetAttributeAggrSize(std::int32_t n, std::int32_t* lower,
                                           std::int32_t* upper) const;
    Orvel::cErrCodeOv GetAttributeAggrSize(const ko::xel::StringBase& name, std::int32_t* lower,
                                           std::int32_t* upper) const;
    // 14 for a number outside the attributes, 23 for an index outside 0..9.
    Orvel::cErrCodeOv SetAttrBez(std::int32_t n, std::int32_t index, std::int32_t value);
    // 0 for a number or index out of range.
    std::int32_t GetAttrBez(std::int32_t n, std::int32_t index) const;
    // 35 for a number outside the attributes, 20 for values of another type.
    Orvel::cErrCodeOv SetDefaults(std::int32_t n, const Orvel::ToGenValsOv* values);
    const Orvel::ToGenValsOv* GetDefaults(std::int32_t n) const;
    std::int32_t CountAttRefSelects(std::int32_t n) const;
    std::int32_t CountAttRefSelects(const ko::xel::StringBase& name) const;
    // Select type m of the attribute, null when there is none.
    ToEntityOv* GetAttRef(std::int32_t n, std::int32_t m) const;
    ToEntityOv* GetAttRef(const ko::xel::StringBase& name, std::int32_t m) const;
    // A new array of the attribute's select types, which the caller frees with
    // ToStructureOv::DeleteEntityList; null when there are none or no such attribute.
    ToEntityOv** GetAttRefSelects(std::int32_t n) const;
    ToEntityOv** GetAttRefSelects(const ko::xel::StringBase& name) const;
    ToEntityOv** GetAttRefSelects(const ToAttributeOv* attribute) const;

    // Specifiers and inverses.
    // Sets aggrtype (0..3), optional (0..1), inverse (0..3) and inherited (0..1) in this
    // order, each only when in range; the result of the last one set, 0 when none.
    Orvel::cErrCodeOv AttachAttrSpecifier(const ko::xel::StringBase& attributeName,
                                          std::int32_t aggrType, std::int32_t optional,
                                          std::int32_t inverse, std::int32_t inherited);
    // The specifier; -1 for an unknown attribute or keyword.
    std::int32_t GetAttrSpecifier(const ko::xel::StringBase& attributeName,
                                  const ko::xel::StringBase& keyword) const;
    // INVERSE 1 and the inverse name; 35 when the attribute is missing.
    Orvel::cErrCodeOv AttachInverse(const ko::xel::StringBase& attributeName,
                                    const ko::xel::StringBase& inverseName);
    // The inverse name when INVERSE is 1 or 3, else empty.
    ko::xel::StringBase GetBaseAttrOfInverse(std::int32_t n) const;
    ko::xel::StringBase GetBaseAttrOfInverse(const ko::xel::StringBase& attributeName) const;
    // Gives the attribute the store type string whose first word is selectName (case
    // ignored), made when there is none, and DEFTYPE 2; 35 when the attribute is missing.
    Orvel::cErrCodeOv AttachSelectName(const ko::xel::StringBase& attributeName,
                                       const ko::xel::StringBase& selectName);
    // Names of the attribute's defined type: "ENUM" or "SELECT" the type's name, "ITEMS" the
    // other words joined by blanks; empty otherwise.
    ko::xel::StringBase GetAttrTypeNames(const ko::xel::StringBase& attributeName,
                                         const ko::xel::StringBase& kind) const;

protected:
    // The creation steps around construct, which builds an instance and sets its code: refused for
    // special kind 1 (22) and abstract entities (34); 34 when no object came; an instance whose
    // code is not 0 leaves the list and is destroyed; undo action 1 while a step is open.
    using InstanceConstructor = ToInstOv* (*)(ToEntityOv* entity, Orvel::cErrCodeOv& code);
    ToInstOv* CreateInstance_(InstanceConstructor construct, Orvel::cErrCodeOv* code);
    // Appends a new instance to the live list and answers its number, the next running number
    // (the first instance gets 2). 0 when the list cannot grow or the numbers are used up: the
    // instance is then not in the list.
    std::int32_t AddInstance(ToInstOv* instance);

private:
    // An instance of this entity took (true) or let go (false) its plugin instance handle; only
    // live instances count.
    void BoundInstanceChanged_(const ToInstOv* instance, bool bound) noexcept;
    // The bound count follows an instance that leaves (-1) or joins (+1) the live list.
    void BoundInstanceMoved_(const ToInstOv* instance, std::int32_t direction) noexcept;
    // The store's undo log while a step is open, else null.
    ToUndoOv* RecordingUndo_() const;
    // The filter instances must pass: the entity's while the store's filtering is on, else null.
    const ToFilterOv* ActiveFilter_() const noexcept;
    // The worker behind both GetInstances forms, with the filter to pass (null: none).
    Orvel::cErrCodeOv GetInstances_(const ToFilterOv* filter, cWhichInstOv kind, std::int32_t start,
                                    std::int32_t max, ko::xel::Vector<ToInstOv*>& instances) const;
    // Records action code with the entity name and the instance as its parameters.
    void RecordInstanceAction_(ToUndoOv* undo, std::int16_t code, ToInstOv* instance);
    // Takes instance n out of the list and destroys it.
    void DestroyAt_(ToInstanceListOv& list, std::int32_t n);
    // A new attribute stamp.
    void AttributesChanged_() noexcept;
    // The attribute of number n, null outside 1..count.
    ToAttributeOv* Attribute_(std::int32_t n) const noexcept;
    ToAttributeOv* Attribute_(const ko::xel::StringBase& name) const;
    bool CaseSensitive_() const;
    // What a name-based AddAttribute asks for: a reference attribute to first (when the type
    // is 9 and first is not null) with the further select types, DEFTYPE 2 when it came from a
    // select list; else an enumeration attribute, else a plain one.
    struct AttributeKind_ {
        Orvel::cValTypOv type;
        Orvel::IEnumOv* enumeration;
        ToEntityOv* first;
        ToEntityOv* const* further;
        std::int32_t furtherCount;
        bool selectList;
        cAggregateDimOv aggregate;
        std::int32_t lower;
        std::int32_t upper;
    };
    Orvel::cErrCodeOv AddAttribute_(const ko::xel::StringBase& name, const AttributeKind_& kind);
    ToAttributeOv* NewAttribute_(const ko::xel::StringBase& name, const AttributeKind_& kind);
    // The one worker behind every AddAttribute: enters or replaces the attribute that make
    // builds under name; takeOver carries the old attribute's specifiers over to its
    // replacement.
    template <class Make>
    Orvel::cErrCodeOv PutAttribute_(const ko::xel::StringBase& name, bool takeOver, Make make);
    // Adds the attribute at the end and enters its name.
    void AppendAttribute_(ToAttributeOv* attribute);
    // Puts the attribute in place of attribute n, which is destroyed.
    void ReplaceAttribute_(std::int32_t n, ToAttributeOv* attribute);
    // Enters every attribute's name again with its number.
    void ReindexAttributes_();
    // Forgets every link to entity, which is about to be deleted: as supertype, as subtype and
    // as select type of an attribute.
    void ForgetEntity_(const ToEntityOv* entity) noexcept;

    std::int32_t identifier_ = 0;
    ToStructureOv* store_;
    ko::xel::Vector<ToEntityOv*> supertypes_;
    ko::xel::Vector<ToEntityOv*> subtypes_;
    std::int32_t abstract_ = 0;
    std::int32_t oneOf_ = 0;
    std::int32_t insertBefore_ = 0;
    std::int32_t overwrite_ = 0;
    std::int32_t instanceAttrs_ = 1;
    ToInstanceListOv live_;    // owned instances
    ToInstanceListOv deleted_; // owned instances, deleted while an undo step was open
    std::int32_t runningNumber_ = 1;
    // Live instances that hold a plugin instance handle.
    std::int32_t boundInstances_ = 0;
    ToFilterOv* filter_ = nullptr; // owned
    std::int32_t modified_ = 0;
    void* userPar_ = nullptr;
    Orvel::tSpecialEntityEnumOv special_ = Orvel::SPECIAL_NONE;
    Orvel::IModelNamespaceOv* namespace_ = nullptr;
    AttrNameIndex attrIndex_;
    std::uint64_t attributeStamp_ = 0;
    ko::xel::Vector<ToAttributeOv*> attributes_;
    ko::xel::StringBase name_;
    ko::xel::StringBase schema_;
};
