#include "values/OvNew.h"

#include "foundation/MemAlloc.h"
#include "values/GibWertLaenge.h"
#include "values/ValElementType.h"

#include <cstddef>
#include <memory>

namespace {

using Orvel::cValTypOv;

// A buffer's byte size must fit 32 bits, as it does at the plugin boundary.
constexpr std::uint64_t kMaxBufferBytes = 0xFFFFFFFFu;

// Header of counted buffers; the count sits in its last four bytes, next to element 0.
constexpr std::size_t kHeaderBytes = 8;

bool HoldsObjects(cValTypOv type) {
    return type == Orvel::TYP_TIME || type == Orvel::TYP_STRING;
}

std::uint32_t* CountWord(void* elements) {
    return reinterpret_cast<std::uint32_t*>(static_cast<char*>(elements) - sizeof(std::uint32_t));
}

void* BlockOf(void* elements) {
    return static_cast<char*>(elements) - kHeaderBytes;
}

// Constructs count objects in the block's element area; on an exception the constructed ones
// are destroyed, the block is freed and the exception passes on.
template <class T> void* ConstructElements(void* block, std::uint32_t count) {
    T* elements = reinterpret_cast<T*>(static_cast<char*>(block) + kHeaderBytes);
    try {
        std::uninitialized_default_construct_n(elements, count);
    } catch (...) {
        ko::xel::MemFree(block);
        throw;
    }
    *CountWord(elements) = count;
    return elements;
}

template <class T> void DestroyElements(void* elements) {
    std::destroy_n(static_cast<T*>(elements), *CountWord(elements));
    ko::xel::MemFree(BlockOf(elements));
}

} // namespace

void* OvNew(std::uint32_t typeCode, std::uint32_t count) {
    const auto type = static_cast<cValTypOv>(typeCode);
    const std::int32_t elementSize = GibWertLaenge(type);
    if (elementSize <= 0)
        return nullptr;
    const bool counted = HoldsObjects(type);
    const std::uint64_t bytes = std::uint64_t{count} * static_cast<std::uint64_t>(elementSize) +
                                (counted ? kHeaderBytes : 0);
    if (bytes > kMaxBufferBytes)
        return nullptr;
    void* block = ko::xel::MemAllocPlain(static_cast<std::size_t>(bytes));
    if (block == nullptr || !counted)
        return block;
    if (type == Orvel::TYP_TIME)
        return ConstructElements<Orvel::ToTimeOv>(block, count);
    return ConstructElements<ko::xel::StringBase>(block, count);
}

void OvDelete(std::uint32_t typeCode, void* buffer) noexcept {
    const auto type = static_cast<cValTypOv>(typeCode);
    if (buffer == nullptr || GibWertLaenge(type) <= 0)
        return;
    if (type == Orvel::TYP_TIME)
        DestroyElements<Orvel::ToTimeOv>(buffer);
    else if (type == Orvel::TYP_STRING)
        DestroyElements<ko::xel::StringBase>(buffer);
    else
        ko::xel::MemFree(buffer);
}
