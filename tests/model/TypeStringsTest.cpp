/*
 * Runs ToTypeStringsOv through a table of operations, then through two direct tests of reading out
 * of range and of growing. The table's rows share one object and build on each other, so a row
 * inserted or moved changes what later rows must expect. After each row both the answer and the
 * joined words of type string 1 are compared, which pins a wrong change to the row that made it.
 * Type strings and their words are numbered from 1.
 */
#include "model/ToTypeStringsOv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using ko::xel::StringBase;

enum class Op { New, SetClass, GetClass, Add, Remove, Get, Count };

// Which fields count depends on op: New reads arg alone, GetClass and Count read n, Add reads n
// and word, and SetClass, Remove and Get read n and arg.
struct Step {
    Op op;
    std::int32_t n;
    std::int32_t arg; // class or word number
    const char16_t* word;
    std::int32_t result;   // the answer; for Get and Count: the words written or answered
    const char16_t* words; // type string 1 afterwards, its words joined by single blanks
};

// The words of type string n joined by single blanks, as the accessors give them.
std::u16string Words(const ToTypeStringsOv& strings, std::int32_t n) {
    std::int32_t count = 0;
    strings.CountTypeStrings(n, count);
    std::u16string joined;
    for (std::int32_t k = 1; k <= count; ++k) {
        // A string holding one empty word joins to the same text as one without words, so the
        // script needs a Count row to tell them apart.
        if (k > 1)
            joined += u' ';
        joined += strings.GetTypeString(n, k).CStr();
    }
    return joined;
}

TEST(TypeStrings, Script) {
    const Step script[] = {
        {Op::New, 0, 5, nullptr, 1, u""},
        {Op::GetClass, 1, 0, nullptr, 5, u""},
        {Op::Add, 1, 0, u"A", 1, u"A"},
        {Op::Add, 1, 0, u"B", 2, u"A B"},
        {Op::Get, 1, 2, nullptr, 0, u"A B"},
        {Op::Count, 1, 0, nullptr, 2, u"A B"},
        {Op::Remove, 1, 1, nullptr, 1, u"B"},
        {Op::Add, 1, 0, u"C", 2, u"B C"},
        // Only words that exist go: 0, words + 1 (the trailing blank) and beyond change nothing.
        {Op::Remove, 1, 0, nullptr, 2, u"B C"},
        {Op::Remove, 1, 3, nullptr, 2, u"B C"},
        {Op::Remove, 1, 4, nullptr, 2, u"B C"},
        {Op::Remove, 1, -1, nullptr, 2, u"B C"},
        {Op::Add, 1, 0, u"D", 3, u"B C D"}, // not glued onto C
        {Op::Remove, 1, 3, nullptr, 2, u"B C"},
        {Op::Remove, 1, 1, nullptr, 1, u"C"},
        {Op::Remove, 1, 1, nullptr, 0, u""},
        {Op::Remove, 1, 1, nullptr, 0, u""},
        // Bad numbers answer 0 or nothing and change nothing.
        {Op::Add, 0, 0, u"X", 0, u""},
        {Op::Add, 2, 0, u"X", 0, u""},
        {Op::Remove, 2, 1, nullptr, 0, u""},
        {Op::GetClass, 2, 0, nullptr, 0, u""},
        {Op::GetClass, -1, 0, nullptr, 0, u""},
        {Op::SetClass, 2, 9, nullptr, 0, u""},
        {Op::SetClass, 1, 9, nullptr, 0, u""},
        {Op::GetClass, 1, 0, nullptr, 9, u""},
        {Op::Count, 2, 0, nullptr, 0, u""},
        {Op::New, 0, 0, nullptr, 2, u""},
        {Op::Add, 2, 0, u"", 1, u""}, // an empty word is a word
        {Op::Count, 2, 0, nullptr, 1, u""},
        {Op::Get, 2, 1, nullptr, 0, u""},
    };
    ToTypeStringsOv strings;
    for (std::size_t i = 0; i < std::size(script); ++i) {
        const Step& s = script[i];
        SCOPED_TRACE(i);
        std::int32_t result = 0;
        switch (s.op) {
        case Op::New:
            // An arg of 0 picks the overload without a class, so no row can pass class 0
            // explicitly.
            result = s.arg == 0 ? strings.NewTypeString() : strings.NewTypeString(s.arg);
            break;
        case Op::SetClass:
            strings.SetTypeStringClass(s.n, s.arg);
            break;
        case Op::GetClass:
            result = strings.GetTypeStringClass(s.n);
            break;
        case Op::Add:
            result = strings.AddToTypeString(s.n, s.word);
            break;
        case Op::Remove:
            result = strings.RemoveFromTypeString(s.n, s.arg);
            break;
        case Op::Get:
            // The text to expect is fixed here and not in the row: word 2 must read B, another
            // number the empty text. result stays 0, so Get rows carry 0.
            EXPECT_EQ(std::u16string(strings.GetTypeString(s.n, s.arg).CStr()),
                      s.arg == 2 ? u"B" : u"");
            break;
        case Op::Count:
            strings.CountTypeStrings(s.n, result);
            break;
        }
        EXPECT_EQ(result, s.result);
        EXPECT_EQ(Words(strings, 1), s.words);
    }
}

TEST(TypeStrings, OutOfRangeWordsReadEmpty) {
    ToTypeStringsOv strings;
    strings.NewTypeString();
    strings.AddToTypeString(1, u"A");
    for (std::int32_t k : {-1, 0, 2, 3})
        EXPECT_TRUE(strings.GetTypeString(1, k).IsEmpty()) << k;
    for (std::int32_t n : {-1, 0, 2})
        EXPECT_TRUE(strings.GetTypeString(n, 1).IsEmpty()) << n;
    // Starting at -1 proves that the call writes the 0. Its return value still counts the one type
    // string, although number 0 names none.
    std::int32_t words = -1;
    EXPECT_EQ(strings.CountTypeStrings(0, words), 1);
    EXPECT_EQ(words, 0);
}

TEST(TypeStrings, GrowingKeepsEveryTextAndClass) {
    ToTypeStringsOv strings;
    for (std::int32_t i = 1; i <= 25; ++i) {
        // Class and text both follow from the number, so a mixed-up entry shows: string 7 must
        // answer class 107 and the text 7.
        ASSERT_EQ(strings.NewTypeString(100 + i), i);
        strings.AddToTypeString(i, StringBase(std::to_string(i).c_str()));
    }
    std::int32_t words = 0;
    EXPECT_EQ(strings.CountTypeStrings(25, words), 25);
    for (std::int32_t i = 1; i <= 25; ++i) {
        EXPECT_EQ(strings.GetTypeStringClass(i), 100 + i);
        EXPECT_EQ(strings.GetTypeString(i, 1), StringBase(std::to_string(i).c_str()));
    }
    strings.Clear();
    EXPECT_EQ(strings.CountTypeStrings(1, words), 0);
    EXPECT_EQ(words, 0);
    // After Clear the numbering starts again at 1.
    EXPECT_EQ(strings.NewTypeString(), 1);
}

} // namespace
