// The built-in base model against the plain tables in tests/data: every entity, attribute and
// enumeration for the versions that change it, the dispatch of CreateBaseModel by name and
// version text, the build beside what a host made first, and failures of memory at every step.
#include "model/BaseModel.h"
#include "foundation/osdep/TaskAllocator.h"
#include "model/IAttributeOv.h"
#include "model/IEntityOv.h"
#include "model/IModelNamespaceOv.h"
#include "model/IModelUtilOv.h"
#include "model/ToEntityOv.h"
#include "model/ToStructureOv.h"
#include "tests/model/BaseModelData.h"
#include "tests/model/ModelFakes.h"
#include "tests/model/StoreTestSupport.h"
#include "values/ErrCodeOv.h"
#include "values/IEnumOv.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using ko::xel::StringBase;
using mivosr_test::NewStore;
using mivosr_test::StorePtr;

// The tables are read once, on the first call, and kept for the rest of the run. Helpers return
// and store pointers and references into this one const object, such as the rows collected in
// ExpectBaseModel, so it must not be rebuilt or copied per test.
const basemodeldata::Model& Expected() {
    static const basemodeldata::Model model = basemodeldata::Read();
    return model;
}

StringBase S(const std::u16string& text) {
    return StringBase(text.data(), static_cast<std::uint32_t>(text.size()));
}

// Builds the copy from pointer and length, so that EXPECT_EQ compares names by content and gtest
// can hold on to the value after the source string has gone.
std::u16string U(const StringBase& text) {
    return std::u16string(text.CStr(), text.Size());
}

// A missing entity becomes the empty name, which is also how the tables write the supertype of a
// root. ExpectBaseModel can therefore compare GetSupertype() with the table column without
// treating roots apart.
std::u16string NameOf(const ToEntityOv* entity) {
    return entity == nullptr ? std::u16string() : U(entity->GetEntityName());
}

// The lookup goes by URI and not by prefix, so it finds the namespace whether the build made it or
// a host made it earlier under a prefix of its own. ExpectBaseModel asserts that the answer is not
// null before it uses it.
Orvel::IModelNamespaceOv* BaseNamespace(ToStructureOv& store) {
    return store.GetNamespaceByUriNoThrow(StringBase(Orvel::basemodel::kNamespaceUri));
}

// Whether the entity's supertype chain in the tables reaches root.
bool DerivesFrom(const basemodeldata::Entity& e, const std::u16string& root) {
    // Starts at the supertype, so an entity does not count as deriving from itself. The walk ends
    // at root or at an entity with an empty supertype; it needs a row for each supertype named in
    // the tables, because a name without a row would leave super unchanged.
    for (std::u16string super = e.supertype; !super.empty();) {
        if (super == root)
            return true;
        for (const basemodeldata::Entity& other : Expected().entities) {
            if (other.name == super) {
                super = other.supertype;
                // Leaving the scan here matters: going on with the new name could match a later
                // row and step past root before the outer loop has compared it.
                break;
            }
        }
    }
    return false;
}

// How many supertype copies an entity starts with: the attributes its supertype had when it was
// made, which the build order fixes.
std::int32_t ExpectedCopies(const basemodeldata::Entity& e) {
    // The answer comes from the supertype first and from the entity's own name for three entities.
    // The order of the tests decides: a root or an entity below one of the three sequences starts
    // with nothing, and 9 is what remains for the others. ExpectBaseModel uses the result as the
    // position after which the entity's own attributes begin.
    const std::u16string& super = e.supertype;
    if (super.empty() || super == u"value_sequence" || super == u"numeric_sequence" ||
        super == u"textual_sequence")
        return 0;
    if (super == u"instance_attribute")
        return 1;
    if (super == u"ACL")
        return 3;
    if (super == u"aounitundertestabstract" || super == u"aotestsequenceabstract")
        return 10;
    if (e.name == u"aotestequipment" || e.name == u"aotestequipmentpart" ||
        e.name == u"aotestdevice")
        return 11;
    // A new entity that fits none of the cases above would fall through to 9, so this check
    // demands that it at least belongs below asam_base_entity. It has to be an EXPECT, since the
    // fatal ASSERT forms return without a value and cannot stand in a function that returns one.
    EXPECT_TRUE(DerivesFrom(e, u"asam_base_entity"));
    return 9;
}

// Sums gathered while the model is walked and compared with literal numbers at the end. The
// row-by-row checks compare the model with the tables alone, so a row lost from both would pass
// them; the literals would notice it.
struct Totals {
    int roots = 0;
    int abstract = 0;
    int attributes = 0;
    int copies = 0;
    // Counts copies as well as own attributes, like inverse1 and bulk below. The two ownInverse
    // fields take in just the rows that ExpectOwn checks.
    int versionTyped = 0;
    int ownInverse1 = 0;
    int ownInverse3 = 0;
    int inverse1 = 0;
    int bulk = 0;
    int items = 0;
};

