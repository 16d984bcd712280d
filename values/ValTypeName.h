// The names by which value types are known in the ASAM ODS vocabulary: the type names
// ("DT_LONG"), the names of the base model's entities holding one instance attribute of a type
// ("long_attribute"), and the names of the sequence types ("long_sequence"). Names are compared
// case-sensitively, code unit by code unit.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "values/ValTypOv.h"

namespace Orvel {

// "DT_..." for the code; codes without a name of their own give "DT_UNKNOWN".
MIVOSR_API ko::xel::StringBase ValTypeName(cValTypOv type);
// The code of a type name, also of the names only read ("DT_BOOLEAN", "DT_ID"); any other text,
// and null, gives TYP_NONE.
MIVOSR_API cValTypOv ValTypeFromName(const char16_t* name) noexcept;

// "..._attribute" for the code, empty where the base model has no such entity.
MIVOSR_API ko::xel::StringBase AttributeKindName(cValTypOv type);
// The code of an attribute-kind name; any other text, and null, gives TYP_NONE.
MIVOSR_API cValTypOv AttributeKindFromName(const char16_t* name) noexcept;

// The type of a sequence of values of the type: the wider integers and the unsigned 16-bit go
// to double, the signed 8-bit to short, every other code to itself.
MIVOSR_API cValTypOv SequenceValType(cValTypOv type) noexcept;
// "..._sequence" of the code's sequence type, empty where there is none.
MIVOSR_API ko::xel::StringBase SequenceName(cValTypOv type);

} // namespace Orvel
