/*
 * Pins down how CPath turns text into components and back, how paths compare, order and nest, and
 * how ExtractFileName cuts a name out of raw text. Table rows go through a fresh CPath, and both
 * the component list and the joined text are compared, so a splitting error shows apart from a
 * joining error. Components copies a path into plain strings for that comparison.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrintString.h"
#include "filesystem/Path.h"

namespace
{
std::vector<std::string> Components(const CPath& path)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < path.GetCount(); ++i)
        out.push_back(path[i].c_str());
    return out;
}
} // namespace

TEST(Path, NormalisationTable)
{
    // Both slashes separate, and runs of them or ones at either end yield no empty component.
    // ASCII letters are lowered, while bytes such as \xC9 pass unchanged. "." and ".." stay
    // ordinary components.
    struct Case
    {
        const char* text;
        std::vector<std::string> components;
        const char* joined;
    } cases[] = {
        {"Data/Textures/A.dds", {"data", "textures", "a.dds"}, "data\\textures\\a.dds"},
        {"data\\textures\\a.dds", {"data", "textures", "a.dds"}, "data\\textures\\a.dds"},
        {"\\data\\\\textures\\a.dds\\", {"data", "textures", "a.dds"}, "data\\textures\\a.dds"},
        {"data/textures//a.dds/", {"data", "textures", "a.dds"}, "data\\textures\\a.dds"},
        {"", {}, ""},
        {"\\", {}, ""},
        {"/", {}, ""},
        {"\\/\\", {}, ""},
        {"data\\..\\x", {"data", "..", "x"}, "data\\..\\x"},
        {"c:\\Data", {"c:", "data"}, "c:\\data"},
        {"./A", {".", "a"}, ".\\a"},
        {"\xC9t\xC9", {"\xC9t\xC9"}, "\xC9t\xC9"},
    };
    for (const Case& c : cases)
    {
        CPath path{String(c.text)};
        EXPECT_EQ(Components(path), c.components) << c.text;
        EXPECT_EQ(std::string(path.ToString().c_str()), c.joined) << c.text;
    }
    EXPECT_EQ(CPath(String("Data/Textures/A.dds")), CPath(String("\\data\\\\textures\\a.dds\\")));
    // ".." is not resolved, so three components stand against one.
    EXPECT_NE(CPath(String("data\\..\\x")), CPath(String("x")));
}

TEST(Path, KeepCaseIsAnotherKey)
{
    CPath kept;
    kept.SetKeepCase("Shaders\\Deferred.fx");
    EXPECT_EQ(Components(kept), (std::vector<std::string>{"Shaders", "Deferred.fx"}));
    EXPECT_NE(kept, CPath(String("Shaders\\Deferred.fx")));
    CPath font;
    font.SetKeepCase("font//OUTLINE");
    EXPECT_EQ(Components(font), (std::vector<std::string>{"font", "OUTLINE"}));
}

TEST(Path, OrderPutsFewerComponentsFirst)
{
    // The component count decides before the text: two components sort ahead of three although "z"
    // follows "a".
    CPath two(String("z\\z")), three(String("a\\a\\a"));
    EXPECT_TRUE(two < three);
    EXPECT_FALSE(three < two);
    CPath a(String("a\\b")), b(String("a\\c"));
    EXPECT_NE(a < b, b < a) << "a strict order between paths of one length";
    EXPECT_FALSE(a < a);
}

TEST(Path, ParentAndBeginsWith)
{
    EXPECT_EQ(CPath(String("a\\b\\c")).GetParent(), CPath(String("a\\b")));
    EXPECT_TRUE(CPath(String("a")).GetParent().IsEmpty());
    EXPECT_TRUE(CPath().GetParent().IsEmpty());

    CPath x(String("data\\maps\\x"));
    EXPECT_TRUE(x.BeginsWith(CPath(String("data\\maps"))));
    EXPECT_TRUE(x.BeginsWith(CPath(String("DATA"))));
    EXPECT_TRUE(x.BeginsWith(CPath()));
    EXPECT_FALSE(CPath(String("data")).BeginsWith(CPath(String("data\\maps"))));
    // Whole components must match, so "map" is no prefix of "maps".
    EXPECT_FALSE(x.BeginsWith(CPath(String("data\\map"))));
}

TEST(Path, OverlongTextIsRefusedCleanly)
{
    std::string longest(CPath::kMaxLength - 1, 'a');
    CPath path;
    EXPECT_TRUE(path.Set(longest.c_str()));
    EXPECT_EQ(path.GetCount(), 1u);

    std::string tooLong(CPath::kMaxLength, 'a');
    EXPECT_FALSE(path.Set(tooLong.c_str()));
    EXPECT_TRUE(path.IsEmpty()) << "the old content is dropped too";
    EXPECT_FALSE(path.SetKeepCase((tooLong + "\\b").c_str()));
    EXPECT_TRUE(path.IsEmpty());
}

TEST(Path, ExtractFileNameTable)
{
    // When the text holds a "/", the cut falls after the last one and later backslashes stay, as
    // in "a/b\c.txt" giving "b\c". Otherwise it falls after the last backslash. The last dot then
    // ends the name, which leaves ".hidden" empty.
    struct Case
    {
        const char* path;
        const char* name;
    } cases[] = {
        {"data\\maps\\level.nut", "level"}, {"archive.tar.gz", "archive.tar"}, {"a/b\\c.txt", "b\\c"},
        {"a\\b", "b"},  {"x", "x"}, {"dir\\", ""}, {".hidden", ""}, {"a\\b/c\\d.txt", "c\\d"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ExtractFileName(String(c.path)).c_str(), c.name) << c.path;
}
