// STEP records read into instances: every value type, sequences that grow, gaps, references
// resolved after the data section with their inverse partners, and records written by the
// writer that read back to the same records.
#include "exchange/ExchangeTextOutput.h"
#include "exchange/StepRecordWriter.h"
#include "model/ToChannelOv.h"
#include "model/ToEntityOv.h"
#include "model/ToInstOv.h"
#include "tests/exchange/ExchangeTestSupport.h"
#include "tests/exchange/ReaderTestSupport.h"
#include "values/IEnumOv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace mivosr_test;
using ko::xel::StringBase;

namespace {

// Attribute indexes as the instances take them, counted from 1. They must follow the order of the
// AddAttribute calls on the probe in BuildModel, from TINY = 1 to PARTS = 16; an attribute added
// in the middle of one list has to go into the other and into the literal records below.
enum ProbeAttribute : std::int32_t {
    TINY = 1,
    SHORT_,
    FLAG,
    COUNT,
    BIG,
    UBIG,
    SINGLE,
    REAL_,
    WHEN,
    NAME,
    VALUES,
    NAMES,
    NEXT,
    REFS,
    COLOUR,
    PARTS
};

// The model both sides share: a probe with one attribute of each kind, and a part whose owner
// the probe lists as its inverse "parts".
void BuildModel(ToStructureOv& store) {
    // The enumeration and both entities are made before the attributes, since colour, next, refs,
    // parts and owner are declared with pointers to them.
    Orvel::IEnumOv* colour = store.CreateEnum(u"Colour");
    colour->AppendItem(u"Red");
    colour->AppendItem(u"Green");
    ToEntityOv* probe = store.CreateEntity(u"probe", 1);
    ToEntityOv* part = store.CreateEntity(u"part", 2);
    probe->AddAttribute(u"tiny", Orvel::TYP_U8);
    probe->AddAttribute(u"short", Orvel::TYP_I16);
    probe->AddAttribute(u"flag", Orvel::TYP_I16);
    // The flag is stored as a 16-bit integer, and the LOGICAL specifier ties it to the STEP
    // logicals: the tests read .T. as 1 and .U. as 2.
    probe->AttachAttrSpecifier(u"flag", u"LOGICAL", 2);
    probe->AddAttribute(u"count", Orvel::TYP_I32);
    probe->AddAttribute(u"big", Orvel::TYP_I64);
    probe->AddAttribute(u"ubig", Orvel::TYP_U64);
    probe->AddAttribute(u"single", Orvel::TYP_F32);
    probe->AddAttribute(u"real", Orvel::TYP_F64);
    probe->AddAttribute(u"when", Orvel::TYP_TIME);
    probe->AddAttribute(u"name", Orvel::TYP_STRING);
    // Bounds of 0 and 0 do not limit the sequence: the tests below put four, a thousand and a
    // million values into it.
    probe->AddAttribute(u"values", Orvel::TYP_F64, AGGR_SEQUENCE, 0, 0);
    probe->AddAttribute(u"names", Orvel::TYP_STRING, AGGR_SEQUENCE, 0, 0);
    probe->AddAttribute(u"next", probe);
    probe->AddAttribute(u"refs", probe, AGGR_SEQUENCE, 0, 0);
    probe->AddAttribute(u"colour", colour);
    probe->AddAttribute(u"parts", part, AGGR_SEQUENCE, 0, 0);
    // Names the attribute of part that points back to the probe. With it the reader can fill parts
    // from the owner references, even where the probe's own field is "$".
    probe->AttachInverse(u"parts", u"owner");
    part->AddAttribute(u"owner", probe);
}

// Values of every kind in two probes and a part: extremes, texts that need escapes, references
// forward, backward and to itself, and an inverse.
void FillValues(ToStructureOv& store) {
    ToEntityOv* probe = store.GetEntityByName(u"probe");
    ToEntityOv* part = store.GetEntityByName(u"part");
    Orvel::cErrCodeOv code = Orvel::ERR_OK;
    // The order of creation fixes the record numbers in Records: a becomes #1, b #2 and p #3.
    ToInstOv* a = probe->CreateInstance(&code);
    ToInstOv* b = probe->CreateInstance(&code);
    ToInstOv* p = part->CreateInstance(&code);
    const std::uint8_t tiny = 200;
    const std::int16_t shorts[] = {-7, 2};
    // The first value goes to SHORT_, the second to FLAG, where 2 is the logical .U.
    const std::int32_t count = 0x15AE43FD;
    const std::int64_t big = INT64_MAX;
    // Too large for a signed 64-bit integer, so a detour through one would show up as a negative
    // number.
    const std::uint64_t ubig = UINT64_MAX - 1;
    // WrittenRecordsReadBackToTheSameRecords repeats this literal and the time below, and
    // SchemaAndDataLoadIntoFreshStores repeats the 200 of tiny; change them together.
    const float single = 7.038531e-26f;
    const double real = -0.0;
    // The sum is 0.30000000000000004, which needs 17 digits to come back exactly; the next two are
    // the smallest subnormal and the largest finite double.
    const double values[] = {0.1 + 0.2, 4.9406564584124654e-324, 1.7976931348623157e308, -1e-300};
    // The first text also holds "/X/41" and "\X2\" as ordinary characters. The writer has to
    // escape them, or the reader would turn "/X/41" into "A".
    const StringBase texts[] = {StringBase(u"quote ' \"\u00E9\u0080\u009F\u2019 \\ /X/41 \\X2\\"),
                                StringBase(std::u16string(300, u'x').c_str())};
    const Orvel::ToTimeOv when("20081231235959123456789");
    // The sequence keeps duplicates and order, so with the numbers above it stands for (#2,#1,#1).
    ToInstOv* refs[] = {b, a, a};
    // The arguments are the attribute, the first position, the number of values, the address of
    // the first value and its type. For references that is the address of an instance pointer,
    // hence &b and &p below.
    EXPECT_EQ(a->SetVal(TINY, 1, 1, &tiny, Orvel::TYP_U8), Orvel::ERR_OK);
    EXPECT_EQ(a->SetVal(SHORT_, 1, 1, &shorts[0], Orvel::TYP_I16), Orvel::ERR_OK);
    EXPECT_EQ(a->SetVal(FLAG, 1, 1, &shorts[1], Orvel::TYP_I16), Orvel::ERR_OK);
    EXPECT_EQ(a->SetVal(COUNT, 1, 1, &count, Orvel::TYP_I32), Orvel::ERR_OK);
    EXPECT_EQ(a->SetVal(BIG, 1, 1, &big, Orvel::TYP_I64), Orvel::ERR_OK);
    EXPECT_EQ(a->SetVal(UBIG, 1, 1, &ubig, Orvel::TYP_U64), Orvel::ERR_OK);
    EXPECT_EQ(a->SetVal(SINGLE, 1, 1, &single, Orvel::TYP_F32), Orvel::ERR_OK);
    EXPECT_EQ(a->SetVal(REAL_, 1, 1, &real, Orvel::TYP_F64), Orvel::ERR_OK);
    EXPECT_EQ(a->SetVal(WHEN, 1, 1, &when, Orvel::TYP_TIME), Orvel::ERR_OK);
    EXPECT_EQ(a->SetVal(NAME, 1, 1, &texts[0], Orvel::TYP_STRING), Orvel::ERR_OK);
    EXPECT_EQ(a->SetVal(VALUES, 1, 4, values, Orvel::TYP_F64), Orvel::ERR_OK);
    EXPECT_EQ(a->SetVal(NAMES, 1, 2, texts, Orvel::TYP_STRING), Orvel::ERR_OK);
    EXPECT_EQ(a->SetVal(NEXT, 1, 1, &b, Orvel::TYP_REF), Orvel::ERR_OK);
    EXPECT_EQ(a->SetVal(REFS, 1, 3, refs, Orvel::TYP_REF), Orvel::ERR_OK);
    EXPECT_EQ(b->SetVal(NEXT, 1, 1, &b, Orvel::TYP_REF), Orvel::ERR_OK);
    const StringBase green(u"Green");
    // An enumeration value is handed over as the text of its item, not as a number.
    EXPECT_EQ(b->SetVal(COLOUR, 1, 1, &green, Orvel::TYP_STRING), Orvel::ERR_OK);
    EXPECT_EQ(p->SetVal(1, 1, 1, &a, Orvel::TYP_REF), Orvel::ERR_OK);
    // Both ends of the inverse relation are set by hand here: the part's owner just above and the
    // probe's list of parts now.
    EXPECT_EQ(a->SetVal(PARTS, 1, 1, &p, Orvel::TYP_REF), Orvel::ERR_OK);
}

class StepValuesTest : public ReaderTest {
protected:
    // GoogleTest makes a new fixture for each test, so a test starts with the model in place and
    // no probes or parts of an earlier one.
    void SetUp() override { BuildModel(*store); }

