// The store's name map: conversions in both directions without regard to case, the special
// entities that are never mapped, the interfaces showing application names, the reset on
// entity deletion, and lookups that allocate nothing once the tables are built.
#include "model/ToNameMapOv.h"

#include "foundation/osdep/TaskAllocator.h"
#include "model/IEntityOv.h"
#include "model/ToEntityOv.h"
#include "model/ToStructureOv.h"
#include "tests/model/ModelFakes.h"
#include "tests/model/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using ko::xel::StringBase;
using mivosr_test::NewStore;
using mivosr_test::StorePtr;
using Orvel::IAttributeOv;
using Orvel::IEntityOv;
using Orvel::ToNameMapOv;

constexpr std::int32_t kToName = ToNameMapOv::TO_NAME;
constexpr std::int32_t kToAlias = ToNameMapOv::TO_ALIAS;

TEST(NameMap, WithoutNameMapEntityEveryNameStays) {
    StorePtr store = NewStore();
    ToEntityOv* test = store->CreateEntity(u"aoTest", 0);
    const ToNameMapOv& map = store->GetNameMap();
    for (std::int32_t direction : {0, 1, 2, -1}) {
        EXPECT_EQ(map.ConvertEntityName(u"aoTest", direction), StringBase(u"aoTest"));
        EXPECT_EQ(map.ConvertAttributeName(test, u"name", direction), StringBase(u"name"));
    }
    EXPECT_EQ(map.GetEntityMap_(), nullptr);
    EXPECT_EQ(map.GetAttributeMap_(test), nullptr);
    EXPECT_EQ(map.GetNameMapEntity_(), nullptr);
    EXPECT_EQ(ToNameMapOv::APPLNAME_INDEX, 1);
}

// A store with the entities "name_map" and "attribute_map" and an entity aoTest aliased Test
// whose attribute iname is aliased Name.
class NameMapTest : public ::testing::Test {
protected:
    NameMapTest() {
        nameMapEntity_ = store_->CreateEntity(u"name_map", 0);
        nameMapEntity_->MarkAsSpecialEntity(Orvel::SPECIAL_NAME_MAP);
        nameMapEntity_->AddAttribute(u"entity_name", Orvel::TYP_STRING);
        test_ = store_->CreateEntity(u"aoTest", 0);
        test_->AddAttribute(u"iname", Orvel::TYP_STRING);
        test_->AddAttribute(u"Name", Orvel::TYP_STRING); // an internal name that is another's alias
        Fill();
    }
    void Fill() {
        map().GetEntityMap_()->Insert(u"aoTest", u"Test");
        map().OwnAttributeMap_(test_)->Insert(u"iname", u"Name");
    }
    ToNameMapOv& map() { return store_->GetNameMap(); }

    StorePtr store_ = NewStore();
    ToEntityOv* nameMapEntity_ = nullptr;
    ToEntityOv* test_ = nullptr;
};

TEST_F(NameMapTest, ConversionsIgnoreCaseAndAnswerTheStoredText) {
    const ToNameMapOv& m = map();
    EXPECT_EQ(m.ConvertEntityName(u"TEST", kToAlias), StringBase(u"TEST"));
    EXPECT_EQ(m.ConvertEntityName(u"AOTEST", kToAlias), StringBase(u"Test"));
    EXPECT_EQ(m.ConvertEntityName(u"test", kToName), StringBase(u"aoTest"));
    EXPECT_EQ(m.ConvertEntityName(u"other", kToName), StringBase(u"other"));
    EXPECT_TRUE(m.ConvertEntityName(u"aoTest", 2).IsEmpty());
    EXPECT_EQ(m.ConvertAttributeName(test_, u"INAME", kToAlias), StringBase(u"Name"));
    EXPECT_EQ(m.ConvertAttributeName(test_, u"name", kToName), StringBase(u"iname"));
    EXPECT_TRUE(m.ConvertAttributeName(test_, u"iname", 2).IsEmpty());
    // The special entities' attribute names are never converted, in any direction.
    m.GetAttributeMap_(nameMapEntity_);
    EXPECT_EQ(m.ConvertAttributeName(nameMapEntity_, u"entity_name", 2),
              StringBase(u"entity_name"));
    // An entity without attribute map shares the empty one.
    ToEntityOv* other = store_->CreateEntity(u"Other", 0);
    EXPECT_EQ(m.GetAttributeMap_(other), &Orvel::ToNameMapForAttributes::SharedEmpty());
    EXPECT_EQ(m.ConvertAttributeName(other, u"iname", kToAlias), StringBase(u"iname"));
    // A later key equal without regard to case replaces the earlier entry.
    map().GetEntityMap_()->Insert(u"AOTEST", u"Probe");
    EXPECT_EQ(m.ConvertEntityName(u"aotest", kToAlias), StringBase(u"Probe"));
    EXPECT_EQ(m.ConvertEntityName(u"probe", kToName), StringBase(u"AOTEST"));
    EXPECT_EQ(m.ConvertEntityName(u"test", kToName), StringBase(u"aoTest")); // the old alias stays
}

