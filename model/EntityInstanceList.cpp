// The instance lists of an entity: creation and registration with running numbers, counting and
// listing by kind, deletion with and without undo, undeletion and final deletion with the host's
// callback, the count of live instances bound to plugin instances, the modified state, and the
// removal of all instances when the entity or its store goes.
//
// The host's callback runs before each change and may itself delete, undelete or finally delete
// instances of this entity. So room in the target list is secured first (a growth failure
// changes nothing and tells nobody), the instance is looked up again after the callback, and
// each operation finishes its list changes before it records an undo action: recording can drop
// the only step, whose final deletions then reach the instance just moved.
#include "foundation/MemAlloc.h"
#include "model/ToEntityOv.h"
#include "model/ToFilterOv.h"
#include "model/ToInstOv.h"
#include "model/ToStructureOv.h"
#include "model/ToUndoOv.h"
#include "model/UndoAction.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

using Orvel::cErrCodeOv;

namespace {

// Whether an instance belongs to the kind an operation selects: internal ones for 0 and 4,
// bound ones for 1, none for 2 (the plugin's are asked from the plugin), all for any other kind,
// which reads nothing of the instance.
bool Selects(cWhichInstOv kind, ToInstOv* instance) {
    switch (kind) {
    case WHICH_INTERNAL:
    case WHICH_INTERNAL_AND_PLUGIN:
        return instance->WhichInstance() == INST_INTERNAL;
    case WHICH_BOUND:
        return instance->WhichInstance() != INST_INTERNAL;
    case WHICH_PLUGIN:
        return false;
    default:
        return true;
    }
}

} // namespace

// Creation and registration.

ToInstOv* ToEntityOv::CreateInstance(cErrCodeOv* code) {
    return CreateInstance_(
        [](ToEntityOv* entity, cErrCodeOv& result) -> ToInstOv* {
            return new (std::nothrow) ToInstOv(entity, result);
        },
        code);
}

ToInstOv* ToEntityOv::CreateInstance_(InstanceConstructor construct, cErrCodeOv* code) {
    cErrCodeOv ignored = Orvel::ERR_OK;
    cErrCodeOv& result = code != nullptr ? *code : ignored;
    if (special_ == Orvel::SPECIAL_INSTANCE_ATTRIBUTE) {
        result = Orvel::ERR_ENTITY_NOT_ALLOWED;
        return nullptr;
    }
    if (abstract_ != 0) {
        result = Orvel::ERR_NULL_OBJECT;
        return nullptr;
    }
    result = Orvel::ERR_OK;
    ToInstOv* instance = construct(this, result);
    if (instance == nullptr) {
        result = Orvel::ERR_NULL_OBJECT;
        return nullptr;
    }
    if (result != Orvel::ERR_OK) {
        // A failed registration left it outside the list already.
        if (const std::int32_t n = live_.Position(instance); n != 0)
            live_.RemoveAt(n);
        delete instance;
        return nullptr;
    }
    if (ToUndoOv* undo = RecordingUndo_())
        RecordInstanceAction_(undo, cUndoActionOv::DeleteInstance, instance);
    return instance;
}

std::int32_t ToEntityOv::AddInstance(ToInstOv* instance) {
    if (runningNumber_ == std::numeric_limits<std::int32_t>::max() || !live_.ReserveOneMore())
        return 0;
    live_.Append(instance);
    return ++runningNumber_;
}

void ToEntityOv::RemoveAllInstances() {
    // The lists are taken over first, so that nothing a destructor does can meet a half-emptied
    // list.
    ko::xel::Vector<ToInstOv*> live;
    ko::xel::Vector<ToInstOv*> deleted;
    live_.TakeAll(live);
    deleted_.TakeAll(deleted);
    for (ToInstOv** instance = live.Begin(); instance != live.End(); ++instance)
        delete *instance;
    for (ToInstOv** instance = deleted.Begin(); instance != deleted.End(); ++instance)
        delete *instance;
    boundInstances_ = 0;
}

void ToEntityOv::BoundInstanceChanged_(const ToInstOv* instance, bool bound) noexcept {
    if (live_.Position(instance) != 0)
        boundInstances_ += bound ? 1 : -1;
}

void ToEntityOv::BoundInstanceMoved_(const ToInstOv* instance, std::int32_t direction) noexcept {
    if (instance->GetPluginInstance() != nullptr)
        boundInstances_ += direction;
}

