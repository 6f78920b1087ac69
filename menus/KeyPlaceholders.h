#pragma once

// Key placeholders: texts shown to the player name controls as
// "$KEY_JUMP$" and the like; before showing such a text the front end turns
// each known placeholder into a "<BTN>" tag of the text layout. With a pad
// connected the tag draws the pad button's picture (the pad's own prompt
// table, never a second one here); otherwise it holds the name of the first
// key bound to the placeholder's console command, padded with the filler
// U+00AC so the key picture gets its width and the name stays on one line,
// or a "no key assigned" text.
//
// Texts come from translations, scripts and mods: any UTF-16 text is taken,
// unknown placeholders and stray "$" stay as they are. Main thread (the key
// bindings and the translation table are only read).

#include "core/AVLtree.h"
#include "core/ConstantGroup.h"
#include "core/String.h"
#include "core/UniString.h"

#include <cstdint>

class CInputBindings;
class CLocalization;

enum class EKeyPlaceholder : uint16_t
{
#define CORV_KEY_PLACEHOLDER(id, text, command) id,
#include "menus/KeyPlaceholderList.inc"
#undef CORV_KEY_PLACEHOLDER
    Count
};
static_assert(uint32_t(EKeyPlaceholder::Count) == 29, "the front end knows 29 key placeholders");

// The placeholder texts as interned constants (the program's start-up list
// builds and releases them, row "KeyPlaceholders").
extern TConstantGroup<EKeyPlaceholder, UniString, char16_t> KeyPlaceholders;

// The keyboard command of a placeholder; empty for the six without one.
const char* GetKeyPlaceholderCommand(EKeyPlaceholder id);

// What keyboard mode reads: the bindings and the translations. Either may be
// null: no binding is then found, and no translation exists (a missing
// translation reads as its key's text).
struct SKeyPlaceholderSources
{
    const CInputBindings* bindings = nullptr;
    const CLocalization* localization = nullptr;
};

class CKeyPlaceholders
{
public:
    // Fills the map of the 23 placeholders with a command (interned texts:
    // the same bodies as the KeyPlaceholders group's, built or not).
    CKeyPlaceholders();

    // The text with every known placeholder replaced:
    // - a text without "$" comes back as it is (the same body);
    // - padConnected: each placeholder of the pad's prompt table becomes the
    //   pad button tag; the others stay;
    // - else "$KEYS_MOVE$" becomes Translate("UI_keys_move"), and each
    //   placeholder with a command becomes "<BTN>" s NAME s "</BTN>" (s the
    //   filler ui_key_icon_spaces times, every blank of the tag a filler)
    //   with NAME the upper-cased "UI_keyname_" translation of the first
    //   bound key's display name (or the name itself when untranslated), or
    //   the "UI_keyname_unassigned" tag (blanks kept) when nothing is bound.
    //   When two or more keys are bound and the first is disabled, the
    //   second is taken.
    // The text is taken by value: a caller that moves its text in pays no
    // reference count for a text without "$".
    UniString Replace(UniString text, bool padConnected, const SKeyPlaceholderSources& sources) const;

    // Placeholder -> keyboard command, ordered as the map orders its keys.
    const TMap<UniString, String>& GetCommands() const { return m_keyPlaceholders; }

private:
    UniString ReplaceForPad(const UniString& text) const;
    UniString ReplaceForKeyboard(const UniString& text, const SKeyPlaceholderSources& sources) const;

    TMap<UniString, String> m_keyPlaceholders;
    UniString m_keysMove;
    // Texts found without "$" lately, in a slot chosen by their body's
    // address: the texts the HUD and the pages show every frame come back as
    // the same bodies and pass on one compare, however long. Each slot holds
    // its body, so an address found here is never one a freed body left.
    // Replace is for one thread at a time (the menus' own).
    static constexpr uint32_t kPlainSlots = 32;
    mutable UniString m_plainTexts[kPlainSlots];
};