    ToEntityOv* Probe(ToStructureOv& s) const { return s.GetEntityByName(u"probe"); }

    // The data records of every probe and part, numbered from 1 in that order.
    static std::string Records(ToStructureOv& s) {
        // Numbers are given out in a first pass because a reference may point forward: the record
        // of a names #2 before b has been written.
        StepRecordNumbers numbers;
        std::int32_t number = 0;
        for (const char16_t* name : {u"probe", u"part"}) {
            ToEntityOv* entity = s.GetEntityByName(name);
            for (std::int32_t i = 1; i <= entity->CountInstances(WHICH_ALL); ++i)
                numbers.Add(entity->GetInstanceByIndex(i), ++number);
        }
        // The temporary file has no name to clean up and goes away when it is closed below.
        std::FILE* file = std::tmpfile();
        {
            // The inner block ends the writer and its output while the file is still open; the
            // text is read back after that.
            ExchangeTextOutput out(file);
            StepRecordWriter writer(out, s, numbers);
            // The second pass must visit the instances in the same order as the first, so that
            // each record is written under the number its references use.
            number = 0;
            for (const char16_t* name : {u"probe", u"part"}) {
                ToEntityOv* entity = s.GetEntityByName(name);
                for (std::int32_t i = 1; i <= entity->CountInstances(WHICH_ALL); ++i)
                    EXPECT_EQ(writer.WriteRecord(*entity->GetInstanceByIndex(i), ++number),
                              Orvel::ERR_OK);
            }
            // Pushes what the output still holds into the file; without it the text read below
            // could lack its end.
            EXPECT_TRUE(out.Flush());
        }
        std::rewind(file);
        std::string text;
        char block[4096];
        // Reads blocks until fread returns 0; the last block is usually shorter, so n and not the
        // block size is appended.
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) != 0;)
            text.append(block, n);
        std::fclose(file);
        return text;
    }

    // Puts the records between the smallest header and trailer these tests use. Each record must
    // bring its own ";", since ENDSEC follows directly.
    static std::string File(const std::string& records) {
        return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('STEP Export'),'2;1');\n"
               "FILE_SCHEMA(('trelk_mur1'));\nENDSEC;\nDATA;\n" +
               records + "ENDSEC;\nEND-ISO-10303-21;";
    }

    // T has to fit the type the channel holds, which depends on how the model was made: tiny is
    // read as std::uint8_t from BuildModel's store but as std::int32_t from one loaded from a
    // schema.
    template <class T>
    T Value(ToInstOv* instance, std::int32_t attribute, std::int32_t position = 1) {
        T value{};
        // A failed read is reported with its attribute and position, and the test goes on.
        EXPECT_EQ(instance->GetChannelByIndex(attribute)->GetValue(position, &value), Orvel::ERR_OK)
            << attribute << "/" << position;
        return value;
    }
    bool IsSet(ToInstOv* instance, std::int32_t attribute, std::int32_t position = 1) {
        return instance->GetChannelByIndex(attribute)->IsSet(position) != 0;
    }
};