std::int32_t ToEntityOv::IsReferenceValidValue(std::int32_t n, const ToInstOv* instance) const {
    return instance != nullptr ? IsReferenceValid(n, instance->GetMyEntity()) : 0;
}

// Counting and listing.

const ToFilterOv* ToEntityOv::ActiveFilter_() const noexcept {
    return store_->IsFilterActive() == 1 ? filter_ : nullptr;
}

std::int32_t ToEntityOv::CountInstances(cWhichInstOv kind) const {
    if (special_ == Orvel::SPECIAL_INSTANCE_ATTRIBUTE || abstract_ != 0)
        return 0;
    if (kind < WHICH_INTERNAL || kind > WHICH_INTERNAL_AND_PLUGIN)
        return 0;
    if (const ToFilterOv* filter = ActiveFilter_()) {
        // Without a plugin bridge kind 4 is its local part; an evaluation's error only keeps
        // the instance out.
        std::int32_t passed = 0;
        for (ToInstOv* const* instance = live_.Begin(); instance != live_.End(); ++instance) {
            cErrCodeOv error = Orvel::ERR_OK;
            if (Selects(kind, *instance) && filter->Evaluate(*instance, error) != 0)
                ++passed;
        }
        return passed;
    }
    switch (kind) {
    case WHICH_INTERNAL:
    case WHICH_INTERNAL_AND_PLUGIN:
        return live_.Count() - boundInstances_;
    case WHICH_BOUND:
        return boundInstances_;
    case WHICH_ALL:
        return live_.Count();
    default: // the plugin's instances
        return 0;
    }
}

cErrCodeOv ToEntityOv::GetInstances(cWhichInstOv kind, std::int32_t start, std::int32_t max,
                                    ko::xel::Vector<ToInstOv*>& instances) const {
    return GetInstances_(ActiveFilter_(), kind, start, max, instances);
}

cErrCodeOv ToEntityOv::GetInstances_(const ToFilterOv* filter, cWhichInstOv kind,
                                     std::int32_t start, std::int32_t max,
                                     ko::xel::Vector<ToInstOv*>& instances) const {
    instances.Clear();
    if (abstract_ != 0 || max == 0)
        return Orvel::ERR_OK;
    if (max < 0 || start < 0)
        return Orvel::ERR_RANGE;
    if (special_ == Orvel::SPECIAL_INSTANCE_ATTRIBUTE)
        return Orvel::ERR_OK;
    try {
        instances.Reserve(static_cast<std::uint32_t>(std::min(max, live_.Count())));
    } catch (const std::bad_alloc&) {
        return Orvel::ERR_NO_MEMORY;
    }
    std::int32_t matches = 0;
    cErrCodeOv lastError = Orvel::ERR_OK;
    for (ToInstOv* const* instance = live_.Begin();
         instance != live_.End() && instances.Size() < static_cast<std::uint32_t>(max);
         ++instance) {
        if (!Selects(kind, *instance))
            continue;
        if (filter != nullptr) {
            cErrCodeOv error = Orvel::ERR_OK;
            const std::int32_t passed = filter->Evaluate(*instance, error);
            if (error != Orvel::ERR_OK)
                lastError = error;
            if (passed == 0)
                continue;
        }
        if (matches++ >= start)
            instances.PushBack(*instance); // room was reserved
    }
    return matches < start ? Orvel::ERR_RANGE : lastError;
}

cErrCodeOv ToEntityOv::GetInstances(cWhichInstOv kind, std::int32_t start, std::int32_t max,
                                    ToInstOv** instances, std::int32_t* count) const {
    ko::xel::Vector<ToInstOv*> found;
    const cErrCodeOv result = GetInstances_(ActiveFilter_(), kind, start, max, found);
    if (instances != nullptr && !found.IsEmpty())
        std::memcpy(instances, found.Begin(), found.Size() * sizeof(ToInstOv*));
    if (count != nullptr)
        *count = static_cast<std::int32_t>(found.Size());
    return result;
}

// The entity's filter.

