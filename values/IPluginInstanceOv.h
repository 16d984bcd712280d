// A storage plugin's handle for one of its instances: an object of the plugin's making,
// reference-counted in the manner of COM. Typed value arrays of type 9 hold these handles.
// The table keeps every slot at its number, including those the system never calls, because a
// plugin's table has them.
#pragma once

#include "foundation/Com.h"
#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"

#include <cstdint>

class ToEntityOv;

namespace Orvel {

class MIVOSR_API IPluginInstanceOv : public ko::com::IUnknown {
public:
    // Slot 3: present in the plugin's table, never called.
    virtual void MIVOSR_CALL ReservedSlot3_() = 0;
    // Slot 4: identifies the plugin instance; equal keys stand for the same plugin instance.
    virtual std::uintptr_t MIVOSR_CALL GetKey() = 0;
    // Slot 5: writes the name of the plugin instance's entity to name and returns name.
    virtual ko::xel::StringBase& MIVOSR_CALL GetEntityName(ko::xel::StringBase& name) = 0;
    // Slots 6 and 7: present in the plugin's table, never called.
    virtual void MIVOSR_CALL ReservedSlot6_() = 0;
    virtual void MIVOSR_CALL ReservedSlot7_() = 0;
    // Slot 8: the entity stored by SetEntity, or null.
    virtual ToEntityOv* MIVOSR_CALL GetEntity() = 0;
    // Slot 9: stores an entity pointer in the handle.
    virtual void MIVOSR_CALL SetEntity(ToEntityOv* entity) = 0;
    // Slot 10: true when both handles stand for the same plugin instance.
    virtual bool MIVOSR_CALL IsSame(IPluginInstanceOv* other) = 0;

protected:
    ~IPluginInstanceOv() = default;
};

} // namespace Orvel
