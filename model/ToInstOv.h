// One instance of an entity, the object every other part of the store works with. It stores no
// values itself: it owns one implementation (in memory, or backed by a storage plugin) and passes
// every data operation to exactly one of its operations, after checking attribute numbers
// against the entity and turning channel names into numbers. It records the undo actions of
// instance-attribute changes and holds the plugin instance handle that binds it to a plugin.
//
// Entities create and destroy instances; attribute numbers and value positions count from 1.
#pragma once

#include "foundation/MemAlloc.h"
#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "foundation/Vector.h"
#include "model/InstKindsOv.h"
#include "model/ToFlagsOv.h"
#include "values/ErrCodeOv.h"
#include "values/ToTimeOv.h"
#include "values/ValElementType.h"
#include "values/ValTypOv.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

class ToChannelOv;
class ToEntityOv;
class ToInstAbstractOv;
class ToStructureOv;
class ToUndoOv;

namespace Orvel {
class IAttributeOv;
class IPluginInstanceOv;

// The element types of the typed value overloads of an instance.
template <class T>
concept InstanceElement = std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::int16_t> ||
    std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t> ||
    std::is_same_v<T, std::uint64_t> || std::is_same_v<T, float> || std::is_same_v<T, double> ||
    std::is_same_v<T, ko::xel::StringBase> || std::is_same_v<T, ToTimeOv> ||
    std::is_same_v<T, ::ToInstOv*>;
} // namespace Orvel

class MIVOSR_API ToInstOv : public ko::xel::TaskAllocated {
    friend class ToEntityOv;
    // Its plugin side sets the flag word.
    friend class ToInstInOv;
    // Build instances over implementations of their own choosing.
    friend class ToInstOvTest;
    friend struct StepTestInstances;
    friend class EntityInstancesTest;
    // Reaches the in-memory implementation's plugin side.
    friend class InMemoryInstanceTest;
    // Serves a reference channel of its own to the filter evaluation.
    friend class FilterEvaluationTest;

public:
    // Makes the implementation of a new instance: null when it cannot be allocated, else the
    // object with code set to 0 or its construction error.
    using ImplementationMaker = ToInstAbstractOv* (*)(ToInstOv* owner, Orvel::cErrCodeOv& code);

    // An internal instance with its data in memory, registered with its entity and marked
    // new: code 0, or 81 when its channels cannot be allocated (no implementation then) or the
    // entity cannot take it.
    ToInstOv(ToEntityOv* entity, Orvel::cErrCodeOv& code);
    ToInstOv(const ToInstOv&) = delete;
    ToInstOv& operator=(const ToInstOv&) = delete;

    // Identity and entity information.
    cInstTypOv WhichInstance() const;
    ToEntityOv* GetMyEntity() const noexcept { return entity_; }
    ToStructureOv* GetDastru() const;
    ToStructureOv* GetMyDastru() const;
    // 1 when entity is the instance's own entity.
    std::int32_t IsInstanceOf(const ToEntityOv* entity) const;
    // 1 when the instance's entity is entity or one of its subtypes at any depth. Each entity
    // is visited once, so a cycle of subtypes ends and shared subtypes cost nothing twice.
    std::int32_t IsKindOf(const ToEntityOv* entity) const;
    std::int32_t GetInstNum() const noexcept { return instNum_; }
    // 1 when the entity has the attribute, of that type, one value for aggregate 0 and a
    // sequence for any other aggregate.
    std::int32_t IsAttributeValid(const ko::xel::StringBase& name, Orvel::cValTypOv type,
                                  cAggregateDimOv aggregate) const;
    // The attribute's description, null for a number out of range.
    const Orvel::IAttributeOv* GetAttributeInfo(std::int32_t index) const;
    // Empty for a number out of range.
    ko::xel::StringBase GetChannelName(std::int32_t index) const;
    // The attribute number, 0 when the entity has no attribute of that name.
    std::int32_t GetChannelIndex(const ko::xel::StringBase& name) const;
    // 0 for a number out of range or an unknown name.
    Orvel::cValTypOv GetValueTypeE(std::int32_t index) const;
    Orvel::cValTypOv GetValueTypeE(const ko::xel::StringBase& name) const;
    void SetUserPar(void* userPar) noexcept { userPar_ = userPar; }
    void* GetUserPar() const noexcept { return userPar_; }

