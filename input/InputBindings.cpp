/*
 * Connects action words to action flags and script functions. RegisterKeysAndActions hands the
 * words of kActionCommands to the global command registry; OnActionCommand then filters a call by
 * mode, pause and player state, and RunActionCommand finds the row whose handler does the work.
 * Handlers with an action flag offer the press to the script first and touch the flag only if it
 * declines. GetButtonState joins these flags with the pad's own actions. The static callbacks
 * reach their object through s_registered, so they do nothing while no object is registered.
 */
#include "input/InputBindings.h"

#include "console/CCommands.h"
#include "console/CVar.h"
#include "console/definitions/SystemVars.h"
#include "input/GamepadInput.h"
#include "input/MouseInput.h"

#include <array>
#include <cstdlib>

namespace
{

// The object the command handlers serve: the one that registered last.
CInputBindings* s_registered = nullptr;

// Signed decimal integer from the leading characters; 0 without a number.
int32_t LeadingInt(const String& text)
{
    return int32_t(std::strtol(text.GetText(), nullptr, 10));
}

// True for the "+" word of a press/release pair.
bool IsPress(const String& name)
{
    return name.GetText()[0] == '+';
}

// One action command: its word, the modes it takes and what it does. Rows
// of a press/release pair share their handler; button and function are the
// handler's data (an action flag, a script function).
struct SActionCommand;
using ActionRun = bool (*)(const SActionCommand& row, CInputBindings& self, IConsoleScripts& script, const String& name,
                           const TDynArray<String>& args, SCommandResult& result);
struct SActionCommand
{
    const char* name;
    // Passed to the registry as the modes in which the word is accepted. The rows have 3, except
    // "-weapon_circle" with 7, which adds the bit 4 that the pad code sends with it.
    int32_t modeMask;
    ActionRun run;
    // An action number for the flag, jump, sprint and fire handlers, a step for the stepping ones,
    // and for RunWeaponChoice 1 for a mode or 0 for a weapon.
    int32_t button;
    // Must be set for RunPressCall, RunCall, RunStepCall and RunWeaponChoice, which pass it on
    // unchecked; the other handlers do not read it.
    const char* function;
};

// Buttons 0..9: the flag is set unless the script's ButtonDown/ButtonUp
// takes the press.
bool RunFlagButton(const SActionCommand& row, CInputBindings& self, IConsoleScripts&, const String& name,
                   const TDynArray<String>&, SCommandResult&)
{
    if (!self.CallScriptButton(row.button, IsPress(name)))
        self.SetButtonState(row.button, IsPress(name));
    return true;
}

bool RunJump(const SActionCommand& row, CInputBindings& self, IConsoleScripts& script, const String& name,
             const TDynArray<String>&, SCommandResult&)
{
    if (!self.CallScriptButton(row.button, IsPress(name)))
    {
        // A release clears the flag without asking AllowJump, so a jump begun while allowed still
        // ends after the permission is gone.
        if (!IsPress(name))
            self.SetButtonState(row.button, false);
        else if (script.CallUser("AllowJump"))
            self.SetButtonState(row.button, true);
    }
    return true;
}

// Sprinting ends a jump.
bool RunSprint(const SActionCommand& row, CInputBindings& self, IConsoleScripts&, const String& name,
               const TDynArray<String>&, SCommandResult&)
{
    if (!self.CallScriptButton(row.button, IsPress(name)))
    {
        // Action 10 is the flag of "+jump". Only a press clears it; releasing sprint leaves a jump
        // alone.
        self.SetButtonState(row.button, IsPress(name));
        if (IsPress(name))
            self.SetButtonState(10, false);
    }
    return true;
}

// Buttons 12 and 13 fire (mode 1 and 2); 14 is the special power.
bool RunFire(const SActionCommand& row, CInputBindings& self, IConsoleScripts& script, const String& name,
             const TDynArray<String>&, SCommandResult&)
{
    const bool press = IsPress(name);
    // When the script takes the button, both the flag and the fire call are skipped. Otherwise
    // "+attack2" sets flag 13 and calls PCFire with 2.
    if (!self.CallScriptButton(row.button, press))
    {
        self.SetButtonState(row.button, press);
        if (row.button == 14)
            script.CallUser(press ? "PCSpecialPowerOn" : "PCSpecialPowerOff");
        else
            script.CallUser(press ? "PCFire" : "PCFireStop", {SScriptArg(int(row.button == 12 ? 1 : 2))});
    }
    return true;
}

// The script function with whether the key went down.
bool RunPressCall(const SActionCommand& row, CInputBindings&, IConsoleScripts& script, const String& name,
                  const TDynArray<String>&, SCommandResult&)
{
    // "+use" calls PCUse with true and "-use" calls it with false, so one script function sees
    // both halves of the pair.
    script.CallUser(row.function, {SScriptArg(IsPress(name))});
    return true;
}

bool RunCall(const SActionCommand& row, CInputBindings&, IConsoleScripts& script, const String&,
             const TDynArray<String>&, SCommandResult&)
{
    script.CallUser(row.function);
    return true;
}

// The script function with the row's number (a direction or a mode step).
bool RunStepCall(const SActionCommand& row, CInputBindings&, IConsoleScripts& script, const String&,
                 const TDynArray<String>&, SCommandResult&)
{
    // "weapon_next" and "weapon_prev" reach the same function, PCWeaponNext, with 1 and -1.
    script.CallUser(row.function, {SScriptArg(int(row.button))});
    return true;
}

bool RunWeaponModeStep(const SActionCommand& row, CInputBindings&, IConsoleScripts& script, const String&,
                       const TDynArray<String>& args, SCommandResult&)
{
    if (script.CallUser("AllowChangeWeapon"))
    {
        // args[0] is the command word itself, so the first real argument is args[1]. Only the
        // exact text "1" sets the flag; a missing argument leaves it false.
        const bool flag = args.Count() >= 2 && args[1] == String("1");
        script.CallUser("PCSelectWeaponMode", {SScriptArg(int(row.button)), SScriptArg(flag)});
    }
    return true;
}

// "weapon_mode <mode>" (when the script allows a change) and
// "select_weapon <weapon>".
bool RunWeaponChoice(const SActionCommand& row, CInputBindings&, IConsoleScripts& script, const String& name,
                     const TDynArray<String>& args, SCommandResult& result)
{
    const bool mode = row.button == 1;
    // The count includes the command word, so "select_weapon 2" has two entries and a bare
    // "select_weapon" has one. This is the one handler that reports failure, with the usage text
    // as its message.
    if (args.Count() < 2)
    {
        result.message = String("Usage: ") + name + (mode ? " <mode>" : " <weapon>");
        return false;
    }
    // Choosing a weapon goes to the script without the AllowChangeWeapon question, which is asked
    // here for modes only. Text that is not a number arrives as 0.
    if (!mode)
        script.CallUser(row.function, {SScriptArg(int(LeadingInt(args[1])))});
    else if (script.CallUser("AllowChangeWeapon"))
        script.CallUser(row.function, {SScriptArg(int(LeadingInt(args[1])))});
    return true;
}

// Switches between the first two weapon slots.
bool RunToggleWeapon(const SActionCommand&, CInputBindings&, IConsoleScripts& script, const String&,
                     const TDynArray<String>&, SCommandResult&)
{
    if (script.CallUser("AllowChangeWeapon"))
    {
        const String slot = script.GetWeaponSlot();
        // Both sides are upper case, so "w1" matches too. Slot W1 leads to weapon 2, and any other
        // answer, an empty one included, leads to weapon 1.
        const bool first = CStringBuffer(slot.GetText()).ToUpper() == CStringBuffer("W1");
        script.CallUser("PCSelectWeapon", {SScriptArg(int(first ? 2 : 1))});
    }
    return true;
}

// Every action command in registration order: the registered words and the
// dispatch are this one table.
constexpr SActionCommand kActionCommands[] = {
    {"+move_forward", 3, RunFlagButton, 4, nullptr},   {"-move_forward", 3, RunFlagButton, 4, nullptr},
    {"+move_back", 3, RunFlagButton, 5, nullptr},      {"-move_back", 3, RunFlagButton, 5, nullptr},
    {"+move_left", 3, RunFlagButton, 2, nullptr},      {"-move_left", 3, RunFlagButton, 2, nullptr},
    {"+move_right", 3, RunFlagButton, 3, nullptr},     {"-move_right", 3, RunFlagButton, 3, nullptr},
    {"+move_up", 3, RunFlagButton, 0, nullptr},        {"-move_up", 3, RunFlagButton, 0, nullptr},
    {"+move_down", 3, RunFlagButton, 1, nullptr},      {"-move_down", 3, RunFlagButton, 1, nullptr},
    {"+rotate_left", 3, RunFlagButton, 6, nullptr},    {"-rotate_left", 3, RunFlagButton, 6, nullptr},
    {"+rotate_right", 3, RunFlagButton, 7, nullptr},   {"-rotate_right", 3, RunFlagButton, 7, nullptr},
    {"+look_up", 3, RunFlagButton, 8, nullptr},        {"-look_up", 3, RunFlagButton, 8, nullptr},
    {"+look_down", 3, RunFlagButton, 9, nullptr},      {"-look_down", 3, RunFlagButton, 9, nullptr},
    {"+jump", 3, RunJump, 10, nullptr},                {"-jump", 3, RunJump, 10, nullptr},
    {"+weapon_reload", 3, RunPressCall, 0, "PCReloadWeapon"},
    {"-weapon_reload", 3, RunPressCall, 0, "PCReloadWeapon"},
    {"+use", 3, RunPressCall, 0, "PCUse"},             {"-use", 3, RunPressCall, 0, "PCUse"},
    {"+sprint", 3, RunSprint, 16, nullptr},            {"-sprint", 3, RunSprint, 16, nullptr},
    {"+attack", 3, RunFire, 12, nullptr},              {"-attack", 3, RunFire, 12, nullptr},
    {"+attack2", 3, RunFire, 13, nullptr},             {"-attack2", 3, RunFire, 13, nullptr},
    {"+attack3", 3, RunFire, 14, nullptr},             {"-attack3", 3, RunFire, 14, nullptr},
    {"fast_attack", 3, RunCall, 0, "PCFastAttack"},    {"weapon_mode", 3, RunWeaponChoice, 1, "PCSelectWeaponMode"},
    {"weapon_mode_next", 3, RunWeaponModeStep, 100, nullptr},
    {"weapon_mode_prev", 3, RunWeaponModeStep, -1, nullptr},
    {"select_weapon", 3, RunWeaponChoice, 0, "PCSelectWeapon"},
    {"weapon_next_ranged", 3, RunCall, 0, "PCWeaponNextRanged"},
    {"weapon_next", 3, RunStepCall, 1, "PCWeaponNext"}, {"weapon_prev", 3, RunStepCall, -1, "PCWeaponNext"},
    {"weapon_last", 3, RunCall, 0, "PCWeaponLast"},    {"+weapon_circle", 3, RunPressCall, 0, "PCWeaponCircle"},
    {"-weapon_circle", 7, RunPressCall, 0, "PCWeaponCircle"},
    {"toggle_weapon", 3, RunToggleWeapon, 0, nullptr},
    {"+zoom", 3, RunPressCall, 0, "PCZoom"},           {"-zoom", 3, RunPressCall, 0, "PCZoom"},
    {"zoom_toggle", 3, RunCall, 0, "PCZoomToggle"},    {"flashlight_toggle", 3, RunCall, 0, "PCFlashlight"},
};
// Adding or removing a row stops the build until this number is changed as well.
static_assert(std::size(kActionCommands) == 50, "every action command is listed once");

} // namespace

