/*
 * Builds and tears down the store object and serves the settings, conversions and comparisons that
 * callers ask of it. The converter holds the no-value markers and the format strings: SetGlobals
 * fills them by a numeric selector, and the ConvertValType overloads all end in the one that hands
 * the work to the converter. Swap settings, the two kept numbers and the undo setting are members
 * of the store that SetGlobals writes as well. Comparisons do not use the converter and meet in
 * StringsEqual_ and BuffersEqual_. The converter must exist before any setting is made, so the
 * constructor creates it first, and the destructor drops it only after the entities.
 */
#include "model/ToStructureOv.h"

#include "foundation/MemAlloc.h"
#include "foundation/osdep/PathText.h"
#include "model/ToEntityOv.h"
#include "values/ErrCodeOv.h"
#include "values/GibWertLaenge.h"
#include "values/SwapFiles.h"

#include <cstring>
#include <functional>

namespace {

// A buffer that is missing cannot be read, so it is never known to equal another.
bool Readable(const void* a, const void* b) {
    // Both pointers are needed, so two null buffers also count as different.
    return a != nullptr && b != nullptr;
}

// 1 when the n elements of type T at a and b are all equal by same.
template <class T, class Same>
std::int32_t AllEqual(const void* a, const void* b, std::int32_t n, Same same) {
    if (!Readable(a, b)) {
        return 0;
    }
    const T* x = static_cast<const T*>(a);
    const T* y = static_cast<const T*>(b);
    // Stops at the first difference. A count of 0 or less would come out as equal, but
    // BuffersEqual_ settles those counts beforehand.
    for (std::int32_t i = 0; i < n; ++i) {
        if (!same(x[i], y[i])) {
            return 0;
        }
    }
    return 1;
}

// 1 when the n elements of a type compared by bits are the same at a and b.
std::int32_t BitsEqual(const void* a, const void* b, std::int32_t n, Orvel::cValTypOv type) {
    // Both factors are widened before the multiplication, so the product is not formed in a 32-bit
    // int; three elements of 4 bytes give 12. A negative n would turn into a huge length, and
    // BuffersEqual_ keeps it out.
    const std::size_t bytes =
        static_cast<std::size_t>(n) * static_cast<std::size_t>(Orvel::GibWertLaenge(type));
    // The null test has to come first, because memcmp must not be given a null pointer.
    return Readable(a, b) && std::memcmp(a, b, bytes) == 0 ? 1 : 0;
}

} // namespace

// Gives null instead of throwing when memory is short; the new expression then skips the
// constructor and yields null itself.
void* ToStructureOv::operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
    return ko::xel::MemAllocPlain(bytes);
}

// Called by the language when the constructor throws after the matching operator new succeeded, so
// that the raw memory is not leaked.
void ToStructureOv::operator delete(void* p, const std::nothrow_t&) noexcept {
    ko::xel::MemFree(p);
}

// Used by an ordinary delete; it has to match the allocator behind operator new.
void ToStructureOv::operator delete(void* p) noexcept {
    ko::xel::MemFree(p);
}

ToStructureOv* ToStructureOv::CreateDastru() {
    try {
        // The two failures reach the caller differently: null when the store itself gets no
        // memory, a thrown error code when one of its members gets none.
        return new (std::nothrow) ToStructureOv();
    } catch (const std::bad_alloc&) {
        // A member could not be allocated; the partly built store is gone already.
        throw Orvel::ERR_NO_MEMORY;
    }
}

void ToStructureOv::DeleteDastru(ToStructureOv* store) {
    // A null store is allowed, since delete ignores null.
    delete store;
}

// The converter is made in the initialiser list because RestoreDefaults_ writes through it at
// once. When a later allocation throws, the members built so far are released by their own
// destructors; ~ToStructureOv does not run for an unfinished object.
ToStructureOv::ToStructureOv() : converter_(std::make_unique<Orvel::ToConvertOv>()) {
    RestoreDefaults_();
    entityIndex_.reset(new EntityNameIndex);
    nameMap_.reset(new Orvel::ToNameMapOv(this));
}

