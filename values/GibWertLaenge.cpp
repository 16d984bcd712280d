/*
 * Maps a value type code to the byte size of one element through a single switch.
 */
#include "values/GibWertLaenge.h"

#include "foundation/StringBase.h"
#include "values/ToTimeOv.h"

namespace Orvel {

std::int32_t GibWertLaenge(cValTypOv type) noexcept {
    switch (type) {
    case TYP_U8:
    case TYP_I8:
        return 1;
    case TYP_I16:
    case TYP_U16:
        return 2;
    case TYP_I32:
    case TYP_U32:
    case TYP_F32:
        return 4;
    case TYP_I64:
    case TYP_U64:
    case TYP_F64:
        return 8;
    case TYP_TIME:
        return sizeof(ToTimeOv);
    case TYP_STRING:
        // Size of the string object itself, whatever the length of its text.
        return sizeof(ko::xel::StringBase);
    case TYP_REF:
        return sizeof(void*);
    case TYP_NONE:
    case TYP_BLOB:
        // OvNew and OvDelete take 0 to mean a type without elements.
        return 0;
    }
    return 0; // codes the enumeration does not name
}

} // namespace Orvel
