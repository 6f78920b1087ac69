/*
 * Drives CInputBindings against fakes for the host, scripts, console, menus and texts. Input goes
 * in as command lines through the global CCommands table or as key events through OnKey. Results
 * are read back from the binding table, from g_ran, from the calls the script fake records and
 * from the events pushed to the host fake. The fixture wires the fakes and registers the keys,
 * actions and recording commands before each test. Values set on a fake stay until the test
 * changes them, so the steps inside a test depend on their order.
 */
#include "console/CCommands.h"
#include "core/StringOps.h"
#include "filesystem/FileStd.h"
#include "filesystem/FileWriterContainer.h"
#include "input/InputBindings.h"
#include "InputFakes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

namespace
{

std::vector<std::string> g_ran;

// Joins the arguments with single spaces, the command name being the first of them, so a bare
// "rec_press" is recorded as exactly that word.
bool RecordCommand(int32_t, const TDynArray<String>& args, SCommandResult&)
{
    std::string line;
    for (const String& a : args)
        line += (line.empty() ? "" : " ") + std::string(a.GetText());
    g_ran.push_back(line);
    return true;
}

class Bindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // g_ran is a global that outlives the fixture, so lines left by an earlier test would
        // otherwise show up in this one.
        g_ran.clear();
        SInputServices services;
        services.host = &host;
        services.script = &script;
        services.console = &console;
        services.menus = &menus;
        services.texts = &texts;
        bindings.SetServices(services);
        bindings.RegisterKeysAndActions();
        for (const char* name : {"rec_press", "rec_release", "rec_plain", "rec_shift", "quicksave"})
            CCommands::Global().Register(name, &RecordCommand, 3);
    }
    FakeHost host;
    FakeScript script;
    FakeConsole console;
    FakeMenus menus;
    FakeTexts texts;
    CInputBindings bindings;
};

TEST_F(Bindings, KeyNamesMatchTheirCodesAndUnnamedCodesCannotBeBound)
{
    const std::pair<int, const char*> rows[] = {{8, "backspace"}, {45, "-"},       {92, "\\"},
                                                {96, "`"},         {128, "command"}, {148, "num_5"},
                                                {163, "f15"},      {165, "mouse_double_click"},
                                                {172, "numpad0"},  {181, "numpad9"}, {122, "z"}};
    for (const auto& [code, name] : rows)
    {
        EXPECT_EQ(bindings.FindKeyCode(String(name)), code) << name;
        EXPECT_STREQ(bindings.GetKeyName(code).GetText(), name);
    }
    EXPECT_EQ(bindings.GetKeyNameMap().Count(), 107u);
    // 65 is upper-case A, which has no name; that is why binding "A" fails below while "z" is
    // found as 122. 182 is the first code past numpad9.
    for (int code : {0, 7, 65, 182, 255})
        EXPECT_TRUE(bindings.GetKeyName(code).IsEmpty()) << code;
    EXPECT_FALSE(bindings.Bind(String("A"), String("x"), true));
}

TEST_F(Bindings, BindParserTable)
{
    struct Row
    {
        const char* name;
        int code;
        int kind; // 0 press 1 release 2 plain
        int combination;
    };
    // The combination index merges modifier bits: shift 1, alt 2, ctrl 4. Shift with ctrl gives 5
    // in either order, and a repeated modifier counts once, so "ctrl+ctrl+e" stays 4. The unknown
    // word in "+bogus+e" is skipped and the key still binds. A minus after the sign or after a
    // modifier names the key with code 45.
    const Row rows[] = {
        {"+e", 101, 0, 0},           {"-e", 101, 1, 0},          {"e", 101, 2, 0},
        {"+shift+ctrl+e", 101, 0, 5}, {"+ctrl+shift+e", 101, 0, 5}, {"shift+shift+e", 101, 2, 1},
        {"ctrl+ctrl+e", 101, 2, 4},  {"+bogus+e", 101, 0, 0},     {"-alt+-", 45, 1, 2},
        {"+-", 45, 0, 0},
    };
    for (const Row& row : rows)
    {
        // Several rows write to the same slot of key 101, so a command left by an earlier row
        // could make a later one pass.
        bindings.ClearBindings();
        ASSERT_TRUE(bindings.Bind(String(row.name), String("cmd"), true)) << row.name;
        const SKeyBinding& b = bindings.GetBinding(row.code);
        // A key keeps three arrays of command lines, one per kind, and each is indexed by the
        // modifier combination.
        const String* lines = row.kind == 0 ? b.pressLines : (row.kind == 1 ? b.releaseLines : b.plainLines);
        EXPECT_STREQ(lines[row.combination].GetText(), "cmd") << row.name;
    }
    SCommandResult result;
    TDynArray<String> args;
    args.PushBack(String("bind"));
    // A lone "-" is refused although it is the name of code 45; with a sign in front, as in "+-",
    // the same key binds. The message repeats the argument as typed.
    args.PushBack(String("-"));
    args.PushBack(String("x"));
    EXPECT_FALSE(CInputBindings::OnBindCommand(1, args, result));
    EXPECT_STREQ(result.message.GetText(), "Unknown key code: -");
}

