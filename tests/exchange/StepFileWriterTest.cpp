// STEP physical files as written, byte for byte against the golden files in tests/data, and the
// target left as it was by every failure.
#include "exchange/StepFileWriter.h"

#include "foundation/osdep/OpenStdioFile.h"
#include "model/ToEntityOv.h"
#include "model/ToFilterOv.h"
#include "model/ToInstOv.h"
#include "model/ToSelectCriterionOv.h"
#include "model/ToStructureOv.h"
#include "tests/exchange/ExchangeTestSupport.h"
#include "tests/exchange/StepTestInstances.h"
#include "tests/model/StoreTestSupport.h"
#include "values/IEnumOv.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace mivosr_test;
using ko::xel::StringBase;

// Saves stores to data.stp in a folder of the test's own and compares the bytes with golden files,
// or checks that a failed save left the old content alone. A test builds entities through store_,
// makes instances with New, fills them with Put and calls Save, which runs SaveData and hands back
// what the file then holds. stamp_ pins the clock for the whole test, because the header carries
// the time of the save and golden files could not match otherwise. Filters, undo and symbolic
// links are covered by looking at the store or the folder after the save.
class StepFileWriterTest : public ::testing::Test {
protected:
    // The file is read back whatever the code was, since the check does not end the function. A
    // test that expects a failure can therefore look at what the target still holds.
    std::string Save(Orvel::cErrCodeOv expected = Orvel::ERR_OK) {
        EXPECT_EQ(store_->SaveData(folder_.Text("data.stp"), 0), expected);
        return ReadAll(folder_ / "data.stp");
    }
    // Counts the direct entries of the folder. A temporary file left beside the target by a failed
    // save would show here as a count of 2 instead of 1.
    std::size_t FilesInFolder() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(folder_.Path()),
                          std::filesystem::directory_iterator()));
    }
    ToInstOv* New(ToEntityOv* entity) {
        // Starts as a failure, so a CreateInstance that left the code untouched would not pass the
        // check below.
        Orvel::cErrCodeOv code = Orvel::ERR_NO_MEMORY;
        ToInstOv* instance = entity->CreateInstance(&code);
        EXPECT_EQ(code, Orvel::ERR_OK);
        return instance;
    }
    // Writes values to consecutive places of attribute index, both counted from 1: three values
    // with first 1 fill places 1 to 3. T is named by the caller because it has to match the value
    // type of the attribute. A failed assertion leaves only this helper, and the test goes on.
    template <class T>
    static void Put(ToInstOv* instance, std::int32_t index, std::initializer_list<T> values,
                    std::int32_t first = 1) {
        ASSERT_EQ(instance->SetValI(index, values.begin(), first,
                                    static_cast<std::int32_t>(values.size())),
                  Orvel::ERR_OK);
    }

    FixedStampScope stamp_;
    TestFolder folder_;
    StorePtr store_ = NewStore();
};

TEST_F(StepFileWriterTest, AnEmptyStoreGetsTheHeaderAndTheDefaultSchema) {
    EXPECT_EQ(Save(), Golden("step-empty.stp"));
    // The save also changes the store: it gives it the default schema name and makes the three
    // header entities, which live in a schema of their own.
    EXPECT_EQ(store_->GetSchema(), u"trelk_mur1");
    EXPECT_EQ(store_->CountEntities(), 3);
    EXPECT_EQ(store_->GetEntityByIndex(1)->GetSchema(), u"header_schema");
}

