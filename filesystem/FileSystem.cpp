/*
 * Finds the content behind a path in one of three places: virtual files in memory, loose files on
 * disk and entries of archives. Opening for reading asks them in that order and the first hit
 * wins; writing goes to an existing virtual file or else to the disk. DiskPath makes the path the
 * operating system gets and ToArchivePath the key for archives, both relying on the root folder
 * set at construction. Calls nest, such as ReadTextFile over ReadFileToBuffer over OpenRead, and
 * each locks m_mutex, so a thread holding it must be able to lock it again.
 */
#include "filesystem/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/MD5.h"
#include "core/QNSys.h"
#include "filesystem/FileStd.h"

namespace
{
CFileSystem* g_fileSystem = nullptr;

} // namespace

CFileSystem* GetFileSystem()
{
    return g_fileSystem;
}

// Stores the pointer without taking ownership: the previous file system is not deleted, and the
// pointer must be reset or replaced before its object goes.
void SetFileSystem(CFileSystem* fileSystem)
{
    g_fileSystem = fileSystem;
}

CFileSystem::CFileSystem(const String& rootFolder) : m_fileIndexes(1)
{
    std::string_view root = View(rootFolder);
    // A root that is too long is ignored: the root strings stay empty and DiskPath then returns
    // each path as it came.
    if (root.size() < CPath::kMaxLength)
    {
        // A trailing separator would double up when paths are joined to it.
        while (root.size() > 1 && (root.back() == '/' || root.back() == '\\'))
            root.remove_suffix(1);
        // Two spellings are kept: this one, in its own letter case, goes to the disk, and the
        // normalised one serves comparisons. "/Games/App//" is stored here as "/Games/App", while
        // a lone "/" survives.
        m_osRootFolder = MakeString(root);
        m_rootFolder = NormalisePath(m_osRootFolder);
    }
    m_dataFolder = MakeString(std::string(View(m_rootFolder)) + "\\data");
    RegisterFileDataConverters(*this);
}

CFileSystem::~CFileSystem() = default;

// With the root "/Games/App", "data\a.tga" becomes "/Games/App/data\a.tga", "/games/app/x" becomes
// "/Games/App/x", and "/tmp/x", absolute and outside the root, stays as it is.
String CFileSystem::DiskPath(const String& path) const
{
    std::string_view text = View(path);
    std::string_view root = View(m_rootFolder);
    if (root.empty())
        return path;
    std::string disk(View(m_osRootFolder));
    // A path built on the lower-cased root goes to the disk through the
    // root's own spelling.
    if (text.size() > root.size() && (text[root.size()] == '\\' || text[root.size()] == '/') &&
        NormalisePath(MakeString(text.substr(0, root.size()))) == m_rootFolder)
    {
        disk.append(text.substr(root.size()));
        return MakeString(disk);
    }
    // Tested only after the root prefix: a path under the root is usually absolute too and would
    // go out in lower case, which a case-sensitive disk does not find.
    if (IsAbsolutePath(path))
        return path;
    disk.push_back('/');
    disk.append(text);
    return MakeString(disk);
}

// The callers hold m_mutex during the lookup. The shared pointer handed out keeps the bytes alive
// even if DeleteVirtualFile removes the entry later; bytes may be null when only existence
// matters.
bool CFileSystem::FindVirtualFile(const String& name,
                                  std::shared_ptr<VirtualFileBytes>* bytes) const
{
    auto found = m_virtualFiles.find(name);
    if (found == m_virtualFiles.end())
        return false;
    if (bytes != nullptr)
        *bytes = found->second;
    return true;
}

// The caller owns the returned file; null means that no archive lists the path.
IFile* CFileSystem::OpenPackedFile(const String& path)
{
    // The archive form is already lower-cased: the path need not lower it again.
    CPath key;
    key.SetKeepCase(ToArchivePath(path).GetText());
    auto found = m_packedFiles.find(key);
    if (found == m_packedFiles.end())
        return nullptr;
    return found->second.archive->OpenEntry(key);
}

