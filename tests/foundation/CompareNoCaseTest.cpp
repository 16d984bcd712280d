/*
 * Checks how wide and narrow texts are ordered: by collation without regard to case, by plain code
 * units, and by units with ASCII letters lowered. The collation tests depend on two process-wide
 * settings, the locale and an injected collator fault, so they set what they need before comparing
 * and their fixtures reset it afterwards. Most of them compare through one helper that runs the
 * null-terminated and the range form on the same texts, so a single table row covers both. The
 * environment tests also change process variables, which their fixture saves and restores around
 * each test.
 */
#include "foundation/osdep/CompareNoCase.h"
#include "foundation/osdep/CollatorFault.h"
#include "foundation/osdep/TaskAllocator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace osdep = ko::xel::osdep;

// Reduces an answer to -1, 0 or 1. Range forms may answer a difference such as -3, which cannot be
// checked against an expected sign directly.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

// Both forms of the case-insensitive comparison, which must agree.
int CompareNoCaseBothForms(const std::u16string& a, const std::u16string& b) {
    // The texts must hold no NUL inside: c_str() would end there while the range below runs on,
    // and the two forms would disagree.
    const int terminated = osdep::CompareNoCase(a.c_str(), b.c_str());
    const int ranges =
        osdep::CompareNoCase(a.data(), a.data() + a.size(), b.data(), b.data() + b.size());
    // EXPECT rather than ASSERT, because ASSERT macros need a function returning void. After a
    // mismatch the caller still gets the range form's answer.
    EXPECT_EQ(terminated, ranges);
    return ranges;
}

// Leaves the process as the test main set it up: root pinned, no fault.
class CollationTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Both settings outlive the test object. A fault left on would make later tests check the
        // fallback order instead of the collator's.
        osdep::SetCollatorFault(osdep::CollatorFault::None);
        osdep::SetCollationLocale("root");
    }
};

struct CollationCase {
    const char* locale;
    std::u16string a;
    std::u16string b;
    // The exact answer, not just its sign.
    int expected;
};

TEST_F(CollationTest, OrdersByLocaleIgnoringCaseButNotAccents) {
    const CollationCase cases[] = {
        {"root", u"abc", u"ABC", 0},
        {"root", u"Name", u"NAME", 0},
        {"root", u"a", u"B", -1},
        {"root", u"B", u"a", 1},
        {"root", u"", u"a", -1},
        {"root", u"a", u"", 1},
        {"root", u"", u"", 0},
        {"root", u"a", u"\u00E4", -1}, // a, ä: accents count
        {"root", u"\u00E4", u"z", -1}, // ä sorts with a
        {"root", u"I", u"i", 0},
        {"root", u"\u00DF", u"\u1E9E", 0},         // ß and capital ẞ
        {"root", u"\U00010400", u"\U00010428", 0}, // a case pair outside the BMP
        {"sv_SE", u"z", u"\u00E4", -1},            // Swedish puts ä after z
        {"sv_SE", u"\u00C4", u"\u00E4", 0},
        {"tr_TR", u"I", u"i", -1},     // dotless I and dotted i are different letters
        {"tr_TR", u"I", u"\u0131", 0}, // I is the capital of dotless ı
        {"tr_TR", u"\u0130", u"i", 0}, // İ is the capital of i
        {"tr_TR", u"abc", u"ABC", 0},
    };
    for (const CollationCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale << " case " << (&c - cases));
        osdep::SetCollationLocale(c.locale);
        EXPECT_EQ(CompareNoCaseBothForms(c.a, c.b), c.expected);
    }
}

