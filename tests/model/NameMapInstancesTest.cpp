// The name map read from the model's own "name_map" and "attribute_map" instances, and the
// aliases recorded into them: by the name map's AddEntity and AddAttribute, by derived
// attributes, by attribute copies and by entity copies.
#include "model/ToNameMapOv.h"

#include "foundation/osdep/TaskAllocator.h"
#include "model/IEntityOv.h"
#include "model/ToAttributeOv.h"
#include "model/ToEntityOv.h"
#include "model/ToInstOv.h"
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

// The two entities of the base model that hold aliases, as the base model defines them.
void AddNameMapEntities(ToStructureOv& store) {
    ToEntityOv* attributeMap = store.CreateEntity(u"attribute_map", 994);
    attributeMap->MarkAsSpecialEntity(Orvel::SPECIAL_NAME_MAP);
    attributeMap->AddAttribute(u"attribute_name", Orvel::TYP_STRING);
    attributeMap->AddAttribute(u"alias_names", Orvel::TYP_STRING, AGGR_SEQUENCE, 1, 0);
    ToEntityOv* nameMap = store.CreateEntity(u"name_map", 993);
    nameMap->MarkAsSpecialEntity(Orvel::SPECIAL_NAME_MAP);
    nameMap->AddAttribute(u"entity_name", Orvel::TYP_STRING);
    nameMap->AddAttribute(u"alias_names", Orvel::TYP_STRING, AGGR_SEQUENCE, 1, 0);
    nameMap->AddAttribute(u"base_element_name", Orvel::TYP_STRING);
    nameMap->AddAttribute(u"attribute_mapping", attributeMap, AGGR_SEQUENCE, 0, 0);
}

class NameMapInstancesTest : public ::testing::Test {
protected:
    NameMapInstancesTest() {
        AddNameMapEntities(*store_);
        test_ = store_->CreateEntity(u"aoTest", 1);
        test_->AddAttribute(u"iname", Orvel::TYP_STRING);
        test_->AddAttribute(u"Name", Orvel::TYP_STRING);
    }

    ToInstOv* New(const char16_t* entity) {
        Orvel::cErrCodeOv code = Orvel::ERR_NO_MEMORY;
        ToInstOv* instance = store_->GetEntityByName(entity)->CreateInstance(&code);
        EXPECT_EQ(code, Orvel::ERR_OK);
        return instance;
    }
    static void Text(ToInstOv* instance, const char16_t* attribute, const char16_t* text) {
        const StringBase value(text);
        ASSERT_EQ(instance->SetVal(attribute, 1, 1, &value, Orvel::TYP_STRING), Orvel::ERR_OK);
    }
    // A "name_map" instance; a null alias leaves "alias_names" unset.
    ToInstOv* EntityMap(const char16_t* entityName, const char16_t* alias) {
        ToInstOv* instance = New(u"name_map");
        Text(instance, u"entity_name", entityName);
        if (alias)
            Text(instance, u"alias_names", alias);
        return instance;
    }
    // An "attribute_map" instance, referred to by the "name_map" instance.
    void AttributeMap(ToInstOv* entityMap, const char16_t* attributeName, const char16_t* alias) {
        ToInstOv* instance = New(u"attribute_map");
        Text(instance, u"attribute_name", attributeName);
        Text(instance, u"alias_names", alias);
        const std::int32_t n = entityMap->CountValues(u"attribute_mapping");
        ASSERT_EQ(entityMap->SetVal(u"attribute_mapping", n + 1, 1, &instance, Orvel::TYP_REF),
                  Orvel::ERR_OK);
    }
    ToNameMapOv& map() { return store_->GetNameMap(); }

    StorePtr store_ = NewStore();
    ToEntityOv* test_ = nullptr;
};

