#include "platform/win/Utf16Text.h"

#include <gtest/gtest.h>

using namespace win;

TEST(Utf16Text, RoundTripsAndRepairs)
{
    struct Case
    {
        const char* utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Utf16Text::FromUtf8(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(Utf16Text::ToUtf8(c.utf16), c.utf8);
    }
    // Broken input: a lone continuation byte, a cut sequence, an overlong
    // form and an encoded surrogate each become U+FFFD; the rest survives.
    EXPECT_EQ(Utf16Text::FromUtf8("a\x80" "b"), u"a\uFFFDb");
    EXPECT_EQ(Utf16Text::FromUtf8("a\xE2\x82"), u"a\uFFFD\uFFFD");
    EXPECT_EQ(Utf16Text::FromUtf8("\xC0\xAF"), u"\uFFFD");
    EXPECT_EQ(Utf16Text::FromUtf8("\xED\xA0\x80"), u"\uFFFD");
    std::u16string lone = u"x";
    lone += char16_t(0xD800);
    EXPECT_EQ(Utf16Text::ToUtf8(lone), "x\xEF\xBF\xBD");
}
