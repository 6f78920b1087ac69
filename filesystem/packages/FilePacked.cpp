#include "filesystem/packages/FilePacked.h"

#include <cstring>

#include "core/MessageSink.h"
#include "filesystem/Path.h"
#include "filesystem/packages/AsyncReader.h"
#include "filesystem/packages/InflateStream.h"
#include "filesystem/packages/PackedArchive.h"

CFilePacked::CFilePacked(CPackedArchive* archive) : m_archive(archive)
{
}

CFilePacked::~CFilePacked()
{
    Close();
}

bool CFilePacked::IsPackedEntry() const
{
    return m_entry >= 0 && m_archive->GetEntry(uint32_t(m_entry)).packedSize != 0;
}

bool CFilePacked::OpenIndex(int32_t index, const String& path)
{
    Close();
    if (m_archive == nullptr || index < 0 || uint32_t(index) >= m_archive->GetEntryCount())
        return false;
    m_entry = index;
    m_path = path;
    if (!IsPackedEntry())
        return true;
    if (m_archive->GetEntry(uint32_t(index)).packedSize > kPackedBlock)
        m_slot = m_archive->StartAsyncRead(uint32_t(index));
    // Otherwise the first read inflates it: the file system opens files
    // under its lock, which an inflate here would hold up for every thread.
    return true;
}

void CFilePacked::ReportDamage() const
{
    // Under the entry's own path, once in a run: the reader of its content,
    // which gets no bytes, adds no second line of its own for the same file.
    ReportRefusedFile("Archive entry", m_archive->GetEntry(uint32_t(m_entry)).name.GetText(),
                      "it does not inflate in the archive \"%s\"", ShownFilePath(m_archive->GetName().GetText()).c_str());
}

bool CFilePacked::OpenWrite(String path, bool keepExisting)
{
    return false;
}

bool CFilePacked::OpenRead(String path)
{
    Close();
    if (m_archive == nullptr)
        return false;
    return OpenIndex(m_archive->FindEntry(CPath(path)), path);
}

uint32_t CFilePacked::Read(void* buffer, uint32_t count)
{
    if (m_entry < 0)
        return 0;
    uint32_t got = 0;
    if (!IsPackedEntry())
        got = m_archive->ReadEntry(uint32_t(m_entry), buffer, count, m_position);
    else if (m_slot >= 0)
    {
        Packages::CAsyncReader* reader = m_archive->GetReader();
        got = reader->Read(m_slot, buffer, count, m_position);
        if (got == 0 && count != 0 && m_position < GetSize() && reader->IsFailed(m_slot))
            ReportDamage();
    }
    else
    {
        const uint32_t size = GetSize();
        // Nothing is left to give at or past the end: the entry may have been
        // inflated straight into an earlier caller's buffer and kept nowhere.
        if (m_position >= size)
            return 0;
        // A first read of the whole entry, as whole-file reads make, is
        // inflated straight into the caller's buffer.
        if (!m_whole && m_position == 0 && count >= size && size != 0)
        {
            got = m_archive->InflateEntry(uint32_t(m_entry), static_cast<uint8_t*>(buffer)) ? size : 0;
            if (got == 0)
                ReportDamage();
            m_position += got;
            return got;
        }
        if (!m_whole)
        {
            m_whole.reset(new uint8_t[size != 0 ? size : 1]);
            m_wholeSound = m_archive->InflateEntry(uint32_t(m_entry), m_whole.get());
            if (!m_wholeSound)
                ReportDamage();
        }
        if (m_wholeSound && m_position < size)
        {
            got = count < size - m_position ? count : size - m_position;
            std::memcpy(buffer, m_whole.get() + m_position, got);
        }
    }
    m_position += got;
    return got;
}

uint32_t CFilePacked::Write(const void* buffer, uint32_t count)
{
    return 0;
}

bool CFilePacked::Close()
{
    if (m_entry < 0)
        return true;
    if (m_slot >= 0)
        m_archive->GetReader()->Release(m_slot);
    m_archive->CloseEntry(uint32_t(m_entry));
    m_slot = -1;
    m_whole.reset();
    m_wholeSound = false;
    m_entry = -1;
    m_position = 0;
    m_path = String();
    return true;
}

bool CFilePacked::Flush()
{
    return false;
}

uint32_t CFilePacked::GetSize()
{
    return m_entry >= 0 ? m_archive->GetEntrySize(uint32_t(m_entry)) : kUnknownSize;
}

uint64_t CFilePacked::GetCreationTime()
{
    return 0;
}

uint64_t CFilePacked::GetAccessTime()
{
    return 0;
}

uint64_t CFilePacked::GetWriteTime()
{
    return m_entry >= 0 ? m_archive->GetEntryWriteTime(uint32_t(m_entry)) : 0;
}

bool CFilePacked::SeekEnd()
{
    m_position = GetSize();
    return true;
}

bool CFilePacked::Seek(int32_t offset)
{
    m_position = uint32_t(offset);
    return true;
}

bool CFilePacked::SeekRelative(int32_t offset)
{
    m_position += uint32_t(offset);
    return true;
}

int64_t CFilePacked::Tell()
{
    return int64_t(m_position);
}

bool CFilePacked::IsOpen()
{
    return m_entry >= 0;
}

bool CFilePacked::IsEOF()
{
    return m_entry >= 0 && m_position == GetSize();
}

bool CFilePacked::IsPacked() const
{
    return true;
}
