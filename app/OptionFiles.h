#pragma once
// COptionFiles: the game's language and the option lists of the menus.
//
// LoadOptions loads the translation table of s_language (falling back to
// "EN" when it is missing), runs the language's command file, reloads the
// fonts after a change at run time, asks the menus to lay their texts out
// again, and rebuilds the option descriptors of the menu-visible variables
// (value and translated label pairs, OPTION_TABLE in OptionFiles.cpp), the
// language list of s_language and the sword list of g_player_sword.
//
// It is the application's options service: it also attaches the
// application's change handlers by variable name (CVarHandlers.h) and
// checks g_player_sword for the Init thread.
//
// Called on the "Init" thread during start-up and on the main thread
// afterwards. What it calls in the font manager, the resource set and the
// event bus goes through IOptionFilesHooks.

#include "app/SystemServices.h"
#include "core/DynArray.h"
#include "core/String.h"

class CFileSystem;
class CLocalization;

class IOptionFilesHooks
{
public:
    virtual ~IOptionFilesHooks() = default;
    // Empties the font manager's fonts, releases the resource set's fonts
    // and loads those of the UI font again.
    virtual void ReloadFonts() {}
    // Posts "eventViewportResized" after 0 frames to the game menu manager
    // and to the UI forms manager.
    virtual void PostViewportResized() {}
};

class COptionFiles : public IOptionsService
{
public:
    // Not owned; each must outlive the object. languages is the
    // application's language list (filled by the Init thread).
    COptionFiles(CLocalization& localisation, CFileSystem& files, const TDynArray<String>& languages,
                 IOptionFilesHooks& hooks);

    // The options load. Does nothing and returns false when force is false
    // and s_language is the language loaded last; otherwise loads and
    // returns true. A missing table of the language sets s_language to "EN"
    // and loads English; a missing command file runs nothing.
    bool Load(bool force);
    // The options service's load (start-up and restart force it).
    void LoadOptions(bool force) override { Load(force); }
    // Attaches the application's handler of that variable.
    void AddChangeCallback(const char* variable) override;
    // g_player_sword on its first option unless its value is one of them,
    // then its handler attached.
    void CheckPlayerSword() override;

    const String& GetLoadedLanguage() const { return m_loadedLanguage; }

private:
    void BuildLanguageList();
    void BuildSwordList();

    CLocalization& m_localisation;
    CFileSystem& m_files;
    const TDynArray<String>& m_languages;
    IOptionFilesHooks& m_hooks;
    String m_loadedLanguage;
};
