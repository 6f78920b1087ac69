#pragma once

// Console variables.
//
// Every tunable setting is a CVar: a named value kept at once as text, as a
// 32-bit integer and as a float, typed by its CVarDescriptor. The program's
// variables are global objects built before program entry (their definitions
// are generated into console/definitions/); each one enters the variable
// registry (CVarRegistry) under its name and registers two console commands,
// its name and "default:" + its name (CVarCommandHandler).
//
// Invariants after every completed setter: the text, the integer and the
// float agree under the rules of the setter that ran last; a bool holds
// exactly "0" or "1" (0 or 1, 0.0 or 1.0); a float variable never holds a
// NaN or an infinity. Setters never clamp to the descriptor's range; that
// range serves editors and the type description only. Every setter returns
// before any work when the value is unchanged, and notifies the change
// callbacks, in registration order, only when something changed.
//
// Threads: variables are set on the main thread (and during start-up by the
// loading thread while the main thread waits); there is no lock of their
// own. Readers anywhere use the cached integer and float.

#include "console/CVarDescriptor.h"
#include "core/DynArray.h"
#include "core/Ptr.h"
#include "core/String.h"
#include "core/UniString.h"

#include <cstdint>

class CVar;
class CUIControl;

// Flag bits of a variable; no definition combines two of them.
enum ECVarFlag : uint32_t
{
    CVF_READONLY = 1,           // the Try setters and the console refuse it; never saved; not reset
    CVF_NOT_SAVED = 2,          // never saved; command files skip lines that name it
    CVF_VID_RESTART = 4,        // a change by a profile's configuration runs "vid_restart"
    CVF_VID_RESTART_FULL = 8,   // the same with "vid_restart_full" (wins over 4)
    CVF_RESTART_NOTICE = 16,    // such a change leaves a restart notice
};

// Called after a variable changed, on the thread that changed it, with the
// variable's name and the variable. It may set other variables; setting its
// own variable again recurses.
typedef void (*CVarChangeCallback)(String name, CVar* variable);

class CVar
{
public:
    // Stores name, default, flags and a copy of descriptor, sets the value
    // from the default text (before the variable is reachable, so no callback
    // sees it), then enters the global registry under name (replacing an
    // earlier variable of that name there) and registers the two commands
    // of the name with the global command registry.
    CVar(String name, String defaultText, uint32_t flags = 0, CVarDescriptor descriptor = CVarDescriptor());
    // Leaves the registry if its entry is this variable. The two commands
    // stay registered; they find variables by name and answer for a missing
    // one with an error.
    virtual ~CVar();

    CVar(const CVar&) = delete;
    CVar& operator=(const CVar&) = delete;

    // Sets from text. Colours read "0x" + hexadecimal digits as hex, else a
    // decimal number; floats read the text as a number (a text that reads as
    // the current float changes nothing, not even the text; a text that
    // reads as a NaN or an infinity changes nothing); other types keep the
    // text as given and read it as a decimal integer and as a float (0 for
    // no number).
    void SetString(String text);
    // Sets from an integer: text "%d", or "0x%08X" for colours.
    void SetInt(int32_t value);
    // Sets from a float: snapped down to a multiple of a positive step, text
    // "%g". A NaN or an infinity changes nothing.
    void SetFloat(float value);

    // As the setters above, but false without any change for a read-only
    // variable.
    bool TrySetString(String text);
    bool TrySetInt(int32_t value);
    bool TrySetFloat(float value);

    // Replaces the default text; the value and callbacks are untouched.
    void SetDefault(String text);
    // Replaces type, range, step and options; the description only when the
    // new one is not empty. Then an options variable whose value is no
    // longer an option takes the first option (or the empty text) and the
    // callbacks are notified.
    void SetDescriptor(const CVarDescriptor& descriptor);

    const String& GetName() const { return m_name; }
    uint32_t GetFlags() const { return m_flags; }
    bool IsReadOnly() const { return (m_flags & CVF_READONLY) != 0; }
    const CVarDescriptor& GetDescriptor() const { return m_descriptor; }
    int32_t GetType() const { return m_descriptor.type; }

    int32_t GetInt() const { return m_intValue; }
    float GetFloat() const { return m_floatValue; }
    const char* GetPChar() const { return m_value.GetText(); }
    const String& GetString() const { return m_value; }
    const String& GetDefault() const { return m_defaultValue; }

    // Whether text equals the default: floats as numbers within 0.0001 (both
    // snapped down to their step first), ints as numbers, else the same text.
    bool IsDefaultValue(const String& text) const;
    // Whether text equals the current value: floats within 0.0001 of the
    // current float, ints as numbers, else the same text.
    bool IsCurrentValue(const String& text) const;
    // Whether two value texts mean the same value: floats as numbers within
    // 0.0001, both snapped down to their step first; every other type as
    // identical text.
    bool ValuesEqual(const String& a, const String& b) const;
    // The same on wide texts (control values).
    bool ValuesEqualWide(const UniString& a, const UniString& b) const;

    // Appends a callback; false when it is registered already.
    bool AddChangeCallback(CVarChangeCallback callback);
    // Removes a callback, keeping the others' order; false when absent.
    bool RemoveChangeCallback(CVarChangeCallback callback);
    // Calls every callback in registration order.
    void NotifyChanged();

    // ---- The control that edits the variable (option pages, editor
    // widgets). Defined with the UI controls (ui/controls/CVarControls.cpp),
    // so only code that builds controls links them.
    // The control that suits the type: a check box, a number edit with or
    // without a slider, a colour swatch, a combo box of the options or a
    // text edit. editorStyle: the editor widgets' look (a stacked slider, the
    // description as hint); sliderStyle, for the option pages' ranged
    // floats: 4 a bare slider, 1 a percent display, 0 two decimals.
    Ptr<CUIControl> CreateEditControl(bool editorStyle, int32_t sliderStyle) const;
    // The control's value as text for SetString (colours as "0x%08X", a
    // colour without alpha made opaque).
    String ReadControl(const CUIControl* control) const;
    // Shows the current value in the control, also in a disabled one (which
    // stays disabled).
    void WriteControl(CUIControl* control) const;
    // An options combo box gets the current options (5 to 7 of them: as
    // many drop-down rows); nothing for other types or controls.
    void RefreshOptionControl(CUIControl* control) const;

private:
    // Two number texts within 0.0001 once both snap down to their step.
    bool SameSteppedFloat(const char* a, const char* b) const;
    // Makes a bool's three readings 0/1; with enforceOptions, replaces an
    // options value that is not an option (which notifies by itself).
    void Normalise(bool enforceOptions);

    String m_name;
    uint32_t m_flags;
    String m_defaultValue;
    CVarDescriptor m_descriptor;
    String m_value;
    int32_t m_intValue = 0;
    float m_floatValue = 0.0f;
    TDynArray<CVarChangeCallback> m_changeCallbacks;
};
