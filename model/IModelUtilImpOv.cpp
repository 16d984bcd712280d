#include "model/IModelUtilImpOv.h"

#include "model/ToStructureOv.h"
#include "values/ErrCodeOv.h"

namespace Orvel {

ko::com::HRESULT IModelUtilImpOv::QueryInterface(const ko::com::Guid& iid, void** object) {
    return ko::com::QuerySingleInterface(static_cast<IModelUtilOv*>(this), IID_IModelUtilOv, iid,
                                         object);
}

std::uint32_t IModelUtilImpOv::AddRef() {
    return static_cast<std::uint32_t>(++count_);
}

std::uint32_t IModelUtilImpOv::Release() {
    const std::int32_t count = --count_;
    if (count == 0)
        delete this;
    return static_cast<std::uint32_t>(count);
}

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
    store->SetModelWriteProtection(true);
    store->DeleteOnRelease(true);
    return store;
}

} // namespace Orvel
