#include "program/SaveService.h"

#include "app/System.h"
#include "console/CCommands.h"
#include "console/CVarRegistry.h"
#include "input/InputBindings.h"
#include "program/ProgramReport.h"

bool CSaveService::CConsoleSide::ExecFile(const String& fileName)
{
    return CCommands::Global().ExecFile(fileName, m_files);
}

const CVarRegistry* CSaveService::CConsoleSide::GetVariables()
{
    return &CVarRegistry::Global();
}

void CSaveService::CInputSide::CollectBindings(SavedBindings& out, BindingKeySet* empty)
{
    if (bindings == nullptr)
        return;
    TMap<String, SCommandBind> lines;
    bindings->CollectBindings(lines, empty);
    for (const auto& line : lines)
    {
        SSavedBinding& saved = out.Insert(line.key)->value;
        saved.command = line.value.command;
        saved.flag = line.value.enabled ? 1 : 0;
    }
}

SSaveServices CSaveService::Services()
{
    SSaveServices services;
    services.console = &m_console;
    services.input = &m_input;
    return services;
}

CSaveService::CSaveService(CSystem& system, CFileSystem& files)
    : m_system(system),
      m_console(files),
      m_saves(files, Services())
{
}

void CSaveService::Start()
{
    m_saves.Start(m_system.GetUserRootFolder());
    m_started = true;
}

void CSaveService::Shutdown()
{
    m_saves.Shutdown();
}

void CSaveService::Report(CReportWriter& out) const
{
    out.Line("per-user folder %s, profiles folder %s", m_system.GetUserRootFolder().GetText(),
             m_saves.GetProfilesFolder().GetText());
    out.Line("shipped settings: %s, lines run %u", m_started ? "run" : "not run", m_saves.GetShippedLinesRun());
    out.Line("snapshot: variables %u, binding lines %u", m_saves.GetVariableSnapshotCount(),
             m_saves.GetBindingSnapshotCount());
    const String& active = m_saves.GetActiveProfileName();
    out.Line("active profile: %s", active.IsEmpty() ? "none" : active.GetText());
}
