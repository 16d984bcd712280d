/*
 * Exercises model entities through the store that creates them: their attribute lists, attribute
 * specifiers, supertype and subtype links, and namespace. A test starts from a new store with
 * three empty entities and reaches attributes by name or by number; numbers start at 1 and shift
 * when an attribute before them is deleted or inserted. Refused calls are checked by their error
 * code and often by reading the old state back. Further tests copy attributes within a store and
 * into a second one, and use reference counts to see who holds enumerations and namespaces. Link
 * tests cover list growth, failed allocation, diamonds and cycles.
 */
#include "model/ToAttributeOv.h"
#include "model/ToEntityOv.h"
#include "model/ToStructureOv.h"

#include "foundation/osdep/TaskAllocator.h"
#include "tests/model/ModelFakes.h"
#include "tests/model/StoreTestSupport.h"
#include "values/ToGenValsOv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using ko::xel::StringBase;
using mivosr_test::NewStore;
using mivosr_test::StorePtr;
using Orvel::cErrCodeOv;

// The store creates and owns the entities, so the fixture keeps plain pointers and deletes
// nothing. A test that calls DeleteEntity must not use that pointer afterwards.
class EntityTest : public ::testing::Test {
protected:
    ToEntityOv* Entity(const char16_t* name) { return store_->CreateEntity(name, 0); }

    // Must stay the first data member: members are initialised in declaration order, and the three
    // entities below are made through Entity(), which already uses the store.
    StorePtr store_ = NewStore();
    ToEntityOv* entity_ = Entity(u"Entity");
    ToEntityOv* target_ = Entity(u"Target");
    ToEntityOv* other_ = Entity(u"Other");
};

TEST_F(EntityTest, NewMembersAndAttributeDefaults) {
    EXPECT_EQ(entity_->GetEntityName(), StringBase(u"Entity"));
    EXPECT_EQ(entity_->GetInstanceAttributeFacility(), 1);
    EXPECT_EQ(entity_->GetSupertype(), nullptr);
    EXPECT_EQ(entity_->GetNamespace(), nullptr);
    // An ASSERT, because the pointer fetched next is dereferenced and would be null if the
    // attribute had not been added.
    ASSERT_EQ(entity_->AddAttribute(u"plain", Orvel::TYP_I32), Orvel::ERR_OK);
    const ToAttributeOv* a = entity_->GetAttributInfo(1);
    // Both start at 0, so reading 1 and 1 afterwards proves that GetSize wrote them.
    std::int32_t lower = 0;
    std::int32_t upper = 0;
    a->GetSize(&lower, &upper);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 1);
    EXPECT_EQ(a->GetAggrType(), AGGR_VALUE);
    EXPECT_EQ(a->CountSelectTypes(), 0);
    EXPECT_EQ(a->GetMyParentEntity(), entity_);
    // The default of 2 is what GetReferenceType makes of a REFTYPE specifier of 0; the loop below
    // shows that the raw specifier is still 0.
    EXPECT_EQ(a->GetReferenceType(), 2);
    for (std::int32_t i = 0; i < ToAttributeOv::ANZBEZ; ++i)
        EXPECT_EQ(a->GetAttrBez(i), 0) << i;
    // Indexes outside the specifiers read 0 rather than the memory beside them.
    entity_->SetAttrBez(1, ATTR_REFTYPE, 7);
    EXPECT_EQ(a->GetAttrBez(ToAttributeOv::ANZBEZ), 0);
    EXPECT_EQ(a->GetAttrBez(-1), 0);
    // With one attribute the valid numbers are exactly 1 to 1, so 0 and 2 test both edges.
    EXPECT_EQ(entity_->GetAttributInfo(0), nullptr);
    EXPECT_EQ(entity_->GetAttributInfo(2), nullptr);
    EXPECT_TRUE(entity_->GetAttributeName(2).IsEmpty());
    // For an unknown name the two type getters have no error code to give and answer 2 and
    // TYP_NONE. The size getter does have one, and it differs by form: a bad number gives
    // ERR_RANGE, a bad name ERR_ATTR_NOT_FOUND.
    EXPECT_EQ(entity_->GetAttributeAggrType(u"none"), 2);
    EXPECT_EQ(entity_->GetAttributeDataType(u"none"), Orvel::TYP_NONE);
    EXPECT_EQ(entity_->GetAttributeAggrSize(2, &lower, &upper), Orvel::ERR_RANGE);
    EXPECT_EQ(entity_->GetAttributeAggrSize(u"none", &lower, &upper), Orvel::ERR_ATTR_NOT_FOUND);
    // The code tells which argument was wrong: ERR_RANGE for the attribute number,
    // ERR_TYPE_MISMATCH for the specifier index. GetAttrBez has no such channel and reads 0.
    EXPECT_EQ(entity_->SetAttrBez(2, 0, 1), Orvel::ERR_RANGE);
    EXPECT_EQ(entity_->SetAttrBez(1, 10, 1), Orvel::ERR_TYPE_MISMATCH);
    EXPECT_EQ(entity_->SetAttrBez(1, -1, 1), Orvel::ERR_TYPE_MISMATCH);
    EXPECT_EQ(entity_->GetAttrBez(2, 0), 0);
}