TEST_F(StepValuesTest, ValuesOfEveryTypeLandInTheirChannels) {
    // Record #1 holds the limits of the integer types. The first #2 goes one step beyond several
    // of them (256, 32768, 2147483648, -1), gives 1.E39 to a float whose maximum is about 3.4E38,
    // and puts 'x' into a time and 42 into a text. The second #2 repeats a number, and #9 has no
    // record at all.
    ASSERT_EQ(Read(File("#1=PROBE(255,-32768,.U.,-2147483648,-9223372036854775808,"
                        "18446744073709551615,1.5,-2.5E-7,'20081231235959500','it''s /X/E9 "
                        "\\X2\\2019\\X0\\',(0.1,$,3.),('a','b'),#2,(#2,#1,#9),.GREEN.,$);\n"
                        "#2=PROBE(256,32768,.T.,2147483648,5,-1,1.E39,5,'x',42,(),(),#1,(),"
                        ".red.,$);\n"
                        "#2=PROBE(1,1,.F.,1,1,1,1.,1.,$,'duplicate',(),(),$,(),$,$);\n"
                        "#3=PART(#1);\n#4=PART(#1);\n")),
              Orvel::ERR_OK)
        << log;
    ToEntityOv* probe = Probe(*store);
    ASSERT_EQ(probe->CountInstances(WHICH_ALL), 3); // the duplicate record makes an instance too
    ToInstOv* first = probe->GetInstanceByIndex(1);
    ToInstOv* second = probe->GetInstanceByIndex(2);
    EXPECT_EQ(Value<std::uint8_t>(first, TINY), 255);
    EXPECT_EQ(Value<std::int16_t>(first, SHORT_), -32768);
    EXPECT_EQ(Value<std::int16_t>(first, FLAG), 2);
    EXPECT_EQ(Value<std::int32_t>(first, COUNT), INT32_MIN);
    EXPECT_EQ(Value<std::int64_t>(first, BIG), INT64_MIN);
    EXPECT_EQ(Value<std::uint64_t>(first, UBIG), UINT64_MAX);
    EXPECT_EQ(Value<float>(first, SINGLE), 1.5f);
    EXPECT_EQ(Value<double>(first, REAL_), -2.5e-7);
    EXPECT_EQ(Value<Orvel::ToTimeOv>(first, WHEN), Orvel::ToTimeOv("20081231235959500"));
    // Three escapes in one field: the doubled quote becomes one quote, /X/E9 one character and the
    // X2 group another.
    EXPECT_EQ(Value<StringBase>(first, NAME), StringBase(u"it's \u00E9 \u2019"));
    // A "$" inside a list keeps its place: (0.1,$,3.) has length 3 with position 2 unset, so 3.0
    // stays at position 3.
    EXPECT_EQ(first->GetChannelByIndex(VALUES)->GetChannelLength(), 3);
    EXPECT_EQ(Value<double>(first, VALUES, 1), 0.1);
    EXPECT_FALSE(IsSet(first, VALUES, 2));
    EXPECT_EQ(Value<double>(first, VALUES, 3), 3.0);
    EXPECT_EQ(Value<StringBase>(first, NAMES, 2), StringBase(u"b"));
    // References forward, backward and to itself; an undefined record stays unset.
    EXPECT_EQ(Value<ToInstOv*>(first, NEXT), second);
    EXPECT_EQ(Value<ToInstOv*>(second, NEXT), first);
    EXPECT_EQ(Value<ToInstOv*>(first, REFS, 1), second);
    EXPECT_EQ(Value<ToInstOv*>(first, REFS, 2), first);
    EXPECT_FALSE(IsSet(first, REFS, 3));
    // Enumeration values take their item's spelling.
    EXPECT_EQ(Value<StringBase>(first, COLOUR), StringBase(u"Green"));
    EXPECT_EQ(Value<StringBase>(second, COLOUR), StringBase(u"Red"));
    // Numbers outside a channel's range are dropped, integers go into reals.
    for (const std::int32_t dropped : {TINY, SHORT_, COUNT, UBIG, SINGLE, WHEN, NAME})
        EXPECT_FALSE(IsSet(second, dropped)) << dropped;
    EXPECT_EQ(Value<std::int16_t>(second, FLAG), 1);
    EXPECT_EQ(Value<double>(second, REAL_), 5.0);
    EXPECT_EQ(Value<std::int64_t>(second, BIG), 5);
    // An empty list "()" leaves the sequence with length 0.
    EXPECT_EQ(second->GetChannelByIndex(VALUES)->GetChannelLength(), 0);
    // The first record of a number wins: references go to it.
    EXPECT_EQ(Value<StringBase>(probe->GetInstanceByIndex(3), NAME), StringBase(u"duplicate"));
    // The parts' owners, and the owner's inverse list of them.
    ToEntityOv* part = store->GetEntityByName(u"part");
    ASSERT_EQ(part->CountInstances(WHICH_ALL), 2);
    // Attribute 1 of a part is its owner, the only attribute BuildModel gives it.
    EXPECT_EQ(Value<ToInstOv*>(part->GetInstanceByIndex(1), 1), first);
    // The parts field of #1 was "$", so both entries come from the owner references of #3 and #4,
    // in the order of those records.
    EXPECT_EQ(first->CountValues(PARTS), 2);
    EXPECT_EQ(Value<ToInstOv*>(first, PARTS, 1), part->GetInstanceByIndex(1));
    EXPECT_EQ(Value<ToInstOv*>(first, PARTS, 2), part->GetInstanceByIndex(2));
    // Dropped values, the unknown #9 and the repeated #2 do not make the read fail; the status
    // stays 0.
    EXPECT_TRUE(LogHas("\nSTEP-File read successfully.\nStatus=0\n")) << log;
    // The header records made one instance each.
    EXPECT_EQ(store->GetEntityByName(u"file_description")->CountInstances(WHICH_ALL), 1);
}

