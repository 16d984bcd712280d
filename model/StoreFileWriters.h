// The file writers behind ToStructureOv::SaveMetaData and SaveData, and the reader behind
// LoadMetaData and LoadData. They live in exchange/, which builds on the model; the store reaches
// them only through these declarations, so nothing in model/ includes exchange/. All answer 0 or
// a result code.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "values/ErrCodeOv.h"

#include <cstdint>

class ToStructureOv;

// The store's model as an EXPRESS schema.
MIVOSR_API Orvel::cErrCodeOv WriteExpressSchema(ToStructureOv* store,
                                                const ko::xel::StringBase& fileName);

// The store's instances as a STEP physical file.
MIVOSR_API Orvel::cErrCodeOv SaveStepFile(ToStructureOv* store,
                                          const ko::xel::StringBase& fileName);

// Reads an EXPRESS schema or a STEP physical file, whichever the file holds, into the store: 0
// (also for a file in UTF-16, which is not read), 62 when the file cannot be opened or read, 65
// when it does not parse, 81 or 80 when memory or swap space ran out. With logFlag not 0 the
// tokens read and the reader's messages go to logFile. A null store gives 34.
MIVOSR_API Orvel::cErrCodeOv ReadStepOrExpressFile(ToStructureOv* store,
                                                   const ko::xel::StringBase& file,
                                                   std::int32_t logFlag,
                                                   const ko::xel::StringBase& logFile);