cErrCodeOv ToEntityOv::SetFilter(const ToFilterOv* filter) {
    if (filter == nullptr)
        return Orvel::ERR_NULL_FILTER;
    auto* copy = new (std::nothrow) ToFilterOv();
    if (copy == nullptr)
        return Orvel::ERR_NO_MEMORY;
    cErrCodeOv code = copy->CopyFrom_(*filter);
    if (code == Orvel::ERR_OK)
        code = copy->Validate(this);
    if (code != Orvel::ERR_OK) {
        delete copy;
        return code;
    }
    delete filter_;
    filter_ = copy;
    return Orvel::ERR_OK;
}

ToFilterOv* ToEntityOv::GetFilterCopy() const {
    if (filter_ == nullptr)
        return nullptr;
    auto* copy = new (std::nothrow) ToFilterOv();
    if (copy == nullptr)
        return nullptr;
    cErrCodeOv code = copy->CopyFrom_(*filter_);
    // A copy that no longer fits the entity (its attributes changed) is handed out unvalidated,
    // like any copy; only a shortage of memory leaves the caller without one.
    if (code == Orvel::ERR_OK && filter_->GetMyEntity() != nullptr)
        code = copy->Validate(filter_->GetMyEntity());
    if (code == Orvel::ERR_NO_MEMORY) {
        delete copy;
        return nullptr;
    }
    return copy;
}

void ToEntityOv::DeleteFilterCopy(ToFilterOv* copy) const noexcept {
    delete copy;
}

void ToEntityOv::RemoveFilter() noexcept {
    delete filter_;
    filter_ = nullptr;
}

ToInstOv** ToEntityOv::GetInstanceList() const {
    if (live_.Count() == 0)
        return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(live_.Count()) * sizeof(ToInstOv*);
    auto* list = static_cast<ToInstOv**>(ko::xel::MemAllocPlain(bytes));
    if (list != nullptr)
        std::memcpy(list, live_.Begin(), bytes);
    return list;
}

ToInstOv* ToEntityOv::GetInstanceByInstNum(std::int32_t number) const {
    for (ToInstOv* const* instance = live_.Begin(); instance != live_.End(); ++instance)
        if ((*instance)->GetInstNum() == number)
            return *instance;
    return nullptr;
}

// Deleting, undeleting and final deletion.

ToUndoOv* ToEntityOv::RecordingUndo_() const {
    return store_->IsUndoStepOpen() != 0 ? store_->GetUndo() : nullptr;
}

void ToEntityOv::RecordInstanceAction_(ToUndoOv* undo, std::int16_t code, ToInstOv* instance) {
    undo->AddPar(name_);
    undo->AddPar(instance);
    undo->UndoRecord(code);
}

void ToEntityOv::DestroyAt_(ToInstanceListOv& list, std::int32_t n) {
    ToInstOv* instance = list.At(n);
    list.RemoveAt(n);
    modified_ = 1;
    delete instance;
}

cErrCodeOv ToEntityOv::DeleteInstance(ToInstOv* instance) {
    const std::int32_t n = live_.Position(instance);
    return n != 0 ? DeleteInstanceByIndex(n) : Orvel::ERR_NULL_OBJECT;
}

cErrCodeOv ToEntityOv::DeleteInstanceByIndex(std::int32_t n) {
    ToInstOv* instance = live_.At(n);
    if (instance == nullptr)
        return Orvel::ERR_RANGE;
    if (RecordingUndo_() == nullptr) {
        store_->NotifyInstanceDeletion(instance, INSTDEL_DELETED_AT_ONCE);
        // An instance bound to a plugin instance has nothing to queue without a plugin bridge.
        n = live_.Position(instance);
        if (n == 0)
            return Orvel::ERR_NULL_OBJECT;
        BoundInstanceMoved_(instance, -1);
        DestroyAt_(live_, n);
        return Orvel::ERR_OK;
    }
    if (!deleted_.ReserveOneMore())
        return Orvel::ERR_NO_MEMORY;
    store_->NotifyInstanceDeletion(instance, INSTDEL_DELETED_WITH_UNDO);
    n = live_.Position(instance);
    if (n == 0)
        return Orvel::ERR_NULL_OBJECT;
    // The callback may have used the room, or even closed the step or the log.
    if (!deleted_.ReserveOneMore())
        return Orvel::ERR_NO_MEMORY;
    live_.RemoveAt(n);
    BoundInstanceMoved_(instance, -1);
    deleted_.Append(instance);
    modified_ = 1;
    if (ToUndoOv* undo = RecordingUndo_())
        RecordInstanceAction_(undo, cUndoActionOv::UndeleteInstance, instance);
    return Orvel::ERR_OK;
}

