// The root of one store, and at the same time its model: everything a store holds (its converter
// with the no-value markers and format strings, its swap settings and swap records, and later
// its entities, instances, undo log, name map and plugin) is reached from here and destroyed
// with it. Made only by CreateDastru and destroyed by DeleteDastru, or by the model's last
// Release once DeleteOnRelease(true) was called.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "foundation/Vector.h"
#include "model/GlobalsCodeOv.h"
#include "model/InstDelCodeOv.h"
#include "model/ToIModelImpOv.h"
#include "model/ToNameIndexOv.h"
#include "model/ToNameMapOv.h"
#include "model/ToStoreUndoPerformerOv.h"
#include "model/ToTypeStringsOv.h"
#include "values/ToConvertOv.h"
#include "values/ToSwapStateOv.h"
#include "values/ToTimeOv.h"
#include "values/ValTypOv.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

class IUndoPerformerOv;
class ToInstOv;
class ToUndoOv;

class MIVOSR_API ToStructureOv : public Orvel::ToIModelImpOv {
public:
    ToStructureOv(const ToStructureOv&) = delete;
    ToStructureOv& operator=(const ToStructureOv&) = delete;

    // An empty store, or null when the store object cannot be allocated. Throws
    // Orvel::cErrCodeOv 81 when one of its members cannot be; nothing is left behind then.
    static ToStructureOv* CreateDastru();
    // Destroys the store with everything it owns; null is ignored.
    static void DeleteDastru(ToStructureOv* store);

    // The store itself.
    ToStructureOv* GetDastru() override;

    // The store's name map (aliases of entities and attributes).
    const Orvel::ToNameMapOv& GetNameMap() const override;
    Orvel::ToNameMapOv& GetNameMap();

    // The entity registry. Entities are numbered from 1 in list order (creation order until
    // SortEntities); names are looked up by the store's case rule.
    using Orvel::ToIModelImpOv::CreateEntity;
    // A new entity with that identifier; null when the name is empty or exists.
    ToEntityOv* CreateEntity(const ko::xel::StringBase& name, std::int32_t identifier);
    // CreateSubEntityWithoutAttributes, then copies of all the base entity's attributes.
    ToEntityOv* CreateSubEntity(const ko::xel::StringBase& name, ToEntityOv* baseEntity,
                                std::int32_t identifier) override;
    std::int32_t DoesEntityExist(const ko::xel::StringBase& name) const;
    // Of several names that differ only in case, the one created first when the store is not
    // case-sensitive.
    ToEntityOv* GetEntityByName(const ko::xel::StringBase& name) const override;
    // Entity n, null outside 1..count.
    ToEntityOv* GetEntityByIndex(std::int32_t n) const override;
    // The entity's number, 0 when it is not one of this store's.
    std::int32_t GetEntityIndex(const ToEntityOv* entity) const;
    std::int32_t CountEntities() const override;
    // The entity list itself, valid until it changes.
    ToEntityOv** ListEntities();
    // 31 when there is no such entity, else DeleteEntity.
    Orvel::cErrCodeOv DeleteEntityByName(const ko::xel::StringBase& name) override;
    // Destroys an entity of this store and every link other entities hold to it (supertype,
    // subtype, select type); 31 when it is not one of this store's, 40 while it has live
    // instances of any kind. The last entity takes the
    // type strings with it. The name map forgets what it read, as it keys entities by pointer.
    Orvel::cErrCodeOv DeleteEntity(ToEntityOv* entity);
    // 1 when any entity answers its GetModified with not 0.
    std::int32_t GetModified() const;
    // SetModified and ResetModified of every entity.
    void SetModified();
    void ResetModified();
    // Mode 0 by name (case ignored), 1 by identifier, as a selection sort does it (equal keys
    // may change places); other modes and fewer than two entities change nothing. Always 0.
    Orvel::cErrCodeOv SortEntities(std::int32_t mode);
    // Gives every inverse attribute's partner on the referenced entity INVERSE 3 and the
    // inverse's name; 31 when an inverse has no referenced entity, 35 when the partner is
    // missing. Entities before a failing one keep their changes.
    Orvel::cErrCodeOv CompleteInverseAttributes();
    void SetSchema(const ko::xel::StringBase& schema);
    // Takes the text over without allocating, so that a schema name can be restored when
    // memory has run out.
    void SetSchema(ko::xel::StringBase&& schema) noexcept;
    ko::xel::StringBase GetSchema() const;
    // The schema name without a copy.
    const ko::xel::StringBase& SchemaName_() const noexcept { return schema_; }
    // Free a list that an operation allocated for the caller and set the pointer to null; null
    // is allowed.
    static void DeleteEntityList(ToEntityOv**& list) noexcept;
    static void DeleteInstanceList(ToInstOv**& list) noexcept;

