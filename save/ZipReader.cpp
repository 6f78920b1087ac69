/*
 * Finds the end record by searching back from the end of the bytes, then turns the central
 * directory into m_files, which the selection methods walk by index. Moving the selection first
 * drops the unpacked content, so m_content does not outlive the choice it was made for. Opening an
 * entry checks it against its local header and unpacks it whole into m_content; reads then only
 * copy from there and advance m_readPosition. Failing steps go through Fail, which leaves the
 * reason in m_error.
 */
#include "save/ZipReader.h"

#include "save/ZipFormat.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <zlib.h>

namespace
{
// Folds only ASCII letters, byte by byte, so the result does not depend on the locale; other bytes
// must match exactly.
bool SameNameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Whether [offset, offset + n) lies within size bytes, without overflow.
bool Within(size_t offset, size_t n, size_t size)
{
    // The first test keeps size - offset from wrapping. With size 100 and offset 90, n may be at
    // most 10; offset 100 passes only with n 0.
    return offset <= size && n <= size - offset;
}
} // namespace

// Keeps the pointer, not a copy, so why must stay valid as long as GetError may be called; string
// literals do. Returning false lets callers fail in one statement.
bool CZipReader::Fail(const char* why)
{
    m_error = why;
    return false;
}

bool CZipReader::Open(const uint8_t* bytes, size_t size)
{
    m_bytes = bytes;
    // Null bytes count as size 0 and so fail the length test below instead of being read.
    m_size = bytes != nullptr ? size : 0;
    m_files.clear();
    m_current = SIZE_MAX;
    CloseCurrentFile();
    m_error = "";
    if (m_size < Zip::kEndRecordSize)
        return Fail("too short for a ZIP container");
    // The end record is the last one whose comment runs exactly to the end.
    const size_t lowest = m_size > Zip::kEndRecordSize + UINT16_MAX ? m_size - Zip::kEndRecordSize - UINT16_MAX : 0;
    // The test comes before the decrement, so the body sees m_size - 22 first and lowest last. For
    // 22 bytes, at starts at 1, the body runs once with 0, and the loop ends without using a
    // wrapped index.
    for (size_t at = m_size - Zip::kEndRecordSize + 1; at-- > lowest;)
    {
        const uint8_t* record = m_bytes + at;
        // The signature may also occur inside a comment, so the comment length at offset 20 must
        // lead exactly to the end. The first match decides: if its directory is bad, no earlier
        // candidate is tried.
        if (Zip::Read32(record) == Zip::kEndRecordSignature &&
            at + Zip::kEndRecordSize + Zip::Read16(record + 20) == m_size)
            return ReadDirectory(at);
    }
    return Fail("no end record");
}

bool CZipReader::ReadDirectory(size_t endRecord)
{
    const uint8_t* end = m_bytes + endRecord;
    const uint16_t disk = Zip::Read16(end + 4);
    const uint16_t directoryDisk = Zip::Read16(end + 6);
    const uint16_t onDisk = Zip::Read16(end + 8);
    const uint16_t count = Zip::Read16(end + 10);
    const size_t directorySize = Zip::Read32(end + 12);
    const size_t directoryOffset = Zip::Read32(end + 16);
    if (disk != 0 || directoryDisk != 0 || onDisk != count)
        return Fail("spans several disks");
    // All-ones fields are the format's sign that the real value stands in a zip64 record, so
    // 65,534 entries is the most accepted here.
    if (count == UINT16_MAX || directorySize == UINT32_MAX || directoryOffset == UINT32_MAX)
        return Fail("zip64 containers are not supported");
    // The limit is the end record, not m_size, so the directory cannot overlap that record.
    if (!Within(directoryOffset, directorySize, endRecord))
        return Fail("directory outside the data");

    size_t at = directoryOffset;
    const size_t directoryEnd = directoryOffset + directorySize;
    m_files.reserve(count);
    for (uint16_t i = 0; i < count; ++i)
    {
        // The fixed part must be known to fit before its three length fields are read; the whole
        // record is checked again once they are known.
        if (!Within(at, Zip::kCentralHeaderSize, directoryEnd))
            return Fail("directory truncated");
        const uint8_t* header = m_bytes + at;
        if (Zip::Read32(header) != Zip::kCentralHeaderSignature)
            return Fail("damaged directory record");
        const size_t nameLength = Zip::Read16(header + 28);
        const size_t extraLength = Zip::Read16(header + 30);
        const size_t commentLength = Zip::Read16(header + 32);
        // Three 16-bit lengths plus 46 give at most 196,651, so this sum cannot overflow.
        const size_t recordSize = Zip::kCentralHeaderSize + nameLength + extraLength + commentLength;
        if (!Within(at, recordSize, directoryEnd))
            return Fail("directory truncated");
        SFileInfo info;
        info.flags = Zip::Read16(header + 8);
        info.method = Zip::Read16(header + 10);
        info.crc = Zip::Read32(header + 16);
        info.compressedSize = Zip::Read32(header + 20);
        info.size = Zip::Read32(header + 24);
        info.localOffset = Zip::Read32(header + 42);
        info.name.assign(reinterpret_cast<const char*>(header + Zip::kCentralHeaderSize), nameLength);
        m_files.push_back(std::move(info));
        at += recordSize;
    }
    return true;
}

