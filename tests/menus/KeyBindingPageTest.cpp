// The key-binding page over the menu harness and a real binding store: key
// events enter through the store's key routing (as the input ring's drain
// delivers them), key buttons are pressed as the UI presses them, and the
// rows' keys, the top dialog, the store's hook and the binding table are
// read back.

#include "support/menus/MenuHarness.h"

#include "console/CCommands.h"
#include "core/StringTranslator.h"
#include "filesystem/FileStd.h"
#include "filesystem/FileWriterContainer.h"
#include "filesystem/localisation/Localization.h"
#include "input/InputBindings.h"
#include "menus/options/GameMenuOptionsControlsKeys.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIDialogContainer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace key_binding_page_test
{

// Codes handed to the store directly, without a lookup by name. Code 7 serves as a key that has no
// name: the page cannot bind it, so the prompt must stay open when it arrives.
constexpr int32_t kEscape = 27;
constexpr int32_t kPadA = 182;
constexpr int32_t kUnnamed = 7;

class CKatanaScripts : public IConsoleScripts
{
public:
    // Answers the one question the tests vary and gives false for any other function name,
    // whatever the arguments.
    bool CallUser(const char* function, std::initializer_list<SScriptArg>) override
    {
        return std::string(function) == "IsKatanaEnabled" && katana;
    }
    // Decides whether the third weapon has a row: the controls list holds 36 entries when true and
    // 35 when false.
    bool katana = true;
};

// Labels are their keys.
class CKeyTexts : public IInputTexts
{
public:
    UniString Translate(const String& key) override { return UniString(key); }
};

// The UI forms as the store's routing reaches them: the harness's forms
// manager, with every key it is offered noted.
class CNotingForms : public IUIForms
{
public:
    // Claims each key so that the store offers all keys that get past its hook; whether the real
    // manager wants one is asked in OnKey, after the key has been noted.
    bool WantsKey(int32_t code) override { return true; }
    // Noting comes before forwarding, so keys shows what reached the forms even if no manager
    // exists or it declines. A key absent from the list was consumed earlier, by the page's hook.
    bool OnKey(int32_t code, bool down) override
    {
        keys.push_back(std::to_string(code) + (down ? " down" : " up"));
        CUIFormsManager* forms = CUIFormsManager::GetCurrent();
        return forms != nullptr && forms->WantsKey(code) && forms->OnKey(code, down);
    }
    std::vector<std::string> keys;
};

using Keys = std::vector<std::pair<std::string, std::string>>;

// One page rig: texts (labels are their own keys), the store with its
// commands registered, the harness on the page stack below the page.
class CKeysRig
{
public:
    // The texts are made the global translator and table before the page exists, and the services
    // are set before the store registers its keys. The harness comes last since it receives the
    // store. The two question texts differ in shape, so the dialog text alone tells which one is
    // open and in what order its arguments were filled in.
    explicit CKeysRig(bool katana = true)
    {
        texts.SetString(String("UI_question_bind_key"), UniString("Key for %s"));
        texts.SetString(String("UI_question_bind_key_overwrite"), UniString("%s is on %s; use for %s?"));
        texts.SetString(String("UI_keyname_space"), UniString("Space bar"));
        m_previousTranslator = SetStringTranslator(&texts);
        m_previousTable = GetLocalization();
        SetLocalization(&texts);
        scripts.katana = katana;
        SInputServices services;
        services.script = &scripts;
        services.forms = &forms;
        services.texts = &labels;
        bindings.SetServices(services);
        bindings.RegisterKeysAndActions();
        harness = std::make_unique<CMenuHarness>(CMenuHarness::EAnswer::AtOnce, &bindings);
        harness->Start();
        // The forms take keys, as the running program's do.
        harness->forms->SetEnabled(true);
    }
    // The harness goes first, because its page may still be the store's key hook and the harness
    // was given the store's address. The commands are then unregistered, and the global table and
    // translator are put back while texts is still alive.
    ~CKeysRig()
    {
        harness.reset();
        bindings.UnregisterCommands();
        SetLocalization(m_previousTable);
        SetStringTranslator(m_previousTranslator);
    }

    // Places the parent pages on the stack, shows the keys page above them and lets the menus
    // settle, so the page can be used at once. The result is null if some other page, or none,
    // ended up open.
    CGameMenuOptionsControlsKeys* Open()
    {
        harness->SetStack({"main", "options", "options/controls"});
        harness->manager->ShowMenu(String("options/controls/keys"), 0);
        harness->Settle();
        return Page();
    }
    // Looks the page up anew on each call instead of keeping a pointer, so it turns null once the
    // page is closed. PressSlot and ButtonText use the result without a check and need the page
    // open.
    CGameMenuOptionsControlsKeys* Page()
    {
        return dynamic_cast<CGameMenuOptionsControlsKeys*>(harness->manager->GetOpenPage());
    }
    // The index returned serves three places alike: the controls list, the page's row buttons and
    // the pairs from RowKeys. An unknown label records a failure and returns 0, which keeps the
    // following indexing in range while the test still fails.
    int32_t Row(const char* label)
    {
        const auto& list = bindings.GetControlsList();
        for (uint32_t i = 0; i < list.Count(); ++i)
            if (CMenuHarness::Narrow(list[i].label) == label)
                return int32_t(i);
        ADD_FAILURE() << "no row " << label;
        return 0;
    }
    // Slot 0 is the row's first key and any other value its second. Rows whose entry has no press
    // command have no buttons, and the assertion catches those.
    void PressSlot(const char* label, int32_t slot)
    {
        const auto* buttons = Page()->FindRowButtons(Row(label));
        ASSERT_NE(buttons, nullptr) << label;
        (slot == 0 ? buttons->first : buttons->second)->Press();
    }
    // A key down (and, unless held, up) through the store's routing;
    // windowsKey -1 marks the pad.
    void Key(int32_t code, int32_t windowsKey = 0, bool release = true)
    {
        bindings.OnKey(code, true, windowsKey);
        if (release)
            bindings.OnKey(code, false, windowsKey);
    }
    int32_t Code(const char* name) { return bindings.FindKeyCode(String(name)); }
    // A copy of both key names per entry, in list order. Tests take one before an action and
    // compare it with one taken afterwards, so a change in an unrelated row shows up too.
    Keys RowKeys()
    {
        Keys out;
        for (const SControlsEntry& entry : bindings.GetControlsList())
            out.emplace_back(entry.firstKey.GetText(), entry.secondKey.GetText());
        return out;
    }
    std::string ButtonText(const char* label, int32_t slot)
    {
        const auto* buttons = Page()->FindRowButtons(Row(label));
        return CMenuHarness::Narrow((slot == 0 ? buttons->first : buttons->second)->GetValueText());
    }
    // Gives the dialog id and its text, as in "1002 Key for ...", where 1002 is the prompt for a
    // key and 1001 the question about a key already in use. A dialog that is closed or waiting to
    // be destroyed can still be the top one, so it is reported as none.
    std::string TopDialog()
    {
        CUIDialogQuestion* top = harness->TopQuestion();
        if (top == nullptr || top->IsDialogClosed() || CGameMenuManager::IsPendingDestroy(Ptr<CUIItem>(top)))
            return "";
        return std::to_string(top->dialogId) + " " + CMenuHarness::Narrow(top->GetDisplayedText());
    }

    CLocalization texts;
    CKatanaScripts scripts;
    CNotingForms forms;
    CKeyTexts labels;
    // Declared after the services whose addresses it is given and before the harness that is given
    // its own address, so reverse destruction keeps each one alive for as long as it is referred
    // to.
    CInputBindings bindings;
    std::unique_ptr<CMenuHarness> harness;

private:
    const IStringTranslator* m_previousTranslator = nullptr;
    CLocalization* m_previousTable = nullptr;
};

TEST(KeyBindingPage, BuildsOneRowPerEntryFromTheFreshControlsList)
{
    CKeysRig rig;
    // An action without a key gets its default when the key is free; the
    // second row with "f9" finds it taken.
    rig.bindings.Bind(String("+x"), String("+jump"), true);
    CGameMenuOptionsControlsKeys* page = rig.Open();
    ASSERT_NE(page, nullptr);
    const auto& list = rig.bindings.GetControlsList();
    EXPECT_EQ(list.Count(), 36u);
    for (uint32_t i = 0; i < list.Count(); ++i)
        EXPECT_EQ(page->FindRowButtons(int32_t(i)) == nullptr, list[i].pressCommand.IsEmpty()) << i;
    EXPECT_EQ(rig.ButtonText("UI_option_controls_key_jump", 0), "X");
    EXPECT_EQ(rig.ButtonText("UI_option_controls_key_quickload", 0), "F9");
    EXPECT_EQ(rig.ButtonText("UI_option_controls_key_load_last", 0), "");
    // Keys filled in from the defaults while the page opens do not count as a change by the
    // player, so OK stays disabled.
    EXPECT_TRUE(page->GetOkButton()->IsDisabled());
    EXPECT_FALSE(page->GetApplyButton());
}

TEST(KeyBindingPage, CaptureScenarios)
{
    struct Edit
    {
        const char* label;
        int32_t slot;
        const char* key;
    };
    // Edits are differences from the rows as they stand after opening, so an empty list means that
    // no row may change. Either key or code names the pressed key, and answer replies to the
    // question that may follow.
    struct Scenario
    {
        const char* name;
        const char* label;
        int32_t slot;
        const char* key;   // key name pressed (null: the code below)
        int32_t code;
        int32_t answer;    // -1 none, 0 OK, 1 Cancel, 2 the Escape key
        std::vector<Edit> edits;
        const char* dialog; // open afterwards ("" none)
        bool hooked;
    };
    // By default jump has "space", move forward "w" and use "e". A key from the row's other slot
    // moves over without a question, while a key from another row opens the question. From then on
    // the page is no longer the hook, so hooked is true only where the prompt is still waiting.
    const Scenario scenarios[] = {
        {"escape", "UI_option_controls_key_jump", 0, nullptr, kEscape, -1, {}, "", false},
        {"unnamed key", "UI_option_controls_key_jump", 1, nullptr, kUnnamed, -1, {},
         "1002 Key for UI_option_controls_key_jump", true},
        {"own key", "UI_option_controls_key_jump", 0, "space", 0, -1, {}, "", false},
        {"other slot of the row", "UI_option_controls_key_jump", 1, "space", 0, -1,
         {{"UI_option_controls_key_jump", 0, ""}, {"UI_option_controls_key_jump", 1, "space"}}, "", false},
        {"free key", "UI_option_controls_key_jump", 1, "k", 0, -1, {{"UI_option_controls_key_jump", 1, "k"}}, "",
         false},
        {"other row, question open", "UI_option_controls_key_jump", 0, "w", 0, -1, {},
         "1001 W is on UI_option_controls_key_move_forward; use for UI_option_controls_key_jump?", false},
        {"other row, OK", "UI_option_controls_key_jump", 0, "w", 0, 0,
         {{"UI_option_controls_key_move_forward", 0, ""}, {"UI_option_controls_key_jump", 0, "w"}}, "", false},
        {"other row, Cancel", "UI_option_controls_key_jump", 0, "w", 0, 1, {}, "", false},
        {"other row, Escape", "UI_option_controls_key_jump", 0, "w", 0, 2, {}, "", false},
        {"space shows its key name", "UI_option_controls_key_use", 1, "space", 0, -1, {},
         "1001 SPACE BAR is on UI_option_controls_key_jump; use for UI_option_controls_key_use?", false},
    };
    for (const Scenario& s : scenarios)
    {
        SCOPED_TRACE(s.name);
        CKeysRig rig;
        ASSERT_NE(rig.Open(), nullptr);
        Keys expected = rig.RowKeys();
        for (const Edit& edit : s.edits)
        {
            // Builds the expected table by applying the edits to the copy; an empty key clears the
            // slot.
            auto& row = expected[size_t(rig.Row(edit.label))];
            (edit.slot == 0 ? row.first : row.second) = edit.key;
        }
        rig.PressSlot(s.label, s.slot);
        // Pressing a key button makes the page the store's hook, which is how it sees the next key
        // ahead of the forms.
        EXPECT_EQ(rig.bindings.GetKeyHook(), rig.Page());
        rig.forms.keys.clear();
        const int32_t code = s.key != nullptr ? rig.Code(s.key) : s.code;
        // The second argument only has to differ from -1 here, to mark the key as coming from the
        // keyboard or mouse.
        rig.Key(code, code);
        // Escape for the question arrives through the forms, since the hook was given up when the
        // question opened. It must have the same result as Cancel: no row changes and no dialog
        // remains.
        if (s.answer == 2)
            rig.Key(kEscape, kEscape);
        else if (s.answer >= 0)
            rig.harness->Answer(s.answer);
        rig.harness->Frame();
        EXPECT_EQ(rig.RowKeys(), expected);
        EXPECT_EQ(rig.TopDialog(), s.dialog);
        EXPECT_EQ(rig.bindings.GetKeyHook() != nullptr, s.hooked);
        // A key the page cannot name is passed on instead of being swallowed, so the forms see
        // both its press and its release.
        if (s.code == kUnnamed)
        {
            EXPECT_EQ(rig.forms.keys, (std::vector<std::string>{"7 down", "7 up"}));
        }
    }
}

TEST(KeyBindingPage, AKeyTwoOtherRowsHoldIsAskedForByTheFirstAndTakenFromBoth)
{
    CKeysRig rig;
    rig.bindings.Bind(String("+g"), String("weapon_next_ranged"), true);
    rig.bindings.Bind(String("+b"), String("menu_pda"), true);
    // The same key under a name without the plus sign, which makes a second entry beside "+g".
    // This is how two rows come to hold "g", something the page itself avoids when it assigns
    // keys.
    rig.bindings.Bind(String("g"), String("menu_pda"), true);
    ASSERT_NE(rig.Open(), nullptr);
    const int32_t ranged = rig.Row("UI_option_controls_key_toggle_weapon_ranged");
    const int32_t pda = rig.Row("UI_option_controls_key_pda");
    ASSERT_EQ(rig.RowKeys()[size_t(ranged)], (std::pair<std::string, std::string>("g", "")));
    ASSERT_EQ(rig.RowKeys()[size_t(pda)], (std::pair<std::string, std::string>("b", "g")));

    rig.PressSlot("UI_option_controls_key_use", 0);
    rig.Key(rig.Code("g"), 'G');
    // The question names one holder, the ranged weapon row, although the PDA row also has the key.
    // A single OK then empties both slots, leaving the PDA row its first key "b".
    EXPECT_EQ(rig.TopDialog(),
              "1001 G is on UI_option_controls_key_toggle_weapon_ranged; use for UI_option_controls_key_use?");
    rig.harness->Answer(0);
    const Keys keys = rig.RowKeys();
    EXPECT_EQ(keys[size_t(ranged)], (std::pair<std::string, std::string>("", "")));
    EXPECT_EQ(keys[size_t(pda)], (std::pair<std::string, std::string>("b", "")));
    EXPECT_EQ(keys[size_t(rig.Row("UI_option_controls_key_use"))], (std::pair<std::string, std::string>("g", "")));
    EXPECT_EQ(rig.ButtonText("UI_option_controls_key_pda", 1), "");
}

TEST(KeyBindingPage, PadMouseModifiersAndReleasesWhileThePromptIsOpen)
{
    // Each key is taken into the second slot of the row that holds it by
    // default (or of jump), so no question comes between.
    struct Case
    {
        const char* name;
        const char* label;
        int32_t code; // 0: the key name below
        const char* key;
        int32_t windowsKey;
        bool release; // only the key-up is sent
        bool taken;   // false: nothing changes and the prompt stays
    };
    const char* jump = "UI_option_controls_key_jump";
    const Case cases[] = {
        {"pad A", jump, kPadA, nullptr, -1, false, false},
        {"pad Escape", jump, kEscape, nullptr, -1, false, false},
        {"left click", "UI_option_controls_key_attack1", 0, "mouse_left", 1, false, true},
        {"wheel up", "UI_option_controls_key_mode_next", 0, "mouse_wheel_up", 0, false, true},
        {"left Shift", "UI_option_controls_key_sprint", 0, "shift_left", 16, false, true},
        {"right Shift", jump, 0, "shift_right", 16, false, true},
        {"Control", jump, 0, "ctrl", 17, false, true},
        {"Alt", jump, 0, "alt", 18, false, true},
        {"key-up", jump, 0, "k", 'K', true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CKeysRig rig;
        ASSERT_NE(rig.Open(), nullptr);
        rig.PressSlot(c.label, 1);
        const int32_t code = c.key != nullptr ? rig.Code(c.key) : c.code;
        // A name the store does not know must stop the case here, before a meaningless code is
        // sent.
        ASSERT_GE(code, 0);
        // One event per case, a press or a release but not both, so the outcome can be traced to
        // that event alone.
        rig.bindings.OnKey(code, !c.release, c.windowsKey);
        rig.harness->Frame();
        const std::string slot = rig.RowKeys()[size_t(rig.Row(c.label))].second;
        // Escape is the exception to the table: it takes no key, yet it closes the prompt and
        // gives up the hook, even when it is marked as coming from the pad. Pad A and the lone
        // key-up change nothing and leave the page waiting.
        const bool escape = code == kEscape;
        EXPECT_EQ(slot, c.taken ? c.key : "");
        EXPECT_EQ(rig.TopDialog(), c.taken || escape ? "" : std::string("1002 Key for ") + c.label);
        EXPECT_EQ(rig.bindings.GetKeyHook(), c.taken || escape ? nullptr : rig.Page());
    }
}

TEST(KeyBindingPage, DisplayNames)
{
    CKeysRig rig;
    CGameMenuOptionsControlsKeys* page = rig.Open();
    ASSERT_NE(page, nullptr);
    // A key with a "UI_keyname_" text shows that text in capitals, so "Space bar" becomes "SPACE
    // BAR". One without falls back to its own name in capitals, and an empty name stays empty.
    const std::pair<const char*, const char*> rows[] = {
        {"space", "SPACE BAR"}, {"f5", "F5"}, {"mouse_left", "MOUSE_LEFT"}, {"", ""}};
    for (const auto& [name, shown] : rows)
        EXPECT_EQ(CMenuHarness::Narrow(page->GetKeyDisplayName(String(name))), shown) << name;
}

// The binding table as "binding=command flag" lines, sorted.
std::vector<std::string> TableLines(const CInputBindings& bindings)
{
    // One line looks like "+k=+jump 1", where the last digit is the enabled flag. Sorting makes
    // two stores comparable without regard to the order of their maps.
    TMap<String, CCommandBind> lines;
    bindings.CollectBindings(lines, nullptr);
    std::vector<std::string> out;
    for (const auto& entry : lines)
        out.push_back(std::string(entry.key.GetText()) + "=" + entry.value.command.GetText() + " " +
                      (entry.value.enabled ? "1" : "0"));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(KeyBindingPage, OkRebindsTheListedCommandsAndWritesTheBindsFile)
{
    CKeysRig rig;
    // A binds file placed jump under Shift and on a second key.
    rig.bindings.Bind(String("+shift+j"), String("+jump"), true);
    rig.bindings.Bind(String("+n"), String("+jump"), false);
    rig.bindings.Bind(String("-n"), String("-jump"), false);
    // A command the page does not list stays where it is.
    rig.bindings.Bind(String("+f12"), String("screenshot"), true);
    CGameMenuOptionsControlsKeys* page = rig.Open();
    ASSERT_NE(page, nullptr);
    std::filesystem::path file = std::filesystem::temp_directory_path() / "corv_keys_binds.cfg";
    // Stands in for the config save that OK sets off: it writes the store's bindings at that
    // moment. The writer ends with the callback, before the test opens the file for reading.
    rig.harness->saves.onSaveConfig = [&] {
        CFileStd* out = new CFileStd();
        ASSERT_TRUE(out->OpenWrite(String(file.string().c_str()), false));
        CFileWriterContainer writer(out);
        rig.bindings.WriteBindFile(writer);
    };

    // jump: the shift binding was found first; move it to "k" in slot 0,
    // "n" stays second. ingame stats moves to "u"; use loses both keys.
    rig.PressSlot("UI_option_controls_key_jump", 0);
    rig.Key(rig.Code("k"), 'K');
    rig.PressSlot("UI_option_controls_key_ingame_stats", 1);
    rig.Key(rig.Code("u"), 'U');
    // Replaces "n" in the second slot. As "e" belongs to use, the question opens and OK takes the
    // key away from that row, so jump ends with "k" and "e".
    rig.PressSlot("UI_option_controls_key_jump", 1);
    rig.Key(rig.Code("e"), 'E');
    rig.harness->Answer(0);
    ASSERT_FALSE(page->GetOkButton()->IsDisabled());
    page->GetOkButton()->Press();
    rig.harness->Frame();

    std::vector<std::string> lines = TableLines(rig.bindings);
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    // The flag is 1 for a first-slot key and 0 for a second-slot key. Each press line has a
    // release partner: for jump the sign of the command changes with it, while ingame_stats is
    // bound under the same text both times.
    for (const char* line : {"+k=+jump 1", "-k=-jump 1", "+e=+jump 0", "-e=-jump 0", "+tab=ingame_stats 1",
                             "-tab=ingame_stats 1", "+u=ingame_stats 0", "-u=ingame_stats 0", "+f12=screenshot 1",
                             "+q=weapon_next 1", "+mouse_left=+attack 1", "-mouse_left=-attack 1"})
        EXPECT_TRUE(has(line)) << line;
    for (const char* line : {"+shift+j=+jump 1", "+n=+jump 0", "-n=-jump 0", "+space=+jump 1"})
        EXPECT_FALSE(has(line)) << line;
    // The search includes the equals sign, so it matches a command that starts with +use or -use
    // and not a key name that contains those letters.
    for (const std::string& line : lines)
        EXPECT_TRUE(line.find("=+use") == std::string::npos && line.find("=-use") == std::string::npos) << line;

    // The file holds one bind line per bound line, and run through the
    // console into a fresh store it gives the same table.
    std::ifstream in(file);
    std::vector<std::string> written;
    // Cuts off a carriage return where there is one; without it find gives npos and substr keeps
    // the whole line.
    for (std::string line; std::getline(in, line);)
        written.push_back(line.substr(0, line.find('\r')));
    std::vector<std::string> expectedFile;
    {
        TMap<String, CCommandBind> bound;
        rig.bindings.CollectBindings(bound, nullptr);
        // Spells out the expected file format: a first-slot key gives bind +k "+jump", and a
        // second-slot key has "0" in quotes after the command.
        for (const auto& entry : bound)
            expectedFile.push_back(std::string("bind ") + entry.key.GetText() + " \"" +
                                   entry.value.command.GetText() + "\"" + (entry.value.enabled ? "" : " \"0\""));
    }
    std::sort(written.begin(), written.end());
    std::sort(expectedFile.begin(), expectedFile.end());
    EXPECT_EQ(written, expectedFile);
    const std::vector<std::string> before = TableLines(rig.bindings);
    // Registering the fresh store directs the console's bind command to it, so the lines run below
    // fill this store and leave the rig's alone. The rig's table was copied beforehand for the
    // comparison.
    CInputBindings fresh;
    fresh.SetServices(SInputServices());
    fresh.RegisterKeysAndActions();
    for (const std::string& line : written)
        CCommands::Global().ExecuteLine(String(line.c_str()), COMMAND_EXECUTE);
    EXPECT_EQ(TableLines(fresh), before);
    fresh.UnregisterCommands();
    // The rig registers again after the fresh store has withdrawn its commands, so the rig's
    // destructor finds its own commands to unregister.
    rig.bindings.RegisterKeysAndActions();
    std::filesystem::remove(file);
}

TEST(KeyBindingPage, DefaultAndTheButtonStates)
{
    CKeysRig rig;
    rig.bindings.Bind(String("+x"), String("+jump"), true);
    CGameMenuOptionsControlsKeys* page = rig.Open();
    ASSERT_NE(page, nullptr);
    // Jump on "x" instead of "space" is a departure from the defaults, which enables Default, but
    // the player has not changed anything yet, so OK stays disabled.
    EXPECT_FALSE(page->AreOwnSettingsDefault());
    EXPECT_FALSE(page->GetDefaultButton()->IsDisabled());
    EXPECT_TRUE(page->GetOkButton()->IsDisabled());

    page->GetDefaultButton()->Press();
    Keys keys = rig.RowKeys();
    const auto& list = rig.bindings.GetControlsList();
    for (uint32_t i = 0; i < list.Count(); ++i)
    {
        // "f9" is the default of quick load and of load last: the first of
        // them keeps it.
        const bool shared = CMenuHarness::Narrow(list[i].label) == "UI_option_controls_key_load_last";
        // After Default each row has its default in the first slot and nothing in the second,
        // which also removes "x" from jump. The index i refers to the same entry in keys and list.
        EXPECT_EQ(keys[i], (std::pair<std::string, std::string>(shared ? "" : list[i].defaultKey.GetText(), ""))) << i;
    }
    EXPECT_EQ(rig.ButtonText("UI_option_controls_key_quickload", 0), "F9");
    EXPECT_EQ(rig.ButtonText("UI_option_controls_key_jump", 0), "SPACE BAR");
    EXPECT_TRUE(page->GetDefaultButton()->IsDisabled()) << "the shared key's split counts as the defaults";
    EXPECT_FALSE(page->GetOkButton()->IsDisabled());

    // After OK "f9" quick-loads, as the shipped bindings have it; load last
    // keeps no key of its own.
    page->GetOkButton()->Press();
    EXPECT_STREQ(rig.bindings.GetBinding(rig.Code("f9")).pressLines[0].GetText(), "quickload");
    // Looked up by command rather than by key, this shows that "load" was left without a binding
    // anywhere, not merely off "f9".
    TDynArray<SBoundKey> load;
    rig.bindings.FindKeysForCommand(String("load"), load);
    EXPECT_EQ(load.Count(), 0u);
}

// OK closes the page with its animation and the controls page waits for it;
// a shutdown before that animation ends opens nothing when the forms then
// tear the closing page down.
TEST(KeyBindingPage, AShutdownDuringTheClosingAnimationOpensNoPage)
{
    CKeysRig rig;
    CGameMenuOptionsControlsKeys* page = rig.Open();
    ASSERT_NE(page, nullptr);
    page->GetDefaultButton()->Press();
    page->GetOkButton()->Press();
    // No frame runs between OK and the shutdown, so the closing animation is still pending.
    // Clearing the forms then destroys the page, and that must not be taken for the end of the
    // animation, which would open the controls page.
    rig.harness->manager->Shutdown();
    rig.harness->forms->Clear();
    EXPECT_EQ(rig.harness->manager->GetOpenPage(), nullptr);
}

TEST(KeyBindingPage, WithoutTheThirdWeaponThereIsNoRowAndItsBindingsStay)
{
    CKeysRig rig(false);
    // Bound by hand so that there is something to lose: the page has no row for this command and
    // must not touch it.
    rig.bindings.Bind(String("+3"), String("select_weapon 3"), true);
    CGameMenuOptionsControlsKeys* page = rig.Open();
    ASSERT_NE(page, nullptr);
    for (const SControlsEntry& entry : rig.bindings.GetControlsList())
        EXPECT_NE(CMenuHarness::Narrow(entry.label), "UI_option_controls_key_weapon3");
    EXPECT_EQ(rig.bindings.GetControlsList().Count(), 35u);
    // Some change is needed to enable OK. Saving rebinds the commands in the list, and with this
    // row absent "select_weapon 3" is not among them, so key 3 keeps it.
    rig.PressSlot("UI_option_controls_key_jump", 0);
    rig.Key(rig.Code("k"), 'K');
    page->GetOkButton()->Press();
    EXPECT_STREQ(rig.bindings.GetBinding(rig.Code("3")).pressLines[0].GetText(), "select_weapon 3");
}

TEST(KeyBindingPage, APageClosedWhileWaitingIsNeverReachedAgain)
{
    enum class EClose
    {
        CloseMenu,
        ClearStack,
    };
    // Four combinations: each way of closing, once with the key prompt open and once with the
    // question open. The page is the store's hook in the first state and not in the second, so
    // both need checking.
    for (EClose close : {EClose::CloseMenu, EClose::ClearStack})
        for (bool question : {false, true})
        {
            SCOPED_TRACE(std::string(close == EClose::CloseMenu ? "CloseMenu" : "stack clear") +
                         (question ? ", question open" : ", prompt open"));
            CKeysRig rig;
            ASSERT_NE(rig.Open(), nullptr);
            rig.PressSlot("UI_option_controls_key_jump", 0);
            if (question)
                rig.Key(rig.Code("w"), 'W');
            const Keys before = rig.RowKeys();
            // Both paths go round the page's own buttons, so giving up the hook and closing the
            // dialog have to happen as part of the page being closed.
            if (close == EClose::CloseMenu)
                rig.harness->manager->CloseMenu(false, false);
            else
                rig.harness->manager->ClearMenuStack(false, false);
            rig.harness->Settle();
            EXPECT_EQ(rig.Page(), nullptr);
            EXPECT_EQ(rig.bindings.GetKeyHook(), nullptr);
            EXPECT_EQ(rig.TopDialog(), "");
            rig.forms.keys.clear();
            // "k" is free and a waiting prompt would take it at once. Both events must reach the
            // forms and the rows must match the earlier copy, which shows that nothing of the
            // closed page is still listening.
            rig.Key(rig.Code("k"), 'K');
            EXPECT_EQ(rig.forms.keys, (std::vector<std::string>{std::to_string(rig.Code("k")) + " down",
                                                                std::to_string(rig.Code("k")) + " up"}));
            EXPECT_EQ(rig.RowKeys(), before);
        }
}

} // namespace key_binding_page_test
