// Fuzz target of the STEP and EXPRESS reader: every input is read once into an empty store and
// once into a store holding a small model. The reader reads files, so each input goes through
// one temporary file of this process.
#include "model/StoreFileWriters.h"
#include "model/ToEntityOv.h"
#include "model/ToStructureOv.h"
#include "tests/TestFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// The input file, in a private folder removed when the process ends.
const std::string& InputFile() {
    static const mivosr_test::TestFolder folder;
    static const std::string file = folder.Dir() + "input";
    return file;
}

void ReadInto(ToStructureOv* store, const ko::xel::StringBase& file) {
    ReadStepOrExpressFile(store, file, 0, ko::xel::StringBase());
    ToStructureOv::DeleteDastru(store);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* out = std::fopen(InputFile().c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    const ko::xel::StringBase file = mivosr_test::Wide(InputFile());

    ReadInto(ToStructureOv::CreateDastru(), file);

    ToStructureOv* modelled = ToStructureOv::CreateDastru();
    ToEntityOv* probe = modelled->CreateEntity(u"probe", 1);
    ToEntityOv* part = modelled->CreateEntity(u"part", 2);
    probe->AddAttribute(u"name", Orvel::TYP_STRING);
    probe->AddAttribute(u"values", Orvel::TYP_F64, AGGR_SEQUENCE, 0, 0);
    probe->AddAttribute(u"parts", part, AGGR_SEQUENCE, 0, 0);
    part->AddAttribute(u"owner", probe);
    ReadInto(modelled, file);
    return 0;
}
