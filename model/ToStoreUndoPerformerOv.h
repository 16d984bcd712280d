// How a store's undo log acts on the store: instance creations and deletions are taken back
// through the named entity's instance lists, value and structure changes through the instance
// operations, and the final deletions of dropped steps through the entities' deleted lists.
#pragma once

#include "foundation/MivosrApi.h"
#include "model/IUndoPerformerOv.h"

class ToEntityOv;
class ToStructureOv;

// Keeps no state from one step to the next; the store pointer is all it holds.
class MIVOSR_API ToStoreUndoPerformerOv final : public IUndoPerformerOv {
public:
    // The store is borrowed: it must outlive this object and must not be null, since the entity
    // lookups use it unchecked.
    explicit ToStoreUndoPerformerOv(ToStructureOv* store) noexcept : store_(store) {}

    // False when the store has no entity of this name; the instance is then left untouched.
    // UndeleteInstance and FinallyDeleteInstance report in the same way.
    bool DeleteInstance(const ko::xel::StringBase& entityName, ToInstOv* instance) override;
    bool UndeleteInstance(const ko::xel::StringBase& entityName, ToInstOv* instance) override;
    void SetChannelLength(ToInstOv* instance, std::int32_t channel, std::int32_t length) override;
    void InsertInChannel(ToInstOv* instance, std::int32_t channel, std::int32_t position,
                         std::int32_t count) override;
    void DeleteInChannel(ToInstOv* instance, std::int32_t channel, std::int32_t position,
                         std::int32_t count) override;
    void SetVal(ToInstOv* instance, std::int32_t channel, std::int32_t position, const void* value,
                Orvel::cValTypOv type) override;
    void SetValueBit(ToInstOv* instance, std::int32_t channel, std::int32_t position) override;
    void SetValueBitsBehind(ToInstOv* instance, std::int32_t channel,
                            std::int32_t position) override;
    // Has no effect, and reports nothing, when the instance has no channel of this number;
    // UnSetBehind behaves alike.
    void UnSet(ToInstOv* instance, std::int32_t channel, std::int32_t position) override;
    void UnSetBehind(ToInstOv* instance, std::int32_t channel, std::int32_t position) override;
    void DeleteInstanceAttribute(ToInstOv* instance, const ko::xel::StringBase& name) override;
    void AddInstanceAttribute(ToInstOv* instance, const ko::xel::StringBase& name,
                              Orvel::cValTypOv type) override;
    void SetInstanceAttribute(ToInstOv* instance, const ko::xel::StringBase& name,
                              const void* value, Orvel::cValTypOv type) override;
    void UnSetInstanceAttribute(ToInstOv* instance, const ko::xel::StringBase& name) override;
    bool FinallyDeleteInstance(const ko::xel::StringBase& entityName, ToInstOv* instance,
                               std::int32_t force) override;
    // Goes through all entities of the store, so unlike the single form it needs no name and has
    // no result.
    void FinallyDeleteAllInstances() override;

private:
    // Searched by name on each call instead of being remembered, so a step works on the entity
    // that bears the name at that moment.
    ToEntityOv* Entity_(const ko::xel::StringBase& name) const;

    // Borrowed; not deleted with this object.
    ToStructureOv* store_;
};
