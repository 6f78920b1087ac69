/*
 * Switches the game to a saved profile and puts its script data and settings into force.
 * ActivateProfile points m_activeProfileName at the new profile, LoadProfileData takes the
 * container or its backup, and CallProfileLoad hands the parsed value to the scripts or has them
 * create a profile. ReloadSettings runs only after a successful load and on request. Load and
 * reload both happen under m_fileLock, and a failed load puts the former name back.
 */
#include "save/SaveSystem.h"

#include "console/CVar.h"
#include "console/CVarRegistry.h"
#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "save/Users.h"
#include "script/ReadScriptLiteralFromText.h"
#include "script/ReadScriptValueFromMemory.h"
#include "script/ScriptVM.h"

#include <cstring>

namespace
{
const char* const kProfile = "Profile";
} // namespace

void CSaveSystem::LoadActiveProfile()
{
    // The member is emptied before the call so that ActivateProfile records an empty previous
    // name: a failed load then falls back to no profile, not to the damaged one. An empty name
    // skips the call and brings no message.
    const String name = m_activeProfileName;
    m_activeProfileName = String();
    if (!name.IsEmpty() && !ActivateProfile(name, false, true))
    {
        m_activeProfileName = String();
        // The player starts without the profile they played: they are told
        // why (its files stay in its folder, set aside as damaged).
        m_services.application->SetPendingInformation(String("UI_info_profile_damaged"), name);
    }
}

bool CSaveSystem::ActivateProfile(const String& name, bool reload, bool applyRestarts)
{
    if (name.IsEmpty())
        return false;
    if (!IsValidProfileName(name))
    {
        ReportMessage("Profile name \"%s\" refused (activate): a profile name is one folder name", name.GetText());
        return false;
    }
    CMutexLock lock(m_fileLock);
    const String lower = LowerName(name);
    const String file = m_profilesFolder + kSeparator + lower + kSeparator + m_profileFileName;
    const String previous = m_activeProfileName;
    m_cachedSaveCounts[0] = -1;
    m_cachedSaveCounts[1] = -1;
    // Set ahead of the load, so whatever the scripts run while loading or creating the profile
    // already sees the new name; the failure branch undoes it.
    m_activeProfileName = lower;

    bool result = LoadProfileData(lower, file);
    if (!result)
        m_activeProfileName = previous;
    else
    {
        m_activeProfileExternal = IsExternalProfile(m_activeProfileName) ? 1 : 0;
        const CVar* reset = m_services.console->FindVariable(String("d_reset_steam"));
        if (reset != nullptr && reset->GetInt() == 1)
            m_services.users->UploadProfileStatistics(-1);
        m_services.scripts->CallUser("CheckAchievements");
        if (reload)
            ReloadSettings(result, applyRestarts);
    }
    WriteProfileList();
    m_services.application->UpdateTextureQualityDefault();
    return result;
}

// A container that exists but cannot be read, or whose data the scripts
// refuse, is a failed load: the backup is tried. Only a readable container
// without data, or no file at all, starts a new profile; so a damaged file
// never turns into a fresh profile whose next save would replace the sound
// backup.
bool CSaveSystem::LoadProfileData(const String& name, const String& file)
{
    TDynArray<uint8_t> data;
    const char* why = nullptr;
    const EEntryRead primary = ReadContainerEntry(file, "bin", data);
    if (primary == EEntryRead::Read)
    {
        // ReadContainerEntry adds a zero byte after the content, hence the minus one. An entry of
        // 0 bytes gives Count() 1 and length 0, which CallProfileLoad turns into a new profile.
        if (CallProfileLoad(name, data.Data(), data.Count() - 1, &why))
        {
            m_dataSource = EProfileDataSource::File;
            return true;
        }
        ReportRefusedFile(kProfile, file.GetText(), "script data: %s", why != nullptr ? why : "refused");
    }
    else if (primary == EEntryRead::NoEntry)
    {
        CallProfileLoad(name, nullptr, 0);
        m_dataSource = EProfileDataSource::New;
        return true;
    }

    const String backup = file + "b";
    TDynArray<uint8_t> saved;
    const EEntryRead second = ReadContainerEntry(backup, "bin", saved);
    // Both files must be missing for a new profile. With only the main file gone, a readable
    // backup is still restored below.
    if (primary == EEntryRead::NoFile && second == EEntryRead::NoFile)
    {
        CallProfileLoad(name, nullptr, 0);
        m_dataSource = EProfileDataSource::New;
        return true;
    }
    bool loaded = false;
    // Cleared so that the reason found for the main file is not reported against the backup.
    why = nullptr;
    if (second == EEntryRead::Read)
    {
        loaded = CallProfileLoad(name, saved.Data(), saved.Count() - 1, &why);
        if (!loaded)
            ReportRefusedFile(kProfile, backup.GetText(), "script data: %s", why != nullptr ? why : "refused");
    }
    else if (second == EEntryRead::NoEntry)
        loaded = CallProfileLoad(name, nullptr, 0);
    if (loaded)
    {
        // The backup stays; its copy becomes the profile file, and a damaged
        // one is kept aside for the user.
        if (primary != EEntryRead::NoFile)
            SetAside(file);
        // SetAside has to come first: it moves the damaged file to another name, and a copy made
        // before it would be what gets moved.
        m_files.CopyFile(backup, file, true);
        m_dataSource = EProfileDataSource::Backup;
        return true;
    }
    // Neither file could be loaded. Once they are moved away, the next activation of this name
    // finds no file and starts a new profile.
    if (primary != EEntryRead::NoFile)
        SetAside(file);
    if (second != EEntryRead::NoFile)
        SetAside(backup);
    return false;
}

