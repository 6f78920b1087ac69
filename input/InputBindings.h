#pragma once
// CInputBindings: the key states, the key names, the action flags and
// commands, the binding tables with the bind command, the key routing, the
// controls list and the player's view and move input.
//
// Design: every key, mouse button, wheel step and pad button arrives as an
// engine key code (KeyNames.h) through OnKey; routing offers it to the
// screens that may own it and otherwise runs the key's bound command lines
// for the held modifier combination as console lines. Gameplay reaches the
// scripts only through the action commands ("+move_forward", "weapon_next"
// ...), whose handler calls qm_User and keeps the action flags that the view
// and move update reads once per frame. Neighbours are reached through
// SInputServices; the mouse and the pad objects are attached with
// SetDevices. The command handlers are plain functions: they serve the
// object that registered the commands last (RegisterKeysAndActions).
//
// Main thread only.

#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/String.h"
#include "core/UniString.h"
#include "core/Vec3.h"
#include "console/SCommandResult.h"
#include "input/InputServices.h"
#include "input/KeyNames.h"

#include <cstdint>

class CMouseInput;
class CGamepadInput;
class CFileWriterContainer;
class CVar;

struct SKeyState
{
    uint8_t down = 0;
    // Key-down events since the last key-up; selects the repeat interval.
    int32_t pressCount = 0;
    // Seconds since the last repeat step.
    float heldTime = 0.0f;
    String name;
    // Virtual key of the last event: 0 before any and for the wheel, -1 for
    // keys the pad synthesises.
    int32_t windowsKey = 0;
    // A press line ran for this hold, so the release line runs on key-up.
    uint8_t pressSent = 0;
};

struct SKeyBinding
{
    String pressLines[8];
    String releaseLines[8];
    String plainLines[8];
    uint8_t enabled = 1;

    bool IsBound() const;
};

struct SBoundKey
{
    int32_t code = 0;
    String displayName;
    uint8_t enabled = 1;
};

struct CCommandBind
{
    String command;
    bool enabled = true;
};

struct SControlsEntry
{
    String pressCommand;
    String releaseCommand;
    UniString label;
    String savedFirstKey;
    String savedSecondKey;
    String firstKey;
    String secondKey;
    String defaultKey;
    String secondDefaultKey;
};

class CInputBindings
{
public:
    static constexpr int32_t ACTION_COUNT = 18;
    static constexpr float REPEAT_FIRST = 0.5f;
    static constexpr float REPEAT_NEXT = 0.05f;

    CInputBindings();
    ~CInputBindings();
    CInputBindings(const CInputBindings&) = delete;
    CInputBindings& operator=(const CInputBindings&) = delete;

    void SetServices(const SInputServices& services);
    // The mouse and pad objects the routing and the view update use; null
    // means none.
    void SetDevices(CMouseInput* mouse, CGamepadInput* pad);

    // ---- Key names and action commands

    // Fills the key-name map, names the key states, registers "bind",
    // "tex_report", "achievements" and the action commands in the global
    // command registry (this object then serves them) and watches s_fly_mode.
    void RegisterKeysAndActions();
    // Removes "bind", "tex_report" and "achievements"; the action commands stay.
    void UnregisterCommands();
    bool IsKeyDown(int32_t code) const;
    const SKeyState& GetKeyState(int32_t code) const { return m_keys[code & 255]; }
    String GetKeyName(int32_t code) const;
    // Code of a key name (exact); -1 when there is none.
    int32_t FindKeyCode(const String& name) const;
    const TMap<String, int32_t>& GetKeyNameMap() const { return m_keyNames; }
    // The action flag, or else whether the pad holds that action.
    bool GetButtonState(int32_t number) const;
    void SetButtonState(int32_t number, bool value);
    // qm_User.ButtonDown/ButtonUp(button); the script's answer.
    bool CallScriptButton(int32_t button, bool down);
    // The handler of the action commands (served for the registering object).
    static bool OnActionCommand(int32_t mode, const TDynArray<String>& args, SCommandResult& result);
    static void OnFlyModeChanged(String name, CVar* variable);

    // ---- Bindings