// Each row adds one attribute named "a" to an entity whose "a" (when old is set) carries every
// specifier; the row says what the attribute looks like afterwards.
TEST_F(EntityTest, AddAttributeWorker) {
    ReleaseTally tally;
    Orvel::IEnumOv* colors = store_->CreateEnum(u"colors");
    ToEntityOv* one[] = {target_};
    ToEntityOv* two[] = {target_, other_};
    // The fields from result on are expectations. The calls are kept as std::function because the
    // lambdas have different captures and so different types.
    struct Row {
        const char* what;
        bool old;
        bool overwrite;
        std::function<cErrCodeOv(ToEntityOv&)> add;
        cErrCodeOv result;
        Orvel::cValTypOv type;
        std::int32_t selects;
        std::int32_t inherited;
        std::int32_t defType;
    };
    // Adding "A" where "a" exists is a clash, as names ignore case here. Refused, the old
    // attribute keeps INHERITED 4 and DEFTYPE 2; overwritten, INHERITED becomes 2 and DEFTYPE
    // stays 2 unless the new attribute brings its own 1. The cast of nullptr picks the entity
    // overload. A list with entries sets DEFTYPE 2, even with one entry, whereas a single entity
    // or an empty list leaves 0.
    const Row rows[] = {
        {"plain", false, false, [](ToEntityOv& e) { return e.AddAttribute(u"a", Orvel::TYP_F64); },
         Orvel::ERR_OK, Orvel::TYP_F64, 0, 0, 0},
        {"exists", true, false, [](ToEntityOv& e) { return e.AddAttribute(u"A", Orvel::TYP_F64); },
         Orvel::ERR_NAME_EXISTS, Orvel::TYP_I32, 0, 4, 2},
        {"overwrite", true, true,
         [](ToEntityOv& e) { return e.AddAttribute(u"A", Orvel::TYP_F64); }, Orvel::ERR_OK,
         Orvel::TYP_F64, 0, 2, 2},
        {"enumeration keeps DEFTYPE 1", true, true,
         [&](ToEntityOv& e) { return e.AddAttribute(u"a", colors); }, Orvel::ERR_OK,
         Orvel::TYP_STRING, 0, 2, 1},
        {"one entity", false, false, [&](ToEntityOv& e) { return e.AddAttribute(u"a", target_); },
         Orvel::ERR_OK, Orvel::TYP_REF, 1, 0, 0},
        {"any entity", false, false,
         [](ToEntityOv& e) { return e.AddAttribute(u"a", static_cast<ToEntityOv*>(nullptr)); },
         Orvel::ERR_OK, Orvel::TYP_REF, 0, 0, 0},
        {"list of one", false, false, [&](ToEntityOv& e) { return e.AddAttribute(u"a", one, 1); },
         Orvel::ERR_OK, Orvel::TYP_REF, 1, 0, 2},
        {"list of two", false, false, [&](ToEntityOv& e) { return e.AddAttribute(u"a", two, 2); },
         Orvel::ERR_OK, Orvel::TYP_REF, 2, 0, 2},
        {"empty list", false, false, [&](ToEntityOv& e) { return e.AddAttribute(u"a", two, 0); },
         Orvel::ERR_OK, Orvel::TYP_REF, 0, 0, 0},
    };
    std::int32_t n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new entity for each row, named "1", "2" and so on, so that no row sees attributes or
        // the overwrite setting of an earlier one.
        ToEntityOv* e = store_->CreateEntity(StringBase(std::to_string(++n).c_str()), 0);
        e->AddAttribute(u"first", Orvel::TYP_I16);
        if (row.old) {
            e->AddAttribute(u"a", Orvel::TYP_I32);
            // No entry is 0, so a specifier that the replacement resets can be told from one it
            // takes over. The table has ten entries and the loop runs to ANZBEZ, so a larger
            // ANZBEZ needs more entries here and in the expected table below.
            const std::int32_t specifiers[] = {4, 1, 7, 5, 1, 2, 2, 1, 3, 1};
            for (std::int32_t i = 0; i < ToAttributeOv::ANZBEZ; ++i)
                e->SetAttrBez(2, i, specifiers[i]);
            e->AttachInverse(u"a", u"partner");
        }
        // Added after the old "a" but before the row's call, which makes the position telling: a
        // replacement stays at number 2 between "first" and "last", while a new attribute is
        // appended as number 3.
        e->AddAttribute(u"last", Orvel::TYP_I16);
        e->OverwriteAttribute(row.overwrite);
        EXPECT_EQ(row.add(*e), row.result);
        // The queries below take this number, so a wrong one ends the test at once instead of
        // comparing another attribute's values.
        const std::int32_t at = e->GetAttributeIndex(u"a");
        ASSERT_EQ(at, row.old ? 2 : 3);
        EXPECT_EQ(e->GetAttributeIndex(u"first"), 1);
        EXPECT_EQ(e->GetAttributeIndex(u"last"), row.old ? 3 : 2);
        EXPECT_EQ(e->CountAttributes(), 3);
        EXPECT_EQ(e->GetAttributeDataType(at), row.type);
        EXPECT_EQ(e->CountAttRefSelects(at), row.selects);
        EXPECT_EQ(e->GetAttrBez(at, ATTR_INHERITED), row.inherited);
        EXPECT_EQ(e->GetAttrBez(at, ATTR_DEFTYPE), row.defType);
        // Replacing rows alone get here; a refused row must keep the old specifiers, which the
        // INHERITED and DEFTYPE checks above sample.
        if (row.old && row.result == Orvel::ERR_OK) {
            // Taken over: INVERSE, AGGRTYPE, OPTIONAL and the inverse name; the type string,
            // LOGICAL, the gap count and REFTYPE are the new attribute's own.
            const std::int32_t expected[] = {2, 1, 0, 0, 0, 2, row.defType, 1, 0, 0};
            for (std::int32_t i = 0; i < ToAttributeOv::ANZBEZ; ++i)
                EXPECT_EQ(e->GetAttrBez(at, i), expected[i]) << i;
            EXPECT_EQ(e->GetBaseAttrOfInverse(at), StringBase(u"partner"));
            // The spelling of the new attribute wins. Of the two rows that get here, the one
            // labelled "overwrite" adds "A" and the enumeration row adds "a", so the label's first
            // letter picks the expected name.
            EXPECT_EQ(e->GetAttributeName(at), StringBase(row.what[0] == 'o' ? u"A" : u"a"));
        }
    }
    EXPECT_EQ(CountOf(*colors), 2u); // the model's reference and the attribute's
}

