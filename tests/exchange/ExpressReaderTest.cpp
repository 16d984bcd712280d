// Reading EXPRESS schemas into a store: entities, type relations, attributes with their
// specifiers, enumerations, selects, named types and the resolution at the schema's end.
#include "model/ToAttributeOv.h"
#include "model/ToEntityOv.h"
#include "tests/exchange/ReaderTestSupport.h"
#include "values/IEnumOv.h"

#include <gtest/gtest.h>

#include <string>

using namespace mivosr_test;
using ko::xel::StringBase;

namespace {

// Reads EXPRESS schema text with Read or ReadInto and checks the answer, the log, the output and
// the entities that end up in the store. Read fills the fixture's own store, while ReadInto takes
// a store from NewStore, for tests that read twice or compare two reads. The helpers below look
// names up in the fixture's store or flatten its lists into comma-separated text, so one
// comparison covers count, order and spelling. Positions of entities, attributes, subtypes and
// supertypes all count from 1.
class ExpressReaderTest : public ReaderTest {
protected:
    ToEntityOv* Entity(const char16_t* name) const { return store->GetEntityByName(name); }

    // The separator goes in front of every name but the first, so two subtypes give "trace,track"
    // and an entity without relations gives "". The entity is dereferenced unchecked, so a test
    // must be sure that it exists.
    std::string Names(ToEntityOv* entity, bool subtypes) const {
        std::string names;
        const std::int32_t n = subtypes ? entity->CountSubtypes() : entity->CountSupertypes();
        for (std::int32_t i = 1; i <= n; ++i) {
            ToEntityOv* other = subtypes ? entity->GetSubtype(i) : entity->GetSupertype(i);
            names += (i > 1 ? "," : "") + Ascii(other->GetEntityName());
        }
        return names;
    }

    // Inherited attributes are counted too: trace declares none of its own and still gives
    // "name,values,parts".
    std::string AttributeNames(ToEntityOv* entity) const {
        std::string names;
        for (std::int32_t i = 1; i <= entity->CountAttributes(); ++i)
            names += (i > 1 ? "," : "") + Ascii(entity->GetAttributeName(i));
        return names;
    }

    // The order is the one the store's index gives, which need not be the order of the
    // declarations.
    std::string EntityOrder() const {
        std::string names;
        for (std::int32_t i = 1; i <= store->CountEntities(); ++i)
            names += (i > 1 ? "," : "") + Ascii(store->GetEntityByIndex(i)->GetEntityName());
        return names;
    }
};

// The writer's own layout of an entity with every clause, read back.
const char* const MeasurementSchema = R"(SCHEMA trelk_mur1;
  (* Wed, 02. Jan 1980 / 02:03:55 *)


ENTITY base;
END_ENTITY;

ENTITY measurement
 ABSTRACT SUPERTYPE OF (ONEOF(
   trace,
   track) )
 SUBTYPE OF (base);
  name : STRING;
  values : OPTIONAL LIST [0:?] OF REAL;
 INVERSE
  parts : SET [0:?] OF part FOR owner;
END_ENTITY;

ENTITY trace
 SUBTYPE OF (measurement);
END_ENTITY;

ENTITY track
 SUBTYPE OF (measurement);
END_ENTITY;

ENTITY part;
  owner : measurement;
END_ENTITY;

END_SCHEMA;
)";

