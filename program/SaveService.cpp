/*
 * Connects the save system to the running program in both directions. Small adapter objects turn
 * its needs into calls on the console, the key bindings, the renderer and the system; where an
 * optional target is not set, they do nothing or give a neutral answer. The other way, calls from
 * the program and requests from the scripts are handed on to the save system, which keeps the
 * state. The constructor ties both sides together and lends some of the adapters to the user
 * service. Two flags record how far start-up has come, for the report.
 */
#include "program/SaveService.h"

#include "app/System.h"
#include "console/CCommands.h"
#include "console/CVarRegistry.h"
#include "input/InputBindings.h"
#include "input/MouseInput.h"
#include "program/ProgramReport.h"
#include "render/Renderer.h"
#include "core/MessageSink.h"
#include "save/Users.h"

bool CSaveService::CConsoleSide::ExecFile(const String& fileName)
{
    return CCommands::Global().ExecFile(fileName, m_files);
}

const CVarRegistry* CSaveService::CConsoleSide::GetVariables()
{
    return &CVarRegistry::Global();
}

CVar* CSaveService::CConsoleSide::FindVariable(const String& name)
{
    return CVarRegistry::Global().Find(name);
}

void CSaveService::CConsoleSide::ResetVariables()
{
    ResetCVarsToDefaults();
}

bool CSaveService::CConsoleSide::ExecuteLine(const String& line)
{
    return CCommands::Global().ExecuteLine(line, COMMAND_EXECUTE);
}

void CSaveService::CInputSide::CollectBindings(SavedBindings& out, BindingKeySet* empty)
{
    // Without a binding table both outputs stay as the caller passed them.
    if (bindings == nullptr)
        return;
    TMap<String, CCommandBind> lines;
    bindings->CollectBindings(lines, empty);
    for (const auto& line : lines)
    {
        // The table's entries are copied by key into the save system's own form, where the enabled
        // state is a number: 1 for enabled, 0 for disabled.
        SSavedBinding& saved = out.Insert(line.key)->value;
        saved.command = line.value.command;
        saved.flag = line.value.enabled ? 1 : 0;
    }
}

void CSaveService::CInputSide::ClearBindings()
{
    if (bindings != nullptr)
        bindings->ClearBindings();
}

void CSaveService::CInputSide::ReleaseMouse()
{
    if (mouse != nullptr)
        mouse->SetCaptured(false, true);
}

void CSaveService::CApplicationSide::UpdateTextureQualityDefault()
{
    if (renderer != nullptr)
        renderer->ChooseTextureQuality();
}

void CSaveService::CApplicationSide::SetPendingInformation(const String& key, const String& argument)
{
    // The key is kept even when no callback is set, and a later notice replaces it. The argument
    // goes to the callback alone and is not stored.
    pendingInformation = key;
    if (pendingNotice)
        pendingNotice(key, argument);
}

bool CSaveService::CApplicationSide::IsBenchmark()
{
    return m_system.IsBenchmark();
}

bool CSaveService::CApplicationSide::IsLanguageAvailable(const String& code)
{
    for (const String& language : m_system.GetLanguages())
        if (language == code)
            return true;
    return false;
}

void CSaveService::CGameSide::PrepareCapture()
{
    if (renderer != nullptr)
        renderer->QueueScreenshotPostProcess();
}

void CSaveService::CGameSide::RequestCapture(const Vec3& vector)
{
    const float offset[3] = {vector.x, vector.y, vector.z};
    if (renderer != nullptr)
        renderer->RequestScreenshot(512, 256, offset);
}

bool CSaveService::CGameSide::IsCaptureReady()
{
    // Without a renderer this stays false and GetCaptureImage gives null, so the two agree that
    // there is no picture.
    return renderer != nullptr && renderer->IsScreenshotReady();
}

const uint8_t* CSaveService::CGameSide::GetCaptureImage()
{
    return renderer != nullptr ? renderer->GetScreenshotImage() : nullptr;
}

void CSaveService::CGameSide::ReleaseCapture()
{
    if (renderer != nullptr)
        renderer->ReleaseScreenshot();
}

void CSaveService::CGameSide::SetCameraPause()
{
    m_system.SetDebugPause(false);
}

void CSaveService::CGameSide::ClearHighPause()
{
    if (m_system.GetPauseFlags() != 0)
        m_system.ClearDebugPause();
}

