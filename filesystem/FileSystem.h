#pragma once

// The file system: one object through which the program reads and writes
// every file.
//
// Sources and their precedence, per operation:
//   OpenRead, ReadFileToBuffer  in-memory file, then loose file, then archive
//   OpenWrite                   in-memory file, then loose file (archives are
//                               never written)
//   FileExists                  in-memory file, then archive entry (the path
//                               from its first "data" on), then loose file or
//                               folder
//   GetFileSize                 loose file, then archive entry (in-memory files
//                               are not considered)
//   per-mask search             file-list cache, then archive folders, then disk
// Among archives, the one registered last provides a path that several hold.
//
// Paths: in-memory files are found by their exact name (same bytes, case and
// separators). Archive entries are found by CPath, so case (A to Z) and "/"
// against "\" do not matter, and an absolute path under the root folder loses
// that prefix. Loose files follow the platform layer: "\" works as "/", and a
// relative path is taken relative to the root folder (the program folder in
// the running program). An absolute path is "X:\..." or begins with "/" or
// "\".
//
// Failures are results only: an unopened stream, -1, false or the empty
// String; no operation shows a message or throws.
//
// Threads: the recursive lock is held for the whole of opening a file (also
// the archive open and the preload), for ReadFileToBuffer, ReadTextFile,
// ReadFileToArray, FileExists, the in-memory file changes and their saves.
// Archive registration, converters, the file-list cache and the file-name
// index are filled on the main thread during start-up and only read
// afterwards. Streams belong to the thread that opened them. An in-memory
// file's bytes stay alive while a stream is open on them, even when the name
// is deleted; nobody writes them while another stream reads them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/DynArray.h"
#include "core/Mutex.h"
#include "core/String.h"
#include "filesystem/FileDataConvert.h"
#include "filesystem/FileReaderContainer.h"
#include "filesystem/FileVirtual.h"
#include "filesystem/FileWriterContainer.h"
#include "filesystem/IPackedArchive.h"
#include "filesystem/Path.h"
#include "filesystem/TextView.h"

class CFileSystem
{
public:
    // Where a registered archive path comes from.
    struct CFilePackedInfo
    {
        IPackedArchive* archive;
        uint32_t size;
    };

    // One search of the file-list cache.
    struct SFileListQuery
    {
        String folder;
        String mask;
        bool recursive = false;
        uint64_t writeTime = 0;
        uint32_t count = 0;
        uint32_t offset = 0;
    };

    // Opens an archive file for AddPackage; null when it cannot be used.
    using ArchiveOpener = std::function<std::unique_ptr<IPackedArchive>(const String& path)>;

    // Why a file-list cache that is present was not used: the file at fault
    // and the reason. Both empty when there is no cache to use.
    struct SFileListCacheRefusal
    {
        std::string file;
        std::string reason;
    };

    static constexpr uint32_t kFileListQueryCount = 20;
    // Longest folder, mask and path text in the file-list cache files.
    static constexpr uint32_t kMaxCacheText = 259;
    static constexpr const char* kFileListHeaderPath = "data/files_list_header.cache";
    static constexpr const char* kFileListDataPath = "data/files_list_data.cache";

    // A file system on rootFolder, an operating-system folder (the program
    // folder in the running program). Registers the converters of types 1 to
    // 7; touches no file. Fails cleanly on a root of CPath::kMaxLength
    // characters or more: the root is then empty (relative paths resolve
    // against the current folder).
    explicit CFileSystem(const String& rootFolder);
    ~CFileSystem();
    CFileSystem(const CFileSystem&) = delete;
    CFileSystem& operator=(const CFileSystem&) = delete;

    // The root lower-cased with "\" separators (comparisons only).
    const String& GetRootFolder() const { return m_rootFolder; }
    // The root as the operating system spells it (disk access).
    const String& GetOsRootFolder() const { return m_osRootFolder; }
    // GetRootFolder() + "\data".
    const String& GetDataFolder() const { return m_dataFolder; }

    // Streams and whole files.

