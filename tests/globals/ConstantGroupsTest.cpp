// The constant groups on their own (built and released by each test, not by
// the program's list): shared bodies, the two kinds apart, the empty text,
// FixedSpace, the counts and the spellings that are easy to get wrong.

#include "app/SystemEventNames.h"
#include "console/CommandNames.h"
#include "core/ConstantGroup.h"
#include "core/CoreStrings.h"
#include "filesystem/localisation/LocalisationPaths.h"
#include "script/ScriptSymbol.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
class CoreStringsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BuildCoreStrings();
        BuildCoreUniStrings();
    }
    void TearDown() override
    {
        ReleaseCoreUniStrings();
        ReleaseCoreStrings();
    }
};

TEST_F(CoreStringsTest, AConstantAndARuntimeStringOfOneTextShareOneBody)
{
    const std::string text = std::string("gene") + "ric";
    const String made(text.c_str());
    EXPECT_EQ(made.GetText(), GetCoreString(ECoreString::Generic).GetText());
    EXPECT_EQ(String("/").GetText(), GetCoreString(ECoreString::Slash).GetText());
    EXPECT_EQ(UniString(u"...").GetText(), GetCoreUniString(ECoreUniString::ThreeDots).GetText());
}

TEST_F(CoreStringsTest, TheNarrowAndWideTrueAreDifferentBodies)
{
    const String& narrow = GetCoreString(ECoreString::True);
    const UniString& wide = GetCoreUniString(ECoreUniString::True);
    EXPECT_STREQ(narrow.GetText(), "true");
    EXPECT_EQ(wide.Length(), 4);
    EXPECT_NE(static_cast<const void*>(narrow.GetText()), static_cast<const void*>(wide.GetText()));
}

TEST_F(CoreStringsTest, TheEmptyTextGivesTheSharedEmptyBody)
{
    EXPECT_EQ(String("").GetText(), String::Empty().GetText());
    EXPECT_EQ(String(static_cast<const char*>(nullptr)).GetText(), String::Empty().GetText());
    EXPECT_EQ(UniString(u"").GetText(), UniString::Empty().GetText());
}

TEST_F(CoreStringsTest, FixedSpaceIsTheByteFEAndTheWideCharacterAC)
{
    const String& narrow = GetCoreString(ECoreString::FixedSpace);
    ASSERT_EQ(narrow.Length(), 1);
    EXPECT_EQ(static_cast<unsigned char>(narrow.GetText()[0]), 0xFEu);
    EXPECT_EQ(narrow.GetText(), String('\xFE').GetText());
    const UniString& wide = GetCoreUniString(ECoreUniString::FixedSpace);
    ASSERT_EQ(wide.Length(), 1);
    EXPECT_EQ(wide.GetText()[0], char16_t(0x00AC));
}

TEST_F(CoreStringsTest, ReleasingLetsGoOfTheBodiesAndBuildingAgainWorks)
{
    ReleaseCoreStrings();
    EXPECT_FALSE(AreCoreStringsBuilt());
    BuildCoreStrings();
    EXPECT_TRUE(AreCoreStringsBuilt());
    EXPECT_STREQ(GetCoreString(ECoreString::Default).GetText(), "default");
}

// ToBool reads the group's "t", "true", "f" and "false" in any case, with or
// without the group built.
TEST(CoreStringsToBool, ReadsTheGroupsWordsInAnyCase)
{
    const struct
    {
        const char* text;
        bool value;
    } kCases[] = {{"t", true},  {"TRUE", true},  {"True", true}, {"f", false}, {"FALSE", false},
                  {"1", true},  {"0", false},    {"7x", true},   {"abc", false}, {"", false},
                  {"tr", false}, {"truex", false}, {"ff", false}};
    for (const auto& c : kCases)
        EXPECT_EQ(String(c.text).ToBool(), c.value) << c.text;
    BuildCoreStrings();
    EXPECT_TRUE(String("T").ToBool());
    EXPECT_FALSE(String("f").ToBool());
    ReleaseCoreStrings();
}

std::vector<std::string> Texts(uint32_t count, const char* (*text)(uint32_t))
{
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < count; ++i)
        texts.emplace_back(text(i));
    return texts;
}

struct SGroup
{
    const char* name;
    std::vector<std::string> texts;
    size_t count;
};

std::vector<SGroup> NarrowGroups()
{
    return {
        {"CoreStrings", Texts(kCoreStringCount, [](uint32_t i) { return GetCoreStringText(ECoreString(i)); }), 70},
        {"LocalisationPaths",
         Texts(kLocalisationPathCount, [](uint32_t i) { return GetLocalisationPathText(ELocalisationPath(i)); }), 3},
        {"SystemEventNames",
         Texts(kSystemEventNameCount, [](uint32_t i) { return GetSystemEventNameText(ESystemEventName(i)); }), 8},
        {"SystemCommandNames",
         Texts(kSystemCommandNameCount, [](uint32_t i) { return GetCommandNameText(ESystemCommandName(i)); }), 37},
        {"ActionCommandNames",
         Texts(kActionCommandNameCount, [](uint32_t i) { return GetCommandNameText(EActionCommandName(i)); }), 58},
        {"DebugCommandNames",
         Texts(kDebugCommandNameCount, [](uint32_t i) { return GetCommandNameText(EDebugCommandName(i)); }), 5},
        {"ScriptSymbols",
         Texts(uint32_t(kScriptSymbolCount), [](uint32_t i) { return GetScriptSymbolName(EScriptSymbol(i)); }), 534},
    };
}

