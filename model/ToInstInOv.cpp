/*
 * Keeps an instance's values in memory, one channel per attribute number, in linked blocks that
 * also carry the modified bits. Operations reach their channel through GetChannel, which adds a
 * block if needed and initialises the channel on first use. While an undo step is open, operations
 * that change values, flags or lengths record the old state; undo plays the records back last
 * first, so the order of recording matters. Code that depends on the element type is picked at run
 * time through VisitValType, and std::bad_alloc from storage is turned into 81.
 */
#include "model/ToInstInOv.h"

#include "foundation/MemAlloc.h"
#include "model/IAttributeOv.h"
#include "model/ToChannelOv.h"
#include "model/ToEntityOv.h"
#include "model/ToFlagsOv.h"
#include "model/ToInstAttrStoreOv.h"
#include "model/ToInstOv.h"
#include "model/ToStructureOv.h"
#include "model/ToUndoOv.h"
#include "model/UndoAction.h"
#include "values/GibWertLaenge.h"
#include "values/OvNew.h"
#include "values/ToAttrValsOv.h"
#include "values/ToGenValsOv.h"
#include "values/ToTypedBufferOv.h"
#include "values/ValElementType.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <type_traits>

using ko::xel::StringBase;
using Orvel::cErrCodeOv;
using Orvel::cValTypOv;

namespace {

// Channel positions are 32-bit, so sums of positions and counts are formed in 64 bits and compared
// with this limit before they are narrowed.
constexpr std::int64_t kLongMost = std::numeric_limits<std::int32_t>::max();

// Conversions of numbers pass through this much stack, block by block, so that reading or
// writing a few converted values allocates nothing.
constexpr std::size_t kScratchBytes = 2048;

// Storage answers a shortage of memory by throwing; the instance answers it with 81.
template <class Work> cErrCodeOv NoMemoryAs81(Work&& work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return Orvel::ERR_NO_MEMORY;
    }
}

// The channel made length positions long (added positions unset).
cErrCodeOv Resize(ToChannelOv& channel, std::int32_t length) {
    return NoMemoryAs81([&] { return channel.SetChannelLength(length, 0); });
}

// Old values of a channel range, saved before a change so that undo can write them back: on
// the stack when they are numbers that fit, else from OvNew. The buffer is value-initialised: a
// storage that leaves unset values untouched must not hand random bytes to undo.
class OldValues {
public:
    OldValues(ToChannelOv& channel, cValTypOv type, std::int32_t start, std::int32_t count)
        : type_(type), bytes_(std::size_t(count) * std::size_t(Orvel::GibWertLaenge(type))) {
        // Times and strings are objects that need their constructors, so they never use the raw
        // stack bytes. Numbers do while they fit: 256 values of 8 bytes fill the 2048 bytes
        // exactly, and 257 go to OvNew.
        const bool constructed = type == Orvel::TYP_TIME || type == Orvel::TYP_STRING;
        data_ = !constructed && bytes_ <= sizeof stack_
                    ? stack_
                    : OvNew(static_cast<std::uint32_t>(type), static_cast<std::uint32_t>(count));
        if (data_ == nullptr)
            return;
        Zero_();
        // A failed read may have filled part of the buffer, so it is zeroed again and undo gets
        // zeros rather than a mixture.
        if (channel.Getvalues(type, start, count, data_) != Orvel::ERR_OK)
            Zero_(); // strings stay as constructed
    }
    // data_ may point into this object's own stack_, so a copy would refer to the buffer of the
    // original.
    OldValues(const OldValues&) = delete;
    OldValues& operator=(const OldValues&) = delete;
    ~OldValues() {
        // Only a buffer that came from OvNew goes back through OvDelete, with the type it was made
        // with.
        if (data_ != stack_)
            OvDelete(static_cast<std::uint32_t>(type_), data_);
    }

    bool Ok() const noexcept { return data_ != nullptr; }
    const void* Data() const noexcept { return data_; }

private:
    void Zero_() noexcept {
        // Overwriting constructed times or strings with zero bytes would destroy their state, so
        // only numbers and references are cleared.
        if (type_ != Orvel::TYP_TIME && type_ != Orvel::TYP_STRING)
            std::memset(data_, 0, bytes_);
    }

    cValTypOv type_;
    std::size_t bytes_;
    alignas(8) unsigned char stack_[kScratchBytes];
    void* data_ = nullptr;
};

// Action 7: undo writes values (count of type) back from start on.
void RecordValues(ToUndoOv* undo, ToInstOv* owner, std::int32_t index, std::int32_t start,
                  std::int32_t count, const void* values, cValTypOv type) {
    // The AddPar calls gather the parameters of one action and UndoRecord then files them under
    // its number. No other action's parameters may come in between, and the order here has to
    // match what the playback of SetVal reads.
    undo->AddPar(owner);
    undo->AddPar(index);
    undo->AddPar(start);
    undo->AddPar(count);
    undo->AddPar(values, type, count);
    undo->AddPar(static_cast<std::int32_t>(type));
    undo->UndoRecord(cUndoActionOv::SetVal);
}

// The store's no-value marker of a channel element type.
template <class T> const T& NoValue(const ToStructureOv& store) {
    // The element type picks the marker at compile time. The last branch takes what is left over,
    // which for channels is a reference to an instance.
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return store.NOVALUE_B();
    else if constexpr (std::is_same_v<T, std::int16_t>)
        return store.NOVALUE_S();
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return store.NOVALUE_L();
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return store.NOVALUE_N();
    else if constexpr (std::is_same_v<T, std::uint64_t>)
        return store.NOVALUE_U();
    else if constexpr (std::is_same_v<T, float>)
        return store.NOVALUE_F();
    else if constexpr (std::is_same_v<T, double>)
        return store.NOVALUE_D();
    else if constexpr (std::is_same_v<T, Orvel::ToTimeOv>)
        return store.NOVALUE_T();
    else if constexpr (std::is_same_v<T, StringBase>)
        return store.NOVALUE_CS();
    else
        return store.NOVALUE_INST();
}

