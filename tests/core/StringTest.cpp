/*
 * Checks an interning string type: a String is a handle to a shared, counted body, and a table of
 * hash buckets leads equal texts to one body. Many checks therefore compare GetBody pointers
 * instead of characters, and others watch a bucket's size or a reference count to see bodies come
 * and go. The table serves the whole process, so tests that count entries measure against the size
 * they found at the start. Text operations and conversions follow, and the last test tears the
 * tables down.
 */
#include "core/String.h"
#include "core/UniString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

TEST(String, SameTextOneBodyWhateverTheRoute)
{
    String fromText("abc");
    String fromBuffer(CStringBuffer("abc"));
    String fromConcat = String("ab") + String("c");
    String fromChars = String("ab") + 'c';
    String fromRun("abcdef", 3);
    String fromMid = String("xabcx").Mid(1, 3);
    String fromWide(u"abc");
    String fromUni{UniString(u"abc")};
    String fromFormat = String::Format("%s%c", "ab", 'c');
    // fromText stays alive through the loop, so each route has to find its body and must not make
    // a second one.
    for (const String& s : {fromBuffer, fromConcat, fromChars, fromRun, fromMid, fromWide, fromUni, fromFormat})
    {
        EXPECT_EQ(s.GetBody(), fromText.GetBody());
        EXPECT_TRUE(s == fromText);
    }
    EXPECT_NE(String("abd"), fromText);
    EXPECT_STREQ(fromText.GetText(), "abc");
    EXPECT_EQ(fromText.Length(), 3);
    EXPECT_STREQ(fromText.GetBody()->GetClassName(), "CStringContainer");
    EXPECT_STREQ(fromText.GetBody()->GetText(), "abc");
}

TEST(String, EveryEmptyRouteGivesTheOneEmptyBody)
{
    const String::CStringContainer* empty = String::Empty().GetBody();
    EXPECT_EQ(String().GetBody(), empty);
    // Null pointers and a lone '\0' count as empty text, as does a Mid that starts past the end,
    // so a caller can test for emptiness by body.
    EXPECT_EQ(String(static_cast<const char*>(nullptr)).GetBody(), empty);
    EXPECT_EQ(String("").GetBody(), empty);
    EXPECT_EQ(String(CStringBuffer()).GetBody(), empty);
    EXPECT_EQ(String('\0').GetBody(), empty);
    EXPECT_EQ(String(static_cast<const char16_t*>(nullptr)).GetBody(), empty);
    EXPECT_EQ(String(u"").GetBody(), empty);
    EXPECT_EQ(String("x").Mid(3).GetBody(), empty);
    EXPECT_STREQ(String().GetText(), "");
    EXPECT_TRUE(String().IsEmpty());
}

TEST(String, LastReleaseRemovesTheTextFromTheTable)
{
    CStringBuffer text("a text no other test uses: 7f3a9c");
    uint32_t bucket = GetStringBucket(text);
    // Other texts may already share this bucket, hence the comparison with before and not with
    // zero.
    uint32_t before = GetStringBucketSize(bucket);
    {
        String s(text);
        String copy = s;
        EXPECT_EQ(GetStringBucketSize(bucket), before + 1);
        // s and copy make 2. The table's own entry is not counted; if it were, the count could not
        // reach zero when the last handle goes.
        EXPECT_EQ(s.GetBody()->GetRefCount(), 2);
    }
    EXPECT_EQ(GetStringBucketSize(bucket), before);
    String again(text);
    EXPECT_EQ(GetStringBucketSize(bucket), before + 1);
    EXPECT_STREQ(again.GetText(), text.GetText());
}

TEST(String, TheTableKeepsNoPointerIntoTheCallersText)
{
    char scratch[] = "interned from a scratch run: 5d1e";
    const String first(scratch, int32_t(sizeof(scratch) - 1));
    // Overwrites the caller's characters but keeps the terminator. An entry that pointed into
    // scratch would now read as a run of x, and the lookup below would miss it.
    std::fill(std::begin(scratch), std::end(scratch) - 1, 'x');
    const String again("interned from a scratch run: 5d1e");
    EXPECT_EQ(again.GetBody(), first.GetBody());
    EXPECT_STREQ(first.GetText(), "interned from a scratch run: 5d1e");
}

