/*
 * Appends to one buffer, with m_used as the write position: a local header, the deflated data
 * behind it, and at the end the directory built from m_entries. An entry's CRC and sizes are known
 * only when it closes, so its header is written with zeros there and patched in place. Errors set
 * m_failed, which is never reset, so later steps refuse to work and Close reports the failure. One
 * deflate stream serves all the entries.
 */
#include "save/ZipWriter.h"

#include "save/ZipFormat.h"

#include <algorithm>
#include <climits>
#include <cstring>

// A null buffer gets capacity 0, so the first reservation fails before the pointer is used.
CZipWriter::CZipWriter(uint8_t* buffer, size_t capacity)
    : m_buffer(buffer),
      // Offsets and sizes are 32-bit fields: no container may pass 4 GiB.
      m_capacity(buffer != nullptr ? std::min<size_t>(capacity, UINT32_MAX) : 0)
{
    SetEntryTime(std::time(nullptr));
}

CZipWriter::~CZipWriter()
{
    // The stream holds memory only once deflateInit2 has succeeded, which m_streamReady records.
    if (m_streamReady)
        deflateEnd(&m_stream);
}

uint8_t* CZipWriter::Reserve(size_t n)
{
    // m_used never exceeds m_capacity, so the subtraction cannot wrap, whereas m_used + n could.
    if (m_failed || n > m_capacity - m_used)
    {
        m_failed = true;
        return nullptr;
    }
    uint8_t* at = m_buffer + m_used;
    m_used += n;
    return at;
}

