/*
 * Turns a profile name into its stored or its shown form, building the result one UTF-16 unit at a
 * time. FilterProfileName picks the form and supplies what it needs: the skin's glyph test or the
 * translated set of allowed letters.
 */
#include "menus/ProfileName.h"

#include "core/Utf16Case.h"
#include "filesystem/localisation/Localization.h"
#include "menus/MenuSkin.h"
#include "ui/controls/UIControlLineEdit.h"

#include <string>

namespace
{
constexpr int32_t kStoredLength = 16;
constexpr int32_t kShownLength = 40;
} // namespace

// The limit counts kept characters, so dropped ones do not use up the 16. The test is on the
// lower-case form but the original is stored: with "an" allowed, "A-n" becomes "An".
UniString FilterProfileNameForStore(const UniString& name, const UniString& allowed)
{
    const std::u16string_view letters(allowed.GetText(), size_t(allowed.Length()));
    std::u16string kept;
    const char16_t* text = name.GetText();
    for (int32_t i = 0; i < name.Length() && int32_t(kept.size()) < kStoredLength; ++i)
    {
        if (letters.find(LowerCaseUtf16(text[i])) != std::u16string_view::npos)
            kept += text[i];
    }
    return UniString(kept.c_str(), int32_t(kept.size()));
}

UniString FilterProfileNameForDisplay(const UniString& name, const std::function<bool(char16_t)>& hasGlyph)
{
    std::u16string shown;
    const char16_t* text = name.GetText();
    for (int32_t i = 0; i < name.Length(); ++i)
    {
        // Checked before a character is added, so a name of exactly 40 stays whole and the 41st
        // brings the dots, for 43 in all.
        if (int32_t(shown.size()) == kShownLength)
        {
            shown += u"...";
            break;
        }
        shown += hasGlyph(text[i]) ? text[i] : u'?';
    }
    return UniString(shown.c_str(), int32_t(shown.size()));
}

UniString FilterProfileName(const UniString& name, bool forDisplay, const CMenuSkin& skin,
                            const CLocalization* localization)
{
    if (forDisplay)
        return FilterProfileNameForDisplay(name, [&skin](char16_t c) { return skin.HasGlyph(c); });
    const UniString allowed =
        localization != nullptr ? localization->Translate(String("UI_profile_allowed_chars")) : UniString();
    return FilterProfileNameForStore(name, allowed);
}

int32_t ProfileNameCaseMode(bool alwaysUpper)
{
    return alwaysUpper ? CUIControlLineEdit::CASE_UPPER : CUIControlLineEdit::CASE_CAPITALISED;
}
