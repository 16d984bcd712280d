// The attribute and entity interfaces over a store: cardinalities, defaults, write protection,
// creating value, enumeration, reference and derived attributes with their copies into the
// sub-entities, inverse pairs, qualifiers and counting.
#include "model/IAttributeOv.h"
#include "model/IEntityOv.h"
#include "model/ToAttributeOv.h"
#include "model/ToEntityOv.h"
#include "model/ToStructureOv.h"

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
using Orvel::IAttributeOv;
using Orvel::IEntityOv;
using Orvel::ToGenValsOv;
using RefType = IAttributeOv::cRefTypeOv;

// A base element "aotest" of the schema "base" with an attribute "name", and below it the
// application entity "Test" of the store's current schema "app".
class InterfaceTest : public ::testing::Test {
protected:
    // The order matters: an entity belongs to the schema current when it is created, and a
    // sub-entity starts with copies of the attributes its super-entity has at that moment. So
    // "Test" begins with its own "name" and "parent". The REFTYPE value 1 given to "parent" is
    // what a derived reference later reports as REF_FOLLOWED.
    InterfaceTest() {
        store_->SetSchema(u"base");
        base_ = store_->CreateEntity(u"aotest", 1);
        base_->AddAttribute(u"name", Orvel::TYP_STRING);
        base_->AddAttribute(u"parent", base_);
        base_->AttachAttrSpecifier(u"parent", u"REFTYPE", 1);
        store_->SetSchema(u"app");
        test_ = store_->CreateSubEntity(u"Test", base_, 0);
    }

    // Goes through the index, which counts from 1 and is 0 for an unknown name. It yields the
    // attribute object held by this very entity, so a copy in a sub-entity can be told from the
    // one above it.
    ToAttributeOv* Own(ToEntityOv* entity, const char16_t* name) {
        return entity->GetAttributInfo(entity->GetAttributeIndex(name));
    }
    // The new entity goes into the current schema, "app" once the constructor has run. Attributes
    // added to the super-entity beforehand come along as copies, so the tests choose with care
    // what they create before this call.
    ToEntityOv* Sub(const char16_t* name, ToEntityOv* super) {
        return store_->CreateSubEntity(name, super, 0);
    }

    // Initialised before the constructor body runs, which already needs it. The two entity
    // pointers below refer to objects of this store and are not freed by the tests.
    StorePtr store_ = NewStore();
    ToEntityOv* base_ = nullptr;
    ToEntityOv* test_ = nullptr;
    // Hands out the same object as test_, typed as the interface. Tests make a change through this
    // pointer and then check its effect on the concrete class through test_.
    IEntityOv* iTest() { return test_; }
};

