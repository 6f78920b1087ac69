#pragma once

// Profile names typed by the player or read from a profile file, made fit
// to store or to show. Any UTF-16 text is taken. Pure; any thread.

#include "core/UniString.h"

#include <cstdint>
#include <functional>

// The stored form: each character whose lower-case form (LowerCaseUtf16)
// occurs in allowed is kept, the others dropped; at most 16 characters.
UniString FilterProfileNameForStore(const UniString& name, const UniString& allowed);

// The shown form: each character the font lacks (hasGlyph false) becomes
// "?"; longer than 40 characters: the first 40 and "...".
UniString FilterProfileNameForDisplay(const UniString& name, const std::function<bool(char16_t)>& hasGlyph);

// The case mode (CUIControlLineEdit::caseMode) of the line edit of both
// prompts that ask for a new profile's name: in capitals while the UI's
// texts are (ui_font_always_upper), else capitalised. Names are stored in
// lower case, so the prompt shows a name as the pages show it.
int32_t ProfileNameCaseMode(bool alwaysUpper);

class CMenuSkin;
class CLocalization;

// Both forms as the front end uses them: shown names are checked against
// the menu skin's first font; stored names keep the characters of
// Translate("UI_profile_allowed_chars") (none without a translation table).
UniString FilterProfileName(const UniString& name, bool forDisplay, const CMenuSkin& skin,
                            const CLocalization* localization);