// The properties a copy shares with its source; the inverse mark is compared apart.
void ExpectSameButInherited(ToAttributeOv& copy, ToAttributeOv& source) {
    // A copy must be an object of its own, not a second reference to the supertype's attribute,
    // because the two carry different marks.
    EXPECT_NE(&copy, &source);
    EXPECT_EQ(U(copy.GetName()), U(source.GetName()));
    EXPECT_EQ(copy.GetAttrDataType(), source.GetAttrDataType());
    EXPECT_EQ(copy.GetAggrType(), source.GetAggrType());
    std::int32_t lower = 0, upper = 0, sourceLower = 0, sourceUpper = 0;
    copy.GetSize(&lower, &upper);
    source.GetSize(&sourceLower, &sourceUpper);
    EXPECT_EQ(lower, sourceLower);
    EXPECT_EQ(upper, sourceUpper);
    // Fatal, since the loop below reads both sides with one count. A failed ASSERT leaves this
    // helper alone, and the walk goes on with the next attribute.
    ASSERT_EQ(copy.CountSelectTypes(), source.CountSelectTypes());
    for (std::int32_t m = 1; m <= copy.CountSelectTypes(); ++m)
        EXPECT_EQ(copy.GetSelectType(m), source.GetSelectType(m));
    EXPECT_EQ(copy.GetEnumeration(), source.GetEnumeration());
    EXPECT_EQ(copy.GetBulk(), source.GetBulk());
    // Fixed at 1 whatever the source holds: a source that is the supertype's own attribute may be
    // unmarked, while its copy is not.
    EXPECT_EQ(copy.GetAttrBez(ATTR_INHERITED), 1);
    // Starts at 2 because the inherited and the inverse mark may rightly differ from the source.
    // They are checked by name before and after this loop.
    for (std::int32_t index = 2; index < ToAttributeOv::ANZBEZ; ++index)
        EXPECT_EQ(copy.GetAttrBez(index), source.GetAttrBez(index)) << "specifier " << index;
    // An inverse attribute is marked before it is copied; the other side of a pair only when
    // the pairs are completed, after every copy was made.
    const std::int32_t inverse = source.GetAttrBez(ATTR_INVERSE) == 1 ? 1 : 0;
    // Traced by value: a source marked 1 gives a copy marked 1 with the same inverse name, and a
    // source marked 3 gives a copy marked 0 with an empty inverse name.
    EXPECT_EQ(copy.GetAttrBez(ATTR_INVERSE), inverse);
    EXPECT_EQ(U(copy.GetInverseName()), inverse == 1 ? U(source.GetInverseName()) : u"");
}

void ExpectOwn(const ToEntityOv& entity, std::int32_t n, const basemodeldata::Attribute& row,
               std::int32_t version, const ToStructureOv& store, Totals& totals) {
    // n is the position in the entity, counted from 1 and behind the copies. The pointer is used
    // without a check because ExpectBaseModel has already asserted the attribute count that covers
    // n.
    ToAttributeOv& a = *entity.GetAttributInfo(n);
    EXPECT_EQ(U(a.GetName()), row.name);
    EXPECT_EQ(a.GetAttrDataType(), row.TypeAt(version));
    ASSERT_EQ(a.CountSelectTypes(), static_cast<std::int32_t>(row.selects.size()));
    // Select types count from 1 in the model and from 0 in the row. They are compared as pointers
    // with the entity found by name in the same store, so a select type that leads to some other
    // entity of equal name would fail.
    for (std::size_t m = 0; m < row.selects.size(); ++m)
        EXPECT_EQ(a.GetSelectType(static_cast<std::int32_t>(m + 1)),
                  store.GetEntityByName(S(row.selects[m])));
    if (row.enumeration.empty()) {
        EXPECT_EQ(a.GetEnumeration(), nullptr);
    } else {
        // Here the attribute's link is checked by name alone; the items behind that name are
        // compared once for the whole store in ExpectEnumerations.
        ASSERT_NE(a.GetEnumeration(), nullptr);
        EXPECT_EQ(U(a.GetEnumeration()->GetName()), row.enumeration);
    }
    EXPECT_EQ(a.GetAggrType(), row.aggregate);
    // Both start at -1 so that a GetSize that wrote nothing could not be taken for bounds of 0.
    std::int32_t lower = -1, upper = -1;
    a.GetSize(&lower, &upper);
    EXPECT_EQ(lower, row.lower);
    EXPECT_EQ(upper, row.upper);
    for (std::int32_t index = 0; index < ToAttributeOv::ANZBEZ; ++index)
        EXPECT_EQ(a.GetAttrBez(index), row.specifiers[index]) << "specifier " << index;
    EXPECT_EQ(U(entity.GetBaseAttrOfInverse(n)), row.inverse);
    EXPECT_EQ(a.GetBulk(), row.bulk ? 1 : 0);
    EXPECT_EQ(a.GetDefaults(), nullptr);
    // The comparison adds 0 or 1. Marks 1 and 3 are the two sides of an inverse pair, so the two
    // sums have to come out equal, 28 each at the end of the walk.
    totals.ownInverse1 += row.specifiers[ATTR_INVERSE] == 1;
    totals.ownInverse3 += row.specifiers[ATTR_INVERSE] == 3;
}