TEST(String, TextsSharingTheirHashedBytesLiveAndDieApart)
{
    // One bucket and one hash: only the characters after the first 128 bytes
    // (or the length) tell them apart.
    const std::string head(130, 'h');
    // The lengths are 131, 131, 132 and 130: the first two differ in their last character, the
    // others in length.
    const std::string texts[] = {head + "a", head + "b", head + "ab", head};
    const uint32_t bucket = GetStringBucket(CStringBuffer(texts[0].c_str()));
    const uint32_t before = GetStringBucketSize(bucket);
    std::vector<String> held;
    for (const std::string& text : texts)
    {
        EXPECT_EQ(GetStringBucket(CStringBuffer(text.c_str())), bucket);
        held.emplace_back(text.c_str());
    }
    ASSERT_EQ(GetStringBucketSize(bucket), before + 4);
    const String::CStringContainer* bodies[] = {held[0].GetBody(), held[1].GetBody(), held[2].GetBody(),
                                                held[3].GetBody()};
    // Drops the one handle to the second text. Its removal must take out that body and no other,
    // though all four share bucket and hash.
    held[1] = String();
    EXPECT_EQ(GetStringBucketSize(bucket), before + 3);
    for (int i : {0, 2, 3})
    {
        EXPECT_EQ(String(texts[i].c_str()).GetBody(), bodies[i]) << i;
        EXPECT_EQ(std::string(held[size_t(i)].GetText()), texts[i]);
    }
    EXPECT_EQ(String(texts[1].c_str()).GetText(), texts[1]);
}

TEST(String, BucketsFollowTheHashOfAtMost128Bytes)
{
    // Fixed numbers pin the hash itself, so a change to the hash function or the number of buckets
    // shows up here. Narrow and wide text hash apart: "abc" gives 5273 in one and 1897 in the
    // other.
    EXPECT_EQ(GetStringBucket(CStringBuffer("abc")), 5273u);
    EXPECT_EQ(GetStringBucket(CStringBuffer("")), 6908u);
    EXPECT_EQ(GetUniStringBucket(CUniStringBuffer(u"abc")), 1897u);

    std::string a(200, 'q'), b(200, 'q');
    // Index 199 lies beyond the 128 hashed bytes, so the bucket stays the same while the full
    // texts still differ.
    b.back() = 'r';
    EXPECT_EQ(GetStringBucket(CStringBuffer(a.c_str())), GetStringBucket(CStringBuffer(b.c_str())));
    String sa(a.c_str()), sb(b.c_str());
    EXPECT_NE(sa, sb);
    EXPECT_EQ(std::string(sa.GetText()), a);
    EXPECT_EQ(std::string(sb.GetText()), b);
    for (int i = 0; i < 2000; ++i)
        EXPECT_LT(GetStringBucket(CStringBuffer::FromInt(i)), 8191u);
}

