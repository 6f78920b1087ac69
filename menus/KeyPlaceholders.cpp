/*
 * Rewrites "$...$" placeholders in shown texts, as pad prompts or as "<BTN>" tags holding a key's
 * name. Replace lets texts without "$" through early and hands the others to the pad or the
 * keyboard path. The keyboard path walks the command map built by the constructor and finds key
 * names through the bindings and translations passed in. Between calls only the small store of
 * plain texts changes.
 */
#include "menus/KeyPlaceholders.h"

#include "console/CVar.h"
#include "console/definitions/UserInterfaceVars.h"
#include "filesystem/localisation/Localization.h"
#include "input/GamepadInput.h"
#include "input/InputBindings.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// Both tables expand the list that also makes the enum, so one id indexes text and command alike.
constexpr const char16_t* kPlaceholderTexts[] = {
#define CORV_KEY_PLACEHOLDER(id, text, command) text,
#include "menus/KeyPlaceholderList.inc"
#undef CORV_KEY_PLACEHOLDER
};

constexpr const char* kPlaceholderCommands[] = {
#define CORV_KEY_PLACEHOLDER(id, text, command) command,
#include "menus/KeyPlaceholderList.inc"
#undef CORV_KEY_PLACEHOLDER
};
static_assert(sizeof(kPlaceholderTexts) / sizeof(kPlaceholderTexts[0]) == uint32_t(EKeyPlaceholder::Count));
} // namespace

// constinit rules out a run-time constructor, so code running before main can refer to the group
// whatever the start-up order.
constinit TConstantGroup<EKeyPlaceholder, UniString, char16_t> KeyPlaceholders(kPlaceholderTexts);

const char* GetKeyPlaceholderCommand(EKeyPlaceholder id)
{
    // No range check: id must be below Count.
    return kPlaceholderCommands[uint32_t(id)];
}

namespace
{
constexpr char16_t kFiller = 0x00AC;
// As the 2D animation text's own pad prompts: a mistyped variable must not
// make every tag thousands of units long.
constexpr int32_t kMostFillers = 64;

// A text without "$" is the common case (most shown texts). The C
// library's byte search (vectorised) finds the candidates: every byte 0x24,
// of which only a whole unit "$" counts. Other units holding a byte 0x24
// (U+0124, U+24xx, ...) are rare and only cost another search.
bool HasDollar(const UniString& text)
{
    const char16_t* units = text.GetText();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(units);
    const size_t size = size_t(text.Length()) * sizeof(char16_t);
    size_t from = 0;
    while (from < size)
    {
        const void* hit = std::memchr(bytes + from, 0x24, size - from);
        if (hit == nullptr)
            return false;
        const size_t at = size_t(static_cast<const unsigned char*>(hit) - bytes);
        if (units[at / sizeof(char16_t)] == u'$')
            return true;
        // Goes on one byte later, not one unit. With U+0124 as unit 3, the hit at byte 6 maps back
        // to unit 3, is no "$", and the search resumes at byte 7.
        from = at + 1;
    }
    return false;
}

UniString Fillers(CVar& count)
{
    // The lower bound matters as well: a negative count turned into size_t would ask for an
    // enormous string.
    const int32_t n = std::clamp(count.GetInt(), 0, kMostFillers);
    std::u16string text(size_t(n), kFiller);
    return UniString(text.c_str(), n);
}

bool HasTranslation(const SKeyPlaceholderSources& sources, const String& key)
{
    return sources.localization != nullptr && sources.localization->HasKey(key);
}

UniString Translate(const SKeyPlaceholderSources& sources, const String& key)
{
    return sources.localization != nullptr ? sources.localization->Translate(key) : UniString(key);
}

// The upper-cased name of the key the command is bound to; empty when none.
UniString BoundKeyName(const String& command, const SKeyPlaceholderSources& sources)
{
    if (command.IsEmpty() || sources.bindings == nullptr)
        return UniString();
    TDynArray<SBoundKey> keys;
    sources.bindings->FindKeysForCommand(command, keys);
    if (keys.Empty())
        return UniString();
    // A disabled first binding gives way to the second.
    const SBoundKey& key = keys.Count() >= 2 && !keys[0].enabled ? keys[1] : keys[0];
    // The translation is tested for first because a missing one would read as "UI_keyname_..."
    // instead of the key's display name.
    const String translation = String("UI_keyname_") + key.displayName;
    if (HasTranslation(sources, translation))
        return UniString(Translate(sources, translation).GetBuffer().ToUpper());
    return UniString(String(key.displayName.GetBuffer().ToUpper()));
}
} // namespace

