#include "foundation/StringBase.h"

#include "foundation/Exception.h"
#include "foundation/NarrowString.h"

#include <gtest/gtest.h>

namespace {

using ko::xel::NarrowString;
using ko::xel::StringBase;

TEST(StringBase, DefaultOwnsATerminatedEmptyBuffer) {
    const StringBase s;
    EXPECT_EQ(s.Size(), 0u);
    EXPECT_EQ(s.Capacity(), 0u);
    EXPECT_TRUE(s.IsEmpty());
    ASSERT_NE(s.CStr(), nullptr);
    EXPECT_EQ(s.CStr()[0], u'\0');
}

TEST(StringBase, AppendGrowsToTwiceWhatIsNeeded) {
    StringBase s(u"abc");
    EXPECT_EQ(s.Capacity(), 3u);
    s.Append(u'd');
    EXPECT_EQ(s.Capacity(), 8u);
    const char16_t* buffer = s.CStr();
    s.Append(u'e');
    EXPECT_EQ(s.CStr(), buffer);
    EXPECT_EQ(s, u"abcde");
}

TEST(NarrowString, CopiesBytesUnchanged) {
    const NarrowString s("a\xE9z");
    EXPECT_EQ(s.Size(), 3u);
    EXPECT_STREQ(s.CStr(), "a\xE9z");
}

} // namespace
