// The built-in base model: the builder that fills an empty store with the base model's entities,
// attributes and enumerations (their rows are in BaseModelTables.h), and the URI of the namespace
// they belong to.
#pragma once

#include "foundation/MivosrApi.h"

#include <cstdint>

class ToStructureOv;

namespace Orvel::basemodel {

// The base-model namespace: empty prefix and this URI, on a host of our own. CreateBaseModel also
// takes the URI as the name of the model to build.
inline constexpr char16_t kNamespaceUri[] = u"http://www.mivosr.org/DataModels/KRO/1_0";
inline constexpr char16_t kBuildingSchema[] = u"ASAM23";
inline constexpr char16_t kFinishedSchema[] = u"Application_Model";

} // namespace Orvel::basemodel

// Fills the store with the base model of that version: "id" and "objecttype" are 64-bit from
// version 23 on, "number_of_rows" is unsigned 64-bit at version 1064. A null store or one that
// holds entities is left alone. An existing namespace of the base-model URI and existing
// enumerations of the base model's names are used as they are. When any step fails, everything
// the build made is taken back, the schema name restored, and the failure thrown as a
// cErrCodeOv (81 when memory ran short).
MIVOSR_API void BuildBaseModel(ToStructureOv* store, std::int32_t version);
