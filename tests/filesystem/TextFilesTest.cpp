/*
 * Runs the text file helpers through a real CFileSystem: key-value, ini and XML files are laid out
 * in a temporary folder, loaded, saved and compared with the bytes on disk. Further tests convert
 * loaded values into bound variables and load a localisation table from a virtual file. The
 * fixture gives each test a new folder and file system.
 */
#include "filesystem/TextFiles.h"

#include "KeyValueLookup.h"
#include "TempRoot.h"
#include "filesystem/FileSystem.h"
#include "filesystem/localisation/FileSystemLocalizationFiles.h"
#include "filesystem/localisation/Localization.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
class TextFilesTest : public ::testing::Test
{
protected:
    // Has to be declared before fs, which is built from its path. Members are destroyed in reverse
    // order, so fs is gone before the folder is removed.
    CTempRoot root;
    CFileSystem fs{String(root.Text().c_str())};
};
} // namespace

using filesystem_test::ValueOf;

TEST_F(TextFilesTest, KeyValueFilesThroughTheFileSystem)
{
    root.Write("data/settings.txt", "volume = 7\r\nname = player one\r\n");
    KeyValueMap map;
    ASSERT_TRUE(LoadKeyValueFile(fs, String("data\\settings.txt"), map));
    EXPECT_EQ(ValueOf(map, "volume"), "7");
    EXPECT_EQ(ValueOf(map, "name"), "player one");

    EXPECT_FALSE(LoadKeyValueFile(fs, String("data\\missing.txt"), map));
    root.Write("data/empty.txt", "");
    EXPECT_FALSE(LoadKeyValueFile(fs, String("data\\empty.txt"), map));
    // Neither the missing nor the empty file changed the map filled earlier.
    EXPECT_EQ(map.Count(), 2u);

    // Nothing has created the "out" folder yet, so saving must do it.
    ASSERT_TRUE(SaveKeyValueFile(fs, String("data\\out\\saved.txt"), map));
    KeyValueMap back;
    ASSERT_TRUE(LoadKeyValueFile(fs, String("data\\out\\saved.txt"), back));
    EXPECT_EQ(ValueOf(back, "name"), "player one");

    ASSERT_TRUE(SaveKeyValueFile(fs, String("data\\out\\none.txt"), KeyValueMap()));
    EXPECT_TRUE(root.Exists("data/out/none.txt"));
    EXPECT_EQ(root.Read("data/out/none.txt"), "");
    KeyValueMap none;
    // An empty map saves successfully as an empty file, but loading that file reports failure, as
    // for any empty one.
    EXPECT_FALSE(LoadKeyValueFile(fs, String("data\\out\\none.txt"), none));
}

TEST_F(TextFilesTest, IniAndXMLFiles)
{
    root.Write("data/a.ini", "[one]\nk = 1\n[one]\nk = 2\n");
    TDynArray<SIniSection> sections;
    ASSERT_TRUE(LoadIniFile(fs, String("data\\a.ini"), sections));
    // A repeated section name opens a second section instead of merging, so both values of "k"
    // survive.
    ASSERT_EQ(sections.Count(), 2u);
    EXPECT_EQ(ValueOf(sections[1].values, "k"), "2");
    EXPECT_FALSE(LoadIniFile(fs, String("data\\b.ini"), sections));

    root.Write("data/tree.xml", "<?xml version='1.0'?>\n<root a='&lt;1&gt;'><child/></root>\n");
    CFileDataSimpleXMLNode::Handle tree = LoadSimpleXML(fs, String("data\\tree.xml"));
    ASSERT_TRUE(tree);
    EXPECT_STREQ(tree->GetAttribute(String("a")).GetText(), "<1>");
    EXPECT_FALSE(LoadSimpleXML(fs, String("data\\none.xml")));

    ASSERT_TRUE(SaveSimpleXML(fs, String("data\\copy.xml"), *tree));
    // Saving uses the indented form, escapes the value again and writes no XML declaration,
    // although the source had one.
    EXPECT_EQ(root.Read("data/copy.xml"), "<root a=\"&lt;1&gt;\">\n  <child />\n</root>\n");
}

TEST_F(TextFilesTest, ApplyKeyValuesConvertsBoundKeys)
{
    int32_t count = -1;
    float speed = -1.0f;
    int32_t untouched = 42;
    TDynArray<SKeyBinding> binding;
    AddKeyBinding(binding, String("speed"), {EFileDataConvertType::Float, &speed});
    AddKeyBinding(binding, String("count"), {EFileDataConvertType::Float, &speed});
    // Binding "count" again replaces the earlier entry, which leaves three bindings from four
    // calls. Had the old one stayed, 12 would also have been written to speed.
    AddKeyBinding(binding, String("count"), {EFileDataConvertType::Int, &count});
    AddKeyBinding(binding, String("absent"), {EFileDataConvertType::Int, &untouched});
    ASSERT_EQ(binding.Count(), 3u);

    KeyValueMap map;
    const std::string text = "count = 12\nspeed = 2.5\nunbound = 9\n";
    ASSERT_TRUE(ReadKeyValueText(text.c_str(), uint32_t(text.size()), map));
    // "unbound" has no binding and is ignored; "absent" has no value in the map, so its variable
    // keeps 42.
    ApplyKeyValues(fs, map, binding);
    EXPECT_EQ(count, 12);
    EXPECT_FLOAT_EQ(speed, 2.5f);
    EXPECT_EQ(untouched, 42);
}

TEST_F(TextFilesTest, LocalisationFromInMemoryFiles)
{
    // UTF-16 text, low byte first, behind its byte order mark FF FE, reading AddString(K "v").
    // Every character is followed by a written-out zero byte, and the size passed below leaves out
    // the terminator the compiler adds.
    const char bytes[] = "\xFF\xFE" "A\0d\0d\0S\0t\0r\0i\0n\0g\0(\0K\0 \0\"\0v\0\"\0)\0";
    ASSERT_TRUE(fs.CreateVirtualFile(String("data\\localisation_unicode\\Database_EN.uni"), bytes,
                                     sizeof(bytes) - 1));
    CFileSystemLocalizationFiles files(fs);
    CLocalization table(&files);
    // Only the bare name is given; the folder and the ".uni" ending are supplied during loading.
    ASSERT_TRUE(table.Load(String("Database_EN")));
    const UniString text = table.Translate(String("K"));
    EXPECT_EQ(std::u16string(text.GetText(), size_t(text.Length())), u"v");
    EXPECT_FALSE(table.Load(String("Database_FR")));
}
