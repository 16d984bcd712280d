/*
 * Plays undo steps back onto a store by forwarding each one to the object that does the work.
 * Steps that move an instance in or out of an entity's lists name the entity, which is looked up
 * in the store at that moment, and their result tells whether it was found. Steps on values and
 * attributes go straight to the given instance, and the two unset steps for channel positions go
 * one level further, to the channel itself. The store pointer is the one thing the calls share; no
 * step is recorded here.
 */
#include "model/ToStoreUndoPerformerOv.h"

#include "model/ToChannelOv.h"
#include "model/ToEntityOv.h"
#include "model/ToInstOv.h"
#include "model/ToStructureOv.h"

using ko::xel::StringBase;

namespace {

// Applies act to the entity; false when there is none.
template <class Act> bool OnEntity(ToEntityOv* entity, Act act) {
    // A missing entity ends the step without an error; the caller learns of it through the false
    // result.
    if (entity == nullptr)
        return false;
    // True tells that the entity was found and act ran on it; anything the entity's own operation
    // returns is dropped.
    act(*entity);
    return true;
}

} // namespace

ToEntityOv* ToStoreUndoPerformerOv::Entity_(const StringBase& name) const {
    // A null from the lookup is passed on as it is; OnEntity turns it into false.
    return store_->GetEntityByName(name);
}

bool ToStoreUndoPerformerOv::DeleteInstance(const StringBase& entityName, ToInstOv* instance) {
    // The lambda may capture by reference because OnEntity runs it before returning.
    return OnEntity(Entity_(entityName),
                    [&](ToEntityOv& entity) { entity.DeleteInstance(instance); });
}

bool ToStoreUndoPerformerOv::UndeleteInstance(const StringBase& entityName, ToInstOv* instance) {
    return OnEntity(Entity_(entityName),
                    [&](ToEntityOv& entity) { entity.UndeleteInstance(instance); });
}

bool ToStoreUndoPerformerOv::FinallyDeleteInstance(const StringBase& entityName, ToInstOv* instance,
                                                   std::int32_t force) {
    return OnEntity(Entity_(entityName),
                    [&](ToEntityOv& entity) { entity.FinallyDeleteInstance(instance, force); });
}

void ToStoreUndoPerformerOv::FinallyDeleteAllInstances() {
    // Entity numbers start at 1, so with three entities the loop visits 1, 2 and 3.
    for (std::int32_t n = 1; n <= store_->CountEntities(); ++n)
        store_->GetEntityByIndex(n)->FinallyDeleteAllInstances();
}

void ToStoreUndoPerformerOv::SetChannelLength(ToInstOv* instance, std::int32_t channel,
                                              std::int32_t length) {
    // The instance is used directly, without a lookup or a null check, so it must still exist when
    // the step is played back. The same holds for the other value and attribute steps.
    instance->SetChannelLength(channel, length);
}

void ToStoreUndoPerformerOv::InsertInChannel(ToInstOv* instance, std::int32_t channel,
                                             std::int32_t position, std::int32_t count) {
    instance->InsertInChannel(channel, position, count);
}

void ToStoreUndoPerformerOv::DeleteInChannel(ToInstOv* instance, std::int32_t channel,
                                             std::int32_t position, std::int32_t count) {
    instance->DeleteInChannel(channel, position, count);
}

void ToStoreUndoPerformerOv::SetVal(ToInstOv* instance, std::int32_t channel, std::int32_t position,
                                    const void* value, Orvel::cValTypOv type) {
    instance->SetVal(channel, position, 1, value, type);
}

void ToStoreUndoPerformerOv::SetValueBit(ToInstOv* instance, std::int32_t channel,
                                         std::int32_t position) {
    instance->SetValueBit(channel, position);
}

void ToStoreUndoPerformerOv::SetValueBitsBehind(ToInstOv* instance, std::int32_t channel,
                                                std::int32_t position) {
    instance->SetValueBitsBehind(channel, position);
}

void ToStoreUndoPerformerOv::UnSet(ToInstOv* instance, std::int32_t channel,
                                   std::int32_t position) {
    // Without a channel of this number there is nothing to unset, and the step does nothing.
    if (ToChannelOv* values = instance->GetChannelByIndex(channel))
        values->UnSet(position);
}

void ToStoreUndoPerformerOv::UnSetBehind(ToInstOv* instance, std::int32_t channel,
                                         std::int32_t position) {
    // Guarded like UnSet: no channel, no effect.
    if (ToChannelOv* values = instance->GetChannelByIndex(channel))
        values->UnSetBehind(position);
}

void ToStoreUndoPerformerOv::DeleteInstanceAttribute(ToInstOv* instance, const StringBase& name) {
    instance->DeleteInstanceAttribute(name);
}

void ToStoreUndoPerformerOv::AddInstanceAttribute(ToInstOv* instance, const StringBase& name,
                                                  Orvel::cValTypOv type) {
    instance->AddInstanceAttribute(name, type);
}

void ToStoreUndoPerformerOv::SetInstanceAttribute(ToInstOv* instance, const StringBase& name,
                                                  const void* value, Orvel::cValTypOv type) {
    instance->SetInstanceAttribute(name, value, type);
}

void ToStoreUndoPerformerOv::UnSetInstanceAttribute(ToInstOv* instance, const StringBase& name) {
    instance->UnSetInstanceAttribute(name);
}
