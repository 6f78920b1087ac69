#pragma once

// CLocalization: the translation table. Code and scripts name every shown
// text by a key (a narrow String such as "UI_menu_new_game"); the table gives
// the wide text the current language defines for it, read from the
// language's ".uni" file set (see UniFileParser.h).
//
// Rules:
// - keys are interned: lookups compare identities and letter case matters;
// - a missing key never fails: it shows as "?[key]", shortened to 20
//   characters and "..." when longer than 21, so untranslated keys are
//   visible on screen; the empty key gives the empty text;
// - with "ui_font_always_upper" set, texts are capitalised through the case
//   map the language supplies (keys "UI_letters_lowercase" and
//   "UI_letters_uppercase"), printf placeholders excepted; a text starting
//   with "[[__case_sensitive]]" is never capitalised (the marker stays);
// - every translated text then gets two rewrites: "%X%" -> "x", "%s" -> "%ls".
// Threads: filled by Load (the start-up's loading thread) while nothing
// translates; read by any one thread afterwards. No lock.

#include "core/AVLtree.h"
#include "core/Memory.h"
#include "core/StringTranslator.h"
#include "core/String.h"
#include "core/UniString.h"
#include "filesystem/localisation/ILocalizationFiles.h"
#include "filesystem/localisation/ILocalizationSettings.h"

// The table is also the program's string translator (String::Translate)
// once the program installs it (SetStringTranslator).
class CLocalization : public IStringTranslator
{
public:
    // files opens the ".uni" files (null: every load fails); settings gives
    // the console variables (null: their defaults). Both must outlive the
    // table.
    explicit CLocalization(const ILocalizationFiles* files = nullptr,
                           const ILocalizationSettings* settings = nullptr);
    CLocalization(const CLocalization&) = delete;
    CLocalization& operator=(const CLocalization&) = delete;

    // Replaces the table by the file set whose root file is name (relative to
    // "data\localisation_unicode\", no extension). True, and loaded, when
    // every file of the set was read without error; otherwise false, not
    // loaded, and the table keeps the keys read before the failures.
    bool Load(const String& name);
    // Not loaded; no keys, no case map, empty letter texts.
    void Clear();
    bool IsLoaded() const { return m_loaded; }

    // The displayed text of key (see the rules above).
    UniString Translate(const String& key) const override;
    bool HasKey(const String& key) const { return m_table.Contains(key); }
    // Sets or replaces a key's text; the file reader calls it.
    void SetString(const String& key, const UniString& text);

    // text through the case map, except printf placeholders ("%" then digits
    // or '.' up to 's', 'f', 'i' or 'd'); unchanged when empty or marked
    // case-sensitive.
    UniString MakeUpper(const UniString& text) const;
    // Every character the case map holds replaced by its capital.
    UniString ToUpper(const UniString& text) const;

    const ILocalizationSettings& GetSettings() const;
    const UniString& GetLowercaseLetters() const { return m_lowercaseLetters; }
    const UniString& GetUppercaseLetters() const { return m_uppercaseLetters; }

private:
    using Table = AVLtree<TConstKeyPair<String, UniString>, String, TaggedAllocator<MEMTAG_MAP>>;
    using ReplacementMap = AVLtree<TConstKeyPair<UniString, UniString>, UniString, TaggedAllocator<MEMTAG_MAP>>;
    using CaseMap = AVLtree<TConstKeyPair<char16_t, char16_t>, char16_t, TaggedAllocator<MEMTAG_MAP>>;

    const ILocalizationFiles* m_files;
    const ILocalizationSettings* m_settings;
    Table m_table;
    bool m_loaded = false;
    UniString m_caseSensitiveMarker;
    UniString m_lowercaseLetters;
    UniString m_uppercaseLetters;
    ReplacementMap m_replacements;
    CaseMap m_caseMap;
};

// The program's translation table, made by start-up; null until then and in
// tests, which make their own.
CLocalization* GetLocalization();
void SetLocalization(CLocalization* localization);