// Letter case alone is ignored; width, kana type, ligatures and superscripts still count, so
// names differing in them stay apart. The collator and the fallback agree on equality.
TEST_F(CollationTest, IgnoresLetterCaseAlone) {
    struct Pair {
        const char* locale;
        std::u16string a;
        std::u16string b;
        // Only equality is stated, because the order of unequal texts may depend on the fault: ä
        // comes before z with the collator and after it in the fallback.
        bool equal;
    };
    const Pair pairs[] = {
        {"root", u"Name", u"nAME", true},
        {"root", u"\u00C6r\u00F8", u"\u00E6R\u00D8", true},           // Ærø, æRØ
        {"root", u"\u00FFber", u"\u0178BER", true},                   // ÿ and Ÿ
        {"root", u"\u03A3\u038A\u03A3\u03A5\u03A6\u039F\u03A3",       // ΣΊΣΥΦΟΣ
         u"\u03C3\u03AF\u03C3\u03C5\u03C6\u03BF\u03C2", true},        // σίσυφος
        {"root", u"\U00010400x", u"\U00010428X", true},               // Deseret
        {"root", u"\uFF21\uFF22\uFF23", u"\uFF41\uFF42\uFF43", true}, // ＡＢＣ, ａｂｃ
        {"root", u"\uFF21\uFF22\uFF23", u"abc", false},               // full width
        {"root", u"\uFF21\uFF22\uFF23", u"ABC", false},
        {"root", u"\uFF71", u"\u30A2", false}, // half width
        {"root", u"\u3042", u"\u30A2", false}, // hiragana, katakana
        {"root", u"\uFB01le", u"file", false}, // ligature ﬁ
        {"root", u"\uFB01le", u"FILE", false},
        {"root", u"x\u00B2", u"x2", false}, // superscript two
        {"root", u"X\u00B2", u"x2", false},
        {"root", u"stra\u00DFe", u"STRASSE", false}, // ß is not ss
        {"root", u"a", u"\u00E1", false},
        {"root", u"a\u0001b", u"AB",
         false}, // a control the collator alone would ignore            // accents count
        {"tr_TR", u"I", u"i", false},
        {"tr_TR", u"I", u"\u0131", true},
        {"tr_TR", u"\u0130", u"i", true},
        {"tr_TR", u"D\u0130YARBAKIR", u"diyarbak\u0131r", true},
        {"az_AZ", u"\u0130", u"i", true},
        {"az", u"I", u"i", false},
        {"tr_TR", u"\uFF21", u"a", false},
    };
    // Every pair runs three times, once with the collator and once for each way into the fallback,
    // so a pair that only one of them treats as equal is caught.
    for (osdep::CollatorFault fault : {osdep::CollatorFault::None, osdep::CollatorFault::OpenFails,
                                       osdep::CollatorFault::CallFails}) {
        for (const Pair& pair : pairs) {
            SCOPED_TRACE(testing::Message()
                         << "fault " << static_cast<int>(fault) << " pair " << (&pair - pairs));
            osdep::SetCollationLocale(pair.locale);
            osdep::SetCollatorFault(fault);
            const int result = CompareNoCaseBothForms(pair.a, pair.b);
            EXPECT_EQ(result == 0, pair.equal);
            // Swapping the arguments must negate the answer; for an equal pair this asks for 0 a
            // second time.
            EXPECT_EQ(CompareNoCaseBothForms(pair.b, pair.a), -result);
        }
    }
}

TEST_F(CollationTest, LongNamesCompareAsShortOnes) {
    // Names of a few hundred units fold on the stack; longer ones on the heap, and without heap
    // the folded code points decide, which agree on what is equal.
    for (const std::size_t length : {std::size_t{10}, std::size_t{256}, std::size_t{5000}}) {
        const std::u16string lower(length, u'a');
        const std::u16string upper(length, u'A');
        {
            SCOPED_TRACE(testing::Message() << length << " allocates?");
            // The failing allocation doubles as a probe: Fired() tells whether the comparison
            // asked for heap at all. Lengths 10 and 256 must not ask, 5000 must, and the answer
            // has to be 0 either way.
            const osdep::ScopedAllocationFailure nextAllocation(1);
            EXPECT_EQ(osdep::CompareNoCase(lower.c_str(), upper.c_str()), 0);
            EXPECT_EQ(nextAllocation.Fired(), length > 256);
        }
        for (const bool heapFails : {false, true}) {
            SCOPED_TRACE(testing::Message() << length << (heapFails ? " without heap" : ""));
            // A first argument of 0 is the run in which the heap works, so both runs share the
            // expectations below.
            const osdep::ScopedAllocationFailure failure(heapFails ? 1 : 0, 1000);
            EXPECT_EQ(CompareNoCaseBothForms(lower, upper), 0);
            // The texts agree except for case until the last unit, where b against C decides. That
            // unit also makes the 256 case 257 long, just past the length shown above to need no
            // heap.
            EXPECT_EQ(CompareNoCaseBothForms(lower + u"b", upper + u"C"), -1);
            // Full-width a must stay apart from plain a even when it is the last of thousands of
            // units. The sign is left open, since the collator and the fallback may order the two
            // differently.
            EXPECT_NE(CompareNoCaseBothForms(lower + u"\uFF41", upper + u"a"), 0);
        }
    }
}