TEST(String, InterningFromManyThreadsKeepsOneBodyPerText)
{
    constexpr int kThreads = 8;
    constexpr int kTexts = 200;
    std::vector<std::vector<const String::CStringContainer*>> seen(kThreads);
    // Each thread writes to the element with its own index, and the outer vectors are not resized
    // while threads run, so the test needs no lock of its own.
    std::vector<String> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([t, &seen, &kept] {
            std::vector<const String::CStringContainer*>& mine = seen[t];
            for (int round = 0; round < 50; ++round)
            {
                for (int i = 0; i < kTexts; ++i)
                {
                    // Made and dropped at once: bodies die and are reborn while
                    // other threads look the same texts up.
                    String transient = String::Format("shared-%d", i) + "-x";
                    String copy = transient;
                    EXPECT_EQ(copy, transient);
                }
            }
            for (int i = 0; i < kTexts; ++i)
                mine.push_back(String::Format("stable-%d", i).GetBody());
            kept[t] = String::Format("stable-%d", 0);
        });
    }
    for (std::thread& t : threads)
        t.join();
    // The "stable" strings may have died between threads; only the one kept
    // by every thread must be one body.
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(kept[t], kept[0]);
    // After the joins the handles local to the threads are gone, which leaves one reference for
    // each of the 8 elements of kept.
    EXPECT_EQ(kept[0].GetBody()->GetRefCount(), kThreads);
    for (int i = 0; i < kTexts; ++i)
    {
        // This is the same text the threads built as transient. A reference left over from any of
        // their passes would keep the old body alive, and this handle would bring its count to 2
        // or more.
        String shared = String::Format("shared-%d-x", i);
        EXPECT_EQ(shared.GetBody()->GetRefCount(), 1) << "no handle leaked";
    }
}

TEST(String, ConcurrentHoldersSeeTheSameBody)
{
    constexpr int kThreads = 8;
    std::vector<std::vector<String>> held(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &held] {
            // Here the handles are kept, so bodies cannot die in between: one thread makes the
            // body for a text, and the other seven must find it.
            for (int i = 0; i < 500; ++i)
                held[t].push_back(String::Format("held-%d", i));
        });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < 500; ++i)
        for (int t = 1; t < kThreads; ++t)
            ASSERT_EQ(held[t][i].GetBody(), held[0][i].GetBody());
}

TEST(String, ConcatenationReturnsTheSameBodyForEmptyOperands)
{
    String abc("abc");
    EXPECT_EQ((abc + String()).GetBody(), abc.GetBody());
    EXPECT_EQ((String() + abc).GetBody(), abc.GetBody());
    EXPECT_EQ((abc + static_cast<const char*>(nullptr)).GetBody(), abc.GetBody());
    EXPECT_EQ((abc + "").GetBody(), abc.GetBody());
    EXPECT_STREQ((abc + "def").GetText(), "abcdef");
}

TEST(String, Mid)
{
    // The rule for a negative start is that of the buffer's Mid: -2 + 3 = 1 reaches the text and
    // takes three characters from index 0, "hel", while -9 + 2 = -7 does not and gives "".
    struct Case
    {
        int32_t start, count;
        const char* expected;
    } cases[] = {
        {1, 3, "ell"}, {1, -1, "ello"}, {-2, 3, "hel"}, {5, 1, ""}, {2, -2, ""},
        {3, 10, "lo"}, {0, -1, "hello"}, {-9, 2, ""}, {4, 0, ""}, {0, 5, "hello"},
    };
    String hello("hello");
    for (const Case& c : cases)
        EXPECT_STREQ(hello.Mid(c.start, c.count).GetText(), c.expected) << c.start << "," << c.count;
    EXPECT_EQ(hello.Mid(0, -1).GetBody(), hello.GetBody());
}