// The whole teardown, in this order: delete-on-release off, so that a Release during teardown
// (the plugin bridge giving its reference back) cannot destroy the store again; record pooling
// off, so that channels destroyed from now on close their swap records; the undo log; every
// entity's instances; the plugin bridge; the entities (destructor mode 1 meanwhile); the
// converter; the name map and the entity name index; the type strings; the pooled swap records;
// the swap file and its files; the remaining members; last the model base.
ToStructureOv::~ToStructureOv() {
    DeleteOnRelease(false);
    swap_.poolingFlag = 0;
    // Undo steps reach entities by name and instances by pointer, so the log goes while both still
    // exist.
    DestroyUndo_();
    // Two passes are made over the entities: the instances of all of them are removed before the
    // first entity is deleted.
    for (ToEntityOv** entity = entities_.Begin(); entity != entities_.End(); ++entity)
        (*entity)->RemoveAllInstances();
    destructorMode_ = 1;
    for (ToEntityOv** entity = entities_.Begin(); entity != entities_.End(); ++entity)
        delete *entity;
    // The list now holds pointers to deleted entities; emptying it keeps the later steps from
    // meeting them.
    entities_.Clear();
    destructorMode_ = 0;
    converter_.reset();
    nameMap_.reset();
    entityIndex_.reset();
    typeStrings_.Clear();
    CloseSwapState(swap_);
}

ToStructureOv* ToStructureOv::GetDastru() {
    return this;
}

const Orvel::ToNameMapOv& ToStructureOv::GetNameMap() const {
    return *nameMap_;
}

Orvel::ToNameMapOv& ToStructureOv::GetNameMap() {
    return *nameMap_;
}

// Run by the constructor and again by GLOB_DEFAULTS. It sets the markers, the two kept numbers and
// the formats of F32, F64 and time; formats of other types and the swap and undo settings stay as
// they are.
void ToStructureOv::RestoreDefaults_() {
    Orvel::ToConvertOv& c = *converter_;
    c.NoValueByte = 0;
    // The markers fit their types: -32767 is one above the lowest 16-bit value, and -1234567890
    // lies within 32 bits.
    c.NoValueShort = -32767;
    c.NoValueLong = -1234567890;
    c.NoValueInt64 = -1234567890;
    c.NoValueUInt64 = 1234567890;
    c.NoValueFloat = 1.111111e30f;
    c.NoValueDouble = 1.1111111e300;
    c.NoValueTime = Orvel::ToConvertOv::DefaultNoValueTime();
    c.NoValueString = ko::xel::StringBase(u"NoValue");
    c.NoValueReference = nullptr;
    kept31_ = 1;
    kept39_ = 524288;
    const ko::xel::StringBase realFormat(u"%g");
    c.SetFormatString(realFormat, Orvel::TYP_F32);
    c.SetFormatString(realFormat, Orvel::TYP_F64);
    c.SetFormatString(ko::xel::StringBase(u"yyyymmddhhnnss"), Orvel::TYP_TIME);
}