    // The type strings (see ToTypeStringsOv).
    std::int32_t NewTypeString(std::int32_t typeClass = 0);
    void SetTypeStringClass(std::int32_t n, std::int32_t typeClass);
    std::int32_t GetTypeStringClass(std::int32_t n) const;
    std::int32_t AddToTypeString(std::int32_t n, const ko::xel::StringBase& word);
    std::int32_t RemoveFromTypeString(std::int32_t n, std::int32_t k);
    ko::xel::StringBase GetTypeString(std::int32_t n, std::int32_t k) const;
    std::int32_t CountTypeStrings(std::int32_t n, std::int32_t& words) const;

    // One setting per call, chosen by selector (cGlobalsCodeOv); unknown selectors change
    // nothing and nothing is reported. number is pointer-wide because selector 19 carries an
    // instance pointer; the 32-bit settings take its low 32 bits, the 64-bit ones all of it.
    void SetGlobals(std::int32_t selector, std::intptr_t number, double real,
                    const ko::xel::StringBase& text);

    // The converter's format string of a value type (it keeps those of float, double and time
    // and ignores the others).
    void SetFormatString(Orvel::cValTypOv type, const ko::xel::StringBase& format);
    // The float format for 5, the time format for 7, the double format for any other type.
    const ko::xel::StringBase& GetFormatString(Orvel::cValTypOv type) const;

    // The no-value markers of value types 1, 2, 3, 4, 11, 5, 6, 7, 8 and 9.
    const std::uint8_t& NOVALUE_B() const { return converter_->NoValueByte; }
    const std::int16_t& NOVALUE_S() const { return converter_->NoValueShort; }
    const std::int32_t& NOVALUE_L() const { return converter_->NoValueLong; }
    const std::int64_t& NOVALUE_N() const { return converter_->NoValueInt64; }
    const std::uint64_t& NOVALUE_U() const { return converter_->NoValueUInt64; }
    const float& NOVALUE_F() const { return converter_->NoValueFloat; }
    const double& NOVALUE_D() const { return converter_->NoValueDouble; }
    const Orvel::ToTimeOv& NOVALUE_T() const { return converter_->NoValueTime; }
    const ko::xel::StringBase& NOVALUE_CS() const { return converter_->NoValueString; }
    ToInstOv* const& NOVALUE_INST() const { return converter_->NoValueReference; }

    Orvel::ToConvertOv* GetConverter() const { return converter_.get(); }

    // Converts count values of sourceType into destinationType through the store's converter
    // (ToConvertOv::Convert): without enumeration, with the enumeration of attribute number
    // of entity (none when entity is null or has no such attribute), or with the one given.
    Orvel::cErrCodeOv ConvertValType(void* destination, Orvel::cValTypOv destinationType,
                                     const void* source, Orvel::cValTypOv sourceType,
                                     std::int32_t count) const;
    Orvel::cErrCodeOv ConvertValType(void* destination, Orvel::cValTypOv destinationType,
                                     const void* source, Orvel::cValTypOv sourceType,
                                     std::int32_t count, const ToEntityOv* entity,
                                     std::int32_t number) const;
    Orvel::cErrCodeOv ConvertValType(void* destination, Orvel::cValTypOv destinationType,
                                     const void* source, Orvel::cValTypOv sourceType,
                                     std::int32_t count, Orvel::IEnumOv* enumeration) const;

