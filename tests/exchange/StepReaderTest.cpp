// Reading STEP physical files: the entry's codes, status and log, the scanner's input handling
// and the parser's limits, with header and data records.
#include "foundation/osdep/TaskAllocator.h"
#include "model/ToEntityOv.h"
#include "tests/exchange/ReaderTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace mivosr_test;

namespace {

// The writer's layout: header records, a line-breaking record, texts, reals and references.
const char* const ProbeFile = "ISO-10303-21;\n"
                              "HEADER;\n"
                              "FILE_DESCRIPTION(('STEP Export'),'2;1');\n"
                              "FILE_NAME('STEP Physical File','Wed, 02. Jan 1980 / 02:03:55',\n"
                              "(' '),('Veltrona','mivosr'),'2.5','Orvel',' ');\n"
                              "FILE_SCHEMA(('trelk_mur1'));\n"
                              "ENDSEC;\n"
                              "DATA;\n"
                              "#1=PROBE('it''s',(0.1,1.,-2.5E-7),#2,.T.,.RED.,$,*);\n"
                              "#2=PROBE('caf/X/E9 \\X2\\2019\\X0\\',(),#1,.U.,.GREEN.,42,\n"
                              "'20081231235959500');\n"
                              "ENDSEC;\n"
                              "END-ISO-10303-21;";

// Feeds STEP texts to the reader and checks its code, the log, standard output and the entities
// left in the store. Read from the base fixture writes the text to a file and reads it into store;
// tests that need an untouched model for each read make their own store and use ReadInto. SetUp
// creates probe beforehand because a data record needs an entity that exists, while header
// entities are made by the reader. It has no attributes, yet records with values are accepted.
class StepReaderTest : public ReaderTest {
protected:
    void SetUp() override { store->CreateEntity(u"probe", 1); }
};

TEST_F(StepReaderTest, WritersFileIsReadAndHeaderEntitiesAreMade) {
    ASSERT_EQ(Read(ProbeFile), Orvel::ERR_OK) << log << output;
    EXPECT_TRUE(LogHas("\nSTEP-File read successfully.\nStatus=0\n")) << log;
    // The log echoes the input as it is read, so a record must appear there unchanged.
    EXPECT_TRUE(LogHas("#1=PROBE('it''s',(0.1,1.,-2.5E-7),#2,.T.,.RED.,$,*);\n")) << log;
    ToEntityOv* name = store->GetEntityByName(u"file_name");
    ASSERT_NE(name, nullptr);
    // Entities the reader makes for the header carry the identifier -1.
    EXPECT_EQ(name->GetIdentifier(), -1);
    EXPECT_EQ(Ascii(name->GetSchema()), "header_schema");
    // One attribute for each field of FILE_NAME in the text above. The third field is a list,
    // hence the sequence type checked below.
    EXPECT_EQ(name->CountAttributes(), 7);
    EXPECT_EQ(Ascii(name->GetAttributeName(6)), "originating_system");
    EXPECT_EQ(name->GetAttributeAggrType(3), AGGR_SEQUENCE);
    // Found in capitals here and in small letters above: entity names are looked up without regard
    // to case, which is also how PROBE in the file meets probe in the store.
    ToEntityOv* schema = store->GetEntityByName(u"FILE_SCHEMA");
    ASSERT_NE(schema, nullptr);
    EXPECT_EQ(schema->GetAttributeAggrType(1), AGGR_SEQUENCE);
    EXPECT_EQ(store->GetEntityByName(u"file_description")->CountAttributes(), 2);
    // The store's own schema name stays.
    EXPECT_EQ(Ascii(store->GetSchema()), "");
}

TEST_F(StepReaderTest, WritersEmptyFileAndItsCrLfTwinRead) {
    std::string golden = ReadAll(std::filesystem::path(MIVOSR_TEST_DATA_DIR) / "step-empty.stp");
    std::string twin;
    // Puts a CR before each LF, so both texts have the same content and differ only in line ends.
    for (const char c : golden)
        twin += c == '\n' ? std::string("\r\n") : std::string(1, c);
    for (const std::string& text : {golden, twin}) {
        // A store for each text, so that the counts below come from one read alone.
        StorePtr target = NewStore();
        ASSERT_EQ(ReadInto(target.get(), text), Orvel::ERR_OK) << log;
        EXPECT_EQ(target->CountEntities(), 3);
        EXPECT_EQ(target->GetEntityByName(u"file_name")->CountInstances(WHICH_ALL), 1);
    }
}

TEST_F(StepReaderTest, UnknownHeaderEntityIsMadeWithoutAttributes) {
    ASSERT_EQ(Read("ISO-10303-21;\nHEADER;\nFILE_POPULATION('x',$);\nENDSEC;\nDATA;\nENDSEC;\n"
                   "END-ISO-10303-21;"),
              Orvel::ERR_OK)
        << log;
    ASSERT_NE(store->GetEntityByName(u"FILE_POPULATION"), nullptr);
    // The record has two values, but the reader knows no attributes for this name and makes none
    // up from them.
    EXPECT_EQ(store->GetEntityByName(u"FILE_POPULATION")->CountAttributes(), 0);
}

TEST_F(StepReaderTest, CrLfLineEndsReadAsLineFeeds) {
    std::string twin;
    for (const char* p = ProbeFile; *p; ++p)
        twin += *p == '\n' ? std::string("\r\n") : std::string(1, *p);
    ASSERT_EQ(Read(twin), Orvel::ERR_OK) << log;
    // The echo holds bare line feeds, so the CR of each pair is gone before the log is written. A
    // CR without LF is an error, as the faulty files further down show.
    EXPECT_TRUE(LogHas("FILE_SCHEMA(('trelk_mur1'));\nENDSEC;\n")) << log;
}

TEST_F(StepReaderTest, FileInUtf16IsNotReadAndAnswers0WithStatus2) {
    // The length is given because the text contains zero bytes and would end at the first one
    // otherwise: two bytes of byte order mark and three letters of two bytes each make 8.
    ASSERT_EQ(Read(std::string("\xFF\xFEI\0S\0O\0", 8)), Orvel::ERR_OK);
    EXPECT_EQ(log, "Status=2\n");
    // Only probe from SetUp is there. The code reports success, so Status=2 in the log is the one
    // sign that nothing was read.
    EXPECT_EQ(store->CountEntities(), 1);
}

TEST_F(StepReaderTest, FilesThatCannotBeOpenedOrReadGive62) {
    const std::string missing = folder.Dir() + "missing.stp";
    // The log is opened only for an input that opened: an earlier log stays as it was.
    folder.WriteFile("read.log", "earlier");
    EXPECT_EQ(ReadPath(store.get(), missing), Orvel::ERR_CANNOT_OPEN);
    EXPECT_EQ(log, "earlier");
    // Some systems let a folder be opened for reading and fail only at the first read; both must
    // give the same code.
    EXPECT_EQ(ReadPath(store.get(), folder.MakeFolder("adir")), Orvel::ERR_CANNOT_OPEN);
    EXPECT_EQ(log, "earlier");
    EXPECT_EQ(ReadStepOrExpressFile(store.get(), u"", 0, u""), Orvel::ERR_CANNOT_OPEN);
    // The file is missing as well, so this code shows that the store is checked before the file.
    EXPECT_EQ(ReadStepOrExpressFile(nullptr, Wide(missing), 0, u""), Orvel::ERR_NULL_OBJECT);
    // Without a log flag no log is written.
    const std::string file = folder.WriteFile("good.stp", ProbeFile);
    EXPECT_EQ(ReadStepOrExpressFile(store.get(), Wide(file), 0, Wide(folder.Dir() + "no.log")),
              Orvel::ERR_OK);
    EXPECT_FALSE(std::filesystem::exists(folder / "no.log"));
}

TEST_F(StepReaderTest, FaultyFilesEndWith65) {
    // logEnd is compared with the tail of the log, output with all of standard output. An unknown
    // entity and a record number of 2^63 stop the read without a parser message; an unreadable
    // character is first named by the scanner, then reported by the parser. For byte 0x80 that
    // character is the opening quote, since the text it starts does not match. Nesting too deep
    // ends with status 2 instead of 1.
    struct Case {
        const char* name;
        std::string text;
        std::string logEnd;
        std::string output;
    } const cases[] = {
        {"unknown entity",
         "ISO-10303-21;\nHEADER;\nFILE_NAME('x');\nENDSEC;\nDATA;\n#1=NOSUCH(1);\nENDSEC;\n"
         "END-ISO-10303-21;",
         "#1=NOSUCH\nEntity not found:NOSUCH\nStatus=1\n", ""},
        {"a value X",
         "ISO-10303-21;\nHEADER;\nFILE_NAME('x');\nENDSEC;\nDATA;\n#1=PROBE(X);\nENDSEC;\n"
         "END-ISO-10303-21;",
         "\nError found on STEP/EXPRESS-File.\nStatus=1\n", "----->parse error\n"},
        {"byte 0x80 in a text",
         "ISO-10303-21;\nHEADER;\nFILE_NAME('\x80');\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;",
         "\nError found on STEP/EXPRESS-File.\nStatus=1\n", "TokSon(')\n----->parse error\n"},
        {"a lone CR",
         "ISO-10303-21;\nHEADER;\nFILE_NAME('x');\rENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;",
         "\nError found on STEP/EXPRESS-File.\nStatus=1\n", "TokSon(\r)\n----->parse error\n"},
        {"record number beyond 2^63 - 1",
         "ISO-10303-21;\nHEADER;\nFILE_NAME('x');\nENDSEC;\nDATA;\n#9223372036854775808=PROBE(1);\n"
         "ENDSEC;\nEND-ISO-10303-21;",
         "=PROBEStatus=1\n", ""},
        {"twenty thousand nested lists",
         "ISO-10303-21;\nHEADER;\nFILE_NAME(" + std::string(20000, '(') + std::string(20000, ')') +
             ");\nENDSEC;\nDATA;\nENDSEC;\nEND-ISO-10303-21;",
         "(((Status=2\n", "----->parser stack overflow\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.text), Orvel::ERR_BUSY);
        // Must stop the test here: with a shorter log the unsigned difference below would wrap
        // around and substr would throw.
        ASSERT_GE(log.size(), c.logEnd.size()) << log;
        EXPECT_EQ(log.substr(log.size() - c.logEnd.size()), c.logEnd);
        EXPECT_EQ(output, c.output);
    }
}

TEST_F(StepReaderTest, DeepListsLongTokensAndHugeNumbersAreRead) {
    const std::string longText(40000, 'x');
    // 6000 nested lists still fit the parser stack, which 20000 overflow. The numbers exceed 64
    // bits and the range of a double in both directions, yet as field values they are accepted,
    // unlike a record number that is too large.
    ASSERT_EQ(Read("ISO-10303-21;\nHEADER;\nFILE_NAME(" + std::string(6000, '(') +
                   std::string(6000, ')') + ",'" + longText + "'," +
                   "123456789012345678901234567890,1.E999,-1.E-999);\nENDSEC;\nDATA;\n"
                   "ENDSEC;\nEND-ISO-10303-21;"),
              Orvel::ERR_OK)
        << log.substr(log.size() - 200);
}

TEST_F(StepReaderTest, EveryPrefixOfAFileFailsCleanly) {
    const std::string file = ProbeFile;
    // Runs from the empty file up to the text without its final semicolon. This needs ProbeFile to
    // end without a line feed; with one, the longest prefix would be a complete file and read
    // successfully.
    for (std::size_t n = 0; n < file.size(); ++n) {
        SCOPED_TRACE(n);
        StorePtr target = NewStore();
        target->CreateEntity(u"probe", 1);
        ASSERT_EQ(ReadInto(target.get(), file.substr(0, n)), Orvel::ERR_BUSY);
    }
}

// What a read left in a store: each entity with its attributes and their value types.
std::string Model(ToStructureOv& store) {
    std::string text;
    for (std::int32_t e = 1; e <= store.CountEntities(); ++e) {
        ToEntityOv* entity = store.GetEntityByIndex(e);
        text += Ascii(entity->GetEntityName()) + "(";
        // Attributes count from 1 and each adds its name, a colon and the number of its type.
        // Instances and aggregate types are not part of the text, so a difference there would go
        // unnoticed.
        for (std::int32_t a = 1; a <= entity->CountAttributes(); ++a)
            text += Ascii(entity->GetAttributeName(a)) + ":" +
                    std::to_string(entity->GetAttributeDataType(a)) + " ";
        text += ")";
    }
    return text;
}

TEST_F(StepReaderTest, AllocationFailuresEndTheReadWith81OrLeaveItWhole) {
    // Uses names before they are declared: a is a subtype of b, and t_date and colour are defined
    // last. The reader has to hold these open and resolve them later, which gives allocation
    // failures more places to strike.
    const std::string schema =
        "SCHEMA s;\nENTITY a\n SUBTYPE OF (b);\n  x : t_date;\n  e : colour;\nEND_ENTITY;\n"
        "ENTITY b;\n  y : LIST [0:?] OF REAL;\nEND_ENTITY;\nTYPE t_date = STRING;\nEND_TYPE;\n"
        "TYPE colour = ENUMERATION OF (\n red);\nEND_TYPE;\nEND_SCHEMA;\n";
    for (const std::string& text : {schema, std::string(ProbeFile)}) {
        const ko::xel::StringBase file = Wide(folder.WriteFile("input.txt", text));
        const ko::xel::StringBase noLog;
        StorePtr whole = NewStore();
        whole->CreateEntity(u"probe", 1);
        ASSERT_EQ(ReadStepOrExpressFile(whole.get(), file, 0, noLog), Orvel::ERR_OK);
        bool fired = true;
        // Moves the failure one allocation further each round and ends with the first read that
        // finishes before it strikes. That last read ran undisturbed, so it must succeed with the
        // whole model.
        for (std::uint32_t n = 1; fired; ++n) {
            SCOPED_TRACE(n);
            StorePtr target = NewStore();
            target->CreateEntity(u"probe", 1);
            // Declared outside the block so that the failure is over before the comparison below
            // allocates memory of its own.
            Orvel::cErrCodeOv code;
            {
                ko::xel::osdep::ScopedAllocationFailure failure(n);
                code = ReadStepOrExpressFile(target.get(), file, 0, noLog);
                fired = failure.Fired();
            }
            // A failure the string buffers absorb (a shrink kept a larger buffer) loses nothing;
            // a channel that cannot grow answers as its swap side does.
            if (code == Orvel::ERR_OK)
                EXPECT_EQ(Model(*target), Model(*whole));
            else
                EXPECT_TRUE(code == Orvel::ERR_NO_MEMORY || code == Orvel::ERR_SWAP_FILE) << code;
        }
    }
}

} // namespace
