#pragma once
// CSaveSystem: the one owner of what the player keeps between runs: the
// local profiles, each profile's settings files and the save games.
//
// Settings reach the console as command files, in this order at start-up:
// the shipped "data\default.cfg" and "data\binds.cfg", then the active
// profile's "config.cfg" and "binds.cfg". Right after the two shipped files
// the save system takes a snapshot of every variable and binding line; the
// profile's files then carry only what differs from it, as command lines
// that run back to exactly the same state (every value is quoted for the
// command language, and a line that cannot be carried back is left out and
// said once through the message sink).
//
// Every file the save system writes goes through one helper (WriteSaveFile)
// that writes it whole and durably or not at all: after a failure, a crash
// or a full disk the previous file is still there.
//
// Paths are engine paths joined with "\"; the per-user folder is the
// application's (CSystem::GetUserRootFolder), below it "profiles.cfg" (the
// active profile's name) and "profiles" with one folder per profile, named
// in lower case. A profile folder holds "profile.bin" (a container whose
// "meta" says whether the profile is external and when it was made, and
// whose "bin" is the scripts' profile data), its backup "profile.binb", the
// settings files and the save games.
//
// Profile names come from outside (the menus, "profiles.cfg", folder
// names): every operation that builds a path from one checks it first
// (IsValidProfileName), so no name reaches outside the profiles folder.
// Saved script data is read as data only (binary values or the text form
// of ReadScriptLiteralFromText): nothing in a profile runs as code.
//
// Threads: Start and Shutdown on the main thread; the settings writer and
// every file operation take the file lock (recursive), which the profile
// operations and the saving thread share. The state and saving locks belong
// to the saving thread.

#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/Mutex.h"
#include "core/String.h"
#include "filesystem/FileDataSimpleXMLNode.h"
#include "save/ProfileStatistics.h"
#include "save/SaveServices.h"
#include "script/ScriptObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CFileSystem;

class CSaveSystem
{
public:
    // One entry of a profile list.
    struct CProfile
    {
        // As the file system listed it.
        String path;
        // The folder's last path component, lower case.
        String name;
        // 1: the profile's "meta" says "steam" = "1".
        uint8_t external = 0;
    };
    using CProfileStat = SProfileStatValue;

    // Where the active profile's script data came from at its activation.
    enum class EProfileDataSource
    {
        None,
        File,
        Backup,
        New
    };

    static constexpr size_t kZipBufferSize = 10485760;
    static constexpr size_t kTextBufferSize = 1048576;

    // files: the program's file system, not owned, outliving the object.
    CSaveSystem(CFileSystem& files, const SSaveServices& services);
    ~CSaveSystem();
    CSaveSystem(const CSaveSystem&) = delete;
    CSaveSystem& operator=(const CSaveSystem&) = delete;

    // Start-up step, once, main thread: the profiles folder below
    // userFolder, the profile to activate chosen (the one "profiles.cfg"
    // names, else the first listed; none without profiles), the work
    // buffers, the shipped settings run and the snapshot taken, then the
    // chosen profile's settings files (made from the shipped ones when
    // missing) run. Without a profile nothing is read or written for one.
    // LoadActiveProfile then loads the chosen profile's script data.
    void Start(const String& userFolder);
    // Frees the work buffers; the settings writer of the profile save needs
    // Start again afterwards.
    void Shutdown();

    // Appends "config.cfg" then "binds.cfg".
    void GetProfileFileNames(TDynArray<String>& names) const;
    // "data\default.cfg" for "config.cfg", "data\binds.cfg" for
    // "binds.cfg", else the empty String.
    String GetDefaultFileFor(const String& fileName) const;
    // The active profile's folder: profiles folder + "\" + name; empty
    // while no profile is active.
    String GetSavePath() const;

    const String& GetProfilesFolder() const { return m_profilesFolder; }
    EProfileDataSource GetProfileDataSource() const { return m_dataSource; }

    // ---- Profiles (SaveSystem_profiles.cpp). Main thread (menus), except
    // where said.