// A key counts as bound as soon as one of its eight press, release or plain lines holds text.
bool SKeyBinding::IsBound() const
{
    for (int32_t i = 0; i < 8; ++i)
    {
        if (!pressLines[i].IsEmpty() || !releaseLines[i].IsEmpty() || !plainLines[i].IsEmpty())
            return true;
    }
    return false;
}

CInputBindings::CInputBindings()
{
    // The class calls script and host without null checks, so services go through Resolved both
    // here and in SetServices.
    m_services = SInputServices().Resolved();
}

CInputBindings::~CInputBindings()
{
    // Only the object that is still registered clears the pointer; destroying an older one must
    // not cut off its successor. Action words left in the registry then find a null pointer and do
    // nothing.
    if (s_registered == this)
    {
        s_fly_mode.RemoveChangeCallback(&CInputBindings::OnFlyModeChanged);
        s_registered = nullptr;
    }
}

void CInputBindings::SetServices(const SInputServices& services)
{
    m_services = services.Resolved();
}

// The devices are borrowed: this class does not delete them, so they must outlive their use here
// or be replaced by null.
void CInputBindings::SetDevices(CMouseInput* mouse, CGamepadInput* pad)
{
    m_mouse = mouse;
    m_pad = pad;
}

void CInputBindings::RegisterKeysAndActions()
{
    for (const SKeyNameRow& row : KeyNameTable)
        m_keyNames.Insert(String(row.name))->value = row.code;
    // Names are copied back from the map to the key slots. If several names share a code,
    // FindKeyCode knows them all, while GetKeyName returns the one visited last.
    for (const auto& entry : m_keyNames)
        m_keys[entry.value & 255].name = entry.key;

    // Set before the words are registered, so a command arriving right afterwards already finds
    // its object.
    s_registered = this;
    CCommands& commands = CCommands::Global();
    commands.Register("bind", &CInputBindings::OnBindCommand, 3);
    commands.Register("tex_report", &CInputBindings::OnBindCommand, 3);
    commands.Register("achievements", &CInputBindings::OnBindCommand, 3);
    for (const SActionCommand& row : kActionCommands)
        commands.Register(row.name, &CInputBindings::OnActionCommand, row.modeMask);
    s_fly_mode.AddChangeCallback(&CInputBindings::OnFlyModeChanged);
}

