// EXPRESS schema files as written, byte for byte against the golden files in tests/data.
#include "exchange/ExpressSchemaWriter.h"

#include "foundation/osdep/OpenStdioFile.h"

#include "model/BaseModel.h"
#include "model/ToEntityOv.h"
#include "model/ToStructureOv.h"
#include "tests/exchange/ExchangeTestSupport.h"
#include "tests/model/StoreTestSupport.h"
#include "values/IEnumOv.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using namespace mivosr_test;
using ko::xel::StringBase;

// Builds models through the store's own calls, saves them as EXPRESS and compares the bytes with
// golden files; a few tests ask WriteExpressAttributeType for a single line instead. Each test
// gets a fresh store, a folder of its own and a pinned clock, because the schema carries a time
// stamp. Names are given in mixed case and come out in lower case.
class ExpressSchemaWriterTest : public ::testing::Test {
protected:
    // A failed save is reported but does not stop the test, and a missing file reads as empty
    // text. Each call writes the same file, so only the latest schema is there to compare.
    std::string Save() {
        EXPECT_EQ(store_->SaveMetaData(folder_.Text("model.exp"), 0), Orvel::ERR_OK);
        return ReadAll(folder_ / "model.exp");
    }
    ToEntityOv* Entity(const char16_t* name) { return store_->CreateEntity(name, 0); }

    // Members are destroyed in reverse order: the store goes first, then the folder with its
    // files, and the system clock and time zone come back last.
    FixedStampScope stamp_;
    TestFolder folder_;
    StorePtr store_ = NewStore();
};

TEST_F(ExpressSchemaWriterTest, AnEmptyModelGivesTheSchemaFrame) {
    EXPECT_EQ(Save(), Golden("express-empty.exp"));
}

// The measurement example: supertype and subtypes with a constraint, an optional list, an
// inverse set with FOR.
TEST_F(ExpressSchemaWriterTest, WritesTheMeasurementExample) {
    store_->SetSchema(u"example");
    ToEntityOv* base = Entity(u"Base");
    ToEntityOv* measurement = Entity(u"Measurement");
    ToEntityOv* trace = Entity(u"Trace");
    ToEntityOv* track = Entity(u"Track");
    ToEntityOv* part = Entity(u"Part");
    measurement->SetAbstract(1);
    measurement->SetOneOf(1);
    // Each call links one side only, so both are needed for the clause to appear in both entities.
    for (ToEntityOv* sub : {trace, track}) {
        measurement->AddSubtype(sub);
        sub->AddSupertype(measurement);
    }
    // Only this side is linked, so base lists no subtype in the golden file. The round-trip test
    // depends on that: reading the file links both sides and changes base's declaration.
    measurement->AddSupertype(base);
    measurement->AddAttribute(u"Name", Orvel::TYP_STRING);
    measurement->AddAttribute(u"Values", Orvel::TYP_F64, AGGR_SEQUENCE, 0, -1);
    measurement->AttachAttrSpecifier(u"Values", u"AGGRTYPE", 1);
    measurement->AttachAttrSpecifier(u"Values", u"OPTIONAL", 1);
    // An upper bound of 0 means an open end and is written as "?".
    measurement->AddAttribute(u"Parts", part, AGGR_SEQUENCE, 0, 0);
    measurement->AttachAttrSpecifier(u"Parts", u"AGGRTYPE", 0);
    // The inverse is attached by name, before part has an attribute called Owner; the order of
    // these two calls is free.
    measurement->AttachInverse(u"Parts", u"Owner");
    part->AddAttribute(u"Owner", measurement);
    EXPECT_EQ(Save(), Golden("express-example.exp"));
}