// A scratch array of count elements of T: on the stack for numbers that fit, else from OvNew
// (null without memory). Numbers start as zero, times and strings as constructed.
template <class T> class Scratch {
public:
    explicit Scratch(std::int32_t count) {
        // The same limit as for old values: 512 values of 4 bytes still fit the stack, 513 go to
        // the heap. The heap buffer may come back null, so callers test Data() before use.
        if (std::is_arithmetic_v<T> && std::size_t(count) * sizeof(T) <= kScratchBytes) {
            data_ = reinterpret_cast<T*>(stack_);
            std::fill_n(data_, count, T{});
        } else {
            heap_ = Orvel::ToTypedBufferOv<T>(count);
            data_ = heap_.Data();
        }
    }
    T* Data() noexcept { return data_; }

private:
    // Types that are never placed here shrink the array to a single byte instead of reserving 2048
    // unused ones.
    alignas(8) unsigned char stack_[std::is_arithmetic_v<T> ? kScratchBytes : 1];
    Orvel::ToTypedBufferOv<T> heap_;
    T* data_ = nullptr;
};

} // namespace

// One block of channels for the attribute numbers first to first + count - 1, followed in the
// same allocation by the channels and their modified bits.
struct ToInstInOv::ChannelBlock_ {
    // Blocks are chained in ascending order without gaps: the next one starts at first + count.
    // Locate_ and Covered_ rely on this.
    ChannelBlock_* next;
    std::int32_t first;
    std::int32_t count;

    ToChannelOv* Channels() noexcept { return reinterpret_cast<ToChannelOv*>(this + 1); }
    // The bits lie behind the last channel, so count must be set before this is called and must
    // not change afterwards.
    std::uint64_t* Bits() noexcept { return reinterpret_cast<std::uint64_t*>(Channels() + count); }
    // Rounds up to whole words: 64 channels need (64 + 63) / 64 = 1 word, 65 need 2.
    static std::size_t Words(std::int32_t count) noexcept { return (std::size_t(count) + 63) / 64; }

    // Null without memory.
    static ChannelBlock_* New(std::int32_t first, std::int32_t count) noexcept {
        // The three sizes must match the layout that Channels() and Bits() compute, as nothing
        // else describes where the parts lie.
        void* memory = ko::xel::MemAllocPlain(sizeof(ChannelBlock_) +
                                              std::size_t(count) * sizeof(ToChannelOv) +
                                              Words(count) * sizeof(std::uint64_t));
        if (memory == nullptr)
            return nullptr;
        auto* block = new (memory) ChannelBlock_{nullptr, first, count};
        // The channels are only constructed here. Initialize runs in GetChannel on first use, so
        // attributes that are never touched stay cheap.
        for (std::int32_t i = 0; i < count; ++i)
            new (block->Channels() + i) ToChannelOv();
        std::fill_n(block->Bits(), Words(count), 0);
        return block;
    }
    static void Delete(ChannelBlock_* block) noexcept {
        // The channels were placed into the block by hand, so their destructors run by hand before
        // the memory is freed. The bits need none.
        for (std::int32_t i = 0; i < block->count; ++i)
            block->Channels()[i].~ToChannelOv();
        ko::xel::MemFree(block);
    }
};

// With a channel size that is a multiple of the word alignment, the bit words are aligned behind
// any number of channels just as they would be behind none.
static_assert(sizeof(ToChannelOv) % alignof(std::uint64_t) == 0);

// Construction.

ToInstInOv::ToInstInOv(ToInstOv* owner, cErrCodeOv& code) : ToInstInSlotsOv_(owner) {
    SetInstanceAttributesLoaded(true);
    // The first block covers exactly the attributes the entity has now; numbers that arrive later
    // get further blocks from Locate_. Without attributes channels_ stays null, which the lookups
    // and the destructor allow for.
    if (const std::int32_t count = GetMyEntity()->CountAttributes(); count > 0) {
        channels_ = ChannelBlock_::New(1, count);
        if (channels_ == nullptr) {
            // A constructor cannot return a code, so failure travels through the reference. The
            // object is still complete enough to be destroyed.
            code = Orvel::ERR_NO_MEMORY;
            return;
        }
    }
    WriteDefaults_();
    code = Orvel::ERR_OK;
}

ToInstInOv::~ToInstInOv() {
    delete attrStore_;
    // The head moves on to the next block before the old one is deleted, because next lies inside
    // the memory being freed.
    while (channels_ != nullptr)
        ChannelBlock_::Delete(std::exchange(channels_, channels_->next));
}

ToInstAbstractOv* ToInstInOv::Make(ToInstOv* owner, cErrCodeOv& code) {
    // Without memory for the object the result is null and the constructor never runs, so code is
    // not written. A caller has to test the pointer as well as the code.
    return new (std::nothrow) ToInstInOv(owner, code);
}

