/*
 * Turns a path into an entry index and an index into bytes. OpenEntry looks the path up and wraps
 * the index in a file object, which gets its content through ReadEntry, InflateEntry or a slot
 * from StartAsyncRead. The two synchronous routes share one file handle and its tracked position,
 * so they hold the archive's lock from the seek through the read.
 */
#include "filesystem/packages/PackedArchive.h"

#include <cstring>

#include "core/MurmurHash2.h"
#include "filesystem/packages/AsyncReader.h"
#include "filesystem/packages/FilePacked.h"
#include "filesystem/packages/InflateStream.h"

CPackedArchive::CPackedArchive(QNSys::Handle file, Packages::CAsyncReader* reader) : m_file(file), m_reader(reader)
{
}

CPackedArchive::~CPackedArchive()
{
    QNSys::FileClose(m_file);
}

uint32_t CPackedArchive::HashPath(const CPath& path)
{
    const String text = path.ToString();
    return MurmurHash2(text.c_str(), text.Length(), 0);
}

int32_t CPackedArchive::FindEntry(const CPath& path) const
{
    const uint32_t hash = HashPath(path);
    // The hash test spares most path comparisons; of two entries with the same path, the lower
    // index wins.
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        if (m_entries[i].hash == hash && m_entries[i].path == path)
            return int32_t(i);
    }
    return -1;
}

IFile* CPackedArchive::OpenEntry(const CPath& path)
{
    const int32_t index = FindEntry(path);
    if (index < 0)
        return nullptr;
    CFilePacked* file = new CFilePacked(this);
    file->OpenIndex(index, path.ToString());
    m_opened.fetch_add(1, std::memory_order_relaxed);
    return file;
}

bool CPackedArchive::SeekEntry(uint32_t index, uint32_t position)
{
    const uint64_t target = uint64_t(m_dataStart) + m_entries[index].offset + position;
    if (target == m_position)
        return true;
    ++m_seekCount;
    if (QNSys::FileSeek(m_file, int64_t(target), 0) != int64_t(target))
    {
        // After a failed seek the real position is unknown; this value matches no blob, so the
        // next call seeks again.
        m_position = uint64_t(-1);
        return false;
    }
    m_position = target;
    return true;
}

uint32_t CPackedArchive::ReadRaw(void* destination, uint32_t count)
{
    const uint32_t got = QNSys::FileRead(m_file, destination, count);
    // Advances by what was delivered, not by count, so a short read keeps the tracked position
    // true.
    m_position += got;
    return got;
}

uint32_t CPackedArchive::ReadEntry(uint32_t index, void* destination, uint32_t count, uint32_t position)
{
    const SPackedEntry& entry = m_entries[index];
    if (position >= entry.size)
        return 0;
    // Subtracting cannot wrap, as position is below size here: size 100, position 90 and count 50
    // leave 10.
    if (count > entry.size - position)
        count = entry.size - position;
    if (count == 0)
        return 0;
    if (entry.packedSize == 0)
    {
        CMutexLock lock(m_lock);
        if (!SeekEntry(index, position))
            return 0;
        return ReadRaw(destination, count);
    }
    std::unique_ptr<uint8_t[]> whole(new uint8_t[entry.size]);
    if (!InflateEntry(index, whole.get()))
        return 0;
    std::memcpy(destination, whole.get() + position, count);
    return count;
}

bool CPackedArchive::InflateEntry(uint32_t index, uint8_t* destination)
{
    const SPackedEntry& entry = m_entries[index];
    const uint32_t blobLength = entry.packedSize != 0 ? entry.packedSize : entry.size;
    std::unique_ptr<uint8_t[]> packed;
    // A stored entry is read straight into the caller's buffer, a packed one into a temporary
    // buffer first.
    uint8_t* target = destination;
    if (entry.packedSize != 0)
    {
        packed.reset(new uint8_t[entry.packedSize]);
        target = packed.get();
    }
    {
        // Held for the file access only; inflating works on private memory, so other threads can
        // read the archive meanwhile.
        CMutexLock lock(m_lock);
        if (blobLength != 0 && (!SeekEntry(index, 0) || ReadRaw(target, blobLength) != blobLength))
            return false;
    }
    if (entry.packedSize == 0)
        return true;
    return InflateBuffer(entry.size, packed.get(), entry.packedSize, destination);
}

int32_t CPackedArchive::StartAsyncRead(uint32_t index)
{
    if (m_reader == nullptr)
        return -1;
    const int32_t slot = m_reader->StartRequest(*this, index);
    if (slot >= 0)
        m_readerRequests.fetch_add(1, std::memory_order_relaxed);
    return slot;
}