    // Not empty, not "." or "..", no control byte and none of
    // \ / : * ? " < > |: a name that can only be a direct child folder.
    static bool IsValidProfileName(const String& name);
    // Fills list with the profile folders, in the file system's order
    // ("/savedata0/sce_sys" left out); external flags read unless skipped.
    void ListProfiles(TDynArray<CProfile>& list, bool skipExternalCheck);
    // The profile's "meta" says "steam" = "1"; false for a bad name or a
    // missing or unreadable file.
    bool IsExternalProfile(const String& name);
    // Makes the folder of the lower-cased name with a fresh "profile.bin"
    // and settings files: copies of the active profile's current settings,
    // or without one the shipped files reduced to what differs. Does not
    // activate it. False for a bad name, a folder that already holds
    // "profile.bin", or a settings file that could not be made.
    bool CreateProfile(const String& name, bool external);
    // Deletes a listed profile's folder with its saves, names compared
    // without case; refused (false) for the active profile, a bad name or a
    // name no listed folder has.
    bool DeleteProfile(const String& name);
    // Remembers the active profile in "profiles.cfg" (when the user service
    // keeps local profiles; true without writing otherwise).
    bool WriteProfileList();
    // Profiles of an older per-user folder; that folder is never set, so
    // this answers the empty name.
    String ImportLegacyProfiles();

    // ---- Activation (SaveSystem_activate.cpp)

    // Init thread, after the scripts: activates the profile Start chose
    // (no reload, restarts applied); on failure no profile is active.
    void LoadActiveProfile();
    // Makes the profile active and hands its script data to the scripts:
    // "Load" with the data of "profile.bin", or of its backup when that
    // file is damaged, refused or missing (the sound backup is then copied
    // over and the damaged file kept aside); "CreateProfile" for a profile
    // without data. When neither file loads, both are set aside under new
    // names (never deleted), the previous profile stays active and the
    // answer is false. reload: the settings are reset to the shipped ones
    // and the profile's run; applyRestarts: changed variables then restart
    // what they need (sound, display) or leave a restart notice.
    // "profiles.cfg" is rewritten either way.
    bool ActivateProfile(const String& name, bool reload, bool applyRestarts);
    // With data, ParseScriptData and the profile object's Load (its
    // answer); without, its CreateProfile(name), true. why (when given)
    // receives the reason data was refused.
    bool CallProfileLoad(const String& name, const uint8_t* bytes, size_t length, const char** why = nullptr);
    // The saved script value of a "bin" block: binary values after "BIN",
    // else the data-only text form. Null when it cannot be read (why says
    // why) or no VM runs.
    CScriptObject ParseScriptData(const uint8_t* bytes, size_t length, const char** why = nullptr);

    // ---- Frame and statistics (SaveSystem_statistics.cpp), main thread

    // Once per frame: the statistics sync (the saving step joins it).
    void Tick();
    // Once per run, when the user service has a statistics service: merges
    // the profile's statistics and achievements with it (or adopts the
    // service's, by its sync mode). Locally it only asks, every frame.
    void SyncProfileStatistics();
    bool IsStatisticsSynced() const { return m_statisticsSynced != 0; }
    // The fifteen statistics the profile page shows, by name.
    void GetProfileStatistics(TMap<String, CProfileStat>& statistics);
    // Empty while no profile is active.
    const String& GetActiveProfileName() const { return m_activeProfileName; }
    bool IsActiveProfileExternal() const { return m_externalProfile != 0; }

    // ---- Settings files (SaveSystem_config.cpp)

    // Fills both snapshots from the current variables and binding lines;
    // Start calls it under the file lock right after the shipped files.
    void CaptureDefaults();
    // The settings texts: config gets one line per variable (flags 1 and 2
    // clear) whose value or default differs from the snapshot, binds one
    // line per binding line that differs and one per snapshot line now
    // empty. Lines are "\r\n"-ended. False, with both lengths 0, when a text
    // does not fit its buffer (nothing is cut). Never inserts into the
    // snapshot. Caller holds the file lock.
    bool WriteConfigAndBinds(char* config, size_t configSize, size_t& configLength, char* binds, size_t bindsSize,
                             size_t& bindsLength) const;
    // Writes "config.cfg" then "binds.cfg" into folder (empty: the active
    // profile's). False when there is no folder, or a write failed; a
    // failed "config.cfg" leaves "binds.cfg" untouched.
    bool WriteConfigFiles(const char* config, size_t configLength, const char* binds, size_t bindsLength,
                          const String& folder);
    // WriteConfigAndBinds into two fresh buffers, then WriteConfigFiles.
    bool SaveConfigTo(const String& folder);
    // SaveConfigTo under the file lock (the options pages store settings
    // with the empty folder: the active profile's).
    bool SaveConfigAndBinds(const String& folder);

