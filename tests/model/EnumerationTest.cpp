/*
 * Checks the enumerations that a model makes: their items, the model's list of them, and their
 * lifetime by reference counting. Items are kept in order of value and found by name regardless of
 * case, whereas the model tells enumerations apart by exact name. Failures are thrown as error
 * codes, which ThrownCode catches for comparison, and must leave the item and enumeration counts
 * as they were. Later tests let enumerations outlive the model's list or the model itself, and
 * make allocations fail to see which calls need memory.
 */
#include "model/IModelNamespaceOv.h"
#include "model/ToEntityOv.h"
#include "model/ToIEnumImpOv.h"
#include "model/ToStructureOv.h"

#include "foundation/osdep/TaskAllocator.h"
#include "tests/model/ModelFakes.h"
#include "tests/model/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>

namespace {

using ko::xel::StringBase;
using mivosr_test::NewStore;
using mivosr_test::StorePtr;
using Orvel::IEnumOv;

class EnumerationTest : public ::testing::Test {
protected:
    StorePtr store_ = NewStore();
    // Borrowed: CreateEnum gives the caller no reference of its own, so the model's is the one
    // that keeps this alive.
    IEnumOv* colors_ = store_->CreateEnum(u"colors");
};

TEST_F(EnumerationTest, ItemsByValueAndByName) {
    EXPECT_EQ(colors_->GetName(), StringBase(u"colors"));
    // The first item of an empty enumeration gets value 0.
    colors_->AppendItem(u"Red");
    EXPECT_EQ(colors_->GetEnumValue(u"red"), 0);
    colors_->CreateItem(u"X", 30);
    colors_->AppendItem(u"Green"); // largest plus 1, though 1 to 29 are free
    EXPECT_EQ(colors_->GetEnumValue(u"GREEN"), 31);
    // AddItem takes the value by pointer so that it can be left out: with nullptr it picks the
    // largest value plus 1, here 31 + 1 = 32.
    const std::int32_t minus = -5;
    colors_->AddItem(u"Below", &minus);
    colors_->AddItem(u"Next", nullptr);
    EXPECT_EQ(colors_->GetEnumValue(u"next"), 32);

    EXPECT_EQ(colors_->CountItems(), 5);
    const char16_t* byValue[] = {u"Below", u"Red", u"X", u"Green", u"Next"};
    const std::int32_t values[] = {-5, 0, 30, 31, 32};
    // Item indexes start at 0 and follow the values, not the order of creation: "Below" was added
    // fourth but comes first with -5.
    for (std::int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(colors_->GetItemName(i), StringBase(byValue[i]));
        EXPECT_EQ(colors_->GetItemValue(i), values[i]);
        EXPECT_EQ(colors_->GetEnumName(values[i]), StringBase(byValue[i]));
    }
    // Given a name, GetEnumName answers the spelling the item was made with.
    EXPECT_EQ(colors_->GetEnumName(u"RED"), StringBase(u"Red"));
    EXPECT_TRUE(colors_->IsValidEnumName(u"x"));
    EXPECT_FALSE(colors_->IsValidEnumName(u"Blue"));
    EXPECT_TRUE(colors_->IsValidEnumValue(30));
    EXPECT_FALSE(colors_->IsValidEnumValue(1));
}

TEST_F(EnumerationTest, FailuresChangeNothing) {
    // The one item that the rows collide with: its name, its value 1, and its index 0, which makes
    // 1 the first index outside.
    colors_->CreateItem(u"Red", 1);
    struct Row {
        const char* what;
        std::function<void()> call;
        std::int32_t code;
    };
    const Row rows[] = {
        {"append a case-only twin", [&] { colors_->AppendItem(u"red"); }, Orvel::ERR_ENUMERATION},
        {"create a case-only twin", [&] { colors_->CreateItem(u"RED", 9); },
         Orvel::ERR_ENUMERATION},
        {"value used", [&] { colors_->CreateItem(u"Blue", 1); }, Orvel::ERR_RANGE},
        {"unknown value", [&] { colors_->GetEnumName(7); }, Orvel::ERR_ENUMERATION},
        {"unknown name", [&] { colors_->GetEnumName(StringBase(u"Blue")); },
         Orvel::ERR_ENUMERATION},
        {"unknown name's value", [&] { colors_->GetEnumValue(u"Blue"); }, Orvel::ERR_ENUMERATION},
        {"index -1", [&] { colors_->GetItemName(-1); }, Orvel::ERR_ENUMERATION},
        {"index count", [&] { colors_->GetItemValue(1); }, Orvel::ERR_ENUMERATION},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ThrownCode(row.call), row.code) << row.what;
    EXPECT_EQ(colors_->CountItems(), 1);

    // The largest value has no successor.
    colors_->CreateItem(u"Max", INT32_MAX);
    EXPECT_EQ(ThrownCode([&] { colors_->AppendItem(u"Beyond"); }), Orvel::ERR_RANGE);
    EXPECT_EQ(colors_->CountItems(), 2);
}

TEST_F(EnumerationTest, ChangesOfAProtectedModelThrow42) {
    store_->SetModelWriteProtection(true);
    const std::int32_t value = 3;
    EXPECT_EQ(ThrownCode([&] { colors_->AppendItem(u"a"); }), Orvel::ERR_WRITE_PROTECTED);
    EXPECT_EQ(ThrownCode([&] { colors_->CreateItem(u"a", 1); }), Orvel::ERR_WRITE_PROTECTED);
    EXPECT_EQ(ThrownCode([&] { colors_->AddItem(u"a", &value); }), Orvel::ERR_WRITE_PROTECTED);
    EXPECT_EQ(ThrownCode([&] { store_->CreateEnum(u"more"); }), Orvel::ERR_WRITE_PROTECTED);
    EXPECT_EQ(colors_->CountItems(), 0);
    // The same call that was refused now succeeds, so protection alone was the cause.
    store_->SetModelWriteProtection(false);
    colors_->AddItem(u"a", &value);
    EXPECT_EQ(colors_->CountItems(), 1);
}

TEST_F(EnumerationTest, ModelListAndCounting) {
    // An exact duplicate is refused while a case-only twin is allowed, the opposite of the rule
    // for items.
    EXPECT_EQ(ThrownCode([&] { store_->CreateEnum(u"colors"); }), Orvel::ERR_ENUMERATION);
    IEnumOv* upper = store_->CreateEnum(u"COLORS"); // a case-only pair: both found
    EXPECT_EQ(store_->GetEnum(u"colors"), colors_);
    EXPECT_EQ(store_->GetEnum(u"COLORS"), upper);
    EXPECT_EQ(colors_->GetModel(), store_.get());
    EXPECT_EQ(colors_->GetNamespace(), nullptr);

    void* object = nullptr;
    EXPECT_EQ(colors_->QueryInterface(Orvel::IID_IEnumOv, &object), ko::com::S_OK);
    EXPECT_EQ(object, colors_);
    EXPECT_EQ(colors_->QueryInterface(ko::com::IID_IUnknown, &object), ko::com::S_OK);
    EXPECT_EQ(colors_->QueryInterface(Orvel::IID_IModelOv, &object), ko::com::E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(colors_->QueryInterface(Orvel::IID_IEnumOv, nullptr), ko::com::E_POINTER);
    // The model's reference plus one for each of the two successful queries; the refused queries
    // added none. The two releases below return them.
    EXPECT_EQ(CountOf(*colors_), 3u);
    colors_->Release();
    colors_->Release();

    // An enumeration attribute keeps it alive after the model let it go.
    ToEntityOv* entity = store_->CreateEntity(u"E", 0);
    entity->AddAttribute(u"color", colors_);
    store_->DeleteEnum(u"colors");
    // The attribute raised the count to 2 and the model's removal brought it back to 1.
    EXPECT_EQ(CountOf(*colors_), 1u);
    colors_->AppendItem(u"Red");
    EXPECT_EQ(colors_->GetEnumValue(u"red"), 0);
    entity->DeleteAttribute(u"color"); // the last reference: destroyed (the sanitizer watches)
    // "COLORS" is left. The pointer in the fixture is dead from here on.
    EXPECT_EQ(store_->CountEnumItems(), 1);
}

TEST_F(EnumerationTest, SchemaAtCreationTellsABaseElement) {
    store_->SetSchema(u"ASAM23");
    // The schema is recorded when the enumeration is made. It is no base element while the model
    // still has that schema, and becomes one when the model's schema changes to another.
    auto* base = static_cast<Orvel::ToIEnumImpOv*>(store_->CreateEnum(u"base"));
    EXPECT_FALSE(base->IsBaseElement());
    store_->SetSchema(u"Application_Model");
    EXPECT_TRUE(base->IsBaseElement());
    EXPECT_TRUE(colors_->IsBaseElement());
    EXPECT_EQ(base->GetSchema(), StringBase(u"ASAM23"));
    EXPECT_EQ(ThrownCode([] { new Orvel::ToIEnumImpOv(nullptr, u"orphan", nullptr); }),
              Orvel::ERR_ENUMERATION);
}

// Made directly over a model known by its interface, and through the model's namespace form.
TEST_F(EnumerationTest, MadeOverTheModelInterfaceOrWithANamespace) {
    Orvel::IModelOv* model = store_.get();
    auto* direct = new Orvel::ToIEnumImpOv(model, u"direct", nullptr);
    EXPECT_EQ(direct->GetModel(), model);
    // An answer of 0 shows that the model took no reference to an enumeration made directly, so
    // the creator must release it.
    EXPECT_EQ(direct->Release(), 0u);
    // A namespace view is a model interface but no model base: it makes enumerations through
    // its model.
    Orvel::IModelNamespaceOv* view = store_->CreateNamespace(u"p", u"urn:p");
    EXPECT_EQ(ThrownCode([&] { new Orvel::ToIEnumImpOv(view, u"viewed", nullptr); }),
              Orvel::ERR_ENUMERATION);

    IEnumOv* tagged = store_->CreateEnum(u"tagged", view);
    EXPECT_EQ(tagged->GetNamespace(), view);
    EXPECT_EQ(store_->GetEnum(u"tagged"), tagged);
    // The namespace is not part of the key: the same name clashes even when the namespace differs.
    EXPECT_EQ(ThrownCode([&] { store_->CreateEnum(u"tagged", nullptr); }), Orvel::ERR_ENUMERATION);

    // A store copy takes namespaces and enumerations over in one call.
    StorePtr target = NewStore();
    store_->CopyModelImpElements(target.get());
    EXPECT_NE(target->GetNamespaceByUriNoThrow(u"urn:p"), nullptr);
    // The copy is tied to the target's own namespace object, found by its URI, not to the source's
    // view.
    EXPECT_EQ(target->GetEnum(u"tagged")->GetNamespace(), target->GetNamespaceByUri(u"urn:p"));
    // "colors" from the fixture and "tagged"; the one made directly is not in the list.
    EXPECT_EQ(target->CountEnumItems(), 2);
}

// Enumerations that outlive their model: every one it made is detached, listed or not.
TEST(Enumeration, OutlivesItsModel) {
    StorePtr store = NewStore();
    IEnumOv* listed = store->CreateEnum(u"listed");
    IEnumOv* removed = store->CreateEnum(u"removed");
    listed->AppendItem(u"One");
    // These references belong to the test and keep both objects alive when the model drops its
    // own.
    listed->AddRef();
    removed->AddRef();
    store->DeleteEnum(u"removed");
    store.reset();

    EXPECT_EQ(listed->GetModel(), nullptr);
    EXPECT_EQ(removed->GetModel(), nullptr);
    EXPECT_EQ(listed->GetNamespace(), nullptr);
    EXPECT_TRUE(listed->IsBaseElement());
    EXPECT_EQ(listed->GetEnumValue(u"one"), 0);
    EXPECT_EQ(listed->GetItemName(0), StringBase(u"One"));
    // Reading works without a model, but a change is refused just as in a protected one.
    EXPECT_EQ(ThrownCode([&] { listed->AppendItem(u"Two"); }), Orvel::ERR_WRITE_PROTECTED);
    EXPECT_EQ(ThrownCode([&] { removed->CreateItem(u"Two", 2); }), Orvel::ERR_WRITE_PROTECTED);
    EXPECT_EQ(listed->Release(), 0u);
    EXPECT_EQ(removed->Release(), 0u);
}

TEST(Enumeration, LookupsNeedNoMemoryAndCreationWithoutMemoryThrows81) {
    StorePtr store = NewStore();
    IEnumOv* colors = store->CreateEnum(u"colors");
    colors->AppendItem(u"Red");
    // Built before memory is cut off, so that making the arguments can't be what fails.
    const StringBase item(u"RED");
    const StringBase name(u"colors");
    {
        ko::xel::osdep::ScopedAllocationFailure failure(1, UINT32_MAX);
        EXPECT_EQ(colors->GetEnumValue(item), 0);
        EXPECT_TRUE(colors->IsValidEnumName(item));
        EXPECT_TRUE(colors->IsValidEnumValue(0));
        EXPECT_EQ(store->GetEnum(name), colors);
    }
    const StringBase other(u"other");
    // Moves the first failing allocation along, so that creation is interrupted at different
    // steps. Allocations go on failing after that, which is why the second call in the block must
    // fail too.
    for (std::uint32_t n : {1u, 2u, 3u}) {
        ko::xel::osdep::ScopedAllocationFailure failure(n, UINT32_MAX);
        EXPECT_EQ(ThrownCode([&] { store->CreateEnum(other); }), Orvel::ERR_NO_MEMORY) << n;
        EXPECT_EQ(ThrownCode([&] { colors->AppendItem(other); }), Orvel::ERR_NO_MEMORY) << n;
    }
    // No half-made enumeration or item may stay behind, and the creation below works once memory
    // is back.
    EXPECT_EQ(store->CountEnumItems(), 1);
    EXPECT_EQ(colors->CountItems(), 1);
    EXPECT_NE(store->CreateEnum(other), nullptr);
}

} // namespace