void ToInstInOv::WriteDefaults_() {
    ToEntityOv* entity = GetMyEntity();
    // Items count from 0 and channels from 1, so item 0 fills channel 1. The try sits inside the
    // loop so that one attribute with a bad default does not keep the following ones from getting
    // theirs.
    for (std::int32_t item = 0, items = entity->CountAttributeItems(); item < items; ++item) {
        // A default that cannot be written leaves the channel as it is.
        try {
            Orvel::IAttributeOv* attribute = entity->GetAttributeItem(item);
            if (!attribute->HasDefaultValues())
                continue;
            const Orvel::ToGenValsOv& defaults = attribute->GetDefaultValues();
            // Defaults are written without conversion, so they are taken only when their type is
            // the attribute's own and at least one value exists.
            if (defaults.GetType() != attribute->GetType() || defaults.GetCount() < 1)
                continue;
            // The write goes straight to the channel and bypasses SetVal, so no undo is recorded
            // and no modified bit is set here for a default.
            ToChannelOv* channel = nullptr;
            if (GetChannel(item + 1, channel) == Orvel::ERR_OK)
                channel->Setvalues(defaults.GetType(), 1, defaults.GetCount(),
                                   const_cast<void*>(defaults.GetData()));
        } catch (const cErrCodeOv&) {
        } catch (const std::bad_alloc&) {
        }
    }
}

// Where channels live.

ToInstInOv::Place_ ToInstInOv::Locate_(std::int32_t index, bool grow) {
    // Nearly always the first block, which starts at number 1.
    if (channels_ != nullptr && index >= 1 && index <= channels_->count)
        return {channels_, index - 1};
    // Remembers the tail during the walk, so that a new block can be linked without walking the
    // chain again.
    ChannelBlock_* last = nullptr;
    for (ChannelBlock_* block = channels_; block != nullptr; block = block->next) {
        // Comparing the difference with count avoids forming first + count, which would overflow
        // for a block that ends at the largest 32-bit number.
        if (index >= block->first && index - block->first < block->count)
            return {block, index - block->first};
        last = block;
    }
    // Blocks have no gaps, so a number up to covered that was not found above is below 1. Such
    // numbers, and those the entity does not have, never cause growth.
    const std::int32_t covered = Covered_();
    if (!grow || index <= covered || index > GetMyEntity()->CountAttributes())
        return {nullptr, 0};
    // At least doubling, so that a lookup walks few blocks however often attributes arrive.
    const std::int64_t end =
        std::min<std::int64_t>(std::max<std::int64_t>(index, 2 * std::int64_t(covered)), kLongMost);
    // With 10 numbers covered and 11 asked for, end is max(11, 20) = 20 and the new block holds 11
    // to 20. With nothing covered, number 1 gives a block of one channel.
    ChannelBlock_* block =
        ChannelBlock_::New(covered + 1, static_cast<std::int32_t>(end - covered));
    if (block == nullptr)
        return {nullptr, 0};
    (last != nullptr ? last->next : channels_) = block;
    return {block, index - block->first};
}

std::int32_t ToInstInOv::Covered_() const noexcept {
    // The end of the last block is the answer because the chain is ascending. Starting from 0
    // makes a first block begin at number 1.
    std::int32_t covered = 0;
    for (const ChannelBlock_* block = channels_; block != nullptr; block = block->next)
        covered = block->first + block->count - 1;
    return covered;
}

cErrCodeOv ToInstInOv::GetChannel(std::int32_t index, ToChannelOv*& channel) {
    const Place_ place = Locate_(index, true);
    // Locate_ answers the same for a bad number and for missing memory; checking the number
    // against the entity tells the two apart.
    if (place.block == nullptr)
        return index >= 1 && index <= GetMyEntity()->CountAttributes() ? Orvel::ERR_NO_MEMORY
                                                                       : Orvel::ERR_ATTR_NUMBER;
    ToChannelOv& found = place.block->Channels()[place.offset];
    // A channel that fails to initialise is not handed out: channel is assigned only on success,
    // so a caller's null pointer stays null.
    if (found.IsInitialized() == 0) {
        const cErrCodeOv code = NoMemoryAs81([&] {
            cErrCodeOv result = Orvel::ERR_OK;
            found.Initialize(Owner_(), index, result);
            return result;
        });
        if (code != Orvel::ERR_OK)
            return code;
    }
    channel = &found;
    return Orvel::ERR_OK;
}

std::int32_t ToInstInOv::IsThereAChannel(std::int32_t index) {
    // Looks without growing and does not initialise, so asking whether a channel exists does not
    // bring one into being. A number outside the blocks answers 0.
    const Place_ place = Locate_(index, false);
    return place.block != nullptr ? place.block->Channels()[place.offset].IsInitialized() : 0;
}

// Undo recording.

ToUndoOv* ToInstInOv::RecordingUndo_() const {
    const ToStructureOv* store = GetDastru();
    // Null stands for no open undo step, so callers use one pointer both as the test and as the
    // recorder.
    return store->IsUndoStepOpen() != 0 ? store->GetUndo() : nullptr;
}

void ToInstInOv::RecordPositions_(ToUndoOv* undo, std::int32_t code, std::int32_t index,
                                  std::int32_t first, const std::int32_t* second) {
    undo->AddPar(Owner_());
    undo->AddPar(index);
    undo->AddPar(first);
    // second is a pointer so that an action with one position can leave the parameter out
    // altogether; 0 would be recorded as a real number.
    if (second != nullptr)
        undo->AddPar(*second);
    undo->UndoRecord(code);
}

void ToInstInOv::RecordUnsetPositions_(ToUndoOv* undo, ToChannelOv& channel, std::int32_t index,
                                       std::int32_t first, std::int32_t last) {
    // Counting in 64 bits lets the loop end when last is the largest 32-bit number, where a 32-bit
    // pos would overflow on its final step.
    for (std::int64_t pos = first; pos <= last; ++pos)
        if (channel.IsSet(static_cast<std::int32_t>(pos)) == 0)
            RecordPositions_(undo, cUndoActionOv::UndoUnSetValue, index,
                             static_cast<std::int32_t>(pos), nullptr);
}