bool CSaveService::CGameSide::IsCameraFramePending()
{
    // Only this one bit counts; the game can be paused for other reasons and the answer is still
    // false.
    return (m_system.GetPauseFlags() & CSystem::PAUSE_CAMERA_FRAME) != 0;
}

float CSaveService::CGameSide::GetRealTime()
{
    return m_system.GetRealTime();
}

std::unique_ptr<ISaveStateStore> CSaveService::CGameSide::CreateStateStore()
{
    // The store must be a CAgentStateStore, because GetStateWriter and GetStateReader cast to that
    // type unchecked. It gets its own copy of the skeleton function, so a later SetSkeletons
    // reaches only stores made after it.
    return std::make_unique<CAgentStateStore>(skeletons);
}

bool CSaveService::CScriptSide::RequestSave(const SScriptSaveRequest& request)
{
    // Copied field by field, with two changes of name: initial becomes areaInitial and position
    // becomes captureVector. GetCurrentRequest is the reverse mapping, so a new field has to go
    // into both or it is lost on one of the ways.
    CSaveSystem::SRequest saved;
    saved.kind = request.kind;
    saved.immediate = request.immediate;
    saved.areaInitial = request.initial;
    saved.level = request.level;
    saved.finalSave = request.finalSave;
    saved.checkpoint = request.checkpoint;
    saved.saveName = request.saveName;
    saved.captureVector = request.position;
    return m_saves.RequestSave(saved);
}

SScriptSaveRequest CSaveService::CScriptSide::GetCurrentRequest()
{
    const CSaveSystem::SRequest& saved = m_saves.GetRequest();
    SScriptSaveRequest request;
    request.kind = saved.kind;
    request.immediate = saved.immediate;
    request.initial = saved.areaInitial;
    request.level = saved.level;
    request.finalSave = saved.finalSave;
    request.checkpoint = saved.checkpoint;
    request.saveName = saved.saveName;
    request.position = saved.captureVector;
    return request;
}

bool CSaveService::CScriptSide::SaveCreatureState(int32_t agentId)
{
    ISaveStateStore* store = m_saves.GetSaveWriter();
    return store != nullptr && store->SaveAgent(agentId);
}

bool CSaveService::CScriptSide::LoadCreatureState(int32_t agentId)
{
    // A reader exists only while a loaded save is held; without one the creature keeps its present
    // state and the script gets false.
    ISaveStateStore* store = m_saves.GetLoadReader();
    return store != nullptr && store->LoadAgent(agentId);
}

SSaveServices CSaveService::Services()
{
    // Runs while m_saves is being constructed, so it may only take addresses of members declared
    // before m_saves. Moving m_saves ahead of them in the class would hand it pointers to objects
    // not yet built, and would destroy them before it.
    SSaveServices services;
    services.console = &m_console;
    services.input = &m_input;
    services.application = &m_application;
    services.scripts = &m_scripts;
    services.users = &m_users;
    services.game = &m_game;
    return services;
}

CSaveService::CSaveService(CSystem& system, CFileSystem& files, IUsers& users, const CScriptSystem* scripts)
    : m_system(system),
      m_users(users),
      m_console(files),
      m_application(system),
      m_scripts(scripts),
      m_game(system),
      m_saves(files, Services())
{
    // The user service needs the save system itself, so its services are filled in here, once
    // every member exists.
    SUsersServices userServices;
    userServices.application = &m_application;
    userServices.console = &m_console;
    userServices.scripts = &m_scripts;
    userServices.saves = &m_saves;
    m_users.SetServices(userServices);
}

CSaveService::~CSaveService()
{
    // The user service outlives this object. Its pointers are replaced by an empty set before the
    // members they point to are destroyed.
    m_users.SetServices(SUsersServices());
}

void CSaveService::Start()
{
    // The application's resources exist by now: the user service starts
    // before it is asked whether it keeps local profiles.
    m_users.Start();
    m_saves.Start(m_system.GetUserRootFolder());
    m_started = true;
}

void CSaveService::LoadProfiles()
{
    // The level list is handed over before the profile loads, and the user service is told last,
    // when the load has been done.
    m_saves.SetLevels(m_system.GetLevels());
    m_saves.LoadActiveProfile();
    m_profilesLoaded = true;
    m_users.OnScriptsReady();
}

