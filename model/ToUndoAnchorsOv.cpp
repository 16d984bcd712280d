/*
 * Parameters naming the same instance share one counted anchor: Acquire finds or makes it, Release
 * takes a holder away, and InstanceDestroyed voids it while the remaining holders keep its memory.
 */
#include "model/ToUndoAnchorsOv.h"

#include "foundation/MemAlloc.h"

ToUndoAnchorsOv::~ToUndoAnchorsOv() = default;

UndoAnchor* ToUndoAnchorsOv::Acquire(ToInstOv* instance) noexcept {
    if (instance == nullptr)
        return nullptr;
    if (UndoAnchor** found = anchors_.Find(instance)) {
        ++(*found)->holders;
        return *found;
    }
    // Room is reserved before the anchor is allocated, so the insertion below has its place.
    if (!anchors_.ReserveOneMore())
        return nullptr;
    auto* anchor = static_cast<UndoAnchor*>(ko::xel::MemAllocPlain(sizeof(UndoAnchor)));
    if (anchor == nullptr)
        return nullptr;
    *anchor = UndoAnchor{this, instance, 1};
    anchors_.Insert(instance, anchor);
    return anchor;
}

void ToUndoAnchorsOv::Release(UndoAnchor* anchor) noexcept {
    if (anchor == nullptr || --anchor->holders > 0)
        return;
    // A voided anchor has already left the table and no longer knows its key.
    if (anchor->instance != nullptr)
        anchor->table->anchors_.Erase(anchor->instance);
    ko::xel::MemFree(anchor);
}

void ToUndoAnchorsOv::InstanceDestroyed(ToInstOv* instance) noexcept {
    UndoAnchor** found = anchors_.Find(instance);
    if (found == nullptr)
        return;
    (*found)->instance = nullptr;
    anchors_.Erase(instance);
}