cErrCodeOv ToEntityOv::FinallyDeleteInstance(ToInstOv* instance, std::int32_t force) {
    if (deleted_.Position(instance) == 0)
        return Orvel::ERR_NULL_OBJECT;
    if (instance->WhichInstance() != INST_INTERNAL && force == 0)
        return Orvel::ERR_INST_ATTR_NOT_ALLOWED;
    store_->NotifyInstanceDeletion(instance, INSTDEL_FINALLY_DELETED);
    const std::int32_t n = deleted_.Position(instance);
    if (n == 0)
        return Orvel::ERR_NULL_OBJECT;
    DestroyAt_(deleted_, n);
    return Orvel::ERR_OK;
}

cErrCodeOv ToEntityOv::FinallyDeleteAllInstances() {
    // In list order, first deleted first. Reversed, the list gives its instances from the end,
    // where taking one out moves no other.
    deleted_.Reverse();
    while (const std::int32_t count = deleted_.Count()) {
        ToInstOv* instance = deleted_.At(count);
        store_->NotifyInstanceDeletion(instance, INSTDEL_FINALLY_DELETED);
        // Unless the callback took it itself.
        if (const std::int32_t n = deleted_.Position(instance); n != 0)
            DestroyAt_(deleted_, n);
    }
    return Orvel::ERR_OK;
}

cErrCodeOv ToEntityOv::UndeleteInstance(ToInstOv* instance) {
    if (deleted_.Position(instance) == 0)
        return Orvel::ERR_NULL_OBJECT;
    if (!live_.ReserveOneMore())
        return Orvel::ERR_NO_MEMORY;
    store_->NotifyInstanceDeletion(instance, INSTDEL_UNDELETED);
    const std::int32_t n = deleted_.Position(instance);
    if (n == 0)
        return Orvel::ERR_NULL_OBJECT;
    if (!live_.ReserveOneMore())
        return Orvel::ERR_NO_MEMORY;
    deleted_.RemoveAt(n);
    live_.Append(instance);
    BoundInstanceMoved_(instance, +1);
    modified_ = 1;
    return Orvel::ERR_OK;
}

cErrCodeOv ToEntityOv::DeleteAllInstances(cWhichInstOv kind) {
    if (kind != WHICH_INTERNAL && kind != WHICH_BOUND && kind != WHICH_ALL)
        return Orvel::ERR_WHICH_INST;
    for (std::int32_t n = live_.Count(); n >= 1; --n) {
        // The callbacks may have taken more than one instance away.
        n = std::min(n, live_.Count());
        if (n == 0)
            break;
        if (!Selects(kind, live_.At(n)))
            continue;
        // 34: the callback took the instance away itself, which is what was asked.
        const cErrCodeOv result = DeleteInstanceByIndex(n);
        if (result != Orvel::ERR_OK && result != Orvel::ERR_NULL_OBJECT)
            return result;
    }
    return Orvel::ERR_OK;
}

cErrCodeOv ToEntityOv::ClearExternalInstance(ToInstOv* instance) {
    const std::int32_t n = live_.Position(instance);
    if (n == 0)
        return Orvel::ERR_NULL_OBJECT;
    if (instance->WhichInstance() == INST_INTERNAL)
        return Orvel::ERR_INST_NOT_FOUND;
    return DeleteInstanceByIndex(n);
}

// Modified state.

std::int32_t ToEntityOv::GetModified() const {
    if (deleted_.Count() != 0)
        return 1;
    if (modified_ != 0)
        return modified_;
    for (ToInstOv* const* instance = live_.Begin(); instance != live_.End(); ++instance)
        if (const std::int32_t modified = (*instance)->GetModified(); modified != 0)
            return modified;
    return 0;
}

void ToEntityOv::SetModified() {
    modified_ = 1;
    for (ToInstOv* const* instance = live_.Begin(); instance != live_.End(); ++instance)
        (*instance)->SetModified();
}

void ToEntityOv::ResetModified() {
    for (ToInstOv* const* instance = live_.Begin(); instance != live_.End(); ++instance)
        (*instance)->ResetModified();
    modified_ = 0;
}
