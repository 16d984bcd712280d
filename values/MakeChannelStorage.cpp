/*
 * Picks and creates the storage object of a channel: early exits settle the cases without storage,
 * then VisitValType supplies the element type T and the lambda chooses the template.
 */
#include "values/MakeChannelStorage.h"

#include "values/ToChaBlockOv.h"
#include "values/ToChaOneOv.h"
#include "values/ToChaVecOv.h"
#include "values/ValElementType.h"

#include <memory>

ToChaBaseOv* MakeChannelStorage(Orvel::cValTypOv type, cAggregateDimOv aggregate,
                                std::int32_t lower, std::int32_t upper, ToSwapStateOv* swapState,
                                Orvel::cErrCodeOv& result) {
    result = Orvel::ERR_OK;
    // Tested before the aggregate kind, so no type gives ERR_OK even with an unsupported
    // aggregate.
    if (type == Orvel::TYP_NONE) {
        return nullptr;
    }
    if (aggregate != AGGR_VALUE && aggregate != AGGR_SEQUENCE) {
        result = Orvel::ERR_AGGREGATE;
        return nullptr;
    }
    const std::int32_t initialLength = lower < 1 ? 0 : lower;
    return Orvel::VisitValType<ToInstOv*>(
        type,
        [&]<class T>(std::type_identity<T>) -> ToChaBaseOv* {
            if (aggregate == AGGR_VALUE) {
                return new ToChaOneOv<T>();
            }
            if (upper < 0) {
                return new ToChaBlockOv<T>(initialLength);
            }
            // The constructor reports failure through result, so unique_ptr deletes a failed
            // vector and release passes on only a good one.
            auto vector = std::make_unique<ToChaVecOv<T>>(initialLength, swapState, result);
            return result == Orvel::ERR_OK ? vector.release() : nullptr;
        },
        []() -> ToChaBaseOv* { return nullptr; });
}
