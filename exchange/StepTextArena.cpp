/*
 * Supplies space for token texts from a list of chunks, always cutting from the last one, and
 * shrinks the list to a single reusable chunk on release.
 */
#include "exchange/StepTextArena.h"

#include "foundation/MemAlloc.h"

#include <algorithm>

namespace Orvel {

StepTextArena::~StepTextArena() {
    for (const Chunk_* chunk = chunks_.Begin(); chunk != chunks_.End(); ++chunk)
        ko::xel::MemFree(chunk->units);
}

char16_t* StepTextArena::Allocate(std::size_t units) {
    if (chunks_.IsEmpty() || chunks_.End()[-1].size - chunks_.End()[-1].used < units) {
        // A request larger than a standard chunk gets a chunk of exactly its own size.
        const std::size_t size = std::max(units, ChunkUnits_);
        // Room in the list is made first: if PushBack had to grow and threw, the new block would
        // be lost.
        chunks_.Reserve(chunks_.Size() + 1);
        auto* memory = static_cast<char16_t*>(ko::xel::MemAlloc(size * sizeof(char16_t)));
        chunks_.PushBack(Chunk_{memory, size, 0});
    }
    Chunk_& chunk = chunks_.End()[-1];
    char16_t* text = chunk.units + chunk.used;
    chunk.used += units;
    return text;
}

void StepTextArena::Release(bool keepLast) noexcept {
    if (chunks_.IsEmpty())
        return;
    // Keep one chunk: the last one when its newest text must stay, else the first.
    const std::uint32_t kept = keepLast ? chunks_.Size() - 1 : 0;
    for (std::uint32_t i = 0; i < chunks_.Size(); ++i)
        if (i != kept)
            ko::xel::MemFree(chunks_.At(i)->units);
    Chunk_ chunk = *chunks_.At(kept);
    // With keepLast the used count stays, so new texts go behind the kept one.
    if (!keepLast)
        chunk.used = 0;
    chunks_.Clear();
    chunks_.PushBack(chunk); // fits: the list's room never shrinks
}

} // namespace Orvel