TEST_F(CollationTest, NullCountsAsEmpty) {
    EXPECT_EQ(osdep::CompareNoCase(static_cast<const char16_t*>(nullptr), u""), 0);
    EXPECT_EQ(osdep::CompareNoCase(nullptr, u"a"), -1);
    // Typed pointers are needed here: four bare nullptr arguments would fit the narrow range form
    // just as well. Two null ends make a range of length 0.
    const char16_t* none = nullptr;
    EXPECT_EQ(osdep::CompareNoCase(none, none, none, none), 0);
}

// The fallback order, used when no collator opens or a collator call fails, and the collator's
// own order: both must be strict weak orders in which texts differing only in letter case are
// equal and a failed comparison never makes different names equal.
class CompareNoCaseOrder : public ::testing::TestWithParam<osdep::CollatorFault> {
protected:
    // Sets the fault but no locale. This fixture does not derive from CollationTest, so it relies
    // on the root locale that the other fixtures put back.
    void SetUp() override { osdep::SetCollatorFault(GetParam()); }
    void TearDown() override { osdep::SetCollatorFault(osdep::CollatorFault::None); }
};

TEST_P(CompareNoCaseOrder, IsAStrictWeakOrderIgnoringCase) {
    // Case variants, accented letters and width or ligature forms are mixed on purpose: a rule
    // that merges or splits one group wrongly shows up as a broken relation with some third word.
    const std::vector<std::u16string> words = {
        u"",
        u"a",
        u"A",
        u"ab",
        u"aB",
        u"AB",
        u"b",
        u"B",
        u"\u00E4",
        u"\u00C4",
        u"z",
        u"Z",
        u"\u00DF",
        u"\u1E9E",
        u"stra\u00DFe",
        u"STRASSE",
        u"\u0130",
        u"i",
        u"I",
        u"\u0131",
        u"\u03A9",
        u"\u03C9",
        u"\U00010400",
        u"\U00010428",
        u"a1",
        u"A10",
        // kept apart from their plain forms
        u"\uFF21\uFF22\uFF23",
        u"\uFF41\uFF42\uFF43",
        u"abc",
        u"ABC",
        u"\u3042",
        u"\u30A2",
        u"\uFF71",
        u"\uFB01le",
        u"file",
        u"FILE",
        u"x\u00B2",
        u"x2",
        u"X2",
    };
    // Holds the answer for words[i] against words[j]. The 39 words give 1521 pairs, each compared
    // once here, so the triple loop below only reads the table.
    std::vector<std::vector<int>> order(words.size(), std::vector<int>(words.size()));
    for (std::size_t i = 0; i < words.size(); ++i)
        for (std::size_t j = 0; j < words.size(); ++j)
            order[i][j] = CompareNoCaseBothForms(words[i], words[j]);

    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(order[i][i], 0) << i;
        for (std::size_t j = 0; j < words.size(); ++j) {
            // Antisymmetry: a sort could otherwise place the same two names differently depending
            // on which one it passes first.
            EXPECT_EQ(order[i][j], -order[j][i]) << i << " " << j;
            for (std::size_t k = 0; k < words.size(); ++k)
                if (order[i][j] <= 0 && order[j][k] <= 0) {
                    // Transitivity of "not after". With the antisymmetry above it covers equality
                    // too: if i equals j and j equals k, the check holds in both directions, so i
                    // must equal k.
                    EXPECT_LE(order[i][k], 0) << i << " " << j << " " << k;
                }
        }
    }

    const std::pair<std::u16string, std::u16string> casePairs[] = {
        {u"a", u"A"},           {u"ab", u"AB"},         {u"\u00E4", u"\u00C4"},
        {u"\u00DF", u"\u1E9E"}, {u"\u03A9", u"\u03C9"}, {u"\U00010400", u"\U00010428"},
    };
    // The relations above would also hold if every word differed from every other, so equality of
    // case pairs is asked for separately.
    for (const auto& [lower, upper] : casePairs)
        EXPECT_EQ(CompareNoCaseBothForms(lower, upper), 0);
    // These pairs are ordered alike by the collator and by folded code points, so one exact answer
    // serves all three parameters.
    EXPECT_EQ(CompareNoCaseBothForms(u"a", u"b"), -1);
    EXPECT_EQ(CompareNoCaseBothForms(u"a", u"B"), -1);
    EXPECT_EQ(CompareNoCaseBothForms(u"", u"a"), -1);
    EXPECT_EQ(CompareNoCaseBothForms(u"ab", u"a"), 1);
}

