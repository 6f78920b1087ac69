/*
 * Feeds CGamepadInput from a scripted pad device and checks how raw stick, trigger and button
 * values become key events, script calls, look output and motor speeds. The fixture installs the
 * scripted pad and mouse in place of the current devices and links pad, mouse and bindings, so pad
 * input runs through the real key routing into recorded commands. Tests set device.state and the
 * host's clocks, then call Poll or Update; one Update stands for one frame. Device hooks and
 * console variables are global, so they are put back afterwards.
 */
#include "console/CCommands.h"
#include "console/definitions/SystemVars.h"
#include "console/definitions/UserInterfaceVars.h"
#include "input/GamepadInput.h"
#include "input/InputBindings.h"
#include "input/MouseInput.h"
#include "input/PadLookCurve.h"
#include "platform/win/ScriptedMouse.h"
#include "platform/win/ScriptedPad.h"
#include "InputFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{

std::vector<std::string> g_lines;

// Writes the mode in front of the words, so a line run with mode 1 is recorded as "1: rec_key
// right".
bool RecordLine(int32_t mode, const TDynArray<String>& args, SCommandResult&)
{
    std::string line = std::to_string(mode) + ":";
    for (const String& a : args)
        line += std::string(" ") + a.GetText();
    g_lines.push_back(line);
    return true;
}

class Pad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_lines.clear();
        // The install calls hand back the device that was active before. TearDown needs it,
        // because the scripted devices die with the fixture while the hook is global.
        previousPad = win::InstallPadDevice(&device);
        previousMouse = win::InstallMouseDevice(&cursor);
        SInputServices services;
        services.host = &host;
        services.script = &script;
        services.menus = &menus;
        bindings.SetServices(services);
        pad.SetServices(services);
        mouse.SetServices(services);
        bindings.SetDevices(&mouse, &pad);
        bindings.RegisterKeysAndActions();
        pad.SetDevices(&bindings, &mouse, nullptr);
        for (const char* name : {"menu", "menu_pda", "menu_objectives", "rec_key"})
            CCommands::Global().Register(name, &RecordLine, 7);
        device.connected = true;
    }
    void TearDown() override
    {
        win::InstallPadDevice(previousPad);
        win::InstallMouseDevice(previousMouse);
        for (CVar* v : {&s_pad_layout_triggers, &s_pad_layout_buttons, &s_pad_layout_sticks, &s_pad_swap_triggers_buttons})
            v->SetInt(0);
    }
    // Sets the left stick and left trigger and polls at once. Buttons in device.state are left as
    // the test set them, and an omitted trigger counts as released.
    SGamepadState Read(int16_t lx, int16_t ly, uint8_t lt = 0)
    {
        device.state.Gamepad.sThumbLX = lx;
        device.state.Gamepad.sThumbLY = ly;
        device.state.Gamepad.bLeftTrigger = lt;
        SGamepadState out;
        pad.Poll(out, true);
        return out;
    }

    win::ScriptedPad device;
    win::ScriptedMouse cursor;
    win::PadDevice* previousPad = nullptr;
    win::MouseDevice* previousMouse = nullptr;
    FakeHost host;
    FakeScript script;
    FakeMenus menus;
    CInputBindings bindings;
    CMouseInput mouse;
    CGamepadInput pad;
};

TEST_F(Pad, DeadZoneAndTriggerThresholdAtTheirEdges)
{
    EXPECT_EQ(Read(7849, 0).leftX, 0.0f);
    // The dead zone ends at 7849 and the rest is rescaled from zero: (7850 - 7849) / (32767 -
    // 7849) is about 0.00004. There is no jump at the edge.
    EXPECT_NEAR(Read(7850, 0).leftX, 0.00004f, 0.00001f);
    EXPECT_NEAR(Read(32767, 0).leftX, 0.99999994f, 1e-6f);
    // Both axes at full deflection have a raw length of about 46340, beyond the range of one axis;
    // the length is limited to 1 and not each axis by itself.
    SGamepadState diagonal = Read(32767, 32767);
    EXPECT_NEAR(std::sqrt(diagonal.leftX * diagonal.leftX + diagonal.leftY * diagonal.leftY), 1.0f, 1e-5f);
    EXPECT_EQ(Read(0, 0, 29).leftTrigger, 0.0f);
    SGamepadState t30 = Read(0, 0, 30);
    EXPECT_LT(t30.leftTrigger, 0.0001f);
    EXPECT_EQ(t30.buttons & PAD_LEFT_TRIGGER, 0u);
    // The trigger counts from 30: (31 - 30) / (255 - 30) = 0.0044. The button bit follows the same
    // limit, so 30 does not press it and 31 does.
    SGamepadState t31 = Read(0, 0, 31);
    EXPECT_NEAR(t31.leftTrigger, 0.0044f, 0.0001f);
    EXPECT_NE(t31.buttons & PAD_LEFT_TRIGGER, 0u);
    EXPECT_EQ(Read(0, 0, 255).leftTrigger, 1.0f);
    device.state.Gamepad.wButtons = 0x1000 | 0x0001;
    EXPECT_EQ(Read(0, 0).buttons, uint32_t(PAD_A | PAD_DPAD_UP));
}

