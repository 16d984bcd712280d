/*
 * Builds a base model in a fresh store, then locks it and leaves its lifetime to the caller's
 * references.
 */
#include "model/IModelUtilImpOv.h"

#include "model/ToStructureOv.h"
#include "values/ErrCodeOv.h"

namespace Orvel {

IModelOv* IModelUtilImpOv::CreateReadOnlyModel(const ko::xel::StringBase& baseModelName,
                                               const ko::xel::StringBase& version) {
    ToStructureOv* store = ToStructureOv::CreateDastru();
    if (!store)
        throw ERR_NO_MEMORY;
    try {
        store->CreateBaseModel(baseModelName, version);
    } catch (...) {
        ToStructureOv::DeleteDastru(store);
        throw;
    }
    // Must follow CreateBaseModel, since changing operations throw 42 once the model is
    // write-protected.
    store->SetModelWriteProtection(true);
    store->DeleteOnRelease(true);
    return store;
}

} // namespace Orvel
