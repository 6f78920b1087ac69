/*
 * Pins the behaviour of the narrow and wide string buffers and of the raw-pointer text helpers,
 * mostly through tables of cases run in one loop. Two sizes matter throughout: GetLength counts
 * the terminator, GetCharCount does not. The last two tests deal with who owns the block: a buffer
 * left behind by a move, and one that borrows its holder's memory.
 */
#include "core/StringBuffer.h"
#include "core/TextPrimitives.h"
#include "core/UniStringBuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::u16string U(const CUniStringBuffer& b) { return std::u16string(b.GetText(), b.GetCharCount()); }
}  // namespace

TEST(StringBuffer, EmptyBufferHoldsOnlyTheTerminator)
{
    CStringBuffer empty;
    EXPECT_EQ(empty.GetLength(), 1u);
    EXPECT_EQ(empty.GetCapacity(), 2u);
    EXPECT_STREQ(empty.GetText(), "");
    CUniStringBuffer wide;
    EXPECT_EQ(wide.GetLength(), 1u);
    EXPECT_EQ(wide.GetCapacity(), 2u);
}

TEST(StringBuffer, GrowthRules)
{
    CStringBuffer b;
    uint32_t capacities[10];
    for (int i = 0; i < 10; ++i)
    {
        b.AppendChar(char('a' + i));
        capacities[i] = b.GetCapacity();
    }
    EXPECT_STREQ(b.GetText(), "abcdefghij");
    EXPECT_EQ(b.GetLength(), 11u);
    // A full block grows to (old capacity + added characters) * 2. The second letter needs 3
    // places of 2 and gives (2 + 1) * 2 = 6; the sixth needs 7 of 6 and gives (6 + 1) * 2 = 14.
    uint32_t expected[10] = {2, 6, 6, 6, 6, 14, 14, 14, 14, 14};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(capacities[i], expected[i]) << i;

    CStringBuffer a("xy");
    EXPECT_EQ(a.GetCapacity(), 3u);
    a.Append("1234");
    EXPECT_EQ(a.GetCapacity(), 14u);  // (3 + 4) * 2
    EXPECT_STREQ(a.GetText(), "xy1234");

    a.Assign("q");
    EXPECT_EQ(a.GetCapacity(), 14u);  // shrinking keeps the block
    EXPECT_STREQ(a.GetText(), "q");
    // An explicit reserve is taken as given, without the doubling that appending applies.
    a.Reserve(40);
    EXPECT_EQ(a.GetCapacity(), 40u);
    EXPECT_STREQ(a.GetText(), "q");
}

TEST(StringBuffer, ConcatenationAndCase)
{
    CStringBuffer a("ab");
    CStringBuffer c = a + "cd";
    EXPECT_STREQ(c.GetText(), "abcd");
    EXPECT_EQ(c.GetCapacity(), c.GetLength());
    EXPECT_STREQ((a + CStringBuffer("X") + 'z').GetText(), "abXz");
    // Bytes from 0x80 up must come through both case mappings unchanged; 0x80 and 0xe9 stand for
    // that range.
    CStringBuffer mixed("aZ9\x80\xe9q");
    EXPECT_STREQ(mixed.ToUpper().GetText(), "AZ9\x80\xe9Q");
    EXPECT_STREQ(mixed.ToLower().GetText(), "az9\x80\xe9q");
    EXPECT_EQ(U(CUniStringBuffer(u"hELLO wORLD").Capitalize()), u"Hello world");
    EXPECT_EQ(U(CUniStringBuffer(u"").Capitalize()), u"");
}

