/*
 * Implements file access on a byte vector shared between views, while each view keeps its own
 * position. Sizes are taken from the vector at every call, so growth through one view shows in the
 * others. Opening, closing and flushing have nothing to do and report success.
 */
#include "filesystem/FileVirtual.h"

#include <algorithm>
#include <cstring>

bool CFileVirtual::OpenWrite(String, bool)
{
    return true;
}

bool CFileVirtual::OpenRead(String)
{
    return true;
}

uint32_t CFileVirtual::Read(void* buffer, uint32_t count)
{
    uint32_t size = GetSize();
    // This also keeps the subtraction below from wrapping. With size 10, position 8 and count 5, n
    // is 2.
    if (m_position >= size)
        return 0;
    uint32_t n = std::min(count, size - m_position);
    if (n == 0)
        return 0;
    std::memcpy(buffer, m_bytes->data() + m_position, n);
    m_position += n;
    return n;
}

uint32_t CFileVirtual::Write(const void* buffer, uint32_t count)
{
    if (count == 0)
        return 0;
    // Position 8 and count 5 give the end 13: a 10-byte file has two bytes overwritten and three
    // added.
    size_t end = size_t(m_position) + count;
    if (end > m_bytes->size())
    {
        if (end > m_bytes->capacity())
            m_bytes->reserve(end);
        m_bytes->resize(end);
    }
    // data() is taken after the resize, which may have moved the bytes.
    std::memcpy(m_bytes->data() + m_position, buffer, count);
    m_position = uint32_t(end);
    return count;
}

bool CFileVirtual::Close()
{
    return true;
}

bool CFileVirtual::Flush()
{
    return true;
}

uint32_t CFileVirtual::GetSize()
{
    return uint32_t(m_bytes->size());
}

uint64_t CFileVirtual::GetCreationTime()
{
    return 0;
}

uint64_t CFileVirtual::GetAccessTime()
{
    return 0;
}

uint64_t CFileVirtual::GetWriteTime()
{
    return 0;
}

bool CFileVirtual::SeekClamped(int64_t position)
{
    // Clamping in 64 bits lets a negative target be seen as such and become 0.
    m_position = uint32_t(std::clamp<int64_t>(position, 0, GetSize()));
    return true;
}

bool CFileVirtual::SeekEnd()
{
    return SeekClamped(GetSize());
}

bool CFileVirtual::Seek(int32_t offset)
{
    return SeekClamped(offset);
}

bool CFileVirtual::SeekRelative(int32_t offset)
{
    // Widened before adding: position 3 and offset -5 give -2, where unsigned 32-bit arithmetic
    // would wrap to a huge position.
    return SeekClamped(int64_t(m_position) + offset);
}

int64_t CFileVirtual::Tell()
{
    return m_position;
}

bool CFileVirtual::IsOpen()
{
    return !m_bytes->empty();
}

bool CFileVirtual::IsEOF()
{
    // True as soon as the last byte is read, without a failed read first, and at once for an empty
    // file.
    return m_position == GetSize();
}
