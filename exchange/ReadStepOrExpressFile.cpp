/*
 * Runs one read for the store and turns its outcome into an error code: a null store is refused,
 * and a std::bad_alloc that escapes the context becomes ERR_NO_MEMORY.
 */
#include "exchange/StepReadContext.h"
#include "model/StoreFileWriters.h"
#include "model/ToStructureOv.h"

#include <cstdio>
#include <new>

Orvel::cErrCodeOv ReadStepOrExpressFile(ToStructureOv* store, const ko::xel::StringBase& file,
                                        std::int32_t logFlag, const ko::xel::StringBase& logFile) {
    if (!store)
        return Orvel::ERR_NULL_OBJECT;
    try {
        Orvel::StepReadContext context(*store, logFlag, logFile);
        const Orvel::cErrCodeOv code = context.Read(file);
        std::fflush(stdout);
        return code;
    } catch (const std::bad_alloc&) {
        return Orvel::ERR_NO_MEMORY;
    }
}
