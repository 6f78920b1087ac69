/*
 * Tests UniString, whose equal texts share one interned body, and WideFormat, the formatter that
 * writes into a caller's buffer. Much of the UniString part compares GetBody pointers instead of
 * characters: two strings built by different routes, or on different threads, must end at the same
 * body. The other tests check results of editing, joining, splitting and formatting, with the
 * limits at which output is cut.
 */
#include "core/String.h"
#include "core/UniString.h"
#include "core/WideFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Copies by Length instead of stopping at a terminator, so a wrong length shows in the comparison
// as well.
std::u16string S(const UniString& s) { return std::u16string(s.GetText(), s.Length()); }
}  // namespace

TEST(UniString, SameTextOneBodyWhateverTheRoute)
{
    UniString text(u"abc");
    UniString routes[] = {
        UniString(CUniStringBuffer(u"abc")),
        UniString(u"ab") + UniString(u"c"),
        UniString(u"ab") + u'c',
        UniString(u"ab") + u"c",
        UniString("abc"),
        UniString(String("abc")),
        UniString(u"xabcx").Mid(1, 3),
        UniString::Format(u"%s%hs", u"a", "bc"),
    };
    // Pointer equality is the point here: equal characters in a second body would fail.
    for (const UniString& r : routes)
        EXPECT_EQ(r.GetBody(), text.GetBody());
    EXPECT_STREQ(text.GetBody()->GetClassName(), "CUnicodeStringContainer");
    EXPECT_STREQ(text.GetBody()->GetText(), "<unicode>");
    EXPECT_NE(UniString(u"abc"), UniString(u"ABC"));
}

TEST(UniString, NarrowTextOfAnyLengthWidensToTheSameBody)
{
    // Short texts widen on the stack, long ones on the heap: the boundary
    // lies at 256 characters.
    for (size_t length : {size_t(1), size_t(255), size_t(256), size_t(257), size_t(1000)})
    {
        std::string narrow(length, 'n');
        // 0xE9 has its high bit set and must widen to U+00E9; sign extension of a char would give
        // U+FFE9. As the last unit it also shows a text cut one short.
        narrow.back() = char(0xE9);
        std::u16string wide(length, u'n');
        wide.back() = u'\u00E9';
        const UniString fromNarrow(narrow.c_str());
        EXPECT_EQ(fromNarrow.GetBody(), UniString(wide.c_str()).GetBody()) << length;
        EXPECT_EQ(UniString(String(narrow.c_str())).GetBody(), fromNarrow.GetBody()) << length;
        EXPECT_EQ(S(fromNarrow), wide) << length;
    }
}

TEST(UniString, EmptyRoutesAndIdentityResults)
{
    const UniString::CStringContainer* empty = UniString::Empty().GetBody();
    EXPECT_EQ(UniString().GetBody(), empty);
    EXPECT_EQ(UniString(static_cast<const char16_t*>(nullptr)).GetBody(), empty);
    EXPECT_EQ(UniString(u"").GetBody(), empty);
    EXPECT_EQ(UniString(static_cast<const char*>(nullptr)).GetBody(), empty);
    // A zero character counts as no text, not as a string of length one.
    EXPECT_EQ(UniString(char16_t(0)).GetBody(), empty);
    EXPECT_EQ(UniString(CUniStringBuffer()).GetBody(), empty);
    UniString abc(u"abc");
    // Adding nothing must hand back the same body, not an equal copy.
    EXPECT_EQ((abc + UniString()).GetBody(), abc.GetBody());
    EXPECT_EQ((abc + static_cast<const char16_t*>(nullptr)).GetBody(), abc.GetBody());
}