void CInputBindings::UnregisterCommands()
{
    CCommands::Global().UnregisterHandler(&CInputBindings::OnBindCommand);
}

bool CInputBindings::IsKeyDown(int32_t code) const
{
    // The mask keeps the index within 0 to 255 instead of rejecting a code, so 256 reads entry 0.
    return m_keys[code & 255].down != 0;
}

String CInputBindings::GetKeyName(int32_t code) const
{
    // Unlike IsKeyDown, a code outside the table is not wrapped but gives an empty name.
    if (code < 0 || code >= KEY_COUNT)
        return String();
    return m_keys[code].name;
}

int32_t CInputBindings::FindKeyCode(const String& name) const
{
    const auto* entry = m_keyNames.Find(name);
    return entry != nullptr ? entry->value : -1;
}

bool CInputBindings::GetButtonState(int32_t number) const
{
    // A number outside the flag array skips this test but is still put to the pad, which may be
    // absent.
    if (number >= 0 && number < ACTION_COUNT && m_actions[number] != 0)
        return true;
    return m_pad != nullptr && m_pad->IsActionActive(number);
}

void CInputBindings::SetButtonState(int32_t number, bool value)
{
    // Numbers outside the array are dropped silently, so callers need no range check of their own.
    if (number >= 0 && number < ACTION_COUNT)
        m_actions[number] = value ? 1 : 0;
}

