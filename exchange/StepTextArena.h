// Where the texts of a read's tokens live while the parser holds them: chunks on the task
// allocator, handed out front to back and given back together once a record or schema item is
// done. The token read last may still be the parser's lookahead, so its text can be kept.
#pragma once

#include "foundation/Vector.h"

#include <cstddef>

namespace Orvel {

class StepTextArena {
public:
    StepTextArena() = default;
    StepTextArena(const StepTextArena&) = delete;
    StepTextArena& operator=(const StepTextArena&) = delete;
    ~StepTextArena();

    // Room for units code units, valid until the next Release; throws BadAlloc.
    char16_t* Allocate(std::size_t units);
    // Gives back every text; with keepLast the text allocated last stays valid.
    void Release(bool keepLast) noexcept;

private:
    struct Chunk_ {
        char16_t* units;
        std::size_t size;
        std::size_t used;
    };
    static constexpr std::size_t ChunkUnits_ = 32768;

    ko::xel::Vector<Chunk_> chunks_;
};

} // namespace Orvel
