/*
 * Checks how a store keeps its list of entities: creating, finding, deleting, sorting and linking
 * them, and what happens when memory runs out. The tests build their own stores, fill them with
 * entities and attributes, then read the state back through the public calls. Positions count from
 * 1 in the index calls, while the raw arrays handed out count from 0. The order of the list
 * matters to several tests, because it decides which of two matching names is found and which
 * entity is completed first. The sort tests compare against a reference sort kept here, and the
 * inverse tests share a fixture with two entities that refer to each other.
 */
#include "model/ToEntityOv.h"
#include "model/ToStructureOv.h"

#include "foundation/MemAlloc.h"
#include "foundation/osdep/TaskAllocator.h"
#include "tests/model/ModelFakes.h"
#include "tests/model/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using ko::xel::StringBase;
using ko::xel::osdep::ScopedAllocationFailure;
using mivosr_test::NewStore;
using mivosr_test::StorePtr;

// Reads the names in list order by walking positions 1 to the count, so two calls around a sort
// show exactly what moved.
std::vector<std::u16string> Names(ToStructureOv& store) {
    std::vector<std::u16string> names;
    for (std::int32_t n = 1; n <= store.CountEntities(); ++n)
        names.emplace_back(store.GetEntityByIndex(n)->GetEntityName().CStr());
    return names;
}

// A new store ignores case, so "Test" collides with "test". An empty name is refused as well, and
// a refusal comes back as null.
TEST(EntityRegistry, CaseRuleDecidesWhatExists) {
    StorePtr store = NewStore();
    ToEntityOv* test = store->CreateEntity(u"test", 1);
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(store->CreateEntity(u"Test", 2), nullptr);
    EXPECT_EQ(store->CreateEntity(u"", 3), nullptr);
    EXPECT_EQ(store->DoesEntityExist(u"TEST"), 1);

    // With case counting, "Test" is a new name beside "test", and "TEST" matches neither of them.
    store->SetCaseSensitivity(1);
    ToEntityOv* upper = store->CreateEntity(u"Test", 2);
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->GetIdentifier(), 2);
    EXPECT_EQ(store->DoesEntityExist(u"TEST"), 0);
    EXPECT_EQ(store->GetEntityByName(u"Test"), upper);

    // Switching back leaves both entities in place although their names are now equal. Lookups
    // then return the first match in the list, so deleting that one uncovers the other.
    store->SetCaseSensitivity(0);
    EXPECT_EQ(store->GetEntityByName(u"TEST"), test); // the one created first
    EXPECT_EQ(store->DeleteEntity(test), Orvel::ERR_OK);
    EXPECT_EQ(store->GetEntityByName(u"TEST"), upper);
    // Lower-case "test" removes the entity named "Test", because deletion by name follows the
    // current case rule too. The second attempt finds nothing and reports ERR_ENTITY.
    EXPECT_EQ(store->DeleteEntityByName(u"test"), Orvel::ERR_OK);
    EXPECT_EQ(store->GetEntityByName(u"TEST"), nullptr);
    EXPECT_EQ(store->DeleteEntityByName(u"test"), Orvel::ERR_ENTITY);
}