    // Not 0: values written under undo that equal the old ones record no undo action.
    std::int32_t CompareOnUndo() const { return compareOnUndo_; }

    // Not 0: entity names, attribute names and AreStringsEqual compare code unit by code unit;
    // 0: without regard to case.
    std::int32_t GetCaseSensitivity() const { return caseSensitivity_; }
    void SetCaseSensitivity(std::int32_t caseSensitive) { caseSensitivity_ = caseSensitive; }

    // Whether the entities' filters apply when instances are counted or listed.
    std::int32_t IsFilterActive() const { return filterActive_; }
    void SetFilterActive(std::int32_t active) { filterActive_ = active; }

    // 1 only while the store destroys its entities, which read it in their own destruction.
    const std::int32_t& DestructorMode() const { return destructorMode_; }

    // The store's wildcards: one character, any run of characters, escape.
    const char16_t* GetWildcards() const { return wildcards_; }

    // The settings of selectors 31 and 39, kept without effect; 0 for any other selector.
    std::int32_t GetKeptGlobal(std::int32_t selector) const;

    // The swap settings, swap file and record pool the store's vector channels share.
    ToSwapStateOv& GetSwapState() { return swap_; }

    // Registers the host's instance-deletion callback and its user data; null: no one is told.
    void SetInstDelNotifierFunction(InstDelNotifierFunctionOv notifier, void* userData);
    // Tells the registered callback, if any, why instance is about to change.
    void NotifyInstanceDeletion(ToInstOv* instance, cInstDelCodeOv reason) const;

    // 1 when both texts are equal by the store's case setting, else 0.
    std::int32_t AreStringsEqual(const ko::xel::StringBase& a, const ko::xel::StringBase& b) const;

    // 1 when buffers a and b hold the same n values of one type, else 0: bits for integers and
    // references, floating-point equality for float and double (+0 equals -0, NaN nothing),
    // time equality, and strings without regard to case whatever the store's case setting.
    // Types that differ give 0; n of 0 or less and types without elements give 1; a null buffer
    // with values to compare gives 0.
    std::int32_t AreBuffersEqual(const void* a, Orvel::cValTypOv typeA, const void* b,
                                 Orvel::cValTypOv typeB, std::int32_t n) const;
    // The same test with strings compared code unit by code unit, for compare on undo: a change
    // of letter case alone is a change that undo must be able to take back.
    std::int32_t AreBuffersEqualExact(const void* a, Orvel::cValTypOv typeA, const void* b,
                                      Orvel::cValTypOv typeB, std::int32_t n) const;

    // The undo front. Each operation forwards to the store's undo log and gives 0 (an empty
    // text) while undo is off. The log's own final deletions and performed actions call host
    // code; while they run, InitUndo, ClearUndo and DeInitUndo answer 0 and change nothing.

    // Destroys the current log, then makes one with the limits (below 1: 1000 steps, 100000
    // actions); 1 when it was made, 0 when not (undo is off then).
    std::int32_t InitUndo(std::int32_t maxSteps, std::int32_t maxActions);
    // Destroys the log: undo is off. 1 when a log was destroyed.
    std::int32_t DeInitUndo();
    // Drops all history: InitUndo with the current log's limits.
    std::int32_t ClearUndo();
    std::int32_t BeginUndoStep();
    std::int32_t EndUndoStep();
    // Pauses and resumes the open step (PauseUndoStep 1 and 0).
    std::int32_t InterruptUndoStep();
    std::int32_t ContinueUndoStep();
    std::int32_t CountUndoSteps() const;
    std::int32_t CountUndoActions() const;
    std::int32_t Undo();
    // 1 while a step is open and not paused: recorders record only then.
    std::int32_t IsUndoStepOpen() const;
    ToUndoOv* GetUndo() const { return undo_; }
    // Steps begun minus steps undone.
    std::int32_t GetUndoCounter() const;
    // Records the text as an application action of the open step; 1 when undo is on.
    std::int32_t AddUndoApplicationAction(const ko::xel::StringBase& text);
    std::int32_t CountUndoApplicationActions() const;
    ko::xel::StringBase GetUndoApplicationAction(std::int32_t n) const;