bool CZipWriter::OpenNewFileInZip(const std::string& name)
{
    if (m_entryOpen && !CloseFileInZip())
        return false;
    // The directory's count is a 16-bit field.
    if (m_closed || name.empty() || name.size() > UINT16_MAX || m_entries.size() >= UINT16_MAX)
        m_failed = true;
    // A refused name or a call after Close also sets m_failed, so it spoils the whole container
    // and not just this entry.
    if (m_failed)
        return false;
    m_current = SEntry();
    m_current.name = name;
    m_current.offset = uint32_t(m_used);
    m_current.crc = uint32_t(crc32(0, nullptr, 0));
    // The time is copied here, so SetEntryTime during an open entry affects only later ones.
    m_current.date = m_entryDate;
    m_current.time = m_entryTime;
    m_currentSize = 0;
    // The header's CRC and sizes are filled in when the entry closes.
    uint8_t* header = Reserve(Zip::kLocalHeaderSize + name.size());
    if (header == nullptr)
        return false;
    std::memset(header, 0, Zip::kLocalHeaderSize);
    Zip::Write32(header, Zip::kLocalHeaderSignature);
    Zip::Write16(header + 4, Zip::kVersion);
    Zip::Write16(header + 8, Zip::kMethodDeflated);
    Zip::Write16(header + 10, m_current.time);
    Zip::Write16(header + 12, m_current.date);
    Zip::Write16(header + 26, uint16_t(name.size()));
    std::memcpy(header + Zip::kLocalHeaderSize, name.data(), name.size());

    if (!m_streamReady)
    {
        // Raw deflate (no zlib header), as ZIP stores it.
        if (deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        {
            m_failed = true;
            return false;
        }
        m_streamReady = true;
    }
    else if (deflateReset(&m_stream) != Z_OK)
    {
        m_failed = true;
        return false;
    }
    m_entryOpen = true;
    return true;
}

// Runs zlib straight into the free part of the buffer until the input is used up (Z_NO_FLUSH) or
// the stream has ended (Z_FINISH). Bytes zlib still holds back after Z_NO_FLUSH come out in a
// later call.
bool CZipWriter::Deflate(int flush)
{
    for (;;)
    {
        const size_t room = m_capacity - m_used;
        m_stream.next_out = m_buffer + m_used;
        m_stream.avail_out = uInt(std::min<size_t>(room, UINT_MAX));
        const uInt before = m_stream.avail_out;
        const int status = deflate(&m_stream, flush);
        m_used += before - m_stream.avail_out;
        if (status == Z_STREAM_END)
            return true;
        // Z_BUF_ERROR only means no progress was possible, so the tests below decide whether that
        // is the end of the input or a full buffer.
        if (status != Z_OK && status != Z_BUF_ERROR)
            break;
        if (flush == Z_NO_FLUSH && m_stream.avail_in == 0)
            return true;
        // More output is waiting and the buffer is full.
        if (m_stream.avail_out == 0)
            break;
    }
    m_failed = true;
    return false;
}

bool CZipWriter::WriteInFileInZip(const void* bytes, size_t n)
{
    if (!m_entryOpen || m_failed)
        return false;
    const uint8_t* at = static_cast<const uint8_t*>(bytes);
    while (n > 0)
    {
        const uInt piece = uInt(std::min<size_t>(n, UINT_MAX));
        // The CRC covers the bytes before compression and is carried from piece to piece.
        m_current.crc = uint32_t(crc32(m_current.crc, at, piece));
        m_stream.next_in = const_cast<Bytef*>(at);
        m_stream.avail_in = piece;
        if (!Deflate(Z_NO_FLUSH))
            return false;
        m_currentSize += piece;
        at += piece;
        n -= piece;
    }
    // Input that deflates well can pass 4 GiB while its output still fits, but the size field has
    // only 32 bits.
    if (m_currentSize > UINT32_MAX)
        m_failed = true;
    return !m_failed;
}

bool CZipWriter::CloseFileInZip()
{
    if (!m_entryOpen)
        return false;
    // Cleared before anything can fail, so a failed entry is not finished a second time.
    m_entryOpen = false;
    m_stream.next_in = nullptr;
    m_stream.avail_in = 0;
    if (m_failed || !Deflate(Z_FINISH))
        return false;
    // With offset 0 and a 5-byte name the data starts at 35; if m_used is then 135, the compressed
    // size is 100.
    const size_t dataStart = size_t(m_current.offset) + Zip::kLocalHeaderSize + m_current.name.size();
    m_current.compressedSize = uint32_t(m_used - dataStart);
    m_current.size = uint32_t(m_currentSize);
    uint8_t* header = m_buffer + m_current.offset;
    Zip::Write32(header + 14, m_current.crc);
    Zip::Write32(header + 18, m_current.compressedSize);
    Zip::Write32(header + 22, m_current.size);
    m_entries.push_back(m_current);
    return true;
}

bool CZipWriter::Close(size_t& size)
{
    size = 0;
    if (m_closed)
        return false;
    // The result can be ignored: a failure here also sets m_failed, which makes the reservations
    // below return null.
    if (m_entryOpen)
        CloseFileInZip();
    m_closed = true;
    // With no entries the directory is empty and the container is just the 22-byte end record.
    const size_t directoryStart = m_used;
    for (const SEntry& entry : m_entries)
    {
        uint8_t* header = Reserve(Zip::kCentralHeaderSize + entry.name.size());
        if (header == nullptr)
            break;
        std::memset(header, 0, Zip::kCentralHeaderSize);
        Zip::Write32(header, Zip::kCentralHeaderSignature);
        Zip::Write16(header + 4, Zip::kVersion);
        Zip::Write16(header + 6, Zip::kVersion);
        Zip::Write16(header + 10, Zip::kMethodDeflated);
        Zip::Write16(header + 12, entry.time);
        Zip::Write16(header + 14, entry.date);
        Zip::Write32(header + 16, entry.crc);
        Zip::Write32(header + 20, entry.compressedSize);
        Zip::Write32(header + 24, entry.size);
        Zip::Write16(header + 28, uint16_t(entry.name.size()));
        Zip::Write32(header + 42, entry.offset);
        std::memcpy(header + Zip::kCentralHeaderSize, entry.name.data(), entry.name.size());
    }
    uint8_t* end = Reserve(Zip::kEndRecordSize);
    if (end == nullptr || m_failed)
        return false;
    std::memset(end, 0, Zip::kEndRecordSize);
    Zip::Write32(end, Zip::kEndRecordSignature);
    Zip::Write16(end + 8, uint16_t(m_entries.size()));
    Zip::Write16(end + 10, uint16_t(m_entries.size()));
    // m_used already includes the end record. With a directory start of 135 and one 5-byte name,
    // m_used is 135 + 51 + 22 = 208, and 208 - 22 - 135 gives 51.
    Zip::Write32(end + 12, uint32_t(m_used - Zip::kEndRecordSize - directoryStart));
    Zip::Write32(end + 16, uint32_t(directoryStart));
    size = m_used;
    return true;
}