// Runs each range through the interface and checks both views of it: the 32-bit sizes in the store
// and the 64-bit cardinality read back. An upper bound of -1 means unbounded and is stored as 0,
// so 5..-1 becomes the sizes 5 and 0 and comes back as 5..-1.
TEST_F(InterfaceTest, CardinalityMapsToSizesAndOptional) {
    struct Case {
        std::int64_t min, max;
        cErrCodeOv result;
        // The defaults let a refused row name just its range and its error; the loop does not read
        // these fields for such a row.
        std::int32_t lower = 0, upper = 0;
        cAggregateDimOv aggregate = AGGR_VALUE;
        std::int32_t optional = 0;
    };
    // An upper bound of 1 gives a single value, and a larger or unbounded one gives a sequence.
    // Refused are 0..0, an upper bound below the lower one, a negative lower bound, an upper bound
    // below -1 and bounds that do not fit 32 bits.
    const Case cases[] = {
        {0, 1, Orvel::ERR_OK, 0, 1, AGGR_VALUE, 1},
        {1, 1, Orvel::ERR_OK, 1, 1, AGGR_VALUE, 0},
        {1, -1, Orvel::ERR_OK, 1, 0, AGGR_SEQUENCE, 0},
        {5, -1, Orvel::ERR_OK, 5, 0, AGGR_SEQUENCE, 0},
        {2, 7, Orvel::ERR_OK, 2, 7, AGGR_SEQUENCE, 0},
        {0, INT32_MAX, Orvel::ERR_OK, 0, INT32_MAX, AGGR_SEQUENCE, 0},
        {0, 0, Orvel::ERR_RANGE},
        {2, 1, Orvel::ERR_RANGE},
        {-1, 1, Orvel::ERR_RANGE},
        {-1, -1, Orvel::ERR_RANGE},
        {1, -2, Orvel::ERR_RANGE},
        {1, (std::int64_t{1} << 32) + 1, Orvel::ERR_RANGE}, // would truncate to 1
        {std::int64_t{INT32_MAX} + 1, -1, Orvel::ERR_RANGE},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
        // The counter moves on for refused rows too, giving a0, a1, a2 and so on. A repeated name
        // would fail with ERR_NAME_EXISTS and hide the result under test.
        const StringBase name = StringBase(u"a") + StringBase(std::to_string(n++).c_str());
        IAttributeOv* made = nullptr;
        EXPECT_EQ(ThrownCode(
                      [&] { made = iTest()->CreateAttribute(name, Orvel::TYP_I32, c.min, c.max); }),
                  c.result);
        if (c.result != Orvel::ERR_OK) {
            // Index 0 means not found: a refused range must leave no half-made attribute behind.
            EXPECT_EQ(test_->GetAttributeIndex(name), 0);
            continue;
        }
        ToAttributeOv* a = Own(test_, name.CStr());
        ASSERT_EQ(made, a);
        std::int32_t lower = 0, upper = 0;
        a->GetSize(&lower, &upper);
        EXPECT_EQ(lower, c.lower);
        EXPECT_EQ(upper, c.upper);
        EXPECT_EQ(a->GetAggrType(), c.aggregate);
        // The stored flag is narrower than IsOptional below. For 0..INT32_MAX the flag is 0, yet
        // IsOptional answers true because it follows the lower bound alone.
        EXPECT_EQ(a->GetAttrBez(ATTR_OPTIONAL), c.optional);
        std::int64_t min = 0, max = 0;
        made->GetCardinality(min, max);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
        EXPECT_EQ(made->IsOptional(), c.min == 0);
        EXPECT_EQ(made->IsScalar(), c.max == 1);
    }
}

TEST_F(InterfaceTest, ValueTypesWithoutValuesAndBaseElementsAreRefused) {
    // The range 1..1 is valid, so the type is the one thing that can be refused here.
    for (Orvel::cValTypOv type : {Orvel::TYP_NONE, Orvel::TYP_REF, Orvel::TYP_BLOB})
        EXPECT_EQ(ThrownCode([&] { iTest()->CreateAttribute(u"x", type, 1, 1); }),
                  Orvel::ERR_TYPE_MISMATCH);
    // The fixture itself adds attributes to this entity through the concrete class. The refusal
    // for base elements is a rule of the interface call.
    IEntityOv* base = base_;
    EXPECT_EQ(ThrownCode([&] { base->CreateAttribute(u"x", Orvel::TYP_I32, 1, 1); }),
              Orvel::ERR_ENTITY_NOT_ALLOWED);
    // "Test" already holds "name" as a copy from its super-entity, and an inherited name blocks a
    // new attribute just as an own one does.
    EXPECT_EQ(ThrownCode([&] { iTest()->CreateAttribute(u"name", Orvel::TYP_I32, 1, 1); }),
              Orvel::ERR_NAME_EXISTS);
    // The bare null pointer selects the enumeration overload, hence the enumeration error.
    EXPECT_EQ(ThrownCode([&] { iTest()->CreateAttribute(u"e", nullptr, 1, 1); }),
              Orvel::ERR_ENUMERATION);
}