// A true answer means that the script has taken the button and the caller should leave its flag
// alone. The pad's movement code calls this too, but ignores the answer and sets no flag.
bool CInputBindings::CallScriptButton(int32_t button, bool down)
{
    return m_services.script->CallUser(down ? "ButtonDown" : "ButtonUp", {SScriptArg(int(button))});
}

void CInputBindings::OnFlyModeChanged(String, CVar* variable)
{
    if (s_registered == nullptr || variable == nullptr)
        return;
    IConsoleScripts* script = s_registered->m_services.script;
    // FlyMode is a world script's function, so a change made without a world is not passed on, nor
    // kept here for later.
    if (script->HasWorld())
        script->CallUser("FlyMode", {SScriptArg(variable->GetInt() != 0)});
}

bool CInputBindings::OnActionCommand(int32_t mode, const TDynArray<String>& args, SCommandResult& result)
{
    if (s_registered == nullptr || args.Empty())
        return true;
    CInputBindings& self = *s_registered;
    // This mode closes the weapon wheel whatever the word was. It comes before the pause and
    // inactivity tests, so a paused game can still close it; only m_playerBlocked prevents that.
    if (mode == COMMAND_ACTION)
    {
        if (!self.m_playerBlocked)
            self.m_services.script->CallUser("PCWeaponCircle", {SScriptArg(false)});
        return true;
    }
    uint32_t pause = self.m_services.host->GetPauseFlags();
    // Pause flags of 0 or exactly 2 let the command through; 1 stops it, and so does 3, where
    // another bit joins the 2. A dropped command returns true, so it is not reported as a failure.
    if (mode != COMMAND_EXECUTE || (pause != 0 && pause != 2) || !self.IsPlayerInputAllowed() || self.m_playerBlocked)
        return true;
    return self.RunActionCommand(args[0], args, result);
}

bool CInputBindings::IsPlayerInputAllowed() const
{
    // The host's count must have run down to 0 before play commands work again.
    return m_services.host->GetPlayerInactiveFrames() <= 0;
}

bool CInputBindings::RunActionCommand(const String& name, const TDynArray<String>& args, SCommandResult& result)
{
    for (const SActionCommand& row : kActionCommands)
    {
        // The whole word must match, sign included, since "+jump" and "-jump" are separate rows.
        // The row is handed to its own handler as data. A word without a row falls through to true
        // and is ignored quietly.
        if (name == String(row.name))
            return row.run(row, *this, *m_services.script, name, args, result);
    }
    return true;
}

// Null before the first registration and after the registered object is destroyed, so callers must
// check it. Ownership stays where it was.
CInputBindings* InputBindingsServingCommands()
{
    return s_registered;
}