// Adding a finished attribute takes its specifiers as they are, unlike the forms that build one
// from a type, which merge in parts of the replaced attribute.
TEST_F(EntityTest, AddingACopyCarriesNothingOverFromTheOldAttribute) {
    entity_->AddAttribute(u"a", Orvel::TYP_I32);
    entity_->SetAttrBez(1, ATTR_INHERITED, 4);
    target_->AddAttribute(u"A", Orvel::TYP_F32);
    target_->SetAttrBez(1, ATTR_LOGICAL, 2);
    EXPECT_EQ(entity_->AddAttribute(*target_->GetAttributInfo(1)), Orvel::ERR_NAME_EXISTS);
    entity_->OverwriteAttribute(1);
    EXPECT_EQ(entity_->AddAttribute(*target_->GetAttributInfo(1)), Orvel::ERR_OK);
    // The source's 0 replaces the old 4; a typed overwrite would have given 2 here.
    EXPECT_EQ(entity_->GetAttrBez(1, ATTR_INHERITED), 0);
    EXPECT_EQ(entity_->GetAttrBez(1, ATTR_LOGICAL), 2);
    // The copy belongs to the entity it was added to, not to the source's parent.
    EXPECT_EQ(entity_->GetAttributInfo(1)->GetMyParentEntity(), entity_);
    EXPECT_EQ(entity_->GetAttributeIndex(u"A"), 1);
}

TEST_F(EntityTest, DeletingAnAttributeRecordsTheGapAndRenumbers) {
    const char16_t* names[] = {u"one", u"two", u"three", u"four", u"five"};
    for (const char16_t* name : names)
        entity_->AddAttribute(name, Orvel::TYP_I32);
    // Gives "three" a gap of its own, so that deleting it must add two amounts rather than just
    // record 1.
    entity_->SetAttrBez(3, ATTR_GAP_COUNT, 1);
    EXPECT_EQ(entity_->DeleteAttribute(3), Orvel::ERR_OK);
    // The predecessor "two" takes over what is lost behind it: its own 0, plus the 1 that "three"
    // carried, plus 1 for "three" itself.
    EXPECT_EQ(entity_->GetAttrBez(2, ATTR_GAP_COUNT), 2);
    // An index of 0 means not found. "four" and "five" move down from 4 and 5 to 3 and 4, which
    // also shows that lookup by name follows the renumbering.
    const std::int32_t numbers[] = {1, 2, 0, 3, 4};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(entity_->GetAttributeIndex(names[i]), numbers[i]) << i;
    EXPECT_EQ(entity_->GetAttributeName(4), StringBase(u"five"));
    // Deleting the first records no gap; unknown names and numbers give 35.
    EXPECT_EQ(entity_->DeleteAttribute(u"ONE"), Orvel::ERR_OK);
    // "two" is now number 1 and still carries its gap of 2, because the deleted "one" had no
    // predecessor to record it on.
    EXPECT_EQ(entity_->GetAttrBez(1, ATTR_GAP_COUNT), 2);
    EXPECT_EQ(entity_->DeleteAttribute(u"one"), Orvel::ERR_ATTR_NOT_FOUND);
    // Three attributes are left, so 4 is past the end. Deletion reports that as not found, where
    // SetAttrBez reports a bad number as ERR_RANGE.
    EXPECT_EQ(entity_->DeleteAttribute(4), Orvel::ERR_ATTR_NOT_FOUND);
    EXPECT_EQ(entity_->GetAttributeIndex(u"five"), 3);
}