void ExpectEnumerations(ToStructureOv& store, Totals& totals) {
    const auto& expected = Expected().enumerations;
    // An equal count together with a successful lookup of every listed name leaves no room for an
    // extra enumeration. A store that holds one of the host's own besides the seven fails here,
    // which is why the memory test deletes it first.
    ASSERT_EQ(store.CountEnumItems(), static_cast<std::int32_t>(expected.size()));
    for (const basemodeldata::Enumeration& e : expected) {
        SCOPED_TRACE(std::string(e.name.begin(), e.name.end()));
        Orvel::IEnumOv* made = store.GetEnumIfExists(S(e.name));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetNamespace(), BaseNamespace(store));
        EXPECT_TRUE(made->IsBaseElement());
        ASSERT_EQ(made->CountItems(), static_cast<std::int32_t>(e.items.size()));
        // Items count from 0 on both sides, unlike attributes and select types, which the model
        // counts from 1.
        for (std::size_t i = 0; i < e.items.size(); ++i) {
            EXPECT_EQ(U(made->GetItemName(static_cast<std::int32_t>(i))), e.items[i].name);
            EXPECT_EQ(made->GetItemValue(static_cast<std::int32_t>(i)), e.items[i].value);
        }
        totals.items += made->CountItems();
    }
}

// Walks the whole built model against the tables.
void ExpectBaseModel(ToStructureOv& store, std::int32_t version) {
    // Needs a store that holds the base model and nothing else, and the version the build really
    // ran with. That can differ from the version text: the URI with "64" is walked as 1064.
    const basemodeldata::Model& expected = Expected();
    ASSERT_EQ(store.CountEntities(), static_cast<std::int32_t>(expected.entities.size()));
    EXPECT_EQ(U(store.GetSchema()), u"Application_Model");
    Orvel::IModelNamespaceOv* nameSpace = BaseNamespace(store);
    ASSERT_NE(nameSpace, nullptr);
    Totals totals;
    for (std::size_t i = 0; i < expected.entities.size(); ++i) {
        const basemodeldata::Entity& e = expected.entities[i];
        SCOPED_TRACE(std::string(e.name.begin(), e.name.end()));
        // Entities count from 1 and must stand in the order of the table rows, so a build that
        // made the right entities in another order fails on the name below.
        ToEntityOv* entity = store.GetEntityByIndex(static_cast<std::int32_t>(i + 1));
        ASSERT_NE(entity, nullptr);
        EXPECT_EQ(U(entity->GetEntityName()), e.name);
        EXPECT_EQ(entity->GetIdentifier(), e.identifier);
        EXPECT_EQ(NameOf(entity->GetSupertype()), e.supertype);
        EXPECT_EQ(entity->IsSpecialEntity(), e.kind);
        EXPECT_EQ(entity->GetAbstract(), e.abstract ? 1 : 0);
        EXPECT_EQ(U(entity->GetSchema()), u"ASAM23");
        EXPECT_EQ(entity->GetNamespace(), nameSpace);
        totals.roots += e.supertype.empty();
        totals.abstract += e.abstract;

        // Collected in table order, which is also the order in which the entity must hold them.
        // The position in this list gives the attribute's place behind the copies.
        std::vector<const basemodeldata::Attribute*> own;
        for (const basemodeldata::Attribute& a : expected.attributes) {
            if (a.entity == e.name)
                own.push_back(&a);
        }
        const std::int32_t copies = ExpectedCopies(e);
        // An entity below ACL with two rows of its own must have 3 + 2 = 5 attributes: positions 1
        // to 3 are the copies, 4 and 5 its own. The assertion also covers the unchecked pointers
        // in the loops that follow.
        ASSERT_EQ(entity->CountAttributes(), copies + static_cast<std::int32_t>(own.size()));
        for (std::int32_t n = 1; n <= copies; ++n) {
            SCOPED_TRACE(n);
            // Copy n is compared with attribute n of the direct supertype, which may be a copy
            // itself. As the supertype is walked as an entity of its own, longer chains are
            // covered link by link.
            ExpectSameButInherited(*entity->GetAttributInfo(n),
                                   *entity->GetSupertype()->GetAttributInfo(n));
        }
        for (std::size_t k = 0; k < own.size(); ++k)
            ExpectOwn(*entity, copies + static_cast<std::int32_t>(k + 1), *own[k], version, store,
                      totals);
        // A second pass over copies and own attributes alike, reading from the built model and not
        // from the rows, so these sums describe what a host would find.
        for (std::int32_t n = 1; n <= entity->CountAttributes(); ++n) {
            const ToAttributeOv& a = *entity->GetAttributInfo(n);
            const std::u16string name = U(a.GetName());
            // Up to version 22 both names must have type 3, from 23 on type 4. An attribute with
            // the wrong type adds nothing, and the total falls short of 72.
            totals.versionTyped += (name == u"id" || name == u"objecttype") &&
                                   a.GetAttrDataType() == (version <= 22 ? 3 : 4);
            totals.inverse1 += a.GetAttrBez(ATTR_INVERSE) == 1;
            totals.bulk += a.GetBulk();
        }
        totals.attributes += entity->CountAttributes();
        totals.copies += copies;
    }
    ExpectEnumerations(store, totals);

    // The same numbers hold for all the versions built here, since a version changes types and not
    // the number of rows. They also fit together: 546 attributes less 344 copies leave 202 own
    // ones, and of the 35 attributes marked 1 for inverse, 28 are own and 7 are copies.
    EXPECT_EQ(totals.roots, 10);
    EXPECT_EQ(totals.abstract, 32);
    EXPECT_EQ(totals.attributes, 546);
    EXPECT_EQ(totals.copies, 344);
    EXPECT_EQ(totals.versionTyped, 72);
    EXPECT_EQ(totals.items, 62);
    EXPECT_EQ(totals.ownInverse1, 28);
    EXPECT_EQ(totals.ownInverse3, 28);
    EXPECT_EQ(totals.inverse1, 35);
    EXPECT_EQ(totals.bulk, 12);
    ToEntityOv* base = store.GetEntityByName(StringBase(u"asam_base_entity"));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->CountSubtypes(), 26);
    EXPECT_EQ(base->CountAllSubtypes(), 35);
    // Still one when the host made the namespace beforehand or when the model is built a second
    // time; a build that added its own beside it would show here.
    EXPECT_EQ(store.CountNamespaceItems(), 1);
    EXPECT_EQ(nameSpace->CountEntityItems(), 71);
    EXPECT_EQ(nameSpace->CountEnumItems(), 7);
}