FileReaderPtr CFileSystem::OpenRead(const String& path, bool preload)
{
    CMutexLock lock(m_mutex);
    std::shared_ptr<VirtualFileBytes> bytes;
    if (FindVirtualFile(path, &bytes))
        return FileReaderPtr(new CFileReaderContainer(new CFileVirtual(bytes)));

    // The disk is tried before the archives, so a loose file hides an archive entry of the same
    // path. When neither has it, this unopened object goes into the reader, so the result is never
    // a null handle.
    CFileStd* loose = new CFileStd;
    if (loose->OpenRead(DiskPath(path)))
    {
        FileReaderPtr reader(new CFileReaderContainer(loose));
        // A refused preload, as for an empty or very large file, is no error: the reader goes on
        // reading from the file.
        if (preload)
            reader->Preload();
        return reader;
    }
    IFile* packed = OpenPackedFile(path);
    if (packed == nullptr)
        return FileReaderPtr(new CFileReaderContainer(loose));
    // No reader has taken over the loose file on this path, so it is freed here.
    delete loose;
    return FileReaderPtr(new CFileReaderContainer(packed));
}

FileWriterPtr CFileSystem::OpenWrite(const String& path)
{
    CMutexLock lock(m_mutex);
    std::shared_ptr<VirtualFileBytes> bytes;
    if (FindVirtualFile(path, &bytes))
        return FileWriterPtr(new CFileWriterContainer(new CFileVirtual(bytes)));
    CFileStd* loose = new CFileStd;
    // The result is not looked at here; callers learn of a failed open from the writer's IsOpen,
    // as SaveBufferTo does.
    loose->OpenWrite(DiskPath(path), false);
    return FileWriterPtr(new CFileWriterContainer(loose));
}

int32_t CFileSystem::ReadFileToBuffer(const String& path, void* buffer, uint32_t n)
{
    CMutexLock lock(m_mutex);
    FileReaderPtr reader = OpenRead(path, false);
    if (!reader->IsOpen())
        return -1;
    uint32_t size = reader->GetSize();
    // An empty file gives -1 just like a missing one, so callers that must tell them apart have to
    // ask for the size first.
    if (size == 0 || size == IFile::kUnknownSize)
    {
        reader->Close();
        return -1;
    }
    // n is the room in buffer: a file of 100 bytes read with n = 40 gives its first 40 bytes and
    // returns 40.
    uint32_t got = reader->Read(buffer, std::min(size, n));
    reader->Close();
    return int32_t(got);
}

String CFileSystem::ReadTextFile(const String& path)
{
    CMutexLock lock(m_mutex);
    std::shared_ptr<VirtualFileBytes> bytes;
    if (FindVirtualFile(path, &bytes))
    {
        // An empty file has no bytes at all (a null data pointer).
        std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        return MakeString(text.substr(0, text.find('\0')));
    }
    // GetFileSize knows only the disk and the archives, so virtual files have to be dealt with
    // before this point.
    int32_t size = GetFileSize(path);
    if (size <= 0)
        return String();
    std::string text(size_t(size), '\0');
    if (ReadFileToBuffer(path, text.data(), uint32_t(size)) != size)
        return String();
    text.resize(strnlen(text.c_str(), text.size()));
    return MakeString(text);
}

bool CFileSystem::ReadFileToArray(const String& path, TDynArray<uint8_t>& array)
{
    CMutexLock lock(m_mutex);
    std::vector<uint8_t> content;
    std::shared_ptr<VirtualFileBytes> bytes;
    if (FindVirtualFile(path, &bytes))
    {
        content = *bytes;
    }
    else
    {
        int32_t size = GetFileSize(path);
        if (size <= 0)
            return false;
        // Room for the terminating zero too: a full vector would grow (and
        // copy) the whole content for its last byte.
        content.reserve(size_t(size) + 1);
        content.resize(size_t(size));
        if (ReadFileToBuffer(path, content.data(), uint32_t(size)) != size)
            return false;
    }
    // The zero counts in the array's size: a file of 5 bytes gives 6 elements.
    content.push_back(0);
    array.Assign(content.data(), uint32_t(content.size()));
    return true;
}