// The schema names trace, track and part before it declares them, so this also covers references
// that are resolved later.
TEST_F(ExpressReaderTest, WritersEntityLayoutBuildsTheModel) {
    ASSERT_EQ(Read(MeasurementSchema), Orvel::ERR_OK) << log;
    EXPECT_EQ(Ascii(store->GetSchema()), "trelk_mur1");
    EXPECT_EQ(EntityOrder(), "base,measurement,trace,track,part");

    ToEntityOv* measurement = Entity(u"measurement");
    ASSERT_NE(measurement, nullptr);
    // Identifiers follow the order of the ENTITY declarations; measurement is the second one.
    EXPECT_EQ(measurement->GetIdentifier(), 2);
    EXPECT_EQ(measurement->GetAbstract(), 1);
    EXPECT_EQ(measurement->GetOneOf(), 1);
    EXPECT_EQ(Names(measurement, true), "trace,track");
    EXPECT_EQ(Names(measurement, false), "base");
    EXPECT_EQ(Names(Entity(u"trace"), false), "measurement");
    EXPECT_EQ(AttributeNames(measurement), "name,values,parts");

    EXPECT_EQ(measurement->GetAttributeDataType(1), Orvel::TYP_STRING);
    EXPECT_EQ(measurement->GetAttributeAggrType(1), AGGR_VALUE);

    // Both start at -1, a value the schema does not contain, so the zeros below prove that the
    // call filled them in. The open end "?" of [0:?] reads as 0.
    std::int32_t lower = -1;
    std::int32_t upper = -1;
    EXPECT_EQ(measurement->GetAttributeDataType(2), Orvel::TYP_F64);
    EXPECT_EQ(measurement->GetAttributeAggrType(2), AGGR_SEQUENCE);
    measurement->GetAttributeAggrSize(2, &lower, &upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 0);
    // LIST gives 1 here, and the SET of the third attribute gives 0 below.
    EXPECT_EQ(measurement->GetAttrBez(2, ATTR_AGGRTYPE), 1);
    EXPECT_EQ(measurement->GetAttrBez(2, ATTR_OPTIONAL), 1);

    // An inverse is an ordinary reference attribute of the entity named after OF, with the name
    // after FOR kept beside it.
    EXPECT_EQ(measurement->GetAttributeDataType(3), Orvel::TYP_REF);
    EXPECT_EQ(measurement->GetAttRef(3, 1), Entity(u"part"));
    EXPECT_EQ(measurement->GetAttrBez(3, ATTR_INVERSE), 1);
    EXPECT_EQ(measurement->GetAttrBez(3, ATTR_AGGRTYPE), 0);
    EXPECT_EQ(Ascii(measurement->GetBaseAttrOfInverse(3)), "owner");
    // The partner learns the inverse's name.
    EXPECT_EQ(Entity(u"part")->GetAttrBez(1, ATTR_INVERSE), 3);

    // Subtypes receive their supertypes' attributes in front of their own.
    EXPECT_EQ(AttributeNames(Entity(u"trace")), "name,values,parts");
    EXPECT_TRUE(LogHas("\nExpress-File read successfully.\n")) << log;
    EXPECT_TRUE(LogHas("Status=0\n")) << log;
}

// The whole log is compared, so a token that is dropped, doubled or respaced fails the test. The
// blank line before the success message comes from the newline that the message starts with.
TEST_F(ExpressReaderTest, LogHoldsEveryTokenThenTheStatus) {
    ASSERT_EQ(Read("SCHEMA s;\nENTITY a;\nEND_ENTITY;\nEND_SCHEMA;\n"), Orvel::ERR_OK);
    EXPECT_EQ(log, "SCHEMA s;\nENTITY a;\nEND_ENTITY;\nEND_SCHEMA;\n"
                   "\nExpress-File read successfully.\nStatus=0\n");
}

// Entity b is first met in a's SUBTYPE clause, before anything is known about it, and its own
// declaration must fill that same entity instead of adding a second one.
TEST_F(ExpressReaderTest, SubtypeBeforeItsSupertypeMakesAPlaceholderThatTheDeclarationTakes) {
    ASSERT_EQ(Read("SCHEMA s;\nENTITY a\n SUBTYPE OF (b);\nEND_ENTITY;\n"
                   "ENTITY b;\n  x : INTEGER;\nEND_ENTITY;\nEND_SCHEMA;\n"),
              Orvel::ERR_OK)
        << log;
    ASSERT_NE(Entity(u"b"), nullptr);
    // b is numbered by its declaration, the second in the text.
    EXPECT_EQ(Entity(u"b")->GetIdentifier(), 2);
    EXPECT_EQ(Names(Entity(u"b"), true), "a");
    // Sorted by identifier: the placeholder made first ends behind a.
    EXPECT_EQ(EntityOrder(), "a,b");
    // a was closed before x was read, so attributes can only be handed down to subtypes after a's
    // own END_ENTITY.
    EXPECT_EQ(AttributeNames(Entity(u"a")), "x");
}