TEST_F(StepValuesTest, EnumerationValueOfNoItemIsStoredAsWritten) {
    // The colour is the fifteenth field. An item the enumeration lacks neither fails the read nor
    // leaves the value unset.
    ASSERT_EQ(Read(File("#1=PROBE($,$,$,$,$,$,$,$,$,$,(),(),$,(),.BLUE.,$);\n")), Orvel::ERR_OK)
        << log;
    EXPECT_EQ(Value<StringBase>(Probe(*store)->GetInstanceByIndex(1), COLOUR), StringBase(u"BLUE"));
}

TEST_F(StepValuesTest, IntegerMinusZeroIsPlainZeroInReals) {
    // The fields hit are single, real and the first element of values. The sign is lost because
    // "-0" is an integer token; a real minus zero keeps it, as
    // WrittenRecordsReadBackToTheSameRecords checks.
    ASSERT_EQ(Read(File("#1=PROBE($,$,$,$,$,$,-0,-0,$,$,(-0),(),$,(),$,$);\n")), Orvel::ERR_OK)
        << log;
    ToInstOv* probe = Probe(*store)->GetInstanceByIndex(1);
    // Comparing with 0.0 would pass for either sign, so the sign bit is tested.
    EXPECT_FALSE(std::signbit(Value<float>(probe, SINGLE)));
    EXPECT_FALSE(std::signbit(Value<double>(probe, REAL_)));
    EXPECT_FALSE(std::signbit(Value<double>(probe, VALUES)));
}