TEST(StringBuffer, Searches)
{
    // In "banana" a sits at 1, 3 and 5, n at 2 and 4. A reverse search takes the last match
    // starting at or before the index; -1 or an index past the end means the end, while -2 and -3
    // find nothing. A forward search treats -5 as 0, and from the terminator at 6 it finds
    // nothing.
    CStringBuffer banana("banana");
    struct Case
    {
        const char* what;
        int32_t result;
        int32_t expected;
    } cases[] = {
        {"FindReverse a -1", banana.FindReverse("a", 1, -1), 5},
        {"FindReverse a 4", banana.FindReverse("a", 1, 4), 3},
        {"FindReverse an 100", banana.FindReverse("an", 2, 100), 3},
        {"FindReverse a -2", banana.FindReverse("a", 1, -2), -1},
        {"Find an 2", banana.Find("an", 2, 2), 3},
        {"Find an -5", banana.Find("an", 2, -5), 1},
        {"Find na 5", banana.Find("na", 2, 5), -1},
        {"Find x", banana.Find("x", 1, 0), -1},
        {"Find empty 2", banana.Find("", 0, 2), 2},
        {"Find past end", banana.Find("a", 1, 6), -1},
        {"FindChar n", banana.FindChar('n'), 2},
        {"FindChar n 3", banana.FindChar('n', 3), 4},
        {"FindChar at terminator", banana.FindChar('a', 6), -1},
        {"FindCharReverse b", banana.FindCharReverse('b'), 0},
        {"FindCharReverse n 3", banana.FindCharReverse('n', 3), 2},
        {"FindCharReverse n 99", banana.FindCharReverse('n', 99), 4},
        {"FindCharReverse -3", banana.FindCharReverse('a', -3), -1},
        {"wide Find", CUniStringBuffer(u"banana").Find(u"na", 2, 3), 4},
        {"wide FindChar", CUniStringBuffer(u"banana").FindChar(u'b', 1), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST(StringBuffer, Replace)
{
    // The search goes left to right through the source text and never rereads what it inserted:
    // "aa" with "a" to "ab" gives "abab". Matches do not overlap, so "aaa" with "aa" to "b" gives
    // "ba". Characters before start are copied unchanged, and an empty search text matches
    // nothing.
    struct Case
    {
        const char* text;
        const char* find;
        const char* with;
        int32_t start;
        const char* expected;
    } cases[] = {
        {"aaaa", "aa", "b", 0, "bb"},
        {"aa", "a", "ab", 0, "abab"},
        {"aaa", "aa", "b", 0, "ba"},
        {"aaa", "aa", "b", 1, "ab"},
        {"abc", "x", "y", 0, "abc"},
        {"a.b.c", ".", "", 0, "abc"},
        {"abc", "", "y", 0, "abc"},
        {"xax", "x", "long", 0, "longalong"},
    };
    for (const Case& c : cases)
    {
        CStringBuffer out = CStringBuffer(c.text).Replace(c.find, c.with, c.start);
        EXPECT_STREQ(out.GetText(), c.expected) << c.text << " " << c.find << " " << c.with;
        EXPECT_EQ(out.GetLength(), out.GetCapacity());
    }
    CStringBuffer text("a\r\nb\r\n");
    // ReplaceAll changes the buffer itself and reports whether it replaced anything, hence false
    // on the second call.
    EXPECT_TRUE(text.ReplaceAll("\r", ""));
    EXPECT_STREQ(text.GetText(), "a\nb\n");
    EXPECT_FALSE(text.ReplaceAll("\r", ""));
}

TEST(StringBuffer, NumbersToText)
{
    // The flag of FromFloat strips trailing zeros: 3.000 becomes "3", losing the point as well,
    // while the zeros of 100 stand before the point and stay. With no decimals -0.25 rounds to
    // zero but keeps its sign. The 1e30f row shows the exact value of the nearest float, all 31
    // digits, even when 500 decimals are asked for.
    struct Case
    {
        CStringBuffer result;
        const char* expected;
    } cases[] = {
        {CStringBuffer::FromFloat(2.5f, 3, true), "2.5"},
        {CStringBuffer::FromFloat(2.5f, 3, false), "2.500"},
        {CStringBuffer::FromFloat(3.0f, 3, true), "3"},
        {CStringBuffer::FromFloat(2.5f, -1, false), "2.5"},
        {CStringBuffer::FromFloat(100.0f, 2, true), "100"},
        {CStringBuffer::FromFloat(-0.25f, 0, false), "-0"},
        {CStringBuffer::FromFloat(1e30f, 500, true), "1000000015047466219876688855040"},
        {CStringBuffer::FromInt(-42), "-42"},
        {CStringBuffer::FromInt(INT32_MIN), "-2147483648"},
        {CStringBuffer::FromUInt(4294967295u), "4294967295"},
        {CStringBuffer::FromChar('x'), "x"},
        {CStringBuffer::FromChar(0), ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.result.GetText(), c.expected);
    EXPECT_EQ(U(CUniStringBuffer::FromFloat(1.5f, 2, false)), u"1.50");
    EXPECT_EQ(U(CUniStringBuffer::FromInt(-7)), u"-7");
    EXPECT_EQ(U(CUniStringBuffer::FromUInt(7)), u"7");
}

TEST(StringBuffer, WideClassifications)
{
    // IsInteger allows one leading minus, IsDigits none, and IsNumber adds at most one point. A
    // sign or point needs no digit with it: "-" passes as an integer and "-." as a number, so a
    // true result does not prove that there is a value to read.
    struct Case
    {
        const char16_t* text;
        bool integer, digits, number;
    } cases[] = {
        {u"", false, false, false},      {u"123", true, true, true},     {u"-12", true, false, true},
        {u"-", true, false, true},       {u"-12.5", false, false, true}, {u"1.2.3", false, false, false},
        {u".", false, false, true},      {u"-.", false, false, true},    {u"12a", false, false, false},
        {u"--1", false, false, false},
    };
    for (const Case& c : cases)
    {
        CUniStringBuffer b(c.text);
        EXPECT_EQ(b.IsInteger(), c.integer) << std::string(c.text, c.text + b.GetCharCount());
        EXPECT_EQ(b.IsDigits(), c.digits);
        EXPECT_EQ(b.IsNumber(), c.number);
    }
}

TEST(StringBuffer, SplitMidTrim)
{
    struct SplitCase
    {
        const char* text;
        const char* separator;
        std::vector<std::string> pieces;
    } splits[] = {
        {"a=b", "=", {"a", "b"}},
        {"abc", "=", {"abc"}},
        {"", "=", {""}},
        {"a;;b;", ";", {"a", "", "b", ""}},
        {"x<>y<>", "<>", {"x", "y", ""}},
        {"abc", "", {"abc"}},
    };
    for (const SplitCase& c : splits)
    {
        // Split appends, so the entry put in first must survive and the pieces start at index 1.
        // The result counts the added pieces, one more than the separators found: "a;;b;" has
        // three and gives four.
        TDynArray<CStringBuffer> pieces;
        pieces.PushBack(CStringBuffer("kept"));
        int32_t n = CStringBuffer(c.text).Split(c.separator, pieces);
        ASSERT_EQ(n, int32_t(c.pieces.size())) << c.text;
        ASSERT_EQ(pieces.Count(), c.pieces.size() + 1);
        for (size_t i = 0; i < c.pieces.size(); ++i)
            EXPECT_EQ(pieces[uint32_t(i + 1)].GetText(), c.pieces[i]) << c.text << " piece " << i;
    }

    CStringBuffer left("untouched"), right("untouched");
    EXPECT_TRUE(CStringBuffer("key = value").SplitFirst("=", left, right));
    EXPECT_STREQ(left.GetText(), "key ");
    EXPECT_STREQ(right.GetText(), " value");
    // Without a separator both outputs must keep their old values, so a caller may preset them.
    CStringBuffer l2("L"), r2("R");
    EXPECT_FALSE(CStringBuffer("novalue").SplitFirst("=", l2, r2));
    EXPECT_STREQ(l2.GetText(), "L");
    EXPECT_STREQ(r2.GetText(), "R");

    // A count of -1 means up to the end, and -2 gives nothing. A negative start goes by the sum:
    // -3 + 2 = -1 stays before the text and gives "", while -3 + 4 = 1 reaches it and takes the
    // full four characters from index 0.
    struct MidCase
    {
        int32_t start, count;
        const char* expected;
    } mids[] = {
        {1, -1, "ello"}, {4, 10, "o"}, {5, -1, ""}, {-3, 2, ""}, {-3, 4, "hell"},
        {1, 3, "ell"},   {0, -2, ""},  {2, 0, ""},  {-1, -1, "hello"},
    };
    CStringBuffer hello("hello");
    for (const MidCase& c : mids)
        EXPECT_STREQ(hello.Mid(c.start, c.count).GetText(), c.expected) << c.start << "," << c.count;

    EXPECT_STREQ(CStringBuffer(" \t\r\n inner text \n\t ").Trim().GetText(), "inner text");
    EXPECT_STREQ(CStringBuffer("   ").Trim().GetText(), "");
    // 0x80 and 0xff are negative as signed char, yet must not pass for whitespace by comparing
    // below the space.
    EXPECT_STREQ(CStringBuffer("\x80 a \xff").Trim().GetText(), "\x80 a \xff");
}

TEST(StringBuffer, InternOrderIsLengthThenSignedBytes)
{
    // Length decides first, so "zz" comes before "aaa". At equal length the bytes compare as
    // signed: 0x80 is -128 and sorts below 'a', which is 97.
    EXPECT_LT(CStringBuffer::Compare(CStringBuffer("zz"), CStringBuffer("aaa")), 0);
    EXPECT_LT(CStringBuffer::Compare(CStringBuffer("\x80"), CStringBuffer("a")), 0);
    EXPECT_EQ(CStringBuffer::Compare(CStringBuffer("abc"), CStringBuffer("abc")), 0);
    EXPECT_GT(CUniStringBuffer::Compare(CUniStringBuffer(u"\u0100"), CUniStringBuffer(u"a")), 0);
}

TEST(TextPrimitives, CompareCopyAppend)
{
    EXPECT_EQ(StringCompare("abc", "abc", true), 0);
    // The third argument turns case sensitivity on: 'a' is 97 and 'A' 65, hence 1. Below, narrow
    // bytes compare as signed, so 0x80 comes before a, while the wide 0xe9 comes after z.
    EXPECT_EQ(StringCompare("abc", "ABC", true), 1);
    EXPECT_EQ(StringCompare("abc", "ABC", false), 0);
    EXPECT_EQ(StringCompare("ab", "abc", true), -1);
    EXPECT_EQ(StringCompare("\x80", "a", true), -1);
    EXPECT_EQ(WideStringCompare(u"\u00e9", u"z", true), 1);
    EXPECT_EQ(WideStringCompare(u"Hello", u"hello", false), 0);

    char small[4];
    EXPECT_STREQ(StringCopySafe(small, 4, "abcdef"), "abc");
    EXPECT_STREQ(StringCopySafe(small, 4, "ab"), "ab");
    char untouched[2] = {'x', 'y'};
    // With size 0 there is no room even for a terminator, so nothing may be written.
    StringCopySafe(untouched, 0, "abc");
    EXPECT_EQ(untouched[0], 'x');

    char text[8] = "abc";
    EXPECT_STREQ(StringAppendSafe(text, 8, "defghij"), "abcdefg");
    // The size also bounds the search for the old end. As none is found, the last place becomes
    // the terminator and the appended text is dropped.
    char full[4] = {'a', 'b', 'c', 'd'};  // no terminator inside the size
    EXPECT_STREQ(StringAppendSafe(full, 4, "x"), "abc");
}

TEST(TextPrimitives, FormatByteSize)
{
    // Each power of the unit moves on one letter: 1500000 / 1000 / 1000 = 1.5 gives "1.50M".
    // Values below the unit are printed without decimals, and the sign does not affect the choice
    // of letter.
    struct Case
    {
        int64_t value;
        float unit;
        const char16_t* expected;
    } cases[] = {
        {999, 1000, u"999"},          {1500000, 1000, u"1.50M"},     {-2500, 1000, u"-2.50K"},
        {12345, 1000, u"12.35K"},     {0, 1000, u"0"},               {2048, 1024, u"2.00K"},
        {3000000000LL, 1000, u"3.00G"}, {5000000000000LL, 1000, u"5.00T"},
    };
    for (const Case& c : cases)
    {
        char16_t text[32];
        EXPECT_EQ(std::u16string(FormatByteSizeW(c.value, text, 32, c.unit)), c.expected) << c.value;
    }
    char16_t tiny[4];
    // Size 4 holds three characters and the terminator, so "1.50M" is cut and loses its letter.
    EXPECT_EQ(std::u16string(FormatByteSizeW(1500000, tiny, 4, 1000)), u"1.5");
}

TEST(StringBuffer, MovedFromBufferActsAsTheEmptyText)
{
    CStringBuffer a("abc");
    CStringBuffer b(std::move(a));
    EXPECT_STREQ(b.GetText(), "abc");
    EXPECT_STREQ(a.GetText(), "");
    EXPECT_EQ(a.GetCharCount(), 0);
    // A moved-from buffer must also work as a source for copies and assignments, take appends, and
    // serve as an operand.
    CStringBuffer copy(a);
    EXPECT_STREQ(copy.GetText(), "");
    CStringBuffer assigned("long text here");
    assigned = a;
    EXPECT_STREQ(assigned.GetText(), "");
    a.Append("xy");
    a.AppendChar('z');
    EXPECT_STREQ(a.GetText(), "xyz");
    CUniStringBuffer w(u"w");
    CUniStringBuffer moved(std::move(w));
    EXPECT_EQ((w + u"q").GetCharCount(), 1);
}

TEST(StringBuffer, BorrowedTextIsCopiedBeforeAnyChangeAndNeverFreed)
{
    struct Case
    {
        const char* what;
        void (*change)(CStringBuffer&);
        const char* expected;
    };
    const Case cases[] = {
        {"read only", [](CStringBuffer&) {}, "held"},
        {"AppendChar", [](CStringBuffer& b) { b.AppendChar('!'); }, "held!"},
        {"Append", [](CStringBuffer& b) { b.Append("ing"); }, "helding"},
        {"Reserve below the length", [](CStringBuffer& b) { b.Reserve(2); }, "held"},
        {"Assign shorter", [](CStringBuffer& b) { b.Assign("h"); }, "h"},
        {"Assign longer", [](CStringBuffer& b) { b.Assign("a longer text"); }, "a longer text"},
        {"copy assigned", [](CStringBuffer& b) { b = CStringBuffer("xy"); }, "xy"},
        {"copy changed", [](CStringBuffer& b) { CStringBuffer copy(b); copy.AppendChar('x'); }, "held"},
        {"moved away and changed",
         [](CStringBuffer& b) {
             // Borrowing has to survive the move: the append in taken must leave held alone, and b
             // then reads as empty.
             CStringBuffer taken(std::move(b));
             taken.Append("!!");
             EXPECT_STREQ(taken.GetText(), "held!!");
         },
         ""},
    };
    for (const Case& c : cases)
    {
        // The holder's block is on the stack: a buffer freeing it would
        // bring the test down.
        char held[] = "held";
        {
            CStringBuffer b(CStringBuffer::Borrowed{}, held, 4);
            EXPECT_EQ(b.GetText(), held) << c.what;
            // Capacity 0 despite four characters means none of the block counts as the buffer's
            // own, so a change that needs room has to go to a new block.
            EXPECT_EQ(b.GetCapacity(), 0u) << c.what;
            c.change(b);
            EXPECT_STREQ(b.GetText(), c.expected) << c.what;
        }
        // Checked after b is destroyed, so a write during destruction would show as well as one
        // made by the change.
        EXPECT_STREQ(held, "held") << c.what;
    }
    char16_t wide[] = u"ab";
    CUniStringBuffer w(CUniStringBuffer::Borrowed{}, wide, 2);
    w.Append(u"cd");
    EXPECT_EQ(U(w), u"abcd");
    EXPECT_EQ(std::u16string(wide), u"ab");
}
