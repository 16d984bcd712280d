// The model interface over a store: entities by index and by application name, CreateEntity of
// each derivation kind, namespaces and their views, the model utility and the kernel settings
// objects, and the copies of namespaces and enumerations into another store.
#include "model/IKernelSettingsImpOv.h"
#include "model/IModelNamespaceOv.h"
#include "model/IModelUtilImpOv.h"
#include "model/ToEntityOv.h"
#include "model/ToIEnumImpOv.h"
#include "model/ToStructureOv.h"

#include "foundation/osdep/TaskAllocator.h"
#include "tests/model/ModelFakes.h"
#include "tests/model/StoreTestSupport.h"
#include "values/IEnumOv.h"
#include "values/ToGenValsOv.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

namespace {

using ko::xel::StringBase;
using mivosr_test::NewStore;
using mivosr_test::StorePtr;
using Orvel::cErrCodeOv;
using Orvel::IEntityOv;
using Orvel::IModelNamespaceOv;
using Orvel::IModelOv;
using Derivation = IModelOv::cDerivationType;

// A store with the base elements "aotest" (with "instance_attributes") and "aoplain" (without)
// of schema "base"; the current schema is "app".
class ModelTest : public ::testing::Test {
protected:
    // The schema set on the store applies to the entities created after it, so "base" has to be
    // set before the two base elements and "app" after them. The creation order also fixes their
    // indexes: aotest is 0 and aoplain is 1.
    ModelTest() {
        store_->SetSchema(u"base");
        base_ = store_->CreateEntity(u"aotest", 1);
        base_->AddAttribute(u"name", Orvel::TYP_STRING);
        // The cast selects the overload for a referenced entity; a bare nullptr would fit the
        // enumeration overload just as well and the call would be ambiguous.
        base_->AddAttribute(u"instance_attributes", static_cast<ToEntityOv*>(nullptr),
                            AGGR_SEQUENCE, 0, 0);
        plain_ = store_->CreateEntity(u"aoplain", 2);
        store_->SetSchema(u"app");
    }

