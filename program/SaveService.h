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
// after the start script) loads its script data and takes the level list;
// SyncProfileStatistics runs every frame (the user service's update, then
// the save system's tick, which hands a requested save to its thread and
// ends a finished one). Game saves go to the active profile's folder: the
// renderer's save image, the creatures' states from the world's agents,
// the application's pause bits and real-time clock, and the HUD's saving
// icon (a 2D animation the program plays). Main thread, except
// LoadProfiles and IsSaving.

#include "console/IConsoleSaveSystem.h"
#include "program/SaveStateStore.h"
#include "save/ProfileScripts.h"
#include "save/SaveServices.h"
#include "save/SaveSystem.h"
#include "script/api/ScriptSaveSystem.h"
#include "world/WorldServices.h"

class CFileSystem;
class CInputBindings;
class CMouseInput;
class CRenderer;
class CReportWriter;
class CScriptSystem;
class CSystem;
class IUsers;

#include <functional>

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
    void SetRenderer(CRenderer* renderer)
    {
        m_application.renderer = renderer;
        m_game.renderer = renderer;
    }
    // Where the game's saves find the creatures' skeletons and the menus'
    // loading state (unset: none, and never loading).
    void SetSkeletons(CAgentStateStore::SkeletonOf skeletons) { m_game.skeletons = std::move(skeletons); }
    void SetLoadingState(std::function<int32_t()> loadingState) { m_game.loadingState = std::move(loadingState); }
    // The sound engine's restart a profile's activation asks for (unset:
    // nothing restarts).
    void SetSoundRestart(std::function<void()> restart) { m_application.soundRestart = std::move(restart); }
    // Where the restart notice a profile's settings leave goes as well (the
    // menus show it at their next page; unset: only the report keeps it).
    void SetPendingNotice(std::function<void(const String& key, const String& argument)> notice)
    {
        m_application.pendingNotice = std::move(notice);
    }
    // Whether the menus' font draws a character (profile names shown;
    // unset: every character).
    void SetMenuGlyphs(std::function<bool(char16_t)> hasGlyph) { m_application.menuGlyph = std::move(hasGlyph); }
    // The HUD's saving icon: show gives its play id (-1: none), hide stops
    // that play (unset: no icon).
    void SetSavingIcon(std::function<int32_t()> show, std::function<void(int32_t)> hide)
    {
        m_game.showIcon = std::move(show);
        m_game.hideIcon = std::move(hide);
    }

    void Start() override;
    void LoadProfiles() override;
    void ApplyPlatformLanguage() override;
    void SyncProfileStatistics() override;
    void Shutdown() override;
    bool IsSaving() override { return m_saves.IsSaving(); }
    // Loads the named save (its base name loads the newest of that base),
    // said through the message sink when it does not load.
    void Load(const String& saveName, bool applyDifficulty) override;
    bool HasSaves() override { return m_saves.HasSaves(); }
    void LoadNewestSave() override;
    void RequestSave(int kind, bool immediate) override;
    void FinishSaving() override { m_saves.FinishSaving(); }

    // The scripts' view: the active profile and its folder.
    IScriptSaveSystem& GetScriptSide() { return m_scriptSide; }
    // The world's view: whether a save is loaded or written.
    IWorldSaveSystem& GetWorldSide() { return m_worldSide; }
    // The pending save's store of blend-tree states (made on first ask) and
    // the loaded save's (null when none): always the program's kind, which
    // the game side makes.
    CAgentStateStore* GetStateWriter() { return static_cast<CAgentStateStore*>(m_saves.GetSaveWriter()); }
    CAgentStateStore* GetStateReader() { return static_cast<CAgentStateStore*>(m_saves.GetLoadReader()); }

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
        bool HasMenuGlyph(char16_t character) override { return !menuGlyph || menuGlyph(character); }
        void RestartSoundEngine() override
        {
            if (soundRestart)
                soundRestart();
        }
        void SetPendingInformation(const String& key, const String& argument) override;
        bool IsBenchmark() override;
        bool IsLanguageAvailable(const String& code) override;
        CRenderer* renderer = nullptr;
        std::function<void()> soundRestart;
        std::function<void(const String& key, const String& argument)> pendingNotice;
        std::function<bool(char16_t)> menuGlyph;
        // The restart notice a profile's settings left (the menus show it
        // once they are built).
        String pendingInformation;

    private:
        CSystem& m_system;
    };

    class CGameSide final : public ISaveGame
    {
    public:
        explicit CGameSide(CSystem& system) : m_system(system) {}
        int32_t GetLoadingState() override { return loadingState ? loadingState() : 0; }
        void PrepareCapture() override;
        void RequestCapture(const Vec3& vector) override;
        bool IsCaptureReady() override;
        const uint8_t* GetCaptureImage() override;
        void ReleaseCapture() override;
        void SetCameraPause() override;
        void ClearHighPause() override;
        bool IsCameraFramePending() override;
        float GetRealTime() override;
        std::unique_ptr<ISaveStateStore> CreateStateStore() override;
        CRenderer* renderer = nullptr;
        CAgentStateStore::SkeletonOf skeletons;
        std::function<int32_t()> loadingState;
        int32_t ShowSavingIcon() override
        {
            const int32_t id = showIcon ? showIcon() : -1;
            iconsShown += id != -1 ? 1 : 0;
            return id;
        }
        void HideSavingIcon(int32_t id) override
        {
            ++iconsHidden;
            if (hideIcon)
                hideIcon(id);
        }
        std::function<int32_t()> showIcon;
        std::function<void(int32_t)> hideIcon;
        uint32_t iconsShown = 0;
        uint32_t iconsHidden = 0;

    private:
        CSystem& m_system;
    };

