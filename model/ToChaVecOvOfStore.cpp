// The vector storage made for a store: the store lends its swap state. Kept beside the store so
// that values/ depends on it by name only.
#include "model/ToStructureOv.h"
#include "values/ToChaVecOv.h"

template <class T>
ToChaVecOv<T>::ToChaVecOv(std::int32_t initialLength, ToStructureOv* store,
                          Orvel::cErrCodeOv& result)
    : ToChaVecOv(initialLength, store != nullptr ? &store->GetSwapState() : nullptr, result) {}

#define MIVOSR_DEFINE_CHA_VEC_OF_STORE(T)                                                          \
    template ToChaVecOv<T>::ToChaVecOv(std::int32_t, ToStructureOv*, Orvel::cErrCodeOv&);
MIVOSR_CHANNEL_ELEMENT_TYPES(MIVOSR_DEFINE_CHA_VEC_OF_STORE)
