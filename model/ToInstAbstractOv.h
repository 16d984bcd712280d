// The implementation behind an instance front: the operations the front forwards, one virtual
// operation each, and the link back to the owning front. The in-memory and the plugin-backed
// implementation derive from it; the front owns exactly one at a time and replaces it when the
// instance moves between memory and plugin.
//
// Attribute (channel) numbers and value positions count from 1; the front has checked the
// numbers where it answers for bad ones itself.
#pragma once

#include "foundation/MemAlloc.h"
#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "foundation/Vector.h"
#include "values/ErrCodeOv.h"
#include "values/ValTypOv.h"

#include <cstddef>
#include <cstdint>
#include <new>

class ToChannelOv;
class ToEntityOv;
class ToInstOv;
class ToStructureOv;

namespace Orvel {
class IPluginInstanceOv;
}

class MIVOSR_API ToInstAbstractOv : public ko::xel::TaskAllocated {
public:
    explicit ToInstAbstractOv(ToInstOv* owner) noexcept : owner_(owner) {}
    ToInstAbstractOv(const ToInstAbstractOv&) = delete;
    ToInstAbstractOv& operator=(const ToInstAbstractOv&) = delete;
    virtual ~ToInstAbstractOv();

    // Channel length and structure.
    virtual std::int32_t IsThereAChannel(std::int32_t index) = 0;
    virtual Orvel::cErrCodeOv QueryChannelLength(std::int32_t index, std::int64_t& length) = 0;
    // The length QueryChannelLength answers; 0 when it fails. Shared by every implementation.
    virtual std::int64_t GetChannelLength(std::int32_t index);
    virtual Orvel::cErrCodeOv CountValues64(std::int32_t index, std::int64_t& count) = 0;
    virtual Orvel::cErrCodeOv SetChannelLength(std::int32_t index, std::int32_t length) = 0;
    virtual Orvel::cErrCodeOv InitChannelValues(std::int32_t index, std::int32_t start,
                                                std::int32_t count, const void* value,
                                                Orvel::cValTypOv type) = 0;
    virtual Orvel::cErrCodeOv DeleteInChannel(std::int32_t index, std::int32_t pos,
                                              std::int32_t count) = 0;

    // Values, converted from and into the given type.
    virtual Orvel::cErrCodeOv GetVal64(std::int32_t index, std::int64_t start, std::int32_t count,
                                       void* buffer, Orvel::cValTypOv type) = 0;
    virtual Orvel::cErrCodeOv SetVal(std::int32_t index, std::int32_t start, std::int32_t count,
                                     const void* data, Orvel::cValTypOv type) = 0;

    // Instance attributes.
    virtual Orvel::cErrCodeOv AddInstanceAttribute(const ko::xel::StringBase& name,
                                                   Orvel::cValTypOv type) = 0;
    virtual Orvel::cErrCodeOv DeleteInstanceAttribute(const ko::xel::StringBase& name) = 0;
    virtual Orvel::cValTypOv GetInstanceAttributeType(const ko::xel::StringBase& name) = 0;
    virtual std::int32_t CountInstanceAttributes() = 0;
    virtual Orvel::cErrCodeOv
    ListInstanceAttributes(ko::xel::Vector<ko::xel::StringBase>& names) = 0;
    virtual Orvel::cErrCodeOv ListInstanceAttributes(ko::xel::StringBase* names,
                                                     std::int32_t capacity,
                                                     std::int32_t& count) = 0;
    virtual Orvel::cErrCodeOv SetInstanceAttribute(const ko::xel::StringBase& name,
                                                   const void* value, Orvel::cValTypOv type) = 0;
    virtual Orvel::cErrCodeOv GetInstanceAttribute(const ko::xel::StringBase& name, void* value,
                                                   Orvel::cValTypOv type) = 0;
    virtual Orvel::cErrCodeOv IsSetInstanceAttribute(const ko::xel::StringBase& name,
                                                     std::uint8_t& isSet) = 0;
    virtual Orvel::cErrCodeOv UnSetInstanceAttribute(const ko::xel::StringBase& name) = 0;
    virtual Orvel::cErrCodeOv
    ListModifiedInstanceAttributes(ko::xel::Vector<ko::xel::StringBase>& names) = 0;
    virtual Orvel::cErrCodeOv
    ListDeletedInstanceAttributes(ko::xel::Vector<ko::xel::StringBase>& names) = 0;
    virtual void ClearDeletedInstanceAttributes() = 0;
    virtual Orvel::cErrCodeOv UnsetModifiedInstanceAttribute(const ko::xel::StringBase& name) = 0;
    virtual std::int32_t AreModifiedInstanceAttributes() = 0;
    virtual void SetModifiedInstanceAttributes() = 0;
    virtual void UnsetModifiedInstanceAttributes() = 0;

    // The channel object of an attribute, its storage made on demand.
    virtual Orvel::cErrCodeOv GetChannel(std::int32_t index, ToChannelOv*& channel) = 0;

    // Set flags of value positions.
    virtual std::int32_t IsValueSet(std::int32_t index, std::int32_t pos) = 0;
    virtual void UnSetValue(std::int32_t index, std::int32_t pos) = 0;
    virtual void UnSetValuesBehind(std::int32_t index, std::int32_t pos) = 0;
    virtual void SetValueBit(std::int32_t index, std::int32_t pos) = 0;
    virtual void SetValueBitsBehind(std::int32_t index, std::int32_t pos) = 0;

    // Modified state of channels (by number) and of the whole instance.
    virtual void SetModified(std::int32_t index) = 0;
    virtual void SetModified() = 0;
    virtual void ResetModified(std::int32_t index) = 0;
    virtual void ResetModified() = 0;
    virtual std::int32_t GetModified(std::int32_t index) = 0;

    // Removes the references to target from the attribute's values.
    virtual Orvel::cErrCodeOv ClearReference(ToInstOv* target, std::int32_t index) = 0;

    // The stored values of a channel for the fast accessors, with their kind (0 contiguous
    // values, 1 a swap record); null when the channel has none of that type.
    virtual void* GetDoublePointer(std::int32_t index, std::int32_t& kind) = 0;
    virtual void* GetFloatPointer(std::int32_t index, std::int32_t& kind) = 0;
    virtual void* GetLongPointer(std::int32_t index, std::int32_t& kind) = 0;
    virtual void* GetShortPointer(std::int32_t index, std::int32_t& kind) = 0;

    // The owner's plugin instance handle, its entity and its entity's store.
    Orvel::IPluginInstanceOv* GetPluginInstance() const;
    ToEntityOv* GetMyEntity() const;
    ToStructureOv* GetDastru() const;

protected:
    ToInstOv* Owner_() const noexcept { return owner_; }

private:
    ToInstOv* owner_;
};