TEST_F(Bindings, BindCommandFlagAndRemoval)
{
    // The optional third argument "0" stores the binding as disabled.
    EXPECT_TRUE(CCommands::Global().ExecuteLine(String("bind +e \"+use\" \"0\""), 1));
    EXPECT_EQ(bindings.GetBinding(101).enabled, 0);
    // The enabled flag belongs to the key and not to a single line: binding the release line
    // without a flag turns key 101 back on, though the press line was the one stored with "0".
    EXPECT_TRUE(CCommands::Global().ExecuteLine(String("bind -e \"x\""), 1));
    EXPECT_EQ(bindings.GetBinding(101).enabled, 1);
    // A key with no command after it empties that one line.
    EXPECT_TRUE(CCommands::Global().ExecuteLine(String("bind +e"), 1));
    EXPECT_TRUE(bindings.GetBinding(101).pressLines[0].IsEmpty());
    bindings.ClearBindings();
    // Without arguments the command lists the bindings, and with nothing bound it prints nothing.
    // The listing uses the same syntax that bind accepts.
    EXPECT_TRUE(CCommands::Global().ExecuteLine(String("bind"), 1));
    EXPECT_TRUE(console.printed.empty());
    bindings.Bind(String("shift+f5"), String("quicksave"), true);
    EXPECT_TRUE(CCommands::Global().ExecuteLine(String("bind"), 1));
    EXPECT_EQ(console.printed, (std::vector<std::string>{"bind shift+f5 \"quicksave\"\n"}));
}

TEST_F(Bindings, FindKeysForCommandGivesDisplayNames)
{
    bindings.Bind(String("+e"), String("+use"), true);
    bindings.Bind(String("-shift+e"), String("+use"), true);
    TDynArray<SBoundKey> keys;
    bindings.FindKeysForCommand(String("+use"), keys);
    // The search reports one entry for each matching line, so a key bound twice appears twice. The
    // display name keeps the modifiers but drops the press or release sign.
    ASSERT_EQ(keys.Count(), 2u);
    EXPECT_STREQ(keys[0].displayName.GetText(), "e");
    EXPECT_STREQ(keys[1].displayName.GetText(), "Shift+e");
    EXPECT_EQ(keys[1].code, 101);
    // 7 is 1 + 2 + 4, all three modifiers; the display order is Alt, Ctrl, Shift and does not
    // follow the bit order.
    EXPECT_STREQ(CInputBindings::GetModifierDisplayPrefix(7).GetText(), "Alt+Ctrl+Shift+");
}

TEST_F(Bindings, HelpTextPadsNamesToTenColumns)
{
    String help = bindings.BindHelpText();
    // Searching backwards from position 0 can match just at the start, so this is a prefix test.
    EXPECT_EQ(std::string(help.GetText()).rfind("usage: bind [+|-][shift+][ctrl+][alt+]<key> <command>\nkey codes:\n", 0), 0u);
    EXPECT_NE(std::string(help.GetText()).find("backspace "), std::string::npos);
    // mouse_left already fills ten columns, so it gets ten more blanks instead of none, while the
    // nine letters of backspace need just one to reach the column. The name and the text after it
    // therefore never touch.
    EXPECT_NE(std::string(help.GetText()).find("mouse_left          "), std::string::npos);
}

