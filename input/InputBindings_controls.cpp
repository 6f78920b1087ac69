/*
 * Turns the binding table into the rows of the controls list and into the text of a bind file.
 * BuildControlsList joins the fixed controls table with the keys found for each command, and may
 * itself bind a default key. CollectBindings flattens the table into named lines, which
 * WriteBindFile prints as "bind" commands. Key names must be registered first, and saved bindings
 * loaded before the list is built, or defaults may take keys ahead of them.
 */
#include "input/InputBindings.h"

#include "filesystem/FileWriterContainer.h"
#include "input/ControlsTable.h"

void CInputBindings::BuildControlsList()
{
    m_controls.Clear();
    const bool katana = m_services.script->CallUser("IsKatanaEnabled");
    for (size_t i = 0; i < ControlsTable.size(); ++i)
    {
        if (i == CONTROLS_KATANA_ROW && !katana)
            continue;
        const SControlsRow& row = ControlsTable[i];
        SControlsEntry entry;
        entry.pressCommand = String(row.pressCommand);
        entry.releaseCommand = String(row.releaseCommand);
        entry.label = m_services.texts->Translate(String(row.textKey));
        entry.defaultKey = String(row.defaultKey);
        m_controls.PushBack(entry);
    }
    for (SControlsEntry& entry : m_controls)
    {
        // An empty command would match every unbound line in FindKeysForCommand, so such rows keep
        // their key texts empty.
        if (entry.pressCommand.IsEmpty())
            continue;
        TDynArray<SBoundKey> keys;
        FindKeysForCommand(entry.pressCommand, keys);
        if (keys.Empty() && !entry.defaultKey.IsEmpty())
        {
            int32_t code = FindKeyCode(entry.defaultKey);
            // A default is applied only when the command has no key and the default key is free,
            // so existing bindings are not overwritten. Bind writes at once: a later row with the
            // same default finds the earlier row's line there.
            if (code >= 0 && !m_bindings[code].IsBound())
            {
                SBoundKey key;
                key.code = code;
                key.displayName = entry.defaultKey;
                key.enabled = 1;
                keys.PushBack(key);
                Bind(String("+") + entry.defaultKey, entry.pressCommand, true);
                if (!entry.releaseCommand.IsEmpty())
                    Bind(String("-") + entry.defaultKey, entry.releaseCommand, true);
            }
        }
        // Puts an enabled key first: with keys[0] disabled and keys[1] enabled, the second becomes
        // firstKey. Only these two are compared, and further keys do not reach the entry.
        if (keys.Count() >= 2 && !keys[0].enabled)
        {
            SBoundKey first = keys[0];
            keys[0] = keys[1];
            keys[1] = first;
        }
        // The shown and the saved texts start out equal.
        entry.firstKey = entry.savedFirstKey = keys.Count() >= 1 ? keys[0].displayName : String();
        entry.secondKey = entry.savedSecondKey = keys.Count() >= 2 ? keys[1].displayName : String();
    }
    // Has to come last, because the loop above may have bound default keys.
    BuildCommandIndex();
}

// Adds to the maps without clearing them. The key's single enabled flag is copied into each of its
// lines.
void CInputBindings::CollectBindings(TMap<String, CCommandBind>& bindings, TMap<String, bool>* unbound) const
{
    for (int32_t code = 0; code < KEY_COUNT; ++code)
    {
        const String& keyName = m_keys[code].name;
        // Without a key name no binding name can be formed.
        if (keyName.IsEmpty())
            continue;
        const SKeyBinding& b = m_bindings[code];
        for (int32_t m = 0; m < 8; ++m)
        {
            const String* lines[3] = {&b.pressLines[m], &b.releaseLines[m], &b.plainLines[m]};
            // Names are interned texts: only the lines asked for get one
            // (most lines of a table are empty, and the settings writer
            // asks for the bound ones alone).
            if (unbound == nullptr && lines[0]->IsEmpty() && lines[1]->IsEmpty() && lines[2]->IsEmpty())
                continue;
            const String prefix = ModifierWords(m);
            // For w with combination 5 these are "+shift+ctrl+w", "-shift+ctrl+w" and
            // "shift+ctrl+w", which Bind splits back into the same slots.
            const String names[3] = {String("+") + prefix + keyName, String("-") + prefix + keyName, prefix + keyName};
            for (int32_t k = 0; k < 3; ++k)
            {
                if (!lines[k]->IsEmpty())
                {
                    CCommandBind& bind = bindings.Insert(names[k])->value;
                    bind.command = *lines[k];
                    bind.enabled = b.enabled != 0;
                }
                else if (unbound != nullptr)
                {
                    unbound->Insert(names[k])->value = true;
                }
            }
        }
    }
}

bool CInputBindings::WriteBindFile(CFileWriterContainer& writer) const
{
    if (!writer.IsOpen())
        return false;
    TMap<String, CCommandBind> bindings;
    CollectBindings(bindings, nullptr);
    // The trailing "0" is written only for disabled keys and is the fourth argument RunBindCommand
    // looks for; without it a key reads back as enabled.
    for (const auto& entry : bindings)
        writer.Printf("bind %s \"%s\"%s\r\n", entry.key.GetText(), entry.value.command.GetText(),
                      entry.value.enabled ? "" : " \"0\"");
    return true;
}
