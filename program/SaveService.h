#pragma once
// The save system in the running program: the program's CSaveSystem on the
// file system, reaching the console's variables and command files and the
// key bindings, behind the application's and the console's
// IConsoleSaveSystem. Start runs at the application's start-up (after the
// input's keys, before the console's Init) over the application's per-user
// folder; Shutdown frees the work buffers. Its other operations keep their
// neutral answers until profiles and saving are built. Main thread.

#include "console/IConsoleSaveSystem.h"
#include "save/SaveServices.h"
#include "save/SaveSystem.h"

class CFileSystem;
class CInputBindings;
class CReportWriter;
class CSystem;

class CSaveService final : public IConsoleSaveSystem
{
public:
    // Neither is owned; both outlive the service.
    CSaveService(CSystem& system, CFileSystem& files);
    CSaveService(const CSaveService&) = delete;
    CSaveService& operator=(const CSaveService&) = delete;

    // The binding table the settings files carry (null: none); set before
    // the application starts.
    void SetBindings(CInputBindings* bindings) { m_input.bindings = bindings; }

    void Start() override;
    void Shutdown() override;

    // "save" section: the per-user folder, the shipped lines run, the
    // snapshot sizes and the active profile.
    void Report(CReportWriter& out) const;
    CSaveSystem& GetSaveSystem() { return m_saves; }

private:
    class CConsoleSide final : public ISaveConsole
    {
    public:
        explicit CConsoleSide(CFileSystem& files) : m_files(files) {}
        bool ExecFile(const String& fileName) override;
        const CVarRegistry* GetVariables() override;

    private:
        CFileSystem& m_files;
    };

    class CInputSide final : public ISaveInput
    {
    public:
        void CollectBindings(SavedBindings& out, BindingKeySet* empty) override;
        CInputBindings* bindings = nullptr;
    };

    SSaveServices Services();

    CSystem& m_system;
    CConsoleSide m_console;
    CInputSide m_input;
    CSaveSystem m_saves;
    bool m_started = false;
};