TEST_F(Bindings, ClearCommandBindingsEmptiesOnlyThoseCommands)
{
    bindings.Bind(String("+e"), String("+use"), true);
    bindings.Bind(String("f"), String("flashlight_toggle"), true);
    TDynArray<String> commands;
    commands.PushBack(String("+use"));
    bindings.ClearCommandBindings(commands);
    EXPECT_FALSE(bindings.GetBinding(101).IsBound());
    EXPECT_TRUE(bindings.GetBinding(102).IsBound());
}

// One command line with the outcome expected of it. scriptTakes is the script's answer to
// ButtonDown and ButtonUp: when true the script has dealt with the button and its state flag stays
// clear, as the second +move_forward row shows.
struct ActionRow
{
    const char* line;
    bool scriptTakes;
    int flag;        // -1 none
    int flagAfter;   // expected flag value
    std::vector<std::string> calls;
};

TEST_F(Bindings, ActionCommandTable)
{
    // The call lists are compared whole and in order, so an extra call fails a row too. Questions
    // the script does not answer count as refused: +jump stops after AllowJump with flag 10 clear,
    // and weapon_mode_next stops after AllowChangeWeapon.
    const ActionRow rows[] = {
        {"+move_forward", false, 4, 1, {"ButtonDown(4)"}},
        {"+move_forward", true, 4, 0, {"ButtonDown(4)"}},
        {"+look_down", false, 9, 1, {"ButtonDown(9)"}},
        {"+attack", false, 12, 1, {"ButtonDown(12)", "PCFire(1)"}},
        {"+attack2", false, 13, 1, {"ButtonDown(13)", "PCFire(2)"}},
        {"+attack3", false, 14, 1, {"ButtonDown(14)", "PCSpecialPowerOn()"}},
        {"+jump", false, 10, 0, {"ButtonDown(10)", "AllowJump()"}},
        {"+use", false, -1, 0, {"PCUse(true)"}},
        {"-zoom", false, -1, 0, {"PCZoom(false)"}},
        {"weapon_next", false, -1, 0, {"PCWeaponNext(1)"}},
        {"weapon_prev", false, -1, 0, {"PCWeaponNext(-1)"}},
        {"select_weapon 3", false, -1, 0, {"PCSelectWeapon(3)"}},
        {"weapon_mode_next 1", false, -1, 0, {"AllowChangeWeapon()"}},
        {"flashlight_toggle", false, -1, 0, {"PCFlashlight()"}},
        {"+weapon_circle", false, -1, 0, {"PCWeaponCircle(true)"}},
    };
    for (const ActionRow& row : rows)
    {
        script.calls.clear();
        script.answers.clear();
        script.answers["ButtonDown"] = row.scriptTakes;
        script.answers["ButtonUp"] = row.scriptTakes;
        // Button states survive from row to row. The first row leaves flag 4 set, and the second
        // expects it clear.
        for (int i = 0; i < 18; ++i)
            bindings.SetButtonState(i, false);
        EXPECT_TRUE(CCommands::Global().ExecuteLine(String(row.line), 1)) << row.line;
        EXPECT_EQ(script.calls, row.calls) << row.line;
        if (row.flag >= 0)
        {
            EXPECT_EQ(bindings.GetButtonState(row.flag), row.flagAfter != 0) << row.line;
        }
    }
}