TEST_F(EntityTest, Specifiers) {
    entity_->AddAttribute(u"scalar", Orvel::TYP_I32);
    entity_->AddAttribute(u"list", Orvel::TYP_I32, AGGR_SEQUENCE, 0, 0);
    struct Row {
        const char16_t* attribute;
        const char16_t* keyword;
        std::int32_t value;
        cErrCodeOv result;
        std::int32_t read; // GetAttrSpecifier afterwards
    };
    // The order of the rows matters: they work on the same two attributes, and a refused row
    // expects the value an earlier row stored. AGGRTYPE is set to 3, then 4 and -1 are refused and
    // it still reads 3. Keywords ignore case. An unknown keyword is accepted without effect and
    // reads -1, as does an unknown attribute.
    const Row rows[] = {
        {u"scalar", u"aggrtype", 3, Orvel::ERR_OK, 3},
        {u"scalar", u"AGGRTYPE", 4, Orvel::ERR_AGGREGATE, 3},
        {u"scalar", u"AggrType", -1, Orvel::ERR_AGGREGATE, 3},
        {u"scalar", u"optional", 1, Orvel::ERR_OK, 1},
        {u"scalar", u"OPTIONAL", 2, Orvel::ERR_TYPE_MISMATCH, 1},
        {u"scalar", u"inverse", 3, Orvel::ERR_OK, 3},
        {u"scalar", u"INVERSE", 4, Orvel::ERR_TYPE_MISMATCH, 3},
        {u"scalar", u"inherited", 2, Orvel::ERR_OK, 2},
        {u"scalar", u"INHERITED", 3, Orvel::ERR_TYPE_MISMATCH, 2},
        {u"scalar", u"deftype", -1, Orvel::ERR_TYPE_MISMATCH, 0},
        {u"scalar", u"logical", 2, Orvel::ERR_OK, 2},
        {u"scalar", u"reftype", 1, Orvel::ERR_OK, 1},
        {u"scalar", u"other", 1, Orvel::ERR_OK, -1},
        {u"none", u"OPTIONAL", 1, Orvel::ERR_ATTR_NOT_FOUND, -1},
        {u"list", u"OPTIONAL", 1, Orvel::ERR_OK, 1},
    };
    for (const Row& row : rows) {
        // A failing row is labelled by the length of its keyword and the value, so AGGRTYPE with 3
        // shows as "8 3".
        SCOPED_TRACE(testing::Message() << StringBase(row.keyword).Size() << " " << row.value);
        EXPECT_EQ(entity_->AttachAttrSpecifier(row.attribute, row.keyword, row.value), row.result);
        EXPECT_EQ(entity_->GetAttrSpecifier(row.attribute, row.keyword), row.read);
    }
    // The specifier of 1 now comes through as it is, in place of the default of 2.
    EXPECT_EQ(entity_->GetAttributInfo(1)->GetReferenceType(), 1);
    // Neither -1 is a possible answer below, so a size that was not written would show.
    std::int32_t lower = -1;
    std::int32_t upper = -1;
    entity_->GetAttributeAggrSize(u"scalar", &lower, &upper);
    EXPECT_EQ(lower, 0); // optional scalar: 0 to 1 values
    EXPECT_EQ(upper, 1);
    entity_->GetAttributeAggrSize(u"list", &lower, &upper);
    EXPECT_EQ(lower, 0); // an aggregate keeps its sizes
    EXPECT_EQ(upper, 0);
    // Taking OPTIONAL back must also restore the lower size: the scalar goes from 0 to 1 values
    // back to exactly 1.
    EXPECT_EQ(entity_->AttachAttrSpecifier(u"scalar", u"optional", 0), Orvel::ERR_OK);
    entity_->GetAttributeAggrSize(u"scalar", &lower, &upper);
    EXPECT_EQ(lower, 1);

    // The five-value form sets what is in range, in order, and answers the last call's result.
    EXPECT_EQ(entity_->AttachAttrSpecifier(u"list", 1, 0, 2, 1), Orvel::ERR_OK);
    EXPECT_EQ(entity_->GetAttrSpecifier(u"list", u"AGGRTYPE"), 1);
    EXPECT_EQ(entity_->GetAttrSpecifier(u"list", u"OPTIONAL"), 0);
    EXPECT_EQ(entity_->GetAttrSpecifier(u"list", u"INVERSE"), 2);
    EXPECT_EQ(entity_->GetAttrSpecifier(u"list", u"INHERITED"), 1);
    // AGGRTYPE 4 and INVERSE -1 are out of range and are skipped, yet the answer is ERR_OK because
    // INHERITED 2, the last one set, is valid. A caller can't tell from the result that earlier
    // values were refused.
    EXPECT_EQ(entity_->AttachAttrSpecifier(u"list", 4, 2, -1, 2), Orvel::ERR_OK);
    EXPECT_EQ(entity_->GetAttrSpecifier(u"list", u"AGGRTYPE"), 1);
    EXPECT_EQ(entity_->AttachAttrSpecifier(u"none", 0, 4, 4, 4), Orvel::ERR_ATTR_NOT_FOUND);
}