TEST(String, FindReplaceTrimSplit)
{
    // With start 1 the first a is copied and the search sees "aa", giving "ab"; from 0 the match
    // comes first and the spare a last, giving "ba".
    struct ReplaceCase
    {
        const char* text;
        const char* find;
        const char* with;
        int32_t start;
        const char* expected;
    } replaces[] = {
        {"aaa", "aa", "b", 0, "ba"},
        {"aaa", "aa", "b", 1, "ab"},
        {"a/b/c", "/", "\\", 0, "a\\b\\c"},
        {"abc", "", "x", 0, "abc"},
        {"abc", "z", "x", 0, "abc"},
        {"abcabc", "abc", "", 0, ""},
    };
    for (const ReplaceCase& c : replaces)
        EXPECT_STREQ(String(c.text).Replace(c.find, c.with, c.start).GetText(), c.expected) << c.text;
    String unchanged("abc");
    EXPECT_EQ(unchanged.Replace(String(), String("x")).GetBody(), unchanged.GetBody());

    String path("a/b/c");
    EXPECT_TRUE(path.ReplaceAll(String("/"), String("\\")));
    EXPECT_STREQ(path.GetText(), "a\\b\\c");
    // The first call changed path itself, so no slash is left to find and the result is false.
    EXPECT_FALSE(path.ReplaceAll(String("/"), String("\\")));

    // Trim removes 0x01 along with the blanks but leaves 0x7f. 0xe9 is negative as a signed char
    // and must still be kept.
    struct TrimCase
    {
        const char* text;
        const char* expected;
    } trims[] = {{"  a b \t", "a b"}, {"   ", ""}, {"", ""}, {"x", "x"}, {"\x01y\x7f", "y\x7f"}, {" \xe9 ", "\xe9"}};
    for (const TrimCase& c : trims)
        EXPECT_STREQ(String(c.text).Trim().GetText(), c.expected);

    String key, value;
    EXPECT_TRUE(String("key=value").SplitFirst(String("="), key, value));
    EXPECT_STREQ(key.GetText(), "key");
    EXPECT_STREQ(value.GetText(), "value");
    // A failed split must leave both outputs as they were.
    String k2("k"), v2("v");
    EXPECT_FALSE(String("novalue").SplitFirst(String("="), k2, v2));
    EXPECT_STREQ(k2.GetText(), "k");
    EXPECT_STREQ(v2.GetText(), "v");

    EXPECT_STREQ(String("MiXeD 09").ToLower().GetText(), "mixed 09");
}

TEST(String, PathPieces)
{
    // Both kinds of slash separate, and GetDirectory and StripExtension return forward slashes.
    // The extension begins after the last dot of the whole path, so "a.tar.gz" strips to "a.tar".
    // A dot in a directory counts too: "a.b/c" strips to "a" with extension "b/c", and
    // GetFileNameWithoutExtension, which gives the file name of the stripped path, returns "a".
    struct Case
    {
        const char* path;
        const char* file;
        const char* directory;
        const char* stripped;
        const char* fileNoExtension;
        const char* extension;
    } cases[] = {
        {"data\\meshes\\box.txt", "box.txt", "data/meshes", "data/meshes/box", "box", "txt"},
        {"box", "box", "", "box", "box", ""},
        {"a.b/c", "c", "a.b", "a", "a", "b/c"},
        {"dir.old/file", "file", "dir.old", "dir", "dir", "old/file"},
        {"a.tar.gz", "a.tar.gz", "", "a.tar", "a.tar", "gz"},
        {"folder/", "", "folder", "folder/", "", ""},
        {"name.", "name.", "", "name", "name", ""},
    };
    for (const Case& c : cases)
    {
        String path(c.path);
        EXPECT_STREQ(path.GetFileName().GetText(), c.file) << c.path;
        EXPECT_STREQ(path.GetDirectory().GetText(), c.directory) << c.path;
        EXPECT_STREQ(path.StripExtension().GetText(), c.stripped) << c.path;
        EXPECT_STREQ(path.GetFileNameWithoutExtension().GetText(), c.fileNoExtension) << c.path;
        EXPECT_STREQ(path.GetExtension().GetText(), c.extension) << c.path;
    }
}