    // The model written as an EXPRESS schema file (the number is not used); 60 when the file
    // cannot be written, and the file is then as it was.
    Orvel::cErrCodeOv SaveMetaData(const ko::xel::StringBase& fileName, std::int32_t unused);
    // The instances written as a STEP physical file (the number is not used); the store gets
    // the three header entities and instances when it lacks them. 60 when the file cannot be
    // written, 30 without header instances, or the code of a value that cannot be read; the
    // file is then as it was.
    Orvel::cErrCodeOv SaveData(const ko::xel::StringBase& fileName, std::int32_t unused);
    // LoadMetaData and LoadData read the same way: an EXPRESS schema or a STEP physical file,
    // whichever the file holds (see ReadStepOrExpressFile).
    Orvel::cErrCodeOv LoadMetaData(const ko::xel::StringBase& fileName, std::int32_t logFlag,
                                   const ko::xel::StringBase& logFileName);
    Orvel::cErrCodeOv LoadData(const ko::xel::StringBase& fileName, std::int32_t logFlag,
                               const ko::xel::StringBase& logFileName);

    // Test seam: the performer the store's undo logs perform through, this one and later ones.
    void SetUndoPerformer_(IUndoPerformerOv* performer);

protected:
    // CreateEntity, linked below the base entity with its special-entity kind; null for a null
    // base.
    ToEntityOv* CreateSubEntityWithoutAttributes(const ko::xel::StringBase& name,
                                                 ToEntityOv* baseEntity,
                                                 std::int32_t identifier) override;

private:
    ToStructureOv();
    ~ToStructureOv() override;

    // The store object lives on the task allocator, so its failure seam reaches it; CreateDastru
    // asks without throwing, and the store's memory goes back the same way when the constructor
    // throws.
    static void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept;
    static void operator delete(void* p, const std::nothrow_t&) noexcept;
    static void operator delete(void* p) noexcept;

    void RestoreDefaults_();
    static std::int32_t BuffersEqual_(const void* a, Orvel::cValTypOv typeA, const void* b,
                                      Orvel::cValTypOv typeB, std::int32_t n, bool exactStrings);
    static bool StringsEqual_(const ko::xel::StringBase& a, const ko::xel::StringBase& b,
                              bool exact);
    // Destroys the log; it stays reachable while it runs its final deletions, so the instances
    // they destroy still void the log's other actions naming them.
    void DestroyUndo_() noexcept;

    // Members in the store's documented order; the entity registry, the undo front and the
    // plugin front add theirs at the places marked.
    InstDelNotifierFunctionOv instDelNotifier_ = nullptr;
    void* instDelUserData_ = nullptr;
    ToSwapStateOv swap_;
    // The name map sits beside the entity name index: made with it, destroyed right before it.
    std::unique_ptr<Orvel::ToNameMapOv> nameMap_;
    std::unique_ptr<EntityNameIndex> entityIndex_;
    std::int32_t caseSensitivity_ = 0;
    std::int32_t filterActive_ = 0;
    ToTypeStringsOv typeStrings_;
    ToUndoOv* undo_ = nullptr; // owned; null while undo is off
    // The store's own performer unless a test put another in its place.
    ToStoreUndoPerformerOv ownPerformer_{this};
    IUndoPerformerOv* undoPerformer_ = &ownPerformer_;
    const char16_t wildcards_[3] = {u'?', u'*', u'\x1B'};
    std::int32_t destructorMode_ = 0;
    std::int32_t compareOnUndo_ = 1;
    std::unique_ptr<Orvel::ToConvertOv> converter_;
    ko::xel::Vector<ToEntityOv*> entities_;
    // [plugin bridge]
    ko::xel::StringBase schema_;
    std::int32_t kept31_ = 1;
    std::int32_t kept39_ = 524288;
};