TEST_F(Bindings, ActionCommandsHonourPauseCountdownBlockAndMode4)
{
    // Once the script allows the change, the command goes past the question that ended it in the
    // table above.
    script.answers["AllowChangeWeapon"] = true;
    CCommands::Global().ExecuteLine(String("weapon_mode_next 1"), 1);
    EXPECT_EQ(script.calls.back(), "PCSelectWeaponMode(100,true)");
    CCommands::Global().ExecuteLine(String("weapon_mode_prev x"), 1);
    EXPECT_EQ(script.calls.back(), "PCSelectWeaponMode(-1,false)");

    script.answers["AllowJump"] = true;
    CCommands::Global().ExecuteLine(String("+jump"), 1);
    EXPECT_TRUE(bindings.GetButtonState(10));
    // Starting to sprint drops a jump that is still held: state 16 comes on and state 10 goes off.
    CCommands::Global().ExecuteLine(String("+sprint"), 1);
    EXPECT_TRUE(bindings.GetButtonState(16));
    EXPECT_FALSE(bindings.GetButtonState(10));

    // A pause value of 2 lets the command through. A value of 1, or a nonzero inactive value
    // further down, drops it before the scripts hear of it.
    host.pause = 2;
    CCommands::Global().ExecuteLine(String("+move_left"), 1);
    EXPECT_TRUE(bindings.GetButtonState(2));
    host.pause = 1;
    script.calls.clear();
    CCommands::Global().ExecuteLine(String("-move_left"), 1);
    EXPECT_TRUE(script.calls.empty());
    host.pause = 0;
    host.inactive = 1;
    CCommands::Global().ExecuteLine(String("-move_left"), 1);
    EXPECT_TRUE(script.calls.empty());
    host.inactive = 0;

    CCommands::Global().ExecuteLine(String("-weapon_circle"), 4);
    EXPECT_EQ(script.calls.back(), "PCWeaponCircle(false)");
    // While the player is blocked even -weapon_circle, which ran a moment ago with the same mode
    // 4, reaches no script.
    bindings.BlockPlayer(true);
    script.calls.clear();
    CCommands::Global().ExecuteLine(String("-weapon_circle"), 4);
    CCommands::Global().ExecuteLine(String("+move_left"), 1);
    EXPECT_TRUE(script.calls.empty());
    bindings.BlockPlayer(false);
    // The block is lifted here, so the refusal comes from running with 4: +move_left does not
    // accept it, whereas -weapon_circle does.
    EXPECT_FALSE(CCommands::Global().ExecuteLine(String("+move_left"), 4));

    script.answers["AllowChangeWeapon"] = true;
    script.weaponSlot = "w1";
    CCommands::Global().ExecuteLine(String("toggle_weapon"), 1);
    EXPECT_EQ(script.calls.back(), "PCSelectWeapon(2)");

    SCommandResult result;
    TDynArray<String> args;
    // The handler is called directly with the command name as its sole argument; the missing mode
    // makes it fail and return the usage text.
    args.PushBack(String("weapon_mode"));
    EXPECT_FALSE(CInputBindings::OnActionCommand(1, args, result));
    EXPECT_STREQ(result.message.GetText(), "Usage: weapon_mode <mode>");
}

// With shift held, pressing e finds no press line for shift and falls back to the unmodified
// rec_press. The plain line for shift+e runs after it, and the release then uses its own shift
// line.
TEST_F(Bindings, RoutingModifierFallbackAndReleaseLines)
{
    bindings.Bind(String("+e"), String("rec_press"), true);
    bindings.Bind(String("-shift+e"), String("rec_release"), true);
    bindings.Bind(String("shift+e"), String("rec_shift"), true);
    bindings.OnKey(KEY_SHIFT_LEFT, true, 0x10);
    bindings.OnKey('e', true, 'E');
    bindings.OnKey('e', false, 'E');
    EXPECT_EQ(g_ran, (std::vector<std::string>{"rec_press", "rec_shift", "rec_release"}));
}

TEST_F(Bindings, ConsoleTakingThePressMeansNoReleaseLine)
{
    bindings.Bind(String("+e"), String("rec_press"), true);
    bindings.Bind(String("-e"), String("rec_release"), true);
    // The console takes this press, so the bindings never count the key as pressed and the later
    // release has nothing to end.
    console.consume = true;
    bindings.OnKey('e', true, 'E');
    console.consume = false;
    bindings.OnKey('e', false, 'E');
    EXPECT_TRUE(g_ran.empty());
    // A key held while the console opens still releases.
    bindings.OnKey('e', true, 'E');
    console.consume = true;
    bindings.OnKey('e', false, 'E');
    EXPECT_EQ(g_ran, (std::vector<std::string>{"rec_press", "rec_release"}));
}

class Hook : public ICatchKey
{
public:
    std::vector<int> caught;
    bool OnKeyCaught(int32_t code, int32_t) override
    {
        caught.push_back(code);
        return true;
    }
};

TEST_F(Bindings, KeyHookDropsPadKeysButEscape)
{
    Hook hook;
    bindings.SetKeyHook(&hook);
    // Virtual key -1 marks a pad key. The hook is not offered code 182, but escape, code 27,
    // passes with the same -1.
    bindings.OnKey(182, true, -1);
    bindings.OnKey(27, true, -1);
    bindings.OnKey('q', true, 'Q');
    EXPECT_EQ(hook.caught, (std::vector<int>{27, 'q'}));
    // The hook is local to this test while the fixture's bindings live longer, so the pointer is
    // withdrawn before the hook is destroyed.
    bindings.SetKeyHook(nullptr);
}

