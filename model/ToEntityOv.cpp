/*
 * Builds and edits one entity type of a store's data model and answers questions about it.
 * Attributes live in two structures that must agree: the ordered list, where place i holds number
 * i + 1, and the name index that turns a name into that number. Name-based calls look the number
 * up first, and the 0 of a miss runs into the range check and ends as null. Operations that add,
 * replace or renumber attributes also take a fresh stamp, and those that would disturb existing
 * numbers are refused while live instances exist. Supertype and subtype links are plain pointers,
 * each side entered by its own call.
 */
#include "model/ToEntityOv.h"

#include "model/EntityLinks.h"
#include "model/GrowInSteps.h"
#include "model/IModelNamespaceOv.h"
#include "model/ToFilterOv.h"
#include "model/ToStructureOv.h"

#include <algorithm>
#include <new>
#include <unordered_set>
#include <vector>

using ko::xel::StringBase;
using Orvel::cErrCodeOv;

namespace {

// The "not found" answer of Position, whose places count from 0, so that 0 itself cannot say it.
constexpr std::uint32_t kNone = UINT32_MAX;
// The aggregate kind answered for an attribute that does not exist.
constexpr auto kNoAggregate = static_cast<cAggregateDimOv>(2);

std::uint32_t Position(const ko::xel::Vector<ToEntityOv*>& list,
                       const ToEntityOv* entity) noexcept {
    for (std::uint32_t i = 0; i < list.Size(); ++i)
        if (*list.At(i) == entity)
            return i;
    return kNone;
}

// Takes numbers from 1, unlike Position. The test for n < 1 comes first, so that a negative n
// never reaches the unsigned comparison.
ToEntityOv* Element(const ko::xel::Vector<ToEntityOv*>& list, std::int32_t n) {
    if (n < 1 || static_cast<std::uint32_t>(n) > list.Size())
        return nullptr;
    return *list.At(n - 1);
}

// Removes entity from the list, the others keeping their order; missing when it is not there.
cErrCodeOv RemoveLink(ko::xel::Vector<ToEntityOv*>& list, const ToEntityOv* entity,
                      cErrCodeOv missing) noexcept {
    const std::uint32_t at = Position(list, entity);
    if (at == kNone)
        return missing;
    list.Erase(at);
    return Orvel::ERR_OK;
}

// Removes entity from the list wherever it stands.
void RemoveAll(ko::xel::Vector<ToEntityOv*>& list, const ToEntityOv* entity) noexcept {
    // Runs from the back, because Erase moves up only the entries behind i, and those have been
    // looked at already. With three entries i takes the values 2, 1 and 0; an empty list is not
    // entered.
    for (std::uint32_t i = list.Size(); i-- > 0;)
        if (*list.At(i) == entity)
            list.Erase(i);
}

// The keywords of the specifiers and the largest value each takes.
struct Keyword {
    const char16_t* text;
    cAttrBezOv index;
    // Compared as an unsigned number, so this one bound also refuses negative values.
    std::uint32_t most;
};
constexpr Keyword kKeywords[] = {
    {u"INHERITED", ATTR_INHERITED, 2}, {u"INVERSE", ATTR_INVERSE, 3},
    {u"LOGICAL", ATTR_LOGICAL, 2},     {u"AGGRTYPE", ATTR_AGGRTYPE, 3},
    {u"DEFTYPE", ATTR_DEFTYPE, 2},     {u"OPTIONAL", ATTR_OPTIONAL, 1},
    {u"REFTYPE", ATTR_REFTYPE, 2},
};

const Keyword* FindKeyword(const StringBase& keyword) {
    for (const Keyword& k : kKeywords)
        if (keyword.EqualsNoCase(k.text))
            return &k;
    return nullptr;
}

} // namespace

// The store must not be null, since its schema name is read here. The entity does not enter itself
// in the store.
ToEntityOv::ToEntityOv(const StringBase& name, ToStructureOv* store)
    : store_(store), name_(name), schema_(store->GetSchema()) {
    AttributesChanged_();
}

ToEntityOv::~ToEntityOv() {
    // Outside the store's own teardown the host hears of every instance that goes, and an open
    // undo step keeps them.
    if (store_->DestructorMode() == 0)
        DeleteAllInstances(WHICH_ALL);
    // Takes what the step above left, or everything while the store is being torn down, and does
    // so while the attributes still exist.
    RemoveAllInstances();
    RemoveFilter();
    for (ToAttributeOv** p = attributes_.Begin(); p != attributes_.End(); ++p)
        delete *p;
    // Gives back the reference that SetNamespace took.
    if (namespace_)
        namespace_->Release();
}

Orvel::tSpecialEntityEnumOv ToEntityOv::IsSpecialEntity() {
    return special_;
}