TEST_F(InterfaceTest, DefaultValues) {
    Orvel::IEnumOv* colours = store_->CreateEnum(u"colours");
    colours->AppendItem(u"Red");
    ToGenValsOv red;
    red.SetValue(StringBase(u"red"));
    ToGenValsOv blue;
    blue.SetValue(StringBase(u"blue"));
    ToGenValsOv seven;
    seven.SetValue(std::int32_t{7});
    // A value list with a type but no elements, used at the end to show that it counts as having
    // no defaults.
    const ToGenValsOv none(Orvel::TYP_I32, 0, nullptr);

    IAttributeOv* colour = iTest()->CreateAttributeWithValue(u"colour", colours, 1, 1, &red);
    ASSERT_TRUE(colour->HasDefaultValues());
    // The default was given as "red" and the item is "Red". Matching ignores case, and what is
    // kept is the spelling of the enumeration.
    EXPECT_EQ(colour->GetDefaultValues().GetString(0), StringBase(u"Red"));

    struct Case {
        const char* what;
        std::function<void()> call;
        cErrCodeOv result;
    };
    // Each call breaks one rule: defaults need a lower bound above 0 in this single-value case,
    // enumeration defaults must be strings naming an existing item, and other defaults must suit
    // the value type.
    const Case cases[] = {
        {"defaults on 0..1",
         [&] { iTest()->CreateAttributeWithValue(u"o", Orvel::TYP_I32, 0, 1, &seven); },
         Orvel::ERR_AGGREGATE},
        {"enumeration defaults not strings",
         [&] { iTest()->CreateAttributeWithValue(u"c2", colours, 1, 1, &seven); },
         Orvel::ERR_TYPE_MISMATCH},
        {"unknown item", [&] { iTest()->CreateAttributeWithValue(u"c3", colours, 1, 1, &blue); },
         Orvel::ERR_ENUMERATION},
        {"strings on a long",
         [&] { iTest()->CreateAttributeWithValue(u"l", Orvel::TYP_I32, 1, 1, &red); },
         Orvel::ERR_TYPE_NOT_ALLOWED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ThrownCode(c.call), c.result);
    }
    // A failure after the attribute was added leaves it in place, without defaults.
    ASSERT_NE(Own(test_, u"l"), nullptr);
    EXPECT_FALSE(Own(test_, u"l")->HasDefaultValues());
    // Asking for defaults that are absent throws instead of giving an empty list, so callers have
    // to ask HasDefaultValues first.
    EXPECT_EQ(ThrownCode([&] { Own(test_, u"l")->GetDefaultValues(); }), Orvel::ERR_NOT_SET);

    IAttributeOv* plain = iTest()->CreateAttributeWithValue(u"p", Orvel::TYP_I32, 1, 1, &seven);
    EXPECT_EQ(*static_cast<const std::int32_t*>(plain->GetDefaultValues().GetData()), 7);
    IAttributeOv* empty = iTest()->CreateAttributeWithValue(u"q", Orvel::TYP_I32, 1, 1, &none);
    EXPECT_FALSE(empty->HasDefaultValues());
}

// The protection check has to run before any argument is looked at. Each call would otherwise fail
// with another code or succeed, so an error other than ERR_WRITE_PROTECTED reveals a check made
// too early.
TEST_F(InterfaceTest, WriteProtectionComesFirstOnEveryChange) {
    Orvel::IEnumOv* colours = store_->CreateEnum(u"colours");
    ToAttributeOv* name = Own(test_, u"name");
    ToAttributeOv* parent = Own(test_, u"parent");
    // Everything the calls need, the enumeration included, is made before this line, since the
    // store refuses changes afterwards.
    store_->SetModelWriteProtection(true);
    IEntityOv* e = test_;
    IAttributeOv* a = name;
    const ToGenValsOv* none = nullptr;
    // Arguments that would fail otherwise: null pointers, unknown names, bad ranges.
    const std::vector<std::function<void()>> changes = {
        [&] { e->CreateAttribute(u"x", u"unknown"); },
        [&] { e->CreateAttribute(u"x", static_cast<IAttributeOv*>(nullptr)); },
        [&] { e->CreateAttribute(u"x", u"unknown", static_cast<IEntityOv*>(nullptr)); },
        [&] { e->CreateAttribute(u"x", u"unknown", StringBase(u"unknown")); },
        [&] { e->CreateAttribute(u"x", u"unknown", 0, 0, RefType::REF_FOLLOWED); },
        [&] {
            e->CreateAttribute(u"x", static_cast<IEntityOv*>(nullptr), 0, 0, RefType::REF_FOLLOWED);
        },
        [&] { e->CreateAttribute(u"x", static_cast<Orvel::IEnumOv*>(nullptr), 0, 0); },
        [&] { e->CreateAttribute(u"x", Orvel::TYP_NONE, 0, 0); },
        [&] { e->CreateAttributeWithValue(u"x", u"unknown", none); },
        [&] { e->CreateAttributeWithValue(u"x", static_cast<IAttributeOv*>(nullptr), none); },
        [&] { e->CreateAttributeWithValue(u"x", colours, 0, 0, none); },
        [&] { e->CreateAttributeWithValue(u"x", Orvel::TYP_NONE, 0, 0, none); },
        [&] { e->RemoveAttribute(u"unknown"); },
        [&] { e->SetQualifier(u"unknown", u"true"); },
        [&] { a->SetInverseReference(nullptr); },
        [&] { a->SetInverseReference(u"unknown", u"unknown"); },
        [&] { a->SetQualifier(u"unknown", u"x"); },
        [&] { a->MarkAsBulk(); },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // The trace shows the position in the list above, counted from 0.
        SCOPED_TRACE(i);
        EXPECT_EQ(ThrownCode(changes[i]), Orvel::ERR_WRITE_PROTECTED);
    }
    // MarkAsBulk takes no argument that could be wrong, so its flag shows whether a refused call
    // still had an effect.
    EXPECT_EQ(name->GetBulk(), 0);
    EXPECT_EQ(parent->GetAttrBez(ATTR_INVERSE), 0);
    // Reading goes on.
    EXPECT_EQ(e->GetAttribute(u"name"), a);
    // The error is the one for an unsupported qualifier, not the one for protection: reading does
    // not pass through the protection check.
    EXPECT_EQ(ThrownCode([&] { a->GetQualifier(u"x"); }), Orvel::ERR_NOT_SUPPORTED);
}