TEST_F(Bindings, RepeatTimingAndLostKeyUps)
{
    bindings.Bind(String("e"), String("rec_plain"), true);
    host.frame = 0.1f;
    bindings.OnKey('e', true, -1);
    EXPECT_EQ(g_ran.size(), 1u);
    // Four updates give a single event: the first release marks the key as up, so later updates do
    // not send another. In the event, the third value is the down state and the fourth the virtual
    // key.
    for (int i = 0; i < 4; ++i)
        bindings.Update();
    // A pad key (virtual key -1) is released by the key-state check at once.
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0], (std::vector<int32_t>{1, 'e', 0, -1}));
    EXPECT_FALSE(bindings.IsKeyDown('e'));
    EXPECT_TRUE(host.clearedKeys.empty());
}

TEST_F(Bindings, MenuArrowsArePushedBackIntoTheRing)
{
    menus.stack = 1;
    host.frame = 0.25f;
    // Frames that repeat no arrow do not ask the menus for their stack.
    const int32_t before = menus.stackQueries;
    bindings.Update();
    bindings.OnKey('e', true, 0);
    bindings.Update();
    bindings.Update();
    EXPECT_EQ(menus.stackQueries, before);
    bindings.OnKey('e', false, 0);
    host.events.clear();
    bindings.OnKey(KEY_ARROW_DOWN, true, 0);
    // Frames last 0.25 s here. One frame after the press is too early for a repeat; the second, at
    // 0.5 s, pushes the arrow again as a press.
    bindings.Update();
    EXPECT_TRUE(host.events.empty());
    bindings.Update();
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events[0], (std::vector<int32_t>{1, KEY_ARROW_DOWN, 1, 0}));
    // Without a page open a repeating arrow stays out of the ring.
    menus.stack = 0;
    host.events.clear();
    bindings.Update();
    bindings.Update();
    EXPECT_TRUE(host.events.empty());
}

TEST_F(Bindings, WaitingScreenEndsOnRelease)
{
    // The waiting screen is finished by the release, not by the press. The startup state set below
    // differs: there the press alone requests the start.
    menus.loading = 7;
    bindings.OnKey('e', true, 'E');
    EXPECT_EQ(menus.finished, 0);
    bindings.OnKey('e', false, 'E');
    EXPECT_EQ(menus.finished, 1);
    host.startup = 4;
    bindings.OnKey('e', true, 'E');
    EXPECT_TRUE(host.startRequested);
}

TEST_F(Bindings, ControlsListAndBindFileRoundTrip)
{
    // Nothing was bound before this call, so the bindings found afterwards come from building the
    // list. Binding +attack to the mouse also fills the release line with -attack.
    bindings.BuildControlsList();
    EXPECT_EQ(bindings.GetControlsList().Count(), 35u);
    EXPECT_STREQ(bindings.GetControlsList()[1].firstKey.GetText(), "mouse_left");
    EXPECT_STREQ(bindings.GetBinding(164).releaseLines[0].GetText(), "-attack");
    // quickload took f9; load-last shows nothing.
    EXPECT_STREQ(bindings.GetControlsList()[33].firstKey.GetText(), "f9");
    EXPECT_TRUE(bindings.GetControlsList()[34].firstKey.IsEmpty());

    // This script answer adds one row to the list, 35 becoming 36.
    script.answers["IsKatanaEnabled"] = true;
    bindings.BuildControlsList();
    EXPECT_EQ(bindings.GetControlsList().Count(), 36u);

    TMap<String, CCommandBind> before;
    bindings.CollectBindings(before, nullptr);
    // The map is collected again after this disabled binding, so the comparison at the end also
    // covers the enabled flag.
    bindings.Bind(String("+e"), String("+use"), false);
    before.Clear();
    bindings.CollectBindings(before, nullptr);

    // The process id keeps test processes running side by side from writing to the same file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("corv_bindfile_" + std::to_string(::getpid()) + ".cfg");
    {
        CFileStd* file = new CFileStd();
        ASSERT_TRUE(file->OpenWrite(String(path.string().c_str()), false));
        CFileWriterContainer writer(file);
        EXPECT_TRUE(bindings.WriteBindFile(writer));
    }
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    EXPECT_NE(text.find("bind +e \"+use\" \"0\"\r\n"), std::string::npos);
    // With the table emptied first, whatever is collected into after must come from replaying the
    // written lines.
    bindings.ClearBindings();
    CCommands::Global().ExecFileLines(String(text.c_str()));
    TMap<String, CCommandBind> after;
    bindings.CollectBindings(after, nullptr);
    // Sorted sets make the comparison independent of the map's order. A disabled entry gets a
    // trailing mark, so the rebound key reads "+e=+use!".
    std::set<std::string> a, b;
    for (const auto& e : before)
        a.insert(std::string(e.key.GetText()) + "=" + e.value.command.GetText() + (e.value.enabled ? "" : "!"));
    for (const auto& e : after)
        b.insert(std::string(e.key.GetText()) + "=" + e.value.command.GetText() + (e.value.enabled ? "" : "!"));
    EXPECT_EQ(a, b);
}