TEST(ConstantGroups, EachGroupHasItsCountAndNoTextTwice)
{
    for (const SGroup& group : NarrowGroups())
    {
        EXPECT_EQ(group.texts.size(), group.count) << group.name;
        const std::set<std::string> unique(group.texts.begin(), group.texts.end());
        EXPECT_EQ(unique.size(), group.texts.size()) << group.name << " holds a text twice";
    }
    std::set<std::u16string> wide;
    for (uint32_t i = 0; i < kCoreUniStringCount; ++i)
        wide.insert(GetCoreUniStringText(ECoreUniString(i)));
    EXPECT_EQ(kCoreUniStringCount, 23u);
    EXPECT_EQ(wide.size(), kCoreUniStringCount);
}

TEST(ConstantGroups, SpellingsThatAreEasyToGetWrong)
{
    const struct
    {
        std::string actual;
        std::string expected;
    } kCases[] = {
        {GetCoreStringText(ECoreString::Backslash), "\\"},
        {GetCoreStringText(ECoreString::DoubleQuote), "\""},
        {GetCoreStringText(ECoreString::LineEnd), "\r\n"},
        {GetCoreStringText(ECoreString::LineFeed), "\n"},
        {GetCoreStringText(ECoreString::EightBlanks), "        "},
        {GetCoreStringText(ECoreString::FourDots), "...."},
        {GetCoreStringText(ECoreString::a), "a"},
        {GetCoreStringText(ECoreString::Digit9), "9"},
        {GetLocalisationPathText(ELocalisationPath::UnicodeFolder), "data\\localisation_unicode\\"},
        {GetLocalisationPathText(ELocalisationPath::OldFolder), "data\\localisation\\"},
        {GetCommandNameText(ESystemCommandName::underscore_version), "_version"},
        {GetCommandNameText(ESystemCommandName::r_screenshot_3d), "r_screenshot_3d"},
        {GetCommandNameText(EActionCommandName::release_weapon_circle), "-weapon_circle"},
        {GetCommandNameText(EActionCommandName::press_attack2), "+attack2"},
        {GetCommandNameText(EDebugCommandName::v_activate_occluder), "v_activate_occluder"},
        {GetSystemEventNameText(ESystemEventName::eventAddClipboardObserver), "eventAddClipboardObserver"},
        {GetScriptSymbolName(EScriptSymbol::DoubleUnderscore_SqTypes), "__SqTypes"},
        {GetScriptSymbolName(EScriptSymbol::Underscore_set), "_set"},
        {GetScriptSymbolName(EScriptSymbol::VODoze), "VODoze"},
        {GetScriptSymbolName(EScriptSymbol::qm_Id), "qm_Id"},
        {GetScriptSymbolName(EScriptSymbol::qm_ID), "qm_ID"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.actual, c.expected);
    EXPECT_EQ(std::u16string(GetCoreUniStringText(ECoreUniString::FixedSpace)), u"\u00AC");
}

TEST(ConstantGroups, TheCommandGroupsBuildInOrderAndShareBodiesWithRuntimeNames)
{
    BuildSystemCommandNames();
    BuildActionCommandNames();
    BuildDebugCommandNames();
    BuildCVarDefaultPrefix();
    EXPECT_EQ(GetCommandName(ESystemCommandName::quit).GetText(), String("quit").GetText());
    EXPECT_EQ(GetCommandName(EActionCommandName::press_use).GetText(), String("+use").GetText());
    EXPECT_EQ(GetCommandName(EDebugCommandName::fx_dump_stats).GetText(), String("fx_dump_stats").GetText());
    EXPECT_STREQ(GetCVarDefaultPrefix().GetText(), "default:");
    ReleaseCVarDefaultPrefix();
    ReleaseDebugCommandNames();
    ReleaseActionCommandNames();
    ReleaseSystemCommandNames();
}

// The group storage releases its members in reverse order of construction.
std::vector<int>* g_destroyed = nullptr;
struct SNoted
{
    int id;
    explicit SNoted(int value) : id(value) {}
    ~SNoted() { g_destroyed->push_back(id); }
};

TEST(StaticSlots, BuildsInOrderReleasesInReverseAndOnlyOnce)
{
    std::vector<int> destroyed;
    g_destroyed = &destroyed;
    static TStaticSlots<SNoted, 3> slots;
    EXPECT_FALSE(slots.IsBuilt());
    slots.Build([](uint32_t i) { return int(i) * 10; });
    slots.Build([](uint32_t) { return 99; });
    EXPECT_EQ(slots.Get(2).id, 20);
    slots.Release();
    slots.Release();
    EXPECT_EQ(destroyed, (std::vector<int>{20, 10, 0}));
    g_destroyed = nullptr;
}
}  // namespace
