// EXPRESS schemas written by the writer read back into fresh stores and written again: the same
// bytes, in both case modes of a store.
#include "tests/exchange/ExchangeTestSupport.h"
#include "tests/exchange/ReaderTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace mivosr_test;

namespace {

class ExpressRoundTripTest : public ReaderTest {
protected:
    // The schema read into a fresh store of that case mode and written again.
    std::string Rewritten(const std::string& schema, std::int32_t caseSensitive) {
        StorePtr target = NewStore();
        target->SetCaseSensitivity(caseSensitive);
        EXPECT_EQ(ReadInto(target.get(), schema), Orvel::ERR_OK) << log;
        const std::string out = folder.Dir() + "rewritten.exp";
        EXPECT_EQ(target->SaveMetaData(Wide(out), 0), Orvel::ERR_OK);
        return ReadAll(out);
    }

    FixedStampScope stamp;
};

std::string WithNamedType(std::string schema) {
    // The kinds schema with its named type defined, as the writer defines one of class 3.
    const std::string after = "TYPE a_or_b = SELECT (\n  a,\n  b );\nEND_TYPE;\n";
    schema.insert(schema.find(after) + after.size(), "\nTYPE length_measure = REAL;\nEND_TYPE;\n");
    return schema;
}

TEST_F(ExpressRoundTripTest, WrittenSchemasReadBackToTheSameBytes) {
    const std::string schemas[] = {Golden("express-empty.exp"),
                                   WithNamedType(Golden("express-kinds.exp")),
                                   "SCHEMA odd;\n  (* Wed, 02. Jan 1980 / 02:03:55 *)\n\n"
                                   "TYPE nothing = ENUMERATION OF (\n);\nEND_TYPE;\n\n\n"
                                   "ENTITY holder;\n  blob : BINARY;\n  anyone : ???;\n"
                                   "END_ENTITY;\n\nEND_SCHEMA;\n"};
    for (const std::string& schema : schemas) {
        for (const std::int32_t caseSensitive : {0, 1}) {
            SCOPED_TRACE(schema.substr(0, 20) + (caseSensitive ? " case-sensitive" : ""));
            EXPECT_EQ(Rewritten(schema, caseSensitive), schema);
        }
    }
}

TEST_F(ExpressRoundTripTest, ASubtypeClauseLinksBothSidesSoTheSupertypeListsItsSubtypes) {
    // The golden model lists base only as measurement's supertype; read, base also lists its
    // subtype, and from then on the schema stays as it is.
    std::string expected = Golden("express-example.exp");
    const std::string base = "ENTITY base;\n";
    expected.replace(expected.find(base), base.size(),
                     "ENTITY base\n SUPERTYPE OF (\n   measurement);\n");
    for (const std::int32_t caseSensitive : {0, 1}) {
        SCOPED_TRACE(caseSensitive);
        const std::string once = Rewritten(Golden("express-example.exp"), caseSensitive);
        EXPECT_EQ(once, expected);
        EXPECT_EQ(Rewritten(once, caseSensitive), once);
    }
}

TEST_F(ExpressRoundTripTest, BaseModelSchemaReadsBackAllButItemValues) {
    // EXPRESS has no form for an item's value: the items are numbered as they are read.
    std::string expected = Golden("base-model.exp");
    const std::string value = "DT_ENUM); (* 30 *)";
    expected.replace(expected.find(value), value.size(), "DT_ENUM); (* 15 *)");
    for (const std::int32_t caseSensitive : {0, 1}) {
        SCOPED_TRACE(caseSensitive);
        EXPECT_EQ(Rewritten(Golden("base-model.exp"), caseSensitive), expected);
    }
}

} // namespace