cErrCodeOv ToInstInOv::RecordOldValues_(ToUndoOv* undo, ToChannelOv& channel, std::int32_t index,
                                        std::int32_t start, std::int32_t count) {
    const cValTypOv type = channel.GetValueType();
    const OldValues old(channel, type, start, count);
    // Tested before the first record, so a shortage here adds nothing to the undo step.
    if (!old.Ok())
        return Orvel::ERR_NO_MEMORY;
    // Undo plays these back in reverse: the values are written first, which marks their positions
    // as set, and then the unset records clear the flags of positions that had no value. Recorded
    // the other way round, the write would set them again.
    RecordUnsetPositions_(undo, channel, index, start, start + count - 1);
    RecordValues(undo, Owner_(), index, start, count, old.Data(), type);
    return Orvel::ERR_OK;
}

// Channel length and structure.

cErrCodeOv ToInstInOv::QueryChannelLength(std::int32_t index, std::int64_t& length) {
    ToChannelOv* channel = nullptr;
    if (const cErrCodeOv code = GetChannel(index, channel); code != Orvel::ERR_OK)
        return code;
    length = channel->GetChannelLength();
    // A negative length is reported as a code and also replaced by 0, so a caller that ignores the
    // code still gets a usable number.
    if (length < 0) {
        length = 0;
        return Orvel::ERR_NEGATIVE_LENGTH;
    }
    return Orvel::ERR_OK;
}

cErrCodeOv ToInstInOv::CountValues64(std::int32_t index, std::int64_t& count) {
    std::int64_t length = 0;
    if (const cErrCodeOv code = QueryChannelLength(index, length); code != Orvel::ERR_OK)
        return code;
    // The query above has just succeeded for the same number, so this lookup finds an initialised
    // channel and its code needs no test.
    ToChannelOv* channel = nullptr;
    GetChannel(index, channel);
    // Walks back from the end to the last set position. The result is that position, not the
    // number of set ones: with length 5 and only 1 and 3 set, it is 3.
    while (length > 0 && channel->IsSet(static_cast<std::int32_t>(length)) == 0)
        --length;
    count = length;
    return Orvel::ERR_OK;
}

cErrCodeOv ToInstInOv::SetChannelLength(std::int32_t index, std::int32_t length) {
    ToChannelOv* channel = nullptr;
    if (const cErrCodeOv code = GetChannel(index, channel); code != Orvel::ERR_OK)
        return code;
    const std::int32_t old = channel->GetChannelLength();
    // A negative length is left to storage to answer, so nothing is saved for it.
    ToUndoOv* undo = length >= 0 ? RecordingUndo_() : nullptr;
    const cValTypOv type = channel->GetValueType();
    // The values cut off, saved only when one of them is set.
    std::optional<OldValues> cut;
    // Cutting length 10 to 7 concerns positions 8 to 10: they are saved from length + 1 = 8 on,
    // old - length = 3 values. Storage forgets them in the resize, so this has to come first.
    if (undo != nullptr && length < old) {
        bool anySet = false;
        for (std::int32_t pos = length + 1; pos <= old && !anySet; ++pos)
            anySet = channel->IsSet(pos) != 0;
        if (anySet) {
            cut.emplace(*channel, type, length + 1, old - length);
            if (!cut->Ok())
                return Orvel::ERR_NO_MEMORY;
            // The flags are recorded now because they cannot be read once the positions are gone.
            // Being recorded before the values, they are undone after them.
            RecordUnsetPositions_(undo, *channel, index, length + 1, old);
        }
    }
    const cErrCodeOv code = Resize(*channel, length);
    if (code == Orvel::ERR_OK && undo != nullptr) {
        // Undo restores the length first, then the values, then the unset positions.
        if (cut)
            RecordValues(undo, Owner_(), index, length + 1, old - length, cut->Data(), type);
        if (channel->GetAggregateType() == AGGR_SEQUENCE)
            RecordPositions_(undo, cUndoActionOv::SetChannelLength, index, old, nullptr);
    }
    return code;
}

cErrCodeOv ToInstInOv::InitChannelValues(std::int32_t index, std::int32_t start, std::int32_t count,
                                         const void* value, cValTypOv type) {
    ToChannelOv* channel = nullptr;
    if (const cErrCodeOv code = GetChannel(index, channel); code != Orvel::ERR_OK)
        return code;
    return NoMemoryAs81(
        [&] { return channel->InitChannelValues(const_cast<void*>(value), type, start, count); });
}

void ToInstInOv::ClearTail_(ToChannelOv& channel, std::int32_t first) {
    const std::int32_t length = channel.GetChannelLength();
    Orvel::VisitValType<ToInstOv*>(
        channel.GetValueType(),
        [&]<class T>(std::type_identity<T>) {
            const T& marker = NoValue<T>(*GetDastru());
            // Both steps are needed, in this order: the marker replaces the old text, number or
            // reference, and since writing marks the position as set, UnSet has to follow. A first
            // below 1 starts at 1, and one beyond the length does nothing.
            for (std::int32_t pos = std::max(first, 1); pos <= length; ++pos) {
                channel.SetValue(pos, marker);
                channel.UnSet(pos);
            }
        },
        [] {});
}