Orvel::IModelNamespaceOv* ToEntityOv::GetNamespace() {
    return namespace_;
}

// A null namespace is accepted and leaves the entity without one, so a later call can still set
// it. Once one is set, even the same one is refused, which keeps the count at one AddRef for the
// one Release in the destructor.
cErrCodeOv ToEntityOv::SetNamespace(Orvel::IModelNamespaceOv* nameSpace) {
    if (namespace_)
        return Orvel::ERR_NAMESPACE_SET;
    if (nameSpace)
        nameSpace->AddRef();
    namespace_ = nameSpace;
    return Orvel::ERR_OK;
}

std::int32_t ToEntityOv::CountAttributes() const {
    return static_cast<std::int32_t>(attributes_.Size());
}

StringBase ToEntityOv::GetEntityName() const {
    return name_;
}

ToAttributeOv* ToEntityOv::GetAttributInfo(std::int32_t n) const {
    return Attribute_(n);
}

// The case rule is asked of the store at every lookup and is not remembered here.
std::int32_t ToEntityOv::GetAttributeIndex(const StringBase& name) const {
    return attrIndex_.Find(name, CaseSensitive_());
}

std::int32_t ToEntityOv::GetAttributeIndex(const Orvel::IAttributeOv* attribute) const {
    for (std::uint32_t i = 0; i < attributes_.Size(); ++i)
        if (static_cast<const Orvel::IAttributeOv*>(*attributes_.At(i)) == attribute)
            return static_cast<std::int32_t>(i + 1);
    return 0;
}

Orvel::cErrCodeOv ToEntityOv::CopyAliasTo(ToEntityOv* copy) {
    const StringBase appName = GetName();
    // Without an application name of its own there is nothing to record, and that counts as
    // success.
    if (appName == name_)
        return Orvel::ERR_OK;
    return copy->GetDastru()->GetNameMap().AddEntity(copy, appName);
}

ToStructureOv* ToEntityOv::GetDastru() const {
    return store_;
}

StringBase ToEntityOv::GetSchema() const {
    return schema_;
}

void ToEntityOv::SetAbstract(std::int32_t abstract) {
    abstract_ = abstract;
}

std::int32_t ToEntityOv::GetAbstract() const {
    return abstract_;
}

// Type structure.

cErrCodeOv ToEntityOv::AddSupertype(ToEntityOv* entity) {
    // Room is reserved before anything changes, so a lack of memory becomes a result code and the
    // links stay as they were. Only this side is entered: the supertype's own list of subtypes
    // needs a separate AddSubtype.
    try {
        ReserveOneMore(supertypes_);
    } catch (const std::bad_alloc&) {
        return Orvel::ERR_SUPERTYPE_LIST;
    }
    if (Position(supertypes_, entity) != kNone)
        return Orvel::ERR_ALREADY_PRESENT;
    supertypes_.PushBack(entity);
    // The special kind comes from the supertype added last, replacing the earlier value even when
    // the new one is SPECIAL_NONE. A duplicate returned above and changes nothing.
    special_ = entity->special_;
    return Orvel::ERR_OK;
}

cErrCodeOv ToEntityOv::RemoveSupertype(ToEntityOv* entity) {
    return RemoveLink(supertypes_, entity, Orvel::ERR_SUPERTYPE_LIST);
}

std::int32_t ToEntityOv::CountSupertypes() const noexcept {
    return static_cast<std::int32_t>(supertypes_.Size());
}

ToEntityOv* ToEntityOv::GetSupertype(std::int32_t n) const noexcept {
    return Element(supertypes_, n);
}

// Without supertypes the count is 0, which Element answers with null.
ToEntityOv* ToEntityOv::GetSupertype() const {
    return Element(supertypes_, CountSupertypes());
}

// With insertBefore_ set, a subtype that is already listed is no error but moves to the front. The
// others keep their order: [A, B, C] with C added again becomes [C, A, B].
cErrCodeOv ToEntityOv::AddSubtype(ToEntityOv* entity) {
    try {
        ReserveOneMore(subtypes_);
    } catch (const std::bad_alloc&) {
        return Orvel::ERR_SUBTYPE_LIST;
    }
    std::uint32_t at = Position(subtypes_, entity);
    if (at != kNone && !insertBefore_)
        return Orvel::ERR_ALREADY_PRESENT;
    if (at == kNone) {
        subtypes_.PushBack(entity);
        if (!insertBefore_)
            return Orvel::ERR_OK;
        // A new entry was put at the end and now goes through the same move as an old one. The end
        // of the moved range is then the end of the list.
        at = subtypes_.Size() - 1;
    }
    // To the front; the entries before it move back one place.
    std::rotate(subtypes_.Begin(), subtypes_.At(at), subtypes_.At(at + 1));
    return Orvel::ERR_OK;
}

