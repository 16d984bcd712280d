// The EXPRESS schema writer: a store's enumerations, entities with their supertypes, subtypes
// and attributes, and the types the attributes need, as an EXPRESS schema file that the reader
// reads back. Instances are the STEP writer's.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "model/StoreFileWriters.h"

#include <cstdint>

class ToEntityOv;

// What an attribute needs defined after its entity: 0 nothing, kExpressDateType "t_date",
// kExpressUnknownType "t_unknown", kExpressAnonymousSelect the select "sel_<number>_<entity>",
// n > 0 the select of type string n, -n the named type of type string n (defined elsewhere).
inline constexpr std::int32_t kExpressDateType = 32000;
inline constexpr std::int32_t kExpressUnknownType = 32032;
inline constexpr std::int32_t kExpressAnonymousSelect = 32001;

// The line of attribute number attribute (from 1) of the entity, without its ";", and its marker
// into markers[attribute - 1].
MIVOSR_API ko::xel::StringBase WriteExpressAttributeType(std::int32_t* markers,
                                                         std::int32_t attribute, ToEntityOv* entity,
                                                         ToStructureOv* store);
