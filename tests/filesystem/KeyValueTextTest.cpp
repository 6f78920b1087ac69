/*
 * Checks the readers and the writer of key = value text and of ini text, where bracketed headers
 * divide the keys into sections. Two helpers pass a string's bytes and length to the readers, and
 * ValueOf fetches the results so that an absent key and an empty value compare differently. The
 * ini reader appends to the array it gets, and both readers refuse empty text. The writer's output
 * is collected in memory, so its exact bytes can be compared and read back.
 */
#include "filesystem/KeyValueText.h"

#include "filesystem/MemoryWriter.h"

#include "KeyValueLookup.h"

#include <gtest/gtest.h>

#include <string>

using filesystem_test::ValueOf;

namespace
{
bool ReadKeyValues(const std::string& text, KeyValueMap& map)
{
    return ReadKeyValueText(text.c_str(), uint32_t(text.size()), map);
}

bool ReadIni(const std::string& text, TDynArray<SIniSection>& sections)
{
    return ReadIniText(text.c_str(), uint32_t(text.size()), sections);
}
} // namespace

TEST(KeyValueText, LineRules)
{
    KeyValueMap map;
    ASSERT_TRUE(ReadKeyValues("  name   =   value  \r\n"
                              "# hidden = 1\r\n"
                              "empty =\r\n"
                              "no equals sign\r\n"
                              "\r\n"
                              "url = x=y\r\n"
                              "twice = first\n"
                              "twice = second\n"
                              "= orphan\n"
                              "last=line",
                              map));
    EXPECT_EQ(ValueOf(map, "name"), "value");
    // Had the line been read as a pair, its key would be this text, so the lookup shows that a
    // leading # drops the whole line.
    EXPECT_EQ(ValueOf(map, "# hidden"), "<missing>");
    EXPECT_EQ(ValueOf(map, "empty"), "");
    EXPECT_EQ(ValueOf(map, "url"), "x=y");
    EXPECT_EQ(ValueOf(map, "twice"), "second");
    EXPECT_EQ(ValueOf(map, ""), "orphan");
    EXPECT_EQ(ValueOf(map, "last"), "line");
    // Ten lines leave six keys: the comment, the line without an equals sign and the blank one add
    // nothing, and the second "twice" replaces the first.
    EXPECT_EQ(map.Count(), 6u);
}

TEST(KeyValueText, CrLfReadsLikeLf)
{
    KeyValueMap crlf;
    KeyValueMap lf;
    ASSERT_TRUE(ReadKeyValues("a = 1\r\nb = 2\r\n", crlf));
    ASSERT_TRUE(ReadKeyValues("a = 1\nb = 2\n", lf));
    EXPECT_EQ(ValueOf(crlf, "a"), ValueOf(lf, "a"));
    EXPECT_EQ(ValueOf(crlf, "b"), "2");
}

TEST(KeyValueText, EmptyTextIsRefusedAndLeavesTheMap)
{
    KeyValueMap map;
    map.Insert(String("kept"))->value = String("yes");
    EXPECT_FALSE(ReadKeyValues("", map));
    EXPECT_FALSE(ReadKeyValueText(nullptr, 0, map));
    EXPECT_EQ(map.Count(), 1u);
}

TEST(KeyValueText, WriteAndReadBack)
{
    KeyValueMap map;
    map.Insert(String("alpha"))->value = String("1");
    map.Insert(String("beta"))->value = String("two words");
    CMemoryWriter writer;
    ASSERT_TRUE(WriteKeyValueText(writer, map));
    const std::string& text = writer.Bytes();
    EXPECT_NE(text.find("alpha = 1\n"), std::string::npos);
    EXPECT_NE(text.find("beta = two words\n"), std::string::npos);
    // The order of the lines is left open, so each is searched for; the total of 10 + 17 = 27
    // bytes then rules out anything extra.
    EXPECT_EQ(text.size(), std::string("alpha = 1\nbeta = two words\n").size());

    KeyValueMap back;
    ASSERT_TRUE(ReadKeyValues(text, back));
    EXPECT_EQ(ValueOf(back, "beta"), "two words");

    CMemoryWriter empty;
    EXPECT_TRUE(WriteKeyValueText(empty, KeyValueMap()));
    EXPECT_TRUE(empty.Bytes().empty());
    KeyValueMap none;
    // An empty map writes successfully as no bytes, yet no bytes are refused on reading, so this
    // one case does not make the round trip.
    EXPECT_FALSE(ReadKeyValues(empty.Bytes(), none));

    CMemoryWriter closed;
    closed.SetOpen(false);
    EXPECT_FALSE(WriteKeyValueText(closed, map));
}

TEST(IniText, RepeatedSectionsStaySeparateAndInOrder)
{
    TDynArray<SIniSection> sections;
    SIniSection earlier;
    earlier.name = String("earlier");
    sections.PushBack(earlier);
    ASSERT_TRUE(ReadIni("before = skipped\r\n"
                        "[one]\r\n"
                        "k = 1\r\n"
                        "#[comment]\r\n"
                        "[two\r\n"
                        "[two]\r\n"
                        "k = 2\r\n"
                        "k = 22\r\n"
                        "[ one ]\r\n"
                        "k = 3\r\n"
                        "[]\r\n",
                        sections));
    // These are the section put in beforehand, then "one", "two", " one " with its spaces kept,
    // and the empty name. The commented header and the unclosed "[two" start no section.
    ASSERT_EQ(sections.Count(), 5u);
    EXPECT_GE(sections.Capacity(), 1024u);
    const char* names[] = {"earlier", "one", "two", " one ", ""};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_STREQ(sections[i].name.GetText(), names[i]);
    EXPECT_EQ(ValueOf(sections[1].values, "k"), "1");
    EXPECT_EQ(sections[1].values.Count(), 1u);
    EXPECT_EQ(ValueOf(sections[2].values, "k"), "22");
    EXPECT_EQ(ValueOf(sections[3].values, "k"), "3");
    EXPECT_TRUE(sections[4].values.Empty());
}

TEST(IniText, ManySectionsKeepTheirKeys)
{
    std::string text;
    for (int i = 0; i < 1100; ++i)
        text += "[s" + std::to_string(i) + "]\nkey = " + std::to_string(i) + "\n";
    TDynArray<SIniSection> sections;
    ASSERT_TRUE(ReadIni(text, sections));
    // More sections than the 1024 places a small text is expected to get, so the array must hold
    // more than that without losing the keys of the first ones.
    ASSERT_EQ(sections.Count(), 1100u);
    EXPECT_EQ(ValueOf(sections[1099].values, "key"), "1099");
    EXPECT_EQ(ValueOf(sections[0].values, "key"), "0");

    TDynArray<SIniSection> untouched;
    EXPECT_FALSE(ReadIni("", untouched));
    // Refused text must not even reserve room.
    EXPECT_EQ(untouched.Capacity(), 0u);
}