    // A reader, never empty: test IsOpen. A loose file is preloaded when asked
    // (a failed preload is ignored); in-memory files and archive entries never.
    FileReaderPtr OpenRead(const String& path, bool preload = false);
    // A writer, never empty: test IsOpen. An in-memory file is overwritten
    // from its start and never shortened; a loose file is created or
    // truncated, with its missing folders.
    FileWriterPtr OpenWrite(const String& path);
    // Bytes read (at most n), or -1 when the file cannot be opened or is empty.
    int32_t ReadFileToBuffer(const String& path, void* buffer, uint32_t n);
    // The whole content up to its first zero byte; empty when missing or
    // unreadable. An in-memory file answers with its own bytes.
    String ReadTextFile(const String& path);
    // The content plus a terminating zero; true when filled. A missing file
    // or a short read leaves the array unchanged.
    bool ReadFileToArray(const String& path, TDynArray<uint8_t>& array);
    // Size of the loose file, else of the archive entry, else -1.
    int32_t GetFileSize(const String& path);
    // The last write of a loose file (FILETIME units: 100 ns since 1601);
    // 0 for anything else.
    uint64_t GetFileWriteTime(const String& path) const;
    // The operating system's path of a loose file, as a user finds it.
    String GetDiskPath(const String& path) const { return DiskPath(path); }
    bool FileExists(const String& path);
    // True when the file now holds exactly the text (an existing in-memory
    // file is replaced, not overwritten in place).
    bool SaveStringTo(const String& path, const String& text);
    bool SaveBufferTo(const String& path, const void* bytes, uint32_t n);
    // As SaveBufferTo, but a loose file is written whole or not at all: the
    // bytes go to path + ".part" first, which then takes the file's place; on
    // any failure the file keeps what it held and the part is removed.
    bool SaveBufferAtomically(const String& path, const void* bytes, uint32_t n);
    // As SaveBufferAtomically, and durable: the new content and its name
    // reach the disk before it returns true (for files a user keeps, such
    // as settings and saves).
    bool SaveBufferDurably(const String& path, const void* bytes, uint32_t n);
    // 32 lower-case hex digits of the file's MD5; empty when missing.
    String GetFileMD5(const String& path);

    // In-memory files.

    // Registers or refills an in-memory file. With bytes its content becomes
    // those n bytes; without, room for n bytes is made and the size is set to
    // 1 so that the file counts as open. Returns true.
    bool CreateVirtualFile(const String& name, const void* bytes, uint32_t n);
    // True when a file of that name existed and was removed.
    bool DeleteVirtualFile(const String& name);

    // Archives.

    // Sets how AddPackage opens archive files.
    void SetArchiveOpener(ArchiveOpener opener);
    // Opens the archive file with the opener and registers it; false when
    // there is no opener or it refused the file.
    bool AddPackage(const String& archivePath);
    // Registers an opened archive and indexes its entries; a path it shares
    // with an earlier archive is now provided by this one. Main thread, during
    // start-up only.
    void AddArchive(std::unique_ptr<IPackedArchive> archive);
    // Registers the archives "data*.bin" directly in the data folder in the
    // order of their lower-cased names, so that the greatest name wins.
    void RegisterDataArchives();
    // Archives registered so far, in registration order (index below the count).
    uint32_t GetArchiveCount() const { return uint32_t(m_archives.size()); }
    const IPackedArchive& GetArchive(uint32_t index) const { return *m_archives[index]; }
    // The lower-cased path with "\" separators, without a leading root folder.
    String ToArchivePath(const String& path) const;
    // The record of an archive path, or null.
    const CFilePackedInfo* FindPackedFile(const String& path) const;

    // Operating-system files and folders.

    // Loose files only (paths as for loose files above), with the platform
    // layer's rules: a copy fails on an existing target unless overwrite is
    // set and never leaves a half-written target; a move fails on an existing
    // target and leaves it as it was; a delete refuses folders.
    bool CopyFile(const String& source, const String& target, bool overwrite);
    bool MoveFile(const String& source, const String& target);
    bool DeleteFile(const String& path);
    // Creates every folder along the path; true when all exist.
    bool CreateDirectories(const String& path);
    // Deletes the folder and everything below it. A symbolic link is removed
    // itself, never followed. False at the first failure.
    bool DeleteFolderTree(const String& folder);
    // As ListFolders: appends to folders and returns its count.
    uint32_t ListSubFolders(const String& folder, TDynArray<String>& folders, bool recursive);

    // The process's current folder; empty when it cannot be read.
    static String GetCurrentFolder();
    static bool IsAbsolutePath(const String& path);
    // True for a path that stays below the folder it is taken against: not
    // empty, no leading "/" or "\", no drive ("X:" at the start) and no ".."
    // component. Other components, "." included, are ordinary names.
    static bool IsConfinedPath(std::string_view path);
    // Unchanged when it ends in "\" or "/"; else "/" is appended when the text
    // holds a "/", "\" otherwise. The empty text stays empty.
    static String EnsureTrailingSeparator(const String& path);

    // Converters.

    // Sets the converter of a type, replacing an earlier one.
    void RegisterConverter(EFileDataConvertType type, FileDataConverter converter);
    // Null when none is registered.
    FileDataConverter GetConverter(EFileDataConvertType type) const;

    // Searches (FileSystem_find.cpp).

