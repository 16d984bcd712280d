/*
 * Supplies the default slots of typed channel storage and compiles the class for each channel
 * element type.
 */
#include "values/ToChaAbsOv.h"

template <class T> T* ToChaAbsOv<T>::GetDataPointer(std::int32_t& kind) {
    kind = 0;
    return nullptr;
}

template <class T> Orvel::cValTypOv ToChaAbsOv<T>::GetValueType() {
    return Orvel::ValTypOf<T>;
}

#define MIVOSR_DEFINE_CHA_ABS(T) template class ToChaAbsOv<T>;
MIVOSR_CHANNEL_ELEMENT_TYPES(MIVOSR_DEFINE_CHA_ABS)