cErrCodeOv ToEntityOv::RemoveSubtype(ToEntityOv* entity) {
    return RemoveLink(subtypes_, entity, Orvel::ERR_SUBTYPE_LIST);
}

std::int32_t ToEntityOv::CountSubtypes() const {
    return static_cast<std::int32_t>(subtypes_.Size());
}

ToEntityOv* ToEntityOv::GetSubtype(std::int32_t n) const {
    return Element(subtypes_, n);
}

std::int32_t ToEntityOv::CountAllSubtypes() const {
    // Depth first along every path, with the path on an explicit stack: a schema may declare a
    // cycle, and an entity already on the path is not entered (nor counted) again.
    struct Step {
        const ToEntityOv* entity;
        std::uint32_t next;
    };
    // The path starts with this entity, which is therefore never counted, even when a cycle leads
    // back to it. If A has the subtypes B and C and both have D, the visits are B, D, C, D and the
    // answer is 4.
    std::vector<Step> path{{this, 0}};
    std::int32_t count = 0;
    while (!path.empty()) {
        Step& step = path.back();
        if (step.next == step.entity->subtypes_.Size()) {
            path.pop_back();
            continue;
        }
        // The position advances before the subtype is entered, so that the walk goes on with the
        // next one when it comes back to this step.
        const ToEntityOv* sub = *step.entity->subtypes_.At(step.next++);
        if (std::any_of(path.begin(), path.end(), [sub](const Step& s) { return s.entity == sub; }))
            continue;
        ++count;
        // May move the steps in memory, so the reference step must not be used after this line.
        path.push_back({sub, 0});
    }
    return count;
}

std::int32_t ToEntityOv::IsKindOf(const ToEntityOv* entity) const {
    if (!entity)
        return 0;
    // A chain of single supertypes is walked without memory; the step bound ends a cycle.
    const ToEntityOv* at = this;
    // A chain without a cycle holds at most as many entities as the store, so this many rounds
    // reach its top. The first round compares the entity with itself, which makes every entity a
    // kind of itself.
    for (std::int32_t steps = store_->CountEntities(); steps >= 0; --steps) {
        if (at == entity)
            return 1;
        if (at->supertypes_.Size() != 1)
            break;
        at = *at->supertypes_.At(0);
    }
    // Covers both a chain that ended at an entity without supertypes and a cycle of single
    // supertypes that used up the rounds.
    if (at->supertypes_.Size() <= 1)
        return 0;
    // Several supertypes: every entity above is visited once.
    return Orvel::IsLinkedBeyond(
               at, entity,
               [](const ToEntityOv* e) { return static_cast<std::int32_t>(e->supertypes_.Size()); },
               [](const ToEntityOv* e, std::int32_t i) -> const ToEntityOv* {
                   return *e->supertypes_.At(static_cast<std::uint32_t>(i));
               })
               ? 1
               : 0;
}

std::int32_t ToEntityOv::IsReferenceValid(std::int32_t n, const ToEntityOv* entity) const {
    const ToAttributeOv* attribute = Attribute_(n);
    if (!attribute || !entity || attribute->valueType_ != Orvel::TYP_REF)
        return 0;
    const ko::xel::Vector<ToEntityOv*>& selects = attribute->selectTypes_;
    // No select types means the attribute may refer to any entity.
    if (selects.IsEmpty())
        return 1;
    for (ToEntityOv* const* p = selects.Begin(); p != selects.End(); ++p) {
        // Entities of different stores are different objects, so walking the supertypes would find
        // no common pointer. Across stores only the entity's own name counts, by this store's
        // string comparison: a select type "Shape" accepts a foreign "Shape", but not a foreign
        // "Circle" for being a subtype of it.
        const bool fits = entity->store_ == store_
                              ? entity->IsKindOf(*p) != 0
                              : store_->AreStringsEqual(entity->name_, (*p)->name_) != 0;
        if (fits)
            return 1;
    }
    return 0;
}

// An unknown name becomes number 0, for which the other form answers 0.
std::int32_t ToEntityOv::IsReferenceValid(const StringBase& name, const ToEntityOv* entity) const {
    return IsReferenceValid(GetAttributeIndex(name), entity);
}

// Adding, replacing and deleting attributes.

cErrCodeOv ToEntityOv::AddAttribute(const ToAttributeOv& attribute) {
    // The copy brings its own specifiers, so nothing is taken over from an attribute it replaces.
    return PutAttribute_(attribute.GetName(), false,
                         [&] { return new ToAttributeOv(&attribute, this); });
}