TEST_F(EntityTest, InversesAndDefinedTypeNames) {
    entity_->AddAttribute(u"ref", target_);
    entity_->AddAttribute(u"color", Orvel::TYP_STRING);
    target_->AddAttribute(u"shade", Orvel::TYP_STRING);
    EXPECT_TRUE(entity_->GetBaseAttrOfInverse(u"ref").IsEmpty());
    EXPECT_EQ(entity_->AttachInverse(u"ref", u"back"), Orvel::ERR_OK);
    EXPECT_EQ(entity_->GetBaseAttrOfInverse(1), StringBase(u"back"));
    EXPECT_EQ(entity_->AttachInverse(u"none", u"back"), Orvel::ERR_ATTR_NOT_FOUND);
    // The partner name is tied to the INVERSE specifier: once that is changed to 2, the name
    // attached above reads as empty.
    entity_->SetAttrBez(1, ATTR_INVERSE, 2);
    EXPECT_TRUE(entity_->GetBaseAttrOfInverse(1).IsEmpty());

    // Two attributes named after one select type share its type string.
    EXPECT_EQ(entity_->AttachSelectName(u"color", u"tone"), Orvel::ERR_OK);
    // "TONE" finds the string made for "tone", across entities and regardless of case; otherwise a
    // second number would be given out.
    EXPECT_EQ(target_->AttachSelectName(u"shade", u"TONE"), Orvel::ERR_OK);
    EXPECT_EQ(entity_->AttachSelectName(u"none", u"tone"), Orvel::ERR_ATTR_NOT_FOUND);
    const std::int32_t number = entity_->GetAttrBez(2, ATTR_TYPE_STRING);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(target_->GetAttrBez(1, ATTR_TYPE_STRING), number);
    EXPECT_EQ(target_->GetAttrBez(1, ATTR_DEFTYPE), 2);
    EXPECT_EQ(store_->GetTypeStringClass(number), 2);
    std::int32_t words = 0;
    EXPECT_EQ(store_->CountTypeStrings(number, words), 1);

    // Items added to the type string are seen by each attribute that carries its number. The name
    // stays readable under both "select" and "ENUM", and "items" gives the rest joined by a blank.
    store_->AddToTypeString(number, u"red");
    store_->AddToTypeString(number, u"green");
    EXPECT_EQ(entity_->GetAttrTypeNames(u"color", u"select"), StringBase(u"tone"));
    EXPECT_EQ(entity_->GetAttrTypeNames(u"color", u"ENUM"), StringBase(u"tone"));
    EXPECT_EQ(entity_->GetAttrTypeNames(u"color", u"items"), StringBase(u"red green"));
    EXPECT_TRUE(entity_->GetAttrTypeNames(u"color", u"other").IsEmpty());
    EXPECT_TRUE(entity_->GetAttrTypeNames(u"ref", u"ENUM").IsEmpty());
    // Attribute 2 is "color". Number 9 belongs to no type string here, and such a number must read
    // as empty rather than reach past the existing strings.
    entity_->SetAttrBez(2, ATTR_TYPE_STRING, 9);
    EXPECT_TRUE(entity_->GetAttrTypeNames(u"color", u"ENUM").IsEmpty());
}

TEST_F(EntityTest, DefaultsAndBulk) {
    entity_->AddAttribute(u"count", Orvel::TYP_I32);
    Orvel::ToGenValsOv numbers;
    numbers.SetValue(std::int32_t{7});
    Orvel::ToGenValsOv texts;
    texts.SetValue(StringBase(u"x"));
    // Text doesn't fit an integer attribute; the refusal must leave the default unset.
    EXPECT_EQ(entity_->SetDefaults(1, &texts), Orvel::ERR_TYPE_NOT_ALLOWED);
    EXPECT_EQ(entity_->GetDefaults(1), nullptr);
    EXPECT_EQ(entity_->SetDefaults(2, &numbers), Orvel::ERR_ATTR_NOT_FOUND);
    EXPECT_EQ(entity_->SetDefaults(1, &numbers), Orvel::ERR_OK);
    ASSERT_NE(entity_->GetDefaults(1), nullptr);
    // The attribute keeps its own copy, so the caller's values may go out of scope. Passing
    // nullptr below removes that copy again.
    EXPECT_NE(entity_->GetDefaults(1), &numbers);
    EXPECT_EQ(entity_->GetDefaults(1)->GetCount(), 1);
    EXPECT_EQ(entity_->SetDefaults(1, nullptr), Orvel::ERR_OK);
    EXPECT_EQ(entity_->GetDefaults(1), nullptr);
    ToAttributeOv* a = entity_->GetAttributInfo(1);
    // A nonzero value is stored as 1, so the getter answers just 0 or 1.
    a->SetBulk(5);
    EXPECT_EQ(a->GetBulk(), 1);
    a->SetBulk(0);
    EXPECT_EQ(a->GetBulk(), 0);
}

TEST_F(EntityTest, SelectTypesGrowAndKeepTheirOrder) {
    entity_->AddAttribute(u"ref", target_);
    ToAttributeOv* a = entity_->GetAttributInfo(1);
    // Starts with target_ because the reference attribute already holds it as its first select
    // type.
    std::vector<ToEntityOv*> added{target_};
    for (std::int32_t i = 0; i < 24; ++i) {
        // The temporary string behind CStr() lives until the end of this full expression, which
        // covers the CreateEntity call but nothing after it.
        ToEntityOv* e = Entity(StringBase(std::to_string(i).c_str()).CStr());
        // The answer is the number of the new entry: target_ holds 1, so i = 0 gives 2 and i = 23
        // gives 25.
        EXPECT_EQ(a->AddSelectType(e), i + 2);
        added.push_back(e);
    }
    for (std::size_t i = 0; i < added.size(); ++i)
        EXPECT_EQ(a->GetSelectType(static_cast<std::int32_t>(i + 1)), added[i]);
    // Numbers run from 1 to 25 here, so 0 and 26 are the first ones outside.
    EXPECT_EQ(a->GetSelectType(0), nullptr);
    EXPECT_EQ(a->GetSelectType(26), nullptr);
    EXPECT_EQ(entity_->GetAttRef(u"ref", 25), added[24]);
    EXPECT_EQ(entity_->GetAttRef(u"none", 1), nullptr);
}