TEST(EntityRegistry, NumbersAndForeignEntities) {
    StorePtr store = NewStore();
    // The second store holds an entity with the same name "A". It shows that membership is decided
    // by the entity itself and not by its name.
    StorePtr other = NewStore();
    ToEntityOv* a = store->CreateEntity(u"A", 0);
    ToEntityOv* b = store->CreateEntity(u"B", 0);
    ToEntityOv* foreign = other->CreateEntity(u"A", 0);
    EXPECT_EQ(store->CountEntities(), 2);
    // With two entities the valid positions are 1 and 2, so 0 and 3 lie just outside and give
    // null. Position 0 therefore also serves as the answer "not in this store" from
    // GetEntityIndex.
    EXPECT_EQ(store->GetEntityByIndex(0), nullptr);
    EXPECT_EQ(store->GetEntityByIndex(3), nullptr);
    EXPECT_EQ(store->GetEntityByIndex(2), b);
    EXPECT_EQ(store->ListEntities()[0], a);
    EXPECT_EQ(store->GetEntityIndex(b), 2);
    EXPECT_EQ(store->GetEntityIndex(foreign), 0);
    EXPECT_EQ(store->GetEntityIndex(nullptr), 0);
    // Refusing a foreign entity must leave its own store untouched, which the count of the other
    // store confirms below.
    EXPECT_EQ(store->DeleteEntity(foreign), Orvel::ERR_ENTITY);
    EXPECT_EQ(store->DeleteEntity(nullptr), Orvel::ERR_ENTITY);
    EXPECT_EQ(other->CountEntities(), 1);
    EXPECT_EQ(b->GetDastru(), store.get());
}

TEST(EntityRegistry, SubEntitiesInheritLinksKindAndAttributes) {
    StorePtr store = NewStore();
    ToEntityOv* base = store->CreateEntity(u"Base", 1);
    // Kind and attributes are set before the sub-entity is made, so the test covers what is taken
    // over at creation. It says nothing about attributes added to the base later.
    base->MarkAsSpecialEntity(Orvel::SPECIAL_VALUE_SEQUENCE);
    base->AddAttribute(u"name", Orvel::TYP_STRING);
    base->AddAttribute(u"size", Orvel::TYP_I32);
    ToEntityOv* sub = store->CreateSubEntity(u"Sub", base, 2);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetSupertype(), base);
    EXPECT_EQ(base->GetSubtype(1), sub);
    EXPECT_EQ(sub->IsSpecialEntity(), Orvel::SPECIAL_VALUE_SEQUENCE);
    ASSERT_EQ(sub->CountAttributes(), 2);
    // Attribute 2 is "size", which came from the base and is marked as inherited on the
    // sub-entity.
    EXPECT_EQ(sub->GetAttrBez(2, ATTR_INHERITED), 1);
    // Without a base nothing is created, and the name must not stay registered either.
    EXPECT_EQ(store->CreateSubEntity(u"Orphan", nullptr, 3), nullptr);
    EXPECT_EQ(store->DoesEntityExist(u"Orphan"), 0);
    // "sub" equals "Sub" without regard to case, so sub-entities obey the same name rule as plain
    // ones.
    EXPECT_EQ(store->CreateSubEntity(u"sub", base, 4), nullptr);
}

// Deleting an entity takes every link to it along, so walks over the model stay sound
// (the sanitizer reports any read of the deleted entity).
TEST(EntityRegistry, DeleteEntityLeavesNoLinkBehind) {
    StorePtr store = NewStore();
    ToEntityOv* top = store->CreateEntity(u"Top", 0);
    ToEntityOv* placeholder = store->CreateEntity(u"Placeholder", -999);
    ToEntityOv* other = store->CreateEntity(u"Other", 0);
    ToEntityOv* user = store->CreateEntity(u"User", 0);
    // Each link is entered from both ends by separate calls, giving the chain Top, Placeholder,
    // User. Deletion has to clear the ends held by Top and by User.
    placeholder->AddSupertype(top);
    top->AddSubtype(placeholder);
    user->AddSupertype(placeholder);
    placeholder->AddSubtype(user);
    // The entity to be deleted is listed twice around another one. Removal must catch both
    // entries, taking the list from three to one, and close the gap so that position 1 holds the
    // remaining entity.
    ToEntityOv* selects[] = {placeholder, other, placeholder};
    user->AddAttribute(u"choice", selects, 3);
    user->AddAttribute(u"only", placeholder);

    ASSERT_EQ(store->DeleteEntity(placeholder), Orvel::ERR_OK);
    EXPECT_EQ(top->CountSubtypes(), 0);
    EXPECT_EQ(user->CountSupertypes(), 0);
    EXPECT_EQ(user->CountAttRefSelects(u"choice"), 1);
    EXPECT_EQ(user->GetAttRef(u"choice", 1), other);
    // Without select types the attribute accepts every entity, as one made without them does.
    EXPECT_EQ(user->CountAttRefSelects(u"only"), 0);
    EXPECT_EQ(user->IsReferenceValid(u"only", top), 1);
    // One select type is left here, so the attribute still restricts its targets and refuses Top.
    EXPECT_EQ(user->IsReferenceValid(u"choice", top), 0);
    // User reached Top through the deleted entity alone, so afterwards just Top itself counts as a
    // kind of Top, and no entity has subtypes left.
    for (std::int32_t n = 1; n <= store->CountEntities(); ++n) {
        ToEntityOv* e = store->GetEntityByIndex(n);
        EXPECT_EQ(e->IsKindOf(top), e == top ? 1 : 0);
        EXPECT_EQ(e->CountAllSubtypes(), 0);
    }
    EXPECT_EQ(store->CompleteInverseAttributes(), Orvel::ERR_OK);
}