cErrCodeOv ToEntityOv::AddAttribute(const StringBase& name, Orvel::IEnumOv* enumeration,
                                    cAggregateDimOv aggregate, std::int32_t lower,
                                    std::int32_t upper) {
    // TYP_STRING matters only when the enumeration is null: NewAttribute_ then makes a plain
    // string attribute.
    return AddAttribute_(name, {Orvel::TYP_STRING, enumeration, nullptr, nullptr, 0, false,
                                aggregate, lower, upper});
}

cErrCodeOv ToEntityOv::AddAttribute(const StringBase& name, ToEntityOv* referenced,
                                    cAggregateDimOv aggregate, std::int32_t lower,
                                    std::int32_t upper) {
    // With a null entity NewAttribute_ makes a plain attribute of type TYP_REF without going
    // through the select types.
    return AddAttribute_(
        name, {Orvel::TYP_REF, nullptr, referenced, nullptr, 0, false, aggregate, lower, upper});
}

cErrCodeOv ToEntityOv::AddAttribute(const StringBase& name, Orvel::cValTypOv type,
                                    cAggregateDimOv aggregate, std::int32_t lower,
                                    std::int32_t upper) {
    return AddAttribute_(name,
                         {type, nullptr, nullptr, nullptr, 0, false, aggregate, lower, upper});
}

cErrCodeOv ToEntityOv::AddAttribute(const StringBase& name, ToEntityOv* const* selects,
                                    std::int32_t n, cAggregateDimOv aggregate, std::int32_t lower,
                                    std::int32_t upper) {
    // The first entry goes to the attribute's constructor and the others are added one by one: for
    // n = 3 these are selects[0] and two further ones. A null list or an n below 1 gives no first
    // entity, and so a plain TYP_REF attribute.
    const bool listed = selects && n > 0;
    return AddAttribute_(name, {Orvel::TYP_REF, nullptr, listed ? selects[0] : nullptr,
                                listed ? selects + 1 : nullptr, listed ? n - 1 : 0, n != 0,
                                aggregate, lower, upper});
}

cErrCodeOv ToEntityOv::AddAttribute_(const StringBase& name, const AttributeKind_& kind) {
    // The attribute is built only after PutAttribute_ has checked the name, so a refused call
    // constructs nothing.
    return PutAttribute_(name, true, [&] { return NewAttribute_(name, kind); });
}

ToAttributeOv* ToEntityOv::NewAttribute_(const StringBase& name, const AttributeKind_& kind) {
    if (kind.type == Orvel::TYP_REF && kind.first) {
        auto* attribute =
            new ToAttributeOv(name, kind.first, kind.aggregate, kind.lower, kind.upper, this);
        // Until it is returned nobody else knows the new attribute, so it is destroyed here when a
        // select type cannot be added. The exception goes on to PutAttribute_.
        try {
            for (std::int32_t i = 0; i < kind.furtherCount; ++i)
                attribute->AddSelectType(kind.further[i]);
        } catch (...) {
            delete attribute;
            throw;
        }
        // Depends on how the attribute was asked for, not on the number of types: a select list
        // with one entry gets DEFTYPE 2 too, a single reference does not.
        if (kind.selectList)
            attribute->specifiers_[ATTR_DEFTYPE] = 2;
        return attribute;
    }
    if (kind.enumeration)
        return new ToAttributeOv(name, kind.enumeration, kind.aggregate, kind.lower, kind.upper,
                                 this);
    return new ToAttributeOv(name, kind.type, kind.aggregate, kind.lower, kind.upper, this);
}

// Refusals come first, then building, then entering. Appending is allowed with live instances,
// because it leaves the existing numbers alone; only replacing is not.
template <class Make>
cErrCodeOv ToEntityOv::PutAttribute_(const StringBase& name, bool takeOver, Make make) {
    const std::int32_t n = GetAttributeIndex(name);
    if (n != 0 && !overwrite_)
        return Orvel::ERR_NAME_EXISTS;
    // Live instances hold their values by attribute number.
    if (n != 0 && live_.Count() != 0)
        return Orvel::ERR_ENTITY_HAS_INSTANCES;
    // Null until make has succeeded, so that the delete in the handler does nothing when make
    // itself ran out of memory.
    ToAttributeOv* attribute = nullptr;
    try {
        attribute = make();
        if (n == 0) {
            AppendAttribute_(attribute);
            return Orvel::ERR_OK;
        }
        // Everything wanted from the old attribute must be copied here, because ReplaceAttribute_
        // destroys it.
        if (takeOver) {
            const ToAttributeOv& old = *Attribute_(n);
            const std::int32_t inherited = old.specifiers_[ATTR_INHERITED];
            // An old value of 4 is carried over as 2; every other value stays as it is.
            attribute->specifiers_[ATTR_INHERITED] = inherited == 4 ? 2 : inherited;
            for (cAttrBezOv index : {ATTR_INVERSE, ATTR_AGGRTYPE, ATTR_OPTIONAL})
                attribute->specifiers_[index] = old.specifiers_[index];
            // An enumeration attribute keeps its DEFTYPE 1.
            if (!attribute->enumeration_)
                attribute->specifiers_[ATTR_DEFTYPE] = old.specifiers_[ATTR_DEFTYPE];
            attribute->inverseName_ = old.inverseName_;
        }
        ReplaceAttribute_(n, attribute);
    } catch (const std::bad_alloc&) {
        // The new attribute still belongs to this method here: AppendAttribute_ and
        // ReplaceAttribute_ throw only while it is not, or no longer, in the list.
        delete attribute;
        return Orvel::ERR_ATTR_NOT_FOUND;
    }
    return Orvel::ERR_OK;
}

