#include "foundation/osdep/CodePage.h"

#include "foundation/Exception.h"
#include "foundation/osdep/CodePageConversion.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <bitset>
#include <cstring>

namespace ko::xel::osdep {

namespace {

constexpr const char* kDefaultAnsiCodePage = "windows-1252";

// The converters of the three code pages, opened on first use. Trivially destructible, so that
// a conversion made while other static objects are torn down finds valid state.
struct ConverterCache {
    CodePageConverter ansi;
    CodePageConverter usAscii;
    CodePageConverter windows31j;
};

constinit ConverterCache cache;

void Close(CodePageConverter& entry) noexcept {
    ucnv_close(entry.converter);
    entry = CodePageConverter();
}

// Closes the converters when the library is unloaded.
struct ConverterCloser {
    ConverterCloser() = default;
    ConverterCloser(const ConverterCloser&) = delete;
    ConverterCloser& operator=(const ConverterCloser&) = delete;
    ~ConverterCloser() {
        Close(cache.ansi);
        Close(cache.usAscii);
        Close(cache.windows31j);
    }
} converterCloser;

// Writes "?" for every byte sequence the code page cannot map, as the other direction does.
void SubstituteQuestionMark(const void*, UConverterToUnicodeArgs* args, const char*, std::int32_t,
                            UConverterCallbackReason reason, UErrorCode* status) {
    if (reason > UCNV_IRREGULAR)
        return; // reset, close or clone: nothing to write
    *status = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, u"?", 1, 0, status);
}

// The ASCII characters the converter turns into themselves, both ways, alone and all together.
// (ICU's windows-31j, for one, swaps the control codes 0x1A, 0x1C and 0x7F.)
std::bitset<128> AsciiPassingUnchanged(UConverter* converter) noexcept {
    std::bitset<128> unchanged;
    char16_t units[128];
    char bytes[128];
    std::int32_t count = 0;
    for (int code = 0; code < 128; ++code) {
        const char16_t unit = static_cast<char16_t>(code);
        const char byte = static_cast<char>(code);
        UErrorCode status = U_ZERO_ERROR;
        char narrowed[16];
        char16_t widened[16];
        if (ucnv_fromUChars(converter, narrowed, sizeof narrowed, &unit, 1, &status) == 1 &&
            ucnv_toUChars(converter, widened, 16, &byte, 1, &status) == 1 && U_SUCCESS(status) &&
            narrowed[0] == byte && widened[0] == unit) {
            unchanged[code] = true;
            units[count] = unit;
            bytes[count++] = byte;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    char narrowed[512];
    char16_t widened[512];
    const std::int32_t narrowedCount =
        ucnv_fromUChars(converter, narrowed, sizeof narrowed, units, count, &status);
    const std::int32_t widenedCount = ucnv_toUChars(converter, widened, 512, bytes, count, &status);
    const bool together = U_SUCCESS(status) && narrowedCount == count && widenedCount == count &&
                          std::memcmp(narrowed, bytes, count) == 0 &&
                          std::memcmp(widened, units, count * sizeof(char16_t)) == 0;
    return together ? unchanged : std::bitset<128>();
}

// Writes the substitution "?" for every character the code page lacks. ICU's own substitution
// callback drops default-ignorable characters (U+200B, U+FEFF, ...) without a trace instead.
void SubstituteEveryCharacter(const void*, UConverterFromUnicodeArgs* args, const UChar*,
                              std::int32_t, UChar32, UConverterCallbackReason reason,
                              UErrorCode* status) {
    if (reason > UCNV_IRREGULAR)
        return; // reset, close or clone: nothing to write
    *status = U_ZERO_ERROR;
    ucnv_cbFromUWriteSub(args, 0, status);
}

// An ICU converter set up as every conversion expects it (substitution "?" both ways); no
// converter when ICU cannot open the name.
CodePageConverter OpenConverter(const char* icuName) noexcept {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(icuName, &status);
    ucnv_setSubstString(converter, u"?", 1, &status);
    ucnv_setFromUCallBack(converter, SubstituteEveryCharacter, nullptr, nullptr, nullptr, &status);
    ucnv_setToUCallBack(converter, SubstituteQuestionMark, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) {
        ucnv_close(converter);
        return CodePageConverter();
    }
    return CodePageConverter{converter, AsciiPassingUnchanged(converter)};
}

} // namespace

std::uint32_t _GetCodePageID(const char* name) {
    if (name) {
        if (*name == '\0')
            return 0;
        if (std::strcmp(name, "US-ASCII") == 0)
            return 20127;
        if (std::strcmp(name, "cp932") == 0)
            return 932;
    }
    throw exception::InvalidLocale("CodePage.cpp", __LINE__);
}

CodePageConverter& ConverterOf(std::uint32_t codePage) {
    CodePageConverter* entry = &cache.ansi;
    const char* icuName = kDefaultAnsiCodePage;
    if (codePage == 20127) {
        entry = &cache.usAscii;
        icuName = "US-ASCII";
    } else if (codePage == 932) {
        entry = &cache.windows31j;
        icuName = "windows-31j";
    }
    if (!entry->converter) {
        *entry = OpenConverter(icuName);
        if (!entry->converter)
            throw WinError(1113, "CodePage.cpp", __LINE__);
    }
    return *entry;
}

void SetAnsiCodePage(const char* icuName) {
    // Never hand ICU the empty name: it would pick a converter from the process locale.
    CodePageConverter opened = OpenConverter(icuName && *icuName ? icuName : kDefaultAnsiCodePage);
    if (!opened.converter)
        throw exception::InvalidLocale("CodePage.cpp", __LINE__);
    Close(cache.ansi);
    cache.ansi = opened;
}

} // namespace ko::xel::osdep