// The model interface counts and removes entities through the store (slots 3 and 9).
TEST(EntityRegistry, ModelInterfaceCountsAndRemovesEntities) {
    StorePtr store = NewStore();
    store->CreateEntity(u"Kept", 0);
    store->CreateEntity(u"Gone", 0);
    // The calls go through the base interface, where a failure is thrown as a code instead of
    // being returned. ThrownCode turns the outcome into a value that can be compared.
    Orvel::IModelOv& model = *store;
    EXPECT_EQ(model.CountEntityItems(), 2);
    EXPECT_EQ(ThrownCode([&] { model.RemoveEntity(u"GONE"); }), Orvel::ERR_OK);
    EXPECT_EQ(model.CountEntityItems(), 1);
    EXPECT_EQ(ThrownCode([&] { model.RemoveEntity(u"Gone"); }), Orvel::ERR_ENTITY);
    // Protection is switched on while "Kept" still exists, so the error comes from the protection
    // and not from a missing name. The final count proves that nothing was removed.
    store->SetModelWriteProtection(true);
    EXPECT_EQ(ThrownCode([&] { model.RemoveEntity(u"Kept"); }), Orvel::ERR_WRITE_PROTECTED);
    EXPECT_EQ(store->CountEntities(), 1);
}

TEST(EntityRegistry, TheLastEntityTakesTheTypeStrings) {
    StorePtr store = NewStore();
    ToEntityOv* a = store->CreateEntity(u"A", 0);
    ToEntityOv* b = store->CreateEntity(u"B", 0);
    EXPECT_EQ(store->NewTypeString(5), 1);
    EXPECT_EQ(store->AddToTypeString(1, u"A"), 1);
    std::int32_t words = 0;
    // The type string contains the word "A", yet deleting the entity of that name keeps it. It
    // goes when the list of entities becomes empty, not when a word loses its entity.
    store->DeleteEntity(a);
    EXPECT_EQ(store->CountTypeStrings(1, words), 1);
    EXPECT_EQ(words, 1);
    store->DeleteEntity(b);
    // The word count is an output argument and must be set to 0 here, not left at the 1 from the
    // call before.
    EXPECT_EQ(store->CountTypeStrings(1, words), 0);
    EXPECT_EQ(words, 0);
    EXPECT_EQ(store->GetTypeStringClass(1), 0);
}

TEST(EntityRegistry, SchemaNameIsKeptAndGivenToNewEntities) {
    StorePtr store = NewStore();
    EXPECT_TRUE(store->GetSchema().IsEmpty());
    // An entity takes the schema name in force when it is created. Changing the store's name
    // afterwards does not reach back to it.
    store->SetSchema(u"ASAM30");
    ToEntityOv* e = store->CreateEntity(u"E", 0);
    store->SetSchema(u"Application_Model");
    EXPECT_EQ(e->GetSchema(), StringBase(u"ASAM30"));
    EXPECT_EQ(store->GetSchema(), StringBase(u"Application_Model"));
}

