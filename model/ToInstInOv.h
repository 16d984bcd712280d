// The implementation of an instance whose data are in memory: one channel per attribute of the
// entity with a modified bit each, and an instance-attribute store made on first need. Every
// change of a channel's values, length or set flags that undo can take back is recorded in the
// store's undo log while a step is open. Through its second base the plugin side fills the
// instance and reads it back.
//
// The channels of the attributes the entity had at construction sit in one block with their
// modified bits; attributes appended later get further blocks on first use, so a channel once
// handed out never moves.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "foundation/Vector.h"
#include "model/IInstCacheOv.h"
#include "model/ToInstAbstractOv.h"
#include "values/ErrCodeOv.h"
#include "values/ValTypOv.h"

#include <cstdint>

class ToInstAttrStoreOv;
class ToUndoOv;

// The two bases both have a ResetModified () that marks everything unmodified, one answering
// nothing, the other a code; these two layers give them one body, ResetAllModified_.
class MIVOSR_API ToInstInSlotsOv_ : public ToInstAbstractOv {
public:
    using ToInstAbstractOv::ResetModified;
    void ResetModified() final { ResetAllModified_(); }

protected:
    using ToInstAbstractOv::ToInstAbstractOv;
    virtual void ResetAllModified_() = 0;
};

class MIVOSR_API ToInstInCacheOv_ : public Orvel::IInstCacheOv {
public:
    Orvel::cErrCodeOv ResetModified() final {
        ResetAllModified_();
        return Orvel::ERR_OK;
    }

protected:
    ~ToInstInCacheOv_() = default;
    virtual void ResetAllModified_() = 0;
};

class MIVOSR_API ToInstInOv final : public ToInstInSlotsOv_, public ToInstInCacheOv_ {
public:
    // Channels for the entity's attributes, their defaults written; code 81 when the channel
    // block cannot be allocated (the instance then has no channels), else 0.
    ToInstInOv(ToInstOv* owner, Orvel::cErrCodeOv& code);
    ~ToInstInOv() override;

    // The maker the instance front builds an internal instance with.
    static ToInstAbstractOv* Make(ToInstOv* owner, Orvel::cErrCodeOv& code);

    // Channel length and structure.
    std::int32_t IsThereAChannel(std::int32_t index) override;
    // 37 (length 0) for a storage that reports a negative length.
    Orvel::cErrCodeOv QueryChannelLength(std::int32_t index, std::int64_t& length) override;
    // The length up to the last set value.
    Orvel::cErrCodeOv CountValues64(std::int32_t index, std::int64_t& count) override;
    Orvel::cErrCodeOv SetChannelLength(std::int32_t index, std::int32_t length) override;
    // Not recorded for undo.
    Orvel::cErrCodeOv InitChannelValues(std::int32_t index, std::int32_t start, std::int32_t count,
                                        const void* value, Orvel::cValTypOv type) override;
    // count -1: from pos to the end.
    Orvel::cErrCodeOv DeleteInChannel(std::int32_t index, std::int32_t pos,
                                      std::int32_t count) override;
    // Opens count positions at pos (1 to length + 1), moving the values behind; the opened
    // positions keep what they held until the caller writes them.
    Orvel::cErrCodeOv InsertInChannel(std::int32_t index, std::int32_t pos, std::int32_t count);

    // Values. Reads beyond 32-bit positions answer 14.
    Orvel::cErrCodeOv GetVal64(std::int32_t index, std::int64_t start, std::int32_t count,
                               void* buffer, Orvel::cValTypOv type) override;
    Orvel::cErrCodeOv SetVal(std::int32_t index, std::int32_t start, std::int32_t count,
                             const void* data, Orvel::cValTypOv type) override;

    // Instance attributes; 35 (or 0, nothing) without an attribute store as each says.
    Orvel::cErrCodeOv AddInstanceAttribute(const ko::xel::StringBase& name,
                                           Orvel::cValTypOv type) override;
    Orvel::cErrCodeOv DeleteInstanceAttribute(const ko::xel::StringBase& name) override;
    Orvel::cValTypOv GetInstanceAttributeType(const ko::xel::StringBase& name) override;
    std::int32_t CountInstanceAttributes() override;
    Orvel::cErrCodeOv ListInstanceAttributes(ko::xel::Vector<ko::xel::StringBase>& names) override;
    Orvel::cErrCodeOv ListInstanceAttributes(ko::xel::StringBase* names, std::int32_t capacity,
                                             std::int32_t& count) override;
    Orvel::cErrCodeOv SetInstanceAttribute(const ko::xel::StringBase& name, const void* value,
                                           Orvel::cValTypOv type) override;
    Orvel::cErrCodeOv GetInstanceAttribute(const ko::xel::StringBase& name, void* value,
                                           Orvel::cValTypOv type) override;
    Orvel::cErrCodeOv IsSetInstanceAttribute(const ko::xel::StringBase& name,
                                             std::uint8_t& isSet) override;
    Orvel::cErrCodeOv UnSetInstanceAttribute(const ko::xel::StringBase& name) override;
    Orvel::cErrCodeOv
    ListModifiedInstanceAttributes(ko::xel::Vector<ko::xel::StringBase>& names) override;
    Orvel::cErrCodeOv
    ListDeletedInstanceAttributes(ko::xel::Vector<ko::xel::StringBase>& names) override;
    void ClearDeletedInstanceAttributes() override;
    Orvel::cErrCodeOv UnsetModifiedInstanceAttribute(const ko::xel::StringBase& name) override;
    std::int32_t AreModifiedInstanceAttributes() override;
    void SetModifiedInstanceAttributes() override;
    void UnsetModifiedInstanceAttributes() override;