// Enumerations, the two fixed types once per file, selects named and anonymous once each,
// named types, the base types of every value type, and the header entities left out.
TEST_F(ExpressSchemaWriterTest, WritesEveryTypeEachDefinedOnce) {
    Orvel::IEnumOv* color = store_->CreateEnum(u"Color");
    color->CreateItem(u"Red", 0);
    color->CreateItem(u"Green", 1);
    // An entity belongs to the schema that is set when it is created. file_name is made under
    // header_schema and is left out of the file; the schema must be switched before the entities
    // that should appear.
    store_->SetSchema(u"header_schema");
    Entity(u"file_name")->AddAttribute(u"name", Orvel::TYP_STRING);
    store_->SetSchema(u"Kinds");
    ToEntityOv* a = Entity(u"A");
    ToEntityOv* b = Entity(u"B");
    ToEntityOv* unit = Entity(u"Unit");
    a->AddAttribute(u"Created", Orvel::TYP_TIME);
    a->AddAttribute(u"Anything", Orvel::TYP_NONE);
    a->AddAttribute(u"Paint", color, AGGR_SEQUENCE, 2, 5);
    a->AttachAttrSpecifier(u"Paint", u"AGGRTYPE", 2);
    a->AddAttribute(u"Flag", Orvel::TYP_I16);
    a->AttachAttrSpecifier(u"Flag", u"LOGICAL", 1);
    a->AddAttribute(u"Maybe", Orvel::TYP_I16);
    a->AttachAttrSpecifier(u"Maybe", u"LOGICAL", 2);
    ToEntityOv* const pair[] = {a, b};
    a->AddAttribute(u"Either", pair, 2);
    a->AttachSelectName(u"Either", u"A_Or_B");
    a->AddAttribute(u"Inherited", Orvel::TYP_F64);
    a->AttachAttrSpecifier(u"Inherited", u"INHERITED", 1);
    // Both Length attributes hold this one number, so they share a single type name.
    const std::int32_t measure = store_->NewTypeString(3);
    store_->AddToTypeString(measure, u"Length_Measure");
    a->AddAttribute(u"Length", Orvel::TYP_F64);
    // Attributes count from 1, so the count is also the position of the one just added.
    a->GetAttributInfo(a->CountAttributes())->SetAttrBez(ATTR_TYPE_STRING, measure);
    for (const auto type : {Orvel::TYP_U8, Orvel::TYP_I32, Orvel::TYP_I64, Orvel::TYP_U64,
                            Orvel::TYP_U32, Orvel::TYP_U16, Orvel::TYP_I8, Orvel::TYP_F32}) {
        // The last letter is 'a' plus the numeric value of the type, which keeps the eight names
        // apart. Renumbering the value types would therefore change the golden file.
        StringBase name(u"Type");
        name.Append(static_cast<char16_t>(u'a' + static_cast<int>(type)));
        a->AddAttribute(name, type, AGGR_SEQUENCE, 1, 3);
        a->AttachAttrSpecifier(name, u"AGGRTYPE", 3);
    }
    b->AddAttribute(u"Changed", Orvel::TYP_TIME);
    b->AddAttribute(u"Other", pair, 2);
    // This name differs from A_Or_B only in case. Both come out as a_or_b, which must be defined
    // once.
    b->AttachSelectName(u"Other", u"a_or_b");
    b->AddAttribute(u"Length", Orvel::TYP_F64);
    b->GetAttributInfo(b->CountAttributes())->SetAttrBez(ATTR_TYPE_STRING, measure);
    unit->AddAttribute(u"Name", Orvel::TYP_STRING);
    unit->AddAttribute(u"Factor", Orvel::TYP_F64);
    // An unnamed select is named after the attribute's position and its entity: the third
    // attribute of unit gives sel_3_unit.
    unit->AddAttribute(u"Target", pair, 2);
    EXPECT_EQ(Save(), Golden("express-kinds.exp"));
}

// The built-in base model as a schema, for the reader to read back. Its versions differ only in
// integer types (long, 64-bit, unsigned 64-bit), which are all written INTEGER.
TEST_F(ExpressSchemaWriterTest, WritesTheBaseModel) {
    const std::pair<const char16_t*, const char16_t*> builds[] = {
        {u"ASAM", u"22"},
        {u"ASAM", u"23"},
        {u"ASAM", u"26"},
        {u"ASAM", u"1064"},
        {Orvel::basemodel::kNamespaceUri, u"64"}};
    for (const auto& [name, version] : builds) {
        // The version is narrowed unit by unit for the trace text, which works because it holds
        // ASCII digits only.
        SCOPED_TRACE(std::string(version, version + std::char_traits<char16_t>::length(version)));
        // A new store for each version, since a second base model would otherwise be added to the
        // first.
        store_ = NewStore();
        store_->CreateBaseModel(name, version);
        EXPECT_EQ(Save(), Golden("base-model.exp"));
    }
}

