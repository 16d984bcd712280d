// The actions of the EXPRESS productions: they build the store's entities, attributes,
// enumerations and type strings as a schema is read, and at its end resolve the named types,
// selects and enumerations that attributes first referred to as placeholder entities, sort the
// entities, pair the inverse attributes and copy inherited attributes down the type tree.
// Each action answers false to end the parse; calls that run out of memory throw.
#pragma once

#include "exchange/StepTokenValue.h"
#include "foundation/StringBase.h"
#include "foundation/Vector.h"
#include "values/ValTypOv.h"

#include <cstdint>

class ToEntityOv;
class ToStructureOv;

namespace Orvel {

class StepReadContext;

class ExpressReadActions {
public:
    ExpressReadActions(StepReadContext& context, ToStructureOv& store);

    bool SchemaHead(const StepTokenValue& name);
    bool EntityHead(const StepTokenValue& name);
    bool Inverse();
    bool Name(const StepTokenValue& name);
    // constraint null: a plain name list.
    bool Constraint(const StepTokenValue* constraint);
    bool SupertypeKeyword(bool abstract);
    bool SupertypeClause();
    bool SubtypeClause();
    bool AttributeName(const StepTokenValue& name);
    bool Optional();
    // upper null: "?".
    bool Aggregate(const StepTokenValue& keyword, const StepTokenValue& lower,
                   const StepTokenValue* upper);
    // name null: "???", a reference to any entity.
    bool TypeIdentifier(const StepTokenValue* name);
    bool BaseType(const StepTokenValue& type, const StepTokenValue* size);
    bool InverseFor(const StepTokenValue& name);
    bool AttributeDeclaration();
    bool TypeKind(std::int32_t kind);
    bool SizedUnderlyingType(const StepTokenValue& type);
    bool TypeDeclaration(const StepTokenValue& name);
    bool SchemaEnd();

    // Placeholder entities stand for names used before (or without) their declaration.
    static constexpr std::int32_t PlaceholderId = -999;

private:
    // The attribute whose declaration is being read.
    struct Attribute_ {
        ko::xel::StringBase name;
        cValTypOv type = TYP_NONE;
        ko::xel::StringBase referenced; // value type 9; empty: any entity
        std::int32_t optional = 0;
        cAggregateDimOv aggregate = AGGR_VALUE;
        char16_t aggregateKeyword[3] = {};
        std::int32_t lower = 0;
        std::int32_t upper = 1;
        std::int32_t logical = 0;
        ko::xel::StringBase inverseFor;
    };

    // The entity of that name, or a new placeholder.
    ToEntityOv* EntityOrPlaceholder_(const ko::xel::StringBase& name);
    void ResolveNamedTypes_();
    void ResolveEnumerationAttributes_();
    void CopyInheritedAttributes_();

    StepReadContext& context_;
    ToStructureOv& store_;
    std::int32_t entityCounter_;
    ToEntityOv* entity_ = nullptr;
    ko::xel::Vector<ko::xel::StringBase> names_;
    ko::xel::StringBase constraint_;
    bool abstract_ = false;
    bool inverse_ = false;
    Attribute_ attribute_;
    std::int32_t typeKind_ = 0;
};

} // namespace Orvel
