#include "foundation/osdep/CodePage.h"

#include "foundation/Exception.h"
#include "foundation/osdep/CodePageConversion.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <bitset>
#include <cstring>
#include <iterator>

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

// A mapping the platform's code page has where ICU's converter has none. Entries of one byte
// hold both ways; longer ones are best fits, used only towards the code page.
struct ExtraMapping {
    UChar32 codePoint;
    const char* bytes;
};

// The platform's cp932 beyond ICU's windows-31j: its documented best fits (ICU has fallbacks for
// some of them, not for all) and the five single bytes ICU leaves undefined.
constexpr ExtraMapping kCp932Extras[] = {
    {0x00A2, "\x81\x91"}, {0x00A3, "\x81\x92"}, {0x00AC, "\x81\xCA"}, {0x2016, "\x81\x61"},
    {0x2212, "\x81\x7C"}, {0x301C, "\x81\x60"}, {0x0080, "\x80"},     {0xF8F0, "\xA0"},
    {0xF8F1, "\xFD"},     {0xF8F2, "\xFE"},     {0xF8F3, "\xFF"},
};

// Where the platform's code page differs from ICU's converter: extra mappings, which the
// converter's callbacks consult, and whether the converter swaps 0x1A, 0x1C and 0x7F.
struct ExtraMappings {
    const ExtraMapping* first;
    const ExtraMapping* last;
    bool controlsSwapped;
};

constexpr ExtraMappings kCp932 = {std::begin(kCp932Extras), std::end(kCp932Extras), true};

// Writes the extra mapping of a single undefined byte, else "?", as the other direction does.
void SubstituteQuestionMark(const void* context, UConverterToUnicodeArgs* args,
                            const char* codeUnits, std::int32_t length,
                            UConverterCallbackReason reason, UErrorCode* status) {
    if (reason > UCNV_IRREGULAR)
        return; // reset, close or clone: nothing to write
    *status = U_ZERO_ERROR;
    if (const auto* extras = static_cast<const ExtraMappings*>(context); extras && length == 1) {
        for (const ExtraMapping* entry = extras->first; entry != extras->last; ++entry) {
            if (entry->bytes[0] == codeUnits[0] && entry->bytes[1] == '\0') {
                const UChar unit = static_cast<UChar>(entry->codePoint);
                ucnv_cbToUWriteUChars(args, &unit, 1, 0, status);
                return;
            }
        }
    }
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

// Writes the extra mapping of a character the code page lacks, else the substitution "?".
// ICU's own substitution callback drops default-ignorable characters (U+200B, U+FEFF, ...)
// without a trace instead.
void SubstituteEveryCharacter(const void* context, UConverterFromUnicodeArgs* args, const UChar*,
                              std::int32_t, UChar32 codePoint, UConverterCallbackReason reason,
                              UErrorCode* status) {
    if (reason > UCNV_IRREGULAR)
        return; // reset, close or clone: nothing to write
    *status = U_ZERO_ERROR;
    if (const auto* extras = static_cast<const ExtraMappings*>(context);
        extras && reason == UCNV_UNASSIGNED) {
        for (const ExtraMapping* entry = extras->first; entry != extras->last; ++entry) {
            if (entry->codePoint == codePoint) {
                ucnv_cbFromUWriteBytes(args, entry->bytes,
                                       static_cast<std::int32_t>(std::strlen(entry->bytes)), 0,
                                       status);
                return;
            }
        }
    }
    ucnv_cbFromUWriteSub(args, 0, status);
}

// An ICU converter set up as every conversion expects it: the platform's best fit towards the
// code page (ICU's fallback mappings, then the extra ones), else "?" both ways; no converter
// when ICU cannot open the name.
CodePageConverter OpenConverter(const char* icuName,
                                const ExtraMappings* extras = nullptr) noexcept {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(icuName, &status);
    ucnv_setSubstString(converter, u"?", 1, &status);
    if (U_SUCCESS(status))
        ucnv_setFallback(converter, true);
    ucnv_setFromUCallBack(converter, SubstituteEveryCharacter, extras, nullptr, nullptr, &status);
    ucnv_setToUCallBack(converter, SubstituteQuestionMark, extras, nullptr, nullptr, &status);
    if (U_FAILURE(status)) {
        ucnv_close(converter);
        return CodePageConverter();
    }
    const bool controlsSwapped = extras && extras->controlsSwapped;
    CodePageConverter opened{converter, AsciiPassingUnchanged(converter), controlsSwapped};
    if (controlsSwapped) // put right, they come out unchanged like the rest of ASCII
        for (const int control : conversion_::kSwappedControls)
            opened.asciiUnchanged.set(static_cast<std::size_t>(control));
    return opened;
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

void RequireSimpleCodePage(const char* codePageName) {
    if (_GetCodePageID(codePageName) == 932)
        throw exception::InvalidLocale("CodePage.cpp", __LINE__);
}

CodePageConverter& ConverterOf(std::uint32_t codePage) {
    CodePageConverter* entry = &cache.ansi;
    const char* icuName = kDefaultAnsiCodePage;
    const ExtraMappings* extras = nullptr;
    if (codePage == 20127) {
        entry = &cache.usAscii;
        icuName = "US-ASCII";
    } else if (codePage == 932) {
        entry = &cache.windows31j;
        icuName = "windows-31j";
        extras = &kCp932;
    }
    if (!entry->converter) {
        *entry = OpenConverter(icuName, extras);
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