void ToEntityOv::AttributesChanged_() noexcept {
    // Stamps are never given twice, so an entity made later at the same address does not
    // inherit what was remembered for the old one.
    static std::uint64_t lastStamp = 0;
    // The counter is shared by all entities. The first stamp given is 1, so the initial 0 of
    // attributeStamp_ never remains after construction.
    attributeStamp_ = ++lastStamp;
}

void ToEntityOv::AppendAttribute_(ToAttributeOv* attribute) {
    // Taken before the change; if the change then fails, the only effect is that remembered
    // numbers are looked up again.
    AttributesChanged_();
    attributes_.PushBack(attribute);
    try {
        // The attribute is in the list already, so the count is its number.
        attrIndex_.Insert(attribute->name_, CountAttributes());
    } catch (...) {
        // Takes the attribute out again, so that list and index still agree and the caller can
        // destroy it.
        attributes_.PopBack();
        throw;
    }
}

void ToEntityOv::ReplaceAttribute_(std::int32_t n, ToAttributeOv* attribute) {
    AttributesChanged_();
    // A reference to the place in the list, so that the assignment at the end changes the list
    // itself.
    ToAttributeOv*& slot = *attributes_.At(n - 1);
    // Out first: an exact name already entered would keep the old entry.
    attrIndex_.Erase(slot->name_, n);
    try {
        attrIndex_.Insert(attribute->name_, n);
    } catch (...) {
        attrIndex_.Insert(slot->name_, n); // into the room the erased entry left
        throw;
    }
    // The old attribute goes only when the new name is in the index; until then a failure can put
    // everything back.
    delete slot;
    slot = attribute;
}

// Builds the new order in a separate list and swaps it in at the end. With n = 2, supertype
// attributes Id and Name and own attributes Name and Size, the result is a copy of Id, the own
// Name, then Size, with INHERITED 1, 2 and unchanged.
cErrCodeOv ToEntityOv::CopyAttributesFrom(ToEntityOv* supertype, std::int32_t n) {
    if (!supertype || n <= 0)
        return Orvel::ERR_OK;
    if (live_.Count() != 0)
        return Orvel::ERR_ENTITY_HAS_INSTANCES;
    // Asking for more attributes than the supertype has means all of them.
    n = std::min(n, supertype->CountAttributes());
    const std::uint32_t own = attributes_.Size();
    // Which own attributes take a supertype attribute's place; each at most once, so that a
    // second match (a case-sensitive store holds "Name" and "name") gets a copy of its own.
    std::vector<bool> moved(own, false);
    // Room for the case that no name matches, the longest result possible.
    ko::xel::Vector<ToAttributeOv*> list(static_cast<std::uint32_t>(n) + own);
    // Remembers which entries of the new list were made here; on a failure only these are
    // destroyed, as the others still belong to attributes_.
    std::vector<ToAttributeOv*> copies;
    copies.reserve(static_cast<std::size_t>(n)); // so that keeping a new copy cannot throw
    try {
        for (std::int32_t c = 1; c <= n; ++c) {
            const ToAttributeOv* inherited = supertype->Attribute_(c);
            // Ignores case whatever the store's own rule is.
            const std::int32_t m = attrIndex_.Find(inherited->name_, false);
            if (m != 0 && !moved[m - 1]) {
                moved[m - 1] = true;
                list.PushBack(*attributes_.At(m - 1));
                continue;
            }
            copies.push_back(new ToAttributeOv(inherited, this));
            copies.back()->specifiers_[ATTR_INHERITED] = 1;
            list.PushBack(copies.back());
        }
    } catch (...) {
        for (ToAttributeOv* copy : copies)
            delete copy;
        throw;
    }
    // The own attributes are marked only now, after the loop that can throw, so a failure there
    // leaves them untouched.
    for (std::uint32_t i = 0; i < own; ++i) {
        ToAttributeOv* attribute = *attributes_.At(i);
        if (moved[i])
            attribute->specifiers_[ATTR_INHERITED] = 2;
        else
            list.PushBack(attribute);
    }
    attributes_.Swap(list);
    // Own attributes may have moved to other numbers, so the whole index is built anew.
    ReindexAttributes_();
    return Orvel::ERR_OK;
}

