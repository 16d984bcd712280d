// STEP data records: every value form, empty fields and places, line breaks, references.
#include "exchange/StepRecordWriter.h"

#include "model/ToEntityOv.h"
#include "model/ToStructureOv.h"
#include "tests/exchange/StepTestInstances.h"
#include "tests/model/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace mivosr_test;
using ko::xel::StringBase;
using Orvel::cErrCodeOv;

// Writes the records of hand-built instances into a temporary file and compares the text. New
// creates an instance and enters it in numbers_, Put fills its channels directly, and Records runs
// a StepRecordWriter over the instances and returns what reached the file. The writer takes the
// numbers of references from numbers_, while the number in front of a record is counted by
// Records, so a test that wants the two to agree has to register its instances in the same order
// from 1.
class StepRecordWriterTest : public ::testing::Test {
protected:
    // The records of the instances, numbered from 1 in order; every instance listed in numbers.
    std::string Records(std::initializer_list<ToInstOv*> instances,
                        cErrCodeOv expected = Orvel::ERR_OK) {
        std::FILE* file = std::tmpfile();
        std::string text;
        {
            // The output lives in a block of its own and is flushed at its end: the file can only
            // be read back once buffered text has reached it.
            ExchangeTextOutput out(file);
            StepRecordWriter writer(out, *store_, numbers_);
            std::int32_t number = 0;
            for (ToInstOv* instance : instances) {
                EXPECT_EQ(writer.WriteRecord(*instance, ++number), expected);
            }
            // Checked after failed records too, so the text up to the failure comes back to the
            // test.
            EXPECT_TRUE(out.Flush());
        }
        // C requires a change of position between writing a stream and reading it; this one also
        // goes back to the start.
        std::rewind(file);
        char block[4096];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) != 0;) {
            text.append(block, n);
        }
        std::fclose(file);
        return text;
    }
    ToInstOv* New(ToEntityOv* entity, std::int32_t number) {
        ToInstOv* instance = StepTestInstances::New(entity);
        // An instance that is not entered here has no record as far as the writer knows, and
        // references to it become $.
        numbers_.Add(instance, number);
        return instance;
    }

    // count values into attribute index from position first, as the reader puts them.
    template <class T>
    static void Put(ToInstOv* instance, std::int32_t index, const T* values, std::int32_t first,
                    std::int32_t count) {
        ToChannelOv* channel = instance->GetChannelByIndex(index);
        ASSERT_NE(channel, nullptr);
        // A sequence has to be long enough before a place in it can be set. It is only ever
        // lengthened here: first 3 with count 1 needs length 3, and a sequence that held one value
        // then has place 2 unset. Single values need no length.
        if (channel->GetAggregateType() == AGGR_SEQUENCE &&
            channel->GetChannelLength() < first + count - 1) {
            ASSERT_EQ(channel->SetChannelLength(first + count - 1, 0), Orvel::ERR_OK);
        }
        for (std::int32_t i = 0; i < count; ++i) {
            ASSERT_EQ(channel->SetValue(first + i, values[i]), Orvel::ERR_OK);
        }
    }

    StorePtr store_ = NewStore();
    StepRecordNumbers numbers_;
};

TEST_F(StepRecordWriterTest, WritesTextsSequencesAndReferences) {
    ToEntityOv* probe = store_->CreateEntity(u"Probe", 1);
    probe->AddAttribute(u"name", Orvel::TYP_STRING);
    probe->AddAttribute(u"values", Orvel::TYP_F64, AGGR_SEQUENCE, 0, 0);
    probe->AddAttribute(u"parent", probe);
    ToInstOv* first = New(probe, 1);
    ToInstOv* second = New(probe, 2);
    const StringBase name(u"it's");
    Put(second, 1, &name, 1, 1);
    const double values[] = {0.1, 1.0, -2.5E-7};
    Put(second, 2, values, 1, 3);
    Put(second, 3, &first, 1, 1);
    // With nothing set, single fields give $ but the sequence gives (), an empty list rather than
    // a missing value.
    EXPECT_EQ(Records({first, second}), "#1=PROBE($,(),$);\n"
                                        "#2=PROBE('it''s',(0.1,1.,-2.5E-7),#1);\n");
    // The untouched channels of the first instance were not given storage.
    EXPECT_EQ(first->IsThereAChannel(1), 0);
}