TEST_F(EntityTest, SupertypesAndSubtypes) {
    std::vector<ToEntityOv*> supers;
    // One more than the 20 links that fit before another allocation is needed, so the last round
    // checks that the order survives growth.
    for (std::int32_t i = 0; i < 21; ++i) {
        supers.push_back(Entity(StringBase(("s" + std::to_string(i)).c_str()).CStr()));
        ASSERT_EQ(entity_->AddSupertype(supers.back()), Orvel::ERR_OK);
    }
    EXPECT_EQ(entity_->AddSupertype(supers[3]), Orvel::ERR_ALREADY_PRESENT);
    ASSERT_EQ(entity_->CountSupertypes(), 21);
    for (std::int32_t i = 0; i < 21; ++i)
        EXPECT_EQ(entity_->GetSupertype(i + 1), supers[static_cast<std::size_t>(i)]);
    EXPECT_EQ(entity_->GetSupertype(22), nullptr);
    // Without a number the supertype added last is returned, not the first.
    EXPECT_EQ(entity_->GetSupertype(), supers[20]);
    EXPECT_EQ(entity_->RemoveSupertype(supers[0]), Orvel::ERR_OK);
    // Removal closes the hole, so the former second supertype is now number 1.
    EXPECT_EQ(entity_->GetSupertype(1), supers[1]);
    EXPECT_EQ(entity_->RemoveSupertype(supers[0]), Orvel::ERR_SUPERTYPE_LIST);

    EXPECT_EQ(target_->AddSubtype(entity_), Orvel::ERR_OK);
    EXPECT_EQ(target_->AddSubtype(other_), Orvel::ERR_OK);
    EXPECT_EQ(target_->AddSubtype(other_), Orvel::ERR_ALREADY_PRESENT);
    // From here on AddSubtype puts entries at the front. It also changes what a duplicate means:
    // instead of ERR_ALREADY_PRESENT the existing entry is moved, so the list goes from Entity,
    // Other to Other, Entity without growing.
    target_->SetInsertBefore(1);
    EXPECT_EQ(target_->AddSubtype(other_), Orvel::ERR_OK); // moved to the front
    EXPECT_EQ(target_->GetSubtype(1), other_);
    EXPECT_EQ(target_->GetSubtype(2), entity_);
    ToEntityOv* front = Entity(u"Front");
    EXPECT_EQ(target_->AddSubtype(front), Orvel::ERR_OK);
    EXPECT_EQ(target_->GetSubtype(1), front);
    // Front, Other and Entity: the move above added no second entry for Other.
    EXPECT_EQ(target_->CountSubtypes(), 3);
    EXPECT_EQ(target_->RemoveSubtype(other_), Orvel::ERR_OK);
    EXPECT_EQ(target_->GetSubtype(2), entity_);
    EXPECT_EQ(target_->RemoveSubtype(other_), Orvel::ERR_SUBTYPE_LIST);
}

TEST_F(EntityTest, AFailedGrowthKeepsTheLinks) {
    // Fills both lists to the 20 links they hold without growing, so that the next one of either
    // kind has to allocate.
    for (std::int32_t i = 0; i < 20; ++i) {
        ToEntityOv* e = Entity(StringBase(("s" + std::to_string(i)).c_str()).CStr());
        entity_->AddSupertype(e);
        entity_->AddSubtype(e);
    }
    {
        // The block ends the failure before the next call. The entity to be added already exists,
        // so the allocation that fails is the one the list needs.
        ko::xel::osdep::ScopedAllocationFailure failure(1);
        EXPECT_EQ(entity_->AddSupertype(target_), Orvel::ERR_SUPERTYPE_LIST);
    }
    {
        ko::xel::osdep::ScopedAllocationFailure failure(1);
        EXPECT_EQ(entity_->AddSubtype(target_), Orvel::ERR_SUBTYPE_LIST);
    }
    EXPECT_EQ(entity_->CountSupertypes(), 20);
    EXPECT_EQ(entity_->CountSubtypes(), 20);
    // The last link is the one a half-done growth would be likeliest to lose.
    EXPECT_EQ(entity_->GetSupertype(20)->GetEntityName(), StringBase(u"s19"));
    // The same call succeeds once memory is available, so the failed attempt left the list usable.
    EXPECT_EQ(entity_->AddSupertype(target_), Orvel::ERR_OK);
}

