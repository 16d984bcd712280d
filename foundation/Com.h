// COM basics the reference-counted interfaces derive from: interface identifiers, the root
// interface and result codes. Interfaces have no virtual destructor (a protected non-virtual
// one), so their tables hold exactly the documented slots in order.
#pragma once

#include "foundation/MemAlloc.h"
#include "foundation/MivosrApi.h"

#include <cstddef>
#include <cstdint>

namespace ko::com {

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);

// A 16-byte interface identifier: 32-, 16- and 16-bit fields and 8 bytes, compared as bytes.
struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};
static_assert(sizeof(Guid) == 16);

MIVOSR_API bool operator==(const Guid& a, const Guid& b) noexcept;

// Root of every reference-counted interface; slots 0 to 2.
class MIVOSR_API IUnknown {
public:
    virtual HRESULT MIVOSR_CALL QueryInterface(const Guid& iid, void** object) = 0;
    virtual std::uint32_t MIVOSR_CALL AddRef() = 0;
    virtual std::uint32_t MIVOSR_CALL Release() = 0;

protected:
    ~IUnknown() = default;
};

// Identifier of IUnknown itself.
inline constexpr Guid IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The QueryInterface of an object with one interface besides IUnknown: for that interface's
// identifier or IUnknown's, the object with a reference added and S_OK; otherwise a null out
// pointer and E_NOINTERFACE. A null out pointer answers E_POINTER.
template <class Interface>
HRESULT QuerySingleInterface(Interface* self, const Guid& own, const Guid& iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (!(iid == own || iid == IID_IUnknown))
        return E_NOINTERFACE;
    *object = self;
    self->AddRef();
    return S_OK;
}

// Base of an object with one interface besides IUnknown, counted by reference: it implements the
// three IUnknown slots (QueryInterface as QuerySingleInterface does) over a signed count starting
// at 1. Release only counts down; the object's owner destroys it. A copy would carry the count
// over, so none is made.
template <class Interface, const Guid& Iid> class MIVOSR_API CountedObject : public Interface {
public:
    CountedObject(const CountedObject&) = delete;
    CountedObject& operator=(const CountedObject&) = delete;

    HRESULT MIVOSR_CALL QueryInterface(const Guid& iid, void** object) override {
        return QuerySingleInterface(static_cast<Interface*>(this), Iid, iid, object);
    }
    std::uint32_t MIVOSR_CALL AddRef() override { return static_cast<std::uint32_t>(++count_); }
    // Never destroys the object.
    std::uint32_t MIVOSR_CALL Release() override { return static_cast<std::uint32_t>(--count_); }

protected:
    CountedObject() = default;
    ~CountedObject() = default;

private:
    std::int32_t count_ = 1;
};

// A counted object that destroys itself at zero. Derived is the final class; it befriends this
// base, so that Release can destroy it through its private destructor.
template <class Derived, class Interface, const Guid& Iid>
class MIVOSR_API SelfReleasingObject : public CountedObject<Interface, Iid>,
                                       public ko::xel::TaskAllocated {
public:
    // At zero the object destroys itself.
    std::uint32_t MIVOSR_CALL Release() override {
        const std::uint32_t count = CountedObject<Interface, Iid>::Release();
        if (count == 0)
            delete static_cast<Derived*>(this);
        return count;
    }

protected:
    SelfReleasingObject() = default;
    ~SelfReleasingObject() = default;
};

} // namespace ko::com
