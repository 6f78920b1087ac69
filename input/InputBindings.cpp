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

struct SActionCommandRow
{
    const char* name;
    int32_t modeMask;
};

// Registration order of the action commands.
constexpr std::array<SActionCommandRow, 50> ActionCommandTable = {{
    {"+move_forward", 3}, {"-move_forward", 3}, {"+move_back", 3},     {"-move_back", 3},
    {"+move_left", 3},    {"-move_left", 3},    {"+move_right", 3},    {"-move_right", 3},
    {"+move_up", 3},      {"-move_up", 3},      {"+move_down", 3},     {"-move_down", 3},
    {"+rotate_left", 3},  {"-rotate_left", 3},  {"+rotate_right", 3},  {"-rotate_right", 3},
    {"+look_up", 3},      {"-look_up", 3},      {"+look_down", 3},     {"-look_down", 3},
    {"+jump", 3},         {"-jump", 3},         {"+weapon_reload", 3}, {"-weapon_reload", 3},
    {"+use", 3},          {"-use", 3},          {"+sprint", 3},        {"-sprint", 3},
    {"+attack", 3},       {"-attack", 3},       {"+attack2", 3},       {"-attack2", 3},
    {"+attack3", 3},      {"-attack3", 3},      {"fast_attack", 3},    {"weapon_mode", 3},
    {"weapon_mode_next", 3}, {"weapon_mode_prev", 3}, {"select_weapon", 3}, {"weapon_next_ranged", 3},
    {"weapon_next", 3},   {"weapon_prev", 3},   {"weapon_last", 3},    {"+weapon_circle", 3},
    {"-weapon_circle", 7}, {"toggle_weapon", 3}, {"+zoom", 3},         {"-zoom", 3},
    {"zoom_toggle", 3},   {"flashlight_toggle", 3},
}};

// Buttons 0..9 in the order of their names.
constexpr std::array<const char*, 10> FlagButtonNames = {
    "move_up", "move_down", "move_left", "move_right", "move_forward",
    "move_back", "rotate_left", "rotate_right", "look_up", "look_down",
};

// Signed decimal integer from the leading characters; 0 without a number.
int32_t LeadingInt(const String& text)
{
    return int32_t(std::strtol(text.GetText(), nullptr, 10));
}

} // namespace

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
    m_services = SInputServices().Resolved();
}