CKeyPlaceholders::CKeyPlaceholders() : m_keysMove(KeyPlaceholders.GetText(EKeyPlaceholder::KeysMove))
{
    for (uint32_t i = 0; i < KeyPlaceholders.Count(); ++i)
    {
        const EKeyPlaceholder id = EKeyPlaceholder(i);
        // Placeholders without a command stay out of the map, so the keyboard path leaves them as
        // they are, except m_keysMove, which it handles by itself.
        if (*GetKeyPlaceholderCommand(id) != 0)
            m_keyPlaceholders.Insert(UniString(KeyPlaceholders.GetText(id)))->value = String(GetKeyPlaceholderCommand(id));
    }
}

UniString CKeyPlaceholders::Replace(UniString text, bool padConnected, const SKeyPlaceholderSources& sources) const
{
    const uintptr_t body = reinterpret_cast<uintptr_t>(text.GetBody());
    // Mixes two shifts of the address into a slot number: body 0x1230 gives 0x123 ^ 0x9 = 0x12A,
    // modulo 32 slot 10.
    UniString& plain = m_plainTexts[((body >> 4) ^ (body >> 9)) % kPlainSlots];
    if (plain.GetBody() == text.GetBody())
        return text;
    if (!HasDollar(text))
    {
        // Two plain texts sharing a slot push each other out, which costs only a new scan. Texts
        // with "$" are never stored, since their result depends on the pad and the bindings.
        plain = text;
        return text;
    }
    return padConnected ? ReplaceForPad(text) : ReplaceForKeyboard(text, sources);
}

UniString CKeyPlaceholders::ReplaceForPad(const UniString& text) const
{
    TMap<UniString, UniString> prompts;
    CGamepadInput::FillKeyPlaceholders(prompts);
    UniString result = text;
    for (const auto& entry : prompts)
        result.ReplaceAll(entry.key, entry.value);
    return result;
}

UniString CKeyPlaceholders::ReplaceForKeyboard(const UniString& text, const SKeyPlaceholderSources& sources) const
{
    UniString result = text;
    // Done before the loop, so placeholders inside this translation are replaced too.
    result.ReplaceAll(m_keysMove, Translate(sources, String("UI_keys_move")));
    const UniString fillers = Fillers(ui_key_icon_spaces);
    const UniString open = UniString(u"<BTN>") + fillers;
    const UniString close = fillers + UniString(u"</BTN>");
    for (const auto& entry : m_keyPlaceholders)
    {
        // Looking first saves the binding and translation lookups for placeholders the text
        // doesn't hold.
        if (result.GetBuffer().Find(entry.key.GetBuffer()) < 0)
            continue;
        const UniString name = BoundKeyName(entry.value, sources);
        if (!name.IsEmpty())
        {
            // With two fillers, "LEFT SHIFT" becomes "<BTN>", two fillers, "LEFT", a filler,
            // "SHIFT", two fillers, "</BTN>".
            result.ReplaceAll(entry.key, (open + name + close).Replace(UniString(u" "), UniString(kFiller)));
        }
        else if (entry.value.IsEmpty())
        {
            result.ReplaceAll(entry.key, UniString());
        }
        else
        {
            const UniString unassigned = Translate(sources, String("UI_keyname_unassigned"));
            result.ReplaceAll(entry.key, open + unassigned + close);
        }
    }
    return result;
}