// None is among the values so that the collator's own order passes the same checks as the
// fallback.
INSTANTIATE_TEST_SUITE_P(CollatorAndFallback, CompareNoCaseOrder,
                         ::testing::Values(osdep::CollatorFault::None,
                                           osdep::CollatorFault::OpenFails,
                                           osdep::CollatorFault::CallFails));

TEST_F(CollationTest, FallbackComparesFoldedCodePoints) {
    // Without a collator ä (U+00E4) follows z; the collator puts it next to a.
    EXPECT_EQ(CompareNoCaseBothForms(u"\u00E4", u"z"), -1);
    for (osdep::CollatorFault fault :
         {osdep::CollatorFault::OpenFails, osdep::CollatorFault::CallFails}) {
        osdep::SetCollatorFault(fault);
        // Folded code points decide here: ä is 0xE4 and z is 0x7A, so ä comes later.
        EXPECT_EQ(CompareNoCaseBothForms(u"\u00E4", u"z"), 1);
        // Ä folds to ä before the code points are compared, so case is ignored without a collator
        // as well.
        EXPECT_EQ(CompareNoCaseBothForms(u"\u00C4", u"\u00E4"), 0);
    }
    osdep::SetCollatorFault(osdep::CollatorFault::None);
    // A fault must not stick: once it is cleared, the collator has to decide again and the answer
    // returns to -1.
    EXPECT_EQ(CompareNoCaseBothForms(u"\u00E4", u"z"), -1);
}

// The bytes 0xC9 and 0xE9 become É and é only under a suitable code page, so this test needs the
// default ANSI code page to be in force.
TEST_F(CollationTest, NarrowFormWidensThroughTheAnsiCodePage) {
    EXPECT_EQ(osdep::CompareNoCase("abc", "ABC"), 0);
    EXPECT_EQ(osdep::CompareNoCase("a", "B"), -1);
    EXPECT_EQ(osdep::CompareNoCase("\xC9", "\xE9"), 0); // É and é in windows-1252
    EXPECT_EQ(osdep::CompareNoCase("e", "\xE9"), -1);
    // No NUL follows the C, only another x, so the range from text + 1 to text + 4 equals abc only
    // if the end pointer is obeyed.
    const char text[] = "xABCx";
    EXPECT_EQ(osdep::CompareNoCase(text + 1, text + 4, "abc", "abc" + 3), 0);
    EXPECT_EQ(osdep::CompareNoCase(static_cast<const char*>(nullptr), ""), 0);
}

struct UnitCase {
    std::u16string a;
    std::u16string b;
    // Terminated forms must answer exactly this value; range forms need only agree with it in
    // sign.
    int expectedSign;
};

TEST(Compare, OrdersByCodeUnits) {
    const UnitCase cases[] = {
        {u"a", u"B", 1}, // 0x61 against 0x42
        {u"B", u"a", -1},    {u"ab", u"abc", -1}, {u"abc", u"ab", 1},
        {u"abc", u"abc", 0}, {u"", u"", 0},       {u"\uFFFF", u"a", 1}, // units are unsigned
        {u"abc", u"ABC", 1},
    };
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(osdep::Compare(c.a.c_str(), c.b.c_str()), c.expectedSign);
        EXPECT_EQ(Sign(osdep::Compare(c.a.data(), c.a.data() + c.a.size(), c.b.data(),
                                      c.b.data() + c.b.size())),
                  c.expectedSign);
        // Copies each unit into one byte, which keeps the value for the ASCII rows, so the narrow
        // forms can share their expectations.
        const std::string a(c.a.begin(), c.a.end());
        const std::string b(c.b.begin(), c.b.end());
        // U+FFFF does not fit in a byte, so its row is meant for the wide forms only.
        if (c.a.find(u'\uFFFF') == std::u16string::npos) {
            EXPECT_EQ(osdep::Compare(a.c_str(), b.c_str()), c.expectedSign);
            EXPECT_EQ(
                Sign(osdep::Compare(a.data(), a.data() + a.size(), b.data(), b.data() + b.size())),
                c.expectedSign);
        }
    }
}

