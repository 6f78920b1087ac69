/*
 * Checks the loading of ".uni" text tables and the lookup of their strings. A fixture writes
 * UTF-16 files into a folder of its own, loads a root file by name through the loose-file source,
 * and compares the translated text. Loading parses commands that add strings or queue further
 * files, and an error ends the file it is in and makes the load fail while entries already read
 * stay. Lookup then applies the placeholder for missing keys, the format rewrites and the optional
 * capitals. The last tests check the character classes and the English table found in the source
 * tree.
 */
#include "filesystem/localisation/Localization.h"
#include "filesystem/localisation/LooseLocalizationFiles.h"
#include "filesystem/localisation/UniCharClass.h"
#include "filesystem/localisation/UniFileParser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>
#include "support/BuildPaths.h"
#include "support/RecordingMessageSink.h"

namespace
{
// The table holds a pointer to this object, so a test can change the public fields between two
// loads or lookups. The demo and pad answers are fixed at false, which leaves the forced condition
// as the one way to switch such an include on.
class CSettings : public ILocalizationSettings
{
public:
    bool IsFontAlwaysUpper() const override { return upper; }
    String GetLocForceCondition() const override { return forced; }
    bool IsLocConditionDemo() const override { return false; }
    bool IsLocConditionPad() const override { return false; }

