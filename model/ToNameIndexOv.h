// The name index of entities (per store) and of attributes (per entity): two balanced trees over
// one set of names, an exact one (code-unit order, one entry per name) and a case-blind one (the
// locale comparison that ignores letter case, names that differ only in case side by side in
// insertion order). A lookup follows the owner's case flag, so switching the flag needs no
// rebuild. Keys point at the owner's name, which does not change while it is entered: the index
// copies no name its owner keeps, and a lookup neither allocates nor copies.
// A case-blind lookup of a name spelled exactly as entered is answered by the exact tree (cheap
// code-unit comparisons) when that spelling's case-blind group holds just its own entry: the
// case-blind tree would give the same entry, so it is asked only for other spellings and for
// names shared by several entries.
#pragma once

#include "foundation/MemAlloc.h"
#include "foundation/StringBase.h"
#include "foundation/osdep/CompareNoCase.h"

#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <iterator>
#include <map>
#include <string_view>
#include <utility>

class ToEntityOv;

template <class Value> class ToNameIndexOv : public ko::xel::TaskAllocated {
public:
    // Case-sensitive: the exact entry; otherwise the first entry equal without regard to case
    // (the one inserted first). Value{} when there is none.
    Value Find(const ko::xel::StringBase& name, bool caseSensitive) const noexcept {
        const auto exact = exact_.find(&name);
        if (caseSensitive)
            return exact == exact_.end() ? Value{} : exact->second.value;
        if (exact != exact_.end() && exact->second.alone)
            return exact->second.value;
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
        const auto [exact, added] = exact_.emplace(&name, ExactEntry{value, false});
        typename NoCaseTree::iterator entered;
        try {
            entered = noCase_.emplace(&name, value);
        } catch (...) {
            if (added)
                exact_.erase(exact);
            throw;
        }
        // An equal key goes in after its equals, so the group ends with the new entry.
        auto first = entered;
        while (first != noCase_.begin() && !NoCaseLess{}(std::prev(first)->first, &name))
            --first;
        if (first == entered) // alone, the common case: its exact entry is at hand
            exact->second.alone = exact->second.value == value;
        else
            MarkGroup(first, std::next(entered));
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
        if (exact != exact_.end() && exact->second.value == value)
            exact_.erase(exact);
        auto [first, last] = noCase_.equal_range(&name);
        for (auto at = first; at != last; ++at)
            if (at->second == value) {
                const Key erasedName = at->first;
                const bool wasFirst = at == first;
                const auto behind = noCase_.erase(at);
                if (wasFirst)
                    first = behind;
                const auto erasedExact = exact_.find(erasedName);
                if (erasedExact != exact_.end())
                    erasedExact->second.alone = false;
                MarkGroup(first, last);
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

    // Both orders compare with the lengths the strings know. The exact order is StringBase's
    // Compare (code units as unsigned numbers, a prefix first), inlined: the case-blind lookup of
    // an exact spelling walks this tree.
    struct ExactLess {
        bool operator()(Key a, Key b) const noexcept {
            return std::u16string_view(a->CStr(), a->Size()) <
                   std::u16string_view(b->CStr(), b->Size());
        }
    };
    struct NoCaseLess {
        bool operator()(Key a, Key b) const noexcept {
            return ko::xel::osdep::CompareNoCase(a->CStr(), a->CStr() + a->Size(), b->CStr(),
                                                 b->CStr() + b->Size()) < 0;
        }
    };

    // alone: the case-blind tree holds exactly one entry equal to this name ignoring case, with
    // this spelling and this value, so a case-blind lookup of this spelling may stop here.
    struct ExactEntry {
        Value value;
        bool alone;
    };
    using NoCaseTree = std::multimap<Key, Value, NoCaseLess>;

    // Sets the alone marks of the exact entries spelled as the members of one case-blind group
    // [first, last), after the group changed.
    void MarkGroup(typename NoCaseTree::iterator first,
                   typename NoCaseTree::iterator last) noexcept {
        const bool single = first != last && std::next(first) == last;
        for (; first != last; ++first) {
            const auto exact = exact_.find(first->first);
            if (exact != exact_.end())
                exact->second.alone = single && exact->second.value == first->second;
        }
    }

    std::map<Key, ExactEntry, ExactLess> exact_;
    NoCaseTree noCase_;
    // The copies of names entered as temporaries; the owners' own names are never copied.
    std::forward_list<ko::xel::StringBase> kept_;
};

// A store's entity name index (name to entity).
using EntityNameIndex = ToNameIndexOv<ToEntityOv*>;
// An entity's attribute name index (name to attribute number, from 1).
using AttrNameIndex = ToNameIndexOv<std::int32_t>;