CInputBindings::~CInputBindings()
{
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

void CInputBindings::SetDevices(CMouseInput* mouse, CGamepadInput* pad)
{
    m_mouse = mouse;
    m_pad = pad;
}

void CInputBindings::RegisterKeysAndActions()
{
    for (const SKeyNameRow& row : KeyNameTable)
        m_keyNames.Insert(String(row.name))->value = row.code;
    for (const auto& entry : m_keyNames)
        m_keys[entry.value & 255].name = entry.key;

    s_registered = this;
    CCommands& commands = CCommands::Global();
    commands.Register("bind", &CInputBindings::OnBindCommand, 3);
    commands.Register("tex_report", &CInputBindings::OnBindCommand, 3);
    commands.Register("achievements", &CInputBindings::OnBindCommand, 3);
    for (const SActionCommandRow& row : ActionCommandTable)
        commands.Register(row.name, &CInputBindings::OnActionCommand, row.modeMask);
    s_fly_mode.AddChangeCallback(&CInputBindings::OnFlyModeChanged);
}

void CInputBindings::UnregisterCommands()
{
    CCommands::Global().UnregisterHandler(&CInputBindings::OnBindCommand);
}

bool CInputBindings::IsKeyDown(int32_t code) const
{
    return m_keys[code & 255].down != 0;
}

String CInputBindings::GetKeyName(int32_t code) const
{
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
    if (number >= 0 && number < ACTION_COUNT && m_actions[number] != 0)
        return true;
    return m_pad != nullptr && m_pad->IsActionActive(number);
}

void CInputBindings::SetButtonState(int32_t number, bool value)
{
    if (number >= 0 && number < ACTION_COUNT)
        m_actions[number] = value ? 1 : 0;
}

bool CInputBindings::CallScriptButton(int32_t button, bool down)
{
    return m_services.script->CallUser(down ? "ButtonDown" : "ButtonUp", {SScriptArg(int(button))});
}

void CInputBindings::OnFlyModeChanged(String, CVar* variable)
{
    if (s_registered == nullptr || variable == nullptr)
        return;
    IConsoleScripts* script = s_registered->m_services.script;
    if (script->HasWorld())
        script->CallUser("FlyMode", {SScriptArg(variable->GetInt() != 0)});
}

bool CInputBindings::OnActionCommand(int32_t mode, const TDynArray<String>& args, SCommandResult& result)
{
    if (s_registered == nullptr || args.Empty())
        return true;
    CInputBindings& self = *s_registered;
    if (mode == COMMAND_ACTION)
    {
        if (!self.m_playerBlocked)
            self.m_services.script->CallUser("PCWeaponCircle", {SScriptArg(false)});
        return true;
    }
    uint32_t pause = self.m_services.host->GetPauseFlags();
    if (mode != COMMAND_EXECUTE || (pause != 0 && pause != 2) || !self.IsPlayerInputAllowed() || self.m_playerBlocked)
        return true;
    return self.RunActionCommand(args[0], args, result);
}

bool CInputBindings::IsPlayerInputAllowed() const
{
    return m_services.host->GetPlayerInactiveFrames() <= 0;
}

bool CInputBindings::RunActionCommand(const String& name, const TDynArray<String>& args, SCommandResult& result)
{
    IConsoleScripts& s = *m_services.script;
    const char* text = name.GetText();
    const bool press = text[0] == '+';
    const bool release = text[0] == '-';
    const String base = (press || release) ? name.Mid(1) : name;

    for (int32_t n = 0; n < int32_t(FlagButtonNames.size()); ++n)
    {
        if (base == String(FlagButtonNames[n]) && (press || release))
        {
            if (!CallScriptButton(n, press))
                m_actions[n] = press ? 1 : 0;
            return true;
        }
    }
    struct SFireRow
    {
        const char* base;
        int32_t button;
    };
    if (base == String("jump") && (press || release))
    {
        if (!CallScriptButton(10, press))
        {
            if (release)
                m_actions[10] = 0;
            else if (s.CallUser("AllowJump"))
                m_actions[10] = 1;
        }
        return true;
    }
    if (base == String("sprint") && (press || release))
    {
        if (!CallScriptButton(16, press))
        {
            m_actions[16] = press ? 1 : 0;
            if (press)
                m_actions[10] = 0;
        }
        return true;
    }
    static const SFireRow fireRows[] = {{"attack", 12}, {"attack2", 13}, {"attack3", 14}};
    for (const SFireRow& row : fireRows)
    {
        if (base != String(row.base) || !(press || release))
            continue;
        if (!CallScriptButton(row.button, press))
        {
            m_actions[row.button] = press ? 1 : 0;
            if (row.button == 14)
                s.CallUser(press ? "PCSpecialPowerOn" : "PCSpecialPowerOff");
            else
                s.CallUser(press ? "PCFire" : "PCFireStop", {SScriptArg(int(row.button == 12 ? 1 : 2))});
        }
        return true;
    }
    static const struct
    {
        const char* base;
        const char* function;
    } boolRows[] = {{"weapon_reload", "PCReloadWeapon"},
                    {"zoom", "PCZoom"},
                    {"use", "PCUse"},
                    {"weapon_circle", "PCWeaponCircle"}};
    for (const auto& row : boolRows)
    {
        if (base == String(row.base) && (press || release))
        {
            s.CallUser(row.function, {SScriptArg(press)});
            return true;
        }
    }
    static const struct
    {
        const char* name;
        const char* function;
    } plainRows[] = {{"zoom_toggle", "PCZoomToggle"},
                     {"flashlight_toggle", "PCFlashlight"},
                     {"fast_attack", "PCFastAttack"},
                     {"weapon_next_ranged", "PCWeaponNextRanged"},
                     {"weapon_last", "PCWeaponLast"}};
    for (const auto& row : plainRows)
    {
        if (name == String(row.name))
        {
            s.CallUser(row.function);
            return true;
        }
    }
    if (name == String("weapon_next") || name == String("weapon_prev"))
    {
        s.CallUser("PCWeaponNext", {SScriptArg(int(name == String("weapon_next") ? 1 : -1))});
        return true;
    }
    if (name == String("weapon_mode") || name == String("select_weapon"))
    {
        const bool mode = name == String("weapon_mode");
        if (args.Count() < 2)
        {
            result.message = String("Usage: ") + name + (mode ? " <mode>" : " <weapon>");
            return false;
        }
        if (!mode)
            s.CallUser("PCSelectWeapon", {SScriptArg(int(LeadingInt(args[1])))});
        else if (s.CallUser("AllowChangeWeapon"))
            s.CallUser("PCSelectWeaponMode", {SScriptArg(int(LeadingInt(args[1])))});
        return true;
    }
    if (name == String("weapon_mode_next") || name == String("weapon_mode_prev"))
    {
        if (s.CallUser("AllowChangeWeapon"))
        {
            const bool flag = args.Count() >= 2 && args[1] == String("1");
            s.CallUser("PCSelectWeaponMode", {SScriptArg(int(name == String("weapon_mode_next") ? 100 : -1)), SScriptArg(flag)});
        }
        return true;
    }
    if (name == String("toggle_weapon"))
    {
        if (s.CallUser("AllowChangeWeapon"))
        {
            String slot = s.GetWeaponSlot();
            String upper;
            for (const char* p = slot.GetText(); *p != 0; ++p)
                upper = upper + char((*p >= 'a' && *p <= 'z') ? *p - 32 : *p);
            s.CallUser("PCSelectWeapon", {SScriptArg(int(upper == String("W1") ? 2 : 1))});
        }
        return true;
    }
    return true;
}

CInputBindings* InputBindingsServingCommands()
{
    return s_registered;
}
