/*
 * Fills store instances from the calls a STEP parser makes as it recognises tokens. A record head
 * creates the instance and selects its first attribute; list brackets and commas then move the
 * current attribute and position, and the value methods store there through Put_ and Target_. List
 * level 1 stands for the fields of a record and level 2 for the elements of one field. A value
 * that does not suit the attribute is dropped and the parse goes on, while an answer of false
 * reports a failure. References are only collected during the records, since they may name records
 * that come later, and DataEnd sets them.
 */
#include "exchange/StepReadActions.h"

#include "exchange/StepHeaderEntities.h"
#include "exchange/StepReadContext.h"
#include "model/ToAttributeOv.h"
#include "model/ToChannelOv.h"
#include "model/ToEntityOv.h"
#include "model/ToInstOv.h"
#include "model/ToStructureOv.h"
#include "values/IEnumOv.h"
#include "values/ToTimeOv.h"
#include "values/ValElementType.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <type_traits>

using ko::xel::StringBase;

namespace Orvel {
namespace {

// Time texts longer than this are no time of the writer's.
constexpr std::uint32_t LongestTimeText = 39;

// Record numbers are kept as int64 keys, so a larger one has to be refused before the casts in
// RecordHead and ReferenceValue change its value.
bool ValidRecordNumber(const StepTokenValue& number) {
    return !number.tooLarge && number.magnitude <= static_cast<std::uint64_t>(INT64_MAX);
}

// The next capacity of a sequence that grows while it is read.
std::int32_t Grown(std::int32_t capacity) {
    // Small capacities jump to 3 and then 10, those up to 100 double, larger ones grow by half: 0,
    // 3, 10, 20, 40, 80, 160, 240.
    std::int64_t next;
    if (capacity >= 101)
        next = capacity + capacity / 2;
    else if (capacity < 10)
        next = capacity <= 1 ? 3 : 10;
    else
        next = 2 * static_cast<std::int64_t>(capacity);
    return static_cast<std::int32_t>(std::min<std::int64_t>(next, INT32_MAX));
}

// The integer when it fits the range of T exactly.
template <class T> bool IntegerAs(const StepTokenValue& value, T& out) {
    if (value.tooLarge)
        return false;
    // A "-0" skips this branch and is stored as 0, even into an unsigned type.
    if (value.negative && value.magnitude != 0) {
        if constexpr (std::is_unsigned_v<T>) {
            return false;
        } else {
            // The limit is the magnitude of the lowest value, found without negating that value
            // itself: for an 8-bit type -(-128 + 1) + 1 = 128.
            const auto limit = static_cast<std::uint64_t>(-(std::numeric_limits<T>::min() + 1)) + 1;
            if (value.magnitude > limit)
                return false;
            // Taking 1 off before the negation and again after it keeps the lowest int64 in range:
            // magnitude 2^63 becomes -(2^63 - 1) - 1.
            out = static_cast<T>(-static_cast<std::int64_t>(value.magnitude - 1) - 1);
            return true;
        }
    }
    if (value.magnitude > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
        return false;
    out = static_cast<T>(value.magnitude);
    return true;
}

// An integer has no negative zero: "-0" is 0.
double IntegerAsDouble(const StepTokenValue& value) {
    const auto magnitude = static_cast<double>(value.magnitude);
    return value.negative && value.magnitude != 0 ? -magnitude : magnitude;
}

// Folds A to Z only; other letters have to match exactly.
std::u16string FoldedKey(const StringBase& name) {
    std::u16string key(name.CStr(), name.Size());
    for (char16_t& c : key)
        c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    return key;
}

} // namespace

// The shift keeps the two pointers from cancelling out when an entity refers to itself, which a
// plain xor would reduce to the attribute number.
std::size_t StepReadActions::PartnerHash_::operator()(const PartnerKey_& key) const noexcept {
    return std::hash<const void*>()(key.target) ^ (std::hash<const void*>()(key.referring) << 1) ^
           static_cast<std::size_t>(key.attribute);
}

StepReadActions::StepReadActions(StepReadContext& context, ToStructureOv& store) noexcept
    : context_(context), store_(store) {}

bool StepReadActions::HeaderRecord(const StepTokenValue& name) {
    const StringBase entityName = TokenText(name);
    ToEntityOv* entity = store_.GetEntityByName(entityName);
    if (!entity) {
        const StringBase schema = store_.GetSchema();
        // A new entity gets the store's current schema name, so the name is switched for this one
        // call and put back before a failure can throw.
        store_.SetSchema(u"header_schema");
        entity = store_.CreateEntity(entityName, -1);
        store_.SetSchema(schema);
        if (!entity)
            throw ERR_NO_MEMORY;
        // A header attribute is refused only when memory ran out.
        if (AddStepHeaderAttributes(*entity, true) != ERR_OK)
            throw ERR_NO_MEMORY;
    }
    StartRecord_(entity);
    return true;
}

bool StepReadActions::HeaderEnd() {
    return true;
}

bool StepReadActions::RecordHead(const StepTokenValue& number, const StepTokenValue& name) {
    if (!ValidRecordNumber(number))
        return false;
    const StringBase entityName = TokenText(name);
    ToEntityOv* entity = RecordEntity_(entityName);
    if (!entity) {
        context_.Log("\nEntity not found:");
        context_.Log(entityName);
        context_.Log("\n");
        return false;
    }
    StartRecord_(entity);
    // A repeated number still gets an instance with its own values, but references go to the
    // first. The instance may be null here; ResolveReferences_ treats that like an undefined
    // record.
    records_.emplace(static_cast<std::int64_t>(number.magnitude), instance_);
    return true;
}

void StepReadActions::StartRecord_(ToEntityOv* entity) {
    entity_ = entity;
    cErrCodeOv code = ERR_OK;
    // An entity without instances of its own (abstract) leaves its record's values unread.
    instance_ = entity_->CreateInstance(&code);
    EndReadOnShortage(code);
    // The record's own opening parenthesis raises the level to 1, where fields are read.
    listLevel_ = 0;
    SelectAttribute_(SkipInverse_(1));
}

// Inverse attributes have no field in the file. When none but those are left the answer is the
// attribute count plus 1, which SelectAttribute_ turns into a null channel, so surplus fields are
// dropped.
std::int32_t StepReadActions::SkipInverse_(std::int32_t a) const {
    const std::int32_t count = entity_->CountAttributes();
    while (a <= count && entity_->GetAttrBez(a, ATTR_INVERSE) != 0)
        ++a;
    return a;
}

void StepReadActions::SelectAttribute_(std::int32_t a) {
    attribute_ = a;
    // Cleared first, so that an early return below leaves no channel and Target_ drops the values.
    // valueType_ then still belongs to an earlier attribute and says nothing about this one.
    channel_ = nullptr;
    gapsLeft_ = entity_->GetAttrBez(a, ATTR_GAP_COUNT);
    position_ = 1;
    elementSeen_ = false;
    grown_ = false;
    if (!instance_ || a < 1 || a > entity_->CountAttributes())
        return;
    channel_ = instance_->GetChannelByIndex(a);
    if (!channel_)
        return;
    valueType_ = channel_->GetValueType();
    sequence_ = entity_->GetAttributeAggrType(a) == AGGR_SEQUENCE;
    capacity_ = channel_->GetChannelLength();
    // The length before the list is read, below which ListClose does not cut.
    lengthBefore_ = capacity_;
}

ToChannelOv* StepReadActions::Target_() {
    // Level 1 is a bare value, level 2 an element of a list; anything nested deeper is dropped.
    if (!channel_ || listLevel_ < 1 || listLevel_ > 2)
        return nullptr;
    if (listLevel_ == 2)
        elementSeen_ = true;
    // A single-value attribute takes the first element only: of (5,6) it keeps 5.
    if (!sequence_)
        return position_ == 1 ? channel_ : nullptr;
    if (position_ > capacity_) {
        // Unset elements advance the position without growing the sequence, so one value may need
        // several steps: position 12 in an empty sequence takes it through 3 and 10 to 20.
        while (position_ > capacity_ && capacity_ < INT32_MAX)
            capacity_ = Grown(capacity_);
        EndReadOnShortage(channel_->SetChannelLength(capacity_, 0));
        grown_ = true;
    }
    return channel_;
}

template <class T> void StepReadActions::Put_(T value) {
    if (ToChannelOv* channel = Target_())
        EndReadOnShortage(channel->SetValue(position_, std::move(value)));
}

template <class T> void StepReadActions::PutInteger_(const StepTokenValue& value) {
    T exact;
    if (IntegerAs(value, exact))
        Put_(exact);
}

bool StepReadActions::ListOpen() {
    ++listLevel_;
    // A list inside a sequence is an element of it, which stays unset.
    if (listLevel_ == 3)
        elementSeen_ = true;
    return true;
}

bool StepReadActions::ListClose() {
    // Growth leaves spare positions; the list's end cuts them, never below the old length.
    if (listLevel_ == 2 && channel_ && sequence_ && grown_) {
        // position_ is the number of the last element, set or not. In a sequence of length 0,
        // seven values grow it to 10 and the cut leaves 7; (1,$) grows it to 3 and leaves 2.
        const std::int32_t read = elementSeen_ ? position_ : 0;
        EndReadOnShortage(channel_->SetChannelLength(std::max(lengthBefore_, read), 0));
        capacity_ = std::max(lengthBefore_, read);
        grown_ = false;
    }
    --listLevel_;
    return true;
}

bool StepReadActions::Comma() {
    if (listLevel_ <= 0) {
        context_.Log("\nList at Listlevel=0 (STEP).\n");
        return false;
    }
    if (listLevel_ == 2) {
        ++position_;
        elementSeen_ = true;
        return true;
    }
    if (listLevel_ > 2)
        return true;
    // The empty fields of deleted attributes follow the attribute they belonged behind.
    if (gapsLeft_ > 0) {
        // attribute_ stays, so counting resumes from it once the gaps are used up: with a gap
        // count of 2 behind attribute 3, two fields are dropped and the third comma selects
        // attribute 4.
        --gapsLeft_;
        channel_ = nullptr;
        return true;
    }
    std::int32_t next = SkipInverse_(attribute_ + 1);
    // A starred attribute gets its value later, in front of the first attribute that is not
    // inherited. With 1 to 3 inherited and a star at 2, the comma after 3 would select 4; it saves
    // 4 and selects 2 instead. The next comma returns to the saved 4 rather than going on to 3.
    if (starHandling_) {
        if (savedAttribute_ != 0) {
            next = savedAttribute_;
            savedAttribute_ = 0;
        }
        if (!starQueue_.empty() && entity_->GetAttrBez(next, ATTR_INHERITED) == 0) {
            savedAttribute_ = next;
            next = starQueue_.front();
            starQueue_.pop_front();
        }
    }
    SelectAttribute_(next);
    return true;
}

bool StepReadActions::IntegerValue(const StepTokenValue& value) {
    // An integer token also serves float and double channels; string, time and reference types
    // match no branch, and the value is dropped.
    VisitValType<ToInstOv*>(
        valueType_,
        [&](auto element) {
            using T = typename decltype(element)::type;
            if constexpr (std::is_integral_v<T>) {
                PutInteger_<T>(value);
            } else if constexpr (std::is_same_v<T, float>) {
                if (!value.tooLarge && std::fabs(IntegerAsDouble(value)) <= FLT_MAX)
                    Put_(static_cast<float>(IntegerAsDouble(value)));
            } else if constexpr (std::is_same_v<T, double>) {
                if (!value.tooLarge)
                    Put_(IntegerAsDouble(value));
            }
        },
        [] {});
    return true;
}

bool StepReadActions::RealValue(const StepTokenValue& value) {
    if (value.outOfRange)
        return true;
    // Integer channels take no real, not even a whole one such as 3.0. A double beyond the float
    // range, such as 1E39, leaves a float position unset, because converting it would be
    // undefined.
    if (valueType_ == TYP_F64)
        Put_(value.real);
    else if (valueType_ == TYP_F32 && std::fabs(value.real) <= FLT_MAX)
        Put_(static_cast<float>(value.real));
    return true;
}

bool StepReadActions::StringValue(const StepTokenValue& value) {
    if (valueType_ == TYP_STRING) {
        Put_(TokenText(value));
    } else if (valueType_ == TYP_TIME && value.length <= LongestTimeText) {
        char digits[LongestTimeText + 1];
        // A time is a text of digits; anything else is dropped.
        for (std::uint32_t i = 0; i < value.length; ++i) {
            // Leaves before Put_, so one character that is no digit keeps the whole time unset.
            if (value.text[i] < u'0' || value.text[i] > u'9')
                return true;
            digits[i] = static_cast<char>(value.text[i]);
        }
        digits[value.length] = '\0';
        Put_(ToTimeOv(digits));
    }
    return true;
}

bool StepReadActions::EnumerationValue(const StepTokenValue& value) {
    // Without a channel attribute_ may lie past the entity's last attribute, and the enumeration
    // look-up below must not be asked for it.
    if (valueType_ != TYP_STRING || !channel_)
        return true;
    const StringBase text = TokenText(value);
    // The item's own spelling, not the writer's upper case; a text of no item as written.
    IEnumOv* enumeration = entity_->GetAttributInfo(attribute_)->GetEnumeration();
    const bool item = enumeration && enumeration->IsValidEnumName(text);
    Put_(item ? enumeration->GetEnumName(text) : text);
    return true;
}

bool StepReadActions::LogicalValue(const StepTokenValue& value) {
    if (valueType_ == TYP_U8)
        Put_(static_cast<std::uint8_t>(value.magnitude));
    else if (valueType_ == TYP_I16)
        Put_(static_cast<std::int16_t>(value.magnitude));
    else if (valueType_ == TYP_I32)
        Put_(static_cast<std::int32_t>(value.magnitude));
    return true;
}

bool StepReadActions::ReferenceValue(const StepTokenValue& number) {
    if (!ValidRecordNumber(number))
        return false;
    // References into attributes of other types are dropped.
    if (valueType_ == TYP_REF && Target_())
        references_.push_back(Reference_{instance_, attribute_, position_,
                                         static_cast<std::int64_t>(number.magnitude)});
    return true;
}

bool StepReadActions::Dollar() {
    // An unset element stores nothing but still counts towards the length that ListClose leaves.
    if (listLevel_ == 2)
        elementSeen_ = true;
    return true;
}

bool StepReadActions::Star() {
    if (listLevel_ == 1) {
        // Only a star in place of a whole field is queued; Comma takes the queue up again in
        // order.
        starQueue_.push_back(attribute_);
        starHandling_ = true;
    }
    return true;
}

bool StepReadActions::DataEnd() {
    ResolveReferences_();
    return true;
}

bool StepReadActions::FileEnd() {
    context_.Log("\nSTEP-File read successfully.\n");
    return true;
}

ToEntityOv* StepReadActions::RecordEntity_(const StringBase& name) {
    if (ToEntityOv* entity = store_.GetEntityByName(name))
        return entity;
    if (store_.GetCaseSensitivity() == 0)
        return nullptr;
    // The writer upper-cases record names, which a case-sensitive store does not find.
    if (!foldedReady_) {
        // Built once and not refreshed: an entity created after this is found only by the store's
        // own look-up.
        for (std::int32_t e = 1; e <= store_.CountEntities(); ++e) {
            ToEntityOv* entity = store_.GetEntityByIndex(e);
            const auto [at, added] =
                foldedEntities_.emplace(FoldedKey(entity->GetEntityName()), entity);
            // Names that differ only in case share a key, and the null makes the record count as
            // not found instead of picking one of them.
            if (!added)
                at->second = nullptr;
        }
        foldedReady_ = true;
    }
    const auto found = foldedEntities_.find(FoldedKey(name));
    return found == foldedEntities_.end() ? nullptr : found->second;
}

std::int32_t StepReadActions::InversePartner_(ToEntityOv* target, ToEntityOv* referring,
                                              std::int32_t attribute) {
    const PartnerKey_ key{target, referring, attribute};
    if (const auto known = partners_.find(key); known != partners_.end())
        return known->second;
    const StringBase name = referring->GetAttributeName(attribute);
    std::int32_t partner = 0;
    // The first match wins: an inverse attribute whose referenced entity is the referring one and
    // whose base attribute has the referring attribute's name. A result of 0 is remembered as
    // well, so the search runs once per key.
    for (std::int32_t n = 1; n <= target->CountAttributes() && partner == 0; ++n)
        if (target->GetAttrBez(n, ATTR_INVERSE) == 1 && target->GetAttRef(n, 1) == referring &&
            target->GetBaseAttrOfInverse(n).EqualsNoCase(name))
            partner = n;
    partners_.emplace(key, partner);
    return partner;
}

void StepReadActions::ResolveReferences_() {
    for (const Reference_& reference : references_) {
        const auto record = records_.find(reference.number);
        if (record == records_.end() || !record->second)
            continue; // an undefined record: the position stays unset
        ToInstOv* target = record->second;
        // The channel is fetched again by attribute number, since channel_ has long moved on to
        // other records.
        ToChannelOv* channel = reference.instance->GetChannelByIndex(reference.attribute);
        if (!channel)
            continue;
        EndReadOnShortage(channel->SetValue(reference.position, target));
        const std::int32_t partner = InversePartner_(
            target->GetMyEntity(), reference.instance->GetMyEntity(), reference.attribute);
        std::int32_t position = 0;
        // CheckAddPosition_ supplies the position for the referring instance. When it refuses,
        // only this back reference is left out; the forward one set above stays.
        if (partner != 0 && target->CheckAddPosition_(partner, position) == ERR_OK)
            EndReadOnShortage(target->SetValI(partner, &reference.instance, position, 1));
    }
    // Record numbers hold for one data section: after this a later section can neither reach these
    // records nor resolve these references a second time.
    references_.clear();
    records_.clear();
}

} // namespace Orvel
