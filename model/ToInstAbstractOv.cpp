/*
 * Supplies what instance implementations have in common: a channel length that reads as 0 when the
 * query fails, and the plugin instance, entity and store, fetched through the owner at each call.
 */
#include "model/ToInstAbstractOv.h"

#include "model/ToEntityOv.h"
#include "model/ToInstOv.h"

ToInstAbstractOv::~ToInstAbstractOv() = default;

std::int64_t ToInstAbstractOv::GetChannelLength(std::int32_t index) {
    std::int64_t length = 0;
    return QueryChannelLength(index, length) == Orvel::ERR_OK ? length : 0;
}

Orvel::IPluginInstanceOv* ToInstAbstractOv::GetPluginInstance() const {
    return owner_->GetPluginInstance();
}

ToEntityOv* ToInstAbstractOv::GetMyEntity() const {
    return owner_->GetMyEntity();
}

ToStructureOv* ToInstAbstractOv::GetDastru() const {
    return owner_->GetDastru();
}
