// The three header entities of a STEP file ("file_description", "file_name", "file_schema")
// and their text attributes, as both the writer and the reader make them when a store lacks
// them.
#pragma once

#include "values/ErrCodeOv.h"

class ToEntityOv;

namespace Orvel {

// Adds the attributes of the header entity of that name; nothing for another name. The reader
// makes "schema_identifiers" a sequence, the writer a single value. Answers the first code other
// than 0 of the additions, 0 when there is none.
cErrCodeOv AddStepHeaderAttributes(ToEntityOv& entity, bool schemaIdentifiersSequence);

} // namespace Orvel
