// The instance attributes of one in-memory instance: named values, each of its own value type,
// in a map ordered without regard to letter case (names that differ only in case are one name,
// spelled as first added), and the names deleted while the instance is bound to a plugin
// instance, which the plugin side deletes in the plugin when the instance is written back.
//
// The map nodes, names and heap copies live on the task allocator, so its failure seam reaches
// them; an operation that runs out of memory answers 81 and leaves the store as it was.
#pragma once

#include "foundation/MemAlloc.h"
#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "foundation/TaskMemAllocator.h"
#include "foundation/Vector.h"
#include "model/ToInstAttrValueOv.h"
#include "values/ErrCodeOv.h"
#include "values/ValTypOv.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>

namespace Orvel {
class ToConvertOv;
}

class MIVOSR_API ToInstAttrStoreOv : public ko::xel::TaskAllocated {
public:
    ToInstAttrStoreOv() = default;
    ToInstAttrStoreOv(const ToInstAttrStoreOv&) = delete;
    ToInstAttrStoreOv& operator=(const ToInstAttrStoreOv&) = delete;

    // 23 for a type that cannot be added (0, 4, 9 to 13), 51 when the name exists (in any
    // case), 81 without memory; otherwise a new record without value, marked modified.
    Orvel::cErrCodeOv AddAttribute(Orvel::cValTypOv type, const ko::xel::StringBase& name);
    // The name's type, 0 for an unknown name.
    Orvel::cValTypOv GetType(const ko::xel::StringBase& name) const;
    // 35 for an unknown name. remember keeps the name (as it was added) for ListDeleted.
    Orvel::cErrCodeOv DeleteAttribute(const ko::xel::StringBase& name, bool remember);
    std::int32_t Count() const noexcept;

    // count = the number of names, also beyond capacity; the first min(capacity, count) names
    // in name order are assigned to names (nothing for a capacity below 1). 81 when a name
    // cannot be copied.
    Orvel::cErrCodeOv List(ko::xel::StringBase* names, std::int32_t capacity,
                           std::int32_t& count) const;
    // Replaces the list's contents by every name in name order (81 without memory: the list is
    // left as it was).
    Orvel::cErrCodeOv List(ko::xel::Vector<ko::xel::StringBase>& names) const;
    // As List, with the names whose record is modified.
    Orvel::cErrCodeOv ListModified(ko::xel::Vector<ko::xel::StringBase>& names) const;
    // Appends the remembered deleted names in name order to what the list holds (81 without
    // memory: the list is left as it was).
    Orvel::cErrCodeOv ListDeleted(ko::xel::Vector<ko::xel::StringBase>& names) const;
    void ClearDeleted() noexcept { deleted_.clear(); }
    // Whether a deleted name is remembered or a record is modified.
    bool AreModified() const noexcept;

    // Stores one value given in type: converted into the record's type when the types differ
    // (85 without converter, else the converter's code). 35 for an unknown name.
    Orvel::cErrCodeOv SetValue(const ko::xel::StringBase& name, const void* data,
                               Orvel::cValTypOv type, const Orvel::ToConvertOv* converter);
    // Reads the value into out in the requested type, converted when the types differ (85
    // without converter). 35 for an unknown name, 26 without a value.
    Orvel::cErrCodeOv GetValue(const ko::xel::StringBase& name, void* out, Orvel::cValTypOv type,
                               const Orvel::ToConvertOv* converter) const;
    // 35 for an unknown name; out = 1 when the name has a value, else 0.
    Orvel::cErrCodeOv IsSet(const ko::xel::StringBase& name, std::uint8_t& out) const;
    // 35 for an unknown name; frees the value. The modified flag stays as it is.
    Orvel::cErrCodeOv UnSet(const ko::xel::StringBase& name);
    // 35 for an unknown name; clears the name's modified flag.
    Orvel::cErrCodeOv UnsetModified(const ko::xel::StringBase& name);
    // Set or clear the modified flag of every record; remembered deleted names stay.
    void SetModifiedAll() noexcept;
    void UnsetModifiedAll() noexcept;

    // The record of the name, or null.
    ToInstAttrValueOv* Find(const ko::xel::StringBase& name);
    const ToInstAttrValueOv* Find(const ko::xel::StringBase& name) const;

private:
    struct NameLess {
        bool operator()(const ko::xel::StringBase& a, const ko::xel::StringBase& b) const {
            return a.LessNoCase(b);
        }
    };
    using Values = std::map<
        ko::xel::StringBase, ToInstAttrValueOv, NameLess,
        ko::xel::TaskMemAllocator<std::pair<const ko::xel::StringBase, ToInstAttrValueOv>>>;
    using Names =
        std::set<ko::xel::StringBase, NameLess, ko::xel::TaskMemAllocator<ko::xel::StringBase>>;

    // 35 without a record; otherwise runs step on it and answers 0.
    template <class Record, class Step>
    static Orvel::cErrCodeOv OnRecord_(Record* record, Step step);
    // Replaces list by the names whose record passes keep, in name order.
    template <class Keep>
    Orvel::cErrCodeOv ListWhere_(ko::xel::Vector<ko::xel::StringBase>& list, Keep keep) const;

    Values values_;
    Names deleted_;
};
