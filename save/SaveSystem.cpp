/*
 * Chooses the active profile at start-up, brings the settings into force and writes save files for
 * the rest of the class. Start must come first: it sets the folders, picks the profile, allocates
 * the work buffers, runs the shipped command files, takes the snapshot, then runs the profile's
 * own files through RunProfileFile. WriteSaveFile records a failure in an atomic, which
 * TakeWriteFailure later hands over once. The file lock covers settings and writes, the state lock
 * the saving icon.
 */
#include "save/SaveSystem.h"

#include "core/MessageSink.h"
#include "core/StringOps.h"
#include "filesystem/FileSystem.h"
#include "filesystem/TextFiles.h"
#include "save/Users.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace
{
// Command lines of a command file as the console runs them: not blank and
// not a '#' comment.
uint32_t CountCommandLines(const String& text)
{
    TDynArray<String> lines;
    SplitString(text, String("\n"), lines);
    uint32_t count = 0;
    for (const String& piece : lines)
    {
        const String line = piece.Trim();
        // The empty test must come first, since it guards the read of character 0. Trimming
        // beforehand lets an indented "  # note" count as a comment.
        if (!line.IsEmpty() && line.GetText()[0] != '#')
            ++count;
    }
    return count;
}
} // namespace

CSaveSystem::CSaveSystem(CFileSystem& files, const SSaveServices& services)
    : m_files(files),
      m_services(services.Resolved()),
      m_savePrefix("save_"),
      m_profileFileName("profile.bin"),
      m_profileListFileName("profiles.cfg"),
      m_scriptDataEntryName("bin"),
      m_configFileName("config.cfg"),
      m_bindsFileName("binds.cfg"),
      m_shippedConfigFile("data\\default.cfg"),
      m_shippedBindsFile("data\\binds.cfg")
{
}

CSaveSystem::~CSaveSystem() = default;

void CSaveSystem::Start(const String& userFolder)
{
    m_userFolder = userFolder;
    m_profilesFolder = userFolder + kSeparator + "profiles";
    m_activeProfileName = String();

    TDynArray<CProfile> profiles;
    ListProfiles(profiles, true);
    String wanted;
    if (m_services.users->KeepsLocalProfiles(-1))
    {
        KeyValueMap list;
        if (LoadKeyValueFile(m_files, userFolder + kSeparator + m_profileListFileName, list))
            if (const auto* found = list.Find(String("active_profile")))
                wanted = found->value;
    }
    if (profiles.Empty())
        m_activeProfileName = ImportLegacyProfiles();
    else
    {
        bool listed = false;
        for (const CProfile& profile : profiles)
            listed = listed || profile.name == wanted;
        // The remembered name is only a wish. If "profiles.cfg" names "old" but the list holds
        // "anna" and "bob", "anna" becomes active; the same happens when no name was read.
        if (!listed)
            wanted = profiles[0].name;
        m_activeProfileName = wanted.IsEmpty() ? ImportLegacyProfiles() : wanted;
    }

    // Allocation failure ends the program (the allocator's fatal path).
    m_zipBuffer.reset(new uint8_t[kZipBufferSize]);
    m_configBuffer.reset(new char[kTextBufferSize]);
    m_bindsBuffer.reset(new char[kTextBufferSize]);

    // Held to the end of Start. RunProfileFile can reach WriteSaveFile, which takes this lock
    // again, so the lock has to stay recursive.
    CMutexLock lock(m_fileLock);
    m_shippedLinesRun = 0;
    for (const String* shipped : {&m_shippedConfigFile, &m_shippedBindsFile})
    {
        if (m_services.console->ExecFile(*shipped))
            m_shippedLinesRun += CountCommandLines(m_files.ReadTextFile(*shipped));
    }
    // Must run before the profile's files: values they set would otherwise enter the snapshot as
    // defaults and be missing from the next settings save.
    CaptureDefaults();

    const String folder = GetSavePath();
    if (folder.IsEmpty())
        return;
    TDynArray<String> names;
    GetProfileFileNames(names);
    for (const String& name : names)
        RunProfileFile(folder, name);
}

void CSaveSystem::RunProfileFile(const String& folder, const String& name)
{
    const String path = folder + kSeparator + name;
    // Only a missing file is filled from the shipped text; an existing one keeps the player's
    // changes.
    if (!m_files.FileExists(path))
    {
        const String text = m_files.ReadTextFile(GetDefaultFileFor(name));
        WriteSaveFile(path, text.GetText(), size_t(text.Length()));
    }
    m_services.console->ExecFile(path);
}

// Gives back 12,582,912 bytes: 10,485,760 for the container and twice 1,048,576 for the texts.
// Calling it twice is harmless.
void CSaveSystem::Shutdown()
{
    m_zipBuffer.reset();
    m_configBuffer.reset();
    m_bindsBuffer.reset();
}

void CSaveSystem::GetProfileFileNames(TDynArray<String>& names) const
{
    names.PushBack(m_configFileName);
    names.PushBack(m_bindsFileName);
}

String CSaveSystem::GetDefaultFileFor(const String& fileName) const
{
    if (fileName == m_configFileName)
        return m_shippedConfigFile;
    if (fileName == m_bindsFileName)
        return m_shippedBindsFile;
    return String();
}

String CSaveSystem::GetSavePath() const
{
    // Without this test the result would be the profiles folder plus a separator, and callers
    // could not detect the absent profile with IsEmpty.
    if (m_activeProfileName.IsEmpty())
        return String();
    return m_profilesFolder + kSeparator + m_activeProfileName;
}

bool CSaveSystem::WriteSaveFile(const String& path, const void* bytes, size_t n)
{
    CMutexLock lock(m_fileLock);
    // Preset for the size test below: with n = 4294967296 the write is never called, and the
    // message still gives a fitting reason.
    errno = EFBIG;
    if (n <= UINT32_MAX && m_files.SaveBufferDurably(path, bytes, uint32_t(n)))
        return true;
    // Copied at once, because the path and string calls that follow may change errno.
    const int error = errno;
    const std::string shown = ShownFilePath(m_files.GetDiskPath(path).GetText());
    ReportMessage("Could not write \"%s\": %s", shown.c_str(), std::strerror(error));
    // The settings files are the options pages' saving; every other file
    // belongs to a game or profile save.
    const String name = String(shown.substr(shown.find_last_of('/') + 1).c_str());
    // Only the last path component decides: ".../anna/binds.cfg" stores 2, ".../anna/profile.bin"
    // stores 1. A later failure replaces one not yet taken.
    m_writeFailure.store(name == m_configFileName || name == m_bindsFileName ? kSettingsWriteFailed : kSaveWriteFailed);
    return false;
}

int32_t CSaveSystem::TakeWriteFailure()
{
    // Reading and clearing are one atomic step, so a failure stored by another thread meanwhile is
    // kept for the next call.
    const int32_t failure = m_writeFailure.exchange(0);
    if (failure != 0)
    {
        // The player is told of the failure now: the saving ring that
        // promised the save goes with it, not after its three seconds.
        CMutexLock lock(m_stateLock);
        if (m_iconId != -1)
        {
            m_services.game->HideSavingIcon(m_iconId);
            m_iconId = -1;
        }
    }
    return failure;
}
