// The name index of entities (per store) and of attributes (per entity): two balanced trees over
// one set of names, an exact one (code-unit order, one entry per name) and a case-blind one (the
// locale comparison that ignores letter case, names that differ only in case side by side in
// insertion order). A lookup follows the owner's case flag, so switching the flag needs no
// rebuild. Keys point at the owner's name, which does not change while it is entered: the index
// copies no name its owner keeps, and a lookup neither allocates nor copies.
#pragma once

#include "foundation/MemAlloc.h"
#include "foundation/StringBase.h"
#include "foundation/osdep/CompareNoCase.h"

#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <map>
#include <utility>

class ToEntityOv;

template <class Value> class ToNameIndexOv : public ko::xel::TaskAllocated {
public:
    // Case-sensitive: the exact entry; otherwise the first entry equal without regard to case
    // (the one inserted first). Value{} when there is none.
    Value Find(const ko::xel::StringBase& name, bool caseSensitive) const noexcept {
        if (caseSensitive) {
            const auto at = exact_.find(&name);
            return at == exact_.end() ? Value{} : at->second;
        }
        const auto at = noCase_.lower_bound(&name);
        return at == noCase_.end() || NoCaseLess{}(&name, at->first) ? Value{} : at->second;
    }

    bool Contains(const ko::xel::StringBase& name, bool caseSensitive) const noexcept {
        return Find(name, caseSensitive) != Value{};
    }

    // Enters the pair in both trees; an exact name already present keeps its old entry. name must
    // stay alive and unchanged until it is erased (the index keeps a pointer, not a copy). On a
    // throw (no memory) nothing is entered.
    void Insert(const ko::xel::StringBase& name, Value value) {
        const auto [exact, added] = exact_.emplace(&name, value);
        try {
            noCase_.emplace(&name, value);
        } catch (...) {
            if (added)
                exact_.erase(exact);
            throw;
        }
    }

    // A name that its owner does not keep (a temporary): the index keeps a copy of its own, freed
    // by Clear and with the index.
    void Insert(ko::xel::StringBase&& name, Value value) {
        kept_.push_front(std::move(name));
        try {
            Insert(kept_.front(), value);
        } catch (...) {
            kept_.pop_front();
            throw;
        }
    }

    // Removes the entries of the name that hold value, in both trees; entries of the same name
    // that hold another value stay.
    void Erase(const ko::xel::StringBase& name, Value value) noexcept {
        const auto exact = exact_.find(&name);
        if (exact != exact_.end() && exact->second == value)
            exact_.erase(exact);
        auto [first, last] = noCase_.equal_range(&name);
        for (; first != last; ++first)
            if (first->second == value) {
                noCase_.erase(first);
                return;
            }
    }

    void Clear() noexcept {
        exact_.clear();
        noCase_.clear();
        kept_.clear();
    }

private:
    using Key = const ko::xel::StringBase*;

    // Both orders compare with the lengths the strings know.
    struct ExactLess {
        bool operator()(Key a, Key b) const noexcept { return a->Compare(*b) < 0; }
    };
    struct NoCaseLess {
        bool operator()(Key a, Key b) const noexcept {
            return ko::xel::osdep::CompareNoCase(a->CStr(), a->CStr() + a->Size(), b->CStr(),
                                                 b->CStr() + b->Size()) < 0;
        }
    };

    std::map<Key, Value, ExactLess> exact_;
    std::multimap<Key, Value, NoCaseLess> noCase_;
    // The copies of names entered as temporaries; the owners' own names are never copied.
    std::forward_list<ko::xel::StringBase> kept_;
};

// A store's entity name index (name to entity).
using EntityNameIndex = ToNameIndexOv<ToEntityOv*>;
// An entity's attribute name index (name to attribute number, from 1).
using AttrNameIndex = ToNameIndexOv<std::int32_t>;