TEST_F(StepRecordWriterTest, WritesEveryValueType) {
    // The enumeration has no items, so the output below depends on the form of each text alone and
    // not on whether it is a known item.
    Orvel::IEnumOv* color = store_->CreateEnum(u"Color");
    ToEntityOv* kinds = store_->CreateEntity(u"Kinds", 1);
    kinds->AddAttribute(u"b", Orvel::TYP_U8);
    kinds->AddAttribute(u"s", Orvel::TYP_I16, AGGR_SEQUENCE, 0, 0);
    kinds->AddAttribute(u"flags", Orvel::TYP_I16, AGGR_SEQUENCE, 0, 0);
    kinds->AttachAttrSpecifier(u"flags", u"LOGICAL", 1);
    kinds->AddAttribute(u"l", Orvel::TYP_I32);
    kinds->AddAttribute(u"n", Orvel::TYP_I64);
    kinds->AddAttribute(u"u", Orvel::TYP_U64);
    kinds->AddAttribute(u"f", Orvel::TYP_F32, AGGR_SEQUENCE, 0, 0);
    kinds->AddAttribute(u"t", Orvel::TYP_TIME, AGGR_SEQUENCE, 0, 0);
    kinds->AddAttribute(u"e", color, AGGR_SEQUENCE, 0, 0);
    ToInstOv* instance = New(kinds, 1);
    // Above 127, so a byte taken as signed would come out as -56.
    const std::uint8_t byte = 200;
    Put(instance, 1, &byte, 1, 1);
    // The same 16-bit type as the logicals below, but without the specifier, so 2 stays a number
    // here and becomes .U. there.
    const std::int16_t shorts[] = {-2, 2};
    Put(instance, 2, shorts, 1, 2);
    const std::int16_t logicals[] = {0, 1, 2};
    Put(instance, 3, logicals, 1, 3);
    const std::int32_t along = -70000;
    Put(instance, 4, &along, 1, 1);
    const std::int64_t big = -9000000000LL;
    Put(instance, 5, &big, 1, 1);
    // The largest unsigned 64-bit value, which would be written as -1 if it passed through a
    // signed type.
    const std::uint64_t huge = 18446744073709551615ULL;
    Put(instance, 6, &huge, 1, 1);
    // Both must be written with the digits a float needs: 0.1f widened to double and printed in
    // full would show 0.10000000149.
    const float floats[] = {0.1f, 1e-7f};
    Put(instance, 7, floats, 1, 2);
    // The fraction grows by groups of three digits and stops at the last one needed: 500
    // milliseconds add 500, no fraction adds nothing, and a 7 in the last part adds 000000007,
    // with the zero groups before it kept. The no-value time becomes $.
    const Orvel::ToTimeOv times[] = {{2008, 12, 31, 23, 59, 59, 500},
                                     {2008, 12, 31, 23, 59, 59},
                                     {2008, 12, 31, 23, 59, 59, 0, 0, 7},
                                     store_->NOVALUE_T()};
    Put(instance, 8, times, 1, 4);
    // A single word is written in capitals between dots. The text t would turn into .T., the
    // logical true, so it is quoted, as are the text with a space and the empty one.
    const StringBase items[] = {u"red", u"Dark_Blue2", u"t", u"two words", u""};
    Put(instance, 9, items, 1, 5);
    EXPECT_EQ(Records({instance}),
              "#1=KINDS(200,(-2,2),(.F.,.T.,.U.),-70000,-9000000000,18446744073709551615,(0.1,\n"
              "1.E-7),('20081231235959500','20081231235959','20081231235959000000007',\n"
              "$),(.RED.,.DARK_BLUE2.,'t','two words',''));\n");
}

