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
// Builds both core groups before a test body runs and releases them after it, so the body may call
// Get on either. Tests that need another state, such as a group not yet built, use plain TEST
// instead.
class CoreStringsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CoreStrings.Build();
        CoreUniStrings.Build();
    }
    void TearDown() override
    {
        // Release runs in the reverse of the build order: wide first, then narrow.
        CoreUniStrings.Release();
        CoreStrings.Release();
    }
};

TEST_F(CoreStringsTest, AConstantAndARuntimeStringOfOneTextShareOneBody)
{
    // Joined at run time, so the text lies in a buffer of its own and not at the address of some
    // literal. Equal pointers below then show that String found an existing body for the text.
    const std::string text = std::string("gene") + "ric";
    const String made(text.c_str());
    // GetText gives a character pointer, and EXPECT_EQ on two of those compares addresses, not
    // characters. EXPECT_STREQ would also pass for two separate bodies with equal text.
    EXPECT_EQ(made.GetText(), CoreStrings.Get(ECoreString::Generic).GetText());
    EXPECT_EQ(String("/").GetText(), CoreStrings.Get(ECoreString::Slash).GetText());
    EXPECT_EQ(UniString(u"...").GetText(), CoreUniStrings.Get(ECoreUniString::ThreeDots).GetText());
}

TEST_F(CoreStringsTest, TheNarrowAndWideTrueAreDifferentBodies)
{
    const String& narrow = CoreStrings.Get(ECoreString::True);
    const UniString& wide = CoreUniStrings.Get(ECoreUniString::True);
    EXPECT_STREQ(narrow.GetText(), "true");
    EXPECT_EQ(wide.Length(), 4);
    // The two pointers have different character types and cannot be compared directly, so both are
    // cast to const void*.
    EXPECT_NE(static_cast<const void*>(narrow.GetText()), static_cast<const void*>(wide.GetText()));
}

TEST_F(CoreStringsTest, TheEmptyTextGivesTheSharedEmptyBody)
{
    EXPECT_EQ(String("").GetText(), String::Empty().GetText());
    // The cast selects the const char* constructor, so a null pointer is tested as a text and must
    // give the same body as "".
    EXPECT_EQ(String(static_cast<const char*>(nullptr)).GetText(), String::Empty().GetText());
    EXPECT_EQ(UniString(u"").GetText(), UniString::Empty().GetText());
}

TEST_F(CoreStringsTest, FixedSpaceIsTheByteFEAndTheWideCharacterAC)
{
    const String& narrow = CoreStrings.Get(ECoreString::FixedSpace);
    ASSERT_EQ(narrow.Length(), 1);
    // Plain char may be signed, where the byte FE reads as -2 and would not equal 0xFEu; the cast
    // makes it 254 on either kind of platform.
    EXPECT_EQ(static_cast<unsigned char>(narrow.GetText()[0]), 0xFEu);
    EXPECT_EQ(narrow.GetText(), String('\xFE').GetText());
    const UniString& wide = CoreUniStrings.Get(ECoreUniString::FixedSpace);
    ASSERT_EQ(wide.Length(), 1);
    EXPECT_EQ(wide.GetText()[0], char16_t(0x00AC));
}

TEST_F(CoreStringsTest, ReleasingLetsGoOfTheBodiesAndBuildingAgainWorks)
{
    // Undoes the fixture's build in the middle of the test. The group is built again below, so
    // TearDown finds it built as usual.
    CoreStrings.Release();
    EXPECT_FALSE(CoreStrings.IsBuilt());
    CoreStrings.Build();
    EXPECT_TRUE(CoreStrings.IsBuilt());
    EXPECT_STREQ(CoreStrings.Get(ECoreString::Default).GetText(), "default");
}

