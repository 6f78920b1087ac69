/*
 * Checks how placeholders such as $KEY_JUMP$ in a text turn into button tags: on the keyboard from
 * the bound key and its translated name, on the pad from a glyph number that the layout variables
 * can change. The fixture owns the bindings, the strings and the replacer; a test arranges them,
 * sends a text through Replace and compares the UTF-16 result with one built by PadTag or KeyTag.
 * The placeholder table and the spacing and layout variables live outside the fixture and are
 * shared by all tests. SetUp therefore builds the table and sets the spacing, and TearDown puts
 * the variables back.
 */
#include "console/definitions/SystemVars.h"
#include "console/definitions/UserInterfaceVars.h"
#include "filesystem/localisation/Localization.h"
#include "input/InputBindings.h"
#include "menus/KeyPlaceholders.h"

#include "MenuTestText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Pads a tag and also stands in for blanks inside a key name. It is a single UTF-16 unit, so a
// filler count equals a count of units.
constexpr char16_t kFiller = 0x00AC;

// The glyph number sits in the opening tag and only fillers lie between the tags: PadTag(11, 2)
// gives "<BTN11>", two fillers, "</BTN>".
std::u16string PadTag(int glyph, int fillers)
{
    return Widen(("<BTN" + std::to_string(glyph) + ">").c_str()) + std::u16string(size_t(fillers), kFiller) +
           u"</BTN>";
}

// The keyboard tag as the player sees it: the name between fillers, every
// blank of the name a filler too when blanksToFillers.
std::u16string KeyTag(std::u16string name, int fillers, bool blanksToFillers)
{
    // The name is a by-value copy, so the caller's text stays intact. "SPACE BAR" with 4 fillers
    // becomes four fillers, SPACE, one filler, BAR, four fillers.
    if (blanksToFillers)
        for (char16_t& c : name)
            if (c == u' ')
                c = kFiller;
    // The count must not be negative: the cast to size_t would turn it into a huge length.
    const std::u16string pad(size_t(fillers), kFiller);
    return u"<BTN>" + pad + name + pad + u"</BTN>";
}

// A new fixture object is made for each test, so bindings and strings never carry over from one
// test to the next; the variables would.
class KeyPlaceholdersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Built for each test, so that a test run alone does not depend on another having filled
        // the table.
        KeyPlaceholders.Build();
        // Must come before the first Bind; UnregisterCommands in TearDown is its counterpart.
        bindings.RegisterKeysAndActions();
        // This text replaces $KEYS_MOVE$ bare, without a tag, while the unassigned text below is
        // shown inside one.
        localization.SetString(String("UI_keys_move"), UniString(u"W A S D"));
        localization.SetString(String("UI_keyname_unassigned"), UniString(u"no key"));
        // The expected tags count four fillers on each side, so tests that don't set the spacing
        // themselves rely on these two values.
        ui_key_icon_spaces.SetInt(4);
        ui_pad_icon_spaces.SetInt(4);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed ASSERT has left the test body early, so the restoring
        // is done here and not at the end of each test.
        bindings.UnregisterCommands();
        for (CVar* v : {&s_pad_layout_sticks, &s_pad_layout_triggers, &s_pad_layout_buttons})
            v->SetInt(0);
        ui_key_icon_spaces.SetInt(4);
        ui_pad_icon_spaces.SetInt(4);
    }

    // Each placeholder twice in a sentence: every occurrence is replaced.
    static std::u16string Sentence(const std::u16string& part) { return u"Press " + part + u" or " + part + u"."; }

    // Returns plain UTF-16 units for comparing. The text passes through c_str(), so it must not
    // contain a zero unit.
    std::u16string Replace(const std::u16string& text, bool pad)
    {
        SKeyPlaceholderSources sources{&bindings, &localization};
        return AsU16(placeholders.Replace(UniString(text.c_str()), pad, sources));
    }

    CInputBindings bindings;
    CLocalization localization;
    // One replacer serves all calls of a test. A result wrongly kept from before a change of
    // bindings would show up in the next comparison.
    CKeyPlaceholders placeholders;
};