void ToStructureOv::SetGlobals(std::int32_t selector, std::intptr_t number, double real,
                               const ko::xel::StringBase& text) {
    Orvel::ToConvertOv& c = *converter_;
    // The 32-bit settings take the low 32 bits of number.
    const auto low32 = static_cast<std::int32_t>(number);
    // Each case uses at most one of number, real and text and ignores the rest; an unknown
    // selector changes nothing.
    switch (selector) {
    case GLOB_DEFAULTS:
        RestoreDefaults_();
        break;
    case GLOB_NOVALUE_B:
        // Only the low 8 bits stay, so 300 becomes 44.
        c.NoValueByte = static_cast<std::uint8_t>(number);
        break;
    case GLOB_NOVALUE_S:
        c.NoValueShort = static_cast<std::int16_t>(number);
        break;
    case GLOB_NOVALUE_L:
        c.NoValueLong = low32;
        break;
    case GLOB_NOVALUE_N:
        c.NoValueInt64 = number;
        break;
    case GLOB_NOVALUE_U:
        // A negative number wraps around: -1 becomes 18446744073709551615, the largest unsigned
        // 64-bit value.
        c.NoValueUInt64 = static_cast<std::uint64_t>(static_cast<std::int64_t>(number));
        break;
    case GLOB_NOVALUE_F:
        c.NoValueFloat = static_cast<float>(real);
        break;
    case GLOB_NOVALUE_D:
        c.NoValueDouble = real;
        break;
    case GLOB_NOVALUE_T:
        c.NoValueTime = Orvel::ToTimeOv(real, 0.0);
        break;
    case GLOB_NOVALUE_CS:
        c.NoValueString = text;
        break;
    case GLOB_NOVALUE_INST:
        // For this selector number carries the address of an instance.
        c.NoValueReference = reinterpret_cast<ToInstOv*>(number);
        break;
    case GLOB_FORMAT_B:
    case GLOB_FORMAT_S:
    case GLOB_FORMAT_L:
    case GLOB_FORMAT_N:
    case GLOB_FORMAT_F:
    case GLOB_FORMAT_D:
    case GLOB_FORMAT_T:
    case GLOB_FORMAT_CS:
        // The type code is computed from the selector, so these selectors have to be numbered in
        // the order of the type codes: GLOB_FORMAT_B gives type 1, and a selector 3 higher gives
        // type 4. GLOB_FORMAT_U stays outside the formula and names its type directly.
        c.SetFormatString(text, static_cast<Orvel::cValTypOv>(selector - GLOB_FORMAT_B + 1));
        break;
    case GLOB_FORMAT_U:
        c.SetFormatString(text, Orvel::TYP_U64);
        break;
    case GLOB_KEPT_31:
        kept31_ = low32;
        break;
    case GLOB_KEPT_39:
        kept39_ = low32;
        break;
    case GLOB_SWAP_MODE:
        swap_.swapMode = low32;
        break;
    case GLOB_SWAP_RESERVE:
        swap_.reserveBytes = number;
        break;
    case GLOB_SWAP_SHARE:
        swap_.sharePercent = low32;
        break;
    case GLOB_SWAP_FOLDER:
        // Files a crashed process left behind go before this process makes its own.
        CleanupStaleSwapFiles();
        swap_.folder = text;
        // An empty text stays empty; a separator on its own would point to the root folder.
        if (!swap_.folder.IsEmpty()) {
            ko::xel::osdep::AppendPathSeparator(swap_.folder);
        }
        break;
    case GLOB_SWAP_CHUNK:
        // Zero and negative values are ignored and the earlier setting stays. The low 32 bits
        // decide, so 4294967296 counts as 0.
        if (low32 > 0) {
            swap_.chunkSetting = low32;
        }
        break;
    case GLOB_COMPARE_ON_UNDO:
        compareOnUndo_ = low32;
        break;
    default:
        break;
    }
}

void ToStructureOv::SetFormatString(Orvel::cValTypOv type, const ko::xel::StringBase& format) {
    converter_->SetFormatString(format, type);
}

const ko::xel::StringBase& ToStructureOv::GetFormatString(Orvel::cValTypOv type) const {
    return converter_->GetFormatString(type);
}

std::int32_t ToStructureOv::GetKeptGlobal(std::int32_t selector) const {
    switch (selector) {
    case GLOB_KEPT_31:
        return kept31_;
    case GLOB_KEPT_39:
        return kept39_;
    default:
        // An unknown selector gives 0, which the caller cannot tell from a stored 0.
        return 0;
    }
}

void ToStructureOv::SetInstDelNotifierFunction(InstDelNotifierFunctionOv notifier, void* userData) {
    // There is one notifier at a time: a new one replaces the old together with its user data, and
    // null turns notification off.
    instDelNotifier_ = notifier;
    instDelUserData_ = userData;
}

void ToStructureOv::NotifyInstanceDeletion(ToInstOv* instance, cInstDelCodeOv reason) const {
    if (instDelNotifier_ != nullptr) {
        instDelNotifier_(instance, reason, instDelUserData_);
    }
}

bool ToStructureOv::StringsEqual_(const ko::xel::StringBase& a, const ko::xel::StringBase& b,
                                  bool exact) {
    return exact ? a == b : a.EqualsNoCase(b);
}