    // Channel length and structure. A bad number answers 11 (35 for DeleteInChannel), an
    // unknown name 35; a count below 0 answers 14 (DeleteInChannel takes -1 for "to the end").
    std::int32_t IsThereAChannel(std::int32_t index);
    Orvel::cErrCodeOv CountValues64(std::int32_t index, std::int64_t& count);
    // The 64-bit count clamped to 0x7FFFFFFF when it does not fit 31 bits.
    Orvel::cErrCodeOv CountValues(std::int32_t index, std::int32_t& count);
    std::int32_t CountValues(std::int32_t index);
    std::int32_t CountValues(const ko::xel::StringBase& name);
    Orvel::cErrCodeOv SetChannelLength(std::int32_t index, std::int32_t length);
    Orvel::cErrCodeOv SetChannelLength(const ko::xel::StringBase& name, std::int32_t length);
    Orvel::cErrCodeOv InitChannelValues(std::int32_t index, std::int32_t start, std::int32_t count,
                                        const void* value, Orvel::cValTypOv type);
    Orvel::cErrCodeOv InitChannelValues(std::int32_t index, std::int32_t count, const void* value,
                                        Orvel::cValTypOv type);
    // Opens count positions at pos (1 to the length + 1) of an in-memory instance, moving the
    // values behind; the opened positions keep their values until written. The plugin-backed
    // implementation does not insert: 1.
    Orvel::cErrCodeOv InsertInChannel(std::int32_t index, std::int32_t pos, std::int32_t count);
    Orvel::cErrCodeOv InsertInChannel(const ko::xel::StringBase& name, std::int32_t pos,
                                      std::int32_t count);
    Orvel::cErrCodeOv DeleteInChannel(std::int32_t index, std::int32_t pos, std::int32_t count);
    Orvel::cErrCodeOv DeleteInChannel(const ko::xel::StringBase& name, std::int32_t pos,
                                      std::int32_t count);
    Orvel::cErrCodeOv ClearReference(ToInstOv* target, std::int32_t index);
    // The channel object, null for a bad number or when the implementation has none.
    ToChannelOv* GetChannelByIndex(std::int32_t index);

    // Values: count values from start, converted into or from type. 14 for a start below 1 or
    // a count below 0.
    Orvel::cErrCodeOv GetVal64(std::int32_t index, std::int64_t start, std::int32_t count,
                               void* buffer, Orvel::cValTypOv type);
    Orvel::cErrCodeOv GetVal(std::int32_t index, std::int32_t start, std::int32_t count,
                             void* buffer, Orvel::cValTypOv type);
    Orvel::cErrCodeOv GetVal(const ko::xel::StringBase& name, std::int32_t start,
                             std::int32_t count, void* buffer, Orvel::cValTypOv type);
    Orvel::cErrCodeOv GetValByName(const ko::xel::StringBase& name, std::int32_t start,
                                   std::int32_t count, void* buffer, Orvel::cValTypOv type);
    Orvel::cErrCodeOv SetVal(std::int32_t index, std::int32_t start, std::int32_t count,
                             const void* data, Orvel::cValTypOv type);
    Orvel::cErrCodeOv SetVal(const ko::xel::StringBase& name, std::int32_t start,
                             std::int32_t count, const void* data, Orvel::cValTypOv type);
    // The typed forms: the value type is that of the elements.
    template <Orvel::InstanceElement T>
    Orvel::cErrCodeOv SetValI(std::int32_t index, const T* data, std::int32_t start,
                              std::int32_t count) {
        return SetVal(index, start, count, data, Orvel::ValTypOf<T>);
    }
    template <Orvel::InstanceElement T>
    Orvel::cErrCodeOv GetVal(const ko::xel::StringBase& name, T* buffer, std::int32_t start,
                             std::int32_t count) {
        return GetValByName(name, start, count, buffer, Orvel::ValTypOf<T>);
    }

    // Set flags of value positions; a bad number or unknown name answers 0 or does nothing.
    std::int32_t IsValueSet(std::int32_t index, std::int32_t pos);
    std::int32_t IsValueSet(const ko::xel::StringBase& name, std::int32_t pos);
    // 1 for a position beyond 31 bits, whatever the channel holds.
    std::int32_t IsValueSet64(std::int32_t index, const std::int64_t& pos);
    void UnSetValue(std::int32_t index, std::int32_t pos);
    void UnSetValue(const ko::xel::StringBase& name, std::int32_t pos);
    void UnSetValuesBehind(std::int32_t index, std::int32_t pos);
    void UnSetValuesBehind(const ko::xel::StringBase& name, std::int32_t pos);
    void SetValueBit(std::int32_t index, std::int32_t pos);
    void SetValueBitsBehind(std::int32_t index, std::int32_t pos);

    // Modified state. The new mark says the instance was never written to a plugin.
    void MarkAsNewInstance(const bool& isNew);
    std::int32_t IsNewInstance() const;
    std::int32_t GetModified(std::int32_t index);
    std::int32_t GetModified(const ko::xel::StringBase& name);
    // 1 when new; else the first modified channel's answer; else the instance attributes'.
    std::int32_t GetModified();
    void SetModified(std::int32_t index);
    void SetModified(const ko::xel::StringBase& name);
    // An internal instance bound to no plugin instance is marked new as well.
    void SetModified();
    void ResetModified(std::int32_t index);
    void ResetModified(const ko::xel::StringBase& name);
    void ResetModified();