cErrCodeOv ToInstInOv::DeleteInChannel(std::int32_t index, std::int32_t pos, std::int32_t count) {
    // Tested before the lookup, so deleting nothing succeeds even for a bad attribute number. A
    // count of -1 means up to the end; lower ones are refused.
    if (count == 0)
        return Orvel::ERR_OK;
    if (count < -1)
        return Orvel::ERR_RANGE;
    ToChannelOv* channel = nullptr;
    if (const cErrCodeOv code = GetChannel(index, channel); code != Orvel::ERR_OK)
        return code;
    const std::int32_t length = channel->GetChannelLength();
    // An empty channel has nothing to delete and answers 0 for any pos, which is why this stands
    // before the range test.
    if (length <= 0)
        return Orvel::ERR_OK;
    if (pos < 1 || pos > length)
        return Orvel::ERR_RANGE;
    // With length 10 and pos 4, at most 10 - 4 + 1 = 7 positions remain: a count of 3 stays 3,
    // while 20 or -1 becomes 7.
    const std::int32_t n = count == -1 || count > length - pos + 1 ? length - pos + 1 : count;
    const cValTypOv type = channel->GetValueType();
    if (type == Orvel::TYP_NONE)
        return Orvel::ERR_TYPE_NOT_ALLOWED;
    // The removed values must be saved before the shift below overwrites them.
    ToUndoOv* undo = RecordingUndo_();
    if (undo != nullptr && RecordOldValues_(undo, *channel, index, pos, n) != Orvel::ERR_OK)
        return Orvel::ERR_NO_MEMORY;
    // Copies of texts may run out of memory.
    const cErrCodeOv shifted = NoMemoryAs81([&] {
        Orvel::VisitValType<ToInstOv*>(
            type,
            [&]<class T>(std::type_identity<T>) {
                T value{};
                // Moves the values behind the gap down by n, in ascending order so that each is
                // read before it is overwritten. With length 10, pos 4 and n 3, values 7 to 10 go
                // to 4 to 7. The set flag is carried over separately because SetValue marks its
                // target as set.
                for (std::int32_t i = pos; i <= length - n; ++i) {
                    channel->GetValues(i + n, 1, &value);
                    channel->SetValue(i, value);
                    if (channel->IsSet(i + n) == 0)
                        channel->UnSet(i);
                }
            },
            [] {});
        // The tail is cleared although a cut follows, because storage that cannot shrink that far
        // keeps a position, which must not show an old value. In the example above these are
        // positions 8 to 10.
        ClearTail_(*channel, length - n + 1);
        return Orvel::ERR_OK;
    });
    const cErrCodeOv code = shifted != Orvel::ERR_OK ? shifted : CutTo_(*channel, length - n);
    // Undo inserts the positions removed again (every kind of sequence: written over the
    // shifted values, the tail would be lost), then writes the old values, then unsets again.
    const std::int32_t removed = length - channel->GetChannelLength();
    if (undo != nullptr && removed > 0 && channel->GetAggregateType() == AGGR_SEQUENCE)
        RecordPositions_(undo, cUndoActionOv::InsertInChannel, index, pos, &removed);
    return code;
}

cErrCodeOv ToInstInOv::CutTo_(ToChannelOv& channel, std::int32_t length) {
    const cErrCodeOv code = Resize(channel, length);
    // Open-length storage cannot be emptied: it keeps one position, cleared by the caller.
    if (code != Orvel::ERR_OK && length == 0)
        Resize(channel, 1);
    // The first code is returned even when the second attempt worked, so the caller learns that
    // the channel is not empty.
    return code;
}

cErrCodeOv ToInstInOv::InsertInChannel(std::int32_t index, std::int32_t pos, std::int32_t count) {
    ToChannelOv* channel = nullptr;
    if (const cErrCodeOv code = GetChannel(index, channel); code != Orvel::ERR_OK)
        return code;
    const std::int32_t length = channel->GetChannelLength();
    // length + 1 is allowed and means appending. The position is tested before the count, so a bad
    // one is refused even when nothing would be inserted.
    if (pos < 1 || pos > std::int64_t(length) + 1)
        return Orvel::ERR_RANGE;
    if (count <= 0)
        return Orvel::ERR_OK;
    if (std::int64_t(length) + count > kLongMost)
        return Orvel::ERR_RANGE;
    ToUndoOv* undo = RecordingUndo_();
    // The parameters are gathered before the change, but the action is filed after it, because the
    // outcome of the resize decides which action it becomes. Between the two nothing else may be
    // recorded.
    if (undo != nullptr) {
        undo->AddPar(Owner_());
        undo->AddPar(index);
        undo->AddPar(pos);
        undo->AddPar(count);
    }
    const cErrCodeOv code = Resize(*channel, length + count);
    // A failed insert must not leave an action that would delete existing positions.
    if (undo != nullptr)
        undo->UndoRecord(code == Orvel::ERR_OK ? cUndoActionOv::DeleteInChannel
                                               : cUndoActionOv::NoAction);
    if (code != Orvel::ERR_OK)
        return code;
    return NoMemoryAs81([&] {
        Orvel::VisitValType<ToInstOv*>(
            channel->GetValueType(),
            [&]<class T>(std::type_identity<T>) {
                T value{};
                // Runs from the end downwards because source and target overlap. With length 5,
                // pos 2 and count 2, the moves are 5 to 7, 4 to 6, 3 to 5 and 2 to 4; in ascending
                // order the first move would overwrite value 4 before it was read.
                for (std::int32_t p = length; p >= pos; --p) {
                    channel->GetValues(p, 1, &value);
                    channel->SetValue(p + count, value);
                    // SetValue has marked the target as set, so an unset source has to pass its
                    // state on explicitly.
                    if (channel->IsSet(p) == 0)
                        channel->UnSet(p + count);
                }
            },
            [] {});
        return Orvel::ERR_OK;
    });
}

// Values.

cErrCodeOv ToInstInOv::GetVal64(std::int32_t index, std::int64_t start, std::int32_t count,
                                void* buffer, cValTypOv type) {
    // The front passes 64-bit starts on; channels here hold 32-bit positions only.
    if (start > kLongMost || start + count - 1 > kLongMost)
        return Orvel::ERR_RANGE;
    return Read_(index, static_cast<std::int32_t>(start), count, buffer, type);
}