TEST_F(NameMapTest, InterfacesShowApplicationNames) {
    IEntityOv* e = test_;
    EXPECT_EQ(e->GetName(), StringBase(u"Test"));
    EXPECT_EQ(static_cast<IEntityOv*>(nameMapEntity_)->GetName(), StringBase(u"name_map"));
    EXPECT_EQ(store_->GetEntity(u"test"), e);
    EXPECT_EQ(store_->GetEntityNoThrow(u"aoTest"), e); // an internal name maps to itself
    EXPECT_EQ(store_->GetEntityNoThrow(u"None"), nullptr);
    IAttributeOv* iname = e->GetAttribute(u"NAME");
    ASSERT_NE(iname, nullptr);
    EXPECT_EQ(iname->GetBaseName(), StringBase(u"iname"));
    EXPECT_EQ(iname->GetAppName(), StringBase(u"Name"));
    // The base-name lookup finds the attribute whose internal name is Name, not the alias.
    EXPECT_EQ(e->GetAttributeByBaseName(u"Name")->GetBaseName(), StringBase(u"Name"));
    EXPECT_EQ(e->MapAttributeName(u"name"), StringBase(u"iname"));
    EXPECT_EQ(e->MapAttributeBaseName(u"iname"), StringBase(u"Name"));
    EXPECT_EQ(store_->MapAttributeName(u"Test", u"Name"), StringBase(u"iname"));
    EXPECT_EQ(store_->MapAttributeBaseName(u"Test", u"iname"), StringBase(u"Name"));
    EXPECT_EQ(ThrownCode([&] { store_->MapAttributeName(u"None", u"x"); }), Orvel::ERR_ENTITY);
}

// A sub-entity's attribute pairs with the very partner given, even where the partner entity's
// name is another entity's alias (Test here is aoTest's alias and an entity's own name).
TEST_F(NameMapTest, InversePairsInSubEntitiesKeepTheirPartner) {
    ToEntityOv* plain = store_->CreateEntity(u"Test", 0);
    plain->AddAttribute(u"back", Orvel::TYP_STRING);
    test_->AddAttribute(u"back", Orvel::TYP_STRING);
    ToEntityOv* holder = store_->CreateEntity(u"Holder", 0);
    holder->AddAttribute(u"to", plain, AGGR_VALUE, 1, 1);
    ToEntityOv* sub = store_->CreateSubEntity(u"SubHolder", holder, 0);
    Fill();
    ASSERT_NE(sub->GetAttributInfo(sub->GetAttributeIndex(u"to")), nullptr);
    IAttributeOv* to = holder->GetAttributInfo(holder->GetAttributeIndex(u"to"));
    to->SetInverseReference(plain->GetAttributInfo(plain->GetAttributeIndex(u"back")));
    ToAttributeOv* subTo = sub->GetAttributInfo(sub->GetAttributeIndex(u"to"));
    EXPECT_EQ(subTo->GetAttrBez(ATTR_INVERSE), 1);
    EXPECT_EQ(subTo->GetInverseName(), StringBase(u"back"));
    ToAttributeOv* aliasedBack = test_->GetAttributInfo(test_->GetAttributeIndex(u"back"));
    EXPECT_EQ(aliasedBack->GetAttrBez(ATTR_INVERSE), 0);
    EXPECT_TRUE(aliasedBack->GetInverseName().IsEmpty());
}