// One build to walk. The name and version are passed on as text, while builds is what the walk
// uses to look up the types.
struct BuildCase {
    const char16_t* name;
    const char16_t* version;
    std::int32_t builds; // the version the build runs with
};

class BaseModelWalkTest : public testing::TestWithParam<BuildCase> {};

TEST_P(BaseModelWalkTest, BuildsEveryRowOfTheTables) {
    StorePtr store = NewStore();
    store->CreateBaseModel(StringBase(GetParam().name), StringBase(GetParam().version));
    ExpectBaseModel(*store, GetParam().builds);
}

// 22 and 23 lie on the two sides of the change in the type of "id", and 1064 is the version with
// the other type for "number_of_rows". It is reached twice, by its own number and through the URI
// with "64".
INSTANTIATE_TEST_SUITE_P(Versions, BaseModelWalkTest,
                         testing::Values(BuildCase{u"ASAM", u"22", 22},
                                         BuildCase{u"ASAM", u"23", 23},
                                         BuildCase{u"ASAM", u"26", 26},
                                         BuildCase{u"ASAM", u"1064", 1064},
                                         BuildCase{Orvel::basemodel::kNamespaceUri, u"64", 1064}),
                         [](const testing::TestParamInfo<BuildCase>& info) {
                             // gtest accepts only letters, digits and underscores in these names,
                             // so the URI cannot be used as it stands. The results are "ASAM_22"
                             // or "Uri_64", which must also differ from one another.
                             const std::u16string name = info.param.name;
                             const std::u16string version = info.param.version;
                             return (name == u"ASAM" ? std::string("ASAM") : std::string("Uri")) +
                                    "_" + std::string(version.begin(), version.end());
                         });