void CSaveService::ApplyPlatformLanguage()
{
    m_users.ApplyPlatformLanguage();
}

void CSaveService::SyncProfileStatistics()
{
    m_users.Update();
    m_saves.Tick();
}

void CSaveService::Shutdown()
{
    // A save still under way has to end first, as the shutdown follows at once.
    m_saves.FinishSaving();
    m_saves.Shutdown();
}

void CSaveService::Load(const String& saveName, bool applyDifficulty)
{
    // A refused save says once itself which file and why.
    m_saves.Load(saveName, applyDifficulty);
}

void CSaveService::LoadNewestSave()
{
    if (!m_saves.LoadNewestSave())
        ReportMessage("No save of the profile loads");
}

void CSaveService::RequestSave(int kind, bool immediate)
{
    // Fields not set here keep the request's defaults. The result is dropped, so the caller does
    // not learn whether the request was taken.
    CSaveSystem::SRequest request;
    request.kind = kind;
    request.immediate = immediate;
    m_saves.RequestSave(request);
}

void CSaveService::Report(CReportWriter& out)
{
    out.Line("per-user folder %s, profiles folder %s", ShownFilePath(m_system.GetUserRootFolder().GetText()).c_str(),
             ShownFilePath(m_saves.GetProfilesFolder().GetText()).c_str());
    out.Line("shipped settings: %s, lines run %u", m_started ? "run" : "not run", m_saves.GetShippedLinesRun());
    out.Line("snapshot: variables %u, binding lines %u", m_saves.GetVariableSnapshotCount(),
             m_saves.GetBindingSnapshotCount());
    TDynArray<CSaveSystem::CProfile> profiles;
    // Profiles are listed only after Start has given the save system its folder; before that the
    // count shown is 0.
    if (m_started)
        m_saves.ListProfiles(profiles, true);
    out.Line("profiles %u", profiles.Count());
    const String& active = m_saves.GetActiveProfileName();
    out.Line("active profile: %s", active.IsEmpty() ? "none" : active.GetText());
    const char* source = "none";
    switch (m_saves.GetProfileDataSource())
    {
    // The same value has two meanings, told apart by the flag: before LoadProfiles nothing was
    // read yet, afterwards there was no data.
    case CSaveSystem::EProfileDataSource::None: source = m_profilesLoaded ? "none" : "not loaded"; break;
    case CSaveSystem::EProfileDataSource::File: source = "file"; break;
    case CSaveSystem::EProfileDataSource::Backup: source = "backup"; break;
    case CSaveSystem::EProfileDataSource::New: source = "new"; break;
    }
    out.Line("profile data: %s", source);
    if (!active.IsEmpty())
    {
        // What the scripts' profile object holds now.
        TMap<String, CSaveSystem::CProfileStat> statistics;
        m_saves.GetProfileStatistics(statistics);
        // A statistic the profile lacks counts as 0. Integer and float values both become double,
        // which the format needs: an integer Kills of 12 prints as "12", a float Time of 90.5 as
        // "90.5".
        const auto number = [&statistics](const char* name) {
            const auto* found = statistics.Find(String(name));
            return found == nullptr ? 0.0 : found->value.isInteger ? double(found->value.intValue)
                                                                   : double(found->value.floatValue);
        };
        out.Line("profile statistics: Time %.1f, Kills %.0f, Achievements %.0f", number("Time"), number("Kills"),
                 number("Achievements"));
    }
    // The saves are counted only with a started system and an active profile; otherwise 0 is shown
    // without asking.
    out.Line("game saves: listed %d, written %u, loaded %u, last size %zu bytes, last time %.1f ms",
             m_started && !active.IsEmpty() ? m_saves.GetListedSaveCount(false) : 0, m_saves.GetSavesWritten(),
             m_saves.GetSavesLoaded(), m_saves.GetLastSaveSize(), m_saves.GetLastSaveMilliseconds());
    // The two counts may differ: a show that returns -1 is not counted, while each hide is, even
    // without an icon function.
    out.Line("saving icon: shown %u, hidden %u", m_game.iconsShown, m_game.iconsHidden);
    if (!m_application.pendingInformation.IsEmpty())
        out.Line("pending information: %s", m_application.pendingInformation.GetText());
}
