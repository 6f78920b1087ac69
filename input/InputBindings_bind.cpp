/*
 * Stores, searches and lists the command lines attached to keys, and serves the console commands
 * that edit them. Each key has 24 lines: a press, a release and a plain one for each of eight
 * modifier combinations, where bit 1 is shift, 2 is alt and 4 is ctrl. A binding name such as
 * "+shift+w" is split by Bind into kind, combination and key, and Line turns those three into the
 * slot to write. The table is edited directly, so the command index goes stale until
 * BuildCommandIndex runs again. Key names must have been registered before Bind can resolve any.
 */
#include "input/InputBindings.h"

#include "console/CCommands.h"
#include "core/StringOps.h"

#include <cstdlib>

// Both indices are masked, so an out-of-range code wraps (300 becomes 44) instead of leaving the
// table. The pointer leads into m_bindings itself: writing through it changes the binding.
String* CInputBindings::Line(int32_t code, ELineKind kind, int32_t combination)
{
    SKeyBinding& binding = m_bindings[code & 255];
    combination &= 7;
    switch (kind)
    {
    case LINE_PRESS: return &binding.pressLines[combination];
    case LINE_RELEASE: return &binding.releaseLines[combination];
    default: return &binding.plainLines[combination];
    }
}

// "+shift+ctrl+w" gives LINE_PRESS, the pieces "shift", "ctrl" and "w", and combination 1 | 4 = 5,
// so the command lands in pressLines[5] of w. The order of the modifier words does not matter.
bool CInputBindings::Bind(const String& name, const String& command, bool enabled)
{
    ELineKind kind = LINE_PLAIN;
    String rest = name;
    if (name.GetText()[0] == '+')
        kind = LINE_PRESS;
    else if (name.GetText()[0] == '-')
        kind = LINE_RELEASE;
    // The sign must go before the split, as "+" is also the separator between modifiers and key.
    if (kind != LINE_PLAIN)
        rest = name.Mid(1);

    TDynArray<String> pieces;
    SplitString(rest, String("+"), pieces);
    int32_t combination = 0;
    String keyName = rest;
    if (pieces.Count() >= 2)
    {
        keyName = pieces.Back();
        // The last piece is the key and is left out here. A word that is none of the three
        // modifiers adds no bit and raises no error.
        for (uint32_t i = 0; i + 1 < pieces.Count(); ++i)
        {
            if (pieces[i] == String("shift"))
                combination |= 1;
            else if (pieces[i] == String("ctrl"))
                combination |= 4;
            else if (pieces[i] == String("alt"))
                combination |= 2;
        }
    }
    int32_t code = FindKeyCode(keyName);
    if (code < 0)
        return false;
    // The flag belongs to the whole key, not to the line: the latest Bind on any combination
    // decides it for all 24 lines.
    m_bindings[code].enabled = enabled ? 1 : 0;
    *Line(code, kind, combination) = command;
    return true;
}

void CInputBindings::ClearBindings()
{
    // Most of the table's lines are empty: only those that are not are
    // written (a text assignment takes the intern table's lock).
    for (SKeyBinding& binding : m_bindings)
    {
        for (String* lines : {binding.pressLines, binding.releaseLines, binding.plainLines})
            for (int32_t m = 0; m < 8; ++m)
                if (!lines[m].IsEmpty())
                    lines[m] = String();
        binding.enabled = 1;  // as a binding made anew
    }
}

// Only the matching line is emptied, so a key's release line survives unless its own command is in
// the list too.
void CInputBindings::ClearCommandBindings(const TDynArray<String>& commands)
{
    for (int32_t code = 0; code < KEY_COUNT; ++code)
    {
        for (int32_t kind = LINE_PRESS; kind <= LINE_PLAIN; ++kind)
        {
            for (int32_t m = 0; m < 8; ++m)
            {
                String* line = Line(code, ELineKind(kind), m);
                for (const String& command : commands)
                {
                    // The emptiness test also ends the matching for a line just cleared, and keeps
                    // an empty command in the list from causing writes.
                    if (!line->IsEmpty() && *line == command)
                        *line = String();
                }
            }
        }
    }
}

// A code is pushed once per matching combination, so a key with the same press line in
// combinations 0 and 1 appears twice in that command's list. Empty press lines are indexed under
// the empty text.
void CInputBindings::BuildCommandIndex()
{
    m_commandIndex.Clear();
    for (int32_t code = 0; code < KEY_COUNT; ++code)
    {
        for (int32_t m = 0; m < 8; ++m)
            m_commandIndex.Insert(m_bindings[code].pressLines[m])->value.PushBack(code);
    }
}

// The pointer leads into the index and must not be kept across BuildCommandIndex, which clears it.
const TDynArray<int32_t>* CInputBindings::FindCommandIndex(const String& command) const
{
    const auto* entry = m_commandIndex.Find(command);
    return entry != nullptr ? &entry->value : nullptr;
}