TEST_F(InterfaceTest, ReadingItemsSubEntitiesAndQualifiers) {
    IEntityOv* e = test_;
    EXPECT_EQ(e->CountAttributeItems(), 2);
    // Items of the interface count from 0, while the indexes of the concrete class count from 1.
    // With two attributes the valid items are 0 and 1, which makes 2 the first bad value below.
    EXPECT_EQ(e->GetAttributeItem(0), Own(test_, u"name"));
    for (std::int32_t bad : {-1, 2, INT32_MAX, INT32_MIN})
        EXPECT_EQ(ThrownCode([&] { e->GetAttributeItem(bad); }), Orvel::ERR_ATTR_NOT_FOUND) << bad;
    IEntityOv* base = base_;
    EXPECT_EQ(base->CountSubEntities(), 1);
    EXPECT_EQ(base->GetSubEntity(0), e);
    for (std::int32_t bad : {-1, 1, INT32_MAX})
        EXPECT_EQ(ThrownCode([&] { base->GetSubEntity(bad); }), Orvel::ERR_ENTITY) << bad;
    EXPECT_EQ(e->GetSuperEntity(), base);
    // The top of a chain answers null for its super-entity but itself as its base entity, because
    // "aotest" lies in the base schema.
    EXPECT_EQ(base->GetSuperEntity(), nullptr);
    EXPECT_EQ(e->GetBaseEntity(), base);
    EXPECT_EQ(base->GetBaseEntity(), base);
    EXPECT_EQ(e->GetModel(), static_cast<Orvel::IModelOv*>(store_.get()));

    // A special key that answers the entity's name. The key "abstract" mirrors a stored flag as
    // the text "true" or "false".
    EXPECT_EQ(e->GetQualifier(u"<oldname/>"), StringBase(u"Test"));
    EXPECT_EQ(e->GetQualifier(u"abstract"), StringBase(u"false"));
    e->SetQualifier(u"abstract", u"true");
    EXPECT_EQ(test_->GetAbstract(), 1);
    EXPECT_EQ(e->GetQualifier(u"abstract"), StringBase(u"true"));
    // Both the key and its values are case-sensitive, unlike the names of enumeration items:
    // "Abstract" and "TRUE" are refused with the same error.
    EXPECT_EQ(ThrownCode([&] { e->GetQualifier(u"Abstract"); }), Orvel::ERR_NO_DATA);
    EXPECT_EQ(ThrownCode([&] { e->SetQualifier(u"abstract", u"TRUE"); }), Orvel::ERR_NO_DATA);
    e->SetQualifier(u"abstract", u"false");
    EXPECT_EQ(test_->GetAbstract(), 0);

    e->RemoveAttribute(u"name");
    // After the removal the lookup without exceptions answers null, while the other lookups and a
    // second removal throw.
    EXPECT_EQ(e->GetAttributeNoThrow(u"name"), nullptr);
    EXPECT_EQ(ThrownCode([&] { e->RemoveAttribute(u"name"); }), Orvel::ERR_ATTR_NOT_FOUND);
    EXPECT_EQ(ThrownCode([&] { e->GetAttribute(u"name"); }), Orvel::ERR_ATTR_NOT_FOUND);
    EXPECT_EQ(ThrownCode([&] { e->GetAttributeByBaseName(u"name"); }), Orvel::ERR_ATTR_NOT_FOUND);
}