TEST(EntityRegistry, ListsHandedOutAreFreedAndCleared) {
    StorePtr store = NewStore();
    ToEntityOv* a = store->CreateEntity(u"A", 0);
    ToEntityOv* b = store->CreateEntity(u"B", 0);
    ToEntityOv* selects[] = {a, b};
    a->AddAttribute(u"ref", selects, 2);
    ToEntityOv** list = a->GetAttRefSelects(u"ref");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[1], b);
    // The pointer is passed by reference and comes back null, so a repeated call on the same
    // variable does nothing harmful. The null instance list below checks the same for the other
    // function.
    ToStructureOv::DeleteEntityList(list);
    EXPECT_EQ(list, nullptr);
    ToStructureOv::DeleteEntityList(list);
    ToInstOv** instances = nullptr;
    ToStructureOv::DeleteInstanceList(instances);
    EXPECT_EQ(a->GetAttRefSelects(u"missing"), nullptr);
}

// The selection sort as it stands, run on the keys directly.
template <class Key, class Less>
std::vector<std::size_t> LiteralSelectionSort(std::vector<Key> keys, Less less) {
    // The result maps new positions to old ones: order[i] is the original index of the key that
    // ends up at i. Keys 1, 1, 0 give 2, 1, 0, because the exchange carries the first 1 behind the
    // second.
    std::vector<std::size_t> order(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Writing i + 1 < size instead of i < size - 1 keeps an empty list from wrapping around to a
    // huge unsigned bound.
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        std::size_t best = i;
        for (std::size_t j = i + 1; j < keys.size(); ++j)
            if (less(keys[j], keys[best]))
                best = j;
        // Keys and indexes must be exchanged together, or the order would no longer describe the
        // keys.
        std::swap(keys[i], keys[best]);
        std::swap(order[i], order[best]);
    }
    return order;
}

TEST(EntityRegistry, SortEntitiesIsTheSelectionSort) {
    StorePtr store = NewStore();
    // "X" and "x" can both be created just while case counts. It is then switched off before
    // sorting.
    store->SetCaseSensitivity(1);
    for (const char16_t* name : {u"X", u"x", u"A"})
        store->CreateEntity(name, 0);
    store->SetCaseSensitivity(0);
    // An argument of 2 is accepted without an error and leaves the order alone.
    EXPECT_EQ(store->SortEntities(2), Orvel::ERR_OK);
    EXPECT_EQ(Names(*store), (std::vector<std::u16string>{u"X", u"x", u"A"}));
    EXPECT_EQ(store->SortEntities(0), Orvel::ERR_OK);
    // The exchange of the first and the third entity moves X behind x.
    EXPECT_EQ(Names(*store), (std::vector<std::u16string>{u"A", u"x", u"X"}));
}