TEST_F(EntityTest, KindsAndSubtypeCountsOverDiamondsAndCycles) {
    // Entity below Target and Other, both below Top: two paths from Top to Entity.
    ToEntityOv* top = Entity(u"Top");
    ToEntityOv* below = Entity(u"Below");
    // Links are entered in both directions, as IsKindOf asks about supertypes and CountAllSubtypes
    // about subtypes.
    for (ToEntityOv* middle : {target_, other_}) {
        middle->AddSupertype(top);
        top->AddSubtype(middle);
        entity_->AddSupertype(middle);
        middle->AddSubtype(entity_);
    }
    below->AddSupertype(entity_);
    entity_->AddSubtype(below);
    EXPECT_EQ(top->CountAllSubtypes(), 6); // Target, Other, Entity twice, Below twice
    EXPECT_EQ(below->IsKindOf(top), 1);
    // An entity is a kind of itself, while it is not counted among its own subtypes.
    EXPECT_EQ(below->IsKindOf(below), 1);
    EXPECT_EQ(top->IsKindOf(below), 0);
    EXPECT_EQ(below->IsKindOf(nullptr), 0);

    // A cycle, as a schema file may declare one: every walk ends.
    top->AddSupertype(below);
    below->AddSubtype(top);
    EXPECT_EQ(top->IsKindOf(below), 1);
    // The hard case in a cycle: no match ever ends the search, so it must stop by noticing where
    // it has been or how far it has gone.
    EXPECT_EQ(top->IsKindOf(Entity(u"Stranger")), 0);
    EXPECT_EQ(top->CountAllSubtypes(), 6); // Top itself is not counted again
    ToEntityOv* self = Entity(u"Self");
    self->AddSupertype(self);
    self->AddSubtype(self);
    EXPECT_EQ(self->CountAllSubtypes(), 0);
    EXPECT_EQ(self->IsKindOf(top), 0);
}

TEST_F(EntityTest, ReferencesAcrossStores) {
    ToEntityOv* sub = store_->CreateSubEntity(u"SubTarget", target_, 0);
    entity_->AddAttribute(u"ref", target_);
    entity_->AddAttribute(u"any", Orvel::TYP_REF);
    entity_->AddAttribute(u"value", Orvel::TYP_I32);
    // Its entities are linked to nothing in the first store, so just their names can make them
    // match.
    StorePtr foreignStore = NewStore();
    ToEntityOv* foreignTarget = foreignStore->CreateEntity(u"TARGET", 0);
    ToEntityOv* foreignSub = foreignStore->CreateEntity(u"SubTarget", 0);
    EXPECT_EQ(entity_->IsReferenceValid(u"ref", target_), 1);
    EXPECT_EQ(entity_->IsReferenceValid(u"ref", sub), 1);
    EXPECT_EQ(entity_->IsReferenceValid(u"ref", other_), 0);
    EXPECT_EQ(entity_->IsReferenceValid(u"ref", nullptr), 0);
    EXPECT_EQ(entity_->IsReferenceValid(u"value", target_), 0);
    EXPECT_EQ(entity_->IsReferenceValid(4, target_), 0);
    // A reference attribute without select types accepts an entity of any kind.
    EXPECT_EQ(entity_->IsReferenceValid(u"any", other_), 1);
    // Another store's entity counts by its name under this store's case rule.
    EXPECT_EQ(entity_->IsReferenceValid(u"ref", foreignTarget), 1);
    // The name equals that of a valid subtype in this store, but a foreign entity is compared with
    // the select type "Target" alone, not with its subtypes.
    EXPECT_EQ(entity_->IsReferenceValid(u"ref", foreignSub), 0);
    store_->SetCaseSensitivity(1);
    // With case significant "TARGET" no longer equals "Target", so the same entity that passed
    // above is refused.
    EXPECT_EQ(entity_->IsReferenceValid(1, foreignTarget), 0);
}

TEST_F(EntityTest, CopyAttributesFromMovesOwnAttributesOfTheSameName) {
    target_->AddAttribute(u"Name", Orvel::TYP_STRING);
    target_->AddAttribute(u"Size", Orvel::TYP_I32);
    entity_->AddAttribute(u"extra", Orvel::TYP_F64);
    entity_->AddAttribute(u"name", Orvel::TYP_STRING);
    // Kept to compare addresses later: the attribute must be the same object, so pointers to it
    // stay good.
    ToAttributeOv* ownName = entity_->GetAttributInfo(2);
    EXPECT_EQ(entity_->CopyAttributesFrom(target_, 50), Orvel::ERR_OK); // clamped to 2
    ASSERT_EQ(entity_->CountAttributes(), 3);
    EXPECT_EQ(entity_->GetAttributInfo(1), ownName); // moved, no copy
    // INHERITED tells the two origins apart: 2 for an own attribute that a supertype also has, 1
    // for one copied from the supertype. The list goes from extra, name to name, Size, extra.
    EXPECT_EQ(entity_->GetAttrBez(1, ATTR_INHERITED), 2);
    EXPECT_EQ(entity_->GetAttributeName(2), StringBase(u"Size"));
    EXPECT_EQ(entity_->GetAttrBez(2, ATTR_INHERITED), 1);
    EXPECT_EQ(entity_->GetAttributInfo(2)->GetMyParentEntity(), entity_);
    EXPECT_EQ(entity_->GetAttributeName(3), StringBase(u"extra"));
    EXPECT_EQ(entity_->GetAttributeIndex(u"extra"), 3);
    EXPECT_EQ(entity_->GetAttributeIndex(u"name"), 1);
    // A count of 0 or a null source is accepted and changes nothing.
    EXPECT_EQ(entity_->CopyAttributesFrom(target_, 0), Orvel::ERR_OK);
    EXPECT_EQ(entity_->CopyAttributesFrom(nullptr, 1), Orvel::ERR_OK);
    EXPECT_EQ(entity_->CountAttributes(), 3);
}