int32_t CFileSystem::GetFileSize(const String& path)
{
    uint32_t size = QNSys::GetFileSize(CText(DiskPath(path)));
    // A result with the top bit set is negative as int32_t and counts as no loose file, so the
    // archives are asked next.
    if (int32_t(size) >= 0)
        return int32_t(size);
    const CFilePackedInfo* info = FindPackedFile(path);
    return info != nullptr ? int32_t(info->size) : -1;
}

uint64_t CFileSystem::GetFileWriteTime(const String& path) const
{
    return QNSys::GetFileWriteTime(CText(DiskPath(path)));
}

bool CFileSystem::FileExists(const String& path)
{
    CMutexLock lock(m_mutex);
    if (FindVirtualFile(path, nullptr))
        return true;
    // Archive paths are recognised from their "data" folder on, whatever
    // precedes it.
    std::string_view text = View(path);
    size_t data = text.find("data");
    if (data != std::string_view::npos)
    {
        // For "c:\game\data\a.tga" the key is built from "data\a.tga".
        CPath key(MakeString(text.substr(data)));
        if (m_packedFiles.count(key) != 0)
            return true;
    }
    return QNSys::FileExists(CText(DiskPath(path)));
}

bool CFileSystem::SaveBufferTo(const String& path, const void* bytes, uint32_t n)
{
    CMutexLock lock(m_mutex);
    std::shared_ptr<VirtualFileBytes> content;
    if (FindVirtualFile(path, &content))
    {
        const uint8_t* first = static_cast<const uint8_t*>(bytes);
        // Refills the shared vector instead of putting a new one in the map, so whoever holds the
        // same pointer sees the new content.
        content->assign(first, first + n);
        return true;
    }
    FileWriterPtr writer = OpenWrite(path);
    if (!writer->IsOpen())
        return false;
    // With n zero the source is not touched, so bytes may be null.
    return n == 0 || writer->Write(bytes, n) == n;
}

bool CFileSystem::SaveStringTo(const String& path, const String& text)
{
    std::string_view view = View(text);
    return SaveBufferTo(path, view.data(), uint32_t(view.size()));
}

String CFileSystem::GetFileMD5(const String& path)
{
    // The content is gathered under the lock and hashed after its release, so other threads do not
    // wait for the hashing of a large file.
    std::vector<uint8_t> content;
    {
        CMutexLock lock(m_mutex);
        std::shared_ptr<VirtualFileBytes> bytes;
        if (FindVirtualFile(path, &bytes))
            content = *bytes;
        else
        {
            int32_t size = GetFileSize(path);
            if (size < 0)
                return String();
            // The spare byte gives even an empty file a real buffer. ReadFileToBuffer answers -1
            // for such a file, which the clamp turns into 0, so the hash of zero bytes is returned
            // and not the empty String.
            content.resize(size_t(size) + 1);
            int32_t got = ReadFileToBuffer(path, content.data(), uint32_t(size));
            content.resize(size_t(std::clamp(got, 0, size)));
        }
    }
    // 32 hexadecimal digits and the terminating zero.
    char hex[33];
    ComputeMD5Hex(content.data(), int32_t(content.size()), hex);
    return MakeString(hex);
}

bool CFileSystem::CreateVirtualFile(const String& name, const void* bytes, uint32_t n)
{
    CMutexLock lock(m_mutex);
    // A new name yields a null pointer here and gets its vector below; a known name keeps its
    // vector, which is then refilled in place.
    std::shared_ptr<VirtualFileBytes>& content = m_virtualFiles[name];
    if (!content)
        content = std::make_shared<VirtualFileBytes>();
    if (bytes != nullptr)
    {
        const uint8_t* first = static_cast<const uint8_t*>(bytes);
        content->assign(first, first + n);
    }
    else
    {
        if (content->capacity() < n)
            content->reserve(n);
        content->resize(1);
    }
    return true;
}

bool CFileSystem::DeleteVirtualFile(const String& name)
{
    CMutexLock lock(m_mutex);
    return m_virtualFiles.erase(name) != 0;
}

