// The plugin side's view of an in-memory instance: the plugin bridge and the interfaces handed
// to plugins fill an instance from a plugin and read it back through these operations, one
// attribute's values or one instance attribute at a time. Values travel in typed records;
// references travel as the store's ToInstOv pointers.
//
// The slot order is part of the contract with separately built plugin code.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "values/ErrCodeOv.h"

class ToAttrValsOv;
class ToEntityOv;
class ToFlagsOv;

namespace Orvel {

class IAttributeOv;
class ToGenValsOv;

class MIVOSR_API IInstCacheOv {
public:
    // The owning instance's entity.
    virtual ToEntityOv* GetMyEntity() = 0;
    // Writes the record's values from its first position (35 for an attribute of another
    // entity, 14 for a first position beyond the channel's end + 1).
    virtual cErrCodeOv SetValues(const ToAttrValsOv& record) = 0;
    // Makes the values the attribute's whole channel (21 for a null attribute); empty values
    // keep the channel of an attribute with default values.
    virtual cErrCodeOv SetAllValues(IAttributeOv* attribute, ToGenValsOv* values) = 0;
    // Fills the record's values with up to its count values from its first position.
    virtual cErrCodeOv GetValues(ToAttrValsOv& record) = 0;
    // Fills values with the attribute's whole channel.
    virtual cErrCodeOv GetAllValues(IAttributeOv* attribute, ToGenValsOv& values) = 0;
    // Adds the instance attribute when it is new and gives it the first value; no values unset
    // an existing one.
    virtual cErrCodeOv SetInstanceAttribute(const ko::xel::StringBase& name,
                                            ToGenValsOv* values) = 0;
    // Marks every channel and instance attribute unmodified.
    virtual cErrCodeOv ResetModified() = 0;
    // Sets or clears the owner's "instance attributes loaded" flag; the owner's flag word.
    virtual ToFlagsOv& SetInstanceAttributesLoaded(const bool& loaded) = 0;

protected:
    ~IInstCacheOv() = default;
};

} // namespace Orvel
