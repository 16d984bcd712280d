// The undo log's table of the instances its parameters name. A parameter holds the instance's
// anchor instead of the raw pointer, so that an instance destroyed while the log still names it
// voids every such parameter by clearing one anchor: O(1) for an instance the log does not name,
// one probe and one store otherwise, never a walk of the log.
//
// An anchor stays in the table while some parameter holds it and its instance lives. A destroyed
// instance's anchor leaves the table at once, so an instance made later at the same address gets
// a fresh anchor and the old parameters stay void.
#pragma once

#include "foundation/MivosrApi.h"
#include "model/ToPointerIndexOv.h"

#include <cstdint>

class ToInstOv;
class ToUndoAnchorsOv;

// The anchor of one named instance; instance becomes null when the instance is destroyed.
struct UndoAnchor {
    ToUndoAnchorsOv* table;
    ToInstOv* instance;
    std::int32_t holders;
};

class MIVOSR_API ToUndoAnchorsOv {
public:
    ToUndoAnchorsOv() noexcept = default;
    ToUndoAnchorsOv(const ToUndoAnchorsOv&) = delete;
    ToUndoAnchorsOv& operator=(const ToUndoAnchorsOv&) = delete;
    // Every anchor has been released by then: parameters die before their log's table.
    ~ToUndoAnchorsOv();

    // The anchor of instance with one holder more; null for a null instance and when memory
    // runs out.
    UndoAnchor* Acquire(ToInstOv* instance) noexcept;
    // One holder less; the last holder frees the anchor. Null is ignored.
    static void Release(UndoAnchor* anchor) noexcept;
    // The instance is being destroyed: its anchor, if any, is voided and leaves the table.
    void InstanceDestroyed(ToInstOv* instance) noexcept;

    // Number of named live instances.
    std::uint32_t Size() const noexcept { return anchors_.Size(); }

private:
    ToPointerIndexOv<ToInstOv, UndoAnchor*> anchors_;
};