TEST_F(StepValuesTest, HeaderValuesAreStoredAsTextsAndStarsTakeTheMarkedAttributeNext) {
    // A "*" marks its attribute; at the next field the marked attribute is taken once more,
    // and the field stepped over comes after it.
    ASSERT_EQ(Read("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('one','two'),'2;1');\nENDSEC;\n"
                   "DATA;\n#1=PROBE(*,3,4);\nENDSEC;\nEND-ISO-10303-21;"),
              Orvel::ERR_OK)
        << log;
    ToInstOv* header = store->GetEntityByName(u"file_description")->GetInstanceByIndex(1);
    // The parenthesised pair fills positions 1 and 2 of the first header attribute; '2;1' goes to
    // the second as one text.
    EXPECT_EQ(Value<StringBase>(header, 1, 2), StringBase(u"two"));
    EXPECT_EQ(Value<StringBase>(header, 2), StringBase(u"2;1"));
    ToInstOv* probe = Probe(*store)->GetInstanceByIndex(1);
    EXPECT_EQ(Value<std::uint8_t>(probe, TINY), 3);
    EXPECT_EQ(Value<std::int16_t>(probe, SHORT_), 4);
}

TEST_F(StepValuesTest, GapFieldsAreSkippedAndLongSequencesGrow) {
    // Must be set before the read: it makes the reader step over two fields after tiny, so the
    // record has 18 fields for 16 attributes.
    store->GetEntityByName(u"probe")->SetAttrBez(TINY, ATTR_GAP_COUNT, 2);
    std::string values;
    // Element i is i + 0.5, so a value that slid to another position would be noticed.
    for (int i = 1; i <= 1000; ++i)
        values += (i > 1 ? "," : "") + std::to_string(i) + ".5";
    // The two fields after tiny belong to deleted attributes.
    ASSERT_EQ(Read(File("#1=PROBE(7,$,$,-3,$,$,$,$,$,$,$,$,(" + values + "),$,$,$,$,$);\n")),
              Orvel::ERR_OK)
        << log;
    ToInstOv* probe = Probe(*store)->GetInstanceByIndex(1);
    EXPECT_EQ(Value<std::uint8_t>(probe, TINY), 7);
    // The -3 is the fourth field but belongs to the second attribute: 7 goes to tiny, two fields
    // are skipped, then short follows.
    EXPECT_EQ(Value<std::int16_t>(probe, SHORT_), -3);
    // Shows that the eight "$" after short were counted rightly, from flag to name, before the
    // list reached values.
    EXPECT_FALSE(IsSet(probe, FLAG));
    EXPECT_FALSE(IsSet(probe, NAME));
    ASSERT_EQ(probe->GetChannelByIndex(VALUES)->GetChannelLength(), 1000);
    EXPECT_EQ(Value<double>(probe, VALUES, 1000), 1000.5);
}

