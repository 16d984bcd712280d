// The C++ element type behind each value-type code, in both directions: ValTypOf<T> gives the
// code of an element type, VisitValType calls a function with a tag of the element type of a
// code. One table serves the arrays, OvNew and the channel storage; they differ only in what a
// reference (type 9) is: arrays and plugin transfers hold plugin instance handles, channels hold
// the store's own instances.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "values/IPluginInstanceOv.h"
#include "values/ToTimeOv.h"
#include "values/ValTypOv.h"

#include <cstdint>
#include <type_traits>

// Exported, so that the channel storage instantiated over its pointer is exported as well.
class MIVOSR_API ToInstOv;

namespace Orvel {

template <class T> struct ValTypCode;
template <> struct ValTypCode<std::uint8_t> : std::integral_constant<cValTypOv, TYP_U8> {};
template <> struct ValTypCode<std::int16_t> : std::integral_constant<cValTypOv, TYP_I16> {};
template <> struct ValTypCode<std::int32_t> : std::integral_constant<cValTypOv, TYP_I32> {};
template <> struct ValTypCode<std::int64_t> : std::integral_constant<cValTypOv, TYP_I64> {};
template <> struct ValTypCode<float> : std::integral_constant<cValTypOv, TYP_F32> {};
template <> struct ValTypCode<double> : std::integral_constant<cValTypOv, TYP_F64> {};
template <> struct ValTypCode<ToTimeOv> : std::integral_constant<cValTypOv, TYP_TIME> {};
template <>
struct ValTypCode<ko::xel::StringBase> : std::integral_constant<cValTypOv, TYP_STRING> {};
template <> struct ValTypCode<IPluginInstanceOv*> : std::integral_constant<cValTypOv, TYP_REF> {};
template <> struct ValTypCode<ToInstOv*> : std::integral_constant<cValTypOv, TYP_REF> {};
template <> struct ValTypCode<std::uint64_t> : std::integral_constant<cValTypOv, TYP_U64> {};
template <> struct ValTypCode<std::uint32_t> : std::integral_constant<cValTypOv, TYP_U32> {};
template <> struct ValTypCode<std::uint16_t> : std::integral_constant<cValTypOv, TYP_U16> {};
template <> struct ValTypCode<std::int8_t> : std::integral_constant<cValTypOv, TYP_I8> {};

template <class T> inline constexpr cValTypOv ValTypOf = ValTypCode<T>::value;

// Calls visit(std::type_identity<T>{}) for the element type T of code type, or other() for
// codes without elements (0, 10 and unknown codes). Both must return the same type. Reference
// is the element type of code 9. The array form (the default) has plugin instance handles; the
// channel form, VisitValType<ToInstOv*>(...), has the store's instances and only the codes a
// channel holds (1 to 9 and 11), so 12 to 14 go to other() as well.
template <class Reference = IPluginInstanceOv*, class Visit, class Other>
decltype(auto) VisitValType(cValTypOv type, Visit&& visit, Other&& other) {
    static_assert(std::is_same_v<Reference, IPluginInstanceOv*> ||
                  std::is_same_v<Reference, ToInstOv*>);
    constexpr bool kArrayTypes = std::is_same_v<Reference, IPluginInstanceOv*>;
    switch (type) {
    case TYP_U8:
        return visit(std::type_identity<std::uint8_t>{});
    case TYP_I16:
        return visit(std::type_identity<std::int16_t>{});
    case TYP_I32:
        return visit(std::type_identity<std::int32_t>{});
    case TYP_I64:
        return visit(std::type_identity<std::int64_t>{});
    case TYP_F32:
        return visit(std::type_identity<float>{});
    case TYP_F64:
        return visit(std::type_identity<double>{});
    case TYP_TIME:
        return visit(std::type_identity<ToTimeOv>{});
    case TYP_STRING:
        return visit(std::type_identity<ko::xel::StringBase>{});
    case TYP_REF:
        return visit(std::type_identity<Reference>{});
    case TYP_U64:
        return visit(std::type_identity<std::uint64_t>{});
    case TYP_U32:
        if constexpr (kArrayTypes) {
            return visit(std::type_identity<std::uint32_t>{});
        }
        return other();
    case TYP_U16:
        if constexpr (kArrayTypes) {
            return visit(std::type_identity<std::uint16_t>{});
        }
        return other();
    case TYP_I8:
        if constexpr (kArrayTypes) {
            return visit(std::type_identity<std::int8_t>{});
        }
        return other();
    default:
        return other();
    }
}

} // namespace Orvel