// Only the space key gets a translation here; the other bound keys show their own name in upper
// case, as "mouse_left" becomes MOUSE_LEFT.
TEST_F(KeyPlaceholdersTest, KeyboardModeNamesTheBoundKeyOfEveryPlaceholder)
{
    localization.SetString(String("UI_keyname_space"), UniString(u"space bar"));
    // key: the key bound to the placeholder's command (null: none bound);
    // shown: what replaces it.
    struct Row
    {
        const char* placeholder;
        const char* key;
        std::u16string shown;
    };
    // The rows must follow the order of EKeyPlaceholder, because the loop below uses the index as
    // the enum value. With a null key, $KEYS_MOVE$ still gets its translated text, while the other
    // such rows keep their placeholder.
    const Row rows[] = {
        {"$KEYS_MOVE$", nullptr, u"W A S D"},
        {"$KEY_JUMP$", "space", KeyTag(u"SPACE BAR", 4, true)},
        {"$KEY_RELOAD$", "r", KeyTag(u"R", 4, true)},
        {"$KEY_CROUCH$", "c", KeyTag(u"C", 4, true)},
        {"$KEY_MOVE_FORWARD$", "w", KeyTag(u"W", 4, true)},
        {"$KEY_MOVE_BACKWARD$", "s", KeyTag(u"S", 4, true)},
        {"$KEY_MOVE_LEFT$", "a", KeyTag(u"A", 4, true)},
        {"$KEY_MOVE_RIGHT$", "d", KeyTag(u"D", 4, true)},
        {"$KEY_ATTACK_PRIMARY$", "mouse_left", KeyTag(u"MOUSE_LEFT", 4, true)},
        {"$KEY_ATTACK_SECONDARY$", "mouse_right", KeyTag(u"MOUSE_RIGHT", 4, true)},
        {"$KEY_SPRINT$", "shift_left", KeyTag(u"SHIFT_LEFT", 4, true)},
        {"$KEY_STATUS$", nullptr, u"$KEY_STATUS$"},
        {"$KEY_UPGRADES$", nullptr, u"$KEY_UPGRADES$"},
        {"$KEY_ZOOM$", nullptr, u"$KEY_ZOOM$"},
        {"$KEY_FAST_ATTACK$", nullptr, u"$KEY_FAST_ATTACK$"},
        {"$KEY_USE$", "e", KeyTag(u"E", 4, true)},
        {"$KEY_FLASHLIGHT$", "f", KeyTag(u"F", 4, true)},
        {"$KEY_WEAPON_1$", "1", KeyTag(u"1", 4, true)},
        {"$KEY_WEAPON_2$", "2", KeyTag(u"2", 4, true)},
        {"$KEY_WEAPON_3$", "3", KeyTag(u"3", 4, true)},
        {"$KEY_WEAPON_4$", "4", KeyTag(u"4", 4, true)},
        {"$KEY_WEAPON_5$", "5", KeyTag(u"5", 4, true)},
        {"$KEY_WEAPON_6$", "6", KeyTag(u"6", 4, true)},
        {"$KEY_WEAPON_7$", "7", KeyTag(u"7", 4, true)},
        {"$KEY_WEAPON_8$", "8", KeyTag(u"8", 4, true)},
        {"$KEY_WEAPON_9$", "9", KeyTag(u"9", 4, true)},
        {"$KEY_OBJECTIVES$", "o", KeyTag(u"O", 4, true)},
        {"$KEY_WEAPONS$", nullptr, u"$KEY_WEAPONS$"},
        {"$KEY_PDA$", "tab", KeyTag(u"TAB", 4, true)},
    };
    // Catches an enum value added without a row, but not a wrong order; the name comparison in the
    // loop does that.
    static_assert(sizeof(rows) / sizeof(rows[0]) == size_t(EKeyPlaceholder::Count));
    // All keys are bound before the first replacement, each to one command. If reload looked up
    // the command of use, it would show E instead of R.
    for (uint32_t i = 0; i < KeyPlaceholders.Count(); ++i)
    {
        const Row& row = rows[i];
        ASSERT_EQ(AsU16(KeyPlaceholders.Get(EKeyPlaceholder(i))), Widen(row.placeholder));
        if (row.key != nullptr)
        {
            ASSERT_TRUE(bindings.Bind(String(row.key), String(GetKeyPlaceholderCommand(EKeyPlaceholder(i))), true))
                << row.key;
        }
    }
    // Joined without gaps, the closing "$" of one name touches the opening "$" of the next, also
    // after names that stay, as in "$KEY_STATUS$$KEY_UPGRADES$". A scan that got out of step there
    // would miss the following placeholder.
    std::u16string all;
    std::u16string expected;
    for (const Row& row : rows)
    {
        EXPECT_EQ(Replace(Sentence(Widen(row.placeholder)), false), Sentence(row.shown)) << row.placeholder;
        all += Widen(row.placeholder);
        expected += row.shown;
    }
    // All of them in one text, one after the other.
    EXPECT_EQ(Replace(all, false), expected);
}