TEST_F(StepValuesTest, WrittenRecordsReadBackToTheSameRecords) {
    FillValues(*store);
    const std::string written = Records(*store);
    for (const std::int32_t caseSensitive : {0, 1}) {
        SCOPED_TRACE(caseSensitive);
        StorePtr target = NewStore();
        // Set before BuildModel, so that the names of the model are already entered under the
        // chosen setting.
        target->SetCaseSensitivity(caseSensitive);
        BuildModel(*target);
        ASSERT_EQ(ReadInto(target.get(), File(written)), Orvel::ERR_OK) << log;
        // Records numbers the instances afresh, so equal text means equal values and the same
        // references between the same instances.
        EXPECT_EQ(Records(*target), written);
        ToInstOv* read = Probe(*target)->GetInstanceByIndex(1);
        // Equal texts alone would not reveal a value the writer loses, as both sides would lack
        // it. These three compare with what FillValues put in.
        EXPECT_TRUE(std::signbit(Value<double>(read, REAL_)));
        EXPECT_EQ(Value<float>(read, SINGLE), 7.038531e-26f);
        EXPECT_EQ(Value<Orvel::ToTimeOv>(read, WHEN), Orvel::ToTimeOv("20081231235959123456789"));
    }
}

TEST_F(StepValuesTest, SavedFilesLoadIntoAStoreOfTheSameModelAndSaveToTheSameBytes) {
    // A saved file carries a time stamp; holding the clock still is what lets two saves be
    // compared byte for byte.
    FixedStampScope stamp;
    FillValues(*store);
    const std::string first = folder.Dir() + "first.stp";
    ASSERT_EQ(store->SaveData(Wide(first), 0), Orvel::ERR_OK);
    for (const std::int32_t caseSensitive : {0, 1}) {
        SCOPED_TRACE(caseSensitive);
        StorePtr target = NewStore();
        target->SetCaseSensitivity(caseSensitive);
        // The file holds the data and not the attribute definitions, so the target needs the model
        // before it can load.
        BuildModel(*target);
        ASSERT_EQ(target->LoadData(Wide(first), 0, u""), Orvel::ERR_OK);
        const std::string second = folder.Dir() + "second.stp";
        ASSERT_EQ(target->SaveData(Wide(second), 0), Orvel::ERR_OK);
        // Both rounds write to the same second file, so it must be compared before the next round
        // replaces it.
        EXPECT_EQ(ReadAll(second), ReadAll(first));
    }
}