cErrCodeOv ToInstInOv::Read_(std::int32_t index, std::int32_t start, std::int32_t count,
                             void* buffer, cValTypOv type) {
    ToChannelOv* channel = nullptr;
    if (const cErrCodeOv code = GetChannel(index, channel); code != Orvel::ERR_OK)
        return code;
    const cValTypOv stored = channel->GetValueType();
    // Without conversion the channel fills the caller's buffer directly. This is also the only way
    // to read references, as the next test refuses them for other types.
    if (type == stored)
        return channel->Getvalues(stored, start, count, buffer);
    if (stored == Orvel::TYP_REF)
        return Orvel::ERR_TYPE_NOT_ALLOWED;
    const ToStructureOv* store = GetDastru();
    const ToEntityOv* entity = GetMyEntity();
    // Size of one element in the requested type. The output advances by this, not by the size of
    // the stored type.
    const std::int32_t size = Orvel::GibWertLaenge(type);
    try {
        return Orvel::VisitValType<ToInstOv*>(
            stored,
            [&]<class T>(std::type_identity<T>) {
                if constexpr (std::is_arithmetic_v<T>) {
                    // Block by block through the stack.
                    constexpr std::int32_t kBlock = kScratchBytes / sizeof(T);
                    // For 8-byte values a block holds 2048 / 8 = 256 of them, so reading 600 takes
                    // rounds of 256, 256 and 88.
                    alignas(8) T scratch[kBlock];
                    cErrCodeOv result = Orvel::ERR_OK;
                    for (std::int32_t done = 0; done < count;) {
                        const std::int32_t n = std::min(kBlock, count - done);
                        // Cleared in each round, because storage may leave unset values untouched
                        // and they would otherwise repeat those of the previous block.
                        std::fill_n(scratch, n, T{});
                        if (const cErrCodeOv code = channel->GetValues(start + done, n, scratch);
                            code != Orvel::ERR_OK)
                            return code;
                        const cErrCodeOv code = store->ConvertValType(
                            static_cast<unsigned char*>(buffer) + std::size_t(done) * size, type,
                            scratch, stored, n, entity, index);
                        // A failed conversion does not stop the loop: the remaining blocks are
                        // still converted and the last failure is answered. A failed read from the
                        // channel, by contrast, ends it at once.
                        if (code != Orvel::ERR_OK)
                            result = code;
                        done += n;
                    }
                    return result;
                } else {
                    // Times and strings need constructed elements, so the whole range goes through
                    // one typed buffer instead of stack blocks.
                    Orvel::ToTypedBufferOv<T> scratch(count);
                    if (scratch.Data() == nullptr)
                        return Orvel::ERR_NO_MEMORY;
                    if (const cErrCodeOv code = channel->GetValues(start, count, scratch.Data());
                        code != Orvel::ERR_OK)
                        return code;
                    return store->ConvertValType(buffer, type, scratch.Data(), stored, count,
                                                 entity, index);
                }
            },
            [] { return Orvel::ERR_TYPE_NOT_ALLOWED; });
    } catch (const std::bad_alloc&) {
        return Orvel::ERR_NO_MEMORY;
    }
}

cErrCodeOv ToInstInOv::SetVal(std::int32_t index, std::int32_t start, std::int32_t count,
                              const void* data, cValTypOv type) {
    ToChannelOv* channel = nullptr;
    if (const cErrCodeOv code = GetChannel(index, channel); code != Orvel::ERR_OK)
        return code;
    const cValTypOv stored = channel->GetValueType();
    if (stored == Orvel::TYP_NONE)
        return Orvel::ERR_TYPE_NOT_ALLOWED;
    const bool sequence = channel->GetAggregateType() != AGGR_VALUE;
    // The last position written, in 64 bits: start 5 and count 3 give 7. A single value accepts
    // only start 1 and at most one element.
    const std::int64_t end = std::int64_t(start) + count - 1;
    if (sequence ? start < 1 || end > kLongMost : start != 1 || count > 1)
        return Orvel::ERR_RANGE;
    // Refused references change nothing: neither the length nor the undo step.
    if (stored == Orvel::TYP_REF)
        if (const cErrCodeOv code = CheckReferences_(index, count, data, type);
            code != Orvel::ERR_OK)
            return code;
    // The positions must exist before the old values are read and the new ones written. Writing 3
    // values from position 8 into a channel of length 5 first makes it 10 long.
    if (sequence) {
        // Growth is not recorded: undo writes the old values back and leaves the length.
        if (channel->GetChannelLength() < end)
            if (const cErrCodeOv code = Resize(*channel, static_cast<std::int32_t>(end));
                code != Orvel::ERR_OK)
                return code;
    }
    try {
        if (ToUndoOv* undo = RecordingUndo_()) {
            const OldValues old(*channel, stored, start, count);
            if (!old.Ok())
                return Orvel::ERR_NO_MEMORY;
            RecordUnsetPositions_(undo, *channel, index, start, start + count - 1);
            // When the store compares on undo, values equal to the old ones are not recorded. The
            // unset positions above are recorded regardless, because writing an equal value still
            // changes a position from unset to set.
            const ToStructureOv* store = GetDastru();
            if (store->CompareOnUndo() == 0 ||
                store->AreBuffersEqualExact(data, type, old.Data(), stored, count) == 0)
                RecordValues(undo, Owner_(), index, start, count, old.Data(), stored);
        }
        // The modified bit follows only a successful write, so a refused value does not mark the
        // attribute as changed.
        const cErrCodeOv code = Write_(*channel, index, start, count, data, type);
        if (code == Orvel::ERR_OK)
            SetModified(index);
        return code;
    } catch (const std::bad_alloc&) {
        return Orvel::ERR_NO_MEMORY;
    }
}