TEST(Compare, RangeWithPrefixAnswersTheDifferenceOfLengths) {
    struct Case {
        std::string a;
        std::string b;
        int expected;
    };
    // In each pair one text is a prefix of the other, so no unit differs and the answer is a's
    // length less b's: 2 - 5 = -3 for the first row.
    const Case cases[] = {
        {"ab", "abcde", -3}, {"abcde", "ab", 3}, {"", "abcd", -4}, {"abc", "", 3}, {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        const std::u16string a(c.a.begin(), c.a.end());
        const std::u16string b(c.b.begin(), c.b.end());
        EXPECT_EQ(osdep::Compare(a.data(), a.data() + a.size(), b.data(), b.data() + b.size()),
                  c.expected);
        EXPECT_EQ(osdep::Compare(c.a.data(), c.a.data() + c.a.size(), c.b.data(),
                                 c.b.data() + c.b.size()),
                  c.expected);
        // The terminated form answers only the sign for the same texts, so -3 becomes -1.
        EXPECT_EQ(osdep::Compare(a.c_str(), b.c_str()), (c.expected > 0) - (c.expected < 0));
    }
}

TEST(CompareLowerCase, LowersOnlyAsciiLetters) {
    struct Case {
        std::u16string a;
        std::u16string b;
        int expectedSign;
        // The difference between the first two lowered units that differ, or between the lengths
        // if none do: Z against a gives 'z' - 'a' = 25, and AB against abcd gives 2 - 4 = -2.
        int expectedRange; // what the range forms answer
    };
    const Case cases[] = {
        {u"abc", u"ABC", 0, 0},
        {u"Name", u"nAMe", 0, 0},
        {u"a", u"B", -1, -1},
        {u"Z", u"a", 1, 'z' - 'a'},
        {u"_", u"A", -1, '_' - 'a'}, // A counts as a (0x61), past _ (0x5F)
        {u"[", u"a", -1, '[' - 'a'},
        {u"\u00E9", u"\u00C9", 1, 0x20}, // no case outside ASCII
        {u"\u0101", u"\u0100", 1, 1},
        {u"\u00FF", u"z", 1, 0xFF - 'z'}, // bytes and units are unsigned
        {u"AB", u"abcd", -1, -2},         // a prefix: the difference of the lengths
        {u"", u"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(osdep::CompareLowerCase(c.a.c_str(), c.b.c_str()), c.expectedSign);
        EXPECT_EQ(osdep::CompareLowerCase(c.a.data(), c.a.data() + c.a.size(), c.b.data(),
                                          c.b.data() + c.b.size()),
                  c.expectedRange);
        // These letters are 0x100 and 0x101. Cut to a byte, the first would become 0 and end the
        // terminated text, so the narrow forms skip this row.
        if (c.a.find_first_of(u"\u0100\u0101") != std::u16string::npos)
            continue;
        const std::string a(c.a.begin(), c.a.end());
        const std::string b(c.b.begin(), c.b.end());
        EXPECT_EQ(osdep::CompareLowerCase(a.c_str(), b.c_str()), c.expectedSign);
        // The row with ÿ shows that bytes count as unsigned: 0xFF - 'z' is 255 - 122 = 133,
        // whereas a signed byte would give -1 - 122 = -123.
        EXPECT_EQ(
            osdep::CompareLowerCase(a.data(), a.data() + a.size(), b.data(), b.data() + b.size()),
            c.expectedRange);
    }
    EXPECT_EQ(osdep::CompareLowerCase(static_cast<const char*>(nullptr), ""), 0);
    EXPECT_EQ(osdep::CompareLowerCase(static_cast<const char16_t*>(nullptr), u"a"), -1);
}

TEST(Compare, NarrowBytesAreUnsignedAndNullIsEmpty) {
    // 0xE9 is 233 as an unsigned byte and follows z (122); as a signed char it would be -23 and
    // come first.
    EXPECT_EQ(osdep::Compare("\xE9", "z"), 1);
    EXPECT_GT(osdep::Compare("\xE9", "\xE9" + 1, "z", "z" + 1), 0);
    EXPECT_EQ(osdep::Compare(static_cast<const char*>(nullptr), ""), 0);
    EXPECT_EQ(osdep::Compare(static_cast<const char16_t*>(nullptr), u"a"), -1);
}

// Runs a test with chosen locale variables and resolves the collation locale from them; the
// variables and the pinned root locale are restored afterwards.
class EnvironmentLocaleTest : public CollationTest {
protected:
    static constexpr const char* kVariables[] = {"LC_ALL", "LC_COLLATE", "LANG"};

    void SetUp() override {
        for (std::size_t i = 0; i < 3; ++i) {
            const char* value = std::getenv(kVariables[i]);
            // Copied into a string, because the pointer from getenv may no longer be valid once
            // setenv changes the variable. An unset variable is kept as nullopt, apart from an
            // empty one.
            saved_[i] = value ? std::optional<std::string>(value) : std::nullopt;
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < 3; ++i)
            Set(kVariables[i], saved_[i] ? saved_[i]->c_str() : nullptr);
        // The override hides the base version, so it has to be called here; otherwise the locale
        // taken from the test's variables would stay in force for later tests.
        CollationTest::TearDown();
    }

    // Sets LC_ALL, LC_COLLATE and LANG (null unsets) and makes the layer read them.
    void UseEnvironment(const char* lcAll, const char* lcCollate, const char* lang) {
        // All three are written on every call, so nothing from the caller's environment or an
        // earlier case can take part in the choice.
        Set("LC_ALL", lcAll);
        Set("LC_COLLATE", lcCollate);
        Set("LANG", lang);
        osdep::SetCollationLocale(nullptr);
    }

private:
    // Null removes the variable, while an empty string leaves it set but empty; the cases below
    // need both states.
    static void Set(const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

    // Indexed like kVariables; nullopt means the variable was not set and has to be removed again.
    std::optional<std::string> saved_[3];
};

TEST_F(EnvironmentLocaleTest, ResolvesFromLcAllThenLcCollateThenLang) {
    struct Case {
        const char* lcAll;
        const char* lcCollate;
        const char* lang;
        const char* expected;
    };
    // The first variable that is set and not empty decides, even if it names C: with LC_ALL at
    // C.UTF-8 the result is root, although LC_COLLATE holds sv_SE. Whatever follows a dot or an @
    // is dropped, so tr_TR.ISO-8859-9@x gives tr_TR.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "root"},
        {nullptr, nullptr, "C", "root"},
        {nullptr, nullptr, "POSIX", "root"},
        {nullptr, nullptr, "C.UTF-8", "root"},
        {"C.UTF-8", "sv_SE", "de_DE", "root"},
        {nullptr, nullptr, "sv_SE.UTF-8", "sv_SE"},
        {nullptr, nullptr, "de_DE@euro", "de_DE"},
        {nullptr, "tr_TR.ISO-8859-9@x", "sv_SE", "tr_TR"},
        {"sv_SE", "tr_TR", "de_DE", "sv_SE"},
        {"", "", "sv_SE", "sv_SE"}, // empty counts as unset
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        UseEnvironment(c.lcAll, c.lcCollate, c.lang);
        EXPECT_STREQ(osdep::CollationLocale(), c.expected);
    }
}

TEST_F(EnvironmentLocaleTest, CUtf8MeansRootNotThePosixTailoring) {
    for (const char* variable : kVariables) {
        SCOPED_TRACE(variable);
        // Clears all three first, so that only the variable under test can decide. Otherwise
        // LC_ALL from the first turn would still win when LC_COLLATE and LANG have theirs.
        UseEnvironment(nullptr, nullptr, nullptr);
        setenv(variable, "C.UTF-8", 1);
        // Needed again, since UseEnvironment resolved the locale before this variable was set.
        osdep::SetCollationLocale(nullptr);
        EXPECT_EQ(CompareNoCaseBothForms(u"abc", u"ABC"), 0);
        // By plain code units B (0x42) would come before a (0x61), so this answer tells the root
        // order from a POSIX one.
        EXPECT_EQ(CompareNoCaseBothForms(u"a", u"B"), -1);
    }
}

TEST_F(EnvironmentLocaleTest, CollatorFollowsTheEnvironmentLocale) {
    UseEnvironment(nullptr, nullptr, "sv_SE.UTF-8");
    EXPECT_EQ(CompareNoCaseBothForms(u"z", u"\u00E4"), -1);
    UseEnvironment(nullptr, nullptr, "de_DE.UTF-8");
    // The same pair as above with the opposite answer, so a collator kept from the Swedish locale
    // would be noticed.
    EXPECT_EQ(CompareNoCaseBothForms(u"z", u"\u00E4"), 1);
}

// A name passed in is treated like a variable's value: the encoding is cut off and C becomes root.
// Null is different, as it reads the environment.
TEST_F(CollationTest, PinnedNamesFollowTheSameRules) {
    osdep::SetCollationLocale("sv_SE.UTF-8");
    EXPECT_STREQ(osdep::CollationLocale(), "sv_SE");
    osdep::SetCollationLocale("C");
    EXPECT_STREQ(osdep::CollationLocale(), "root");
    osdep::SetCollationLocale("");
    EXPECT_STREQ(osdep::CollationLocale(), "root");
}

} // namespace
