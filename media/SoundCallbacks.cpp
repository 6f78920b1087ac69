/*
 * Routes the audio layer's memory and file requests to the engine allocator and file system. Each
 * memory block has its size stored ahead of the pointer the layer receives; realloc and free step
 * back to that header, read the size and adjust two shared atomic counters, which
 * GetSoundMemoryCounts reports. A file handle is a heap object that open creates, read and seek
 * use, and close destroys.
 */
#include "media/SoundCallbacks.h"

#include "core/Memory.h"
#include "core/String.h"
#include "filesystem/FileSystem.h"

#include <atomic>
#include <cstring>
#include <new>

namespace
{
    // Each block carries its size ahead of it, so that the counts stay right
    // through reallocations and frees (the free callback is not told sizes).
    constexpr size_t kHeader = 16;

    std::atomic<int64_t> g_blocks{0};
    std::atomic<int64_t> g_bytes{0};

    void* Publish(void* raw, uint32_t size)
    {
        std::memcpy(raw, &size, sizeof(size));
        return static_cast<uint8_t*>(raw) + kHeader;
    }

    uint8_t* RawOf(void* block) { return static_cast<uint8_t*>(block) - kHeader; }

    uint32_t SizeOf(void* block)
    {
        uint32_t size = 0;
        std::memcpy(&size, RawOf(block), sizeof(size));
        return size;
    }

    // The file handle the layer holds: the reader and the name asked for.
    struct SSoundFile
    {
        FileReaderPtr reader;
        String name;
    };
}

void* SoundMemoryAlloc(uint32_t size, audio::MEMORY_TYPE, const char*)
{
    // A request for 100 bytes takes 116 from the allocator, while g_bytes grows by 100: the header
    // is not counted.
    void* raw = MemAllocTagged(size + kHeader, MEMTAG_FMOD);
    g_blocks.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(size, std::memory_order_relaxed);
    return Publish(raw, size);
}

void* SoundMemoryRealloc(void* block, uint32_t size, audio::MEMORY_TYPE type, const char* source)
{
    if (!block)
        return SoundMemoryAlloc(size, type, source);
    // The old size has to be read before the reallocation, which may move or release the block
    // that holds it.
    uint32_t old = SizeOf(block);
    void* raw = MemReallocTagged(RawOf(block), size + kHeader, MEMTAG_FMOD);
    // The signed difference lets a shrink lower the total: 100 to 40 bytes adds -60. The block
    // count stays as it is.
    g_bytes.fetch_add(int64_t(size) - int64_t(old), std::memory_order_relaxed);
    return Publish(raw, size);
}

void SoundMemoryFree(void* block, audio::MEMORY_TYPE, const char*)
{
    if (!block)
        return;
    g_blocks.fetch_sub(1, std::memory_order_relaxed);
    // The size lies inside the block itself, so it must be read before MemFree.
    g_bytes.fetch_sub(SizeOf(block), std::memory_order_relaxed);
    MemFree(RawOf(block));
}

SSoundMemoryCounts GetSoundMemoryCounts()
{
    // The two loads are separate, so an allocation on another thread may show in one count and not
    // yet in the other.
    return {g_blocks.load(std::memory_order_relaxed), g_bytes.load(std::memory_order_relaxed)};
}

audio::RESULT SoundFileOpen(const char* name, int, uint32_t* filesize, void** handle, void**)
{
    CFileSystem* fileSystem = GetFileSystem();
    if (!name || !fileSystem)
        return audio::ERR_FILE_NOTFOUND;
    if (!filesize || !handle)
        return audio::ERR_INVALID_PARAM;
    FileReaderPtr reader = fileSystem->OpenRead(String(name), false);
    if (!reader || !reader->IsOpen())
        return audio::ERR_FILE_NOTFOUND;
    uint32_t size = reader->GetSize();
    // The layer must be told a size on opening, so a file that cannot give one is refused.
    if (size == IFile::kUnknownSize)
        return audio::ERR_FILE_NOTFOUND;
    *filesize = size;
    *handle = new SSoundFile{reader, String(name)};
    return audio::OK;
}

audio::RESULT SoundFileClose(void* handle, void*)
{
    if (!handle)
        return audio::ERR_INVALID_PARAM;
    SSoundFile* file = static_cast<SSoundFile*>(handle);
    file->reader->Close();
    delete file;
    return audio::OK;
}

audio::RESULT SoundFileRead(void* handle, void* buffer, uint32_t sizebytes, uint32_t* bytesread, void*)
{
    if (!handle)
        return audio::ERR_INVALID_PARAM;
    if (!bytesread)
        return audio::OK;
    SSoundFile* file = static_cast<SSoundFile*>(handle);
    *bytesread = file->reader->Read(buffer, sizebytes);
    // A short read still delivers its bytes: with 1000 left, a request for 4096 sets bytesread to
    // 1000 and answers end of file.
    return *bytesread < sizebytes ? audio::ERR_FILE_EOF : audio::OK;
}

audio::RESULT SoundFileSeek(void* handle, uint32_t position, void*)
{
    if (!handle)
        return audio::ERR_INVALID_PARAM;
    SSoundFile* file = static_cast<SSoundFile*>(handle);
    return file->reader->Seek(position) ? audio::OK : audio::ERR_FILE_EOF;
}