void CSaveSystem::SetAside(const String& path)
{
    // Takes the first free name, so earlier damaged copies are kept: "profile.bin.damaged", then
    // "profile.bin.damaged1", up to "profile.bin.damaged999". The move is tried once; if it fails,
    // or all 1000 names are taken, the file stays where it is.
    for (int32_t attempt = 0; attempt < 1000; ++attempt)
    {
        const String target = attempt == 0 ? path + ".damaged" : path + String::Format(".damaged%d", attempt);
        if (m_files.FileExists(target))
            continue;
        if (m_files.MoveFile(path, target))
            ReportMessage("Profile file \"%s\" cannot be loaded; kept as \"%s\"", ShownFilePath(path.GetText()).c_str(),
                          ShownFilePath(target.GetText()).c_str());
        return;
    }
}

void CSaveSystem::ReloadSettings(bool& result, bool applyRestarts)
{
    // The values' texts before the reset, compared at the end with what the files left, so a
    // variable that is reset and then set back to the same value causes no restart.
    TMap<String, String> before;
    const CVarRegistry* variables = m_services.console->GetVariables();
    if (variables != nullptr)
        for (const auto& entry : variables->GetVariables())
            if (entry.value != nullptr)
                before.Insert(entry.key)->value = entry.value->GetString();

    m_services.input->ClearBindings();
    m_services.console->ResetVariables();
    // The shipped configuration first: the reset took back every value it
    // sets, which the profile's files, holding only what differs from it,
    // do not restore.
    m_services.console->ExecFile(m_shippedConfigFile);
    // A failure here reaches ActivateProfile's return value through the reference and suppresses
    // the restarts below, but the profile's own files still run.
    if (!m_services.console->ExecFile(m_shippedBindsFile))
        result = false;
    TDynArray<String> names;
    GetProfileFileNames(names);
    const String folder = GetSavePath();
    for (const String& name : names)
        RunProfileFile(folder, name);
    if (!result || !applyRestarts || variables == nullptr)
        return;

    uint32_t changedFlags = 0;
    bool soundChanged = false;
    for (const auto& entry : variables->GetVariables())
    {
        const auto* recorded = before.Find(entry.key);
        if (entry.value == nullptr || recorded == nullptr || entry.value->IsCurrentValue(recorded->value))
            continue;
        // Flags are gathered over every changed variable, so ten changed video settings lead to
        // one restart after the loop.
        changedFlags |= entry.value->GetFlags();
        soundChanged = soundChanged || std::strcmp(entry.key.GetText(), "s_sound_forcestereo") == 0;
    }
    if (soundChanged)
        m_services.application->RestartSoundEngine();
    if ((changedFlags & (CVF_VID_RESTART | CVF_VID_RESTART_FULL)) != 0)
    {
        const bool full = (changedFlags & CVF_VID_RESTART_FULL) != 0;
        m_services.console->ExecuteLine(String(full ? "vid_restart_full" : "vid_restart"));
        m_services.input->ReleaseMouse();
    }
    if ((changedFlags & CVF_RESTART_NOTICE) != 0)
        m_services.application->SetPendingInformation(String("UI_info_changes_requires_restart"));
}

bool CSaveSystem::CallProfileLoad(const String& name, const uint8_t* bytes, size_t length, const char** why)
{
    // No data is a request for a new profile, not a failure, so this path returns true and leaves
    // why alone.
    if (bytes == nullptr || length == 0)
    {
        m_services.scripts->CreateProfile(name);
        return true;
    }
    const CScriptObject value = ParseScriptData(bytes, length, why);
    if (value.IsNull())
        return false;
    if (!m_services.scripts->LoadProfile(value))
    {
        if (why != nullptr)
            *why = "the scripts' Load refused it";
        return false;
    }
    return true;
}

CScriptObject CSaveSystem::ParseScriptData(const uint8_t* bytes, size_t length, const char** why)
{
    const char* reason = nullptr;
    CScriptObject value;
    HSQUIRRELVM vm = SqPlus::CurrentVM;
    if (vm == nullptr)
        reason = "no scripts run";
    else
    {
        CScriptThreadCheck inside;
        size_t after = 0;
        bool read = false;
        if (inside.IsRefused())
            reason = "the scripts are busy on another thread";
        else if (HasBinaryMarker(bytes, length, after))
        {
            // The marker's 3 bytes are skipped: of 10 bytes the reader gets the last 7.
            read = ReadScriptValueFromMemory(vm, bytes + after, length - after);
            if (!read)
                reason = "its binary script values are damaged";
        }
        else
        {
            read = ReadScriptLiteralFromText(vm, reinterpret_cast<const char*>(bytes), length, &reason);
        }
        if (read)
        {
            // On success the reader leaves its value on top of the VM stack; it is taken from
            // there before the pop, which restores the stack's height.
            value.FromStack(-1);
            sq_pop(vm, 1);
            if (value.IsNull())
                reason = "it holds no value";
        }
    }
    if (why != nullptr && reason != nullptr)
        *why = reason;
    return value;
}
