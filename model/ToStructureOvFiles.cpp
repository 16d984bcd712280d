// The store's fronts of the exchange-file writers, which live in exchange/.
#include "model/StoreFileWriters.h"
#include "model/ToStructureOv.h"

Orvel::cErrCodeOv ToStructureOv::SaveMetaData(const ko::xel::StringBase& fileName, std::int32_t) {
    return WriteExpressSchema(this, fileName);
}