    bool upper = false;
    String forced;
};

// A data folder of its own under the system's temporary folder, holding the
// ".uni" files a test writes; removed with the fixture.
class LocalizationTest : public ::testing::Test
{
protected:
    LocalizationTest() { std::filesystem::create_directories(m_root / "data" / "localisation_unicode"); }
    ~LocalizationTest() override
    {
        // The overload with an error code does not throw; an exception leaving a destructor would
        // end the whole test program.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    // Writes name.uni as UTF-16 little-endian, with the byte order mark
    // unless told otherwise.
    void Write(const std::string& name, const std::u16string& text, bool mark = true)
    {
        const std::filesystem::path path = m_root / "data" / "localisation_unicode" / (name + ".uni");
        // A name may hold a folder, as "sub/b" does, and opening a stream does not create folders.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        if (mark)
            out.write("\xFF\xFE", 2);
        for (char16_t c : text)
        {
            // The low byte goes first whatever the machine's own order: U+00E9 is written as E9
            // 00.
            const char bytes[2] = {char(c & 0xFF), char(c >> 8)};
            out.write(bytes, 2);
        }
    }

    bool Load(const char* root) { return m_table.Load(String(root)); }

    // Looks the key up and copies the text by its length. A missing key also gives text, its
    // placeholder, so tests use HasKey where presence matters.
    std::u16string Text(const char* key) const
    {
        const UniString text = m_table.Translate(String(key));
        return std::u16string(text.GetText(), size_t(text.Length()));
    }

    static std::filesystem::path UniqueRoot()
    {
        // The counter separates the fixtures within one process, and the process id separates test
        // programs running at the same time.
        static std::atomic<int> s_serial{0};
        return std::filesystem::temp_directory_path() /
               ("corv_loc_" + std::to_string(getpid()) + "_" + std::to_string(s_serial++));
    }

    // The order of these four members matters: the file source is built from the root path, and
    // the table takes pointers to the source and the settings, so it is declared last and
    // destroyed first.
    std::filesystem::path m_root = UniqueRoot();
    CLooseLocalizationFiles m_files{m_root.string()};
    CSettings m_settings;
    CLocalization m_table{&m_files, &m_settings};
};
} // namespace

TEST_F(LocalizationTest, CommandsAndStrings)
{
    // Commas between key and value, semicolons after a command and a comma after the last table
    // entry are all optional, and a table may be empty.
    Write("Database_EN", u"AddString(A, \"with comma\")\r\n"
                         u"AddString(B \"without comma\");;\r\n"
                         u"AddStringTable()\r\n"
                         u"AddStringTable(C = \"c\", D = \"d\" E=\"e\",)\r\n"
                         u"AddString(Quoted \"line\r\nbreak \\\"q\\\" \\\\ \\n \\t end\")\r\n"
                         u"AddString(Verbatim @\"say \"\"hi\"\" C:\\path\\n\")\r\n"
                         u"/* block\r\n comment */ AddString(AfterBlock \"yes\") // line comment AddString(X \"x\")\r\n"
                         u"AddString(Twice \"first\") AddString(Twice \"second\")\r\n"
                         u"AddString(key-with_marks2 \"ok\")\r\n"
                         u"AddString(Empty \"\")");
    ASSERT_TRUE(Load("Database_EN"));
    EXPECT_TRUE(m_table.IsLoaded());
    EXPECT_EQ(Text("A"), u"with comma");
    EXPECT_EQ(Text("B"), u"without comma");
    EXPECT_EQ(Text("C"), u"c");
    EXPECT_EQ(Text("D"), u"d");
    EXPECT_EQ(Text("E"), u"e");
    // The carriage return inside the string stays and the raw line feed becomes a space, so the
    // break reads as "\r ". The escapes written as \n and \t turn into the real characters.
    EXPECT_EQ(Text("Quoted"), u"line\r break \"q\" \\ \n \t end");
    // After @ a doubled quote stands for one quote and backslashes are plain characters, so the \n
    // at the end stays two characters.
    EXPECT_EQ(Text("Verbatim"), u"say \"hi\" C:\\path\\n");
    EXPECT_EQ(Text("AfterBlock"), u"yes");
    EXPECT_FALSE(m_table.HasKey(String("X")));
    EXPECT_EQ(Text("Twice"), u"second");
    EXPECT_EQ(Text("key-with_marks2"), u"ok");
    // Checked apart from its text, because a stored empty string is a real entry and not a missing
    // key.
    EXPECT_TRUE(m_table.HasKey(String("Empty")));
    EXPECT_EQ(Text("Empty"), u"");
}

TEST_F(LocalizationTest, ErrorsEndTheirFile)
{
    struct Case
    {
        const char16_t* text;
        const char* keptKey;
    };
    // Each text has one good entry and then an error: a command in the wrong case or unknown, a
    // leading comma, an unknown escape, an unquoted value, a stray number or slash, a space after
    // @, an open string, an empty file name or a missing key.
    const Case cases[] = {
        {u"AddString(Kept \"1\") addstring(Lost \"2\")", "Kept"},
        {u"AddString(Kept \"1\") Unknown(Lost \"2\") AddString(After \"3\")", "Kept"},
        {u"AddString(Kept \"1\") AddStringTable(, Lost = \"2\")", "Kept"},
        {u"AddString(Kept \"1\") AddString(Lost \"bad \\q escape\")", "Kept"},
        {u"AddString(Kept \"1\") AddString(Lost 2)", "Kept"},
        {u"AddString(Kept \"1\") 7", "Kept"},
        {u"AddString(Kept \"1\") / AddString(Lost \"2\")", "Kept"},
        {u"AddString(Kept \"1\") AddString(Lost @ \"2\")", "Kept"},
        {u"AddString(Kept \"1\") AddString(Lost @\"unterminated", "Kept"},
        {u"AddString(Kept \"1\") ReadFile(\"\")", "Kept"},
        {u"AddString(Kept \"1\") ReadFileConditional(\"\" \"x\")", "Kept"},
        {u"AddString(Kept \"1\") AddString(\"no key\")", "Kept"},
    };
    for (const Case& c : cases)
    {
        Write("Database_EN", c.text);
        // The message narrows each UTF-16 unit to a char, which loses nothing here because the
        // texts are plain ASCII.
        EXPECT_FALSE(Load("Database_EN")) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
        EXPECT_FALSE(m_table.IsLoaded());
        // A failed load does not roll back: what stood before the error can still be looked up.
        EXPECT_TRUE(m_table.HasKey(String(c.keptKey)));
        EXPECT_FALSE(m_table.HasKey(String("Lost")));
        EXPECT_FALSE(m_table.HasKey(String("After")));
    }
}

TEST_F(LocalizationTest, EmptyFilesAndMissingMarks)
{
    CRecordingMessageSink sink;
    Write("Only", u"");
    ASSERT_TRUE(Load("Only"));
    // A load that succeeds leaves both letter keys present, empty if no file set them; the failed
    // load further down does not add them.
    EXPECT_TRUE(m_table.HasKey(String("UI_letters_lowercase")));
    EXPECT_TRUE(m_table.HasKey(String("UI_letters_uppercase")));
    EXPECT_EQ(Text("UI_letters_lowercase"), u"");
    // A table cut short inside its leading comment reads without error, and
    // says once that it holds nothing; one with an entry says nothing.
    Write("Cut", u"// The game's texts. Keys are na");
    ASSERT_TRUE(Load("Cut"));
    ASSERT_TRUE(Load("Cut"));
    EXPECT_EQ(sink.Count("Cut.uni\" is not used: it holds no entries"), 1u);
    EXPECT_EQ(sink.Count("Only.uni\" is not used: it holds no entries"), 1u);
    Write("One", u"// texts\r\nAddString(Key \"k\")");
    ASSERT_TRUE(Load("One"));
    EXPECT_EQ(sink.Count("One.uni"), 0u);

    Write("Root", u"ReadFile(\"NoMark\") ReadFile(\"Good\") AddString(Root \"r\")");
    Write("NoMark", u"AddString(Unmarked \"u\")", false);
    Write("Good", u"AddString(Good \"g\")");
    // A file without its byte order mark is refused as a whole and fails the load, but the queue
    // goes on: Good is still read, and the entry of Root stays.
    EXPECT_FALSE(Load("Root"));
    EXPECT_FALSE(m_table.IsLoaded());
    EXPECT_FALSE(m_table.HasKey(String("Unmarked")));
    EXPECT_TRUE(m_table.HasKey(String("Good")));
    EXPECT_TRUE(m_table.HasKey(String("Root")));
    EXPECT_FALSE(m_table.HasKey(String("UI_letters_lowercase")));

    EXPECT_FALSE(Load("Missing"));
    EXPECT_FALSE(m_table.HasKey(String("Good"))) << "each load starts from an empty table";

    // Built without a file source, so there is nothing to read from and the load has to fail.
    CLocalization withoutFiles;
    EXPECT_FALSE(withoutFiles.Load(String("Only")));
}

TEST_F(LocalizationTest, IncludesAreReadFirstInFirstOut)
{
    Write("Root", u"AddString(K \"root\") ReadFile(\"a\") ReadFile(\"sub/b\") AddString(RootLate \"late\")"
                  u" AddString(Order \"root\")");
    Write("a", u"AddString(K \"a\") ReadFile(\"c\") AddString(Order \"a\")");
    Write("sub/b", u"AddString(K \"b\") AddString(Order \"b\")");
    Write("c", u"AddString(Order \"c\")");
    ASSERT_TRUE(Load("Root"));
    // Includes wait in a queue until the current file is done, and a later entry replaces an
    // earlier one. The files are read as Root, a, sub/b, c: K goes from root to a to b, and Order
    // ends with c, which was queued last although a asked for it.
    EXPECT_EQ(Text("K"), u"b");
    EXPECT_EQ(Text("Order"), u"c");
    EXPECT_EQ(Text("RootLate"), u"late");
    EXPECT_STREQ(CUniFileParser::MakeFilePath(String("sub/b")).GetText(), "data\\localisation_unicode\\sub\\b.uni");
}

TEST_F(LocalizationTest, FilesIncludingEachOtherAreReadOnce)
{
    Write("Self", u"AddString(N \"self\") ReadFile(\"Self\")");
    ASSERT_TRUE(Load("Self"));
    EXPECT_EQ(Text("N"), u"self");

    Write("One", u"ReadFile(\"Two\") AddString(One \"1\")");
    // The circle also spells One in lower case, and the load must still come to an end and
    // succeed.
    Write("Two", u"ReadFile(\"Three\") ReadFile(\"one\") AddString(Two \"2\")");
    Write("Three", u"ReadFile(\"One\") ReadFile(\"Two\") AddString(Three \"3\")");
    ASSERT_TRUE(Load("One"));
    EXPECT_EQ(Text("Three"), u"3");
    EXPECT_EQ(Text("One"), u"1");
}

TEST_F(LocalizationTest, ConditionalIncludes)
{
    Write("Root", u"ReadFileConditional(\"\", \"Always\")\r\n"
                  u"ReadFileConditional(\"demo\", \"Demo\")\r\n"
                  u"ReadFileConditional(\"pad\", \"Pad\")\r\n"
                  u"ReadFileConditional(\"xbox\", \"Other\")");
    Write("Always", u"AddString(Always \"1\")");
    Write("Demo", u"AddString(Demo \"1\")");
    Write("Pad", u"AddString(Pad \"1\")");
    Write("Other", u"AddString(Other \"1\")");
    ASSERT_TRUE(Load("Root"));
    // The empty condition lets its file in. The others need a matching condition, and neither the
    // settings nor the forced text, still empty, supplies one.
    EXPECT_TRUE(m_table.HasKey(String("Always")));
    EXPECT_FALSE(m_table.HasKey(String("Demo")));
    EXPECT_FALSE(m_table.HasKey(String("Pad")));
    EXPECT_FALSE(m_table.HasKey(String("Other")));

    // The forced condition alone is enough: the settings still answer false for pad.
    m_settings.forced = String("pad");
    ASSERT_TRUE(Load("Root"));
    EXPECT_TRUE(m_table.HasKey(String("Pad")));
    EXPECT_FALSE(m_table.HasKey(String("Demo")));

    m_settings.forced = String("Xbox");
    ASSERT_TRUE(Load("Root"));
    EXPECT_FALSE(m_table.HasKey(String("Other"))) << "conditions compare exactly";
}

TEST_F(LocalizationTest, MissingKeys)
{
    Write("Root", u"");
    ASSERT_TRUE(Load("Root"));
    struct Case
    {
        const char* key;
        const char16_t* shown;
    };
    const Case cases[] = {
        {"UI_x", u"?[UI_x]"},
        {"", u""},
        // 18 characters: "?[" + key + "]" has 21, the most shown whole.
        {"abcdefghijklmnopqr", u"?[abcdefghijklmnopqr]"},
        {"abcdefghijklmnopqrs", u"?[abcdefghijklmnopqr..."},
        {"abcdefghijklmnopqrst", u"?[abcdefghijklmnopqr..."},
    };
    // With 19 characters the placeholder would have 22, one too many, so its first 20 are kept and
    // three dots follow. An empty key gives empty text, without the brackets.
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.key), c.shown) << c.key;
    // The lookups above must not have added the key to the table.
    EXPECT_FALSE(m_table.HasKey(String("UI_x")));
}

