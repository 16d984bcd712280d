// The STEP physical file writer: a store's instances as an exchange structure of ISO 10303-21,
// with the header records taken from three header instances that the store holds (and gets,
// with their entities, on its first save).
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "model/StoreFileWriters.h"

#include <cstdio>

class ToInstOv;

// Writes the file into the open stream: 30 when the header instances cannot be had, 60 when
// the stream refused a write, or the code of a channel that could not be read; else 0.
// fileName is handed to BuildStepHeader.
MIVOSR_API Orvel::cErrCodeOv WriteStepFile(ToStructureOv* store, std::FILE* file,
                                           const ko::xel::StringBase& fileName);

// The last instance of each header entity ("file_description", "file_name", "file_schema"),
// created with its entity and default values where missing; an instance that cannot be had
// stays null. Entities made here get the schema "header_schema", and the store's schema name
// becomes schema afterwards. fileName is not used.
MIVOSR_API void BuildStepHeader(ToStructureOv* store, const ko::xel::StringBase& schema,
                                const ko::xel::StringBase& timeStamp,
                                const ko::xel::StringBase& fileName, ToInstOv*& description,
                                ToInstOv*& name, ToInstOv*& fileSchema);
