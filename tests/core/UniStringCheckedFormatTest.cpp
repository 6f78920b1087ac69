/*
 * Compares FormatChecked, which takes its arguments as a list of typed SFormatArg values, with
 * UniString::Format, which takes C arguments. Where each conversion has a fitting argument the two
 * texts must be equal. Where one is missing or of the wrong kind, the conversion is printed as
 * written and formatting goes on with the next. Both cut long results at the same length.
 */
#include "core/CheckedFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::u16string Text(const UniString& text) { return std::u16string(text.GetText(), size_t(text.Length())); }

TEST(CheckedFormat, WellFormedFormatsGiveFormatsText)
{
    const UniString wide(u"w\u00e9de");
    // Each row: the checked text must equal UniString::Format's for the same
    // arguments passed as C arguments.
    EXPECT_EQ(Text(FormatChecked(u"%d points", {42})), Text(UniString::Format(u"%d points", 42)));
    EXPECT_EQ(Text(FormatChecked(u"%-6d|%+d|% d|%05d", {7, 7, 7, -7})),
              Text(UniString::Format(u"%-6d|%+d|% d|%05d", 7, 7, 7, -7)));
    // The -1 under %u prints as 4294967295, its unsigned 32-bit value.
    EXPECT_EQ(Text(FormatChecked(u"%x %X %o %u %#x", {255, 255, 8, -1, 255})),
              Text(UniString::Format(u"%x %X %o %u %#x", 255, 255, 8, -1, 255)));
    // The length modifiers narrow the value: 70000 under %hd is 70000 - 65536 = 4464, and 300
    // under %hhd is 300 - 256 = 44.
    EXPECT_EQ(Text(FormatChecked(u"%lld %hd %hhd %zu", {int64_t(1) << 40, 70000, 300, int64_t(5)})),
              Text(UniString::Format(u"%lld %hd %hhd %zu", (long long)(int64_t(1) << 40), 70000, 300, size_t(5))));
    // A float widens to double when passed as a C argument; the cast on the Format side spells
    // that out.
    EXPECT_EQ(Text(FormatChecked(u"%.2f %e %g %8.3f", {3.14159, 1.5, 0.25f, -2.0})),
              Text(UniString::Format(u"%.2f %e %g %8.3f", 3.14159, 1.5, double(0.25f), -2.0)));
    EXPECT_EQ(Text(FormatChecked(u"%s and %hs and %S", {wide, "narrow", "big S"})),
              Text(UniString::Format(u"%s and %hs and %S", wide.GetText(), "narrow", "big S")));
    EXPECT_EQ(Text(FormatChecked(u"[%-8s][%.2s][%8ls]", {u"ab", u"abcdef", u"xy"})),
              Text(UniString::Format(u"[%-8s][%.2s][%8ls]", u"ab", u"abcdef", u"xy")));
    EXPECT_EQ(Text(FormatChecked(u"%c%c 100%%", {int32_t(u'O'), int32_t(u'K')})),
              Text(UniString::Format(u"%c%c 100%%", int(u'O'), int(u'K'))));
    // Each star takes an argument of its own ahead of the value: 5 then 42, 4 then "ab", 1 then
    // 2.25, and 7 and 2 before 1.0.
    EXPECT_EQ(Text(FormatChecked(u"[%*d][%-*s][%.*f][%*.*f]", {5, 42, 4, u"ab", 1, 2.25, 7, 2, 1.0})),
              Text(UniString::Format(u"[%*d][%-*s][%.*f][%*.*f]", 5, 42, 4, u"ab", 1, 2.25, 7, 2, 1.0)));
    // A negative star width means left-justified, so this is "[ab   ]".
    EXPECT_EQ(Text(FormatChecked(u"[%*s]", {-5, u"ab"})), Text(UniString::Format(u"[%*s]", -5, u"ab")));
    EXPECT_EQ(Text(FormatChecked(u"%u %lu %lld %c", {uint16_t(7), size_t(8), 9LL, u'z'})),
              Text(UniString::Format(u"%u %lu %lld %c", 7u, 8ul, 9LL, int(u'z'))));
    EXPECT_EQ(Text(FormatChecked(u"no conversions", {})), u"no conversions");
    // A null format gives an empty text, whereas a null string argument prints as "(null)".
    EXPECT_EQ(Text(FormatChecked(static_cast<const char16_t*>(nullptr), {1})), u"");
    EXPECT_EQ(Text(FormatChecked(u"%s", {static_cast<const char16_t*>(nullptr)})), u"(null)");
}

TEST(CheckedFormat, ConversionsWithoutAFittingArgumentArePrintedAsTheyStand)
{
    struct Row
    {
        const char16_t* format;
        std::vector<SFormatArg> args;
        std::u16string expected;
    };
    // A failed conversion still uses up its stars' arguments and its value, which keeps later ones
    // aligned: in "%.*s|%d" the 2.0 is no integer precision, so 2.0 and "abc" are both consumed
    // and %d gets 9. "%%" takes no argument and becomes "%" even when the list is empty.
    const Row rows[] = {
        // A modded translation with more conversions than the caller passes.
        {u"%s unlocked (%d points)", {u"Sharpshooter"}, u"Sharpshooter unlocked (%d points)"},
        {u"Error: %s", {}, u"Error: %s"},
        {u"%d%%", {}, u"%d%"},
        // "%n" would write through an argument; it never does, and takes
        // none.
        {u"%n%s", {u"x"}, u"%nx"},
        {u"%d%n", {5}, u"5%n"},
        {u"%p", {5}, u"%p"},
        // Kinds that do not match: the argument is used up all the same.
        {u"%s then %d", {5, 6}, u"%s then 6"},
        {u"%d then %s", {u"a", u"b"}, u"%d then b"},
        {u"%f %d", {3, 4}, u"%f 4"},
        {u"%d", {1.5}, u"%d"},
        {u"%c", {u"c"}, u"%c"},
        {u"%*d", {u"w", 5}, u"%*d"},
        {u"%.*s|%d", {2.0, u"abc", 9}, u"%.*s|9"},
        {u"%*d", {5}, u"%*d"},
        // Unknown conversions and a lone "%" are copied, as Format does.
        {u"%y %d", {3}, u"%y 3"},
        {u"100%", {}, u"100%"},
        {u"%-", {}, u"%-"},
        {u"%ll", {1}, u"%ll"},
        // Surplus arguments are ignored.
        {u"%d", {1, 2, 3}, u"1"},
    };
    // The formats in the table are plain ASCII, so narrowing them unit by unit for the failure
    // message loses nothing.
    for (const Row& row : rows)
        EXPECT_EQ(Text(FormatChecked(row.format, std::span<const SFormatArg>(row.args))), row.expected)
            << std::string(row.format, row.format + std::char_traits<char16_t>::length(row.format));
}

TEST(CheckedFormat, LongResultsAreCutAsFormatCutsThem)
{
    const std::u16string long_(20000, u'x');
    // The 20000 units already exceed the limit, so the "!" after them is lost too.
    EXPECT_EQ(FormatChecked(u"%s!", {long_.c_str()}).Length(), 16383);
    EXPECT_EQ(Text(FormatChecked(u"%s!", {long_.c_str()})), Text(UniString::Format(u"%s!", long_.c_str())));
    // Text copied from the format itself is held to the same limit as text from an argument.
    const std::u16string plain(17000, u'y');
    EXPECT_EQ(FormatChecked(plain.c_str(), {}).Length(), 16383);
}

} // namespace