TEST_F(LocalizationTest, CapitalsAndRewrites)
{
    Write("Root", u"AddStringTable(\r\n"
                  u"  UI_letters_lowercase = \"abcdefghijklmnopqrstuvwxyz\u00e9\u00fc\"\r\n"
                  u"  UI_letters_uppercase = \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00c9\")\r\n"
                  u"AddString(Score \"you scored %d points, %5.2f%% \u00e9\u00fc \u00f1\")\r\n"
                  u"AddString(Wide \"name %s, %X% times, %ls\")\r\n"
                  u"AddString(Marked \"[[__case_sensitive]]keep %s\")\r\n"
                  u"AddString(Tail \"end %\")");
    ASSERT_TRUE(Load("Root"));
    EXPECT_EQ(Text("Score"), u"you scored %d points, %5.2f%% \u00e9\u00fc \u00f1");
    EXPECT_EQ(Text("Wide"), u"name %ls, x times, %ls");

    // No new load follows, so the capitals have to be applied at lookup and not stored in the
    // table.
    m_settings.upper = true;
    EXPECT_EQ(Text("Score"), u"YOU SCORED %d POINTS, %5.2f%% \u00c9\u00fc \u00f1");
    EXPECT_EQ(Text("Wide"), u"NAME %ls, x TIMES, %LS");
    // The mark at the front keeps the text from being capitalised and remains part of it, but %s
    // is rewritten all the same.
    EXPECT_EQ(Text("Marked"), u"[[__case_sensitive]]keep %ls");
    // A percent sign at the very end has no specifier behind it and is kept as plain text.
    EXPECT_EQ(Text("Tail"), u"END %");
    EXPECT_EQ(Text("UI_letters_lowercase"), u"ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00c9\u00fc");
}