    // Instance attributes: named values of this instance alone. Changes are recorded for undo
    // while the store's undo step is open.
    // 41 when the entity allows no instance attributes.
    Orvel::cErrCodeOv AddInstanceAttribute(const ko::xel::StringBase& name, Orvel::cValTypOv type);
    Orvel::cValTypOv GetInstanceAttributeType(const ko::xel::StringBase& name);
    Orvel::cErrCodeOv DeleteInstanceAttribute(const ko::xel::StringBase& name);
    std::int32_t CountInstanceAttributes();
    Orvel::cErrCodeOv ListInstanceAttributes(ko::xel::StringBase* names, std::int32_t capacity,
                                             std::int32_t& count);
    Orvel::cErrCodeOv ListInstanceAttributes(ko::xel::Vector<ko::xel::StringBase>& names);
    Orvel::cErrCodeOv GetInstanceAttribute(const ko::xel::StringBase& name, void* value,
                                           Orvel::cValTypOv type);
    Orvel::cErrCodeOv SetInstanceAttribute(const ko::xel::StringBase& name, const void* value,
                                           Orvel::cValTypOv type);
    Orvel::cErrCodeOv IsSetInstanceAttribute(const ko::xel::StringBase& name, std::uint8_t& isSet);
    Orvel::cErrCodeOv UnSetInstanceAttribute(const ko::xel::StringBase& name);
    Orvel::cErrCodeOv ListModifiedInstanceAttributes(ko::xel::Vector<ko::xel::StringBase>& names);
    Orvel::cErrCodeOv ListDeletedInstanceAttributes(ko::xel::Vector<ko::xel::StringBase>& names);
    void ClearDeletedInstanceAttributes();
    Orvel::cErrCodeOv UnsetModifiedInstanceAttribute(const ko::xel::StringBase& name);
    std::int32_t AreModifiedInstanceAttributes();
    void SetModifiedInstanceAttributes();
    void UnsetModifiedInstanceAttributes();

    // Plugin binding: the handle or null.
    Orvel::IPluginInstanceOv* GetPluginInstance() const noexcept { return plugin_; }
    // Takes a reference on the new handle before it releases the old one; the entity's count
    // of bound instances follows the change between bound and unbound. Always 0.
    Orvel::cErrCodeOv AttachPluginInstance(Orvel::IPluginInstanceOv* plugin);

    // Where the next value of an attribute goes: position 1 of a one-value attribute (14 when
    // set), the first unset position of a bounded sequence (14 when all are set), or behind the
    // last value of an open one; 24 for other aggregate kinds. The STEP reader appends inverse
    // references with it.
    Orvel::cErrCodeOv CheckAddPosition_(std::int32_t index, std::int32_t& position);

private:
    // An internal instance over the implementation make builds: code 34 first, then the
    // maker's; no implementation when it fails; registered with the entity (81 when the
    // entity cannot take it) and marked new.
    ToInstOv(ToEntityOv* entity, ImplementationMaker make, Orvel::cErrCodeOv& code);
    // Tells the store's undo log, deletes the implementation and lets the handle go.
    ~ToInstOv();

    ToFlagsOv& GetInternalFlags_() noexcept { return flags_; }
    ko::xel::StringBase GetChannelName_(std::int32_t index) const;
    // The read behind every GetVal: 14 for a start below 1 or a count below 0, no number check.
    Orvel::cErrCodeOv GetVal64_(std::int32_t index, std::int64_t start, std::int32_t count,
                                void* buffer, Orvel::cValTypOv type);
    Orvel::cErrCodeOv SetVal_(std::int32_t index, std::int32_t start, std::int32_t count,
                              const void* data, Orvel::cValTypOv type);
    bool IsChecked_(std::int32_t index) const;
    // The store's undo log while a step is open, else null.
    ToUndoOv* RecordingUndo_() const;
    // Adds the parameters of restoring the attribute's value: (this, name, type, the value read
    // in type). 81 when the value cannot be read for want of memory.
    Orvel::cErrCodeOv AddValuePars_(ToUndoOv* undo, const ko::xel::StringBase& name,
                                    Orvel::cValTypOv type);
    // Takes the attribute's type and set state before a change and, when it is set, adds the
    // parameters of restoring its value. A failure drops what is pending and is the answer.
    Orvel::cErrCodeOv AddOldValuePars_(ToUndoOv* undo, const ko::xel::StringBase& name,
                                       Orvel::cValTypOv& type, bool& isSet);

    ToEntityOv* entity_;
    ToInstAbstractOv* impl_ = nullptr;
    Orvel::IPluginInstanceOv* plugin_ = nullptr;
    void* userPar_ = nullptr;
    std::int32_t instNum_ = 0;
    ToFlagsOv flags_;
};