// ToBool reads the group's "t", "true", "f" and "false" in any case, with or
// without the group built.
TEST(CoreStringsToBool, ReadsTheGroupsWordsInAnyCase)
{
    // The words must match as a whole: "tr", "truex" and "ff" are false. A digit in front is
    // treated differently: "7x" is true although a letter follows.
    const struct
    {
        const char* text;
        bool value;
    } kCases[] = {{"t", true},  {"TRUE", true},  {"True", true}, {"f", false}, {"FALSE", false},
                  {"1", true},  {"0", false},    {"7x", true},   {"abc", false}, {"", false},
                  {"tr", false}, {"truex", false}, {"ff", false}};
    for (const auto& c : kCases)
        EXPECT_EQ(String(c.text).ToBool(), c.value) << c.text;
    // The cases above ran without this test building the group; these two repeat the check with it
    // built, in the case opposite to the usual one for "T".
    CoreStrings.Build();
    EXPECT_TRUE(String("T").ToBool());
    EXPECT_FALSE(String("f").ToBool());
    CoreStrings.Release();
}

// Reads through GetText, which the tests below use without calling Build first. Ids are made by
// casting 0 to Count() - 1, so a group's enumerators have to run from zero without gaps.
template <typename Group>
std::vector<std::string> Texts(const Group& group)
{
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < group.Count(); ++i)
        texts.emplace_back(group.GetText(typename Group::Id(i)));
    return texts;
}

// The script symbols are reached through a free function and a count, not a group object, so they
// need their own loop to give the same kind of list.
std::vector<std::string> SymbolNames()
{
    std::vector<std::string> texts;
    for (size_t i = 0; i < kScriptSymbolCount; ++i)
        texts.emplace_back(GetScriptSymbolName(EScriptSymbol(i)));
    return texts;
}

// Pairs the texts a group really holds with the number it is expected to hold; name only labels a
// failure.
struct SGroup
{
    const char* name;
    std::vector<std::string> texts;
    size_t count;
};

// The counts are written out by hand, so adding or removing a constant means changing its number
// here as well.
std::vector<SGroup> NarrowGroups()
{
    return {
        {"CoreStrings", Texts(CoreStrings), 70},
        {"LocalisationPaths", Texts(LocalisationPaths), 3},
        {"SystemEventNames", Texts(SystemEventNames), 8},
        {"SystemCommandNames", Texts(SystemCommandNames), 37},
        {"ActionCommandNames", Texts(ActionCommandNames), 58},
        {"DebugCommandNames", Texts(DebugCommandNames), 5},
        {"CVarDefaultPrefix", Texts(CVarDefaultPrefix), 1},
        {"ScriptSymbols", SymbolNames(), 534},
    };
}

TEST(ConstantGroups, EachGroupHasItsCountAndNoTextTwice)
{
    for (const SGroup& group : NarrowGroups())
    {
        EXPECT_EQ(group.texts.size(), group.count) << group.name;
        // A set drops repeats, so a text held twice makes it smaller than the list: three texts
        // with one repeated leave two.
        const std::set<std::string> unique(group.texts.begin(), group.texts.end());
        EXPECT_EQ(unique.size(), group.texts.size()) << group.name << " holds a text twice";
    }
    // The wide texts are char16_t and do not fit SGroup, so the same two checks are made here
    // separately.
    std::set<std::u16string> wide;
    for (uint32_t i = 0; i < CoreUniStrings.Count(); ++i)
        wide.insert(CoreUniStrings.GetText(ECoreUniString(i)));
    EXPECT_EQ(CoreUniStrings.Count(), 23u);
    EXPECT_EQ(wide.size(), CoreUniStrings.Count());
}

