// A walk along the links between entities (supertypes or subtypes) that finds whether one entity
// lies beyond another. Every entity is visited once, so shared ancestors and cycles cost no more.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

class ToEntityOv;

namespace Orvel {

// Whether target is reached from start (start itself not counted) along the links of each
// entity: count(e) of them, link(e, i) the i-th from 0. Null links lead nowhere.
template <class Count, class Link>
bool IsLinkedBeyond(const ToEntityOv* start, const ToEntityOv* target, Count count, Link link) {
    std::vector<const ToEntityOv*> pending{start};
    std::unordered_set<const ToEntityOv*> seen{start};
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