    // Member initialisers run before the constructor body, so the store already exists when the
    // body uses it. The two entity pointers below are not released here and are good only while
    // the store lives.
    StorePtr store_ = NewStore();
    ToEntityOv* base_ = nullptr;
    ToEntityOv* plain_ = nullptr;
};

TEST_F(ModelTest, EntitiesByIndex) {
    EXPECT_EQ(store_->CountEntityItems(), 2);
    EXPECT_EQ(store_->GetEntityItem(0), static_cast<IEntityOv*>(base_));
    EXPECT_EQ(store_->GetEntityItem(1), static_cast<IEntityOv*>(plain_));
    // Index 2 is the first one past the end, and the two extremes would expose arithmetic on the
    // index before the range check. The store answers a bad index with ERR_ENTITY, the same code
    // as for an unknown name.
    for (std::int32_t bad : {-1, 2, INT32_MAX, INT32_MIN})
        EXPECT_EQ(ThrownCode([&] { store_->GetEntityItem(bad); }), Orvel::ERR_ENTITY) << bad;
    EXPECT_EQ(ThrownCode([&] { store_->GetEntity(u"none"); }), Orvel::ERR_ENTITY);
}

TEST_F(ModelTest, CreateEntityByDerivationKind) {
    // Deriving from a base element takes over instance_attributes but not the other attributes:
    // aotest has two, and the new entity ends up with one.
    IEntityOv* derived =
        store_->CreateEntity(u"Test", u"aotest", Derivation::DERIVED_FROM_BASE_ELEMENT);
    auto* test = static_cast<ToEntityOv*>(derived);
    ASSERT_EQ(test->CountAttributes(), 1);
    // Attribute names are numbered from 1, unlike entities and namespaces, whose first index is 0.
    EXPECT_EQ(test->GetAttributeName(1), StringBase(u"instance_attributes"));
    EXPECT_EQ(test->GetSupertype(), base_);
    EXPECT_EQ(test->GetNamespace(), nullptr);

    // A full sub-entity may have an ordinary entity as its parent, here Test, and shows the same
    // single attribute without anything being added to it.
    IEntityOv* full = store_->CreateEntity(u"Full", derived, Derivation::FULL_SUB_ENTITY);
    EXPECT_EQ(static_cast<ToEntityOv*>(full)->CountAttributes(), 1);
    EXPECT_EQ(static_cast<ToEntityOv*>(full)->GetSupertype(), test);
    // A null parent entity is not an error: the call returns null and creates nothing. A parent
    // name that is not found throws instead, as the table below shows.
    EXPECT_EQ(store_->CreateEntity(u"Null", static_cast<IEntityOv*>(nullptr),
                                   Derivation::FULL_SUB_ENTITY),
              nullptr);

    struct Case {
        const char* what;
        const char16_t* name;
        const char16_t* base;
        // Held as a plain integer so that the table can also carry 2, which is no known kind.
        std::int32_t kind;
        cErrCodeOv result;
    };
    // The rows also pin the order of the checks. Kind 2 with an existing base gives ERR_ENTITY,
    // but with the missing base "none" it gives ERR_SUPERTYPE_LIST, so the base is looked up
    // before the kind is examined. Kind 0 demands a real base element: Test, although derived from
    // one, does not qualify.
    const Case cases[] = {
        {"kind 0 below no base element", u"A", u"Test", 0, Orvel::ERR_SUPERTYPE_LIST},
        {"kind 0 without instance_attributes", u"A", u"aoplain", 0, Orvel::ERR_WRITE_PROTECTED},
        {"unknown kind", u"A", u"aotest", 2, Orvel::ERR_ENTITY},
        {"missing base before an unknown kind", u"A", u"none", 2, Orvel::ERR_SUPERTYPE_LIST},
        {"existing name", u"Full", u"aotest", 1, Orvel::ERR_ENTITY},
        {"existing name below a base element", u"Full", u"aotest", 0, Orvel::ERR_ENTITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ThrownCode([&] {
                      store_->CreateEntity(c.name, c.base, static_cast<Derivation>(c.kind));
                  }),
                  c.result);
    }
    // The two base elements plus Test and Full make 4, so neither the null parent nor any of the
    // six failing calls left an entity behind.
    EXPECT_EQ(store_->CountEntityItems(), 4);
}

TEST_F(ModelTest, ChangingModelSlotsCheckProtectionFirst) {
    store_->SetModelWriteProtection(true);
    // Most of these calls would also go wrong, or do nothing, without protection: the base "none"
    // does not exist, 7 is no kind, and a null parent would just return null. Getting
    // ERR_WRITE_PROTECTED from each shows that protection is tested before the arguments. The
    // NoThrow form throws here as well.
    const std::vector<std::function<void()>> changes = {
        [&] { store_->CreateEntity(u"A", u"none", static_cast<Derivation>(7)); },
        [&] {
            store_->CreateEntity(u"A", static_cast<IEntityOv*>(nullptr),
                                 Derivation::FULL_SUB_ENTITY);
        },
        [&] { store_->RemoveEntity(u"none"); },
        [&] { store_->CreateEnum(u"e"); },
        [&] { store_->DeleteEnum(u"none"); },
        [&] { store_->CreateBaseModel(u"EXP", u""); },
        [&] { store_->CreateNamespace(u"p", u"urn:p"); },
        [&] { store_->CreateNamespaceNoThrow(u"p", u"urn:p"); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i)
        EXPECT_EQ(ThrownCode(changes[i]), Orvel::ERR_WRITE_PROTECTED) << i;
    EXPECT_EQ(store_->CountNamespaceItems(), 0);
}

TEST_F(ModelTest, ChangingViewSlotsCheckProtectionFirst) {
    // The view has to be created before protection is switched on, because CreateNamespace itself
    // is refused afterwards.
    IModelNamespaceOv* view = store_->CreateNamespace(u"ab", u"urn:ab");
    store_->SetModelWriteProtection(true);
    // The two namespace calls use a URI that is already taken. For the NoThrow form that would
    // normally mean a null result, so the exception shows that protection is checked before the
    // duplicate.
    const std::vector<std::function<void()>> changes = {
        [&] { view->CreateEntity(u"A", u"none", static_cast<Derivation>(7)); },
        [&] {
            view->CreateEntity(u"A", static_cast<IEntityOv*>(nullptr), Derivation::FULL_SUB_ENTITY);
        },
        [&] { view->RemoveEntity(u"none"); },
        [&] { view->CreateEnum(u"e"); },
        [&] { view->DeleteEnum(u"none"); },
        [&] { view->CreateBaseModel(u"EXP", u""); },
        [&] { view->CreateNamespace(u"p", u"urn:ab"); },
        [&] { view->CreateNamespaceNoThrow(u"p", u"urn:ab"); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i)
        EXPECT_EQ(ThrownCode(changes[i]), Orvel::ERR_WRITE_PROTECTED) << i;
    // Lookups still work on a protected model, and the view finds itself through the model it
    // forwards to.
    EXPECT_EQ(view->GetNamespaceByUri(u"urn:ab"), view);
}

TEST_F(ModelTest, Namespaces) {
    IModelNamespaceOv* first = store_->CreateNamespace(u"ab", u"urn:first");
    // The URI is the key of a namespace: a second one with the same URI is refused even under a
    // new prefix, with null from the NoThrow form and ERR_WRITE_PROTECTED from the other.
    EXPECT_EQ(store_->CreateNamespaceNoThrow(u"cd", u"urn:first"), nullptr);
    EXPECT_EQ(ThrownCode([&] { store_->CreateNamespace(u"cd", u"urn:first"); }),
              Orvel::ERR_WRITE_PROTECTED);
    // Prefixes may repeat. A lookup by prefix then returns the namespace created first, so a URI
    // is the reliable way to reach the second.
    IModelNamespaceOv* second = store_->CreateNamespace(u"ab", u"urn:second");
    EXPECT_EQ(store_->GetNamespaceByPrefix(u"ab"), first);
    EXPECT_EQ(store_->GetNamespaceByUri(u"urn:second"), second);
    EXPECT_EQ(first->GetModel(), static_cast<IModelOv*>(store_.get()));
    EXPECT_EQ(first->GetPrefix(), StringBase(u"ab"));
    EXPECT_EQ(first->GetUri(), StringBase(u"urn:first"));
    // The count is still 1 after a creation and a lookup by prefix, so neither hands the caller a
    // reference to release. QueryInterface does add one, which the Release below gives back.
    EXPECT_EQ(CountOf(*first), 1u);
    void* object = nullptr;
    EXPECT_EQ(first->QueryInterface(Orvel::IID_IModelNamespaceOv, &object), ko::com::S_OK);
    EXPECT_EQ(object, static_cast<void*>(first));
    first->Release();
    EXPECT_EQ(first->QueryInterface(Orvel::IID_IEntityOv, &object), ko::com::E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(first->QueryInterface(ko::com::IID_IUnknown, nullptr), ko::com::E_POINTER);
    // Built before the allocation failure begins, so that the failure hits the call under test and
    // not the making of its arguments.
    const StringBase prefix(u"x"), uri(u"urn:x");
    {
        ko::xel::osdep::ScopedAllocationFailure noMemory(1, UINT32_MAX);
        // NoThrow covers the taken URI only; running out of memory still throws. The count after
        // the block shows that no half-made namespace stays in the model.
        EXPECT_EQ(ThrownCode([&] { store_->CreateNamespaceNoThrow(prefix, uri); }),
                  Orvel::ERR_NO_MEMORY);
    }
    EXPECT_EQ(store_->CountNamespaceItems(), 2);
}

TEST_F(ModelTest, ViewsQualifyNamesAndListTheirOwn) {
    IModelNamespaceOv* ab = store_->CreateNamespace(u"ab", u"urn:ab");
    // An empty prefix is allowed, and names created through this view get no "prefix:" part.
    IModelNamespaceOv* bare = store_->CreateNamespace(u"", u"urn:bare");
    IEntityOv* meter = ab->CreateEntity(u"Meter", u"aotest", Derivation::DERIVED_FROM_BASE_ELEMENT);
    EXPECT_EQ(static_cast<ToEntityOv*>(meter)->GetEntityName(), StringBase(u"ab:Meter"));
    EXPECT_EQ(meter->GetNamespace(), ab);
    EXPECT_EQ(ab->GetEntity(u"Meter"), meter);
    // The name given to the view was "Meter", but the store knows the entity as "ab:Meter", so the
    // unqualified name is still free until the bare view takes it below.
    EXPECT_EQ(store_->GetEntityNoThrow(u"Meter"), nullptr);
    EXPECT_EQ(store_->GetEntity(u"ab:Meter"), meter);
    IEntityOv* plainMeter = bare->CreateEntity(u"Meter", meter, Derivation::FULL_SUB_ENTITY);
    EXPECT_EQ(static_cast<ToEntityOv*>(plainMeter)->GetEntityName(), StringBase(u"Meter"));
    store_->CreateEntity(u"Untagged", u"aotest", Derivation::FULL_SUB_ENTITY);
    // The store now holds five entities, yet each view counts one. Untagged was created on the
    // store itself and belongs to neither, even though its name, like that of the bare view's
    // Meter, has no prefix.
    EXPECT_EQ(ab->CountEntityItems(), 1);
    EXPECT_EQ(bare->CountEntityItems(), 1);
    EXPECT_EQ(bare->GetEntityItem(0), plainMeter);
    // A view reports a bad index as ERR_RANGE, whereas the store uses ERR_ENTITY for the same
    // mistake.
    EXPECT_EQ(ThrownCode([&] { ab->GetEntityItem(1); }), Orvel::ERR_RANGE);
    EXPECT_EQ(ThrownCode([&] { ab->GetEntityItem(-1); }), Orvel::ERR_RANGE);

    Orvel::IEnumOv* units = ab->CreateEnum(u"units");
    store_->CreateEnum(u"other");
    EXPECT_EQ(store_->GetEnum(u"ab:units"), units);
    EXPECT_EQ(ab->GetEnum(u"units"), units);
    EXPECT_EQ(units->GetNamespace(), ab);
    EXPECT_EQ(ab->CountEnumItems(), 1);
    EXPECT_EQ(ab->GetEnumItem(0), units);
    for (std::int32_t bad : {-1, 1})
        EXPECT_EQ(ThrownCode([&] { ab->GetEnumItem(bad); }), Orvel::ERR_RANGE) << bad;
    EXPECT_EQ(bare->CountEnumItems(), 0);
    // The view adds its prefix to the name, so this removes "ab:units" from the store.
    ab->DeleteEnum(u"units");
    EXPECT_EQ(store_->GetEnumIfExists(u"ab:units"), nullptr);
    // The model's operations pass through with the arguments unchanged.
    EXPECT_EQ(ab->CountNamespaceItems(), 2);
    EXPECT_EQ(ab->GetNamespaceItem(1), bare);
    EXPECT_EQ(ab->GetNamespaceByPrefix(u""), bare);
    // Because the entity name is not prefixed here, "Meter" means the entity of the bare view and
    // not "ab:Meter". RemoveEntity below does qualify its argument.
    EXPECT_EQ(ab->MapAttributeBaseName(u"Meter", u"name"), StringBase(u"name"));
    ab->RemoveEntity(u"Meter");
    EXPECT_EQ(ab->GetEntityNoThrow(u"Meter"), nullptr);
}

TEST(ModelViews, OutliveTheirModel) {
    StorePtr store = NewStore();
    IModelNamespaceOv* view = store->CreateNamespace(u"ab", u"urn:ab");
    Orvel::IEnumOv* units = view->CreateEnum(u"units");
    // These references keep the view and the enumeration alive once the store gives up its own;
    // without them the calls after the reset would use destroyed objects.
    view->AddRef();
    units->AddRef();
    store.reset();
    EXPECT_EQ(view->GetPrefix(), StringBase(u"ab"));
    EXPECT_EQ(view->GetUri(), StringBase(u"urn:ab"));
    // A view without a model behaves like an empty one: counts are 0 and the NoThrow lookups
    // return null.
    EXPECT_EQ(view->GetModel(), nullptr);
    EXPECT_EQ(units->GetNamespace(), nullptr);
    EXPECT_EQ(view->CountEntityItems(), 0);
    EXPECT_EQ(view->CountEnumItems(), 0);
    EXPECT_EQ(view->CountNamespaceItems(), 0);
    EXPECT_EQ(view->GetEntityNoThrow(u"x"), nullptr);
    EXPECT_EQ(view->GetNamespaceByUriNoThrow(u"urn:ab"), nullptr);
    struct Case {
        std::function<void()> call;
        cErrCodeOv result;
    };
    // The throwing calls on a detached view report by kind: an unknown entity or enumeration gets
    // its own code, an index gets ERR_RANGE because the lists are empty, and anything that would
    // change the model gets ERR_WRITE_PROTECTED. The lookup by URI also uses that last code.
    const Case cases[] = {
        {[&] { view->GetEntity(u"x"); }, Orvel::ERR_ENTITY},
        {[&] { view->GetEntityItem(0); }, Orvel::ERR_RANGE},
        {[&] { view->GetEnum(u"units"); }, Orvel::ERR_ENUMERATION},
        {[&] { view->GetEnumItem(0); }, Orvel::ERR_RANGE},
        {[&] { view->GetNamespaceItem(0); }, Orvel::ERR_RANGE},
        {[&] { view->GetNamespaceByUri(u"urn:ab"); }, Orvel::ERR_WRITE_PROTECTED},
        {[&] { view->MapAttributeName(u"x", u"y"); }, Orvel::ERR_ENTITY},
        {[&] { view->CreateEnum(u"x"); }, Orvel::ERR_WRITE_PROTECTED},
        {[&] { view->CreateEntity(u"x", u"y", Derivation::FULL_SUB_ENTITY); },
         Orvel::ERR_WRITE_PROTECTED},
        {[&] { view->CreateNamespace(u"x", u"urn:x"); }, Orvel::ERR_WRITE_PROTECTED},
        {[&] { view->CreateBaseModel(u"ASAM", u"30"); }, Orvel::ERR_WRITE_PROTECTED},
        {[&] { view->RemoveEntity(u"x"); }, Orvel::ERR_WRITE_PROTECTED},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ThrownCode(cases[i].call), cases[i].result) << i;
    // A result of 0 shows that the store had returned its references and the test held the last
    // ones.
    EXPECT_EQ(units->Release(), 0u);
    EXPECT_EQ(view->Release(), 0u);
}

// A namespace the model takes back (as a failed base-model build does) leaves a view that a host
// still holds detached, not pointing into the model.
TEST(ModelViews, OutliveTheirRemoval) {
    TestModel model;
    IModelNamespaceOv* view = model.CreateNamespace(u"ab", u"urn:ab");
    // Without this reference, removing the namespace could destroy the view before the checks
    // below.
    view->AddRef();
    model.RemoveNamespace_(view);
    EXPECT_EQ(model.CountNamespaceItems(), 0);
    EXPECT_EQ(view->GetModel(), nullptr);
    EXPECT_EQ(ThrownCode([&] { view->CreateEnum(u"x"); }), Orvel::ERR_WRITE_PROTECTED);
    EXPECT_EQ(view->Release(), 0u);
}

TEST_F(ModelTest, KernelSettingsHandOutTheNoValueMarkers) {
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(store_->QueryInterface(Orvel::IID_IKernelSettingsOv, &first), ko::com::S_OK);
    ASSERT_EQ(store_->QueryInterface(Orvel::IID_IKernelSettingsOv, &second), ko::com::S_OK);
    // Each query makes a new settings object and does not return the store under another
    // interface. The store's count therefore stays at 1, and each object has to be released
    // separately.
    EXPECT_NE(first, second);
    EXPECT_EQ(CountOf(*store_), 1u);
    auto* settings = static_cast<Orvel::IKernelSettingsOv*>(first);
    EXPECT_EQ(CountOf(*settings), 1u);
    void* again = nullptr;
    EXPECT_EQ(settings->QueryInterface(ko::com::IID_IUnknown, &again), ko::com::S_OK);
    EXPECT_EQ(again, first);
    EXPECT_EQ(settings->Release(), 1u);
    // The settings object cannot lead back to the model, and a refused query clears the output
    // pointer.
    EXPECT_EQ(settings->QueryInterface(Orvel::IID_IModelOv, &again), ko::com::E_NOINTERFACE);
    EXPECT_EQ(again, nullptr);

    // Types 1 to 8 have a no-value marker. The loop runs past both ends to show that other codes
    // leave the container alone, which is why it is first filled with the 16-bit value 5: for code
    // 0 or 9 that value must still be there.
    for (std::int32_t code = -1; code <= 15; ++code) {
        SCOPED_TRACE(code);
        Orvel::ToGenValsOv values;
        values.SetValue(std::int16_t{5});
        const auto type = static_cast<Orvel::cValTypOv>(code);
        settings->GetNoValue(type, values);
        if (code < 1 || code > 8) {
            EXPECT_EQ(values.GetType(), Orvel::TYP_I16);
            EXPECT_EQ(*static_cast<const std::int16_t*>(values.GetData()), 5);
            continue;
        }
        EXPECT_EQ(values.GetType(), type);
        ASSERT_EQ(values.GetCount(), 1);
        // Compares the marker with itself, so the store's own comparison has to treat a no-value
        // marker as equal for each of these types.
        EXPECT_EQ(store_->AreBuffersEqual(values.GetData(), type, values.GetData(), type, 1), 1);
    }
    Orvel::ToGenValsOv values;
    settings->GetNoValue(Orvel::TYP_I32, values);
    EXPECT_EQ(*static_cast<const std::int32_t*>(values.GetData()), -1234567890);
    settings->GetNoValue(Orvel::TYP_STRING, values);
    EXPECT_EQ(values.GetString(0), StringBase(u"NoValue"));
    EXPECT_EQ(settings->Release(), 0u);
    EXPECT_EQ(static_cast<Orvel::IKernelSettingsOv*>(second)->Release(), 0u);

    // Starts out non-null so that the check after the block can tell a cleared pointer from an
    // untouched one. A failed allocation comes back from QueryInterface as E_NOINTERFACE and not
    // as an exception.
    void* none = &values;
    {
        ko::xel::osdep::ScopedAllocationFailure noMemory(1, UINT32_MAX);
        EXPECT_EQ(store_->QueryInterface(Orvel::IID_IKernelSettingsOv, &none),
                  ko::com::E_NOINTERFACE);
    }
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(store_->QueryInterface(Orvel::IID_IKernelSettingsOv, nullptr), ko::com::E_POINTER);
}

TEST_F(ModelTest, ModelUtilityMakesReadOnlyModels) {
    void* object = nullptr;
    ASSERT_EQ(store_->QueryInterface(Orvel::IID_IModelUtilOv, &object), ko::com::S_OK);
    auto* util = static_cast<Orvel::IModelUtilOv*>(object);
    // The utility is a separate object too, so obtaining it adds no reference to the store.
    EXPECT_EQ(CountOf(*store_), 1u);
    void* again = nullptr;
    EXPECT_EQ(util->QueryInterface(Orvel::IID_IModelUtilOv, &again), ko::com::S_OK);
    EXPECT_EQ(again, object);
    EXPECT_EQ(util->Release(), 1u);

    // The failed build deletes its store (the leak check shows it).
    EXPECT_EQ(ThrownCode([&] { util->CreateReadOnlyModel(u"EXP", u""); }),
              Orvel::ERR_NOT_SUPPORTED);

    // The caller receives the one reference to the new model, which is already write-protected and
    // filled with base entities. Releasing it once, as below, is enough to destroy it.
    IModelOv* model = util->CreateReadOnlyModel(u"ASAM", u"30");
    ASSERT_NE(model, nullptr);
    EXPECT_GT(model->CountEntityItems(), 0);
    EXPECT_EQ(
        ThrownCode([&] { model->CreateEntity(u"x", u"AoTest", Derivation::FULL_SUB_ENTITY); }),
        Orvel::ERR_WRITE_PROTECTED);
    EXPECT_EQ(model->Release(), 0u); // destroys the store
    EXPECT_EQ(util->Release(), 0u);

    void* none = &again;
    {
        ko::xel::osdep::ScopedAllocationFailure noMemory(1, UINT32_MAX);
        EXPECT_EQ(store_->QueryInterface(Orvel::IID_IModelUtilOv, &none), ko::com::E_NOINTERFACE);
    }
    EXPECT_EQ(none, nullptr);
}

TEST_F(ModelTest, CopyEnumerations) {
    IModelNamespaceOv* ns = store_->CreateNamespace(u"ns", u"urn:ns");
    // The source enumerations get a schema that is neither the source's current one nor the
    // target's, so the later check can tell that the copy kept the enumeration's own schema.
    store_->SetSchema(u"schemaA");
    Orvel::IEnumOv* colours = store_->CreateEnum(u"colours");
    // Red is created first but has the higher value. Items are ordered by value, so green (2) is
    // expected at index 0 of the copy.
    colours->CreateItem(u"red", 5);
    colours->CreateItem(u"green", 2);
    Orvel::IEnumOv* units = ns->CreateEnum(u"units");
    units->AppendItem(u"m");
    store_->CreateEnum(u"kept");
    store_->SetSchema(u"app");

    StorePtr target = NewStore();
    target->SetSchema(u"target");
    // Same URI, different prefix: the copy finds the matching namespace by URI. The copied
    // enumeration keeps the name "ns:units" although the target's prefix is "other".
    IModelNamespaceOv* targetNs = target->CreateNamespace(u"other", u"urn:ns");
    Orvel::IEnumOv* existing = target->CreateEnum(u"kept");
    store_->CopyEnumerations(target.get());

    // Copying enumerations from other schemas must leave the target's current schema as it was.
    EXPECT_EQ(target->GetSchema(), StringBase(u"target"));
    // The target's own "kept" plus colours and ns:units make 3. An enumeration whose name exists
    // in the target is not replaced.
    EXPECT_EQ(target->CountEnumItems(), 3);
    EXPECT_EQ(target->GetEnum(u"kept"), existing);
    auto* copied = static_cast<Orvel::ToIEnumImpOv*>(target->GetEnum(u"colours"));
    EXPECT_EQ(copied->GetSchema(), StringBase(u"schemaA"));
    ASSERT_EQ(copied->CountItems(), 2);
    EXPECT_EQ(copied->GetItemName(0), StringBase(u"green"));
    EXPECT_EQ(copied->GetEnumValue(u"red"), 5);
    Orvel::IEnumOv* copiedUnits = target->GetEnum(u"ns:units");
    EXPECT_EQ(copiedUnits->GetNamespace(), targetNs);

    // Without the namespace in the target that enumeration is skipped, the others copied.
    StorePtr bare = NewStore();
    store_->CopyEnumerations(bare.get());
    EXPECT_EQ(bare->CountEnumItems(), 2);
    EXPECT_EQ(bare->GetEnumIfExists(u"ns:units"), nullptr);
}

TEST_F(ModelTest, CopyNamespacesGoesPastAnExistingUri) {
    store_->CreateNamespace(u"a", u"urn:a");
    store_->CreateNamespace(u"b", u"urn:b");
    store_->CreateNamespace(u"c", u"urn:c");
    StorePtr target = NewStore();
    // The taken URI is the middle one of the three, so the copy has to carry on after the refusal
    // to reach "urn:c". The result is mine, a, c, in that order.
    IModelNamespaceOv* own = target->CreateNamespace(u"mine", u"urn:b");
    store_->CopyNamespaces(target.get());
    ASSERT_EQ(target->CountNamespaceItems(), 3);
    EXPECT_EQ(target->GetNamespaceByUri(u"urn:b"), own);
    EXPECT_EQ(target->GetNamespaceItem(1)->GetPrefix(), StringBase(u"a"));
    EXPECT_EQ(target->GetNamespaceItem(2)->GetPrefix(), StringBase(u"c"));

    StorePtr locked = NewStore();
    locked->SetModelWriteProtection(true);
    // A protected target is left empty, and no exception reaches the caller.
    store_->CopyNamespaces(locked.get());
    EXPECT_EQ(locked->CountNamespaceItems(), 0);
}

TEST(ModelCopy, ElementsGoNamespacesFirst) {
    TestModel source;
    IModelNamespaceOv* ns = source.CreateNamespace(u"p", u"urn:p");
    ns->CreateEnum(u"units")->AppendItem(u"m");
    StorePtr target = NewStore();
    // Namespaces have to be copied before enumerations, because an enumeration whose namespace the
    // target does not have is skipped. In the opposite order "p:units" would be lost.
    source.CopyModelImpElements(target.get());
    ASSERT_EQ(target->CountNamespaceItems(), 1);
    EXPECT_EQ(target->GetEnum(u"p:units")->GetNamespace(), target->GetNamespaceItem(0));
}

} // namespace