// Every value form of a record, in entities written and left out.
TEST_F(StepFileWriterTest, WritesEveryValueForm) {
    store_->SetSchema(u"probes");
    Orvel::IEnumOv* state = store_->CreateEnum(u"State");
    state->CreateItem(u"Ready", 0);
    // Items the reader would not take as an enumeration value: written as texts.
    state->CreateItem(u"not a word", 1);
    // U is a plain word, but .U. already stands for the logical value unknown in STEP, so as an
    // enumeration value it would read back as something else.
    state->CreateItem(u"U", 2);
    ToEntityOv* probe = store_->CreateEntity(u"Probe", 1);
    probe->AddAttribute(u"name", Orvel::TYP_STRING);
    probe->AddAttribute(u"values", Orvel::TYP_F64, AGGR_SEQUENCE, 0, 0);
    probe->AddAttribute(u"parent", probe);
    // An entity of another schema: left out, and references to it are empty.
    store_->SetSchema(u"elsewhere");
    ToEntityOv* other = store_->CreateEntity(u"Other", 2);
    // An entity takes the schema that is set when it is created. Going back here puts Kinds beside
    // Probe and leaves Other alone in the second schema.
    store_->SetSchema(u"probes");
    ToEntityOv* kinds = store_->CreateEntity(u"Kinds", 3);
    kinds->AddAttribute(u"flag", Orvel::TYP_I16);
    // The specifier turns 16-bit numbers into logicals: 0, 1 and 2 come out as .F., .T. and .U.
    // here, while the attribute shorts, without it, gets the same three values below and keeps
    // them as numbers.
    kinds->AttachAttrSpecifier(u"flag", u"LOGICAL", 1);
    kinds->AddAttribute(u"shorts", Orvel::TYP_I16, AGGR_SEQUENCE, 0, 0);
    kinds->AddAttribute(u"byte", Orvel::TYP_U8);
    kinds->AddAttribute(u"long", Orvel::TYP_I32);
    kinds->AddAttribute(u"big", Orvel::TYP_I64);
    kinds->AddAttribute(u"huge", Orvel::TYP_U64);
    kinds->AddAttribute(u"float", Orvel::TYP_F32);
    kinds->AddAttribute(u"times", Orvel::TYP_TIME, AGGR_SEQUENCE, 0, 0);
    kinds->AddAttribute(u"state", state, AGGR_SEQUENCE, 0, 0);
    kinds->AddAttribute(u"texts", Orvel::TYP_STRING, AGGR_SEQUENCE, 0, 0);
    kinds->AddAttribute(u"empty", Orvel::TYP_I32, AGGR_SEQUENCE, 0, 0);
    kinds->AddAttribute(u"none", Orvel::TYP_I32);
    // CountAttributes is 12 at this point, so the gap belongs to the attribute none just added:
    // two empty fields follow it, before refs.
    kinds->SetAttrBez(kinds->CountAttributes(), ATTR_GAP_COUNT, 2);
    kinds->AddAttribute(u"refs", probe, AGGR_SEQUENCE, 0, 0);
    // far may point to either entity, and it is filled below with an instance of the one that gets
    // no record.
    ToEntityOv* const anything[] = {probe, other};
    kinds->AddAttribute(u"far", anything, 2);

    ToInstOv* first = New(probe);
    ToInstOv* second = New(probe);
    Put<StringBase>(second, 1, {u"it's"});
    Put<double>(second, 2, {0.1, 1.0, -2.5E-7});
    Put<ToInstOv*>(second, 3, {first});
    ToInstOv* outside = New(other);
    ToInstOv* k = New(kinds);
    Put<std::int16_t>(k, 1, {2});
    Put<std::int16_t>(k, 2, {0, 1, 2});
    Put<std::uint8_t>(k, 3, {255});
    Put<std::int32_t>(k, 4, {-2147483647 - 1});
    // C++ has no negative literals, and 9223372036854775808 alone does not fit a signed 64-bit
    // type, so the smallest value is written as a difference. The 32-bit minimum above is built
    // the same way.
    Put<std::int64_t>(k, 5, {-9223372036854775807LL - 1});
    Put<std::uint64_t>(k, 6, {18446744073709551615ULL});
    Put<float>(k, 7, {0.1f});
    // One time with milliseconds (17 digits), one without (14 digits) and the store's no-value
    // time, which becomes $.
    Put<Orvel::ToTimeOv>(k, 8,
                         {Orvel::ToTimeOv(2008, 12, 31, 23, 59, 59, 500),
                          Orvel::ToTimeOv(1980, 1, 2, 2, 3, 55), store_->NOVALUE_T()});
    Put<StringBase>(k, 9, {u"Ready", u"not a word", u"U"});
    // The first text mixes a character that fits one byte with one that needs the 16-bit escape.
    // The second holds what looks like an escape, so its slash and its backslash have to be
    // escaped themselves.
    Put<StringBase>(k, 10,
                    {u"caf\u00E9 \u2019quoted\u2019", u"/X/41 a\\b",
                     u"a text that is long enough to be put onto a line of its own"});
    Put<ToInstOv*>(k, 13, {second, nullptr, first});
    Put<ToInstOv*>(k, 14, {outside});
    // first points forward to an instance created after it, so numbers have to be settled before
    // the first record is written.
    ToInstOv* later = New(probe);
    Put<ToInstOv*>(first, 3, {later});
    Put<StringBase>(later, 1, {u"later"});
    EXPECT_EQ(Save(), Golden("step-values.stp"));
}

