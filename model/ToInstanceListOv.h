// One of an entity's instance lists (live or deleted): the instances at positions 1 to count
// beside an index from instance address to position, so that finding, removing and checking an
// instance cost O(1) and a pointer that is not in the list is answered without being
// dereferenced. Removal is by swap: the last instance takes the removed one's place. The list
// grows geometrically in multiples of 200 slots. It does not own its instances; the entity does.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/Vector.h"
#include "model/ToPointerIndexOv.h"

#include <cstdint>

class ToInstOv;

class MIVOSR_API ToInstanceListOv {
public:
    ToInstanceListOv() noexcept = default;
    ToInstanceListOv(const ToInstanceListOv&) = delete;
    ToInstanceListOv& operator=(const ToInstanceListOv&) = delete;

    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(list_.Size()); }
    std::uint32_t Capacity() const noexcept { return list_.Capacity(); }
    // Instance n (from 1), null outside 1..count.
    ToInstOv* At(std::int32_t n) const noexcept {
        return n >= 1 && n <= Count() ? *list_.At(static_cast<std::uint32_t>(n - 1)) : nullptr;
    }
    // The instance's position (from 1), 0 when it is not in the list.
    std::int32_t Position(const ToInstOv* instance) const noexcept {
        const std::int32_t* position = index_.Find(instance);
        return position != nullptr ? *position : 0;
    }
    // The instances in list order.
    ToInstOv* const* Begin() const noexcept { return list_.Begin(); }
    ToInstOv* const* End() const noexcept { return list_.End(); }

    // Room for one instance more in the list and its index; false when memory runs out,
    // changing nothing.
    bool ReserveOneMore() noexcept;
    // Appends an instance that is not in the list, after ReserveOneMore.
    void Append(ToInstOv* instance) noexcept;
    // Takes instance n (1..count) out; the last instance moves into its place.
    void RemoveAt(std::int32_t n) noexcept;
    // Turns the order around.
    void Reverse() noexcept;
    // Empties the list into instances (which is emptied first).
    void TakeAll(ko::xel::Vector<ToInstOv*>& instances) noexcept;

private:
    ko::xel::Vector<ToInstOv*> list_;
    ToPointerIndexOv<ToInstOv, std::int32_t> index_;
};
