/*
 * Serves reads from one owned file, either straight from it or from a copy in memory once Preload
 * has succeeded. m_preloaded picks the source for reading, sizing and seeking, and m_position
 * counts only within the copy. The typed and string reads are built on Read, so they work alike in
 * both modes.
 */
#include "filesystem/FileReaderContainer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "filesystem/TextView.h"

CFileReaderContainer::CFileReaderContainer(IFile* file) : m_file(file)
{
}

CFileReaderContainer::~CFileReaderContainer()
{
    m_file->Close();
    delete m_file;
}

const char* CFileReaderContainer::GetClassName() const
{
    return "CFileReaderContainer";
}

uint32_t CFileReaderContainer::Read(void* buffer, uint32_t count)
{
    if (!m_preloaded)
        return m_file->Read(buffer, count);
    int64_t n = count;
    // With 10 bytes preloaded and the position at 8, a request for 4 copies 2 and the next one
    // returns 0.
    int64_t left = int64_t(m_data.size()) - m_position;
    if (n > left)
        n = left;
    if (n <= 0)
        return 0;
    std::memcpy(buffer, m_data.data() + m_position, size_t(n));
    m_position += int32_t(n);
    return uint32_t(n);
}

uint32_t CFileReaderContainer::ReadValue(void* value, uint32_t width)
{
    std::memset(value, 0, width);
    uint32_t n = Read(value, width);
    // Little-endian host: the bytes that came are the low-order ones.
    return n;
}

uint32_t CFileReaderContainer::ReadString(String& out)
{
    uint32_t count = 0;
    if (ReadInt32(count) != 4)
        return 0;
    if (count > kMaxStringLength)
        return 0;
    std::string text(count, '\0');
    if (count > 0 && Read(text.data(), count) != count)
        return 0;
    text.resize(strnlen(text.c_str(), count));
    out = MakeString(text);
    return count;
}

void CFileReaderContainer::ReadStringList(TDynArray<String>& out)
{
    uint8_t count = 0;
    if (ReadInt8(count) != 1)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t length = 0;
        ReadInt8(length);
        // A u8 length is at most 255, so the buffer holds the longest record.
        char text[256] = {};
        uint32_t got = Read(text, length);
        out.PushBack(MakeString(std::string_view(text, strnlen(text, got))));
    }
}

bool CFileReaderContainer::Preload()
{
    uint32_t size = GetSize();
    if (size == 0 || size == IFile::kUnknownSize || size > kMaxPreloadSize)
        return false;
    std::vector<uint8_t> data(size);
    // Reads from the file's current position, so Preload belongs before any other read; after one,
    // fewer than size bytes are left and it refuses.
    if (Read(data.data(), size) != size)
        return false;
    m_data = std::move(data);
    m_position = 0;
    m_preloaded = true;
    return true;
}

uint32_t CFileReaderContainer::GetSize()
{
    return m_preloaded ? uint32_t(m_data.size()) : m_file->GetSize();
}

bool CFileReaderContainer::Seek(uint32_t position)
{
    if (m_preloaded)
    {
        m_position = int32_t(std::min<size_t>(position, m_data.size()));
        return true;
    }
    // The file's seek takes a signed offset, in which a larger position would turn negative.
    if (position > uint32_t(INT32_MAX))
        return false;
    return m_file->Seek(int32_t(position));
}

void CFileReaderContainer::Close()
{
    m_data.clear();
    m_data.shrink_to_fit();
    m_preloaded = false;
    m_position = 0;
    m_file->Close();
}