void ToEntityOv::ReindexAttributes_() {
    AttributesChanged_();
    attrIndex_.Clear();
    for (std::uint32_t i = 0; i < attributes_.Size(); ++i)
        attrIndex_.Insert((*attributes_.At(i))->name_, static_cast<std::int32_t>(i + 1));
}

cErrCodeOv ToEntityOv::DeleteAttribute(const StringBase& name) {
    return DeleteAttribute(GetAttributeIndex(name));
}

// Later attributes move up by one number, which is why live instances forbid the deletion.
cErrCodeOv ToEntityOv::DeleteAttribute(const std::int32_t& n) {
    ToAttributeOv* attribute = Attribute_(n);
    if (!attribute)
        return Orvel::ERR_ATTR_NOT_FOUND;
    if (live_.Count() != 0)
        return Orvel::ERR_ENTITY_HAS_INSTANCES;
    AttributesChanged_();
    // Must come before the delete, since it reads the attribute's name; the same holds for the gap
    // count below.
    attrIndex_.Erase(attribute->name_, n);
    const std::int32_t gaps = attribute->specifiers_[ATTR_GAP_COUNT];
    delete attribute;
    // The attribute before keeps one empty field for this one and for each it recorded.
    if (n > 1)
        (*attributes_.At(n - 2))->specifiers_[ATTR_GAP_COUNT] += gaps + 1;
    // Only closes the place in the list; the attribute itself was destroyed above.
    attributes_.Erase(n - 1);
    // The attribute now at place k is still entered as k + 1. After deleting number 2 of 4, the
    // loop changes 3 to 2 and then 4 to 3. Going upwards, each new number has been freed by the
    // step before.
    for (std::int32_t k = n; k <= CountAttributes(); ++k) {
        const StringBase& moved = (*attributes_.At(k - 1))->name_;
        attrIndex_.Erase(moved, k + 1);
        attrIndex_.Insert(moved, k);
    }
    return Orvel::ERR_OK;
}

// Reading attributes.

ToAttributeOv* ToEntityOv::Attribute_(std::int32_t n) const noexcept {
    // Also catches the 0 of a failed name lookup, so callers can pass the result of
    // GetAttributeIndex on without a test of their own.
    if (n < 1 || static_cast<std::uint32_t>(n) > attributes_.Size())
        return nullptr;
    return *attributes_.At(n - 1);
}

ToAttributeOv* ToEntityOv::Attribute_(const StringBase& name) const {
    return Attribute_(GetAttributeIndex(name));
}

bool ToEntityOv::CaseSensitive_() const {
    return store_->GetCaseSensitivity() != 0;
}

StringBase ToEntityOv::GetAttributeName(std::int32_t n) const {
    const ToAttributeOv* attribute = Attribute_(n);
    return attribute ? attribute->name_ : StringBase();
}

std::int32_t ToEntityOv::DoesAttributeExist(const StringBase& name) const {
    return GetAttributeIndex(name) != 0;
}

Orvel::cValTypOv ToEntityOv::GetAttributeDataType(std::int32_t n) const {
    const ToAttributeOv* attribute = Attribute_(n);
    return attribute ? attribute->valueType_ : Orvel::TYP_NONE;
}

Orvel::cValTypOv ToEntityOv::GetAttributeDataType(const StringBase& name) const {
    return GetAttributeDataType(GetAttributeIndex(name));
}

cAggregateDimOv ToEntityOv::GetAttributeAggrType(std::int32_t n) const {
    const ToAttributeOv* attribute = Attribute_(n);
    return attribute ? attribute->aggregate_ : kNoAggregate;
}

cAggregateDimOv ToEntityOv::GetAttributeAggrType(const StringBase& name) const {
    return GetAttributeAggrType(GetAttributeIndex(name));
}

cErrCodeOv ToEntityOv::GetAttributeAggrSize(std::int32_t n, std::int32_t* lower,
                                            std::int32_t* upper) const {
    const ToAttributeOv* attribute = Attribute_(n);
    if (!attribute)
        return Orvel::ERR_RANGE;
    attribute->GetSize(lower, upper);
    return Orvel::ERR_OK;
}