// Appends to result without clearing it, ordered by key code and then by combination. A
// combination is reported once even if several of its three lines match. An empty command would
// match every empty line, so callers should rule it out first.
void CInputBindings::FindKeysForCommand(const String& command, TDynArray<SBoundKey>& result) const
{
    for (int32_t code = 0; code < KEY_COUNT; ++code)
    {
        const SKeyBinding& b = m_bindings[code];
        for (int32_t m = 0; m < 8; ++m)
        {
            if (b.pressLines[m] == command || b.releaseLines[m] == command || b.plainLines[m] == command)
            {
                SBoundKey key;
                key.code = code;
                key.displayName = GetModifierDisplayPrefix(m) + m_keys[code].name;
                key.enabled = b.enabled;
                result.PushBack(key);
            }
        }
    }
}

// For display only; ModifierWords gives the spelling that Bind reads. Combination 5 is
// "Ctrl+Shift+" here and "shift+ctrl+" there.
String CInputBindings::GetModifierDisplayPrefix(int32_t combination)
{
    static const char* const prefixes[8] = {"",      "Shift+",      "Alt+",      "Alt+Shift+",
                                            "Ctrl+", "Ctrl+Shift+", "Alt+Ctrl+", "Alt+Ctrl+Shift+"};
    return String(prefixes[combination & 7]);
}

String CInputBindings::ModifierWords(int32_t combination)
{
    String prefix;
    if (combination & 1)
        prefix = prefix + "shift+";
    if (combination & 4)
        prefix = prefix + "ctrl+";
    if (combination & 2)
        prefix = prefix + "alt+";
    return prefix;
}

String CInputBindings::BindHelpText() const
{
    String text("usage: bind [+|-][shift+][ctrl+][alt+]<key> <command>\nkey codes:\n");
    for (const auto& entry : m_keyNames)
    {
        text = text + entry.key;
        // Pads to columns of ten: a name of 7 letters gets 3 blanks and one of 10 gets 10, so at
        // least one blank always separates two names.
        int32_t blanks = 10 - entry.key.Length() % 10;
        for (int32_t i = 0; i < blanks; ++i)
            text = text + ' ';
    }
    return text;
}

bool CInputBindings::OnBindCommand(int32_t mode, const TDynArray<String>& args, SCommandResult& result)
{
    extern CInputBindings* InputBindingsServingCommands();
    CInputBindings* self = InputBindingsServingCommands();
    // RunBindCommand reads args[0] unchecked, so an empty list has to stop here.
    if (self == nullptr || args.Empty())
        return false;
    return self->RunBindCommand(mode, args, result);
}

bool CInputBindings::RunBindCommand(int32_t mode, const TDynArray<String>& args, SCommandResult& result)
{
    const String& name = args[0];
    if (mode == COMMAND_HELP)
    {
        if (name == String("bind") && args.Count() <= 2)
            result.message = BindHelpText();
        else if (name == String("tex_report"))
            result.message = String("usage: unused_tex <resources path> <textures path>\n");
        return true;
    }
    if (name == String("bind"))
    {
        if (args.Count() < 2)
        {
            for (int32_t code = 0; code < KEY_COUNT; ++code)
            {
                for (int32_t m = 0; m < 8; ++m)
                {
                    const SKeyBinding& b = m_bindings[code];
                    if (b.pressLines[m].IsEmpty() && b.releaseLines[m].IsEmpty() && b.plainLines[m].IsEmpty())
                        continue;
                    const String prefix = ModifierWords(m);
                    const char* key = m_keys[code].name.GetText();
                    if (!b.pressLines[m].IsEmpty())
                        m_services.console->Print(String::Format("bind +%s%s \"%s\"\n", prefix.GetText(), key, b.pressLines[m].GetText()));
                    if (!b.releaseLines[m].IsEmpty())
                        m_services.console->Print(String::Format("bind -%s%s \"%s\"\n", prefix.GetText(), key, b.releaseLines[m].GetText()));
                    if (!b.plainLines[m].IsEmpty())
                        m_services.console->Print(String::Format("bind %s%s \"%s\"\n", prefix.GetText(), key, b.plainLines[m].GetText()));
                }
            }
            return true;
        }
        // Only a fourth argument of exactly "0" disables the key. With the command left out, Bind
        // receives an empty text, which unbinds the line.
        const bool enabled = !(args.Count() >= 4 && args[3] == String("0"));
        const String command = args.Count() >= 3 ? args[2] : String();
        if (!Bind(args[1], command, enabled))
        {
            result.message = String("Unknown key code: ") + args[1];
            return false;
        }
        return true;
    }
    if (name == String("tex_report"))
    {
        if (args.Count() < 2)
            return false;
        m_services.texts->ScanUnusedTextures(args[1], args.Count() >= 3 ? args[2] : String());
        return true;
    }
    if (name == String("achievements"))
    {
        if (args.Count() >= 2)
            m_services.texts->SetAchievementProgress(int32_t(std::strtol(args[1].GetText(), nullptr, 10)), true, 0);
        return true;
    }
    return true;
}