TEST(EntityRegistry, SortEntitiesMatchesALiteralSelectionSortOnRandomKeys) {
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(15);
    for (std::int32_t caseSensitive : {0, 1}) {
        StorePtr store = NewStore();
        store->SetCaseSensitivity(1);
        std::vector<StringBase> names;
        std::vector<std::int32_t> identifiers;
        const char16_t letters[] = u"aAbB";
        for (std::int32_t i = 0; i < 400; ++i) {
            // Few letters and short names: many keys equal without regard to case.
            StringBase name;
            for (std::uint32_t k = 0; k < 3; ++k)
                name.Append(letters[random() % 4]);
            // Three letters out of four give 64 combinations, and the suffix gives 7, so 448 names
            // are possible. With 400 draws repeats are likely. CreateEntity refuses them, and the
            // loop skips them so that the key list stays in step with the store.
            name.Append(StringBase(std::to_string(i % 7).c_str()));
            if (!store->CreateEntity(name, static_cast<std::int32_t>(random() % 9) - 4))
                continue;
            names.push_back(name);
            identifiers.push_back(store->GetEntityByIndex(store->CountEntities())->GetIdentifier());
        }
        store->SetCaseSensitivity(caseSensitive);
        ToStructureOv& s = *store;
        // The pointers are copied out because sorting rearranges the store's own list.
        const std::vector<ToEntityOv*> before(s.ListEntities(),
                                              s.ListEntities() + s.CountEntities());
        SCOPED_TRACE(caseSensitive);

        // The expected order ignores case in both rounds, so sorting by name must not depend on
        // the store's case setting.
        const auto byName = LiteralSelectionSort(
            names, [](const StringBase& a, const StringBase& b) { return a.LessNoCase(b); });
        s.SortEntities(0);
        for (std::size_t i = 0; i < byName.size(); ++i)
            ASSERT_EQ(s.GetEntityByIndex(static_cast<std::int32_t>(i + 1)), before[byName[i]]) << i;

        // The second sort starts from the order the first one left, so its keys are read again
        // from the current list. Comparing entities rather than keys also checks where entities
        // with equal identifiers land.
        std::vector<std::int32_t> nowIdentifiers;
        std::vector<ToEntityOv*> now(s.ListEntities(), s.ListEntities() + s.CountEntities());
        for (ToEntityOv* e : now)
            nowIdentifiers.push_back(e->GetIdentifier());
        const auto byIdentifier = LiteralSelectionSort(
            nowIdentifiers, [](std::int32_t a, std::int32_t b) { return a < b; });
        s.SortEntities(1);
        for (std::size_t i = 0; i < byIdentifier.size(); ++i)
            ASSERT_EQ(s.GetEntityByIndex(static_cast<std::int32_t>(i + 1)), now[byIdentifier[i]])
                << i;
    }
}

// An inverse attribute on Test names its partner on Unit.
class InverseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both entities must exist before the attributes are added, since each attribute refers to
        // the other entity.
        unit_ = store_->CreateEntity(u"Unit", 0);
        test_ = store_->CreateEntity(u"Test", 0);
        test_->AddAttribute(u"units", unit_, AGGR_SEQUENCE, 0, 0);
        // The partner is given by name before that attribute exists on Unit. The name is resolved
        // later, when CompleteInverseAttributes runs.
        test_->AttachInverse(u"units", u"test");
        unit_->AddAttribute(u"test", test_);
    }

    StorePtr store_ = NewStore();
    ToEntityOv* unit_ = nullptr;
    ToEntityOv* test_ = nullptr;
};

TEST_F(InverseTest, ThePartnerBecomesTheOtherSide) {
    ASSERT_EQ(store_->CompleteInverseAttributes(), Orvel::ERR_OK);
    // The side that declared the inverse stays at 1, and the partner found by the run is set to 3
    // and learns the name "units".
    EXPECT_EQ(unit_->GetAttrSpecifier(u"test", u"INVERSE"), 3);
    EXPECT_EQ(unit_->GetBaseAttrOfInverse(u"test"), StringBase(u"units"));
    EXPECT_EQ(test_->GetAttrSpecifier(u"units", u"INVERSE"), 1);
    // Completed once, a second run changes nothing.
    unit_->GetAttributInfo(1)->SetInverseName(u"kept");
    // The name "kept" is a marker: a run that completed the pair again would replace it with
    // "units".
    EXPECT_EQ(store_->CompleteInverseAttributes(), Orvel::ERR_OK);
    EXPECT_EQ(unit_->GetBaseAttrOfInverse(u"test"), StringBase(u"kept"));
}