    // Stores command in the line the binding name designates and sets the
    // key's enabled flag; false, changing nothing, for an unknown key name.
    // An empty command unbinds.
    bool Bind(const String& name, const String& command, bool enabled);
    void ClearBindings();
    // Empties the lines of every key whose line in any combination is one of
    // the commands; the enabled flags stay.
    void ClearCommandBindings(const TDynArray<String>& commands);
    const SKeyBinding& GetBinding(int32_t code) const { return m_bindings[code & 255]; }
    void BuildCommandIndex();
    // The codes whose press line (any combination) is exactly command.
    const TDynArray<int32_t>* FindCommandIndex(const String& command) const;
    void FindKeysForCommand(const String& command, TDynArray<SBoundKey>& result) const;
    static String GetModifierDisplayPrefix(int32_t combination);
    static bool OnBindCommand(int32_t mode, const TDynArray<String>& args, SCommandResult& result);
    // The "bind" help text.
    String BindHelpText() const;

    // ---- Routing

    void OnKey(int32_t code, bool down, int32_t windowsKey);
    bool OnChar(int32_t ch);
    void OnMouseMove(float x, float y);
    void Update();
    int32_t GetModifierIndex(int32_t code) const;
    void SetKeyHook(ICatchKey* hook) { m_keyHook = hook; }
    ICatchKey* GetKeyHook() const { return m_keyHook; }
    void GetCursorPosition(float& x, float& y) const
    {
        x = m_cursorX;
        y = m_cursorY;
    }
    bool IsRightButtonLook() const { return m_rightButtonLook; }
    bool AnyKeyHeld() const { return m_heldKeys.Count() != 0; }
    bool IsKeyHeld(int32_t code) const { return m_heldKeys.Contains(code); }
    // The keys held now whose release would run line (as the routing picks
    // the release line) run nothing when they come up: what their press
    // stood for has been undone already.
    void DropPendingRelease(const String& line);

    // ---- Controls list and bind file

    void BuildControlsList();
    TDynArray<SControlsEntry>& GetControlsList() { return m_controls; }
    const TDynArray<SControlsEntry>& GetControlsList() const { return m_controls; }
    // bindings: every bound line by binding name; unbound (may be null): the
    // names of the empty lines.
    void CollectBindings(TMap<String, CCommandBind>& bindings, TMap<String, bool>* unbound) const;
    // Writes one "bind" line per bound line; false when the file is not open.
    bool WriteBindFile(CFileWriterContainer& writer) const;

    // ---- View and move

    void UpdateView();
    void UpdateMove();
    void SetControlledAgent(int32_t agent);
    int32_t GetControlledAgent() const { return m_controlledAgent; }
    void ClearPlayerInput();
    void BlockPlayer(bool blocked);
    bool IsPlayerBlocked() const { return m_playerBlocked != 0; }
    void SetMouseMultiplier(float multiplier) { m_mouseMultiplier = multiplier; }
    float GetMouseMultiplier() const { return m_mouseMultiplier; }
    float GetPitch() const { return m_pitch; }
    float GetYaw() const { return m_yaw; }
    float GetRoll() const { return m_roll; }
    const Vec3& GetMoveVector() const { return m_move; }
    void GetMouseLook(float& dx, float& dy) const
    {
        dx = m_lookDx;
        dy = m_lookDy;
    }

private:
    enum ELineKind
    {
        LINE_PRESS,
        LINE_RELEASE,
        LINE_PLAIN
    };

    bool RunActionCommand(const String& name, const TDynArray<String>& args, SCommandResult& result);
    bool RunBindCommand(int32_t mode, const TDynArray<String>& args, SCommandResult& result);
    String* Line(int32_t code, ELineKind kind, int32_t combination);
    void RunLine(const String& line);
    bool IsPlayerInputAllowed() const;
    bool IsMouseCaptured() const;
    void SetCursorHidden(bool hidden);
    static String ModifierWords(int32_t combination);

    SInputServices m_services;
    CMouseInput* m_mouse = nullptr;
    CGamepadInput* m_pad = nullptr;

    SKeyState m_keys[KEY_COUNT];
    SKeyBinding m_bindings[KEY_COUNT];
    TMap<String, int32_t> m_keyNames;
    uint8_t m_actions[ACTION_COUNT] = {};
    TMap<String, TDynArray<int32_t>> m_commandIndex;
    TSet<int32_t> m_heldKeys;
    float m_cursorX = 0.0f;
    float m_cursorY = 0.0f;
    bool m_rightButtonLook = false;
    ICatchKey* m_keyHook = nullptr;
    TDynArray<SControlsEntry> m_controls;

    float m_lookDx = 0.0f;
    float m_lookDy = 0.0f;
    float m_mouseMultiplier = 1.0f;
    float m_pitch = 0.0f;
    float m_yaw = 0.0f;
    float m_roll = 0.0f;
    Vec3 m_move;
    int32_t m_controlledAgent = 0;
    uint8_t m_playerBlocked = 0;
};
