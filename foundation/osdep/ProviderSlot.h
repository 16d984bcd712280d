// Holder of one replaceable operating-system provider: the system's own by default, a test's
// while one is put in. Internal to the OS layer.
#pragma once

namespace ko::xel::osdep {

template <class Interface> class ProviderSlot {
public:
    explicit ProviderSlot(Interface& system) : system_(system), current_(&system) {}

    Interface& Get() const { return *current_; }

    // Puts provider in (null: the system's again) and answers the one it replaces.
    Interface* Replace(Interface* provider) {
        Interface* previous = current_;
        current_ = provider != nullptr ? provider : &system_;
        return previous;
    }

private:
    Interface& system_;
    Interface* current_;
};

} // namespace ko::xel::osdep