TEST(String, ConversionsFromText)
{
    // The words for true match in any case. Other text goes by its leading number: "-3x" reads as
    // -3 and is true, while "yes" and "abc" have no number and are false.
    struct BoolCase
    {
        const char* text;
        bool expected;
    } bools[] = {{"TRUE", true}, {"t", true}, {"F", false}, {"false", false}, {"7", true},
                 {"", false},    {"0", false}, {"abc", false}, {"-3x", true}, {"yes", false}};
    for (const BoolCase& c : bools)
        EXPECT_EQ(String(c.text).ToBool(), c.expected) << c.text;

    // The same text is read in base 10 and base 16: "42" gives 42 and 0x42. ToHex skips a leading
    // # and leading spaces, so it accepts the padded form that FromHex writes. Text without a
    // usable digit gives 0, which cannot be told from a real zero.
    struct UIntCase
    {
        const char* text;
        uint32_t uintValue;
        uint32_t hexValue;
    } numbers[] = {
        {"42", 42, 0x42}, {"#ff8000", 0, 0xff8000}, {"ff8000", 0, 0xff8000}, {"", 0, 0},
        {"abc", 0, 0xabc}, {"      FF", 0, 0xff}, {"ffffffff", 0, 0xffffffffu}, {"x", 0, 0},
    };
    for (const UIntCase& c : numbers)
    {
        EXPECT_EQ(String(c.text).ToUInt(), c.uintValue) << c.text;
        EXPECT_EQ(String(c.text).ToHex(), c.hexValue) << c.text;
    }
    // The largest 32-bit value; a conversion through a signed int could not hold it.
    EXPECT_EQ(String("4294967295").ToUInt(), 4294967295u);
    EXPECT_EQ(UniString(u"#ff8000").ToHex(), 0xff8000u);
    EXPECT_EQ(UniString(u"").ToHex(), 0u);

    EXPECT_EQ(String("(1,0.5,-2)").ToVec3(), Vec3(1.0f, 0.5f, -2.0f));
    EXPECT_EQ(String("(3,bad)").ToVec2(), Vec2(3.0f, 0.0f)) << "unread components are 0";
    EXPECT_EQ(String("(1,2,3,4)").ToVec4(), Vec4(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(String("junk").ToVec3(), Vec3());
    float x, y, z, w;
    EXPECT_TRUE(String("(1,2,3,4)").ParseVec4(x, y, z, w));
    EXPECT_EQ(w, 4.0f);
    // Success needs all four components; three are not enough.
    EXPECT_FALSE(String("(1,2,3)").ParseVec4(x, y, z, w));
}

TEST(String, ConversionsToText)
{
    EXPECT_STREQ(String::FromVec3(Vec3(1, 0.5f, -2)).GetText(), "(1,0.5,-2)");
    EXPECT_STREQ(String::FromVec2(Vec2(0.25f, 100)).GetText(), "(0.25,100)");
    EXPECT_STREQ(String::FromVec4(Vec4(1, 2, 3, 4)).GetText(), "(1,2,3,4)");
    // FromHex pads with spaces to eight places, six here, and writes capitals. The next check
    // reads that text back to 255.
    EXPECT_STREQ(String::FromHex(255).GetText(), "      FF");
    EXPECT_EQ(String::FromHex(255).ToHex(), 255u);
    EXPECT_STREQ(String::FromHex(0xDEADBEEF).GetText(), "DEADBEEF");
    EXPECT_EQ(String::FromBool(true), String("true"));
    EXPECT_EQ(String::FromBool(false), String("false"));
    EXPECT_STREQ(String::FromInt(-5).GetText(), "-5");
    EXPECT_STREQ(String::FromUInt(5).GetText(), "5");
    EXPECT_STREQ(String::FromFloat(1.5f, 3, true).GetText(), "1.5");
}

TEST(String, FormatCutsOverlongResultsAtTheBuffer)
{
    std::string big(20000, 'x');
    // The result is held to 8191 characters, so it ends inside the 20000 x's and "|tail" never
    // appears.
    String s = String::Format("%s|%s", big.c_str(), "tail");
    EXPECT_EQ(s.Length(), 8191);
    EXPECT_EQ(std::string(s.GetText()), std::string(8191, 'x'));
    // %05.1f fills up to five places with zeros. 2.25 lies exactly between 2.2 and 2.3 and goes to
    // the even digit, hence "002.2".
    EXPECT_STREQ(String::Format("%d-%05.1f-%s", 7, 2.25, "z").GetText(), "7-002.2-z");
    EXPECT_EQ(String::Format("%s", "").GetBody(), String::Empty().GetBody());
}

TEST(String, JoinSplitToSetEndsWith)
{
    String parts[] = {String("a"), String("b"), String("c")};
    EXPECT_EQ(String::Join(String("\\"), parts, 0), String());
    // A single part needs no separator, so the result is that part's own body.
    EXPECT_EQ(String::Join(String("\\"), parts, 1).GetBody(), parts[0].GetBody());
    EXPECT_STREQ(String::Join(String("\\"), parts, 3).GetText(), "a\\b\\c");
    EXPECT_STREQ(String::Join(String(), parts, 3).GetText(), "abc");

    TSet<String> masks;
    // The result counts the pieces, the set keeps distinct ones: "*.txt" twice and the empty text
    // after the last separator make 3 pieces but 2 members.
    EXPECT_EQ(String("*.txt;*.txt;").SplitToSet(String(";"), masks), 3);
    EXPECT_EQ(masks.Count(), 2u);
    EXPECT_TRUE(masks.Contains(String("*.txt")));
    EXPECT_TRUE(masks.Contains(String()));

    // An empty suffix does not count as an ending, nor does one longer than the text.
    struct EndsCase
    {
        const char* text;
        const char* other;
        bool expected;
    } ends[] = {
        {"data\\maps\\", "maps\\", true},
        {"data\\x\\data\\x\\", "data\\x\\", false},
        {"abc", "", false},
        {"abc", "abcd", false},
        {"abc", "abc", true},
        {"abc", "b", false},
    };
    for (const EndsCase& c : ends)
        EXPECT_EQ(String(c.text).EndsWith(String(c.other)), c.expected) << c.text << " / " << c.other;
}

TEST(String, MapsKeyedByStringDoNotFollowTheAlphabet)
{
    // Identity order: bodies made in reverse alphabetical order must still
    // iterate by address, which is what the tree compares.
    TMap<String, int> map;
    std::vector<String> keep;
    // Makes 26 texts of twelve equal letters, from z down to a; keep holds their bodies alive
    // until the walk below is done.
    for (char c = 'z'; c >= 'a'; --c)
    {
        keep.push_back(String(std::string(12, c).c_str()));
        map.Insert(keep.back());
    }
    // Null compares below the address of a body, so the first entry passes. Since the order
    // follows addresses, it can differ from run to run, and nothing that needs a stable or
    // alphabetical order may rely on walking such a map.
    const void* previous = nullptr;
    for (auto& entry : map)
    {
        EXPECT_LT(previous, static_cast<const void*>(entry.key.GetBody()));
        previous = entry.key.GetBody();
    }
}

TEST(String, NarrowingAndWideningKeepOneUnitPerCharacter)
{
    // Each 16-bit unit becomes one byte: U+00E9 fits and gives 0xe9, U+4E2D does not and gives
    // '?'. Widening maps the byte 0xe9 back to U+00E9 without extending its sign, so text within
    // that range survives the round trip, as the last check shows.
    EXPECT_STREQ(String(u"a\u00e9\u4e2dz").GetText(), "a\xe9?z");
    UniString wide("a\xe9z");
    EXPECT_EQ(std::u16string(wide.GetText()), u"a\u00e9z");
    EXPECT_EQ(String(wide), String("a\xe9z"));
}

// The teardown ends every body, so it runs in a child process of its own.
TEST(StringTableDeathTest, ShutdownDestroysEveryBodyWithoutTouchingTheTable)
{
    // The child exits with 0 if the text was in its bucket before the teardown and both that
    // bucket and the one of the empty text are empty afterwards. The String is made with new so
    // that no destructor releases a body that no longer exists, and std::_Exit ends the child
    // without running static destructors, which could do the same for other handles.
    EXPECT_EXIT(
        {
            CStringBuffer text("held across the teardown");
            uint32_t bucket = GetStringBucket(text);
            auto* held = new String(text);
            bool present = GetStringBucketSize(bucket) >= 1;
            ShutdownStringTable();
            ShutdownUniStringTable();
            bool emptied = GetStringBucketSize(bucket) == 0 &&
                           GetStringBucketSize(GetStringBucket(CStringBuffer())) == 0;
            static_cast<void>(held);  // its body is gone: never released
            std::_Exit(present && emptied ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