TEST_F(ExpressSchemaWriterTest, AttributeLinesAndTheirMarkers) {
    ToEntityOv* unit = Entity(u"Unit");
    ToEntityOv* other = Entity(u"Other");
    unit->AddAttribute(u"Name", Orvel::TYP_STRING);
    unit->AddAttribute(u"When", Orvel::TYP_TIME);
    ToEntityOv* const pair[] = {unit, other};
    unit->AddAttribute(u"Target", pair, 2);
    // The slots start at -1, so the 0 expected for a plain type proves that the slot was written.
    // Attribute n uses slot n - 1.
    std::int32_t markers[3] = {-1, -1, -1};
    EXPECT_EQ(WriteExpressAttributeType(markers, 1, unit, store_.get()), u"  name : STRING");
    EXPECT_EQ(WriteExpressAttributeType(markers, 2, unit, store_.get()), u"  when : t_date");
    EXPECT_EQ(WriteExpressAttributeType(markers, 3, unit, store_.get()), u"  target : sel_3_unit");
    EXPECT_EQ(markers[0], 0);
    EXPECT_EQ(markers[1], kExpressDateType);
    EXPECT_EQ(markers[2], kExpressAnonymousSelect);
    // unit has three attributes at this point, so position 4 gives empty text.
    EXPECT_EQ(WriteExpressAttributeType(markers, 4, unit, store_.get()), u"");
    // A reference to any entity and a binary object have their own forms.
    unit->AddAttribute(u"Anyone", static_cast<ToEntityOv*>(nullptr));
    unit->AddAttribute(u"Blob", Orvel::TYP_BLOB);
    // Positions 4 and 5 use the slots 3 and 4, so the array needs five.
    std::int32_t more[5] = {};
    EXPECT_EQ(WriteExpressAttributeType(more, 4, unit, store_.get()), u"  anyone : ???");
    EXPECT_EQ(WriteExpressAttributeType(more, 5, unit, store_.get()), u"  blob : BINARY");
}

TEST_F(ExpressSchemaWriterTest, AnUnknownConstraintKeepsTheParenthesesBalanced) {
    ToEntityOv* base = Entity(u"Base");
    ToEntityOv* sub = Entity(u"Sub");
    base->AddSubtype(sub);
    // 7 is none of the known constraints: the subtypes are then listed without a keyword and with
    // one closing parenthesis.
    base->SetOneOf(7);
    EXPECT_NE(Save().find("ENTITY base\n SUPERTYPE OF (\n   sub);\n"), std::string::npos);
}

// part never gets an attribute called Owner, so the name after FOR comes from what AttachInverse
// stored. It is written in lower case although the store is case-sensitive.
TEST_F(ExpressSchemaWriterTest, ACaseSensitiveStoreFindsTheInverseByNumber) {
    store_->SetCaseSensitivity(1);
    ToEntityOv* owner = Entity(u"Owner");
    ToEntityOv* part = Entity(u"Part");
    owner->AddAttribute(u"Parts", part, AGGR_SEQUENCE, 0, 0);
    owner->AttachInverse(u"Parts", u"Owner");
    std::int32_t marker = 0;
    EXPECT_EQ(WriteExpressAttributeType(&marker, 1, owner, store_.get()),
              u"  parts : SET [0:?] OF part FOR owner");
}

TEST_F(ExpressSchemaWriterTest, AFileThatCannotBeWrittenAnswers60AndKeepsTheOldOne) {
    const std::string target = folder_.WriteFile("model.exp", "old schema");
    EXPECT_EQ(store_->SaveMetaData(folder_.Text("missing/model.exp"), 0), Orvel::ERR_PLUGIN_STATE);
    {
        // Writes fail only while this object lives; the block ends it before the old file is read
        // back.
        ko::xel::osdep::ScopedFileWriteFailure full(10);
        EXPECT_EQ(store_->SaveMetaData(folder_.Text("model.exp"), 0), Orvel::ERR_PLUGIN_STATE);
    }
    EXPECT_EQ(ReadAll(target), "old schema");
    // One entry in the folder means that the failed save left no partial or temporary file beside
    // the old schema.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()),
                            std::filesystem::directory_iterator()),
              1);
    // On Linux this device accepts being opened and fails every write for lack of space.
    EXPECT_EQ(store_->SaveMetaData(u"/dev/full", 0), Orvel::ERR_PLUGIN_STATE);
}

} // namespace