    // Results are appended to the caller's arrays (nothing is cleared); every
    // entry point returns the files array's count. A mask list holds masks
    // separated by ";"; each distinct mask is searched once, in an order of
    // its own. Files come as folder + name, folders as folder + name + "\".
    uint32_t FindFiles(const String& folder, const String& masks, TDynArray<String>& files,
                       bool recursive);
    uint32_t FindFilesAndFolders(const String& folder, const String& masks,
                                 TDynArray<String>& files, TDynArray<String>& folders,
                                 bool recursive);
    uint32_t FindFilesEx(const String& folder, const String& masks, TDynArray<String>& files,
                         TDynArray<String>* folders, bool recursive);
    // Disk enumeration of one mask; with recursion every sub-folder is
    // entered whether or not its name matches.
    uint32_t ListFiles(const String& folder, const String& mask, TDynArray<String>& files,
                       TDynArray<String>* folders, bool recursive);
    // Disk enumeration of sub-folders, depth first.
    uint32_t ListFolders(const String& folder, TDynArray<String>& folders, bool recursive);
    // One mask: from the file-list cache when a cached query matches, else
    // from the archive folders, else from the disk.
    uint32_t FindFilesForMask(const String& folder, const String& mask, TDynArray<String>& files,
                              TDynArray<String>* folders, bool recursive);

    // File-list cache and file-name index (FileSystem_cache.cpp).

    // Sets the built-in queries and loads the cache; true when it is usable.
    // Call after the archives are registered.
    bool BuildFileList(SFileListCacheRefusal* refusal = nullptr);
    // Reads the two cache files. A cache whose header does not hold the
    // built-in folders in their order, or whose records lie outside the data
    // read, is damaged; one that disagrees with the registered archives (a
    // query for which they hold matches must list exactly those) is stale.
    // Either is refused whole, with *refusal saying why; the searches then
    // list archives and disk. Files that no archive holds are never compared
    // with the disk.
    bool LoadFileListCache(SFileListCacheRefusal* refusal = nullptr);
    bool IsFileListCacheLoaded() const { return !m_cachedQueries.empty(); }
    // Paths the loaded cache lists, and searches it answered so far.
    uint32_t GetFileListCachePathCount() const;
    uint32_t GetFileListCacheAnswers() const { return m_cacheAnswers.load(); }
    // Rebuilds index n from the files under folder with the given extensions
    // (a null-terminated list such as ".dds"), skipping "fonts\" paths. An
    // index number past the built-in ones changes nothing.
    void BuildFileIndex(uint32_t n, const char* const* extensions, const String& folder);
    // The path stored for the lower-cased name; empty when none or when n
    // names no index.
    String FindInFileIndex(uint32_t n, const String& name) const;
    // Appends every (name, path) entry of index n in the index's order.
    void ListFileIndex(uint32_t n, TDynArray<std::pair<String, String>>& entries) const;

private:
    // SaveBufferAtomically and SaveBufferDurably: durable flushes the copy.
    bool SaveBufferWhole(const String& path, const void* bytes, uint32_t n, bool durable);
    using StringMap = std::map<String, String, StringIdentityLess>;
    using StringSet = std::set<String, StringIdentityLess>;

    String DiskPath(const String& path) const;
    bool FindVirtualFile(const String& name, std::shared_ptr<VirtualFileBytes>* bytes) const;
    IFile* OpenPackedFile(const String& path);
    void AppendPackedMatches(const CPath& folder, const String& extension,
                             TDynArray<String>& files, StringSet& listed);
    // False with the first disagreement in stale when a query for which the
    // archives hold matches does not list exactly those.
    bool MatchesArchives(const std::vector<SFileListQuery>& queries, const std::vector<std::vector<String>>& paths,
                         std::string& stale) const;
    const SFileListQuery* FindCachedQuery(const String& folder, const String& mask,
                                          bool recursive, uint32_t* index) const;

    std::map<EFileDataConvertType, FileDataConverter> m_converters;
    std::map<CPath, CFilePackedInfo> m_packedFiles;
    std::map<CPath, std::vector<CPath>> m_packedFolders;
    std::vector<StringMap> m_fileIndexes;
    // Owned archives; the records of m_packedFiles point at them, and the
    // objects never move as more are registered.
    std::vector<std::unique_ptr<IPackedArchive>> m_archives;
    ArchiveOpener m_archiveOpener;
    std::map<String, std::shared_ptr<VirtualFileBytes>, StringIdentityLess> m_virtualFiles;
    mutable CMutex m_mutex;
    String m_rootFolder;
    String m_osRootFolder;
    String m_dataFolder;
    std::vector<SFileListQuery> m_queries;
    std::vector<SFileListQuery> m_cachedQueries;
    // The cache data: the paths of each cached query, checked and split at
    // load.
    std::vector<std::vector<String>> m_cacheData;
    std::atomic<uint32_t> m_cacheAnswers{0};
};

// The program's file system, made by start-up; null until then.
CFileSystem* GetFileSystem();
void SetFileSystem(CFileSystem* fileSystem);
