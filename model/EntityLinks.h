// A walk along the links between entities (supertypes or subtypes) that finds whether one entity
// lies beyond another. Every entity is visited once, so shared ancestors and cycles cost no more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <unordered_set>
#include <vector>

class ToEntityOv;

namespace Orvel {

// Whether target is reached from start (start itself not counted) along the links of each
// entity: count(e) of them, link(e, i) the i-th from 0. Null links lead nowhere.
template <class Count, class Link>
bool IsLinkedBeyond(const ToEntityOv* start, const ToEntityOv* target, Count count, Link link) {
    // Reference checks ask this for every value written, so the walk's lists live on the stack
    // until a large type graph outgrows it.
    std::byte stack[2048];
    std::pmr::monotonic_buffer_resource arena(stack, sizeof stack);
    std::pmr::vector<const ToEntityOv*> pending(&arena);
    std::pmr::unordered_set<const ToEntityOv*> seen(&arena);
    pending.push_back(start);
    seen.insert(start);
    while (!pending.empty()) {
        const ToEntityOv* next = pending.back();
        pending.pop_back();
        for (std::int32_t i = 0, n = count(next); i < n; ++i) {
            const ToEntityOv* linked = link(next, i);
            if (linked == target)
                return true;
            if (linked != nullptr && seen.insert(linked).second)
                pending.push_back(linked);
        }
    }
    return false;
}

} // namespace Orvel
