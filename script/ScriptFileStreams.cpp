/*
 * Gives Squirrel's file functions streams that run on the engine's file system. The hooks in
 * kHooks carry no context, so they forward to the table last passed to SetCurrent, and without one
 * they report failure. Open hands out an integer handle, passed through Squirrel as a SQFILE
 * pointer value, which combines a slot index with a bit telling readers from writers. The other
 * calls turn it back into a slot through FindReader or FindWriter. Readers are normally loaded
 * whole into memory at open, while writers go straight to their file.
 */
#include "script/ScriptFileStreams.h"

#include <algorithm>
#include <cstring>

#include "filesystem/FileSystem.h"

namespace
{
CScriptStreamTable* g_current = nullptr;

// The pointer is never dereferenced here; it only carries the number, and a failed open's 0
// becomes a null SQFILE.
int32_t ToHandle(SQFILE file) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(file)); }

SQFILE OpenScriptFileStream(const SQChar* path, const SQChar* mode)
{
    const int32_t handle = g_current ? g_current->Open(path, mode) : 0;
    return reinterpret_cast<SQFILE>(static_cast<intptr_t>(handle));
}
SQInteger ReadScriptFileStream(SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file)
{
    return g_current ? g_current->Read(buffer, size, count, ToHandle(file)) : 0;
}
SQInteger WriteScriptFileStream(const SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file)
{
    return g_current ? g_current->Write(buffer, size, count, ToHandle(file)) : 0;
}
SQInteger SeekScriptFileStream(SQFILE file, SQInteger offset, SQInteger origin)
{
    return g_current ? g_current->Seek(ToHandle(file), offset, int32_t(origin)) : -1;
}
SQInteger HookTell(SQFILE file) { return g_current ? g_current->Tell(ToHandle(file)) : -1; }
SQInteger HookFlush(SQFILE file) { return g_current ? g_current->Flush(ToHandle(file)) : -1; }
SQInteger CloseScriptFileStream(SQFILE file) { return g_current ? g_current->Close(ToHandle(file)) : -1; }
// Reports the end when there is no current table, so a loop that reads until the end stops.
SQInteger HookEof(SQFILE file) { return g_current ? g_current->IsEnd(ToHandle(file)) : 1; }

const SQStdFileHooks kHooks = {OpenScriptFileStream, ReadScriptFileStream, WriteScriptFileStream,
                               SeekScriptFileStream, HookTell,           HookFlush,
                               CloseScriptFileStream, HookEof,            nullptr};

// Shrinks a table after its last entry closed, dropping empty entries.
template <typename Table, typename IsEmpty>
void TrimTail(Table& table, IsEmpty isEmpty)
{
    // Only trailing empties go, because handles are indices and live entries must not move. With
    // slots 0 and 1 open, closing 0 leaves it empty; closing 1 then removes both, and the next
    // open gets index 0 again.
    while (!table.empty() && isEmpty(table.back()))
        table.pop_back();
}
}

// Only the current table detaches itself, so destroying another one leaves the hooks working.
CScriptStreamTable::~CScriptStreamTable()
{
    if (g_current == this)
        g_current = nullptr;
}

void CScriptStreamTable::SetCurrent(CScriptStreamTable* table) { g_current = table; }
CScriptStreamTable* CScriptStreamTable::GetCurrent() { return g_current; }
const SQStdFileHooks* CScriptStreamTable::GetFileHooks() { return &kHooks; }

int32_t CScriptStreamTable::Open(const char* path, const char* mode)
{
    if (!m_fileSystem || !path || !mode)
        return 0;
    bool read = false, write = false, isVirtual = false;
    // The order of letters counts: "r+" is refused because read is already set, while "w+" opens
    // for writing. Append is refused, and letters such as b are ignored.
    for (const char* m = mode; *m; ++m)
    {
        switch (*m)
        {
        case 'r': read = true; break;
        case 'w': write = true; break;
        case 'V': isVirtual = true; break;
        case 'a': return 0;
        case '+':
            if (read)
                return 0;
            break;
        default: break;
        }
    }
    if (read == write)
        return 0;
    if (read)
    {
        FileReaderPtr file = m_fileSystem->OpenRead(String(path));
        if (!file || !file->IsOpen())
            return 0;
        auto reader = std::make_unique<SReader>();
        reader->file = file;
        // With V the data stays in the file, and Read goes to it on each call.
        if (!isVirtual)
        {
            const uint32_t size = file->GetSize();
            reader->data.resize(size);
            if (size > 0 && file->Read(reader->data.data(), size) != size)
                return 0;
            reader->preloaded = true;
        }
        m_readers.push_back(std::move(reader));
        return int32_t(m_readers.size() - 1) | kReaderBit;
    }
    // Scripts (mods among them) write only below the game's own folders; an
    // in-memory file is no disk file and keeps any name.
    if (!isVirtual && !CFileSystem::IsConfinedPath(path))
        return 0;
    if (isVirtual)
    {
        // The in-memory file has to exist before OpenWrite below opens it by the same path.
        if (!m_fileSystem->CreateVirtualFile(String(path), nullptr, kVirtualFileReserve))
            return 0;
    }
    FileWriterPtr file = m_fileSystem->OpenWrite(String(path));
    if (!file || !file->IsOpen())
        return 0;
    m_writers.push_back(file);
    return int32_t(m_writers.size() - 1) | kWriterBit;
}

CScriptStreamTable::SReader* CScriptStreamTable::FindReader(int32_t handle)
{
    if (!(handle & kReaderBit))
        return nullptr;
    const size_t index = size_t(handle & ~kReaderBit);
    return index < m_readers.size() ? m_readers[index].get() : nullptr;
}