TEST_F(StepValuesTest, SchemaAndDataLoadIntoFreshStores) {
    FixedStampScope stamp;
    FillValues(*store);
    const std::string schema = folder.Dir() + "model.exp";
    const std::string data = folder.Dir() + "data.stp";
    ASSERT_EQ(store->SaveMetaData(Wide(schema), 0), Orvel::ERR_OK);
    ASSERT_EQ(store->SaveData(Wide(data), 0), Orvel::ERR_OK);
    for (const std::int32_t caseSensitive : {0, 1}) {
        SCOPED_TRACE(caseSensitive);
        StorePtr fresh = NewStore();
        fresh->SetCaseSensitivity(caseSensitive);
        // The model comes from the schema file here instead of BuildModel, and it has to be loaded
        // before the data that relies on it.
        ASSERT_EQ(fresh->LoadMetaData(Wide(schema), 0, u""), Orvel::ERR_OK);
        ASSERT_EQ(fresh->LoadData(Wide(data), 0, u""), Orvel::ERR_OK);
        const std::string again = folder.Dir() + "again.exp";
        ASSERT_EQ(fresh->SaveMetaData(Wide(again), 0), Orvel::ERR_OK);
        // Saving the loaded model again must give the first schema file byte for byte, which
        // covers what the value checks below do not touch.
        EXPECT_EQ(ReadAll(again), ReadAll(schema));
        // The schema's integer and real types hold the values of the narrower ones.
        ToInstOv* read = Probe(*fresh)->GetInstanceByIndex(1);
        EXPECT_EQ(Value<std::int32_t>(read, TINY), 200);
        EXPECT_EQ(Value<double>(read, VALUES, 1), 0.1 + 0.2);
        // FillValues set next of the first probe to the second, so the reference must lead to the
        // second instance of the new store.
        EXPECT_EQ(Value<ToInstOv*>(read, NEXT), Probe(*fresh)->GetInstanceByIndex(2));
        EXPECT_EQ(Value<StringBase>(Probe(*fresh)->GetInstanceByIndex(2), COLOUR),
                  StringBase(u"Green"));
    }
}

TEST_F(StepValuesTest, RandomDoublesReadBackBitForBitAndNonFiniteOnesStayUnset) {
    FixedStampScope stamp;
    constexpr std::int32_t count = 1000000;
    std::vector<double> values(count);
    // The fixed seed gives the same bit patterns in each run, so a mismatch can be reproduced.
    std::mt19937_64 random(11);
    for (double& value : values) {
        const std::uint64_t bits = random();
        // Copying raw bits reaches the whole range of exponents, subnormals included. About one
        // pattern in 2048 has its exponent bits all set and is NaN or infinite, some 490 in a
        // million.
        std::memcpy(&value, &bits, sizeof value);
    }
    // The first four places are fixed so that the special cases do not depend on the random
    // numbers.
    values[0] = std::numeric_limits<double>::quiet_NaN();
    values[1] = std::numeric_limits<double>::infinity();
    values[2] = -std::numeric_limits<double>::infinity();
    values[3] = -0.0;
    ToEntityOv* probe = Probe(*store);
    Orvel::cErrCodeOv code = Orvel::ERR_OK;
    ToInstOv* written = probe->CreateInstance(&code);
    ASSERT_EQ(written->SetVal(VALUES, 1, count, values.data(), Orvel::TYP_F64), Orvel::ERR_OK);
    const std::string file = folder.Dir() + "doubles.stp";
    ASSERT_EQ(store->SaveData(Wide(file), 0), Orvel::ERR_OK);

    StorePtr target = NewStore();
    BuildModel(*target);
    ASSERT_EQ(target->LoadData(Wide(file), 0, u""), Orvel::ERR_OK);
    ToChannelOv* channel = Probe(*target)->GetInstanceByIndex(1)->GetChannelByIndex(VALUES);
    // Values that are not finite still hold their places, so the length matches and later values
    // do not move up.
    ASSERT_EQ(channel->GetChannelLength(), count);
    // Mismatches are counted and checked once, which keeps a broken conversion from printing up to
    // a million failures.
    std::int32_t mismatches = 0;
    for (std::int32_t i = 1; i <= count; ++i) {
        // Channel positions count from 1, the vector from 0.
        const double expected = values[static_cast<std::size_t>(i - 1)];
        if (!std::isfinite(expected)) {
            // For NaN and the infinities the right outcome is an unset position; one that is set
            // counts as a mismatch.
            mismatches += channel->IsSet(i) != 0;
            continue;
        }
        double read = 0;
        // Bytes are compared because == would take -0.0 for 0.0. A failed read counts as one
        // mismatch too, and its value is not looked at.
        mismatches += channel->GetValue(i, &read) != Orvel::ERR_OK ||
                      std::memcmp(&read, &expected, sizeof read) != 0;
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