// A case-sensitive store lets a supertype hold "Name" and "name": one own "name" matches
// both, moves once, and the second match gets a copy (else one attribute is destroyed twice).
TEST_F(EntityTest, CopyAttributesFromMovesAnOwnAttributeOnlyOnce) {
    // Must come before the attributes are added, or "name" would be refused as a duplicate of
    // "Name".
    store_->SetCaseSensitivity(1);
    target_->AddAttribute(u"Name", Orvel::TYP_STRING);
    target_->AddAttribute(u"name", Orvel::TYP_STRING);
    entity_->AddAttribute(u"name", Orvel::TYP_STRING);
    ToAttributeOv* own = entity_->GetAttributInfo(1);
    EXPECT_EQ(entity_->CopyAttributesFrom(target_, 2), Orvel::ERR_OK);
    ASSERT_EQ(entity_->CountAttributes(), 2);
    // "Name" comes first and takes the own attribute, although the spelling differs; "name" then
    // finds it used and is copied, hence INHERITED 1 below.
    EXPECT_EQ(entity_->GetAttributInfo(1), own);
    EXPECT_NE(entity_->GetAttributInfo(2), own);
    EXPECT_EQ(entity_->GetAttrBez(2, ATTR_INHERITED), 1);
}

TEST_F(EntityTest, CopiesShareSelectTypesAndCopyDefaultsAndFindTheEnumerationByName) {
    Orvel::IEnumOv* colors = store_->CreateEnum(u"colors");
    entity_->AddAttribute(u"color", colors);
    Orvel::ToGenValsOv red;
    red.SetValue(StringBase(u"red"));
    entity_->SetDefaults(1, &red);
    entity_->AddAttribute(u"ref", target_);
    entity_->GetAttributInfo(2)->AddSelectType(other_);

    // Destroyed before the fixture's store, since locals go before members. The copied attribute
    // below points at entities of that store, so it must not outlive it.
    StorePtr second = NewStore();
    Orvel::IEnumOv* secondColors = second->CreateEnum(u"COLORS");
    ToEntityOv* copyTarget = second->CreateEntity(u"Copy", 0);
    ASSERT_EQ(copyTarget->AddAttribute(*entity_->GetAttributInfo(1)), Orvel::ERR_OK);
    ASSERT_EQ(copyTarget->AddAttribute(*entity_->GetAttributInfo(2)), Orvel::ERR_OK);
    ToAttributeOv* color = copyTarget->GetAttributInfo(1);
    EXPECT_EQ(color->GetEnumeration(), nullptr); // names of enumerations compare exactly
    ASSERT_NE(color->GetDefaults(), nullptr);
    EXPECT_NE(color->GetDefaults(), entity_->GetDefaults(1));
    EXPECT_EQ(color->GetDefaults()->GetCount(), 1);
    // Select types are taken over as pointers, so the copy refers to the entity of the first store
    // and not to one of its own.
    EXPECT_EQ(copyTarget->GetAttRef(2, 2), other_);
    // One reference, the model's: the failed lookup took none.
    EXPECT_EQ(CountOf(*secondColors), 1u);

    second->CreateEnum(u"colors");
    Orvel::IEnumOv* found = second->GetEnum(u"colors");
    copyTarget->OverwriteAttribute(1);
    ASSERT_EQ(copyTarget->AddAttribute(*entity_->GetAttributInfo(1)), Orvel::ERR_OK);
    // Read anew, since the attribute behind the earlier pointer has been replaced.
    EXPECT_EQ(copyTarget->GetAttributInfo(1)->GetEnumeration(), found);
    EXPECT_EQ(CountOf(*found), 2u);
    // The model's and the original attribute's. The copy refers to the second store's enumeration
    // and holds nothing of the first.
    EXPECT_EQ(CountOf(*colors), 2u);
}

TEST_F(EntityTest, NamespaceIsSetOnceWithOneReference) {
    ReleaseTally tally;
    auto* first = new FakeNamespace(tally, u"a", u"urn:a");
    auto* second = new FakeNamespace(tally, u"b", u"urn:b");
    EXPECT_EQ(entity_->SetNamespace(first), Orvel::ERR_OK);
    // The refused namespace gains no reference, so its count below stays at the one this test
    // owns.
    EXPECT_EQ(entity_->SetNamespace(second), Orvel::ERR_NAMESPACE_SET);
    EXPECT_EQ(entity_->GetNamespace(), first);
    EXPECT_EQ(CountOf(*first), 2u);
    EXPECT_EQ(CountOf(*second), 1u);
    // Setting null doesn't count as setting, so a real namespace is still accepted afterwards.
    EXPECT_EQ(target_->SetNamespace(nullptr), Orvel::ERR_OK);
    EXPECT_EQ(target_->SetNamespace(second), Orvel::ERR_OK);
    store_->DeleteEntity(entity_);
    store_->DeleteEntity(target_);
    // Deleting the entity gave its reference back. What is left is the test's own, and releasing
    // it destroys the namespace.
    EXPECT_EQ(CountOf(*first), 1u);
    first->Release();
    second->Release();
    EXPECT_EQ(tally.destroyed, 2);
}

} // namespace
