// Why an instance is being deleted or brought back, as the host's instance-deletion callback is
// told, and the callback itself. The entities call it before the change, only while a host has
// registered one with ToStructureOv::SetInstDelNotifierFunction.
#pragma once

#include <cstdint>

class ToInstOv;

enum cInstDelCodeOv : std::int32_t {
    INSTDEL_DELETED_WITH_UNDO = 0, // moves to the deleted list; an undo can bring it back
    INSTDEL_UNDELETED = 1,         // a deleted instance comes back to the live list
    INSTDEL_FINALLY_DELETED = 2,   // a deleted instance is destroyed for good
    INSTDEL_DELETED_AT_ONCE = 3,   // deleted without undo and destroyed at once
};

// The host's callback: the instance, the reason and the user data registered with it.
using InstDelNotifierFunctionOv = void (*)(ToInstOv* instance, cInstDelCodeOv reason,
                                           void* userData);
