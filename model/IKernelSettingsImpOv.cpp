/*
 * Dispatches a runtime type code to a compile-time element type to fetch that type's no-value
 * marker.
 */
#include "model/IKernelSettingsImpOv.h"

#include "values/NoValueMarker.h"
#include "values/ToGenValsOv.h"
#include "values/ValElementType.h"

#include <type_traits>

namespace Orvel {

void IKernelSettingsImpOv::GetNoValue(const cValTypOv& type, ToGenValsOv& values) {
    // An element type without a marker compiles to an empty branch, so values keeps its content.
    VisitValType(
        type,
        [&](auto element) {
            using T = typename decltype(element)::type;
            // The unsigned 64-bit marker is not handed out.
            if constexpr (kHasNoValueMarker<T> && !std::is_same_v<T, std::uint64_t>)
                values.SetValue(NoValueMarker<T>(*converter_));
        },
        [] {});
}

} // namespace Orvel