TEST_F(Bindings, WriteBindFileLineFormat)
{
    bindings.Bind(String("f5"), String("quicksave"), true);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("corv_bindline_" + std::to_string(::getpid()) + ".cfg");
    {
        CFileStd* file = new CFileStd();
        ASSERT_TRUE(file->OpenWrite(String(path.string().c_str()), false));
        CFileWriterContainer writer(file);
        EXPECT_TRUE(bindings.WriteBindFile(writer));
    }
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    // An enabled binding is written without a flag, and the plain kind without a sign. Lines end
    // in CR LF, which the binary read keeps visible.
    EXPECT_EQ(text, "bind f5 \"quicksave\"\r\n");
    // This file was never opened for writing, so WriteBindFile has to report failure.
    CFileStd* closed = new CFileStd();
    CFileWriterContainer notOpen(closed);
    EXPECT_FALSE(bindings.WriteBindFile(notOpen));
}

TEST_F(Bindings, ViewAndMove)
{
    // With no move held the scripts are not asked (the menus' idle frames):
    // the move is none either way.
    bindings.UpdateMove();
    EXPECT_EQ(bindings.GetMoveVector().x, 0.0f);
    EXPECT_TRUE(script.calls.empty());
    // Buttons 4 and 3 push along -z and +x. Held together they are scaled to unit length, 1 /
    // sqrt(2) = 0.7071 on each axis, but the move stays zero until AllowMove answers true.
    bindings.SetButtonState(4, true);
    bindings.SetButtonState(3, true);
    bindings.UpdateMove();
    EXPECT_EQ(script.calls, std::vector<std::string>{"AllowMove()"});
    EXPECT_EQ(bindings.GetMoveVector().x, 0.0f);
    script.answers["AllowMove"] = true;
    bindings.UpdateMove();
    EXPECT_NEAR(bindings.GetMoveVector().x, 0.7071f, 1e-4f);
    EXPECT_NEAR(bindings.GetMoveVector().z, -0.7071f, 1e-4f);
    // A loading screen zeroes the move although both buttons are still held and the script still
    // allows it.
    menus.loading = 1;
    bindings.UpdateMove();
    EXPECT_EQ(bindings.GetMoveVector().x, 0.0f);

    bindings.OnMouseMove(10.0f, 0.0f); // not captured: a cursor position
    host.inactive = 2;
    bindings.UpdateView();
    EXPECT_EQ(bindings.GetYaw(), 0.0f);
    host.inactive = 0;
    host.frame = 1.0f;
    // One frame of 1 s with button 6 held turns the view by a quarter circle, pi / 2. While the
    // host was inactive the yaw did not change.
    bindings.SetButtonState(6, true);
    bindings.UpdateView();
    EXPECT_NEAR(bindings.GetYaw(), 3.14159265f / 2.0f, 1e-5f);
}

// Each call returns its own number of pieces but appends to the array without clearing it: 2 + 3 +
// 1 = 6. Index 3 is the gap between the two plus signs of "a++b".
TEST(StringOpsForInput, SplitKeepsEmptyPieces)
{
    TDynArray<String> pieces;
    EXPECT_EQ(SplitString(String("shift+a"), String("+"), pieces), 2);
    EXPECT_EQ(SplitString(String("a++b"), String("+"), pieces), 3);
    EXPECT_EQ(SplitString(String(""), String("+"), pieces), 1);
    EXPECT_EQ(pieces.Count(), 6u);
    EXPECT_TRUE(pieces[3].IsEmpty());
}

} // namespace