// The first match in directory order wins when names repeat. Without a match the previous
// selection stays current, though its content has been closed.
bool CZipReader::LocateFile(const std::string& name)
{
    CloseCurrentFile();
    for (size_t i = 0; i < m_files.size(); ++i)
    {
        if (SameNameIgnoringCase(m_files[i].name, name))
        {
            m_current = i;
            return true;
        }
    }
    return false;
}

bool CZipReader::GoToFirstFile()
{
    CloseCurrentFile();
    m_current = m_files.empty() ? SIZE_MAX : 0;
    return !m_files.empty();
}

bool CZipReader::GoToNextFile()
{
    CloseCurrentFile();
    // SIZE_MAX must be tested first, since adding 1 to it wraps to 0 and would pass as a valid
    // index. At the last entry the selection stays where it is.
    if (m_current == SIZE_MAX || m_current + 1 >= m_files.size())
        return false;
    ++m_current;
    return true;
}

const CZipReader::SFileInfo* CZipReader::GetCurrentFileInfo() const
{
    // The "nothing chosen" value SIZE_MAX is above any index, so this one test covers it too.
    return m_current < m_files.size() ? &m_files[m_current] : nullptr;
}

bool CZipReader::OpenCurrentFile()
{
    CloseCurrentFile();
    const SFileInfo* info = GetCurrentFileInfo();
    if (info == nullptr)
        return Fail("no entry chosen");
    if (info->flags & Zip::kFlagEncrypted)
        return Fail("encrypted entries are not supported");
    if (info->method != Zip::kMethodStored && info->method != Zip::kMethodDeflated)
        return Fail("unsupported compression method");
    // Incompressible data grows slightly when deflated, so the compressed size may exceed the cap
    // by an eighth: 10,485,760 + 1,310,720 = 11,796,480 bytes.
    if (info->size > kMaxEntrySize || info->compressedSize > kMaxEntrySize + kMaxEntrySize / 8)
        return Fail("entry larger than a container may hold");
    if (!Within(info->localOffset, Zip::kLocalHeaderSize, m_size))
        return Fail("entry header outside the data");
    const uint8_t* header = m_bytes + info->localOffset;
    if (Zip::Read32(header) != Zip::kLocalHeaderSignature)
        return Fail("damaged entry header");
    // The lengths come from the local header because its extra field may differ in length from the
    // directory's, and the data starts only after it.
    const size_t nameLength = Zip::Read16(header + 26);
    const size_t extraLength = Zip::Read16(header + 28);
    const size_t dataOffset = info->localOffset + Zip::kLocalHeaderSize + nameLength + extraLength;
    if (!Within(info->localOffset + Zip::kLocalHeaderSize, nameLength + extraLength, m_size) ||
        !Within(dataOffset, info->compressedSize, m_size))
        return Fail("entry data outside the data");
    // The local header must describe the same entry as the directory; with a
    // data descriptor its CRC and sizes follow the data instead.
    const bool sameName = nameLength == info->name.size() &&
                          std::memcmp(header + Zip::kLocalHeaderSize, info->name.data(), nameLength) == 0;
    // The two stored names must agree byte for byte, case included, unlike the lookup in
    // LocateFile.
    bool sameRecord = sameName && Zip::Read16(header + 8) == info->method;
    if (!(Zip::Read16(header + 6) & Zip::kFlagDataDescriptor))
        sameRecord = sameRecord && Zip::Read32(header + 14) == info->crc &&
                     Zip::Read32(header + 18) == info->compressedSize && Zip::Read32(header + 22) == info->size;
    if (!sameRecord)
        return Fail("entry header disagrees with the directory");
    if (!Unpack(*info, m_bytes + dataOffset))
    {
        // Unpack may have filled part of the content before failing; clearing it keeps
        // GetCurrentFileBytes from showing unverified bytes.
        m_content.clear();
        return false;
    }
    m_fileOpen = true;
    m_readPosition = 0;
    return true;
}