// What the name and the version text select, seen in the types of "id" and "number_of_rows".
TEST(BaseModelDispatchTest, NameAndVersionTextChooseTheVersion) {
    const std::u16string uri = Orvel::basemodel::kNamespaceUri;
    std::u16string upperUri = uri;
    // Raises the ASCII letters and leaves other characters alone, giving a URI that differs from
    // the real one in case only.
    for (char16_t& c : upperUri)
        c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
    struct Case {
        std::u16string name;
        const char16_t* version;
        Orvel::cValTypOv id;
        Orvel::cValTypOv rows;
    };
    // Leading blanks are skipped, and reading stops at the first letter, so "30abc" counts as 30.
    // The name matters as much as the number: "64" means 1064 with the URI but not with "ASAM",
    // "1064" gives the U64 rows with "ASAM" but not with the URI, and empty text gives I32 ids
    // with "ASAM" but I64 ids with the URI. 4294968360 is 2^32 + 1064, which 32-bit wrapping would
    // turn into 1064.
    const Case cases[] = {
        {u"ASAM", u"", Orvel::TYP_I32, Orvel::TYP_I32},
        {u"ASAM", u"22", Orvel::TYP_I32, Orvel::TYP_I32},
        {u"ASAM", u"  23", Orvel::TYP_I64, Orvel::TYP_I32},
        {u"asam", u"30abc", Orvel::TYP_I64, Orvel::TYP_I32},
        {u"ASAM", u"-5", Orvel::TYP_I32, Orvel::TYP_I32},
        {u"ASAM", u"64", Orvel::TYP_I64, Orvel::TYP_I32},
        {u"ASAM", u"1064", Orvel::TYP_I64, Orvel::TYP_U64},
        {u"ASAM", u"99999999999", Orvel::TYP_I64, Orvel::TYP_I32},
        // Saturates instead of wrapping round to 1064.
        {u"ASAM", u"4294968360", Orvel::TYP_I64, Orvel::TYP_I32},
        {uri, u"64", Orvel::TYP_I64, Orvel::TYP_U64},
        {upperUri, u"64", Orvel::TYP_I64, Orvel::TYP_U64},
        {uri, u"064", Orvel::TYP_I64, Orvel::TYP_U64},
        {uri, u"", Orvel::TYP_I64, Orvel::TYP_I32},
        {uri, u"1064", Orvel::TYP_I64, Orvel::TYP_I32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::string(c.name.begin(), c.name.end()) + " / " +
            std::string(c.version, c.version + std::char_traits<char16_t>::length(c.version)));
        // A fresh store for each case, because a build into a store that already has entities does
        // nothing and the earlier case's types would be read again.
        StorePtr store = NewStore();
        store->CreateBaseModel(S(c.name), StringBase(c.version));
        // Fatal, because the lookups below use the entities they find without checking for null.
        ASSERT_EQ(store->CountEntities(), 71);
        EXPECT_EQ(store->GetEntityByName(StringBase(u"asam_base_entity"))
                      ->GetAttributeDataType(StringBase(u"id")),
                  c.id);
        EXPECT_EQ(store->GetEntityByName(StringBase(u"aotest"))
                      ->GetAttributeDataType(StringBase(u"objecttype")),
                  c.id);
        EXPECT_EQ(store->GetEntityByName(StringBase(u"aosubmatrix"))
                      ->GetAttributeDataType(StringBase(u"number_of_rows")),
                  c.rows);
    }
}

TEST(BaseModelDispatchTest, OtherNamesAndProtectionChangeNothing) {
    StorePtr store = NewStore();
    // A schema of the host's own lets the last check tell whether a refused call had already begun
    // to set the base model's schema.
    store->SetSchema(StringBase(u"host"));
    for (const char16_t* name : {u"exp", u"EXP", u"someModel"}) {
        // Written out so that both outcomes are caught: no exception reaches ADD_FAILURE, and a
        // wrong code fails the comparison.
        try {
            store->CreateBaseModel(StringBase(name), StringBase(u"26"));
            ADD_FAILURE() << "no throw";
        } catch (const Orvel::cErrCodeOv& code) {
            EXPECT_EQ(code, Orvel::ERR_NOT_SUPPORTED);
        }
    }
    // Set after the refused names and tried with a name and version that would otherwise build, so
    // protection is the one reason left for the refusal.
    store->SetModelWriteProtection(true);
    try {
        store->CreateBaseModel(StringBase(u"ASAM"), StringBase(u"26"));
        ADD_FAILURE() << "no throw";
    } catch (const Orvel::cErrCodeOv& code) {
        EXPECT_EQ(code, Orvel::ERR_WRITE_PROTECTED);
    }
    EXPECT_EQ(store->CountEntities(), 0);
    EXPECT_EQ(store->CountEnumItems(), 0);
    EXPECT_EQ(U(store->GetSchema()), u"host");
}

TEST(BaseModelBuildTest, AStoreWithEntitiesOrNoStoreGetsNothing) {
    // With no store there is nothing to inspect afterwards; the call just has to return.
    BuildBaseModel(nullptr, 26);
    StorePtr store = NewStore();
    // A single entity of the host is enough to stop the whole build. CreateBaseModel then returns
    // without throwing, and neither enumerations nor the schema are touched.
    ASSERT_NE(store->CreateEntity(StringBase(u"mine"), 7), nullptr);
    store->CreateBaseModel(StringBase(u"ASAM"), StringBase(u"26"));
    EXPECT_EQ(store->CountEntities(), 1);
    EXPECT_EQ(store->CountEnumItems(), 0);
    EXPECT_EQ(U(store->GetSchema()), u"");
}