// A second registration for a type replaces the first, so the converters registered at
// construction can be overridden. No lock is taken: registration must be over before other threads
// look converters up.
void CFileSystem::RegisterConverter(EFileDataConvertType type, FileDataConverter converter)
{
    m_converters[type] = converter;
}

FileDataConverter CFileSystem::GetConverter(EFileDataConvertType type) const
{
    auto found = m_converters.find(type);
    return found != m_converters.end() ? found->second : nullptr;
}

// Copying, moving and deleting act on the disk alone; virtual files and archive entries are not
// reached.
bool CFileSystem::CopyFile(const String& source, const String& target, bool overwrite)
{
    return QNSys::FileCopy(CText(DiskPath(source)), CText(DiskPath(target)), overwrite);
}

bool CFileSystem::MoveFile(const String& source, const String& target)
{
    return QNSys::FileMove(CText(DiskPath(source)), CText(DiskPath(target)));
}

bool CFileSystem::DeleteFile(const String& path)
{
    return QNSys::FileDelete(CText(DiskPath(path)));
}

bool CFileSystem::CreateDirectories(const String& path)
{
    std::string_view text = View(path);
    // For "save\a\b" the loop creates "save" and "save\a", and the call after it "save\a\b". Each
    // prefix passes through DiskPath, so relative folders land under the root.
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\' && text[i] != '/')
            continue;
        if (i == 0 || (i == 2 && text[1] == ':'))
            continue;
        if (!QNSys::CreateFolder(CText(DiskPath(MakeString(text.substr(0, i))))))
            return false;
    }
    return QNSys::CreateFolder(CText(DiskPath(path)));
}

String CFileSystem::GetCurrentFolder()
{
    char folder[1024];
    if (!QNSys::GetCurrentFolder(folder, sizeof(folder)))
        return String();
    return MakeString(folder);
}

bool CFileSystem::IsAbsolutePath(const String& path)
{
    std::string_view text = View(path);
    if (!text.empty() && (text[0] == '/' || text[0] == '\\'))
        return true;
    if (text.size() < 3)
        return false;
    bool letter = (text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z');
    // The separator is required: "c:\x" is absolute, while "c:x" depends on the drive's current
    // folder.
    return letter && text[1] == ':' && text[2] == '\\';
}

bool CFileSystem::IsConfinedPath(std::string_view path)
{
    if (path.empty() || path[0] == '/' || path[0] == '\\')
        return false;
    const bool letter = (path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z');
    // Stricter than IsAbsolutePath: a drive without a separator, as in "c:x", leads out of the
    // root as well.
    if (path.size() >= 2 && letter && path[1] == ':')
        return false;
    // Components run between "/" or "\" separators.
    size_t start = 0;
    // i runs up to the size itself so that the last component is tested too: in "a\.." the ".." is
    // found at i = 4. Whole components are compared, so "..b" passes.
    for (size_t i = 0; i <= path.size(); ++i)
    {
        if (i < path.size() && path[i] != '/' && path[i] != '\\')
            continue;
        if (path.substr(start, i - start) == "..")
            return false;
        start = i + 1;
    }
    return true;
}

String CFileSystem::EnsureTrailingSeparator(const String& path)
{
    std::string_view text = View(path);
    if (text.empty() || text.back() == '\\' || text.back() == '/')
        return path;
    std::string out(text);
    // Follows the path's own style: "a/b" gets "/", while "a\b" and a bare "a" get "\".
    out.push_back(text.find('/') != std::string_view::npos ? '/' : '\\');
    return MakeString(out);
}

String CFileSystem::ToArchivePath(const String& path) const
{
    const String normal = NormalisePath(path);
    if (IsAbsolutePath(path) && !m_rootFolder.IsEmpty())
    {
        // The separator belongs to the prefix: with the root "c:\game", "C:\Game\data\a.tga" gives
        // "data\a.tga", but "c:\game2\a.tga" is not taken for a path under the root.
        const String prefix = m_rootFolder + "\\";
        if (View(normal).starts_with(View(prefix)))
            return normal.Mid(prefix.Length());
    }
    return normal;
}