cErrCodeOv ToEntityOv::GetAttributeAggrSize(const StringBase& name, std::int32_t* lower,
                                            std::int32_t* upper) const {
    const std::int32_t n = GetAttributeIndex(name);
    return n == 0 ? Orvel::ERR_ATTR_NOT_FOUND : GetAttributeAggrSize(n, lower, upper);
}

cErrCodeOv ToEntityOv::SetAttrBez(std::int32_t n, std::int32_t index, std::int32_t value) {
    ToAttributeOv* attribute = Attribute_(n);
    return attribute ? attribute->SetAttrBez(index, value) : Orvel::ERR_RANGE;
}

std::int32_t ToEntityOv::GetAttrBez(std::int32_t n, std::int32_t index) const {
    const ToAttributeOv* attribute = Attribute_(n);
    return attribute ? attribute->GetAttrBez(index) : 0;
}

cErrCodeOv ToEntityOv::SetDefaults(std::int32_t n, const Orvel::ToGenValsOv* values) {
    ToAttributeOv* attribute = Attribute_(n);
    return attribute ? attribute->SetDefaults(values) : Orvel::ERR_ATTR_NOT_FOUND;
}

const Orvel::ToGenValsOv* ToEntityOv::GetDefaults(std::int32_t n) const {
    const ToAttributeOv* attribute = Attribute_(n);
    // The attribute's own object, not a copy.
    return attribute ? attribute->defaults_ : nullptr;
}

std::int32_t ToEntityOv::CountAttRefSelects(std::int32_t n) const {
    const ToAttributeOv* attribute = Attribute_(n);
    return attribute ? attribute->CountSelectTypes() : 0;
}

std::int32_t ToEntityOv::CountAttRefSelects(const StringBase& name) const {
    return CountAttRefSelects(GetAttributeIndex(name));
}

ToEntityOv* ToEntityOv::GetAttRef(std::int32_t n, std::int32_t m) const {
    const ToAttributeOv* attribute = Attribute_(n);
    return attribute ? attribute->GetSelectType(m) : nullptr;
}

ToEntityOv* ToEntityOv::GetAttRef(const StringBase& name, std::int32_t m) const {
    return GetAttRef(GetAttributeIndex(name), m);
}

ToEntityOv** ToEntityOv::GetAttRefSelects(std::int32_t n) const {
    return GetAttRefSelects(Attribute_(n));
}

ToEntityOv** ToEntityOv::GetAttRefSelects(const StringBase& name) const {
    return GetAttRefSelects(Attribute_(name));
}

ToEntityOv** ToEntityOv::GetAttRefSelects(const ToAttributeOv* attribute) const {
    if (!attribute || attribute->selectTypes_.IsEmpty())
        return nullptr;
    const ko::xel::Vector<ToEntityOv*>& selects = attribute->selectTypes_;
    // One pointer for each select type and no end mark, so the caller needs the count as well.
    auto* list = static_cast<ToEntityOv**>(ko::xel::MemAlloc(selects.Size() * sizeof(ToEntityOv*)));
    std::copy(selects.Begin(), selects.End(), list);
    return list;
}

// Specifiers and inverses.

cErrCodeOv ToEntityOv::AttachAttrSpecifier(const StringBase& attributeName,
                                           const StringBase& keyword, std::int32_t value) {
    ToAttributeOv* attribute = Attribute_(attributeName);
    if (!attribute)
        return Orvel::ERR_ATTR_NOT_FOUND;
    const Keyword* k = FindKeyword(keyword);
    if (!k)
        return Orvel::ERR_OK;
    // A negative value turns into a very large unsigned one and fails this test too: -1 becomes
    // 4294967295.
    if (static_cast<std::uint32_t>(value) > k->most)
        return k->index == ATTR_AGGRTYPE ? Orvel::ERR_AGGREGATE : Orvel::ERR_TYPE_MISMATCH;
    attribute->specifiers_[k->index] = value;
    // For a single value the lower size bound follows the specifier: OPTIONAL 1 gives 0 to 1,
    // OPTIONAL 0 gives 1 to 1. Aggregates keep their bounds.
    if (k->index == ATTR_OPTIONAL && attribute->aggregate_ == AGGR_VALUE)
        attribute->SetSize(1 - value, 1);
    return Orvel::ERR_OK;
}

cErrCodeOv ToEntityOv::AttachAttrSpecifier(const StringBase& attributeName, std::int32_t aggrType,
                                           std::int32_t optional, std::int32_t inverse,
                                           std::int32_t inherited) {
    struct Setting {
        const char16_t* keyword;
        std::int32_t value;
        std::uint32_t most;
    };
    // A value out of range, such as -1, leaves its specifier alone. INHERITED stops at 1 here,
    // though the keyword form takes 2.
    const Setting settings[] = {
        {u"AGGRTYPE", aggrType, 3},
        {u"OPTIONAL", optional, 1},
        {u"INVERSE", inverse, 3},
        {u"INHERITED", inherited, 1},
    };
    // Keeping the last result is enough: values that pass these limits also pass those of the
    // keyword table, so the one possible failure is an unknown attribute, and that is the same for
    // each setting.
    cErrCodeOv result = Orvel::ERR_OK;
    for (const Setting& s : settings)
        if (static_cast<std::uint32_t>(s.value) <= s.most)
            result = AttachAttrSpecifier(attributeName, s.keyword, s.value);
    return result;
}

