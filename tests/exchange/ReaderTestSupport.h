// A store and a fresh folder for reading texts as files: each read writes the text into the
// folder, reads it with a log and keeps what the log and standard output received.
#pragma once

#include "model/StoreFileWriters.h"
#include "model/ToStructureOv.h"
#include "tests/TestFolder.h"
#include "tests/model/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace mivosr_test {

class ReaderTest : public ::testing::Test {
protected:
    // Reads text as a file into the store.
    Orvel::cErrCodeOv Read(const std::string& text) { return ReadInto(store.get(), text); }

    Orvel::cErrCodeOv ReadInto(ToStructureOv* target, const std::string& text) {
        const std::string file = folder.WriteFile("input.txt", text);
        return ReadPath(target, file);
    }

    Orvel::cErrCodeOv ReadPath(ToStructureOv* target, const std::string& file) {
        const std::string logFile = folder.Dir() + "read.log";
        ::testing::internal::CaptureStdout();
        const Orvel::cErrCodeOv code = ReadStepOrExpressFile(target, Wide(file), 1, Wide(logFile));
        output = ::testing::internal::GetCapturedStdout();
        log = ReadAll(logFile);
        return code;
    }

    // Whether the log received text.
    bool LogHas(const std::string& text) const { return log.find(text) != std::string::npos; }

    TestFolder folder;
    StorePtr store = NewStore();
    std::string log;
    std::string output;
};

} // namespace mivosr_test