TEST_F(StepFileWriterTest, ASecondSaveReusesTheHeaderWithANewStamp) {
    Save();
    const std::int32_t entities = store_->CountEntities();
    ToInstOv* name = store_->GetEntityByName(u"file_name")->GetInstanceByIndex(1);
    // Changes the instance the first save made. The second save must pick up this name, with the
    // umlaut escaped and the apostrophe doubled, rather than build a fresh header.
    Put<StringBase>(name, 1, {u"M\u00FCller's file"});
    // One day and one hour later: Wed, 02. Jan 02:03:55 becomes Thu, 03. Jan 03:03:55.
    SetStepClock_([]() -> std::int64_t { return FixedClock() + 86400 + 3600; });
    const std::string second = Save();
    EXPECT_EQ(store_->CountEntities(), entities);
    EXPECT_EQ(store_->GetEntityByName(u"file_name")->CountInstances(WHICH_ALL), 1);
    // This save's stamp, not the one the instance keeps from the first save.
    EXPECT_NE(second.find("FILE_NAME('M/X/FCller''s file','Thu, 03. Jan 1980 / 03:03:55',"),
              std::string::npos)
        << second;
    StringBase kept;
    ASSERT_EQ(name->GetVal(StringBase(u"time_stamp"), &kept, 1, 1), Orvel::ERR_OK);
    EXPECT_EQ(kept, u"Wed, 02. Jan 1980 / 02:03:55");
}

TEST_F(StepFileWriterTest, AnOpenUndoStepRecordsTheHeaderInstances) {
    ASSERT_EQ(store_->InitUndo(0, 0), 1);
    store_->BeginUndoStep();
    Save();
    store_->EndUndoStep();
    for (const char16_t* name : {u"file_description", u"file_name", u"file_schema"}) {
        EXPECT_EQ(store_->GetEntityByName(name)->CountInstances(WHICH_ALL), 1);
    }
    // One step back removes the three instances but not their entities, which the lookups below
    // still find.
    EXPECT_EQ(store_->Undo(), 1);
    for (const char16_t* name : {u"file_description", u"file_name", u"file_schema"}) {
        EXPECT_EQ(store_->GetEntityByName(name)->CountInstances(WHICH_ALL), 0);
    }
}

TEST_F(StepFileWriterTest, FilteringIsOffForTheSaveAndOnAgainAfter) {
    store_->SetFilterActive(1);
    EXPECT_EQ(Save(), Golden("step-empty.stp"));
    EXPECT_EQ(store_->IsFilterActive(), 1);
    // With a filter that lets only the second of three instances pass, all three are written
    // under their own numbers.
    ToEntityOv* entity = store_->CreateEntity(u"E", 1);
    entity->AddAttribute(u"n", Orvel::TYP_I32);
    entity->AddAttribute(u"next", entity);
    ToInstOv* instances[3];
    for (std::int32_t i = 0; i < 3; ++i) {
        instances[i] = New(entity);
        Put<std::int32_t>(instances[i], 1, {i});
    }
    // Links the first instance to the third, which the filter hides. Were the filter still in
    // force during the save, this reference and the numbering would come out differently.
    Put<ToInstOv*>(instances[0], 2, {instances[2]});
    const std::int32_t one = 1;
    ToSelectCriterionOv isOne;
    ASSERT_EQ(isOne.Set(u"n", Orvel::OP_EQUAL, Orvel::TYP_I32, &one, 1), Orvel::ERR_OK);
    ToFilterOv filter;
    filter.AddFilterElement(&isOne);
    ASSERT_EQ(entity->SetFilter(&filter), Orvel::ERR_OK);
    // Proves that the filter takes hold before the save; without this the result below would say
    // nothing.
    ASSERT_EQ(entity->CountInstances(WHICH_ALL), 1);
    const std::string written = Save();
    EXPECT_NE(written.find("DATA;\n#1=E(0,#3);\n#2=E(1,$);\n#3=E(2,$);\nENDSEC;"),
              std::string::npos)
        << written;
    EXPECT_EQ(store_->IsFilterActive(), 1);
}

TEST_F(StepFileWriterTest, AnEntityFilterThatPassesNothingStillLetsEveryInstanceBeWritten) {
    ToEntityOv* entity = store_->CreateEntity(u"meas", 0);
    ASSERT_EQ(entity->AddAttribute(u"n", Orvel::TYP_I32), Orvel::ERR_OK);
    for (std::int32_t n : {1, 2})
        Put(New(entity), 1, {n});
    // The reference text, taken before any filter exists. It also creates the header instances,
    // which the later save reuses, and with the clock fixed the two texts can be equal byte for
    // byte.
    const std::string unfiltered = Save();
    ToSelectCriterionOv none;
    const std::int32_t nine = 9;
    ASSERT_EQ(none.Set(u"n", Orvel::OP_EQUAL, Orvel::TYP_I32, &nine, 1), Orvel::ERR_OK);
    ToFilterOv filter;
    ASSERT_EQ(filter.AddFilterElement(&none), Orvel::ERR_OK);
    ASSERT_EQ(entity->SetFilter(&filter), Orvel::ERR_OK);
    store_->SetFilterActive(1);
    // No instance has n equal to 9, so a save that respected the filter would write an empty data
    // section.
    ASSERT_EQ(entity->CountInstances(WHICH_ALL), 0);
    EXPECT_EQ(Save(), unfiltered);
    EXPECT_EQ(store_->IsFilterActive(), 1);
}

