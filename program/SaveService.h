#pragma once
// The save system in the running program: the program's CSaveSystem on the
// file system, reaching the console's variables and command files, the key
// bindings and the mouse, the renderer's texture quality and the scripts'
// profile object, behind the application's and the console's
// IConsoleSaveSystem and the scripts' IScriptSaveSystem.
//
// Start runs at the application's start-up (after the input's keys, before
// the console's Init) over the application's per-user folder: it starts
// the user service and chooses the profile; LoadProfiles (Init thread,
// after the start script) loads its script data; SyncProfileStatistics runs
// every frame (the user service's update, then the save system's tick).
// Game saves are not built yet: their operations keep the neutral answers.
// Main thread, except LoadProfiles.

#include "console/IConsoleSaveSystem.h"
#include "save/ProfileScripts.h"
#include "save/SaveServices.h"
#include "save/SaveSystem.h"
#include "script/api/ScriptSaveSystem.h"

class CFileSystem;
class CInputBindings;
class CMouseInput;
class CRenderer;
class CReportWriter;
class CScriptSystem;
class CSystem;
class IUsers;

class CSaveService final : public IConsoleSaveSystem
{
public:
    // None is owned; each outlives the service. users: the user service,
    // whose services the save service fills in.
    CSaveService(CSystem& system, CFileSystem& files, IUsers& users, const CScriptSystem* scripts = nullptr);
    ~CSaveService() override;
    CSaveService(const CSaveService&) = delete;
    CSaveService& operator=(const CSaveService&) = delete;

    // The binding table the settings files carry and the mouse a display
    // restart releases (null: none); set before the application starts.
    void SetInput(CInputBindings* bindings, CMouseInput* mouse)
    {
        m_input.bindings = bindings;
        m_input.mouse = mouse;
    }
    // The renderer whose texture quality default follows a profile's
    // settings (null: none).
    void SetRenderer(CRenderer* renderer) { m_application.renderer = renderer; }

    void Start() override;
    void LoadProfiles() override;
    void ApplyPlatformLanguage() override;
    void SyncProfileStatistics() override;
    void Shutdown() override;

    // The scripts' view: the active profile and its folder.
    IScriptSaveSystem& GetScriptSide() { return m_scriptSide; }

    // "save" section: the per-user folder, the shipped lines run, the
    // snapshot sizes, the profiles and the active one with its data source.
    void Report(CReportWriter& out);
    CSaveSystem& GetSaveSystem() { return m_saves; }

private:
    class CConsoleSide final : public ISaveConsole
    {
    public:
        explicit CConsoleSide(CFileSystem& files) : m_files(files) {}
        bool ExecFile(const String& fileName) override;
        const CVarRegistry* GetVariables() override;
        CVar* FindVariable(const String& name) override;
        void ResetVariables() override;
        bool ExecuteLine(const String& line) override;

    private:
        CFileSystem& m_files;
    };

    class CInputSide final : public ISaveInput
    {
    public:
        void CollectBindings(SavedBindings& out, BindingKeySet* empty) override;
        void ClearBindings() override;
        void ReleaseMouse() override;
        CInputBindings* bindings = nullptr;
        CMouseInput* mouse = nullptr;
    };

    class CApplicationSide final : public ISaveApplication
    {
    public:
        explicit CApplicationSide(CSystem& system) : m_system(system) {}
        void UpdateTextureQualityDefault() override;
        void SetPendingInformation(const String& key) override;
        bool IsBenchmark() override;
        bool IsLanguageAvailable(const String& code) override;
        CRenderer* renderer = nullptr;
        // The restart notice a profile's settings left (the menus show it
        // once they are built).
        String pendingInformation;

    private:
        CSystem& m_system;
    };

    class CScriptSide final : public IScriptSaveSystem
    {
    public:
        explicit CScriptSide(CSaveSystem& saves) : m_saves(saves) {}
        String GetActiveProfile() override { return m_saves.GetActiveProfileName(); }
        String GetSavePath() override { return m_saves.GetSavePath(); }

    private:
        CSaveSystem& m_saves;
    };

    SSaveServices Services();

    CSystem& m_system;
    IUsers& m_users;
    CConsoleSide m_console;
    CInputSide m_input;
    CApplicationSide m_application;
    CProfileScripts m_scripts;
    CSaveSystem m_saves;
    CScriptSide m_scriptSide{m_saves};
    bool m_started = false;
    bool m_profilesLoaded = false;
};