TEST_F(InterfaceTest, CountingAndQueryInterface) {
    IAttributeOv* a = Own(test_, u"name");
    IEntityOv* e = test_;
    // Starts as a non-null pointer so that the check after the failed query proves that the output
    // is cleared.
    void* object = a;
    EXPECT_EQ(a->QueryInterface(Orvel::IID_IEntityOv, &object), ko::com::E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // An attribute answers this id with its own address. The count goes from 1 to 2 here and back
    // to 1 at the Release below, which also shows that the failed query before it added nothing.
    EXPECT_EQ(a->QueryInterface(Orvel::IID_IModelOv, &object), ko::com::S_OK);
    EXPECT_EQ(object, static_cast<void*>(a));
    EXPECT_EQ(a->Release(), 1u);
    EXPECT_EQ(e->QueryInterface(ko::com::IID_IUnknown, &object), ko::com::S_OK);
    EXPECT_EQ(object, static_cast<void*>(e));
    // A null output pointer is refused without counting. The entity stands at 2 from the query
    // before, so its two releases give 1 and then 0.
    EXPECT_EQ(e->QueryInterface(Orvel::IID_IEntityOv, nullptr), ko::com::E_POINTER);
    EXPECT_EQ(a->QueryInterface(Orvel::IID_IAttributeOv, nullptr), ko::com::E_POINTER);
    EXPECT_EQ(e->Release(), 1u);
    EXPECT_EQ(e->Release(), 0u);
    EXPECT_EQ(a->Release(), 0u);
    // Counting destroys nothing.
    EXPECT_EQ(a->GetBaseName(), StringBase(u"name"));
    EXPECT_EQ(e->CountAttributeItems(), 2);
}

TEST_F(InterfaceTest, NewAttributesReachEverySubEntityOnce) {
    ToEntityOv* child = Sub(u"Child", test_);
    ToEntityOv* grandChild = Sub(u"GrandChild", child);
    ToEntityOv* other = Sub(u"Other", test_);
    // A diamond: Bottom below both Child and Other.
    ToEntityOv* bottom = Sub(u"Bottom", child);
    // Sub has linked "Bottom" to "Child" alone. The second parent needs both directions set by
    // hand, one for the walk down and one for the walk up.
    other->AddSubtype(bottom);
    bottom->AddSupertype(other);

    // "Bottom" is reached twice, through "Child" and through "Other". The second arrival must be
    // recognised, or it would fail because the name exists there by then.
    iTest()->CreateAttribute(u"weight", Orvel::TYP_F64, 1, 1);
    for (ToEntityOv* sub : {child, grandChild, other, bottom}) {
        SCOPED_TRACE(testing::Message() << static_cast<char>(sub->GetEntityName().CStr()[0]));
        // With indexes from 1 the count is also the index of the last attribute, so this checks
        // that the copy was appended at the end.
        ASSERT_EQ(sub->GetAttributeName(sub->CountAttributes()), StringBase(u"weight"));
        // The flag tells the origins apart: 0 on the entity where the attribute was created, 1 on
        // the copies below it, and 2 on an attribute derived from a base attribute.
        EXPECT_EQ(Own(sub, u"weight")->GetAttrBez(ATTR_INHERITED), 1);
    }
    EXPECT_EQ(Own(test_, u"weight")->GetAttrBez(ATTR_INHERITED), 0);

    // A cycle back to the entity ends the copying instead of failing with 51.
    grandChild->AddSubtype(test_);
    EXPECT_NO_THROW(iTest()->CreateAttribute(u"height", Orvel::TYP_F64, 1, 1));
    EXPECT_NE(Own(grandChild, u"height"), nullptr);
    // A sub-entity that has the name already stops with 51 and keeps what was made.
    grandChild->RemoveSubtype(test_);
    // "Child" gets its own "depth" first. Creating "depth" on "Test" then succeeds there and fails
    // when the copying arrives at "Child", without undoing the first step.
    child->AddAttribute(u"depth", Orvel::TYP_I32);
    EXPECT_EQ(ThrownCode([&] { iTest()->CreateAttribute(u"depth", Orvel::TYP_F64, 1, 1); }),
              Orvel::ERR_NAME_EXISTS);
    EXPECT_NE(Own(test_, u"depth"), nullptr);
}

TEST_F(InterfaceTest, ReferenceAttributes) {
    store_->CreateEntity(u"Unit", 0);
    IAttributeOv* unit = iTest()->CreateAttribute(u"unit", u"Unit", 0, 1, RefType::REF_FOLLOWED);
    // Set to the opposite of the expected kind, so the check fails if GetReference leaves the
    // output untouched.
    RefType kind = RefType::REF_NOT_FOLLOWED;
    EXPECT_EQ(unit->GetReference(kind), store_->GetEntityByName(u"Unit"));
    EXPECT_EQ(kind, RefType::REF_FOLLOWED);
    EXPECT_EQ(Own(test_, u"unit")->GetAttrBez(ATTR_OPTIONAL), 1);
    // A reference without a partner answers null, whereas an attribute that is no reference
    // throws, as "name" does further down.
    EXPECT_EQ(unit->GetInverseReference(), nullptr);

    IAttributeOv* units = iTest()->CreateAttribute(
        u"units", static_cast<IEntityOv*>(store_->GetEntityByName(u"Unit")), 0, -1,
        RefType::REF_NOT_FOLLOWED);
    EXPECT_EQ(units->GetReference(kind), store_->GetEntityByName(u"Unit"));
    EXPECT_EQ(kind, RefType::REF_NOT_FOLLOWED);
    EXPECT_EQ(
        ThrownCode([&] { iTest()->CreateAttribute(u"x", u"None", 1, 1, RefType::REF_FOLLOWED); }),
        Orvel::ERR_ENTITY);
    EXPECT_EQ(ThrownCode([&] {
                  iTest()->CreateAttribute(u"x", static_cast<IEntityOv*>(nullptr), 1, 1,
                                           RefType::REF_FOLLOWED);
              }),
              Orvel::ERR_ENTITY);
    IAttributeOv* name = Own(test_, u"name");
    EXPECT_EQ(ThrownCode([&] { name->GetReference(kind); }), Orvel::ERR_TYPE_NOT_ALLOWED);
    EXPECT_EQ(ThrownCode([&] { name->GetInverseReference(); }), Orvel::ERR_TYPE_NOT_ALLOWED);
    // The cast selects the reference overload with no target entity. Such an attribute can exist,
    // but asking for its target throws.
    test_->AddAttribute(u"any", static_cast<ToEntityOv*>(nullptr));
    EXPECT_EQ(ThrownCode([&] { Own(test_, u"any")->GetReference(kind); }), Orvel::ERR_ENTITY);
}

TEST_F(InterfaceTest, InversePairsReachTheSubEntities) {
    ToEntityOv* unit = store_->CreateEntity(u"Unit", 0);
    IEntityOv* iUnit = unit;
    IAttributeOv* measures =
        iUnit->CreateAttribute(u"measures", u"Test", 0, -1, RefType::REF_NOT_FOLLOWED);
    // Created before the sub-entities, so each of them starts with its own copy of "unit" for the
    // inverse name to reach.
    IAttributeOv* unitRef = iTest()->CreateAttribute(u"unit", u"Unit", 0, 1, RefType::REF_FOLLOWED);
    ToEntityOv* child = Sub(u"Child", test_);
    ToEntityOv* grandChild = Sub(u"GrandChild", child);
    // A diamond below, and a cycle back up.
    ToEntityOv* other = Sub(u"Other", test_);
    other->AddSubtype(grandChild);
    grandChild->AddSupertype(other);
    grandChild->AddSubtype(test_);

    // One call sets both sides: "unit" on "Test" and on the entities below it names "measures",
    // and "measures" on "Unit" names "unit". The diamond and the cycle must not keep the walk from
    // ending.
    unitRef->SetInverseReference(measures);
    for (ToEntityOv* e : {test_, child, grandChild, other}) {
        SCOPED_TRACE(testing::Message() << static_cast<char>(e->GetEntityName().CStr()[0]));
        EXPECT_EQ(Own(e, u"unit")->GetAttrBez(ATTR_INVERSE), 1);
        EXPECT_EQ(Own(e, u"unit")->GetInverseName(), StringBase(u"measures"));
    }
    EXPECT_EQ(Own(unit, u"measures")->GetInverseName(), StringBase(u"unit"));
    EXPECT_EQ(Own(unit, u"measures")->GetAttrBez(ATTR_INVERSE), 1);
    EXPECT_EQ(unitRef->GetInverseReference(), measures);
    EXPECT_EQ(measures->GetInverseReference(), unitRef);

    // By names, and foreign pointers.
    IAttributeOv* name = Own(test_, u"name");
    // The entity name is looked up first and the attribute name in it second, so each call fails
    // at its own step.
    EXPECT_EQ(ThrownCode([&] { name->SetInverseReference(u"None", u"measures"); }),
              Orvel::ERR_ENTITY);
    EXPECT_EQ(ThrownCode([&] { name->SetInverseReference(u"Unit", u"none"); }),
              Orvel::ERR_ATTR_NOT_FOUND);
    EXPECT_EQ(ThrownCode([&] { name->SetInverseReference(nullptr); }), Orvel::ERR_ATTR_NOT_FOUND);
    TestModel model;
    // The pointer leads to a model, not an attribute, and must be answered like a null pointer,
    // with ERR_ATTR_NOT_FOUND.
    IAttributeOv* notAnAttribute =
        reinterpret_cast<IAttributeOv*>(static_cast<Orvel::IModelOv*>(&model));
    EXPECT_EQ(ThrownCode([&] { name->SetInverseReference(notAnAttribute); }),
              Orvel::ERR_ATTR_NOT_FOUND);
    EXPECT_EQ(name->GetBaseName(), StringBase(u"name"));
    EXPECT_EQ(Own(test_, u"name")->GetAttrBez(ATTR_INVERSE), 0);
}

TEST_F(InterfaceTest, DerivedAttributes) {
    IAttributeOv* baseName = Own(base_, u"name");
    ToEntityOv* plain = store_->CreateEntity(u"Plain", 0);
    ToEntityOv* plainSub = Sub(u"PlainSub", plain);
    plain->AddAttribute(u"size", Orvel::TYP_I32);
    ToEntityOv* child = Sub(u"Child", test_);
    IEntityOv* iChild = child;
    // The inherited copies have to go from both levels: one on "Test" would block the new
    // attribute itself, and one on "Child" would stop its copy.
    test_->DeleteAttribute(u"name");
    child->DeleteAttribute(u"name");

    IAttributeOv* derived = iTest()->CreateAttribute(u"Name", baseName);
    // Created as "Name" but found as "name", the spelling of the base attribute.
    ToAttributeOv* copy = Own(test_, u"name");
    ASSERT_EQ(derived, copy);
    EXPECT_EQ(copy->GetAttrBez(ATTR_INHERITED), 2);
    EXPECT_EQ(derived->GetBaseAttribute(), baseName);
    EXPECT_EQ(Own(child, u"name")->GetAttrBez(ATTR_INHERITED), 1);
    EXPECT_EQ(Own(child, u"name")->GetBaseAttribute(), nullptr); // INHERITED 1

    struct Case {
        const char* what;
        std::function<void()> call;
        cErrCodeOv result;
    };
    // The base attribute must belong to the direct super-entity. "Child" is refused because
    // "aotest" is two levels up, and "PlainSub" because its super-entity "Plain" is no base
    // element.
    const Case cases[] = {
        {"null base", [&] { iTest()->CreateAttribute(u"n", static_cast<IAttributeOv*>(nullptr)); },
         Orvel::ERR_ATTR_NOT_FOUND},
        {"name exists", [&] { iTest()->CreateAttribute(u"name", baseName); },
         Orvel::ERR_NAME_EXISTS},
        {"base of another entity", [&] { iTest()->CreateAttribute(u"n", Own(plain, u"size")); },
         Orvel::ERR_ENTITY},
        {"super-entity is not the base", [&] { iChild->CreateAttribute(u"n", baseName); },
         Orvel::ERR_SUPERTYPE_LIST},
        {"super-entity is not the base, by name", [&] { iChild->CreateAttribute(u"n", u"name"); },
         Orvel::ERR_SUPERTYPE_LIST},
        {"no base in the chain",
         [&] { static_cast<IEntityOv*>(plainSub)->CreateAttribute(u"n", Own(plain, u"size")); },
         Orvel::ERR_SUPERTYPE_LIST},
        {"unknown base name", [&] { iTest()->CreateAttribute(u"n", u"none"); },
         Orvel::ERR_ATTR_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ThrownCode(c.call), c.result);
    }

    // A derived reference keeps the base's cardinality and reference kind.
    test_->DeleteAttribute(u"parent");
    child->DeleteAttribute(u"parent");
    // The base attribute is given by name and the target separately. The reference therefore
    // points at "Test", although the base attribute points at "aotest".
    IAttributeOv* parent = iTest()->CreateAttribute(u"Parent", u"parent", iTest());
    ToAttributeOv* parentCopy = Own(test_, u"parent");
    ASSERT_EQ(parent, parentCopy);
    RefType kind = RefType::REF_NOT_FOLLOWED;
    EXPECT_EQ(parent->GetReference(kind), iTest());
    EXPECT_EQ(kind, RefType::REF_FOLLOWED);
    EXPECT_EQ(parentCopy->GetAttrBez(ATTR_INHERITED), 2);
    EXPECT_EQ(parent->GetBaseAttribute(), Own(base_, u"parent"));
    EXPECT_NE(Own(child, u"parent"), nullptr);
    // The target "None" is unknown as well, yet the taken name is reported: names are checked
    // before the target. With "parent" deleted, the next call gets as far as the target.
    EXPECT_EQ(ThrownCode([&] { iTest()->CreateAttribute(u"Parent", u"parent", u"None"); }),
              Orvel::ERR_NAME_EXISTS);
    test_->DeleteAttribute(u"parent");
    EXPECT_EQ(ThrownCode([&] { iTest()->CreateAttribute(u"x", u"parent", u"None"); }),
              Orvel::ERR_ENTITY);
    EXPECT_EQ(ThrownCode([&] {
                  iTest()->CreateAttribute(u"x", u"parent", static_cast<IEntityOv*>(nullptr));
              }),
              Orvel::ERR_ENTITY);
    EXPECT_EQ(ThrownCode([&] { iTest()->CreateAttribute(u"x", u"none", u"Test"); }),
              Orvel::ERR_ATTR_NOT_FOUND);
}

// The search for the base entity walks up the super-entities. It must answer null both when the
// chain ends outside the base schema and when it runs in a circle.
TEST_F(InterfaceTest, BaseEntityOfAChainWithoutBaseOrWithACycle) {
    ToEntityOv* a = store_->CreateEntity(u"A", 0);
    ToEntityOv* b = Sub(u"B", a);
    IEntityOv* iB = b;
    EXPECT_EQ(iB->GetBaseEntity(), nullptr);
    a->AddSupertype(b); // a cycle of schema-"app" entities
    EXPECT_EQ(iB->GetBaseEntity(), nullptr);
    // A derived attribute whose chain lost its base answers no base attribute.
    b->AddAttribute(u"x", Orvel::TYP_I32);
    // "x" is the first attribute of "B", hence index 1. The value 2 is set by hand to mark it as
    // derived although no base attribute exists above it.
    b->SetAttrBez(1, ATTR_INHERITED, 2);
    EXPECT_EQ(b->GetAttributInfo(1)->GetBaseAttribute(), nullptr);
}

} // namespace