// A host's enumeration of a base-model name stays as the host made it, and the attributes use it.
TEST(BaseModelBuildTest, UsesAnEnumerationTheHostMadeAsItStands) {
    StorePtr store = NewStore();
    Orvel::IEnumOv* hosts = store->CreateEnum(StringBase(u"datatype"));
    // An item that the tables do not give this enumeration. If the build filled or replaced the
    // host's enumeration, the item checks below would show it.
    hosts->CreateItem(StringBase(u"mine"), 5);
    store->CreateBaseModel(StringBase(u"ASAM"), StringBase(u"26"));
    ASSERT_EQ(store->CountEntities(), 71);
    // Seven and not eight: the host's enumeration takes the place of the built one.
    EXPECT_EQ(store->CountEnumItems(), 7);
    EXPECT_EQ(store->GetEnumIfExists(StringBase(u"datatype")), hosts);
    ASSERT_EQ(hosts->CountItems(), 1);
    EXPECT_EQ(U(hosts->GetItemName(0)), u"mine");
    ToEntityOv* quantity = store->GetEntityByName(StringBase(u"aomeasurementquantity"));
    EXPECT_EQ(quantity->GetAttributInfo(quantity->GetAttributeIndex(StringBase(u"datatype")))
                  ->GetEnumeration(),
              hosts);
}

// The namespace of the base-model URI that the host made, even with a prefix, is the one the
// build uses: its prefix qualifies no name.
TEST(BaseModelBuildTest, UsesANamespaceTheHostMadeWithoutItsPrefix) {
    StorePtr store = NewStore();
    Orvel::IModelNamespaceOv* hosts =
        store->CreateNamespace(StringBase(u"x"), StringBase(Orvel::basemodel::kNamespaceUri));
    store->CreateBaseModel(StringBase(u"ASAM"), StringBase(u"26"));
    EXPECT_EQ(store->CountNamespaceItems(), 1);
    EXPECT_EQ(BaseNamespace(*store), hosts);
    // The walk compares the plain names, so an entity or enumeration qualified with "x" would fail
    // in it.
    ExpectBaseModel(*store, 26);
}

TEST(BaseModelBuildTest, BuildsAgainAfterItsEntitiesWereRemoved) {
    StorePtr store = NewStore();
    store->CreateBaseModel(StringBase(u"ASAM"), StringBase(u"26"));
    // Takes the last entity each time, until none is left. The ASSERT also ends the test if a
    // deletion is refused, as the count would then stay and the loop would not finish.
    while (store->CountEntities() > 0)
        ASSERT_EQ(store->DeleteEntity(store->GetEntityByIndex(store->CountEntities())),
                  Orvel::ERR_OK);
    // The loop deleted entities alone, so the second build has to get along with whatever else the
    // first one made. The walk still demands exactly the seven enumerations, and the namespace
    // must not be doubled.
    store->CreateBaseModel(StringBase(u"ASAM"), StringBase(u"26"));
    ExpectBaseModel(*store, 26);
    EXPECT_EQ(store->CountNamespaceItems(), 1);
}

// Memory running short at any allocation of the build: it completes as a whole, or throws 81
// and leaves the store as the host had it, every other run with the host's own namespace of the
// base-model URI. The sanitizer reports what a failed build leaks.
TEST(BaseModelBuildTest, AFailureOfMemoryTakesBackTheWholeBuild) {
    std::uint64_t allocations = 0;
    {
        StorePtr store = NewStore();
        // Taken after the store exists, so that its own allocations do not count towards the
        // build.
        const std::uint64_t before = ko::xel::osdep::TaskAllocationCount();
        store->CreateBaseModel(StringBase(u"ASAM"), StringBase(u"26"));
        allocations = ko::xel::osdep::TaskAllocationCount() - before;
    }
    ASSERT_GT(allocations, 100u);
    // Spreads the later runs over the whole build. With 6000 allocations the stride is 6000 / 150
    // + 1 = 41: n goes 1, 2, ... 40, then 81, 122 and so on up to 5985, which makes 185 runs.
    const std::uint32_t stride = static_cast<std::uint32_t>(allocations / 150 + 1);
    int failed = 0;
    int run = 0;
    // Every allocation of the first steps (name map, namespace, schema), then strided.
    for (std::uint32_t n = 1; n <= allocations + 1; n += n < 40 ? 1 : stride) {
        SCOPED_TRACE(n);
        StorePtr store = NewStore();
        store->SetSchema(StringBase(u"host"));
        Orvel::IEnumOv* hosts = store->CreateEnum(StringBase(u"hosts"));
        hosts->AppendItem(StringBase(u"one"));
        // A counter of its own picks the variant. The parity of n would not do: with an even
        // stride it stays the same from 40 on, and one of the two variants would no longer be
        // tried.
        Orvel::IModelNamespaceOv* hostsNamespace =
            run++ % 2 == 0 ? nullptr
                           : store->CreateNamespace(StringBase(u"x"),
                                                    StringBase(Orvel::basemodel::kNamespaceUri));
        // Both strings are made before the failure is armed, so that n counts allocations inside
        // CreateBaseModel and the strings themselves cannot be what fails.
        const StringBase name(u"ASAM");
        const StringBase version(u"26");
        try {
            // Lives inside the try block, so it is destroyed while the exception unwinds. The
            // checks in the catch block therefore run with working memory.
            ko::xel::osdep::ScopedAllocationFailure failure(n);
            store->CreateBaseModel(name, version);
        } catch (const Orvel::cErrCodeOv& code) {
            EXPECT_EQ(code, Orvel::ERR_NO_MEMORY);
            EXPECT_EQ(store->CountEntities(), 0);
            ASSERT_EQ(store->CountNamespaceItems(), hostsNamespace == nullptr ? 0 : 1);
            if (hostsNamespace != nullptr) {
                // Compared by pointer: a namespace that was deleted and made anew would have the
                // right count but leave the host with a dead pointer. The host's enumeration is
                // checked the same way below.
                EXPECT_EQ(store->GetNamespaceItem(0), hostsNamespace);
            }
            ASSERT_EQ(store->CountEnumItems(), 1);
            EXPECT_EQ(store->GetEnumItem(0), hosts);
            EXPECT_EQ(hosts->CountItems(), 1);
            EXPECT_EQ(U(store->GetSchema()), u"host");
            ++failed;
            continue;
        }
        // A build that completes is whole, also where a failure was absorbed on the way.
        store->DeleteEnum(StringBase(u"hosts"));
        ExpectBaseModel(*store, 26);
        if (hostsNamespace != nullptr) {
            EXPECT_EQ(BaseNamespace(*store), hostsNamespace);
        }
    }
    // Shows that the failures were really raised and reported. Without it the test would pass even
    // if no allocation ever failed and each build simply completed.
    EXPECT_GT(failed, 100);
}

