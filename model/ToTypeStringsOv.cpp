#include "model/ToTypeStringsOv.h"

#include "model/GrowInSteps.h"

using ko::xel::StringBase;

namespace {

constexpr char16_t kBlank = u' ';

std::int32_t CountBlanks(const StringBase& text) noexcept {
    std::int32_t blanks = 0;
    for (const char16_t* p = text.CStr(); *p; ++p)
        blanks += *p == kBlank;
    return blanks;
}

// Position of the k-th blank (from 1), or the end of the text when there are fewer.
std::uint32_t BlankPosition(const StringBase& text, std::int32_t k) noexcept {
    std::uint32_t at = 0;
    for (std::int32_t seen = 0; at < text.Size(); ++at)
        if (*text.At(at) == kBlank && ++seen == k)
            return at;
    return at;
}

} // namespace

std::int32_t ToTypeStringsOv::NewTypeString(std::int32_t typeClass) {
    ReserveOneMore(texts_);
    ReserveOneMore(classes_);
    // Both have room now, so neither append reallocates; only the blank's buffer can fail.
    texts_.PushBack(StringBase(u" "));
    classes_.PushBack(typeClass);
    return static_cast<std::int32_t>(texts_.Size());
}

void ToTypeStringsOv::SetTypeStringClass(std::int32_t n, std::int32_t typeClass) noexcept {
    if (IsNumber_(n))
        *classes_.At(n - 1) = typeClass;
}

std::int32_t ToTypeStringsOv::GetTypeStringClass(std::int32_t n) const noexcept {
    return IsNumber_(n) ? *classes_.At(n - 1) : 0;
}

std::int32_t ToTypeStringsOv::AddToTypeString(std::int32_t n, const StringBase& word) {
    if (!IsNumber_(n))
        return 0;
    StringBase& text = *texts_.At(n - 1);
    const std::int32_t position = CountBlanks(text);
    text.Append(word);
    text.Append(kBlank);
    return position;
}

std::int32_t ToTypeStringsOv::RemoveFromTypeString(std::int32_t n, std::int32_t k) {
    if (!IsNumber_(n))
        return 0;
    StringBase& text = *texts_.At(n - 1);
    const std::int32_t words = CountBlanks(text) - 1;
    // Only a word that exists goes: the trailing blank is no word, and dropping it would glue
    // the next word added onto the last one.
    if (k < 1 || k > words)
        return words;
    const std::uint32_t first = BlankPosition(text, k);
    text.Erase(first, BlankPosition(text, k + 1) - first);
    return words - 1;
}

StringBase ToTypeStringsOv::GetTypeString(std::int32_t n, std::int32_t k) const {
    if (!IsNumber_(n) || k < 1)
        return StringBase();
    const StringBase& text = Text_(n);
    const std::uint32_t first = BlankPosition(text, k);
    const std::uint32_t last = BlankPosition(text, k + 1);
    if (last == text.Size()) // no blank behind it: k is beyond the last word
        return StringBase();
    return text.Substring(first + 1, last - first - 1);
}

std::int32_t ToTypeStringsOv::CountTypeStrings(std::int32_t n, std::int32_t& words) const noexcept {
    words = IsNumber_(n) ? CountBlanks(Text_(n)) - 1 : 0;
    return static_cast<std::int32_t>(texts_.Size());
}

void ToTypeStringsOv::Clear() noexcept {
    ko::xel::Vector<StringBase>().Swap(texts_);
    ko::xel::Vector<std::int32_t>().Swap(classes_);
}
