// A store owned by a test, destroyed through DeleteDastru at the end of its scope.
#pragma once

#include "model/ToStructureOv.h"

#include <memory>

namespace mivosr_test {

struct StoreDeleter {
    void operator()(ToStructureOv* store) const { ToStructureOv::DeleteDastru(store); }
};
using StorePtr = std::unique_ptr<ToStructureOv, StoreDeleter>;

inline StorePtr NewStore() {
    return StorePtr(ToStructureOv::CreateDastru());
}

} // namespace mivosr_test