// Relies on OpenCurrentFile having capped both sizes and checked that compressedSize bytes are
// readable at data.
bool CZipReader::Unpack(const SFileInfo& info, const uint8_t* data)
{
    m_content.resize(info.size);
    if (info.method == Zip::kMethodStored)
    {
        if (info.compressedSize != info.size)
            return Fail("stored entry sizes differ");
        if (info.size > 0)
            std::memcpy(m_content.data(), data, info.size);
    }
    else
    {
        z_stream stream{};
        // Negative window bits select raw deflate, which has no zlib header or trailer.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            return Fail("cannot start unpacking");
        // Both sizes are at most a few tens of MiB, within zlib's 32-bit counts.
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = uInt(info.compressedSize);
        // One spare byte shows data running past the declared size.
        uint8_t spare = 0;
        // An empty entry still needs somewhere to write, because an empty vector's data may be
        // null.
        stream.next_out = info.size > 0 ? m_content.data() : &spare;
        stream.avail_out = info.size > 0 ? uInt(info.size) : 1;
        int status = inflate(&stream, Z_FINISH);
        // The output can be full before inflate has seen the end of the stream. With a declared
        // size of 5, this second call either just reaches the end, leaving total_out at 5, or puts
        // a sixth byte in spare, and the entry is refused.
        if (status == Z_BUF_ERROR && info.size > 0 && stream.avail_out == 0)
        {
            stream.next_out = &spare;
            stream.avail_out = 1;
            status = inflate(&stream, Z_FINISH);
        }
        const size_t produced = size_t(stream.total_out);
        const size_t consumed = size_t(stream.total_in);
        inflateEnd(&stream);
        if (status != Z_STREAM_END)
            return Fail(status == Z_DATA_ERROR ? "damaged compressed data" : "entry sizes disagree with its data");
        // Comparing consumed as well refuses entries whose deflate stream ends before their
        // compressed bytes do.
        if (produced != info.size || consumed != info.compressedSize)
            return Fail("entry sizes disagree with its data");
    }
    const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), m_content.data(), uInt(m_content.size())));
    if (crc != info.crc)
        return Fail("CRC mismatch");
    return true;
}

size_t CZipReader::ReadCurrentFile(void* buffer, size_t n)
{
    if (!m_fileOpen)
        return 0;
    // m_readPosition never passes the content size, so the subtraction cannot wrap. Reading 10
    // bytes in pieces of 4 returns 4, 4, 2 and then 0.
    const size_t count = std::min(n, m_content.size() - m_readPosition);
    if (count > 0)
        std::memcpy(buffer, m_content.data() + m_readPosition, count);
    m_readPosition += count;
    return count;
}

void CZipReader::CloseCurrentFile()
{
    m_fileOpen = false;
    m_content.clear();
    // clear alone keeps the capacity; this asks for the memory back. m_current is untouched, so
    // the same entry can be opened again.
    m_content.shrink_to_fit();
    m_readPosition = 0;
}