// The same body is read under two schema names. It declares zeta before alpha, so sorting by name
// shows as a changed order.
TEST_F(ExpressReaderTest, SchemaNamesStartingWithGeSortByName) {
    const std::string body =
        ";\nENTITY zeta;\nEND_ENTITY;\nENTITY alpha;\nEND_ENTITY;\nEND_SCHEMA;\n";
    ASSERT_EQ(Read("SCHEMA GENERIC_MODEL" + body), Orvel::ERR_OK);
    EXPECT_EQ(EntityOrder(), "alpha,zeta");
    StorePtr other = NewStore();
    // EntityOrder looks only at the fixture's store, hence the direct index here. zeta coming
    // first means that the declaration order was kept.
    ASSERT_EQ(ReadInto(other.get(), "SCHEMA model" + body), Orvel::ERR_OK);
    EXPECT_EQ(Ascii(other->GetEntityByIndex(1)->GetEntityName()), "zeta");
}

// Except for colour, the types that probe names are defined after it, so its attributes can only
// get their final data types once the whole schema is read.
TEST_F(ExpressReaderTest, NamedTypesEnumerationsAndSelectsResolveAtTheEnd) {
    ASSERT_EQ(Read(R"(SCHEMA s;
TYPE colour = ENUMERATION OF (
    red, (* 0 *)
    green); (* 1 *)
END_TYPE;

TYPE nothing = ENUMERATION OF (
);
END_TYPE;

ENTITY probe;
  stamp : t_date;
  tint : colour;
  target : sel_3_probe;
  any : t_unknown;
  label : label_text;
  hole : ???;
  flag : BOOLEAN;
  state : LOGICAL;
  tiny : INTEGER (1);
  short : INTEGER (2);
  single : REAL (4);
END_ENTITY;

TYPE t_date = STRING;
END_TYPE;

TYPE sel_3_probe = SELECT (
  probe,
  track );
END_TYPE;

TYPE t_unknown = SELECT (
  t_short,
  t_long,
  t_float,
  t_double,
  t_string,
  t_boolean );
END_TYPE;

TYPE label_text = STRING;
END_TYPE;

ENTITY track;
END_ENTITY;

END_SCHEMA;
)"),
              Orvel::ERR_OK)
        << log;
    EXPECT_EQ(EntityOrder(), "probe,track");
    ToEntityOv* probe = Entity(u"probe");
    ASSERT_NE(probe, nullptr);
    // t_date is defined as STRING just like label_text, yet it becomes a time while label_text
    // stays a string.
    EXPECT_EQ(probe->GetAttributeDataType(1), Orvel::TYP_TIME);

    // An enumeration attribute has the data type string; what sets it apart is the enumeration
    // attached to it.
    EXPECT_EQ(probe->GetAttributeDataType(2), Orvel::TYP_STRING);
    ASSERT_NE(probe->GetAttributInfo(2)->GetEnumeration(), nullptr);
    Orvel::IEnumOv* colour = probe->GetAttributInfo(2)->GetEnumeration();
    EXPECT_EQ(colour->CountItems(), 2);
    // Items count from 0 in the order they are read: red is 0, green is 1.
    EXPECT_EQ(colour->GetEnumValue(u"green"), 1);
    // An enumeration without items must still exist in the store, which is why its presence is
    // asserted before its count.
    ASSERT_NE(store->GetEnumIfExists(u"nothing"), nullptr);
    EXPECT_EQ(store->GetEnumIfExists(u"nothing")->CountItems(), 0);

    EXPECT_EQ(probe->GetAttributeDataType(3), Orvel::TYP_REF);
    // The select lists the entity that holds the attribute and one that is declared only later;
    // both must resolve to the real entities, in the order written.
    ASSERT_EQ(probe->CountAttRefSelects(3), 2);
    EXPECT_EQ(probe->GetAttRef(3, 1), probe);
    EXPECT_EQ(probe->GetAttRef(3, 2), Entity(u"track"));
    EXPECT_EQ(probe->GetAttrBez(3, ATTR_DEFTYPE), 2);
    // The attribute holds only the number of a type string; the store keeps the text, and entry 1
    // is the type's name.
    EXPECT_EQ(Ascii(store->GetTypeString(probe->GetAttrBez(3, ATTR_TYPE_STRING), 1)),
              "sel_3_probe");

    // A select of types the schema does not define leaves a value of any type.
    EXPECT_EQ(probe->GetAttributeDataType(4), Orvel::TYP_NONE);
    // A named type of a base type keeps its type string.
    EXPECT_EQ(probe->GetAttributeDataType(5), Orvel::TYP_STRING);
    EXPECT_EQ(Ascii(store->GetTypeString(probe->GetAttrBez(5, ATTR_TYPE_STRING), 1)), "label_text");
    EXPECT_EQ(probe->GetAttributeDataType(6), Orvel::TYP_REF);
    EXPECT_EQ(probe->CountAttRefSelects(6), 0);

    EXPECT_EQ(probe->GetAttributeDataType(7), Orvel::TYP_I16);
    // BOOLEAN and LOGICAL are told apart by this specifier alone: 1 and 2.
    EXPECT_EQ(probe->GetAttrBez(7, ATTR_LOGICAL), 1);
    EXPECT_EQ(probe->GetAttrBez(8, ATTR_LOGICAL), 2);
    // The size in parentheses picks the type: one byte gives the unsigned U8, two bytes the signed
    // I16, and a four-byte REAL gives F32.
    EXPECT_EQ(probe->GetAttributeDataType(9), Orvel::TYP_U8);
    EXPECT_EQ(probe->GetAttributeDataType(10), Orvel::TYP_I16);
    EXPECT_EQ(probe->GetAttributeDataType(11), Orvel::TYP_F32);

    // No placeholder is left: neither named types nor enumerations stay as entities.
    for (const char16_t* gone : {u"t_date", u"colour", u"sel_3_probe", u"t_unknown", u"label_text"})
        EXPECT_EQ(Entity(gone), nullptr);
}