TEST(ConstantGroups, SpellingsThatAreEasyToGetWrong)
{
    // An enumerator cannot contain "+", "-" or a backslash, so its name and its text differ:
    // press_attack2 stands for "+attack2". The pair qm_Id and qm_ID differs only in case, and both
    // must survive.
    const struct
    {
        // Held as std::string so that EXPECT_EQ compares characters; with const char* it would
        // compare addresses.
        std::string actual;
        std::string expected;
    } kCases[] = {
        {CoreStrings.GetText(ECoreString::Backslash), "\\"},
        {CoreStrings.GetText(ECoreString::DoubleQuote), "\""},
        {CoreStrings.GetText(ECoreString::LineEnd), "\r\n"},
        {CoreStrings.GetText(ECoreString::LineFeed), "\n"},
        {CoreStrings.GetText(ECoreString::EightBlanks), "        "},
        {CoreStrings.GetText(ECoreString::FourDots), "...."},
        {CoreStrings.GetText(ECoreString::a), "a"},
        {CoreStrings.GetText(ECoreString::Digit9), "9"},
        {LocalisationPaths.GetText(ELocalisationPath::UnicodeFolder), "data\\localisation_unicode\\"},
        {LocalisationPaths.GetText(ELocalisationPath::OldFolder), "data\\localisation\\"},
        {SystemCommandNames.GetText(ESystemCommandName::underscore_version), "_version"},
        {SystemCommandNames.GetText(ESystemCommandName::r_screenshot_3d), "r_screenshot_3d"},
        {ActionCommandNames.GetText(EActionCommandName::release_weapon_circle), "-weapon_circle"},
        {ActionCommandNames.GetText(EActionCommandName::press_attack2), "+attack2"},
        {DebugCommandNames.GetText(EDebugCommandName::v_activate_occluder), "v_activate_occluder"},
        {SystemEventNames.GetText(ESystemEventName::eventAddClipboardObserver), "eventAddClipboardObserver"},
        {GetScriptSymbolName(EScriptSymbol::DoubleUnderscore_SqTypes), "__SqTypes"},
        {GetScriptSymbolName(EScriptSymbol::Underscore_set), "_set"},
        {GetScriptSymbolName(EScriptSymbol::VODoze), "VODoze"},
        {GetScriptSymbolName(EScriptSymbol::qm_Id), "qm_Id"},
        {GetScriptSymbolName(EScriptSymbol::qm_ID), "qm_ID"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.actual, c.expected);
    EXPECT_EQ(std::u16string(CoreUniStrings.GetText(ECoreUniString::FixedSpace)), u"\u00AC");
}

TEST(ConstantGroups, TheCommandGroupsBuildInOrderAndShareBodiesWithRuntimeNames)
{
    // No fixture is at work here, so the test builds the four groups itself before calling Get,
    // and releases them in reverse at the end.
    SystemCommandNames.Build();
    ActionCommandNames.Build();
    DebugCommandNames.Build();
    CVarDefaultPrefix.Build();
    // Address comparison again: the String made from the literal must end up with the body the
    // group already holds.
    EXPECT_EQ(SystemCommandNames.Get(ESystemCommandName::quit).GetText(), String("quit").GetText());
    EXPECT_EQ(ActionCommandNames.Get(EActionCommandName::press_use).GetText(), String("+use").GetText());
    EXPECT_EQ(DebugCommandNames.Get(EDebugCommandName::fx_dump_stats).GetText(), String("fx_dump_stats").GetText());
    EXPECT_STREQ(CVarDefaultPrefix.Get(ECVarDefaultPrefix::default_prefix).GetText(), "default:");
    CVarDefaultPrefix.Release();
    DebugCommandNames.Release();
    ActionCommandNames.Release();
    SystemCommandNames.Release();
}

// The group storage releases its members in reverse order of construction.
std::vector<int>* g_destroyed = nullptr;
// Writes its id to the list behind g_destroyed when it ends, so that pointer must be set before
// the first one is destroyed.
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
    // Being static, the slots outlive the local vector. They must be emptied before g_destroyed is
    // cleared, or a later destructor would write through a null pointer.
    static TStaticSlots<SNoted, 3> slots;
    EXPECT_FALSE(slots.IsBuilt());
    slots.Build([](uint32_t i) { return int(i) * 10; });
    // A second Build on built slots must change nothing: the first gave 0, 10 and 20, so slot 2
    // still reads 20 and not 99.
    slots.Build([](uint32_t) { return 99; });
    EXPECT_EQ(slots.Get(2).id, 20);
    slots.Release();
    // The repeated Release must find nothing left to destroy; otherwise the list below would hold
    // more than its three ids.
    slots.Release();
    EXPECT_EQ(destroyed, (std::vector<int>{20, 10, 0}));
    g_destroyed = nullptr;
}
}  // namespace