TEST_F(NameMapInstancesTest, EntityMapFromInstances) {
    EntityMap(u"aoTest", u"Test");
    EntityMap(u"aoOther", nullptr); // an alias that cannot be read contributes nothing
    const ToNameMapOv& m = map();
    EXPECT_EQ(m.ConvertEntityName(u"TEST", kToAlias), StringBase(u"TEST"));
    EXPECT_EQ(m.ConvertEntityName(u"AOTEST", kToAlias), StringBase(u"Test"));
    EXPECT_EQ(m.ConvertEntityName(u"test", kToName), StringBase(u"aoTest"));
    EXPECT_EQ(m.ConvertEntityName(u"aoOther", kToAlias), StringBase(u"aoOther"));
    EXPECT_TRUE(m.ConvertEntityName(u"aoTest", 2).IsEmpty());
    EXPECT_EQ(static_cast<IEntityOv*>(test_)->GetName(), StringBase(u"Test"));
    // The tables are kept until Reset: a later instance shows only after one.
    EntityMap(u"AOTEST", u"Probe");
    EXPECT_EQ(m.ConvertEntityName(u"aoTest", kToAlias), StringBase(u"Test"));
    map().Reset();
    EXPECT_EQ(m.ConvertEntityName(u"aoTest", kToAlias), StringBase(u"Probe"));
}

TEST_F(NameMapInstancesTest, AttributeMapsFromReferencedInstances) {
    ToEntityOv* unit = store_->CreateEntity(u"Unit", 2);
    unit->AddAttribute(u"iname", Orvel::TYP_STRING);
    AttributeMap(EntityMap(u"Unit", u"Unit"), u"iname", u"Name");
    // Matched exactly: an instance for "AOTEST" gives aoTest no attribute aliases.
    AttributeMap(EntityMap(u"AOTEST", u"Test"), u"iname", u"Name");
    const ToNameMapOv& m = map();
    EXPECT_EQ(m.ConvertAttributeName(unit, u"NAME", kToName), StringBase(u"iname"));
    EXPECT_EQ(m.ConvertAttributeName(unit, u"iname", kToAlias), StringBase(u"Name"));
    EXPECT_TRUE(m.IsRedeclaredAttrib(unit, u"INAME"));
    EXPECT_FALSE(m.IsRedeclaredAttrib(unit, u"Name"));
    EXPECT_FALSE(m.IsRedeclaredAttrib(test_, u"iname"));
    EXPECT_EQ(static_cast<IEntityOv*>(test_)->GetAttribute(u"Name")->GetBaseName(),
              StringBase(u"Name"));
    EXPECT_EQ(static_cast<IEntityOv*>(unit)->GetAttribute(u"Name")->GetBaseName(),
              StringBase(u"iname"));
    // The attribute names of the special entities stay as they are.
    ToEntityOv* nameMap = store_->GetEntityByName(u"name_map");
    EXPECT_EQ(m.ConvertAttributeName(nameMap, u"entity_name", 2), StringBase(u"entity_name"));
}

TEST_F(NameMapInstancesTest, AddEntityTakesAnAliasFromTheMapItself) {
    EntityMap(u"aoTest", u"Test");
    ToEntityOv* other = store_->CreateEntity(u"aoOther", 3);
    // The alias is a pooled text that AddEntity's reset frees.
    EXPECT_EQ(map().AddEntity(other, map().ConvertEntityNameEx(u"aoTest", kToAlias)),
              Orvel::ERR_OK);
    EXPECT_EQ(map().ConvertEntityName(u"aoOther", kToAlias), StringBase(u"Test"));
    EXPECT_EQ(store_->GetEntityByName(u"name_map")->CountInstances(WHICH_ALL), 2);
    ASSERT_EQ(store_->DeleteEntity(other), Orvel::ERR_OK);
    EXPECT_EQ(store_->GetEntityNoThrow(u"Test"), nullptr); // the later alias was the deleted one's
    EXPECT_EQ(store_->GetEntity(u"aoTest"), static_cast<IEntityOv*>(test_));
    EXPECT_EQ(map().ConvertEntityName(u"aoOther", kToName), StringBase(u"aoOther"));
}

