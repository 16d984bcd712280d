// The instance lists of an entity: registration of new instances with their running numbers,
// the count of instances bound to plugin instances, and the removal of all instances when the
// entity or its store goes.
#include "model/GrowInSteps.h"
#include "model/ToEntityOv.h"
#include "model/ToInstOv.h"

#include <limits>
#include <new>

std::int32_t ToEntityOv::AddInstance(ToInstOv* instance) {
    if (runningNumber_ == std::numeric_limits<std::int32_t>::max())
        return 0;
    try {
        ReserveOneMore<200>(liveInstances_);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    liveInstances_.PushBack(instance);
    return ++runningNumber_;
}

void ToEntityOv::RemoveAllInstances() {
    // The list is taken over first, so that nothing a destructor does can meet a half-emptied
    // list.
    ko::xel::Vector<ToInstOv*> live;
    live.Swap(liveInstances_);
    for (ToInstOv** instance = live.Begin(); instance != live.End(); ++instance)
        delete *instance;
    boundInstances_ = 0;
}

void ToEntityOv::BoundInstanceChanged_(bool bound) noexcept {
    boundInstances_ += bound ? 1 : -1;
}

std::int32_t ToEntityOv::IsReferenceValidValue(std::int32_t n, const ToInstOv* instance) const {
    return instance != nullptr ? IsReferenceValid(n, instance->GetMyEntity()) : 0;
}
