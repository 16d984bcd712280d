// Instances with real channels for the STEP tests, made over a recording fake whose channel
// slots are served by channels bound to the entity's attributes, as an in-memory instance's
// are: untouched until first asked for, counting values up to the last one set.
#pragma once

#include "model/ToChannelOv.h"
#include "model/ToInstOv.h"
#include "tests/model/RecordingInstImpl.h"

#include <map>
#include <memory>

class ChannelInstImpl : public RecordingInstImpl {
public:
    using RecordingInstImpl::RecordingInstImpl;

    static ToInstAbstractOv* Make(ToInstOv* owner, Orvel::cErrCodeOv& code) {
        code = Orvel::ERR_OK;
        return new (std::nothrow) ChannelInstImpl(owner);
    }

    std::int32_t IsThereAChannel(std::int32_t index) override {
        return channels_.count(index) != 0 || index == failingIndex ? 1 : 0;
    }
    Orvel::cErrCodeOv CountValues64(std::int32_t index, std::int64_t& out) override {
        out = 0;
        if (failingIndex == index) {
            return failure;
        }
        const auto found = channels_.find(index);
        if (found != channels_.end()) {
            for (out = found->second->GetChannelLength(); out > 0; --out) {
                if (found->second->IsSet(static_cast<std::int32_t>(out))) {
                    break;
                }
            }
        }
        return Orvel::ERR_OK;
    }
    Orvel::cErrCodeOv GetChannel(std::int32_t index, ToChannelOv*& channel) override {
        channel = nullptr;
        if (failingIndex == index) {
            return failure;
        }
        std::unique_ptr<ToChannelOv>& slot = channels_[index];
        if (!slot) {
            slot = std::make_unique<ToChannelOv>();
            Orvel::cErrCodeOv code = Orvel::ERR_OK;
            slot->Initialize(Owner_(), index, code);
            if (code != Orvel::ERR_OK) {
                return code;
            }
        }
        channel = slot.get();
        return Orvel::ERR_OK;
    }

    // The attribute whose channel cannot be had, and the code its count answers then.
    std::int32_t failingIndex = 0;
    Orvel::cErrCodeOv failure = Orvel::ERR_SWAP_FILE;

private:
    std::map<std::int32_t, std::unique_ptr<ToChannelOv>> channels_;
};

struct StepTestInstances {
    // A new instance of the entity, owned by it.
    static ToInstOv* New(ToEntityOv* entity) {
        Orvel::cErrCodeOv code = Orvel::ERR_OK;
        return new ToInstOv(entity, &ChannelInstImpl::Make, code);
    }
    static ChannelInstImpl& Impl(ToInstOv* instance) {
        return *static_cast<ChannelInstImpl*>(instance->impl_);
    }
};