TEST_F(ExpressReaderTest, KeywordsTakeAnyCaseWhereTheyMayAndIgnoredClausesAreSkipped) {
    // The expected output can be traced: "<>" in the WHERE clause gives the first two TokSon
    // lines, "SIZEOF(a) > 0" the third and "x > 0" the fourth. The doubled quote in 'x''y' must
    // not end the string early.
    ASSERT_EQ(Read(R"(a preamble
schema s;
Entity a;
  string : STRING;
DERIVE
  d : REAL := 1.5 * x;
UNIQUE ur1 : string;
WHERE wr1 : string <> 'x''y';
end_entity;
RULE r FOR (a);
  WHERE check : SIZEOF(a) > 0;
END_RULE;
FUNCTION f(x : INTEGER) : BOOLEAN;
  RETURN (x > 0);
END_FUNCTION;
end_schema;
and after it)"),
              Orvel::ERR_OK)
        << log;
    // Other characters are reported as they are read; outside text is copied.
    EXPECT_EQ(output, "a preamble\nTokSon(<)\nTokSon(>)\nTokSon(>)\nTokSon(>)\nand after it");
    ASSERT_NE(Entity(u"a"), nullptr);
    // The keyword string serves as an attribute name here, and the derived d does not become an
    // attribute.
    EXPECT_EQ(AttributeNames(Entity(u"a")), "string");
}

TEST_F(ExpressReaderTest,
       AttributeOfTheSameNameReplacesTheInheritedOneAndFreshDeclarationsStartClear) {
    ASSERT_EQ(Read(R"(SCHEMA s;
ENTITY a;
  n : STRING;
 INVERSE
  back : b FOR link;
END_ENTITY;
ENTITY b;
  link : a;
  n : INTEGER;
  n : OPTIONAL REAL;
END_ENTITY;
END_SCHEMA;
)"),
              Orvel::ERR_OK)
        << log;
    ToEntityOv* b = Entity(u"b");
    // b declares n twice, and the later declaration takes the place of the earlier one, so n is
    // listed once.
    EXPECT_EQ(AttributeNames(b), "link,n");
    EXPECT_EQ(b->GetAttributeDataType(2), Orvel::TYP_F64);
    // The replacement leaves the mark 2, while type and OPTIONAL come from the last declaration
    // alone.
    EXPECT_EQ(b->GetAttrBez(2, ATTR_INHERITED), 2);
    EXPECT_EQ(b->GetAttrBez(2, ATTR_OPTIONAL), 1);
    // The inverse in a names link before b is declared, so the mark is set later. The number is no
    // position: back is a's second attribute.
    EXPECT_EQ(b->GetAttrBez(1, ATTR_INVERSE), 3);
}

