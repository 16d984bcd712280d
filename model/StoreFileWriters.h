// The file writers behind ToStructureOv::SaveMetaData and SaveData. They live in exchange/,
// which builds on the model; the store reaches them only through these two declarations, so
// nothing in model/ includes exchange/. Both answer 0 or a result code.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "values/ErrCodeOv.h"

class ToStructureOv;

// The store's model as an EXPRESS schema.
MIVOSR_API Orvel::cErrCodeOv WriteExpressSchema(ToStructureOv* store,
                                                const ko::xel::StringBase& fileName);