TEST_F(LocalizationTest, LongFilesCrossTheReadWindow)
{
    std::u16string text;
    for (int i = 0; i < 600; ++i)
    {
        const std::string digits = std::to_string(i);
        const std::u16string number(digits.begin(), digits.end());
        text += u"AddString(Key" + std::u16string(1, char16_t(u'A' + i % 26)) + u"_" + number +
                u" \"value number " + number + u"\")\r\n";
    }
    // Guards the test itself: entries of 36 to 40 characters make 23780 in all, so the text is
    // well over the 16384 asked for here. Should it be shortened, this fails before the lookups
    // lose their point.
    EXPECT_GT(text.size(), 4096u * 4);
    Write("Root", text);
    ASSERT_TRUE(Load("Root"));
    EXPECT_EQ(Text("KeyA_0"), u"value number 0");
    // The letter is the number modulo 26: 599 leaves 1, which is B, and 389 leaves 25, which is Z.
    EXPECT_EQ(Text("KeyB_599"), u"value number 599");
    EXPECT_EQ(Text("KeyZ_389"), u"value number 389");
}

TEST(UniCharClass, TablesOfOurOwn)
{
    for (char16_t c : {u'a', u'Z', u'\u00e9', u'\u0416', u'\u05d0', u'\u4e2d', u'\uac00', u'\u3042'})
        EXPECT_TRUE(IsUniLetter(c)) << int(c);
    for (char16_t c : {u'0', u'_', u'-', u' ', u'\u00d7', u'\u00f7', u'"', u'@'})
        EXPECT_FALSE(IsUniLetter(c)) << int(c);
    EXPECT_TRUE(IsUniDigit(u'7'));
    EXPECT_FALSE(IsUniDigit(u'a'));
    for (char16_t c : {u' ', u'\t', u'\r', u'\n', u'\u00a0', u'\u3000'})
        EXPECT_TRUE(IsUniSpace(c)) << int(c);
    EXPECT_FALSE(IsUniSpace(u'x'));
}

TEST(ShippedLocalisation, EnglishSetLoads)
{
    // Reads the real data folder two levels above the test sources, so this test depends on the
    // source tree being present. No settings are passed.
    CLooseLocalizationFiles files(std::string(build_paths::kTestSourceFolder) + "/../..");
    CLocalization table(&files);
    ASSERT_TRUE(table.Load(String("Database_EN")));
    // Capitals are paired by position, so both strings need the same length.
    EXPECT_EQ(table.GetLowercaseLetters().Length(), 26);
    EXPECT_EQ(table.GetUppercaseLetters().Length(), 26);
}