TEST_F(NameMapInstancesTest, AddAttributeRecordsIntoTheEntitysInstance) {
    // Without a "name_map" instance the entity gets one under its own name.
    EXPECT_EQ(map().AddAttribute(test_, u"Title", u"iname"), Orvel::ERR_OK);
    EXPECT_EQ(static_cast<IEntityOv*>(test_)->GetAttribute(u"title")->GetBaseName(),
              StringBase(u"iname"));
    EXPECT_EQ(map().ConvertEntityName(u"aoTest", kToAlias), StringBase(u"aoTest"));
    EXPECT_EQ(map().AddAttribute(test_, u"Label", u"Name"), Orvel::ERR_OK);
    EXPECT_EQ(store_->GetEntityByName(u"name_map")->CountInstances(WHICH_ALL), 1);
    EXPECT_TRUE(map().IsRedeclaredAttrib(test_, u"Name"));
    EXPECT_EQ(static_cast<IEntityOv*>(test_)->MapAttributeBaseName(u"Name"), StringBase(u"Label"));

    StorePtr bare = NewStore();
    ToEntityOv* entity = bare->CreateEntity(u"E", 1);
    EXPECT_EQ(bare->GetNameMap().AddAttribute(entity, u"a", u"b"), Orvel::ERR_NULL_OBJECT);
    bare->CreateEntity(u"name_map", 2)->AddAttribute(u"entity_name", Orvel::TYP_STRING);
    EXPECT_EQ(bare->GetNameMap().AddAttribute(entity, u"a", u"b"), Orvel::ERR_ENTITY);
}

// Hosts hold entities by their interface, as the model hands them out: the map takes them so.
TEST_F(NameMapInstancesTest, EntitiesPassByTheirInterface) {
    IEntityOv* test = store_->GetEntity(u"aoTest");
    EXPECT_EQ(map().AddEntity(test, u"Test"), Orvel::ERR_OK);
    EXPECT_EQ(map().AddAttribute(test, u"Title", u"iname"), Orvel::ERR_OK);
    const ToNameMapOv& m = map();
    EXPECT_EQ(m.ConvertAttributeName(test, u"iname", kToAlias), StringBase(u"Title"));
    EXPECT_EQ(m.ConvertAttributeNameEx(test, u"TITLE", kToName), StringBase(u"iname"));
    EXPECT_TRUE(m.IsRedeclaredAttrib(test, u"iname"));
    EXPECT_EQ(m.ConvertEntityName(u"aoTest", kToAlias), StringBase(u"Test"));
}

TEST_F(NameMapInstancesTest, DerivedAttributesAndCopiesRecordTheirAliases) {
    store_->SetSchema(u"base");
    ToEntityOv* base = store_->CreateEntity(u"aobase", 5);
    base->AddAttribute(u"name", Orvel::TYP_STRING);
    store_->SetSchema(u"app");
    ToEntityOv* app = store_->CreateSubEntity(u"App", base, 0);
    app->DeleteAttribute(u"name");
    ToEntityOv* below = store_->CreateSubEntity(u"Below", app, 0);
    IEntityOv* iApp = app;
    IAttributeOv* title = iApp->CreateAttribute(u"Title", base->GetAttributInfo(1));
    EXPECT_EQ(title->GetBaseName(), StringBase(u"name"));
    EXPECT_EQ(title->GetAppName(), StringBase(u"Title"));
    EXPECT_EQ(iApp->GetAttribute(u"Title"), title);
    // The copy in the sub-entity takes the alias along.
    EXPECT_EQ(static_cast<IEntityOv*>(below)->GetAttribute(u"Title")->GetBaseName(),
              StringBase(u"name"));

    // An entity copied into another store takes its alias along.
    map().AddEntity(app, u"Application");
    StorePtr target = NewStore();
    AddNameMapEntities(*target);
    ToEntityOv* copy = target->CreateEntity(u"App", 0);
    EXPECT_EQ(app->CopyAliasTo(copy), Orvel::ERR_OK);
    EXPECT_EQ(target->GetEntity(u"Application"), static_cast<IEntityOv*>(copy));
    EXPECT_EQ(test_->CopyAliasTo(copy), Orvel::ERR_OK); // no alias: nothing recorded
}

TEST_F(NameMapInstancesTest, ABuildWithoutMemoryPassesNamesAndIsTriedAgain) {
    EntityMap(u"aoTest", u"Test");
    const StringBase alias(u"Test");
    {
        ko::xel::osdep::ScopedAllocationFailure noMemory(1, UINT32_MAX);
        EXPECT_EQ(&map().ConvertEntityNameEx(alias, kToName), &alias);
        EXPECT_EQ(store_->GetEntityNoThrow(alias), nullptr);
    }
    EXPECT_EQ(store_->GetEntityNoThrow(alias), static_cast<IEntityOv*>(test_));
    {
        ko::xel::osdep::ScopedAllocationFailure noMemory(1, UINT32_MAX);
        EXPECT_EQ(store_->GetEntityNoThrow(alias), static_cast<IEntityOv*>(test_));
    }
}

} // namespace