// The highest identifier present is 7, so the first entity read gets 8 and no number is used
// twice.
TEST_F(ExpressReaderTest, EntityCounterContinuesAfterTheStoresEntities) {
    store->CreateEntity(u"old", 7);
    ASSERT_EQ(Read("SCHEMA s;\nENTITY fresh;\nEND_ENTITY;\nEND_SCHEMA;\n"), Orvel::ERR_OK);
    EXPECT_EQ(Entity(u"fresh")->GetIdentifier(), 8);
    EXPECT_EQ(EntityOrder(), "old,fresh");
}

TEST_F(ExpressReaderTest, FaultySchemasEndWith65) {
    // syntaxError: the parser's message and the error line; else an action ended the read.
    struct Case {
        const char* name;
        std::string text;
        // The numeric cases sit just past their limits where one is named: 1048577 is 2^20 + 1 and
        // 4294967296 is 2^32.
        bool syntaxError;
    } const cases[] = {
        {"entity keyword without a blank", "SCHEMA s;\nENTITY;\nEND_SCHEMA;\n", true},
        {"byte above 127", "SCHEMA s;\nENTITY caf\xC3\xA9;\nEND_ENTITY;\nEND_SCHEMA;\n", true},
        {"byte above 127 in a comment", "SCHEMA s;\n(* caf\xE9 *)\nEND_SCHEMA;\n", true},
        {"byte above 127 before the schema",
         "\xFE\nSCHEMA s;\nENTITY a;\nEND_ENTITY;\nEND_SCHEMA;\n", true},
        {"missing end", "SCHEMA s;\nENTITY a;\nEND_ENTITY;\n", true},
        {"empty file", "", true},
        {"negative lower bound",
         "SCHEMA s;\nENTITY a;\n v : LIST [-1:?] OF REAL;\nEND_ENTITY;\nEND_SCHEMA;\n", false},
        {"lower above upper",
         "SCHEMA s;\nENTITY a;\n v : LIST [3:2] OF REAL;\nEND_ENTITY;\nEND_SCHEMA;\n", false},
        {"lower above 2^20",
         "SCHEMA s;\nENTITY a;\n v : LIST [1048577:?] OF REAL;\nEND_ENTITY;\nEND_SCHEMA;\n", false},
        {"upper beyond 32 bits",
         "SCHEMA s;\nENTITY a;\n v : LIST [0:4294967296] OF REAL;\nEND_ENTITY;\nEND_SCHEMA;\n",
         false},
        {"size beyond 32 bits",
         "SCHEMA s;\nENTITY a;\n v : INTEGER (99999999999);\nEND_ENTITY;\nEND_SCHEMA;\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorePtr target = NewStore();
        EXPECT_EQ(ReadInto(target.get(), c.text), Orvel::ERR_BUSY);
        const std::string end =
            c.syntaxError ? "\nError found on STEP/EXPRESS-File.\nStatus=1\n" : "Status=1\n";
        // Without this check a log shorter than the expected end would make the unsigned
        // subtraction below wrap around, and substr would throw.
        ASSERT_GE(log.size(), end.size());
        EXPECT_EQ(log.substr(log.size() - end.size()), end) << log;
        // Comparing with the flag checks both directions: a syntax error must print the message,
        // and a read ended by an action must not.
        EXPECT_EQ(output.find("----->parse error\n") != std::string::npos, c.syntaxError) << output;
    }
}

TEST_F(ExpressReaderTest, ReadAfterAFailedReadStartsAfresh) {
    // The text breaks off inside the bounds of a list, with an inverse for b still waiting, so
    // parser state, bounds and pending inverses are all left half done.
    ASSERT_EQ(Read("SCHEMA s;\nENTITY a;\n INVERSE\n  x : b FOR stale;\n y : LIST [0:"),
              Orvel::ERR_BUSY);
    StorePtr target = NewStore();
    ASSERT_EQ(
        ReadInto(target.get(), "SCHEMA t;\nENTITY c;\n  z : INTEGER;\nEND_ENTITY;\nEND_SCHEMA;\n"),
        Orvel::ERR_OK)
        << log;
    ToEntityOv* c = target->GetEntityByName(u"c");
    ASSERT_NE(c, nullptr);
    // Each of these three would show a leftover: a running entity counter, the inverse of the
    // failed read, or its unfinished list.
    EXPECT_EQ(c->GetIdentifier(), 1);
    EXPECT_EQ(c->GetAttrBez(1, ATTR_INVERSE), 0);
    EXPECT_EQ(c->GetAttributeAggrType(1), AGGR_VALUE);
}

} // namespace