cErrCodeOv ToInstInOv::Write_(ToChannelOv& channel, std::int32_t index, std::int32_t start,
                              std::int32_t count, const void* data, cValTypOv type) {
    const cValTypOv stored = channel.GetValueType();
    void* given = const_cast<void*>(data);
    const ToStructureOv* store = GetDastru();
    ToEntityOv* entity = GetMyEntity();
    if (stored == Orvel::TYP_REF) // checked by CheckReferences_
        return channel.Setvalues(stored, start, count, given);
    Orvel::IEnumOv* enumeration = nullptr;
    // Texts are special: even a text given as text has to go through conversion when the attribute
    // has an enumeration. Only without one is it stored directly, like other values of the same
    // type.
    if (stored == Orvel::TYP_STRING) {
        enumeration = entity->GetAttributInfo(index)->GetEnumeration();
        if (type == Orvel::TYP_STRING && enumeration == nullptr)
            return channel.Setvalues(stored, start, count, given);
    } else if (stored == type) {
        return channel.Setvalues(stored, start, count, given);
    }
    // Texts go through the attribute's enumeration, others into the stored type.
    return Orvel::VisitValType<ToInstOv*>(
        stored,
        [&]<class T>(std::type_identity<T>) {
            // The whole range is converted before the channel is touched, so a value that cannot
            // be converted leaves the stored ones as they were.
            Scratch<T> converted(count);
            if (converted.Data() == nullptr)
                return Orvel::ERR_NO_MEMORY;
            const cErrCodeOv code = stored == Orvel::TYP_STRING
                                        ? store->ConvertValType(converted.Data(), stored, data,
                                                                type, count, enumeration)
                                        : store->ConvertValType(converted.Data(), stored, data,
                                                                type, count, entity, index);
            if (code != Orvel::ERR_OK)
                return code;
            return channel.Setvalues(stored, start, count, converted.Data());
        },
        [] { return Orvel::ERR_TYPE_NOT_ALLOWED; });
}

cErrCodeOv ToInstInOv::CheckReferences_(std::int32_t index, std::int32_t count, const void* data,
                                        cValTypOv type) const {
    if (type != Orvel::TYP_REF)
        return Orvel::ERR_TYPE_NOT_ALLOWED;
    const ToEntityOv* entity = ToInstAbstractOv::GetMyEntity();
    const auto* references = static_cast<ToInstOv* const*>(data);
    // Every reference is checked before any is written, so one of a wrong entity refuses the whole
    // range. Null entries pass, which lets a caller empty a position.
    for (std::int32_t i = 0; i < count; ++i)
        if (references[i] != nullptr &&
            entity->IsReferenceValid(index, references[i]->GetMyEntity()) == 0)
            return Orvel::ERR_ENTITY_NOT_ALLOWED;
    return Orvel::ERR_OK;
}

cErrCodeOv ToInstInOv::ClearReference(ToInstOv* target, std::int32_t index) {
    ToChannelOv* channel = nullptr;
    if (const cErrCodeOv code = GetChannel(index, channel); code != Orvel::ERR_OK)
        return code;
    // An attribute that holds no references cannot refer to target, so there is nothing to do and
    // this is no error.
    if (channel->GetValueType() != Orvel::TYP_REF)
        return Orvel::ERR_OK;
    const std::int32_t length = channel->GetChannelLength();
    if (length <= 0)
        return Orvel::ERR_OK;
    // The references are read into a copy, which lets the loop below compare and move them while
    // it overwrites the channel.
    Orvel::ToTypedBufferOv<ToInstOv*> references(length);
    if (references.Data() == nullptr)
        return Orvel::ERR_NO_MEMORY;
    if (const cErrCodeOv code = channel->GetValues(1, length, references.Data());
        code != Orvel::ERR_OK)
        return code;
    if (ToUndoOv* undo = RecordingUndo_()) {
        // Flags before values, as in RecordOldValues_. SetChannelLength adds the length later, so
        // undo restores length, values and flags in that order.
        RecordUnsetPositions_(undo, *channel, index, 1, length);
        RecordValues(undo, Owner_(), index, 1, length, references.Data(), Orvel::TYP_REF);
    }
    ToInstOv** end = references.Data() + length;
    if (std::find(references.Data(), end, target) == end)
        return Orvel::ERR_OK;
    // The kept references close up in order, each keeping its set flag.
    std::int32_t kept = 0;
    // Removing T from A, T, B, T keeps A at 1 and moves B from 3 to 2, so kept ends at 2. As kept
    // never passes pos, the flag at pos is still the original one when it is read.
    for (std::int32_t pos = 1; pos <= length; ++pos) {
        if (references[pos - 1] == target)
            continue;
        if (++kept != pos) {
            channel->SetValue(kept, references[pos - 1]);
            if (channel->IsSet(pos) == 0)
                channel->UnSet(kept);
        }
    }
    // Clearing comes before the cut: SetChannelLength then finds no set position in the tail and
    // records only the length. The values are already recorded in full above.
    ClearTail_(*channel, kept + 1);
    const cErrCodeOv code = SetChannelLength(index, kept);
    if (code == Orvel::ERR_OK)
        SetModified(index);
    else if (kept == 0)
        CutTo_(*channel, 0); // the undo of the values lengthens it again
    return code;
}

// Set flags.

std::int32_t ToInstInOv::IsValueSet(std::int32_t index, std::int32_t pos) {
    ToChannelOv* channel = nullptr;
    // A number without a channel answers 0. The lookup initialises the channel if this is its
    // first use.
    return GetChannel(index, channel) == Orvel::ERR_OK ? channel->IsSet(pos) : 0;
}

void ToInstInOv::UnSetValue(std::int32_t index, std::int32_t pos) {
    ToChannelOv* channel = nullptr;
    if (GetChannel(index, channel) != Orvel::ERR_OK)
        return;
    // Undoing action 10 sets the position, so an unset one records the plain unset instead.
    if (ToUndoOv* undo = RecordingUndo_())
        RecordPositions_(undo,
                         channel->IsSet(pos) != 0 ? cUndoActionOv::SetValueBit
                                                  : cUndoActionOv::UndoUnSetValue,
                         index, pos, nullptr);
    // Comes after the recording, since the choice of action depends on the flag as it was.
    channel->UnSet(pos);
}