TEST_F(KeyPlaceholdersTest, KeyboardModeChoosesTheKeyAndItsName)
{
    // The row below binds "shift+e" and must still find this string under "Shift+e", so the case
    // of the modifier differs between the two.
    localization.SetString(String("UI_keyname_Shift+e"), UniString(u"shift and e"));
    struct Row
    {
        const char* what;
        // Bindings of "+use" in key-code order: (key name, enabled).
        std::vector<std::pair<const char*, bool>> keys;
        int fillers;
        std::u16string shown;
    };
    // An enabled binding wins over a disabled one that comes earlier, yet a disabled one is still
    // better than the unassigned text. Key names are upper-cased; the unassigned text keeps its
    // case and its blanks.
    const Row rows[] = {
        {"nothing bound: the unassigned text, blanks kept", {}, 4, KeyTag(u"no key", 4, false)},
        {"first of two enabled", {{"e", true}, {"f", true}}, 4, KeyTag(u"E", 4, true)},
        {"first of two disabled: the second", {{"e", false}, {"f", true}}, 4, KeyTag(u"F", 4, true)},
        {"a lone disabled binding still names its key", {{"e", false}}, 4, KeyTag(u"E", 4, true)},
        {"translated name upper-cased, blanks become fillers", {{"shift+e", true}}, 4,
         KeyTag(u"SHIFT AND E", 4, true)},
        {"untranslated name with its modifier", {{"ctrl+e", true}}, 4, KeyTag(u"CTRL+E", 4, true)},
        {"filler count follows the variable", {{"e", true}}, 1, KeyTag(u"E", 1, true)},
        {"no fillers", {}, 0, KeyTag(u"no key", 0, false)},
    };
    for (const Row& row : rows)
    {
        // Drops the previous row's keys, otherwise the rows with an empty list would still find
        // one.
        bindings.ClearBindings();
        for (const auto& [key, enabled] : row.keys)
            ASSERT_TRUE(bindings.Bind(String(key), String("+use"), enabled)) << key;
        ui_key_icon_spaces.SetInt(row.fillers);
        EXPECT_EQ(Replace(u"[$KEY_USE$]", false), u"[" + row.shown + u"]") << row.what;
    }
}

TEST_F(KeyPlaceholdersTest, PadModeUsesThePadPromptsForEveryLayout)
{
    // Glyph per layout: default, sticks, triggers, buttons; 0 stays as it is.
    struct Row
    {
        const char* placeholder;
        // The columns follow the order of the layouts array below. $KEY_SPRINT$, for example, is
        // 24 except in the buttons layout, where it trades places with $KEY_WEAPONS$ and becomes
        // 23.
        int glyph[4];
    };
    const Row rows[] = {
        {"$KEYS_MOVE$", {25, 26, 25, 25}},       {"$KEY_JUMP$", {11, 11, 11, 11}},
        {"$KEY_RELOAD$", {13, 13, 13, 13}},      {"$KEY_CROUCH$", {0, 0, 0, 0}},
        {"$KEY_MOVE_FORWARD$", {2, 7, 2, 2}},    {"$KEY_MOVE_BACKWARD$", {3, 8, 3, 3}},
        {"$KEY_MOVE_LEFT$", {4, 9, 4, 4}},       {"$KEY_MOVE_RIGHT$", {5, 10, 5, 5}},
        {"$KEY_ATTACK_PRIMARY$", {22, 22, 21, 22}}, {"$KEY_ATTACK_SECONDARY$", {21, 21, 22, 21}},
        {"$KEY_SPRINT$", {24, 24, 24, 23}},      {"$KEY_STATUS$", {0, 0, 0, 0}},
        {"$KEY_UPGRADES$", {0, 0, 0, 0}},        {"$KEY_ZOOM$", {0, 0, 0, 0}},
        {"$KEY_FAST_ATTACK$", {0, 0, 0, 0}},     {"$KEY_USE$", {13, 13, 13, 13}},
        {"$KEY_FLASHLIGHT$", {16, 16, 16, 16}},  {"$KEY_WEAPON_1$", {13, 13, 13, 13}},
        {"$KEY_WEAPON_2$", {12, 12, 12, 12}},    {"$KEY_WEAPON_3$", {14, 14, 14, 14}},
        {"$KEY_WEAPON_4$", {0, 0, 0, 0}},        {"$KEY_WEAPON_5$", {0, 0, 0, 0}},
        {"$KEY_WEAPON_6$", {0, 0, 0, 0}},        {"$KEY_WEAPON_7$", {0, 0, 0, 0}},
        {"$KEY_WEAPON_8$", {0, 0, 0, 0}},        {"$KEY_WEAPON_9$", {0, 0, 0, 0}},
        {"$KEY_OBJECTIVES$", {15, 15, 15, 15}},  {"$KEY_WEAPONS$", {23, 23, 23, 24}},
        {"$KEY_PDA$", {20, 20, 20, 20}},
    };
    static_assert(sizeof(rows) / sizeof(rows[0]) == size_t(EKeyPlaceholder::Count));
    // Bound keys change nothing in pad mode.
    bindings.Bind(String("space"), String("+jump"), true);
    // The default layout has no variable, hence the null entry. Each variable is reset before the
    // next is set, so layouts are tried one at a time and never combined.
    CVar* layouts[4] = {nullptr, &s_pad_layout_sticks, &s_pad_layout_triggers, &s_pad_layout_buttons};
    // Differs from the keyboard spacing, which stays at 4, so reading the wrong variable would
    // give four fillers instead of two.
    ui_pad_icon_spaces.SetInt(2);
    for (int layout = 0; layout < 4; ++layout)
    {
        if (layouts[layout] != nullptr)
            layouts[layout]->SetInt(1);
        for (const Row& row : rows)
        {
            const int glyph = row.glyph[layout];
            const std::u16string shown = glyph != 0 ? PadTag(glyph, 2) : Widen(row.placeholder);
            EXPECT_EQ(Replace(Sentence(Widen(row.placeholder)), true), Sentence(shown))
                << row.placeholder << " layout " << layout;
        }
        if (layouts[layout] != nullptr)
            layouts[layout]->SetInt(0);
    }
}

