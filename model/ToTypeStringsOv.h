// The type strings of a store: numbered lists of words through which the schema reader and
// writer and the attribute code keep type definitions (a select type and its entities, an
// enumeration type and its items, a defined type and what it stands for), each with a class
// number kept for the caller. A type string's text is a blank followed by each word and one
// blank, so " A B " holds the words A and B. Numbers count from 1; numbers out of range answer
// 0 or an empty text and change nothing.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"
#include "foundation/Vector.h"

#include <cstdint>

class MIVOSR_API ToTypeStringsOv {
public:
    // Appends the type string " " with that class; answers its number.
    std::int32_t NewTypeString(std::int32_t typeClass = 0);
    void SetTypeStringClass(std::int32_t n, std::int32_t typeClass) noexcept;
    std::int32_t GetTypeStringClass(std::int32_t n) const noexcept;
    // Appends the word and a blank; answers the new word's position.
    std::int32_t AddToTypeString(std::int32_t n, const ko::xel::StringBase& word);
    // Removes word k when there is one; answers the number of words left.
    std::int32_t RemoveFromTypeString(std::int32_t n, std::int32_t k);
    ko::xel::StringBase GetTypeString(std::int32_t n, std::int32_t k) const;
    // Writes the number of words of type string n (0 when there is none); answers the number of
    // type strings.
    std::int32_t CountTypeStrings(std::int32_t n, std::int32_t& words) const noexcept;
    // Drops every type string and frees both arrays.
    void Clear() noexcept;

private:
    bool IsNumber_(std::int32_t n) const noexcept {
        return n >= 1 && static_cast<std::uint32_t>(n) <= texts_.Size();
    }
    const ko::xel::StringBase& Text_(std::int32_t n) const noexcept { return *texts_.At(n - 1); }

    // The texts and the class numbers, parallel, with one count.
    ko::xel::Vector<ko::xel::StringBase> texts_;
    ko::xel::Vector<std::int32_t> classes_;
};
