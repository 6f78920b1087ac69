/*
 * Adapts engine file readers and writers to the calls a serialiser makes on a stream. The reader
 * keeps no position of its own except the saved one, while the writer counts its position itself
 * and Tell reports that count.
 */
#include "physics/asset/PhysicsStream.h"

#include <algorithm>
#include <cstdint>

bool CPhysicsStreamReader::IsOk() const
{
    return m_reader && m_reader->IsOpen();
}

uint32_t CPhysicsStreamReader::Read(void* buffer, uint32_t count)
{
    return m_reader ? m_reader->Read(buffer, count) : 0;
}

uint32_t CPhysicsStreamReader::Skip(uint32_t count)
{
    // Without a reader the skip still reports count, whereas Read and Peek report 0.
    if (!m_reader)
        return count;
    if (m_reader->IsPreloaded())
        m_reader->Seek(uint32_t(std::min<int64_t>(m_reader->GetPosition() + count, UINT32_MAX)));
    else
        m_reader->GetFile()->SeekRelative(int32_t(std::min<uint32_t>(count, INT32_MAX)));
    return count;
}

uint32_t CPhysicsStreamReader::Peek(void* buffer, uint32_t count)
{
    if (!m_reader)
        return 0;
    const int64_t position = m_reader->GetPosition();
    const uint32_t delivered = m_reader->Read(buffer, count);
    // A negative position cannot be sought to, so the reader then stays where the read left it.
    if (position >= 0)
        m_reader->Seek(uint32_t(position));
    return delivered;
}

void CPhysicsStreamReader::SavePosition()
{
    // -1 marks nothing saved, which makes ReturnToSavedPosition do nothing.
    m_savedPosition = m_reader ? m_reader->GetPosition() : -1;
}

void CPhysicsStreamReader::ReturnToSavedPosition()
{
    if (m_reader && m_savedPosition >= 0)
        m_reader->Seek(uint32_t(m_savedPosition));
}

std::vector<uint8_t> CPhysicsStreamReader::ReadRest()
{
    std::vector<uint8_t> bytes;
    if (!IsOk())
        return bytes;
    const int64_t position = m_reader->GetPosition();
    const uint32_t size = m_reader->GetSize();
    if (position >= 0 && size != IFile::kUnknownSize && int64_t(size) >= position)
    {
        bytes.resize(size_t(size - position));
        // Trims to what was delivered: 100 bytes expected and 60 read leave 60.
        bytes.resize(Read(bytes.data(), uint32_t(bytes.size())));
        return bytes;
    }
    // With no usable size, blocks are read until one delivers 0 bytes.
    uint8_t block[65536];
    while (uint32_t n = Read(block, sizeof(block)))
        bytes.insert(bytes.end(), block, block + n);
    return bytes;
}

CPhysicsStreamWriter::CPhysicsStreamWriter(const FileWriterPtr& writer) : m_writer(writer)
{
    if (m_writer && m_writer->IsOpen())
        m_position = int32_t(std::max<int64_t>(0, m_writer->GetFile()->Tell()));
}

uint32_t CPhysicsStreamWriter::Write(const void* buffer, uint32_t count)
{
    if (m_writer)
        m_writer->Write(buffer, count);
    m_position += int32_t(count);
    return count;
}

bool CPhysicsStreamWriter::Seek(int32_t offset, EWhence whence)
{
    if (whence == EWhence::End || !m_writer)
        return false;
    if (whence == EWhence::Set)
    {
        m_writer->GetFile()->Seek(offset);
        m_position = offset;
    }
    else
    {
        m_writer->GetFile()->SeekRelative(offset);
        m_position += offset;
    }
    return true;
}