    // The channel of the attribute, its storage made on first access.
    Orvel::cErrCodeOv GetChannel(std::int32_t index, ToChannelOv*& channel) override;

    // Set flags; only UnSetValue and UnSetValuesBehind are recorded for undo.
    std::int32_t IsValueSet(std::int32_t index, std::int32_t pos) override;
    void UnSetValue(std::int32_t index, std::int32_t pos) override;
    void UnSetValuesBehind(std::int32_t index, std::int32_t pos) override;
    void SetValueBit(std::int32_t index, std::int32_t pos) override;
    void SetValueBitsBehind(std::int32_t index, std::int32_t pos) override;

    // Modified bits of the channels.
    using ToInstInSlotsOv_::ResetModified;
    void SetModified(std::int32_t index) override;
    void SetModified() override;
    void ResetModified(std::int32_t index) override;
    std::int32_t GetModified(std::int32_t index) override;

    // Removes every reference to target from the attribute's values, keeping the order.
    Orvel::cErrCodeOv ClearReference(ToInstOv* target, std::int32_t index) override;

    void* GetDoublePointer(std::int32_t index, std::int32_t& kind) override;
    void* GetFloatPointer(std::int32_t index, std::int32_t& kind) override;
    void* GetLongPointer(std::int32_t index, std::int32_t& kind) override;
    void* GetShortPointer(std::int32_t index, std::int32_t& kind) override;

    // The plugin side (Orvel::IInstCacheOv).
    ToEntityOv* GetMyEntity() override;
    Orvel::cErrCodeOv SetValues(const ToAttrValsOv& record) override;
    Orvel::cErrCodeOv SetAllValues(Orvel::IAttributeOv* attribute,
                                   Orvel::ToGenValsOv* values) override;
    Orvel::cErrCodeOv GetValues(ToAttrValsOv& record) override;
    Orvel::cErrCodeOv GetAllValues(Orvel::IAttributeOv* attribute,
                                   Orvel::ToGenValsOv& values) override;
    Orvel::cErrCodeOv SetInstanceAttribute(const ko::xel::StringBase& name,
                                           Orvel::ToGenValsOv* values) override;
    ToFlagsOv& SetInstanceAttributesLoaded(const bool& loaded) override;

private:
    struct ChannelBlock_;
    // Where the channel and modified bit of an attribute number live.
    struct Place_ {
        ChannelBlock_* block;
        std::int32_t offset;
    };

    void ResetAllModified_() override;

    // The place of number index; with grow, a block is added for attributes the entity gained
    // since (block null when that fails or the entity has no such attribute).
    Place_ Locate_(std::int32_t index, bool grow);
    // The attribute numbers the blocks cover.
    std::int32_t Covered_() const noexcept;
    void WriteDefaults_();

    // The store's undo log while a step is open, else null.
    ToUndoOv* RecordingUndo_() const;
    // Actions 13 (unset again) for every unset position of first .. last.
    void RecordUnsetPositions_(ToUndoOv* undo, ToChannelOv& channel, std::int32_t index,
                               std::int32_t first, std::int32_t last);
    // One action of the instance and channel with up to two further numbers.
    void RecordPositions_(ToUndoOv* undo, std::int32_t code, std::int32_t index, std::int32_t first,
                          const std::int32_t* second);
    // count values from start in the channel's own type; 81 without memory, a failed read
    // leaves value-initialised values.
    Orvel::cErrCodeOv RecordOldValues_(ToUndoOv* undo, ToChannelOv& channel, std::int32_t index,
                                       std::int32_t start, std::int32_t count);

    // The reading worker of GetVal64, SetVal and the cache: count values from start converted
    // into type.
    Orvel::cErrCodeOv Read_(std::int32_t index, std::int32_t start, std::int32_t count,
                            void* buffer, Orvel::cValTypOv type);
    // 20 unless type is 9, 22 for a reference the attribute does not allow, else 0.
    Orvel::cErrCodeOv CheckReferences_(std::int32_t index, std::int32_t count, const void* data,
                                       Orvel::cValTypOv type) const;
    // The write of SetVal by the channel's stored type.
    Orvel::cErrCodeOv Write_(ToChannelOv& channel, std::int32_t index, std::int32_t start,
                             std::int32_t count, const void* data, Orvel::cValTypOv type);
    // Positions from first to the end get the store's no-value marker and are unset, so that
    // a storage that refuses to shrink keeps no stale value (nor reference).
    void ClearTail_(ToChannelOv& channel, std::int32_t first);
    // Shortens the channel to length; storage that refuses to be emptied is left one position
    // long. The code of the shortening.
    static Orvel::cErrCodeOv CutTo_(ToChannelOv& channel, std::int32_t length);
    // Reads n values of the attribute from position first into a fill of values.
    Orvel::cErrCodeOv FillFrom_(std::int32_t index, std::int32_t first, std::int32_t n,
                                Orvel::ToGenValsOv& values);
    // The attribute number of an attribute of this entity, 0 when it is not one.
    std::int32_t NumberOf_(const Orvel::IAttributeOv* attribute) const;
    // The number and channel length of a record's attribute: 35 for an attribute of another
    // entity, 14 when the record starts beyond the channel's end + 1.
    Orvel::cErrCodeOv RecordChannel_(const ToAttrValsOv& record, std::int32_t& index,
                                     std::int64_t& length);
    // The channel's stored values through get; null when the channel cannot be had.
    template <class T>
    void* DataPointer_(std::int32_t index, std::int32_t& kind,
                       T* (ToChannelOv::*get)(std::int32_t&));
    // The attribute store, made when there is none; null without memory.
    ToInstAttrStoreOv* AttributeStore_();

    ChannelBlock_* channels_ = nullptr; // owned, a chain of blocks
    ToInstAttrStoreOv* attrStore_ = nullptr;
};