std::int32_t ToEntityOv::GetAttrSpecifier(const StringBase& attributeName,
                                          const StringBase& keyword) const {
    const ToAttributeOv* attribute = Attribute_(attributeName);
    // The keyword is looked up only for an existing attribute, so a k that is not null also
    // vouches for the attribute in the next line.
    const Keyword* k = attribute ? FindKeyword(keyword) : nullptr;
    return k ? attribute->specifiers_[k->index] : -1;
}

cErrCodeOv ToEntityOv::AttachInverse(const StringBase& attributeName,
                                     const StringBase& inverseName) {
    ToAttributeOv* attribute = Attribute_(attributeName);
    if (!attribute)
        return Orvel::ERR_ATTR_NOT_FOUND;
    attribute->inverseName_ = inverseName;
    attribute->specifiers_[ATTR_INVERSE] = 1;
    return Orvel::ERR_OK;
}

StringBase ToEntityOv::GetBaseAttrOfInverse(std::int32_t n) const {
    const ToAttributeOv* attribute = Attribute_(n);
    if (!attribute)
        return StringBase();
    // The name can be stored while INVERSE has another value, for instance after
    // AttachAttrSpecifier set it to 0; it is then not reported.
    const std::int32_t inverse = attribute->specifiers_[ATTR_INVERSE];
    return inverse == 1 || inverse == 3 ? attribute->inverseName_ : StringBase();
}

StringBase ToEntityOv::GetBaseAttrOfInverse(const StringBase& attributeName) const {
    return GetBaseAttrOfInverse(GetAttributeIndex(attributeName));
}

cErrCodeOv ToEntityOv::AttachSelectName(const StringBase& attributeName,
                                        const StringBase& selectName) {
    ToAttributeOv* attribute = Attribute_(attributeName);
    if (!attribute)
        return Orvel::ERR_ATTR_NOT_FOUND;
    std::int32_t words = 0;
    const std::int32_t count = store_->CountTypeStrings(0, words);
    std::int32_t number = 0;
    // Compares the first word of each type string and stops at the first match, so attributes
    // given the same select name share one type string.
    for (std::int32_t t = 1; t <= count && number == 0; ++t)
        if (store_->GetTypeString(t, 1).EqualsNoCase(selectName))
            number = t;
    if (number == 0) {
        number = store_->NewTypeString(2);
        store_->AddToTypeString(number, selectName);
    }
    attribute->specifiers_[ATTR_TYPE_STRING] = number;
    attribute->specifiers_[ATTR_DEFTYPE] = 2;
    return Orvel::ERR_OK;
}

StringBase ToEntityOv::GetAttrTypeNames(const StringBase& attributeName,
                                        const StringBase& kind) const {
    const ToAttributeOv* attribute = Attribute_(attributeName);
    if (!attribute)
        return StringBase();
    const std::int32_t number = attribute->specifiers_[ATTR_TYPE_STRING];
    std::int32_t words = 0;
    // Besides checking the number, the call fills words with the word count of this type string,
    // which the ITEMS loop below needs.
    if (number < 1 || number > store_->CountTypeStrings(number, words))
        return StringBase();
    if (kind.EqualsNoCase(u"ENUM") || kind.EqualsNoCase(u"SELECT"))
        return store_->GetTypeString(number, 1);
    StringBase items;
    if (!kind.EqualsNoCase(u"ITEMS"))
        return items;
    // Word 1 is the type's name, so the items start at 2. The words "Color", "red" and "green"
    // give "red green"; a string with the name alone gives an empty result.
    for (std::int32_t k = 2; k <= words; ++k) {
        if (k > 2)
            items.Append(u' ');
        items.Append(store_->GetTypeString(number, k));
    }
    return items;
}

// Entities not linked to the given one pass through unchanged, since a missing link is no error
// here. The attributes keep their numbers, so no new stamp is taken.
void ToEntityOv::ForgetEntity_(const ToEntityOv* entity) noexcept {
    RemoveAll(supertypes_, entity);
    RemoveAll(subtypes_, entity);
    for (ToAttributeOv** p = attributes_.Begin(); p != attributes_.End(); ++p)
        (*p)->RemoveSelectType_(entity);
}