// Base elements take no attributes through the interface (22). The forms that name their base
// attribute first need the super-entity to be the entity's base entity, and a base element is its
// own, so they refuse with 32 before that check.
TEST(BaseModelInUseTest, BaseElementsTakeNoNewAttributes) {
    StorePtr store = NewStore();
    store->CreateBaseModel(StringBase(u"ASAM"), StringBase(u"26"));
    Orvel::IEntityOv* test = store->GetEntity(StringBase(u"aotest"));
    Orvel::IEntityOv* environment = store->GetEntity(StringBase(u"aoenvironment"));
    Orvel::IAttributeOv* name =
        store->GetEntity(StringBase(u"aotestabstract"))->GetAttribute(StringBase(u"name"));
    Orvel::IEnumOv* datatype = store->GetEnum(StringBase(u"datatype"));
    const StringBase x(u"x");
    const StringBase children(u"children");
    const StringBase subtest(u"aosubtest");
    const StringBase envName(u"aoenvironment");
    constexpr auto kRef = Orvel::IAttributeOv::REF_FOLLOWED;
    // One form of creating an attribute, with the code its refusal must carry. The call is stored
    // and run later by ThrownCode, so the objects it captures by reference are declared before the
    // table.
    struct Case {
        const char* form;
        std::function<void()> call;
        Orvel::cErrCodeOv code;
    };
    // Two of the twelve forms name their base attribute by text and end in ERR_SUPERTYPE_LIST; the
    // other ten end in ERR_ENTITY_NOT_ALLOWED, including the two that pass the base attribute as
    // an object.
    const Case cases[] = {
        {"base name", [&] { test->CreateAttribute(x, StringBase(u"name")); },
         Orvel::ERR_SUPERTYPE_LIST},
        {"base name, defaults",
         [&] { test->CreateAttributeWithValue(x, StringBase(u"name"), nullptr); },
         Orvel::ERR_SUPERTYPE_LIST},
        {"base attribute", [&] { test->CreateAttribute(x, name); }, Orvel::ERR_ENTITY_NOT_ALLOWED},
        {"base attribute, defaults", [&] { test->CreateAttributeWithValue(x, name, nullptr); },
         Orvel::ERR_ENTITY_NOT_ALLOWED},
        {"derived reference", [&] { test->CreateAttribute(x, children, environment); },
         Orvel::ERR_ENTITY_NOT_ALLOWED},
        {"derived reference by name", [&] { test->CreateAttribute(x, children, subtest); },
         Orvel::ERR_ENTITY_NOT_ALLOWED},
        {"reference by name", [&] { test->CreateAttribute(x, envName, 0, 1, kRef); },
         Orvel::ERR_ENTITY_NOT_ALLOWED},
        {"reference", [&] { test->CreateAttribute(x, environment, 0, 1, kRef); },
         Orvel::ERR_ENTITY_NOT_ALLOWED},
        {"enumeration", [&] { test->CreateAttribute(x, datatype, 0, 1); },
         Orvel::ERR_ENTITY_NOT_ALLOWED},
        {"enumeration, defaults",
         [&] { test->CreateAttributeWithValue(x, datatype, 1, 1, nullptr); },
         Orvel::ERR_ENTITY_NOT_ALLOWED},
        {"value", [&] { test->CreateAttribute(x, Orvel::TYP_I32, 0, 1); },
         Orvel::ERR_ENTITY_NOT_ALLOWED},
        {"value, defaults",
         [&] { test->CreateAttributeWithValue(x, Orvel::TYP_I32, 1, 1, nullptr); },
         Orvel::ERR_ENTITY_NOT_ALLOWED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThrownCode(c.call), c.code) << c.form;
    // Counted after all twelve attempts, so a form that throws but leaves its attribute behind is
    // noticed too.
    EXPECT_EQ(test->CountAttributeItems(), 11);
}

// New elements below the base model: kind 0 takes only "instance_attributes" from its base
// element, kind 1 copies all of them; a base element without "instance_attributes" refuses.
TEST(BaseModelInUseTest, EntitiesDeriveFromBaseElements) {
    using Derivation = Orvel::IModelOv::cDerivationType;
    StorePtr store = NewStore();
    store->CreateBaseModel(StringBase(u"ASAM"), StringBase(u"26"));
    Orvel::IEntityOv* test = store->GetEntity(StringBase(u"aotest"));

    Orvel::IEntityOv* own = store->CreateEntity(StringBase(u"MyTest"), StringBase(u"aotest"),
                                                Derivation::DERIVED_FROM_BASE_ELEMENT);
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->CountAttributeItems(), 1);
    EXPECT_EQ(U(own->GetAttributeItem(0)->GetBaseName()), u"instance_attributes");
    EXPECT_EQ(own->GetBaseEntity(), test);
    // The refusal seen for base elements does not pass down: an entity derived from one takes new
    // attributes through the same interface.
    EXPECT_NE(own->CreateAttribute(StringBase(u"mine"), Orvel::TYP_I32, 0, 1), nullptr);

    Orvel::IEntityOv* full = store->CreateEntity(StringBase(u"MyFullTest"), StringBase(u"aotest"),
                                                 Derivation::FULL_SUB_ENTITY);
    ASSERT_NE(full, nullptr);
    ASSERT_EQ(full->CountAttributeItems(), 11);
    // The copies must also keep the order of the base element, as item n is compared with item n.
    for (std::int32_t n = 0; n < 11; ++n)
        EXPECT_EQ(U(full->GetAttributeItem(n)->GetBaseName()),
                  U(test->GetAttributeItem(n)->GetBaseName()))
            << n;

    EXPECT_EQ(ThrownCode([&] {
                  store->CreateEntity(StringBase(u"Mine"), StringBase(u"asam_appl_entity"),
                                      Derivation::DERIVED_FROM_BASE_ELEMENT);
              }),
              Orvel::ERR_WRITE_PROTECTED);
    // The 71 base elements and the two derived entities. The refused "Mine" must not have stayed
    // in the list.
    EXPECT_EQ(store->CountEntityItems(), 73);
}

