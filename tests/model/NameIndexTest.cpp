#include "model/ToNameIndexOv.h"

#include "foundation/osdep/TaskAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>

namespace {

using ko::xel::StringBase;

// Names live beside the index, as an entity's attribute names do.
class AttrNameIndexTest : public ::testing::Test {
protected:
    const StringBase& Enter(const char16_t* name, std::int32_t number) {
        names_.emplace_back(name);
        index_.Insert(names_.back(), number);
        return names_.back();
    }

    std::deque<StringBase> names_;
    AttrNameIndex index_;
};

TEST_F(AttrNameIndexTest, LookupFollowsTheCaseFlag) {
    Enter(u"Name", 1);
    Enter(u"name", 2);
    Enter(u"Other", 3);
    struct Case {
        const char16_t* name;
        bool caseSensitive;
        std::int32_t number;
    };
    const Case cases[] = {
        {u"Name", true, 1},  {u"name", true, 2},   {u"NAME", true, 0}, {u"NAME", false, 1},
        {u"name", false, 1}, {u"oTHER", false, 3}, {u"Nam", false, 0}, {u"Names", false, 0},
        {u"", false, 0},     {u"", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << StringBase(c.name).Size() << " " << c.caseSensitive);
        EXPECT_EQ(index_.Find(c.name, c.caseSensitive), c.number);
        EXPECT_EQ(index_.Contains(c.name, c.caseSensitive), c.number != 0);
    }
}

TEST_F(AttrNameIndexTest, AnExactNameAlreadyPresentKeepsItsEntry) {
    Enter(u"Name", 1);
    Enter(u"Name", 2);
    EXPECT_EQ(index_.Find(u"Name", true), 1);
    EXPECT_EQ(index_.Find(u"NAME", false), 1);
}

TEST_F(AttrNameIndexTest, EraseRemovesOnlyTheEntriesThatHoldTheNumber) {
    const StringBase& first = Enter(u"Name", 1);
    const StringBase& second = Enter(u"NAME", 2);
    index_.Erase(first, 5); // a number no entry of the name holds: nothing goes
    EXPECT_EQ(index_.Find(u"Name", true), 1);
    EXPECT_EQ(index_.Find(u"name", false), 1);

    index_.Erase(first, 1);
    EXPECT_EQ(index_.Find(u"Name", true), 0);
    EXPECT_EQ(index_.Find(u"name", false), 2); // the later one of the case-only pair
    EXPECT_EQ(index_.Find(u"NAME", true), 2);

    // Renumbering as the entity does it: out with the old number, in with the new.
    index_.Erase(second, 2);
    index_.Insert(second, 7);
    EXPECT_EQ(index_.Find(u"name", false), 7);
    index_.Clear();
    EXPECT_FALSE(index_.Contains(u"NAME", true));
    EXPECT_FALSE(index_.Contains(u"NAME", false));
}

TEST_F(AttrNameIndexTest, EqualNamesKeepTheirInsertionOrderAmongManyOthers) {
    // Enough names that the case-only pair sits deep inside the tree.
    for (std::int32_t i = 0; i < 500; ++i) {
        StringBase name(u"n");
        for (std::int32_t v = i; v > 0; v /= 10)
            name.Append(static_cast<char16_t>(u'0' + v % 10));
        names_.push_back(name);
        index_.Insert(names_.back(), i + 10);
    }
    Enter(u"pair", 1);
    Enter(u"PAIR", 2);
    Enter(u"Pair", 3);
    EXPECT_EQ(index_.Find(u"pAiR", false), 1);
    index_.Erase(names_[names_.size() - 3], 1);
    EXPECT_EQ(index_.Find(u"pAiR", false), 2);
    EXPECT_EQ(index_.Find(u"n", false), 10);
    EXPECT_EQ(index_.Find(u"N994", false), 509);
}

TEST_F(AttrNameIndexTest, LookupsNeedNoMemory) {
    Enter(u"A rather long attribute name that folds beyond any short buffer", 1);
    Enter(u"b", 2);
    const StringBase asked(u"A RATHER LONG ATTRIBUTE NAME THAT FOLDS BEYOND ANY SHORT BUFFER");
    const StringBase missing(u"c");
    ko::xel::osdep::ScopedAllocationFailure failure(1, UINT32_MAX);
    EXPECT_EQ(index_.Find(asked, false), 1);
    EXPECT_EQ(index_.Find(asked, true), 0);
    EXPECT_FALSE(index_.Contains(missing, false));
}

// A caller that hands in a temporary name (no owner keeps it) still finds it afterwards.
TEST(AttrNameIndex, KeepsItsOwnCopyOfATemporaryName) {
    AttrNameIndex index;
    index.Insert(StringBase(u"Name"), 1);
    index.Insert(u"other", 2);
    EXPECT_EQ(index.Find(u"NAME", false), 1);
    EXPECT_EQ(index.Find(u"Name", true), 1);
    EXPECT_EQ(index.Find(u"OTHER", false), 2);
    index.Erase(u"Name", 1);
    EXPECT_FALSE(index.Contains(u"name", false));
    EXPECT_TRUE(index.Contains(u"other", true));
    index.Clear();
    EXPECT_FALSE(index.Contains(u"other", false));
}

} // namespace

