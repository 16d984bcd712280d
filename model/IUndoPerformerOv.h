// What the undo log asks of its store when it performs an action or finally deletes an instance.
// The log checks every parameter and decides what an action means; a performer only acts, one
// operation per performed action, and its results are not asked for except where the log needs
// them: the entity operations answer whether the named entity was found.
//
// The store installs its own performer; tests put a recording one in its place.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "values/ValTypOv.h"

#include <cstdint>

class ToInstOv;

class MIVOSR_API IUndoPerformerOv {
public:
    // Action 1: the entity's DeleteInstance of the instance.
    virtual bool DeleteInstance(const ko::xel::StringBase& entityName, ToInstOv* instance) = 0;
    // Action 2: the entity's UndeleteInstance of the instance.
    virtual bool UndeleteInstance(const ko::xel::StringBase& entityName, ToInstOv* instance) = 0;
    // Actions 4, 5, 6: the instance operations of the same names.
    virtual void SetChannelLength(ToInstOv* instance, std::int32_t channel,
                                  std::int32_t length) = 0;
    virtual void InsertInChannel(ToInstOv* instance, std::int32_t channel, std::int32_t position,
                                 std::int32_t count) = 0;
    virtual void DeleteInChannel(ToInstOv* instance, std::int32_t channel, std::int32_t position,
                                 std::int32_t count) = 0;
    // Action 7, once per value: the instance's SetVal of one value of the type at position.
    virtual void SetVal(ToInstOv* instance, std::int32_t channel, std::int32_t position,
                        const void* value, Orvel::cValTypOv type) = 0;
    // Actions 10, 11: the instance operations of the same names.
    virtual void SetValueBit(ToInstOv* instance, std::int32_t channel, std::int32_t position) = 0;
    virtual void SetValueBitsBehind(ToInstOv* instance, std::int32_t channel,
                                    std::int32_t position) = 0;
    // Actions 13, 14: UnSet and UnSetBehind of the position on the instance's channel.
    virtual void UnSet(ToInstOv* instance, std::int32_t channel, std::int32_t position) = 0;
    virtual void UnSetBehind(ToInstOv* instance, std::int32_t channel, std::int32_t position) = 0;
    // Actions 15 to 18: the instance-attribute operations.
    virtual void DeleteInstanceAttribute(ToInstOv* instance, const ko::xel::StringBase& name) = 0;
    virtual void AddInstanceAttribute(ToInstOv* instance, const ko::xel::StringBase& name,
                                      Orvel::cValTypOv type) = 0;
    virtual void SetInstanceAttribute(ToInstOv* instance, const ko::xel::StringBase& name,
                                      const void* value, Orvel::cValTypOv type) = 0;
    virtual void UnSetInstanceAttribute(ToInstOv* instance, const ko::xel::StringBase& name) = 0;
    // A step that held the instance for undelete is dropped: the entity's FinallyDeleteInstance.
    virtual bool FinallyDeleteInstance(const ko::xel::StringBase& entityName, ToInstOv* instance,
                                       std::int32_t force) = 0;
    // The log ends: FinallyDeleteAllInstances on every entity of the store.
    virtual void FinallyDeleteAllInstances() = 0;

protected:
    ~IUndoPerformerOv() = default;
};
