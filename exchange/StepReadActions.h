// The actions of the STEP productions: header records fill a new instance of their header
// entity, data records a new instance of their entity, value by value into the channel of the
// attribute reached, following list levels, commas, gap fields and stars; references between
// records are kept and resolved at the end of the data section, where inverse attributes of
// the referenced instances receive the referring ones. The records and references stay in the
// read's state, not in the store.
#pragma once

#include "exchange/StepTokenValue.h"
#include "foundation/StringBase.h"
#include "values/ValTypOv.h"

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

class ToChannelOv;
class ToEntityOv;
class ToInstOv;
class ToStructureOv;

namespace Orvel {

class StepReadContext;

class StepReadActions {
public:
    StepReadActions(StepReadContext& context, ToStructureOv& store) noexcept;

    bool HeaderRecord(const StepTokenValue& name);
    bool HeaderEnd();
    // 65 for a record number beyond 2^63 - 1; an unknown entity ends the parse.
    bool RecordHead(const StepTokenValue& number, const StepTokenValue& name);
    bool ListOpen();
    bool ListClose();
    // A comma outside the record's parentheses ends the parse.
    bool Comma();
    bool IntegerValue(const StepTokenValue& value);
    bool RealValue(const StepTokenValue& value);
    bool StringValue(const StepTokenValue& value);
    bool EnumerationValue(const StepTokenValue& value);
    bool LogicalValue(const StepTokenValue& value);
    bool ReferenceValue(const StepTokenValue& number);
    bool Dollar();
    bool Star();
    bool DataEnd();
    bool FileEnd();

private:
    // A reference read: where it goes and the record number it names.
    struct Reference_ {
        ToInstOv* instance;
        std::int32_t attribute;
        std::int32_t position;
        std::int64_t number;
    };

    // The record's instance and its first attribute, as a record starts.
    void StartRecord_(ToEntityOv* entity);
    // Attribute number a of the record's instance becomes current.
    void SelectAttribute_(std::int32_t a);
    // The first attribute from a on that is not an inverse one.
    std::int32_t SkipInverse_(std::int32_t a) const;
    // The current channel when a value may go to the current position: the position exists
    // then (a sequence grows to it). Null when the value is to be dropped.
    ToChannelOv* Target_();
    template <class T> void Put_(T value);
    // An integer into a channel of element type T, when it fits exactly.
    template <class T> void PutInteger_(const StepTokenValue& value);
    // The entity of a record name: by the store's case rule, or in a case-sensitive store the
    // one entity of that name without regard to case.
    ToEntityOv* RecordEntity_(const ko::xel::StringBase& name);
    void ResolveReferences_();
    // The inverse attribute of target's entity that takes instances of the referring entity
    // through the referring attribute; 0 when there is none.
    std::int32_t InversePartner_(ToEntityOv* target, ToEntityOv* referring, std::int32_t attribute);

    StepReadContext& context_;
    ToStructureOv& store_;
    ToEntityOv* entity_ = nullptr;
    ToInstOv* instance_ = nullptr;
    std::int32_t attribute_ = 0;
    ToChannelOv* channel_ = nullptr;
    cValTypOv valueType_ = TYP_NONE;
    bool sequence_ = false;
    std::int32_t position_ = 1;
    std::int32_t capacity_ = 0;
    std::int32_t lengthBefore_ = 0;
    bool grown_ = false;
    bool elementSeen_ = false;
    std::int32_t gapsLeft_ = 0;
    std::int32_t listLevel_ = 0;
    // Attribute numbers marked with "*", and the one a star stepped over.
    bool starHandling_ = false;
    std::deque<std::int32_t> starQueue_;
    std::int32_t savedAttribute_ = 0;

    // Record numbers to their instances (the first record of a number wins), the references.
    std::unordered_map<std::int64_t, ToInstOv*> records_;
    std::vector<Reference_> references_;
    // Entities by folded name for a case-sensitive store, made at the first miss; null for a
    // name that several entities share.
    std::unordered_map<std::u16string, ToEntityOv*> foldedEntities_;
    bool foldedReady_ = false;
    // Inverse partners found, by target entity, referring entity and attribute.
    struct PartnerKey_ {
        ToEntityOv* target;
        ToEntityOv* referring;
        std::int32_t attribute;
        bool operator==(const PartnerKey_&) const = default;
    };
    struct PartnerHash_ {
        std::size_t operator()(const PartnerKey_& key) const noexcept;
    };
    std::unordered_map<PartnerKey_, std::int32_t, PartnerHash_> partners_;
};

} // namespace Orvel