// The exact tree answers case-blind lookups of names alone in their case-blind group; a model of
// both trees (insertion order, the same erase rule) checks every spelling after each change, so a
// mark left standing after its group grew or shrank shows.
TEST(AttrNameIndex, CaseBlindAnswersMatchAModelThroughInsertsAndErases) {
    const StringBase spellings[] = {u"ab", u"AB", u"Ab", u"b", u"B", u"c"};
    constexpr std::int32_t kSpellings = 6;
    struct Entry {
        std::int32_t spelling;
        std::int32_t value;
    };
    std::deque<Entry> noCase; // insertion order
    std::int32_t exact[kSpellings] = {};
    const auto equal = [&](std::int32_t a, std::int32_t b) {
        return ko::xel::osdep::CompareNoCase(spellings[a].CStr(), spellings[b].CStr()) == 0;
    };
    AttrNameIndex index;
    // The exact entry of ab keeps 1 while the case-blind tree is left with ab's 2 alone.
    index.Insert(spellings[0], 1);
    index.Insert(spellings[0], 2);
    index.Erase(spellings[1], 1);
    EXPECT_EQ(index.Find(spellings[0], false), 2);
    index.Clear();
    std::mt19937 random(12345);
    const auto next = [&](std::uint32_t bound) {
        return static_cast<std::int32_t>(random() % bound);
    };
    for (std::int32_t step = 0; step < 2000; ++step) {
        const std::int32_t s = next(kSpellings);
        const std::int32_t value = 1 + next(4);
        if (next(2) == 0) {
            index.Insert(spellings[s], value);
            if (exact[s] == 0)
                exact[s] = value;
            noCase.push_back({s, value});
        } else {
            index.Erase(spellings[s], value);
            if (exact[s] == value)
                exact[s] = 0;
            for (auto at = noCase.begin(); at != noCase.end(); ++at)
                if (equal(at->spelling, s) && at->value == value) {
                    noCase.erase(at);
                    break;
                }
        }
        for (std::int32_t asked = 0; asked < kSpellings; ++asked) {
            std::int32_t expected = 0;
            for (const Entry& e : noCase)
                if (equal(e.spelling, asked)) {
                    expected = e.value;
                    break;
                }
            SCOPED_TRACE(testing::Message() << "step " << step << " spelling " << asked);
            ASSERT_EQ(index.Find(spellings[asked], false), expected);
            ASSERT_EQ(index.Find(spellings[asked], true), exact[asked]);
        }
    }
}