TEST_F(KeyPlaceholdersTest, TextsWithoutAKnownPlaceholderStayAsTheyAre)
{
    // With jump bound, a near miss such as "$KEY_JUMP $" that was matched by mistake would have a
    // key to show and fail the comparison.
    bindings.Bind(String("space"), String("+jump"), true);
    // Covers a missing sign at either end, lower case, a blank before the closing sign, and an
    // unknown name followed by a lone "$".
    const std::u16string texts[] = {u"", u"no placeholder at all", u"$", u"$$", u"$KEY_JUMP", u"KEY_JUMP$",
                                    u"$key_jump$", u"$KEY_UNKNOWN$ costs $5", u"$KEY_JUMP $"};
    for (const std::u16string& text : texts)
    {
        for (bool pad : {false, true})
            EXPECT_EQ(Replace(text, pad), text) << (pad ? "pad" : "keyboard");
    }
    // Without "$" the very same text comes back, not a copy.
    const UniString plain(u"Hold the line");
    // Calls the replacer directly, because the fixture's Replace converts the result and would
    // lose the body to compare.
    SKeyPlaceholderSources sources{&bindings, &localization};
    EXPECT_EQ(placeholders.Replace(plain, false, sources).GetBody(), plain.GetBody());
    EXPECT_EQ(placeholders.Replace(plain, true, sources).GetBody(), plain.GetBody());
}

// Texts shown frame after frame, with and without placeholders, more of them
// than the texts remembered as plain: each pass gives every text's own
// result, a plain text its own body.
TEST_F(KeyPlaceholdersTest, RepeatedTextsKeepTheirOwnResults)
{
    bindings.Bind(String("space"), String("+jump"), true);
    localization.SetString(String("UI_keyname_space"), UniString(u"space"));
    const auto text = [](const std::u16string& units) { return UniString(units.c_str()); };
    std::vector<UniString> plain, keyed;
    // The number makes each text unique, so an answer taken from another text shows in the
    // comparison.
    for (int i = 0; i < 100; ++i)
    {
        plain.push_back(text(u"Objective " + Widen(std::to_string(i).c_str())));
        keyed.push_back(text(u"Press $KEY_JUMP$ " + Widen(std::to_string(i).c_str())));
    }
    SKeyPlaceholderSources sources{&bindings, &localization};
    // From the second pass on, each text returns after all the others have gone through the same
    // replacer, plain and keyed in turn.
    for (int pass = 0; pass < 3; ++pass)
        for (size_t i = 0; i < plain.size(); ++i)
        {
            EXPECT_EQ(placeholders.Replace(plain[i], false, sources).GetBody(), plain[i].GetBody()) << i;
            EXPECT_EQ(AsU16(placeholders.Replace(keyed[i], false, sources)),
                      u"Press " + KeyTag(u"SPACE", 4, true) + u" " + Widen(std::to_string(i).c_str()))
                << i;
        }
}

TEST_F(KeyPlaceholdersTest, WithoutBindingsOrTranslationsCommandsReadUnassigned)
{
    // The sources name neither bindings nor strings, so nothing set up in the fixture may appear:
    // string keys are shown as they are, and $KEY_ZOOM$ stays.
    SKeyPlaceholderSources none;
    const UniString text(u"$KEY_JUMP$ $KEYS_MOVE$ $KEY_ZOOM$");
    // The spacing comes from the variable and not from the sources, so four fillers still apply.
    const std::u16string pad(4, kFiller);
    EXPECT_EQ(AsU16(placeholders.Replace(text, false, none)),
              u"<BTN>" + pad + u"UI_keyname_unassigned" + pad + u"</BTN> UI_keys_move $KEY_ZOOM$");
}
} // namespace