void ToInstInOv::UnSetValuesBehind(std::int32_t index, std::int32_t pos) {
    ToChannelOv* channel = nullptr;
    if (GetChannel(index, channel) != Orvel::ERR_OK)
        return;
    if (ToUndoOv* undo = RecordingUndo_()) {
        const std::int32_t length = channel->GetChannelLength();
        // The range starts behind pos but never below 1. The sum is formed in 64 bits because pos
        // may be the largest 32-bit number.
        const std::int64_t first = std::max<std::int64_t>(std::int64_t(pos) + 1, 1);
        std::int64_t set = 0;
        for (std::int64_t p = first; p <= length; ++p)
            set += channel->IsSet(static_cast<std::int32_t>(p));
        // Undoing action 11 sets pos itself as well, so it serves only when pos is set too.
        const bool posSet = pos < 1 || channel->IsSet(pos) != 0;
        // With length 6 and pos 2, the range is 3 to 6 and one record is enough when all 4 are set
        // and position 2 is too. In other cases each set position gets its own record, and none is
        // made when nothing was set.
        if (set != 0 && set == length - first + 1 && posSet) {
            RecordPositions_(undo, cUndoActionOv::SetValueBitsBehind, index, pos, nullptr);
        } else {
            for (std::int64_t p = first; set != 0 && p <= length; ++p)
                if (channel->IsSet(static_cast<std::int32_t>(p)) != 0)
                    RecordPositions_(undo, cUndoActionOv::SetValueBit, index,
                                     static_cast<std::int32_t>(p), nullptr);
        }
    }
    channel->UnSetBehind(pos);
}

void ToInstInOv::SetValueBit(std::int32_t index, std::int32_t pos) {
    ToChannelOv* channel = nullptr;
    // Sets only the flag and leaves the value alone; a number without a channel is ignored.
    if (GetChannel(index, channel) == Orvel::ERR_OK)
        channel->SetBit(pos);
}

void ToInstInOv::SetValueBitsBehind(std::int32_t index, std::int32_t pos) {
    ToChannelOv* channel = nullptr;
    if (GetChannel(index, channel) == Orvel::ERR_OK)
        channel->SetBitsAsSet(pos);
}

// Modified bits.

void ToInstInOv::SetModified(std::int32_t index) {
    // A block may reach beyond the entity's attributes; their bits stay clear until they exist.
    if (index > GetMyEntity()->CountAttributes())
        return;
    // Growing is allowed here, so an attribute added after construction can be marked before its
    // channel is ever used. Offset 70 falls into word 70 / 64 = 1, bit 70 % 64 = 6.
    if (const Place_ place = Locate_(index, true); place.block != nullptr)
        place.block->Bits()[place.offset / 64] |= std::uint64_t{1} << (place.offset % 64);
}

void ToInstInOv::ResetModified(std::int32_t index) {
    // No growing here: a number without a block has no bit that could be set.
    if (const Place_ place = Locate_(index, false); place.block != nullptr)
        place.block->Bits()[place.offset / 64] &= ~(std::uint64_t{1} << (place.offset % 64));
}

std::int32_t ToInstInOv::GetModified(std::int32_t index) {
    const Place_ place = Locate_(index, false);
    if (place.block == nullptr)
        return 0;
    // Shifts the wanted bit to the lowest place and reduces the word to 0 or 1; for offset 70 that
    // is word 1, shifted by 6.
    return (place.block->Bits()[place.offset / 64] >> (place.offset % 64)) & 1 ? 1 : 0;
}

void ToInstInOv::SetModified() {
    // Goes number by number instead of filling whole words, so bits beyond the entity's attributes
    // stay clear and later attributes get their block.
    for (std::int32_t index = 1, count = GetMyEntity()->CountAttributes(); index <= count; ++index)
        SetModified(index);
    SetModifiedInstanceAttributes();
}

void ToInstInOv::ResetAllModified_() {
    // Clearing can take whole words, since bits beyond the entity's attributes are clear anyway.
    for (ChannelBlock_* block = channels_; block != nullptr; block = block->next)
        std::fill_n(block->Bits(), ChannelBlock_::Words(block->count), 0);
    UnsetModifiedInstanceAttributes();
}

// Stored values for the fast accessors.

template <class T>
void* ToInstInOv::DataPointer_(std::int32_t index, std::int32_t& kind,
                               T* (ToChannelOv::*get)(std::int32_t&)) {
    ToChannelOv* channel = nullptr;
    // The typed getters below differ only in the channel method they pass in. On a failed lookup
    // the result is null and kind is not written, so a caller may read kind only after testing the
    // pointer.
    return GetChannel(index, channel) == Orvel::ERR_OK ? (channel->*get)(kind) : nullptr;
}

void* ToInstInOv::GetDoublePointer(std::int32_t index, std::int32_t& kind) {
    return DataPointer_(index, kind, &ToChannelOv::GetDoublePointer);
}

void* ToInstInOv::GetFloatPointer(std::int32_t index, std::int32_t& kind) {
    return DataPointer_(index, kind, &ToChannelOv::GetFloatPointer);
}

void* ToInstInOv::GetLongPointer(std::int32_t index, std::int32_t& kind) {
    return DataPointer_(index, kind, &ToChannelOv::GetLongPointer);
}

void* ToInstInOv::GetShortPointer(std::int32_t index, std::int32_t& kind) {
    return DataPointer_(index, kind, &ToChannelOv::GetShortPointer);
}
