#pragma once

// The file layer under the VM's io library: script file streams opened
// through the engine file system (in-memory files first, then loose files,
// then archives) and known to the VM by integer handles. A reader's handle is
// its index in the reader table with bit 0x20000 set, a writer's its index in
// the writer table with bit 0x10000 set; 0 means a failed open. Closing an
// entry in the middle leaves an empty slot, so open handles never change.
//
// Mode letters: 'r' read, 'w' write, 'V' in-memory ("virtual"): a read
// without preloading, or a write into a freshly registered in-memory file of
// 4096 bytes. 'a', '+' after 'r', both 'r' and 'w', or neither are refused.
// 'b', 't' and other letters are ignored. A write that is not in-memory is
// confined to the game's folders: an absolute path ("/", "\", a drive) or a
// ".." component is refused. Reads take any path.
//
// The table belongs to the VM host; the VM reaches it through the file hooks
// (GetFileHooks), which use the table made current by the host. Used by the
// thread that runs scripts only.

#include <cstdint>
#include <memory>
#include <vector>

#include "filesystem/FileReaderContainer.h"
#include "filesystem/FileWriterContainer.h"
#include "sqstdio.h"

class CFileSystem;

class CScriptStreamTable
{
public:
    static constexpr int32_t kReaderBit = 0x20000;
    static constexpr int32_t kWriterBit = 0x10000;
    static constexpr uint32_t kVirtualFileReserve = 4096;

    explicit CScriptStreamTable(CFileSystem* fileSystem) : m_fileSystem(fileSystem) {}
    ~CScriptStreamTable();
    CScriptStreamTable(const CScriptStreamTable&) = delete;
    CScriptStreamTable& operator=(const CScriptStreamTable&) = delete;

    // The handle, or 0 when the mode is refused or the file does not open.
    int32_t Open(const char* path, const char* mode);
    int64_t Read(void* buffer, int64_t size, int64_t count, int32_t handle);
    int64_t Write(const void* buffer, int64_t size, int64_t count, int32_t handle);
    // origin 0 from the start, 1 from the position, 2 from the end; 0 on
    // success. A preloaded reader keeps its position within 0 and its size.
    int32_t Seek(int32_t handle, int64_t offset, int32_t origin);
    int64_t Tell(int32_t handle);
    int32_t Flush(int32_t handle);
    int32_t Close(int32_t handle);
    bool IsEnd(int32_t handle);

    uint32_t GetOpenReaderCount() const;
    uint32_t GetOpenWriterCount() const;

    // The table behind the VM's file hooks (set by the host while its VM is
    // open; null otherwise: every open then fails).
    static void SetCurrent(CScriptStreamTable* table);
    static CScriptStreamTable* GetCurrent();
    // The hooks the host gives the VM (sqstd_setfilehooks).
    static const SQStdFileHooks* GetFileHooks();

private:
    struct SReader
    {
        FileReaderPtr file;
        std::vector<uint8_t> data;
        bool preloaded = false;
        int64_t position = 0;
    };
    SReader* FindReader(int32_t handle);
    FileWriterPtr* FindWriter(int32_t handle);

    CFileSystem* m_fileSystem;
    std::vector<std::unique_ptr<SReader>> m_readers;
    std::vector<FileWriterPtr> m_writers;
};