TEST_F(StepRecordWriterTest, EscapesTextsSoTheyReadBackUnitForUnit) {
    // Neighbouring characters that need 16 bits share one escape, as the 20192019 shows. U+00A0
    // and above take the short form, while U+0080 to U+009F take the long one. A slash is escaped
    // only where it starts /X/: /X/41 becomes /X/2F followed by X/41, and a/b/X stays as it is.
    const struct {
        StringBase text;
        const char* written;
    } cases[] = {
        {u"it's", "'it''s'"},
        {u"caf\u00E9", "'caf/X/E9'"},
        {u"a\u2019b\u2019\u2019c", "'a\\X2\\2019\\X0\\b\\X2\\20192019\\X0\\c'"},
        {u"\u0080\u009F\u00A0", "'\\X2\\0080009F\\X0\\/X/A0'"},
        {u"/X/41", "'/X/2FX/41'"},
        {u"a\\b", "'a/X/5Cb'"},
        {u"tab\there\u007F", "'tab/X/09here/X/7F'"},
        {u"a/b/X", "'a/b/X'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        std::FILE* file = std::tmpfile();
        {
            ExchangeTextOutput out(file);
            PutStepText(out, c.text);
            out.Flush();
        }
        std::rewind(file);
        char bytes[128] = {};
        const std::size_t n = std::fread(bytes, 1, sizeof bytes, file);
        std::fclose(file);
        // The text is built with the count that was read, so a stray zero byte in the output would
        // make the comparison fail.
        EXPECT_EQ(std::string(bytes, n), c.written);
    }
}

TEST_F(StepRecordWriterTest, EmptyFieldsGapsAndUnsetPlaces) {
    ToEntityOv* entity = store_->CreateEntity(u"E", 1);
    entity->AddAttribute(u"single", Orvel::TYP_I32);
    entity->AddAttribute(u"list", Orvel::TYP_I32, AGGR_SEQUENCE, 0, 0);
    entity->AddAttribute(u"inverse", entity, AGGR_SEQUENCE, 0, 0);
    // An inverse attribute follows from the other side of the relation and takes no field in the
    // record.
    entity->AttachInverse(u"inverse", u"single");
    entity->AddAttribute(u"last", Orvel::TYP_STRING);
    entity->SetAttrBez(2, ATTR_GAP_COUNT, 2);
    ToInstOv* instance = New(entity, 1);
    const std::int32_t values[] = {1, 3};
    Put(instance, 2, &values[0], 1, 1);
    // Setting place 3 after place 1 stretches the list and leaves place 2 unset, which gives
    // (1,$,3).
    Put(instance, 2, &values[1], 3, 1);
    // A string holding this word counts as no value and is written as $.
    const StringBase marker(u"novalue");
    Put(instance, 4, &marker, 1, 1);
    // The first $ is single. After the list come two for the gap count of attribute 2 and one for
    // last; inverse adds none.
    EXPECT_EQ(Records({instance}), "#1=E($,(1,$,3),$,$,$);\n");
}

TEST_F(StepRecordWriterTest, BreaksLongRecordsIntoLines) {
    ToEntityOv* entity = store_->CreateEntity(u"Long", 1);
    entity->AddAttribute(u"values", Orvel::TYP_I32, AGGR_SEQUENCE, 0, 0);
    entity->AddAttribute(u"text", Orvel::TYP_STRING);
    ToInstOv* instance = New(entity, 1);
    const std::int32_t values[] = {10, 11, 12, 13, 14, 15, 16, 17, 18,
                                   19, 20, 21, 22, 23, 24, 25, 26, 27};
    // Place 1 holds 10 and place 18 holds 27, the value that has to move to the second line.
    Put(instance, 1, values, 1, 18);
    // 77 units: from column 3 it would reach 80.
    const StringBase text(
        u"a text long enough to run past the end of the line when it starts at column 3");
    Put(instance, 2, &text, 1, 1);
    // Name + 7 = 11, three per value: the 18th value would start at 62.
    EXPECT_EQ(
        Records({instance}),
        "#1=LONG((10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,\n27),\n"
        "'a text long enough to run past the end of the line when it starts at column 3');\n");
}

TEST_F(StepRecordWriterTest, ReferencesWithoutARecordAreEmpty) {
    ToEntityOv* entity = store_->CreateEntity(u"Node", 1);
    entity->AddAttribute(u"next", entity, AGGR_SEQUENCE, 0, 0);
    // Registered as 7 although Records writes it as #1, which shows that the reference is taken
    // from the list of numbers and not from the record being written.
    ToInstOv* listed = New(entity, 7);
    ToInstOv* unlisted = StepTestInstances::New(entity);
    ToInstOv* const targets[] = {listed, nullptr, unlisted};
    Put(listed, 1, targets, 1, 3);
    EXPECT_EQ(Records({listed}), "#1=NODE((#7,$,$));\n");
}

TEST_F(StepRecordWriterTest, AFieldThatCannotBeReadStopsTheRecordWithItsCode) {
    ToEntityOv* entity = store_->CreateEntity(u"E", 1);
    entity->AddAttribute(u"a", Orvel::TYP_I32);
    entity->AddAttribute(u"b", Orvel::TYP_I32);
    ToInstOv* instance = New(entity, 1);
    const std::int32_t value = 5;
    Put(instance, 1, &value, 1, 1);
    Put(instance, 2, &value, 1, 1);
    StepTestInstances::Impl(instance).failingIndex = 2;
    // The first field and its comma are already out when reading the second fails. The writer does
    // not take them back, so whoever calls it has to discard the unfinished text.
    EXPECT_EQ(Records({instance}, Orvel::ERR_SWAP_FILE), "#1=E(5,");
}

} // namespace