// The pointer leads into the table's own storage, so it must not be kept across Open or Close.
FileWriterPtr* CScriptStreamTable::FindWriter(int32_t handle)
{
    if (!(handle & kWriterBit) || (handle & kReaderBit))
        return nullptr;
    const size_t index = size_t(handle & ~kWriterBit);
    return index < m_writers.size() && m_writers[index] ? &m_writers[index] : nullptr;
}

int64_t CScriptStreamTable::Read(void* buffer, int64_t size, int64_t count, int32_t handle)
{
    SReader* reader = FindReader(handle);
    const int64_t bytes = size * count;
    if (!reader || size <= 0 || count <= 0 || bytes > 0x7fffffff)
        return 0;
    if (!reader->preloaded)
        return reader->file->Read(buffer, uint32_t(bytes));
    // The result is in bytes, not items, and is cut at the end: with 10 bytes loaded and position
    // 8, a request for 4 copies 2 and moves to 10, and the next read gives 0.
    const int64_t left = int64_t(reader->data.size()) - reader->position;
    const int64_t n = std::max<int64_t>(0, std::min(bytes, left));
    if (n > 0)
        std::memcpy(buffer, reader->data.data() + reader->position, size_t(n));
    reader->position += n;
    return n;
}

int64_t CScriptStreamTable::Write(const void* buffer, int64_t size, int64_t count, int32_t handle)
{
    FileWriterPtr* writer = FindWriter(handle);
    const int64_t bytes = size * count;
    if (!writer || size <= 0 || count <= 0 || bytes > 0x7fffffff)
        return 0;
    return (*writer)->Write(buffer, uint32_t(bytes));
}

namespace
{
bool SeekFile(IFile* file, int64_t offset, int32_t origin)
{
    // The file calls take 32-bit offsets, so a larger one fails instead of being cut off.
    if (offset < INT32_MIN || offset > INT32_MAX)
        return false;
    switch (origin)
    {
    case 0: return file->Seek(int32_t(offset));
    case 1: return file->SeekRelative(int32_t(offset));
    case 2: return file->SeekEnd() && (offset == 0 || file->SeekRelative(int32_t(offset)));
    default: return false;
    }
}
}

int32_t CScriptStreamTable::Seek(int32_t handle, int64_t offset, int32_t origin)
{
    if (SReader* reader = FindReader(handle))
    {
        if (!reader->preloaded)
            return SeekFile(reader->file->GetFile(), offset, origin) ? 0 : -1;
        const int64_t size = int64_t(reader->data.size());
        int64_t position;
        switch (origin)
        {
        case 0: position = offset; break;
        case 1: position = reader->position + offset; break;
        case 2: position = size + offset; break;
        default: return -1;
        }
        // A seek past either end succeeds and stops at the edge: at position 8 of 10, moving by 5
        // gives 10.
        reader->position = std::clamp<int64_t>(position, 0, size);
        return 0;
    }
    if (FileWriterPtr* writer = FindWriter(handle))
        return SeekFile((*writer)->GetFile(), offset, origin) ? 0 : -1;
    return -1;
}

int64_t CScriptStreamTable::Tell(int32_t handle)
{
    if (SReader* reader = FindReader(handle))
        return reader->preloaded ? reader->position : reader->file->GetFile()->Tell();
    if (FileWriterPtr* writer = FindWriter(handle))
        return (*writer)->GetFile()->Tell();
    return -1;
}

int32_t CScriptStreamTable::Flush(int32_t handle)
{
    if (FileWriterPtr* writer = FindWriter(handle))
        return (*writer)->GetFile()->Flush() ? 0 : 1;
    // A reader has nothing to flush and counts as success; 1 means an unknown handle or a failed
    // flush.
    return FindReader(handle) ? 0 : 1;
}

int32_t CScriptStreamTable::Close(int32_t handle)
{
    if (SReader* reader = FindReader(handle))
    {
        // The result is kept first, since the next line destroys the reader. A preloaded reader's
        // file also stays open until here.
        const bool closed = reader->file->GetFile()->Close();
        m_readers[size_t(handle & ~kReaderBit)].reset();
        TrimTail(m_readers, [](const std::unique_ptr<SReader>& r) { return !r; });
        return closed ? 0 : -1;
    }
    if (FileWriterPtr* writer = FindWriter(handle))
    {
        const bool closed = (*writer)->GetFile()->Close();
        *writer = FileWriterPtr();
        TrimTail(m_writers, [](const FileWriterPtr& w) { return !w; });
        return closed ? 0 : -1;
    }
    return -1;
}

bool CScriptStreamTable::IsEnd(int32_t handle)
{
    // Loaded data is at its end as soon as the last byte is read, not after one more read as with
    // C's feof. An empty file is at its end at once.
    if (SReader* reader = FindReader(handle))
        return reader->preloaded ? reader->position >= int64_t(reader->data.size()) : reader->file->GetFile()->IsEOF();
    if (FileWriterPtr* writer = FindWriter(handle))
        return (*writer)->GetFile()->IsEOF();
    return true;
}

uint32_t CScriptStreamTable::GetOpenReaderCount() const
{
    // Slots closed in the middle stay as empty entries, so the size of the list could count too
    // many.
    return uint32_t(std::count_if(m_readers.begin(), m_readers.end(), [](const auto& r) { return r != nullptr; }));
}

uint32_t CScriptStreamTable::GetOpenWriterCount() const
{
    return uint32_t(std::count_if(m_writers.begin(), m_writers.end(), [](const auto& w) { return bool(w); }));
}