// A read-only base model: protected, whole, and destroyed by its last Release, which also
// detaches the namespace view a host still holds.
TEST(BaseModelInUseTest, AReadOnlyModelHoldsTheBaseModel) {
    StorePtr store = NewStore();
    void* object = nullptr;
    ASSERT_EQ(store->QueryInterface(Orvel::IID_IModelUtilOv, &object), ko::com::S_OK);
    auto* util = static_cast<Orvel::IModelUtilOv*>(object);
    Orvel::IModelOv* model = util->CreateReadOnlyModel(StringBase(u"ASAM"), StringBase(u"26"));
    // Gives back the reference that QueryInterface handed out. The new model does not depend on it
    // and is used from here on.
    EXPECT_EQ(util->Release(), 0u);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->CountEntityItems(), 71);
    EXPECT_EQ(model->CountEnumItems(), 7);
    Orvel::IModelNamespaceOv* view =
        model->GetNamespaceByUri(StringBase(Orvel::basemodel::kNamespaceUri));
    EXPECT_EQ(view->CountEntityItems(), 71);
    // Protection is tried in three places: a new entity, a new attribute on an existing entity,
    // and a second base model. The last would be a silent no-op in an unprotected store with
    // entities, so the throw shows that protection is tested first.
    EXPECT_EQ(ThrownCode([&] {
                  model->CreateEntity(StringBase(u"MyTest"), StringBase(u"aotest"),
                                      Orvel::IModelOv::FULL_SUB_ENTITY);
              }),
              Orvel::ERR_WRITE_PROTECTED);
    EXPECT_EQ(ThrownCode([&] {
                  model->GetEntity(StringBase(u"aotest"))
                      ->CreateAttribute(StringBase(u"x"), Orvel::TYP_I32, 0, 1);
              }),
              Orvel::ERR_WRITE_PROTECTED);
    EXPECT_EQ(ThrownCode([&] { model->CreateBaseModel(StringBase(u"ASAM"), StringBase(u"26")); }),
              Orvel::ERR_WRITE_PROTECTED);
    // Must come before the model's Release. This reference keeps the view alive after the model is
    // destroyed, so that GetModel can still be asked and answer null; the view's own last Release
    // then ends it.
    view->AddRef();
    EXPECT_EQ(model->Release(), 0u);
    EXPECT_EQ(view->GetModel(), nullptr);
    EXPECT_EQ(view->Release(), 0u);
}

} // namespace