TEST_F(InverseTest, MissingPartnersAndReferencedEntitiesEndTheRun) {
    // An earlier entity completes before a later one fails.
    ToEntityOv* broken = store_->CreateEntity(u"Broken", 0);
    // The attribute points to Unit, which has no attribute called "nothing", so the search for the
    // partner fails. The pair completed earlier stays completed, as a failed run takes nothing
    // back.
    broken->AddAttribute(u"back", unit_);
    broken->AttachInverse(u"back", u"nothing");
    EXPECT_EQ(store_->CompleteInverseAttributes(), Orvel::ERR_ATTR_NOT_FOUND);
    EXPECT_EQ(unit_->GetAttrSpecifier(u"test", u"INVERSE"), 3);

    // The failing attribute has to go first, or the next run would stop at it again. Its
    // replacement is a reference without a named entity, so there is nowhere to look for a partner
    // and the error differs.
    broken->DeleteAttribute(u"back");
    broken->AddAttribute(u"anything", Orvel::TYP_REF);
    broken->AttachInverse(u"anything", u"test");
    EXPECT_EQ(store_->CompleteInverseAttributes(), Orvel::ERR_ENTITY);
}

TEST(EntityRegistry, NameLookupsNeedNoMemory) {
    StorePtr store = NewStore();
    ToEntityOv* entity = store->CreateEntity(u"Measurement", 0);
    entity->AddAttribute(u"Name", Orvel::TYP_STRING);
    // The search names are built before allocations start to fail, so the failure scope covers the
    // lookups and not the preparation.
    const StringBase entityName(u"MEASUREMENT");
    const StringBase attributeName(u"name");
    const StringBase missing(u"none");
    for (std::int32_t caseSensitive : {0, 1}) {
        store->SetCaseSensitivity(caseSensitive);
        // From the first allocation on all of them fail until the scope ends with the loop pass. A
        // lookup that built a folded copy of the name would be caught here.
        ScopedAllocationFailure failure(1, UINT32_MAX);
        EXPECT_EQ(store->GetEntityByName(entityName) == entity, caseSensitive == 0);
        EXPECT_EQ(store->DoesEntityExist(missing), 0);
        EXPECT_EQ(entity->GetAttributeIndex(attributeName), caseSensitive ? 0 : 1);
        EXPECT_EQ(entity->DoesAttributeExist(missing), 0);
    }
}

// Every allocation of a store's construction may fail: the store is then null or 81 is
// thrown, and nothing is left behind (the sanitizer checks for leaks).
TEST(EntityRegistry, StoreConstructionSurvivesEveryAllocationFailure) {
    const StringBase none(u"none");
    bool fired = true;
    // Each pass lets a later allocation fail. The loop ends with the first pass in which the
    // chosen allocation is never reached, so it adapts when construction needs more or fewer of
    // them.
    for (std::uint32_t n = 1; fired; ++n) {
        ScopedAllocationFailure failure(n);
        try {
            ToStructureOv* store = ToStructureOv::CreateDastru();
            if (store) {
                EXPECT_EQ(store->CountEntities(), 0);
                EXPECT_EQ(store->GetEntityByName(none), nullptr);
            }
            // This also runs with a null store, which the function has to accept.
            ToStructureOv::DeleteDastru(store);
        } catch (Orvel::cErrCodeOv code) {
            EXPECT_EQ(code, Orvel::ERR_NO_MEMORY) << n;
        }
        // The result must be read before the failure object is destroyed at the end of the pass.
        fired = failure.Fired();
    }
}

TEST(EntityRegistry, CreateEntityWithoutMemoryAnswersNullAndChangesNothing) {
    StorePtr store = NewStore();
    const StringBase name(u"E");
    // Creation is cut off at its first, second and third allocation, with all later ones failing
    // too. The same name is used throughout, so the last call succeeds just if no failed attempt
    // left it registered.
    for (std::uint32_t n : {1u, 2u, 3u}) {
        ScopedAllocationFailure failure(n, UINT32_MAX);
        EXPECT_EQ(store->CreateEntity(name, 0), nullptr) << n;
    }
    EXPECT_EQ(store->CountEntities(), 0);
    EXPECT_EQ(store->DoesEntityExist(name), 0);
    EXPECT_NE(store->CreateEntity(name, 0), nullptr);
}

} // namespace
