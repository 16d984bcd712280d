// The storage choice of a channel: which storage object holds the values of an attribute, from
// its value type and aggregate kind. A scalar gets single-value storage, a sequence of bounded
// length vector storage (which may swap through the store's swap state), a sequence of open
// length block storage; value types without channel elements get none.
#pragma once

#include "foundation/MivosrApi.h"
#include "values/ErrCodeOv.h"
#include "values/ToChaBaseOv.h"
#include "values/ValTypOv.h"

#include <cstdint>

struct ToSwapStateOv;

// The new storage (the caller owns it), or null. result is 0, also when the type has no storage
// (0, 10, 12 and above, unknown codes); 24 for an aggregate kind other than 0 and 1; the vector
// constructor's code (80, 81, 84, 20) when it fails, the vector then deleted at once. lower and
// upper are the attribute's sizes, read for a sequence only: the initial length is lower (0
// below 1), and an upper size below 0 means open length. swapState is the store's (may be
// null: never swap). Out of memory for the storage object itself throws BadAlloc, nothing kept.
MIVOSR_API ToChaBaseOv* MakeChannelStorage(Orvel::cValTypOv type, cAggregateDimOv aggregate,
                                           std::int32_t lower, std::int32_t upper,
                                           ToSwapStateOv* swapState, Orvel::cErrCodeOv& result);