TEST_F(Pad, NoDeviceReadsAsDisconnected)
{
    device.connected = false;
    SGamepadState out;
    pad.Poll(out, true);
    EXPECT_EQ(out.connected, 0);
    EXPECT_FALSE(pad.IsConnected());
    const int reads = device.reads;
    // With false as the second argument a pad known to be absent is not asked again, so the read
    // count stands still.
    pad.Poll(out, false);
    EXPECT_EQ(device.reads, reads);
}

TEST_F(Pad, LayoutVariablesChooseTheControls)
{
    struct Row
    {
        int triggers, buttons, swap;
        const char* primaryLeft;
    };
    // primary trigger left, first shoulder left
    const struct
    {
        int triggers, buttons, swap;
        bool primaryLeft, firstLeft;
    } rows[] = {{0, 0, 0, false, false}, {1, 0, 0, true, false}, {0, 1, 0, false, true}, {0, 1, 1, true, false},
                {1, 0, 1, false, true}};
    for (const auto& row : rows)
    {
        s_pad_layout_triggers.SetInt(row.triggers);
        s_pad_layout_buttons.SetInt(row.buttons);
        s_pad_swap_triggers_buttons.SetInt(row.swap);
        TMap<UniString, UniString> map;
        CGamepadInput::FillKeyPlaceholders(map);
        const UniString* primary = &map.Find(UniString(String("$KEY_ATTACK_PRIMARY$")))->value;
        EXPECT_EQ(*primary == CGamepadInput::MakeGlyphText(21), row.triggers != 0);
    }
}

TEST_F(Pad, MenuStepsRepeatAndDpadHoldsReleaseOnMenuChange)
{
    menus.stack = 1;
    bindings.Bind(String("arrow_right"), String("rec_key right"), true);
    bindings.Bind(String("arrow_up"), String("rec_key up"), true);
    bindings.Bind(String("-arrow_up"), String("rec_key up_released"), true);
    device.state.Gamepad.sThumbLX = 32767;
    // The stick steps at 10.0 s, is held back at 10.1 s and steps again at 10.25 s, which makes
    // two lines from three updates.
    host.realTime = 10.0f;
    pad.Update(true);
    host.realTime = 10.1f;
    pad.Update(false);
    host.realTime = 10.25f;
    pad.Update(false);
    EXPECT_EQ(g_lines, (std::vector<std::string>{"1: rec_key right", "1: rec_key right"}));
    g_lines.clear();
    device.state.Gamepad.sThumbLX = 0;
    device.state.Gamepad.wButtons = 0x0001;
    pad.Update(false);
    // Adding a second direction while up stays held must not send up again.
    device.state.Gamepad.wButtons = 0x0001 | 0x0004;
    pad.Update(false);
    EXPECT_EQ(g_lines, (std::vector<std::string>{"1: rec_key up"}));
    // The D-pad bits stay set while the menu page closes. The arrow held for the menu has to come
    // up, or it would stay down during play.
    menus.stack = 0;
    bindings.Bind(String("+arrow_up"), String("rec_key up_press"), true);
    pad.Update(false);
    EXPECT_TRUE(bindings.IsKeyDown(KEY_ARROW_UP) == false);
}

TEST_F(Pad, DisconnectReleasesWhatItHeldAndOpensTheMenu)
{
    menus.stack = 1;
    device.state.Gamepad.wButtons = 0x0002;
    pad.Update(true);
    EXPECT_TRUE(bindings.IsKeyDown(KEY_ARROW_DOWN));
    menus.stack = 0;
    // The pad vanishes with the D-pad still pressed, so no release will arrive from the device;
    // the update must send it and then run the menu command.
    device.connected = false;
    g_lines.clear();
    pad.Update(false);
    EXPECT_FALSE(bindings.IsKeyDown(KEY_ARROW_DOWN));
    ASSERT_FALSE(g_lines.empty());
    EXPECT_EQ(g_lines.back(), "1: menu");
}