TEST(UniString, Operations)
{
    UniString hello(u"hello");
    EXPECT_EQ(S(hello.Mid(1, 3)), u"ell");
    // A negative start is moved to 0 and the count stays 3, giving "hel" and not just "h". A
    // negative count gives an empty text.
    EXPECT_EQ(S(hello.Mid(-2, 3)), u"hel");
    EXPECT_EQ(S(hello.Mid(2, -2)), u"");
    // The last argument is where the search begins: from index 1 the match is the second and third
    // "a", so the first stays and the result is "ab". From 0 it would be "ba".
    EXPECT_EQ(S(UniString(u"aaa").Replace(UniString(u"aa"), UniString(u"b"), 1)), u"ab");
    EXPECT_EQ(S(UniString(u"  a b \t").Trim()), u"a b");
    EXPECT_EQ(S(UniString(u"   ").Trim()), u"");
    UniString left, right;
    EXPECT_TRUE(UniString(u"k=v").SplitFirst(UniString(u"="), left, right));
    EXPECT_EQ(S(left), u"k");
    EXPECT_EQ(S(right), u"v");
    UniString text(u"a.b");
    // Changes the string in place and returns whether anything was replaced.
    EXPECT_TRUE(text.ReplaceAll(UniString(u"."), UniString(u"::")));
    EXPECT_EQ(S(text), u"a::b");
}

TEST(UniString, JoinAndSplit)
{
    TDynArray<UniString> parts;
    EXPECT_EQ(UniString::Join(parts, UniString(u", ")), UniString());
    parts.PushBack(UniString(u"a"));
    // A single part comes back as its own body, with no separator added.
    EXPECT_EQ(UniString::Join(parts, UniString(u", ")).GetBody(), parts[0].GetBody());
    parts.PushBack(UniString(u"b"));
    parts.PushBack(UniString(u"c"));
    EXPECT_EQ(S(UniString::Join(parts, UniString(u", "))), u"a, b, c");

    TDynArray<UniString> lines;
    // Three separators make four parts: the empty one between the two adjacent breaks and the one
    // after the final break are both kept.
    EXPECT_EQ(UniString(u"one\n\ntwo\n").Split(UniString(u"\n"), lines), 4);
    ASSERT_EQ(lines.Count(), 4u);
    EXPECT_EQ(S(lines[0]), u"one");
    EXPECT_TRUE(lines[1].IsEmpty());
    EXPECT_EQ(S(lines[2]), u"two");
    EXPECT_TRUE(lines[3].IsEmpty());
}

TEST(UniString, FormatCutsAt16383Units)
{
    std::u16string big(20000, u'w');
    UniString s = UniString::Format(u"%s!", big.c_str());
    EXPECT_EQ(s.Length(), 16383);
    // Index 16382 is the last unit kept; it is still a "w", so the "!" was cut.
    EXPECT_EQ(s.GetText()[16382], u'w');
}

TEST(UniString, ManyThreadsInternOneBodyPerText)
{
    constexpr int kThreads = 8;
    std::vector<std::vector<UniString>> held(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &held] {
            // These strings die as soon as they are made, so the threads keep creating and
            // releasing bodies for the same 100 texts at once, and a lookup can meet a body that
            // is just being released.
            for (int round = 0; round < 20; ++round)
                for (int i = 0; i < 100; ++i)
                    UniString transient = UniString::Format(u"gone-%d", i);
            // These are kept until the comparison, since the addresses of bodies already released
            // would prove nothing. Each thread fills only its own inner vector, and the outer one
            // was sized beforehand, so no lock is needed.
            for (int i = 0; i < 300; ++i)
                held[t].push_back(UniString::Format(u"wide-%d", i));
        });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 300; ++i)
        for (int t = 1; t < kThreads; ++t)
            ASSERT_EQ(held[t][i].GetBody(), held[0][i].GetBody());
}

