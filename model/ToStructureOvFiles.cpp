// The store's fronts of the exchange-file writers, which live in exchange/.
#include "model/StoreFileWriters.h"
#include "model/ToStructureOv.h"

// Hands the store itself to the free functions that write and read exchange files, and returns
// their result code unchanged. Both loads make the same reader call with the log arguments passed
// through, so only the two saves lead to different code.
Orvel::cErrCodeOv ToStructureOv::SaveMetaData(const ko::xel::StringBase& fileName, std::int32_t) {
    return WriteExpressSchema(this, fileName);
}

Orvel::cErrCodeOv ToStructureOv::SaveData(const ko::xel::StringBase& fileName, std::int32_t) {
    return SaveStepFile(this, fileName);
}

Orvel::cErrCodeOv ToStructureOv::LoadMetaData(const ko::xel::StringBase& fileName,
                                              std::int32_t logFlag,
                                              const ko::xel::StringBase& logFileName) {
    return ReadStepOrExpressFile(this, fileName, logFlag, logFileName);
}

Orvel::cErrCodeOv ToStructureOv::LoadData(const ko::xel::StringBase& fileName, std::int32_t logFlag,
                                          const ko::xel::StringBase& logFileName) {
    // No check is made here that the file holds instances; what is read depends on the file, not
    // on the method called.
    return ReadStepOrExpressFile(this, fileName, logFlag, logFileName);
}
