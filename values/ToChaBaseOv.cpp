/*
 * Pairs MemAlloc with MemFree for storage objects, so both operators must change together.
 */
#include "values/ToChaBaseOv.h"

#include "foundation/MemAlloc.h"

ToChaBaseOv::~ToChaBaseOv() = default;

void* ToChaBaseOv::operator new(std::size_t bytes) {
    return ko::xel::MemAlloc(bytes);
}

void ToChaBaseOv::operator delete(void* p) noexcept {
    ko::xel::MemFree(p);
}