    // Snapshot sizes, for the program's report.
    uint32_t GetVariableSnapshotCount() const { return m_variableSnapshot.Count(); }
    uint32_t GetBindingSnapshotCount() const { return m_bindingSnapshot.Count(); }
    // Command lines of the shipped files that ran at start-up.
    uint32_t GetShippedLinesRun() const { return m_shippedLinesRun; }

    // ---- Containers (SaveSystem_container.cpp)

    // The whole "bin" entry of the container file at path, followed by one
    // zero byte. True only when the entry was read whole and is not empty;
    // data is untouched otherwise. A damaged container is said once through
    // the message sink (file and why); a missing file or entry is not.
    bool ReadContainerEntryBin(const String& path, TDynArray<uint8_t>& data);
    // The parsed "meta" entry of the container file at path; null when the
    // file, the entry or its text is missing, empty, damaged or not simple
    // XML (damage said as above).
    CFileDataSimpleXMLNode::Handle ReadContainerMeta(const String& path);
    // The same two over a container held in memory.
    bool ReadMemoryContainerEntryBin(const uint8_t* bytes, size_t size, TDynArray<uint8_t>& data);
    CFileDataSimpleXMLNode::Handle ReadMemoryContainerMeta(const uint8_t* bytes, size_t size);

    // The one way the save system writes a file: whole and durably through
    // the file system, or not at all.
    bool WriteSaveFile(const String& path, const void* bytes, size_t n);

    CMutex& GetFileLock() { return m_fileLock; }

private:
    enum class EEntryRead
    {
        NoFile,
        NoEntry,
        Damaged,
        Read
    };
    // One entry of a container file; damage said once (file and why).
    EEntryRead ReadContainerEntry(const String& path, const char* entry, TDynArray<uint8_t>& data);
    // Steps of ActivateProfile.
    bool LoadProfileData(const String& name, const String& file);
    void ReloadSettings(bool& result, bool applyRestarts);
    // Renames a file to the first free "<path>.damaged", "<path>.damaged1" ...
    void SetAside(const String& path);
    // Creates a profile settings file from its shipped text when missing,
    // then runs it.
    void RunProfileFile(const String& folder, const String& name);
    String LowerName(const String& name) const;

    struct SVariableSnapshot
    {
        String defaultText;
        String valueText;
    };

    CFileSystem& m_files;
    SSaveServices m_services;

    String m_userFolder;
    String m_profilesFolder;
    String m_savePrefix;
    String m_profileFileName;
    String m_profileListFileName;
    String m_activeProfileName;
    uint8_t m_externalProfile = 0;
    uint8_t m_statisticsSynced = 0;
    CMutex m_stateLock;
    CMutex m_savingLock;
    // Normal and final save counts; -1: not counted.
    int32_t m_cachedSaveCounts[2] = {-1, -1};
    int32_t m_sqbinIndex = -1;
    std::unique_ptr<uint8_t[]> m_zipBuffer;
    std::unique_ptr<char[]> m_configBuffer;
    std::unique_ptr<char[]> m_bindsBuffer;
    String m_scriptDataEntryName;
    CMutex m_fileLock;
    TMap<String, SVariableSnapshot> m_variableSnapshot;
    SavedBindings m_bindingSnapshot;
    String m_configFileName;
    String m_bindsFileName;
    String m_shippedConfigFile;
    String m_shippedBindsFile;
    uint32_t m_shippedLinesRun = 0;
    EProfileDataSource m_dataSource = EProfileDataSource::None;
};

// True when length exceeds 3 and the block begins with "BIN" (binary script
// values follow); after is then the position after the marker.
bool HasBinaryMarker(const uint8_t* bytes, size_t length, size_t& after);