TEST_F(Pad, PressAnyKeyScreenOnlyRequestsStart)
{
    // In this startup state the press becomes a start request and nothing else: no bound command
    // runs and no script is called.
    host.startup = 4;
    device.state.Gamepad.wButtons = 0x1000;
    pad.Update(true);
    EXPECT_TRUE(host.startRequested);
    EXPECT_TRUE(g_lines.empty());
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(Pad, VibrationFadesWithSmoothstepAndClamps)
{
    s_pad_vibration.SetInt(1);
    pad.Update(true);
    mouse.SetCursorHidden(true);
    // Slot 0 asks for 1.0 left and 0.5 right, slot 1 for 1.0 left. The time of 0.0 fades over one
    // second and 2.0 over two. Slots are added and then limited, so the left motor sits at 65535,
    // and 0.5 * 65535 is cut to 32767.
    pad.SetVibration(0, 1.0f, 0.5f, 0.0f);
    pad.SetVibration(1, 1.0f, 0.0f, 2.0f);
    host.gameFrame = 0.5f;
    pad.Update(false);
    ASSERT_FALSE(device.vibrations.empty());
    EXPECT_EQ(device.vibrations.back().wLeftMotorSpeed, 65535);
    EXPECT_EQ(device.vibrations.back().wRightMotorSpeed, 32767);
    pad.Update(false);
    // slot 0 at 0.5: smoothstep 0.5; slot 1 at 0.75: 0.84375.
    EXPECT_EQ(device.vibrations.back().wRightMotorSpeed, uint16_t(0.25f * 65535.0f));
    EXPECT_EQ(device.vibrations.back().wLeftMotorSpeed, 65535);
    // Slot 1 needs 2 s to fade. At 0.5 s a frame the motors reach zero within these four updates.
    pad.Update(false);
    pad.Update(false);
    pad.Update(false);
    pad.Update(false);
    EXPECT_EQ(device.vibrations.back().wLeftMotorSpeed, 0);
}

TEST_F(Pad, MovementStickSendsActionButtons)
{
    pad.Update(true);
    device.state.Gamepad.sThumbLY = 32767;
    pad.Update(false);
    device.state.Gamepad.sThumbLY = 0;
    pad.Update(false);
    // The scripts are asked other questions during an update, so calls that start with "Button"
    // are picked out before comparing.
    std::vector<std::string> buttons;
    for (const std::string& call : script.calls)
        if (call.rfind("Button", 0) == 0)
            buttons.push_back(call);
    EXPECT_EQ(buttons, (std::vector<std::string>{"ButtonDown(4)", "ButtonUp(4)"}));
}

TEST_F(Pad, LookBoostBuildsOverOneSecond)
{
    pad.Update(true);
    host.frame = 1.0f;
    s_pad_look_sensitivity_x.SetFloat(1.0f);
    s_pad_look_speed_x.SetFloat(1.0f);
    device.state.Gamepad.sThumbRX = -32767;
    // The expected yaw follows 1 + 1.5 * t, with t the seconds at full deflection, capped at one:
    // 1.0 at the start, 1.75 after half a second and 2.5 from one second on.
    host.gameTime = 0.0f;
    pad.Update(false);
    float yaw = 0.0f, pitch = 0.0f;
    pad.GetLookOutput(yaw, pitch);
    EXPECT_NEAR(yaw, 1.0f, 1e-4f);
    host.gameTime = 0.5f;
    pad.Update(false);
    pad.GetLookOutput(yaw, pitch);
    EXPECT_NEAR(yaw, 1.75f, 1e-4f);
    host.gameTime = 1.5f;
    pad.Update(false);
    pad.GetLookOutput(yaw, pitch);
    EXPECT_NEAR(yaw, 2.5f, 1e-4f);
    // The variable is global and TearDown does not reset it, so the default is put back here.
    s_pad_look_speed_x.SetString(s_pad_look_speed_x.GetDefault());
}

TEST_F(Pad, AimAssistTargetStraightAheadGivesNoCorrection)
{
    pad.Update(true);
    mouse.SetCursorHidden(true);
    script.answers["AllowAutoAim"] = true;
    script.answers["IsZoomingIn"] = true;
    script.hasTarget = true;
    script.target = Vec3();
    script.target.z = 5.0f;
    device.state.Gamepad.sThumbRX = 0;
    pad.Update(false);
    // Starting from 1 shows that GetLookOutput really writes zeros for a target with no sideways
    // or vertical offset.
    float yaw = 1.0f, pitch = 1.0f;
    pad.GetLookOutput(yaw, pitch);
    EXPECT_NEAR(yaw, 0.0f, 1e-6f);
    EXPECT_NEAR(pitch, 0.0f, 1e-6f);
}

TEST_F(Pad, LoadingThreadReadsThePublishedSnapshot)
{
    pad.Init();
    device.state.Gamepad.wButtons = 0x2000;
    pad.Update(false);
    bool seen = false;
    // The check runs on the second thread and its result is carried out in seen; the join makes
    // that write visible before it is read.
    std::thread loader([&] {
        pad.Update(false); // not the pad's thread: does nothing
        seen = pad.IsButtonDown(PAD_B, 0) && !pad.IsButtonDown(PAD_B, 1);
    });
    loader.join();
    EXPECT_TRUE(seen);
    pad.Shutdown();
}

TEST(PadPrompts, GlyphTextAndPlaceholders)
{
    ui_pad_icon_spaces.SetInt(0);
    EXPECT_TRUE(CGamepadInput::MakeGlyphText(11) == UniString(String("<BTN11></BTN>")));
    ui_pad_icon_spaces.SetInt(4);
    // The variable sets how many 0xAC characters stand between the tags: none for 0, four for 4.
    UniString expected = UniString(String("<BTN11>")) + char16_t(0xAC) + char16_t(0xAC) + char16_t(0xAC) +
                         char16_t(0xAC) + UniString(String("</BTN>"));
    EXPECT_TRUE(CGamepadInput::MakeGlyphText(11) == expected);

    s_pad_layout_triggers.SetInt(1);
    s_pad_layout_buttons.SetInt(1);
    TMap<UniString, UniString> map;
    // An entry that already exists is overwritten, so "old" must turn into glyph 11. A key without
    // a pad prompt, such as $KEY_CROUCH$, is not added to the map.
    map.Insert(UniString(String("$KEY_JUMP$")))->value = UniString(String("old"));
    CGamepadInput::FillKeyPlaceholders(map);
    auto glyph = [&](const char* key) { return map.Find(UniString(String(key)))->value; };
    EXPECT_TRUE(glyph("$KEY_ATTACK_PRIMARY$") == CGamepadInput::MakeGlyphText(21));
    EXPECT_TRUE(glyph("$KEY_WEAPONS$") == CGamepadInput::MakeGlyphText(24));
    EXPECT_TRUE(glyph("$KEY_SPRINT$") == CGamepadInput::MakeGlyphText(23));
    EXPECT_TRUE(glyph("$KEY_JUMP$") == CGamepadInput::MakeGlyphText(11));
    EXPECT_EQ(map.Find(UniString(String("$KEY_CROUCH$"))), nullptr);
    // These tests have no fixture to restore the global layout variables, so they are reset by
    // hand.
    s_pad_layout_triggers.SetInt(0);
    s_pad_layout_buttons.SetInt(0);
}

} // namespace

namespace
{

TEST(PadLookCurveTest, DefaultCurveBarelyRespondsNearRestAndReachesThreeQuarters)
{
    CPadLookCurve curve;
    // A curve with nothing loaded evaluates to zero.
    EXPECT_EQ(curve.Evaluate(0.5f), 0.0f);
    ASSERT_TRUE(curve.LoadFromText(s_pad_look_curve.GetDefault()));
    EXPECT_NEAR(curve.Evaluate(0.0f), 0.0f, 1e-3f);
    EXPECT_LT(curve.Evaluate(0.04f), 0.03f);
    EXPECT_NEAR(curve.Evaluate(1.0f), 0.75f, 1e-3f);
    // A text that cannot be parsed is refused and the curve loaded before stays in use, so full
    // deflection still gives 0.75.
    EXPECT_FALSE(curve.LoadFromText(String("not a curve")));
    EXPECT_NEAR(curve.Evaluate(1.0f), 0.75f, 1e-3f);
}

} // namespace