public:
    // The scripts' QSaveGameSystem side of the save system.
    class CScriptSide final : public IScriptSaveSystem
    {
    public:
        explicit CScriptSide(CSaveSystem& saves) : m_saves(saves) {}
        bool RequestSave(const SScriptSaveRequest& request) override;
        bool IsSaving() override { return m_saves.IsSaving(); }
        bool HasSaves() override { return m_saves.HasSaves(); }
        SScriptSaveRequest GetCurrentRequest() override;
        String GetActiveProfile() override { return m_saves.GetActiveProfileName(); }
        String GetSavePath() override { return m_saves.GetSavePath(); }
        bool BeginData(int32_t kind) override { return m_saves.BeginData(kind); }
        bool AppendData(const void* bytes, size_t count) override { return m_saves.AppendData(bytes, count); }
        void SetMetaValue(const String& key, const String& value) override { m_saves.SetMetaValue(key, value); }
        String GetMetaValue(const String& key) override { return m_saves.GetMetaValue(key); }
        uint32_t GetMetaCount() override { return m_saves.GetMetaCount(); }
        int32_t GetSqbinCount() override { return m_saves.GetSqbinIndex(); }
        void SetSqbinCount(int32_t count) override { m_saves.SetSqbinIndex(count); }
        void ReleaseLoadReader() override { m_saves.ReleaseLoadReader(); }
        bool HasLoadReader() override { return m_saves.GetLoadReader() != nullptr; }
        bool SaveCreatureState(int32_t agentId) override;
        bool LoadCreatureState(int32_t agentId) override;

    private:
        CSaveSystem& m_saves;
    };

private:

    // A save is loaded while its state store exists; one is written while
    // its data set is open (the scripts' save function fills it).
    class CWorldSide final : public IWorldSaveSystem
    {
    public:
        explicit CWorldSide(CSaveSystem& saves) : m_saves(saves) {}
        bool IsLoadingSave() override { return m_saves.GetLoadReader() != nullptr; }
        bool IsWritingSave() override { return m_saves.IsDataOpen(); }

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
    CGameSide m_game;
    CSaveSystem m_saves;
    CScriptSide m_scriptSide{m_saves};
    CWorldSide m_worldSide{m_saves};
    bool m_started = false;
    bool m_profilesLoaded = false;
};