TEST(WideFormat, Conversions)
{
    struct Case
    {
        std::u16string result;
        const char16_t* expected;
    };
    // The 256-unit buffer includes the terminator, so a case added to the table must stay below
    // that to be compared whole.
    auto f = [](const char16_t* format, auto... args) {
        char16_t text[256];
        WideFormat(text, 256, format, args...);
        return std::u16string(text);
    };
    // Some results are less than obvious: 70000 under %hd wraps to 4464 and 300 under %hhu to 44.
    // 2.25 and 1.25 are exact halves in binary and round to the even digit, 2.2 and 1.2. The
    // unknown %q is copied as it stands, and %p prints 16 upper-case hex digits with no prefix.
    const Case cases[] = {
        {f(u"%d|%5d|%-5d|%05d", 42, 42, 42, -42), u"42|   42|42   |-0042"},
        {f(u"%u %x %X %o", 4000000000u, 255u, 255u, 8u), u"4000000000 ff FF 10"},
        {f(u"%lld %I64d %llu", -5000000000LL, 5000000000LL, 18446744073709551615ULL),
         u"-5000000000 5000000000 18446744073709551615"},
        {f(u"%zu %Iu", size_t(7), size_t(8)), u"7 8"},
        {f(u"%hd %hhu", 70000, 300), u"4464 44"},
        {f(u"%.2f %g %e %5.1f", 3.14159, 0.5, 1000.0, 2.25), u"3.14 0.5 1.000000e+03   2.2"},
        {f(u"%*d|%.*f", 4, 7, 1, 1.25), u"   7|1.2"},
        {f(u"[%s] [%5s] [%-5s] [%.2s]", u"wide", u"ab", u"ab", u"xyz"), u"[wide] [   ab] [ab   ] [xy]"},
        {f(u"[%hs] [%S] [%ls]", "narrow\xe9", "N", u"L"), u"[narrow\u00e9] [N] [L]"},
        {f(u"%c%c%hc", int(u'\u4e2d'), int(u'x'), int('y')), u"\u4e2dxy"},
        {f(u"100%% %q", 1), u"100% %q"},
        {f(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
        {f(u"%p", reinterpret_cast<void*>(uintptr_t(0xABCDEF))), u"0000000000ABCDEF"},
        {f(u"%+d % d %#x", 5, 5, 255u), u"+5  5 0xff"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected);
}

TEST(WideFormat, NeverWritesPastTheBuffer)
{
    char16_t text[8];
    for (char16_t& c : text)
        c = u'#';
    // Capacity 6 leaves room for five units and the terminator at index 5. The return value is the
    // number of units written, not the length the full text would have had, and index 6 keeps its
    // "#".
    int32_t n = WideFormat(text, 6, u"%s-%d", u"abcdef", 12345);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(std::u16string(text), u"abcde");
    EXPECT_EQ(text[6], u'#');
    char16_t none[1] = {u'#'};
    // With capacity 0 not even a terminator may be written; with capacity 1 the terminator is all
    // that fits.
    EXPECT_EQ(WideFormat(none, 0, u"abc"), 0);
    EXPECT_EQ(none[0], u'#');
    char16_t one[1];
    EXPECT_EQ(WideFormat(one, 1, u"%d", 5), 0);
    EXPECT_EQ(one[0], 0);
}

TEST(WideFormat, StarWidthsOfAnyIntPrintAtMostTheCap)
{
    // A negative width is a left-justified one; past 400 units the field
    // prints 400 wide, whichever int comes, the most negative included.
    char16_t text[1024];
    const struct
    {
        int width;
        // The index at which the digit must stand: 1, right after the bracket, when
        // left-justified, and 400, the end of a capped field, when right-justified.
        int seven;
    } cases[] = {{INT_MIN, 1}, {-401, 1}, {INT_MAX, 400}, {-3, 1}};
    for (const auto& c : cases)
    {
        const int32_t n = WideFormat(text, 1024, u"[%*d]", c.width, 7);
        // A capped field is 400 units plus two brackets, 402; width -3 gives "[7  ]", which is 5.
        EXPECT_EQ(n, c.width == -3 ? 5 : 402) << c.width;
        EXPECT_EQ(text[c.seven], u'7') << c.width;
    }
}
