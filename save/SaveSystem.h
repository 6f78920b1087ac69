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
#include "core/Semaphore.h"
#include "core/String.h"
#include "filesystem/FileDataSimpleXMLNode.h"
#include "save/ProfileStatistics.h"
#include "save/SaveServices.h"
#include "script/ScriptObject.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class CFileSystem;
class CZipReader;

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

    // Not empty, not "." or "..", no control byte, no space at either end
    // (which "profiles.cfg" could not carry back) and none of
    // \ / : * ? " < > |: a name that can only be a direct child folder.
    static bool IsValidProfileName(const String& name);
    // Fills list with the profile folders, in the file system's order
    // ("/savedata0/sce_sys" left out); external flags read unless skipped.
    // A folder whose name is not a valid profile name is left out, said
    // once through the message sink.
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
    bool IsActiveProfileExternal() const { return m_activeProfileExternal != 0; }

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
    // the file system, or not at all. A failure is said once on the message
    // sink (the path and the system's reason) and kept for the player
    // (TakeWriteFailure). Any thread.
    bool WriteSaveFile(const String& path, const void* bytes, size_t n);
    // What the last failed write since the previous call belonged to, then
    // forgotten: 0 nothing failed, kSaveWriteFailed a game or profile save,
    // kSettingsWriteFailed the settings files. A failure taken takes the
    // saving ring away at once (the caller tells the player instead).
    // Main thread (the ring is the main thread's).
    static constexpr int32_t kSaveWriteFailed = 1;
    static constexpr int32_t kSettingsWriteFailed = 2;
    int32_t TakeWriteFailure();

    CMutex& GetFileLock() { return m_fileLock; }

    // ---- Save requests and the "Saving" thread (SaveSystem_request.cpp)

    // A request: kind 0 game, 1 profile, 2 both (profile first).
    struct SRequest
    {
        int32_t kind = 0;
        bool immediate = false;
        bool areaInitial = false;
        String level;
        bool finalSave = false;
        String checkpoint;
        // Empty: named from the "meta" values.
        String saveName;
        Vec3 captureVector{0.0f, 0.0f, 0.0f};
    };

    // Refused (false, nothing changed) in benchmark mode, while a level or
    // save loads, for an immediate kind other than 1, from the "Saving"
    // thread, while a threaded save runs (threaded requests) and when the
    // thread cannot start. An immediate profile save first waits for a
    // running save to end (FinishSaving), then writes at once and answers
    // whether it was written. A threaded one starts the "Saving" thread,
    // which runs the scripts' save functions once the next Tick releases it
    // (main thread held by the pause bits meanwhile) and writes the
    // containers. Main thread.
    bool RequestSave(const SRequest& request);
    // True from an accepted threaded request until the Tick that sees the
    // thread finished. Any thread.
    bool IsSaving() const { return m_threadRunning.load(std::memory_order_acquire); }
    // The request being (or last) written.
    const SRequest& GetRequest() const { return m_request; }
    // Lets a running save finish now: releases the thread when no Tick has,
    // joins it and runs the Tick's end step. Main thread (quit, shutdown).
    void FinishSaving();
    // True while no level or save loads.
    bool CanSaveGame();

    // The current pending set: false when it is open already, or (while a
    // save runs) from a thread other than the "Saving" thread; else a new
    // 1,000,000-byte buffer of the kind with an empty "meta" record.
    bool BeginData(int32_t kind);
    // Appends to the current set, growing it by length + 1,000,000 when
    // full; false when no set is open, or it is not the running save's.
    bool AppendData(const void* bytes, size_t length);
    bool WriteBinaryMarker() { return AppendData("BIN", 3); }
    void SetMetaValue(const String& key, const String& value);
    String GetMetaValue(const String& key) const;
    // Whether a save's flag attribute ("area_initial", "final_save") is set:
    // the scripts write "1", saves of earlier builds "true".
    static bool IsMetaFlagSet(const String& value);
    uint32_t GetMetaCount() const { return m_current.meta.Count(); }
    // The current set's store for creatures' states, made on first call
    // (null when the game makes none); the loaded save's store (null when
    // none); ReleaseLoadReader destroys the latter.
    ISaveStateStore* GetSaveWriter();
    ISaveStateStore* GetLoadReader() { return m_current.loaded.get(); }
    void ReleaseLoadReader() { m_current.loaded.reset(); }
    bool IsDataOpen() const { return m_current.buffer != nullptr; }
    uint32_t GetDataCapacity() const { return m_current.capacity; }
    uint32_t GetDataUsed() const { return m_current.used; }
    int32_t GetSqbinIndex() const { return m_sqbinIndex; }
    void SetSqbinIndex(int32_t index) { m_sqbinIndex = index; }
    // Removes the loaded save's in-memory SQBIN files, then its state store.
    void DeleteTempSQBINFiles();

    // ---- Writing (SaveSystem_finalize.cpp)

    // Writes the current set as one container and closes it (the buffer is
    // freed either way): a game save "save_" + name + ".bin" in the active
    // profile's folder, or "profile.bin" (the previous one kept as
    // "profile.binb") with the settings files. Every file is written whole
    // or not at all; false when nothing was written: no profile, no open
    // set, a failed entry, a container over the 10 MiB buffer, a failed
    // write.
    bool DataFinalize();
    // The picture a save made without a capture shows.
    String GetShotPicturePath() const;
    // The first 16 hex digits of the MD5 of level\checkpoint\difficulty
    // from the current "meta"; empty when one of them is.
    String MakeSaveName() const;
    // "a" + the level's index in the level list, "z" standing for a level
    // the list lacks: the first 25 levels are "a" to "y", the next four
    // "{", "|", "}" and "~" (the letters stay printable file-name
    // characters), any later one "z". The way back: "unknown" for "z", a
    // character outside that run or an index outside the list.
    String LevelToLetter(const String& level) const;
    String LetterToLevel(const String& letter) const;
    // The level's 1-based place in the level list as decimal text; "0"
    // when the list lacks it.
    String LevelToNumber(const String& level) const;
    // The level list the letters index; the program sets it from q_levels.
    void SetLevels(const TDynArray<String>& levels) { m_levels = levels; }

    // ---- Loading (SaveSystem_load.cpp)

    // Loads the game save name ("save_..." without folder or extension) of
    // the active profile; a name without a file loads the newest listed
    // save whose name begins with name + "x". False (nothing handed to the
    // scripts) without a profile, while a set or a loaded store is open,
    // for a missing, damaged or refused container. Main or loading thread.
    bool Load(const String& name, bool applyDifficulty);
    // The version test of a normal save's load: the attribute's characters
    // match "2.0" over the attribute's own length (so "2" and a missing
    // version pass, "2.00" and "2.1" do not).
    static bool IsLoadableVersion(const String& version);
    // The load's test of a save's "meta" (at most kLoadMetaCap bytes), which
    // the listing shares, so a save is listed as damaged exactly when this
    // refuses it: true when the save is taken, meta then holding the parsed
    // entry, or null when the save has none (a missing or empty entry is
    // taken unchecked); false with why otherwise.
    static bool CheckSaveMeta(CZipReader& zip, CFileDataSimpleXMLNode::Handle& meta, String& why);
    // ParseScriptData, then the world object's LoadWorld(value, areaInitial).
    // path: the save the data came from, named when it is refused.
    bool CallLoadWorld(const uint8_t* bytes, size_t length, bool areaInitial, const String& path);
    // Why the last Load refused its save, and the save's file name; empty
    // after a load that did not fail.
    const String& GetLoadProblem() const { return m_loadProblem; }
    const String& GetLoadProblemFile() const { return m_loadProblemFile; }

    // ---- Listing (SaveSystem_list.cpp)

    // One listed save.
    struct CSave
    {
        String fileName;
        String level;
        int32_t difficulty = 0;
        bool finalSave = false;
        bool captured = false;
        int64_t timeStamp = 0;
        // The file cannot be loaded (its reason in problem). A damaged save,
        // and a save without "meta" (which loads), is listed from what its
        // name tells and its file's time.
        bool damaged = false;
        String problem;
    };
    // mode 0 counts only, 1 lists, 2 lists and makes each screenshot an
    // in-memory file named by the save's file name. Newest first. Empty
    // without a profile.
    void ListSaves(TDynArray<CSave>& out, bool finalList, int32_t mode);
    // What a background listing would do: nothing; the caller lists
    // through ListSaves itself. Only the name is let go.
    void ListSavesInJob(TDynArray<CSave>& out, bool finalList, int32_t mode, String name);
    // A save known by its file name alone (without "save_"): base "x"
    // difficulty "x" level letter "x" final digit ["x" capture digit].
    // "profile", a name of other than 4 or 5 parts and a letter of no
    // listed level are skipped; a taken save is counted in the cached
    // count of its list and, with fill, appended to out when it belongs to
    // the list asked for. Its time stamp is 0.
    void ParseSaveFileName(const String& fileName, TDynArray<CSave>& out, bool finalList, bool fill);
    // The cached count of the list's saves that load (damaged ones left
    // out), listing (mode 0) when either count is unknown.
    int32_t GetSaveCount(bool finalList);
    bool HasSaves() { return GetSaveCount(false) > 0; }
    // The same, damaged saves included: what the load page shows.
    int32_t GetListedSaveCount(bool finalList);
    // Lists the saves again (mode 2) and answers the fresh count of the
    // list (final saves when finalList).
    int32_t CountListedSaves(bool finalList);
    // Loads the newest normal save that loads.
    bool LoadNewestSave();
    // Deletes the save's file; false without a profile, for a name that is
    // not a save's, or when no file was deleted.
    bool DeleteSave(const String& name);
    // A save's file name: "save_" and one plain file name.
    bool IsSaveName(const String& name) const;
    // The save at path as its name and its file's time tell it (level
    // letter, difficulty, final and capture digits), without its "meta".
    CSave SaveFromName(const String& path) const;
    void ReleaseSaveScreenshots();
    // For the report: containers written and loaded, the last one's size
    // and time.
    uint32_t GetSavesWritten() const { return m_savesWritten.load(); }
    uint32_t GetSavesLoaded() const { return m_savesLoaded; }
    size_t GetLastSaveSize() const { return m_lastSaveSize.load(); }
    double GetLastSaveMilliseconds() const { return m_lastSaveMilliseconds.load(); }

    static constexpr uint32_t kDataBufferSize = 1000000;
    static constexpr uint32_t kCaptureBytes = 512 * 256 * 4;
    static constexpr uint32_t kSqbinCap = 32768;
    static constexpr uint32_t kMetaCap = 525288;
    // The "meta" text a load reads at most; a longer one is damaged.
    static constexpr uint32_t kLoadMetaCap = 49999;