// The header instance is the last one of its entity, whatever a filter lets pass.
TEST_F(StepFileWriterTest, TheHeaderTakesTheLastInstanceAlsoWhileFiltering) {
    Save();
    ToEntityOv* nameEntity = store_->GetEntityByName(u"file_name");
    ToInstOv* last = New(nameEntity);
    Put<StringBase>(last, 1, {u"last"});
    // The name the first save gave its instance. The filter passes that one and hides last, so a
    // lookup that respected the filter would return the wrong instance.
    const StringBase first(u"STEP Physical File");
    ToSelectCriterionOv isFirst;
    ASSERT_EQ(isFirst.Set(u"name", Orvel::OP_EQUAL, Orvel::TYP_STRING, &first, 1), Orvel::ERR_OK);
    ToFilterOv filter;
    filter.AddFilterElement(&isFirst);
    ASSERT_EQ(nameEntity->SetFilter(&filter), Orvel::ERR_OK);
    store_->SetFilterActive(1);
    ASSERT_EQ(nameEntity->CountInstances(WHICH_ALL), 1);
    ToInstOv* description = nullptr;
    ToInstOv* name = nullptr;
    ToInstOv* fileSchema = nullptr;
    BuildStepHeader(store_.get(), u"trelk_mur1", u"now", u"data.stp", description, name,
                    fileSchema);
    EXPECT_EQ(name, last);
    EXPECT_EQ(store_->IsFilterActive(), 1);
    store_->SetFilterActive(0);
    // Still two: the header was built from the existing instance without adding a third.
    EXPECT_EQ(nameEntity->CountInstances(WHICH_ALL), 2);
}

TEST_F(StepFileWriterTest, FailuresLeaveTheTargetAsItWas) {
    const std::string target = folder_.WriteFile("data.stp", "old data");
    EXPECT_EQ(store_->SaveData(folder_.Text("missing/data.stp"), 0), Orvel::ERR_PLUGIN_STATE);
    EXPECT_EQ(store_->SaveData(StringBase(), 0), Orvel::ERR_PLUGIN_STATE);
    StringBase withNul = folder_.Text("data.stp");
    // Cut at the NUL, this name would be the existing data.stp, so it has to be refused rather
    // than shortened.
    withNul.Append(u'\0');
    EXPECT_EQ(store_->SaveData(withNul, 0), Orvel::ERR_PLUGIN_STATE);
    {
        // Writes fail only inside this block, so the saves after it fail for reasons of their own.
        ko::xel::osdep::ScopedFileWriteFailure full(40);
        Save(Orvel::ERR_PLUGIN_STATE);
    }
    EXPECT_EQ(ReadAll(target), "old data");
    // A Linux device that accepts being opened and answers every write with a full disk.
    EXPECT_EQ(store_->SaveData(u"/dev/full", 0), Orvel::ERR_PLUGIN_STATE);
    // A channel that cannot be read ends the save with its code.
    ToEntityOv* entity = store_->CreateEntity(u"E", 1);
    entity->AddAttribute(u"a", Orvel::TYP_I32);
    // Made through StepTestInstances because its Impl gives access to failingIndex, which makes
    // reading attribute 1 fail.
    ToInstOv* failing = StepTestInstances::New(entity);
    StepTestInstances::Impl(failing).failingIndex = 1;
    Save(Orvel::ERR_SWAP_FILE);
    EXPECT_EQ(ReadAll(target), "old data");
    // After all the failures above only data.stp is there: no temporary file stayed behind.
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(StepFileWriterTest, WithoutHeaderInstancesTheSaveAnswers30) {
    const std::string target = folder_.WriteFile("data.stp", "old data");
    // An abstract entity takes no instances, so the save finds file_name but cannot get a header
    // record from it. It has to give up before touching the target.
    store_->CreateEntity(u"file_name", 1)->SetAbstract(1);
    Save(Orvel::ERR_STEP_HEADER);
    EXPECT_EQ(ReadAll(target), "old data");
    EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(StepFileWriterTest, ALinkedTargetIsReplacedWhereItPoints) {
    folder_.MakeFolder("real");
    folder_.WriteFile("real/data.stp", "old");
    // The link text is relative and resolves against the folder of the link, not the working
    // directory. A save that renamed its result onto link.stp would replace the link by a plain
    // file, which the next checks would catch.
    std::filesystem::create_symlink("real/data.stp", folder_ / "link.stp");
    EXPECT_EQ(store_->SaveData(folder_.Text("link.stp"), 0), Orvel::ERR_OK);
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "link.stp"));
    EXPECT_EQ(ReadAll(folder_ / "real/data.stp"), Golden("step-empty.stp"));
}

} // namespace