// An entity given by pointer is the base itself, though its name is another entity's alias.
TEST_F(NameMapTest, CreateEntityDerivesFromTheGivenBase) {
    ToEntityOv* plain = store_->CreateEntity(u"Test", 0);
    Fill();
    IEntityOv* made = store_->CreateEntity(u"Sub", plain, Orvel::IModelOv::FULL_SUB_ENTITY);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetSuperEntity(), static_cast<IEntityOv*>(plain));
    // By name the alias gives the aliased entity.
    Fill();
    made = store_->CreateEntity(u"Sub2", u"Test", Orvel::IModelOv::FULL_SUB_ENTITY);
    EXPECT_EQ(made->GetSuperEntity(), static_cast<IEntityOv*>(test_));
}

TEST_F(NameMapTest, DeletingAnEntityResetsTheMap) {
    ToEntityOv* other = store_->CreateEntity(u"Other", 0);
    map().OwnAttributeMap_(other)->Insert(u"a", u"b");
    EXPECT_EQ(store_->DeleteEntity(other), Orvel::ERR_OK);
    // The cache keyed the deleted entity: it is gone, and so are the tables read so far.
    EXPECT_EQ(store_->GetEntityNoThrow(u"Test"), nullptr);
    EXPECT_EQ(static_cast<IEntityOv*>(test_)->GetName(), StringBase(u"aoTest"));
    EXPECT_EQ(store_->GetNameMap().ConvertAttributeName(test_, u"name", kToName),
              StringBase(u"name"));
    // Deleting the "name_map" entity itself leaves a map that maps nothing.
    Fill();
    EXPECT_EQ(store_->DeleteEntity(nameMapEntity_), Orvel::ERR_OK);
    EXPECT_EQ(map().GetNameMapEntity_(), nullptr);
    EXPECT_EQ(map().ConvertEntityName(u"aoTest", 2), StringBase(u"aoTest"));
}

TEST_F(NameMapTest, LookupsAllocateNothingOnceBuilt) {
    IEntityOv* e = test_;
    ASSERT_EQ(store_->GetEntityNoThrow(u"Test"), e);
    ASSERT_NE(e->GetAttributeNoThrow(u"Name"), nullptr);
    const StringBase alias(u"TEST"), internal(u"aoTest"), attrAlias(u"name"), attrName(u"iname");
    {
        ko::xel::osdep::ScopedAllocationFailure noMemory(1, UINT32_MAX);
        EXPECT_EQ(store_->GetEntityNoThrow(alias), e);
        EXPECT_EQ(store_->GetEntityNoThrow(internal), e);
        EXPECT_EQ(e->GetAttributeNoThrow(attrAlias), test_->GetAttributInfo(1));
        EXPECT_EQ(e->GetAttributeNoThrow(attrName), test_->GetAttributInfo(1));
        EXPECT_EQ(e->GetAttributeByBaseNameNoThrow(attrName), test_->GetAttributInfo(1));
        EXPECT_EQ(&map().ConvertEntityNameEx(alias, kToName),
                  map().GetEntityMap_()->FindName(alias));
    }
}

// The cache keeps the shared empty map apart: it is never deleted with the cache.
TEST_F(NameMapTest, AttributeMapCacheKeepsTheSharedEmptyMap) {
    Orvel::ToNameMapForAttributes& empty = Orvel::ToNameMapForAttributes::SharedEmpty();
    {
        ::AttributeMapCache cache(nameMapEntity_, ToNameMapOv::APPLNAME_INDEX);
        EXPECT_EQ(cache.NameMapEntity(), nameMapEntity_);
        EXPECT_EQ(cache.AliasPosition(), 1);
        EXPECT_EQ(cache.Find(test_), nullptr);
        cache.Remember(test_, &empty);
        cache.Remember(nameMapEntity_, new Orvel::ToNameMapForAttributes(&map()));
        EXPECT_EQ(cache.Find(test_), &empty);
    }
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.FindAlias(u"iname"), nullptr);
}

TEST(NameMap, AModelWithoutStoreMapsNothing) {
    TestModel model;
    EXPECT_EQ(model.GetNameMap().ConvertEntityName(u"x", 2), StringBase(u"x"));
}

} // namespace
