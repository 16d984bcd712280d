/*
 * Builds the store's entities, attributes and types from the pieces of an EXPRESS schema, which
 * arrive one call at a time in the order they are written. Small calls only gather state (the
 * current entity, a list of names, one attribute), and the call that ends a clause or declaration
 * turns that state into model objects. A name used before its declaration gets a placeholder
 * entity, which a later entity head turns into the real one. What is still a placeholder at the
 * schema's end may be a defined type or an enumeration, so the attributes using it are added again
 * with the proper type. Only then are entities sorted, inverses completed and inherited attributes
 * copied down. Shortage of memory leaves as a thrown error code.
 */
#include "exchange/ExpressReadActions.h"

#include "exchange/StepReadContext.h"
#include "model/ToEntityOv.h"
#include "model/ToStructureOv.h"
#include "values/IEnumOv.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

using ko::xel::StringBase;

namespace Orvel {
namespace {

// Aggregates start with their lower bound's number of values, so a larger one is no schema.
constexpr std::uint64_t LargestLowerBound = std::uint64_t{1} << 20;
// How far a named type is followed to the type it names.
constexpr int NamedTypeChain = 5;
// Inheritance levels stop here, so a cycle of supertypes cannot keep the passes going.
constexpr std::int32_t LevelLimit = 500;

// A schema integer that fits into 32 bits.
bool SchemaInteger(const StepTokenValue& value, std::int32_t& out) {
    // The negative range reaches one further: -2147483648 is accepted while 2147483648 is refused.
    // On refusal out keeps its value.
    const std::uint64_t limit = value.negative ? std::uint64_t{1} << 31 : INT32_MAX;
    if (value.tooLarge || value.magnitude > limit)
        return false;
    // Negated in 64 bits, because 2147483648 has no positive 32-bit form.
    out = value.negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(value.magnitude))
                         : static_cast<std::int32_t>(value.magnitude);
    return true;
}

char16_t UpperAscii(char16_t c) noexcept {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

// Names compared without regard to case: identifiers are ASCII.
std::u16string FoldedKey(const StringBase& name) {
    // The key is for map lookups only; names shown or stored keep their own spelling.
    std::u16string key(name.CStr(), name.Size());
    for (char16_t& c : key)
        c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    return key;
}

// The word must be given in upper case, since only the text is folded. The whole text has to
// match: "REALS" is not REAL, and neither is "REA".
bool IsWord(const StringBase& text, const char16_t* upperWord) {
    std::uint32_t i = 0;
    for (; upperWord[i] != 0; ++i)
        if (i >= text.Size() || UpperAscii(*text.At(i)) != upperWord[i])
            return false;
    return i == text.Size();
}

// Replacing is on only for the re-adding it guards.
class Overwriting {
public:
    // The destructor switches replacing off even when an addition throws. It sets 0 rather than an
    // earlier state, so two guards on one entity must not be nested.
    explicit Overwriting(ToEntityOv& entity) : entity_(entity) { entity_.OverwriteAttribute(1); }
    Overwriting(const Overwriting&) = delete;
    Overwriting& operator=(const Overwriting&) = delete;
    ~Overwriting() { entity_.OverwriteAttribute(0); }

private:
    ToEntityOv& entity_;
};

// The value type a defined type's name gives; false when the name is none of them.
bool NamedValueType(const StringBase& name, cValTypOv& type) {
    // T_UNKNOWN is a known name whose type is TYP_NONE, so callers must go by the answer and not
    // by the type.
    struct Named {
        const char16_t* name;
        cValTypOv type;
    };
    static constexpr Named names[] = {{u"T_DATE", TYP_TIME},
                                      {u"T_FLOAT", TYP_F32},
                                      {u"T_SHORT", TYP_I16},
                                      {u"T_UNKNOWN", TYP_NONE},
                                      {u"T_LONGLONG", TYP_I32}};
    for (const Named& named : names) {
        if (IsWord(name, named.name)) {
            type = named.type;
            return true;
        }
    }
    return false;
}

// The value type and logical kind of a base type (or a named one); false for another name.
bool BaseValueType(const StringBase& name, cValTypOv& type, std::int32_t& logical) {
    // Cleared before the lookup, so a named type or an unknown name leaves no logical kind behind;
    // type is left alone when the answer is false.
    logical = 0;
    if (NamedValueType(name, type))
        return true;
    struct Base {
        const char16_t* name;
        cValTypOv type;
        std::int32_t logical;
    };
    static constexpr Base bases[] = {{u"BOOLEAN", TYP_I16, 1}, {u"LOGICAL", TYP_I16, 2},
                                     {u"INTEGER", TYP_I32, 0}, {u"REAL", TYP_F64, 0},
                                     {u"NUMBER", TYP_F64, 0},  {u"STRING", TYP_STRING, 0},
                                     {u"BINARY", TYP_BLOB, 0}};
    for (const Base& base : bases) {
        if (IsWord(name, base.name)) {
            type = base.type;
            logical = base.logical;
            return true;
        }
    }
    return false;
}

// The model answers these codes of an addition only when memory ran out.
void EndReadOnFailedAddition(cErrCodeOv code, cErrCodeOv shortage) {
    // Each kind of addition has its own code that stands for a shortage, passed in by the caller.
    // It is turned into ERR_NO_MEMORY so that the read ends with one code for all of them.
    if (code == shortage)
        throw ERR_NO_MEMORY;
    EndReadOnShortage(code);
}

void AddedAttribute(cErrCodeOv code) {
    EndReadOnFailedAddition(code, ERR_ATTR_NOT_FOUND);
}

} // namespace

// The counter starts at the highest identifier in the store: with entities 3 and 7 present, the
// next entity head gets 8.
ExpressReadActions::ExpressReadActions(StepReadContext& context, ToStructureOv& store)
    : context_(context), store_(store), entityCounter_(0) {
    // Identifiers of this read follow those the store holds already.
    for (std::int32_t i = 1; i <= store_.CountEntities(); ++i)
        entityCounter_ = std::max(entityCounter_, store_.GetEntityByIndex(i)->GetIdentifier());
}

// Lets clauses and attributes refer to entities that are declared later or not at all. The result
// is null only for an empty name; for other names a failed creation ends the read.
ToEntityOv* ExpressReadActions::EntityOrPlaceholder_(const StringBase& name) {
    if (ToEntityOv* entity = store_.GetEntityByName(name))
        return entity;
    ToEntityOv* placeholder = store_.CreateEntity(name, PlaceholderId);
    if (!placeholder && !name.IsEmpty())
        throw ERR_NO_MEMORY;
    return placeholder;
}

bool ExpressReadActions::SchemaHead(const StepTokenValue& name) {
    store_.SetSchema(TokenText(name));
    return true;
}

// A placeholder of this name becomes the declared entity simply by receiving a real identifier, so
// references already made to it stay valid. An entity the store held before the read is renumbered
// in the same way.
bool ExpressReadActions::EntityHead(const StepTokenValue& name) {
    const StringBase entityName = TokenText(name);
    ++entityCounter_;
    entity_ = store_.GetEntityByName(entityName);
    if (entity_) {
        entity_->SetIdentifier(entityCounter_);
    } else {
        entity_ = store_.CreateEntity(entityName, entityCounter_);
        if (!entity_)
            throw ERR_NO_MEMORY;
    }
    // An INVERSE section lasts until the next entity head, so the flag has to be reset here.
    inverse_ = false;
    return true;
}

bool ExpressReadActions::Inverse() {
    inverse_ = true;
    return true;
}

// One list serves supertype clauses, subtype clauses and type declarations. Each of them empties
// it after use, so that its names do not run into the next one.
bool ExpressReadActions::Name(const StepTokenValue& name) {
    names_.PushBack(TokenText(name));
    return true;
}

bool ExpressReadActions::Constraint(const StepTokenValue* constraint) {
    constraint_ = constraint ? TokenText(*constraint) : StringBase();
    return true;
}

// Dropping the constraint here keeps the ONEOF or ANDOR of an earlier clause from reaching a
// clause that has none.
bool ExpressReadActions::SupertypeKeyword(bool abstract) {
    abstract_ = abstract;
    constraint_ = StringBase();
    return true;
}

// For the names A, B, C the loop adds C, B, A, each at the front, which leaves A, B, C.
bool ExpressReadActions::SupertypeClause() {
    if (!entity_)
        return true;
    entity_->SetInsertBefore(1);
    try {
        // Each goes to the front, so the subtypes end in the order written.
        for (std::uint32_t i = names_.Size(); i-- > 0;)
            EndReadOnFailedAddition(entity_->AddSubtype(EntityOrPlaceholder_(*names_.At(i))),
                                    ERR_SUBTYPE_LIST);
    } catch (...) {
        // Front insertion is a setting of the entity, so it must be switched off on the error path
        // too, or later additions would go to the front as well.
        entity_->SetInsertBefore(0);
        throw;
    }
    entity_->SetInsertBefore(0);
    names_.Clear();
    if (abstract_)
        entity_->SetAbstract(1);
    // Without one of these three words the entity's setting stays as it was.
    if (IsWord(constraint_, u"ONEOF"))
        entity_->SetOneOf(1);
    else if (IsWord(constraint_, u"AND"))
        entity_->SetOneOf(2);
    else if (IsWord(constraint_, u"ANDOR"))
        entity_->SetOneOf(3);
    return true;
}

bool ExpressReadActions::SubtypeClause() {
    if (!entity_)
        return true;
    // The link is made in both directions, because later steps climb from an entity to its
    // supertypes while the model also lists the subtypes.
    for (std::uint32_t i = 0; i < names_.Size(); ++i) {
        ToEntityOv* supertype = EntityOrPlaceholder_(*names_.At(i));
        EndReadOnFailedAddition(supertype->AddSubtype(entity_), ERR_SUBTYPE_LIST);
        EndReadOnFailedAddition(entity_->AddSupertype(supertype), ERR_SUPERTYPE_LIST);
    }
    names_.Clear();
    return true;
}

bool ExpressReadActions::AttributeName(const StepTokenValue& name) {
    // Nothing of the previous declaration reaches this one.
    attribute_ = Attribute_();
    attribute_.name = TokenText(name);
    return true;
}

bool ExpressReadActions::Optional() {
    attribute_.optional = 1;
    return true;
}

// Bounds are checked before the attribute is touched. A missing upper bound becomes 0, and an
// upper bound of 0 or less is not compared with the lower: 2 to 0 passes, 5 to 3 is refused.
bool ExpressReadActions::Aggregate(const StepTokenValue& keyword, const StepTokenValue& lower,
                                   const StepTokenValue* upper) {
    std::int32_t low = 0;
    std::int32_t high = 0;
    if (!SchemaInteger(lower, low) || low < 0 || lower.magnitude > LargestLowerBound)
        return false;
    if (upper && (!SchemaInteger(*upper, high) || (high > 0 && low > high)))
        return false;
    attribute_.aggregate = AGGR_SEQUENCE;
    // Three letters are enough to tell the keywords apart later; a shorter keyword is filled up
    // with zeros so that nothing past its end is read.
    for (std::uint32_t i = 0; i < 3; ++i)
        attribute_.aggregateKeyword[i] = i < keyword.length ? UpperAscii(keyword.text[i]) : 0;
    attribute_.lower = low;
    attribute_.upper = high;
    return true;
}

// Without a name the reference stays open: the attribute is later added with a null entity instead
// of a placeholder.
bool ExpressReadActions::TypeIdentifier(const StepTokenValue* name) {
    attribute_.type = TYP_REF;
    attribute_.referenced = name ? TokenText(*name) : StringBase();
    return true;
}

bool ExpressReadActions::BaseType(const StepTokenValue& type, const StepTokenValue* size) {
    // The size is read before the type is set, so a size that does not fit into 32 bits is refused
    // with the attribute unchanged.
    const StringBase word = TokenText(type);
    std::int32_t n = 0;
    if (size && !SchemaInteger(*size, n))
        return false;
    BaseValueType(word, attribute_.type, attribute_.logical);
    if (!size)
        return true;
    // The size counts bytes: INTEGER(1) gives TYP_U8, INTEGER(2) TYP_I16 and other sizes TYP_I32,
    // while REAL(4) gives TYP_F32 and other sizes TYP_F64. For the remaining words the size has no
    // effect.
    if (IsWord(word, u"INTEGER"))
        attribute_.type = n == 1 ? TYP_U8 : n == 2 ? TYP_I16 : TYP_I32;
    else if (IsWord(word, u"REAL") || IsWord(word, u"NUMBER"))
        attribute_.type = n == 4 ? TYP_F32 : TYP_F64;
    return true;
}

bool ExpressReadActions::InverseFor(const StepTokenValue& name) {
    attribute_.inverseFor = TokenText(name);
    return true;
}

// The attribute is added first and its specifiers follow, because they are attached by name and
// need the attribute to exist.
bool ExpressReadActions::AttributeDeclaration() {
    if (!entity_)
        return true;
    const StringBase& name = attribute_.name;
    // Must be asked before the addition; afterwards the answer would be yes for every attribute.
    const bool replaces = entity_->DoesAttributeExist(name) != 0;
    {
        // Held by pointer so that replacing can be switched on conditionally and still ends with
        // this block, before the other specifiers are attached.
        std::unique_ptr<Overwriting> overwriting;
        if (replaces)
            overwriting = std::make_unique<Overwriting>(*entity_);
        if (attribute_.type != TYP_REF) {
            AddedAttribute(entity_->AddAttribute(name, attribute_.type, attribute_.aggregate,
                                                 attribute_.lower, attribute_.upper));
        } else {
            ToEntityOv* referenced = attribute_.referenced.IsEmpty()
                                         ? nullptr
                                         : EntityOrPlaceholder_(attribute_.referenced);
            AddedAttribute(entity_->AddAttribute(name, referenced, attribute_.aggregate,
                                                 attribute_.lower, attribute_.upper));
        }
        if (replaces)
            EndReadOnShortage(entity_->AttachAttrSpecifier(name, u"INHERITED", 2));
    }
    if (attribute_.optional)
        EndReadOnShortage(entity_->AttachAttrSpecifier(name, u"OPTIONAL", 1));
    if (inverse_)
        EndReadOnShortage(entity_->AttachInverse(name, attribute_.inverseFor));
    if (attribute_.aggregate == AGGR_SEQUENCE) {
        const char16_t* k = attribute_.aggregateKeyword;
        // The first letter decides: LIST gives 1, BAG 2, ARRAY 3, and another keyword such as SET
        // gives 0.
        const std::int32_t kind = k[0] == u'L' ? 1 : k[0] == u'B' ? 2 : k[0] == u'A' ? 3 : 0;
        EndReadOnShortage(entity_->AttachAttrSpecifier(name, u"AGGRTYPE", kind));
    }
    if (attribute_.logical != 0)
        EndReadOnShortage(entity_->AttachAttrSpecifier(name, u"LOGICAL", attribute_.logical));
    attribute_ = Attribute_();
    return true;
}

// Kind 1 is an enumeration. For the others the kind becomes the class of the type string: 2 is a
// select with its members, 3 a type with one underlying type.
bool ExpressReadActions::TypeKind(std::int32_t kind) {
    typeKind_ = kind;
    return true;
}

bool ExpressReadActions::SizedUnderlyingType(const StepTokenValue& type) {
    // The size itself is not kept.
    names_.PushBack(TokenText(type));
    names_.PushBack(StringBase(u"0"));
    names_.PushBack(StringBase(u"0"));
    return true;
}

bool ExpressReadActions::TypeDeclaration(const StepTokenValue& name) {
    const StringBase typeName = TokenText(name);
    if (typeKind_ == 1) {
        IEnumOv* enumeration = nullptr;
        // When creation is refused for another reason than shortage, enumeration stays null and
        // the item loop below does not run.
        try {
            enumeration = store_.CreateEnum(typeName);
        } catch (cErrCodeOv code) {
            EndReadOnShortage(code); // an existing or protected one: the declaration adds nothing
        }
        for (std::uint32_t i = 0; enumeration && i < names_.Size(); ++i) {
            try {
                enumeration->AddItem(*names_.At(i), nullptr);
            } catch (cErrCodeOv code) {
                EndReadOnShortage(code); // a repeated item name
            }
        }
    } else {
        // Word 1 is the declared name; the underlying type or the select's members follow from
        // word 2. Resolving relies on this layout.
        const std::int32_t n = store_.NewTypeString(typeKind_);
        store_.AddToTypeString(n, typeName);
        for (std::uint32_t i = 0; i < names_.Size(); ++i)
            store_.AddToTypeString(n, *names_.At(i));
    }
    names_.Clear();
    return true;
}

// The order matters. Named types go first, as they remove placeholders and change attribute types;
// copying comes last, so that subtypes receive the finished attributes of their supertypes.
bool ExpressReadActions::SchemaEnd() {
    context_.Log("\nExpress-File read successfully.\n");
    ResolveNamedTypes_();
    const StringBase schema = store_.GetSchema();
    const bool byName = schema.Size() >= 2 && UpperAscii(*schema.At(0)) == u'G' &&
                        UpperAscii(*schema.At(1)) == u'E';
    store_.SortEntities(byName ? 0 : 1);
    EndReadOnShortage(store_.CompleteInverseAttributes());
    CopyInheritedAttributes_();
    return true;
}

// Goes through the type strings and, for each whose name is still a placeholder, adds the
// attributes that refer to it again with the resolved type, then deletes the placeholder. A use is
// kept as entity and attribute index, so this relies on a replaced attribute keeping its place.
void ExpressReadActions::ResolveNamedTypes_() {
    struct Use {
        ToEntityOv* entity;
        std::int32_t attribute;
    };
    // Where each placeholder is referred to, found in one pass over all attributes.
    std::unordered_map<ToEntityOv*, std::vector<Use>> uses;
    for (std::int32_t e = 1; e <= store_.CountEntities(); ++e) {
        ToEntityOv* entity = store_.GetEntityByIndex(e);
        for (std::int32_t a = 1; a <= entity->CountAttributes(); ++a) {
            if (entity->GetAttributeDataType(a) != TYP_REF)
                continue;
            for (std::int32_t m = 1; m <= entity->CountAttRefSelects(a); ++m) {
                ToEntityOv* referenced = entity->GetAttRef(a, m);
                if (referenced && referenced->GetIdentifier() == PlaceholderId) {
                    uses[referenced].push_back({entity, a});
                    // One entry per attribute is enough even if several of its selects are
                    // placeholders at this point, since the whole attribute is added again.
                    break;
                }
            }
        }
    }
    std::int32_t words = 0;
    const std::int32_t typeStrings = store_.CountTypeStrings(0, words);
    std::unordered_map<std::u16string, std::int32_t> typeByName;
    // Counting down lets a lower number overwrite a higher one under the same key.
    for (std::int32_t n = typeStrings; n >= 1; --n) // the first of equal names wins
        typeByName[FoldedKey(store_.GetTypeString(n, 1))] = n;

    for (std::int32_t n = 1; n <= typeStrings; ++n) {
        ToEntityOv* placeholder = store_.GetEntityByName(store_.GetTypeString(n, 1));
        if (!placeholder || placeholder->GetIdentifier() != PlaceholderId)
            continue;
        // Follows a type to the type it names. For A = B and B = REAL, the walk moves from A to B
        // and stops there, as REAL is no declared type. A cycle such as A = B, B = A ends at the
        // step limit.
        std::int32_t reached = n;
        std::int32_t typeClass = store_.GetTypeStringClass(n);
        for (int step = 0; typeClass != 1 && step < NamedTypeChain; ++step) {
            const auto next = typeByName.find(FoldedKey(store_.GetTypeString(reached, 2)));
            if (next == typeByName.end())
                break;
            reached = next->second;
            typeClass = store_.GetTypeStringClass(reached);
        }
        // Called for words alone, which now counts the words of the type reached and not of the
        // one the walk began with.
        store_.CountTypeStrings(reached, words);

        const auto found = uses.find(placeholder);
        // A copy, because the loop below adds entries to uses and may add to this very list, which
        // would invalidate the references it walks with.
        const std::vector<Use> placeholderUses =
            found == uses.end() ? std::vector<Use>() : found->second;
        for (const Use& use : placeholderUses) {
            ToEntityOv& entity = *use.entity;
            // Name, aggregate and bounds are read before the addition replaces the attribute they
            // come from.
            const StringBase name = entity.GetAttributeName(use.attribute);
            const cAggregateDimOv aggregate = entity.GetAttributeAggrType(use.attribute);
            std::int32_t lower = 0;
            std::int32_t upper = 0;
            entity.GetAttributeAggrSize(use.attribute, &lower, &upper);
            Overwriting overwriting(entity);
            if (typeClass == 2) {
                // Members are looked up as entities, and names the store has no entity for are
                // left out of the select.
                std::vector<ToEntityOv*> members;
                for (std::int32_t w = 2; w <= words; ++w)
                    if (ToEntityOv* member =
                            store_.GetEntityByName(store_.GetTypeString(reached, w)))
                        members.push_back(member);
                if (members.empty()) {
                    // A select of types the schema does not define (t_unknown): a value of any
                    // type, not a reference to the placeholder that goes below.
                    AddedAttribute(entity.AddAttribute(name, TYP_NONE, aggregate, lower, upper));
                    continue;
                }
                AddedAttribute(entity.AddAttribute(name, members.data(),
                                                   static_cast<std::int32_t>(members.size()),
                                                   aggregate, lower, upper));
                // Set after the addition, which makes the attribute anew. The type string's number
                // lets the attribute refer back to its select type.
                EndReadOnShortage(entity.SetAttrBez(use.attribute, ATTR_DEFTYPE, 2));
                EndReadOnShortage(entity.SetAttrBez(use.attribute, ATTR_TYPE_STRING, reached));
                // The attribute now refers to these placeholders itself. Without an entry here,
                // their own turn would pass it by before deleting them.
                for (ToEntityOv* member : members)
                    if (member->GetIdentifier() == PlaceholderId)
                        uses[member].push_back(use);
            } else if (typeClass == 3) {
                const StringBase typeName = store_.GetTypeString(reached, 1);
                const StringBase underlying = store_.GetTypeString(reached, 2);
                std::int32_t logical = 0;
                cValTypOv type = TYP_NONE;
                // The declared name goes before the underlying type: T_SHORT = INTEGER gives
                // TYP_I16, not TYP_I32.
                const bool byName = NamedValueType(typeName, type);
                if (byName || BaseValueType(underlying, type, logical)) {
                    AddedAttribute(entity.AddAttribute(name, type, aggregate, lower, upper));
                    if (logical != 0)
                        EndReadOnShortage(entity.SetAttrBez(use.attribute, ATTR_LOGICAL, logical));
                    // The attribute keeps the named type, so a schema written again names it.
                    if (!byName)
                        EndReadOnShortage(
                            entity.SetAttrBez(use.attribute, ATTR_TYPE_STRING, reached));
                } else if (ToEntityOv* target = store_.GetEntityByName(underlying)) {
                    // The underlying name is an entity or another placeholder. In the second case
                    // the use moves on to that placeholder, to be settled when its type string
                    // comes up.
                    AddedAttribute(entity.AddAttribute(name, target, aggregate, lower, upper));
                    if (target->GetIdentifier() == PlaceholderId)
                        uses[target].push_back(use);
                }
            }
        }
        // The entry goes before the entity does, so no key is left pointing to a deleted
        // placeholder.
        uses.erase(placeholder);
        EndReadOnShortage(store_.DeleteEntity(placeholder));
    }
    ResolveEnumerationAttributes_();
}

void ExpressReadActions::ResolveEnumerationAttributes_() {
    // The writer names an enumeration in lower case where an attribute uses it, so names are
    // matched without regard to case; of equal names the first enumeration wins.
    std::unordered_map<std::u16string, IEnumOv*> enumerations;
    // Enumerations are counted from 0, unlike entities and attributes, which are counted from 1.
    for (std::int32_t i = 0; i < store_.CountEnumItems(); ++i) {
        IEnumOv* enumeration = store_.GetEnumItem(i);
        enumerations.emplace(FoldedKey(enumeration->GetName()), enumeration);
    }
    if (enumerations.empty())
        return;
    // A null entity, as an open reference gives, counts as not named like an enumeration.
    const auto named = [&](const ToEntityOv* entity) -> IEnumOv* {
        const auto found =
            entity ? enumerations.find(FoldedKey(entity->GetEntityName())) : enumerations.end();
        return found == enumerations.end() ? nullptr : found->second;
    };
    // Deletion waits until the loops are done: entities are visited by index, and attributes of
    // later entities may still refer to one of these.
    std::vector<ToEntityOv*> namedLikeOne;
    for (std::int32_t e = 1; e <= store_.CountEntities(); ++e) {
        ToEntityOv* entity = store_.GetEntityByIndex(e);
        if (named(entity))
            namedLikeOne.push_back(entity);
        for (std::int32_t a = 1; a <= entity->CountAttributes(); ++a) {
            if (entity->GetAttributeDataType(a) != TYP_REF)
                continue;
            // Only the first referenced entity is looked at, so a select is replaced when its
            // first member is named like an enumeration.
            IEnumOv* enumeration = named(entity->GetAttRef(a, 1));
            if (!enumeration)
                continue;
            const StringBase name = entity->GetAttributeName(a);
            std::int32_t lower = 0;
            std::int32_t upper = 0;
            entity->GetAttributeAggrSize(a, &lower, &upper);
            // Adding under the existing name has to replace the reference; the guard ends with
            // this attribute's turn.
            Overwriting overwriting(*entity);
            AddedAttribute(entity->AddAttribute(name, enumeration, entity->GetAttributeAggrType(a),
                                                lower, upper));
        }
    }
    for (ToEntityOv* entity : namedLikeOne)
        EndReadOnShortage(store_.DeleteEntity(entity));
}

// Levels the entities first: a root has level 1, others one more than their highest supertype.
// With B below A, and C below A and B, the levels are A 1, B 2 and C 3. Attributes are then copied
// level by level, so B already holds those of A when C copies from B.
void ExpressReadActions::CopyInheritedAttributes_() {
    const std::int32_t count = store_.CountEntities();
    // The real identifiers are kept by index, so no entity may be added, deleted or sorted until
    // they are restored.
    std::vector<std::int32_t> saved(static_cast<std::size_t>(count));
    // The identifiers hold the levels meanwhile: 0 not yet levelled.
    for (std::int32_t e = 1; e <= count; ++e) {
        ToEntityOv* entity = store_.GetEntityByIndex(e);
        saved[static_cast<std::size_t>(e - 1)] = entity->GetIdentifier();
        entity->SetIdentifier(entity->CountSupertypes() == 0 ? 1 : 0);
    }
    std::int32_t highest = 1;
    for (std::int32_t level = 1; level < LevelLimit; ++level) {
        bool levelled = false;
        for (std::int32_t e = 1; e <= count; ++e) {
            ToEntityOv* entity = store_.GetEntityByIndex(e);
            if (entity->GetIdentifier() != 0)
                continue;
            std::int32_t top = 0;
            bool complete = true;
            for (std::int32_t s = 1; s <= entity->CountSupertypes() && complete; ++s) {
                // An unlevelled supertype makes the entity wait. So does one levelled in this same
                // pass, whose level is already above the current one; the result therefore does
                // not depend on the order of the entities.
                const std::int32_t l = entity->GetSupertype(s)->GetIdentifier();
                complete = l != 0 && l <= level;
                top = std::max(top, l);
            }
            if (complete && top == level) {
                entity->SetIdentifier(level + 1);
                levelled = true;
            }
        }
        // A pass without progress ends the search. Entities in a cycle of supertypes, and those
        // below one, keep level 0 and get no copies.
        if (!levelled)
            break;
        highest = level + 1;
    }
    // Needed on both ways out, since an error while copying would otherwise leave levels in place
    // of the identifiers.
    const auto restore = [&] {
        for (std::int32_t e = 1; e <= count; ++e)
            store_.GetEntityByIndex(e)->SetIdentifier(saved[static_cast<std::size_t>(e - 1)]);
    };
    try {
        // Starts at 2 because roots have nothing to inherit.
        for (std::int32_t level = 2; level <= highest; ++level) {
            for (std::int32_t e = 1; e <= count; ++e) {
                ToEntityOv* entity = store_.GetEntityByIndex(e);
                if (entity->GetIdentifier() != level)
                    continue;
                for (std::int32_t s = entity->CountSupertypes(); s >= 1; --s) {
                    ToEntityOv* supertype = entity->GetSupertype(s);
                    // The count is taken at this moment, so it includes what the supertype itself
                    // received at its own level.
                    EndReadOnShortage(
                        entity->CopyAttributesFrom(supertype, supertype->CountAttributes()));
                }
            }
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

} // namespace Orvel