private:
    // Joins the folders and files of the save paths (and the parts of the
    // text a save's name is hashed from).
    static constexpr const char* kSeparator = "\\";

    // A pending data set: the scripts' bytes and "meta" values of one
    // container, with the creatures' states being saved and those of the
    // last load.
    struct CPendingData
    {
        int32_t kind = 0;
        TMap<String, String> meta;
        std::unique_ptr<uint8_t[]> buffer;
        uint32_t capacity = 0;
        uint32_t used = 0;
        std::unique_ptr<ISaveStateStore> saving;
        std::unique_ptr<ISaveStateStore> loaded;
        // Opened by the running threaded save (the only set that save's
        // writes may go to).
        bool ownedBySave = false;
        void Free();
    };
    static uint32_t SavingThreadEntry(void* argument);
    void SavingThreadMain(int32_t kind);
    void SetSavingState(int32_t state);
    void SwapPendingData();
    bool CallSaveWorld();
    void CallProfileSave();
    void WaitForCapture();
    // The saving part of Tick.
    void TickSaving();
    // The thread's end as Tick sees it: running cleared, pause lifted.
    void EndSavingThread();
    bool OnSavingThread() const;
    // DataFinalize's steps.
    bool BuildContainer(size_t& size);
    bool WriteGameSave(size_t size);
    bool WriteProfileFile(size_t size);
    // The settings texts of a profile save, made while the main thread is
    // held (before state 1) under the file lock.
    bool PrepareSettingsTexts();
    // Removes the save's in-memory SQBIN files; the index becomes -1.
    void DropSqbinFiles();
    void ScanSaves(TDynArray<CSave>& out, bool finalList, int32_t mode);
    bool LoadContainer(const String& name, bool applyDifficulty);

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
    // A container file read whole (followed by a zero byte); false for a
    // missing file, and for an empty one or one larger than any container
    // the save system writes (said once when report is set).
    bool ReadContainerBytes(const String& path, TDynArray<uint8_t>& bytes, bool report);
    // The same, answering why the file was not read (null when it was;
    // kMissingFile when there is no such file).
    const char* ReadContainerBytes(const String& path, TDynArray<uint8_t>& bytes);
    static constexpr const char* kMissingFile = "the file does not exist";
    // Keeps why a load refused the save at path (GetLoadProblem) and says
    // it once through the message sink; false.
    bool RefuseLoad(const String& path, const char* whyFormat, ...) __attribute__((format(printf, 3, 4)));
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
    uint8_t m_activeProfileExternal = 0;
    uint8_t m_statisticsSynced = 0;
    CMutex m_stateLock;
    CMutex m_savingLock;
    // Normal and final counts of the saves that load; -1: not counted.
    int32_t m_cachedSaveCounts[2] = {-1, -1};
    // The damaged saves of each list the last listing found (counted with
    // m_cachedSaveCounts, which leaves them out).
    int32_t m_damagedSaveCounts[2] = {0, 0};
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

    // Saving: state (-1 requested, 0 released, 1 writing, 2 finished) and
    // running flag under the state lock (atomics: IsSaving reads without).
    std::atomic<int32_t> m_savingState{0};
    std::atomic<bool> m_threadRunning{false};
    QNSys::Handle m_thread = QNSys::NO_THREAD;
    uint32_t m_threadId = 0;
    // The thread waits on this one-shot start signal until the Tick that
    // sees state -1 (the request's frame complete) gives it.
    CSemaphore m_startSignal{0};
    int32_t m_iconId = -1;
    float m_iconStart = 0.0f;
    SRequest m_request;
    bool m_captureFlag = false;
    int32_t m_threadKind = 0;
    // The request asked for a capture: the Tick that ends the thread
    // releases it (the renderer's calls are main-thread calls).
    bool m_captureRequested = false;
    bool m_settingsPrepared = false;
    size_t m_configLength = 0;
    size_t m_bindsLength = 0;
    CPendingData m_current;
    CPendingData m_parked;
    TDynArray<String> m_levels;
    TDynArray<String> m_screenshotNames;
    std::atomic<uint32_t> m_savesWritten{0};
    std::atomic<int32_t> m_writeFailure{0};
    String m_loadProblem;
    String m_loadProblemFile;
    uint32_t m_savesLoaded = 0;
    std::atomic<size_t> m_lastSaveSize{0};
    std::atomic<double> m_lastSaveMilliseconds{0.0};
};

// True when length exceeds 3 and the block begins with "BIN" (binary script
// values follow); after is then the position after the marker.
bool HasBinaryMarker(const uint8_t* bytes, size_t length, size_t& after);