Orvel::cErrCodeOv ToStructureOv::ConvertValType(void* destination, Orvel::cValTypOv destinationType,
                                                const void* source, Orvel::cValTypOv sourceType,
                                                std::int32_t count) const {
    return ConvertValType(destination, destinationType, source, sourceType, count, nullptr);
}

Orvel::cErrCodeOv ToStructureOv::ConvertValType(void* destination, Orvel::cValTypOv destinationType,
                                                const void* source, Orvel::cValTypOv sourceType,
                                                std::int32_t count, const ToEntityOv* entity,
                                                std::int32_t number) const {
    // A missing entity or attribute is not an error here; the conversion then runs without an
    // enumeration.
    ToAttributeOv* attribute = entity != nullptr ? entity->GetAttributInfo(number) : nullptr;
    return ConvertValType(destination, destinationType, source, sourceType, count,
                          attribute != nullptr ? attribute->GetEnumeration() : nullptr);
}

Orvel::cErrCodeOv ToStructureOv::ConvertValType(void* destination, Orvel::cValTypOv destinationType,
                                                const void* source, Orvel::cValTypOv sourceType,
                                                std::int32_t count,
                                                Orvel::IEnumOv* enumeration) const {
    return converter_->Convert(destination, destinationType, source, sourceType, count,
                               enumeration);
}

std::int32_t ToStructureOv::AreStringsEqual(const ko::xel::StringBase& a,
                                            const ko::xel::StringBase& b) const {
    // Follows the store's case setting: with caseSensitivity_ at 0, Abc equals abc.
    return StringsEqual_(a, b, caseSensitivity_ != 0) ? 1 : 0;
}

std::int32_t ToStructureOv::AreBuffersEqual(const void* a, Orvel::cValTypOv typeA, const void* b,
                                            Orvel::cValTypOv typeB, std::int32_t n) const {
    // Texts are compared without regard to case here, whatever caseSensitivity_ says;
    // AreBuffersEqualExact asks for the exact comparison.
    return BuffersEqual_(a, typeA, b, typeB, n, false);
}

std::int32_t ToStructureOv::AreBuffersEqualExact(const void* a, Orvel::cValTypOv typeA,
                                                 const void* b, Orvel::cValTypOv typeB,
                                                 std::int32_t n) const {
    return BuffersEqual_(a, typeA, b, typeB, n, true);
}

std::int32_t ToStructureOv::BuffersEqual_(const void* a, Orvel::cValTypOv typeA, const void* b,
                                          Orvel::cValTypOv typeB, std::int32_t n,
                                          bool exactStrings) {
    // No conversion is tried, so a 16-bit 5 and a 32-bit 5 are unequal. This test precedes the one
    // on n, so different types are unequal even for n at 0.
    if (typeA != typeB) {
        return 0;
    }
    // Decided before the pointers are looked at: two null integer buffers are equal for n at 0 but
    // not for n at 1.
    if (n <= 0) {
        return 1;
    }
    switch (typeA) {
    case Orvel::TYP_U8:
    case Orvel::TYP_I16:
    case Orvel::TYP_I32:
    case Orvel::TYP_I64:
    case Orvel::TYP_REF:
    case Orvel::TYP_U64:
        // References are compared by their stored bits; the content of the instances they point to
        // plays no part.
        return BitsEqual(a, b, n, typeA);
    case Orvel::TYP_F32: // +0 equals -0, a NaN equals nothing
        // A comparison by bits would tell +0 from -0, hence the element-wise one. A buffer holding
        // a NaN is unequal even to itself.
        return AllEqual<float>(a, b, n, std::equal_to<>());
    case Orvel::TYP_F64:
        return AllEqual<double>(a, b, n, std::equal_to<>());
    case Orvel::TYP_TIME:
        return AllEqual<Orvel::ToTimeOv>(a, b, n, std::equal_to<>());
    case Orvel::TYP_STRING:
        return AllEqual<ko::xel::StringBase>(
            a, b, n, [exactStrings](const ko::xel::StringBase& x, const ko::xel::StringBase& y) {
                return StringsEqual_(x, y, exactStrings);
            });
    default:
        return 1; // a type without elements has nothing that could differ
    }
}
