/*
 * Opens a packed archive and proves its header sound before anything may use it. Open reads the
 * entry count, the records and the data start through CHeaderReader, then checks where each
 * entry's bytes lie, which needs the data start and so waits for a second pass. A refusal returns
 * null and leaves a text in reason, except when the file could not be opened at all. MakeOpener
 * wraps Open for the file system: it places relative paths under the root folder and reports
 * refusals that carry a reason.
 */
#include <cstring>

#include "filesystem/TextView.h"
#include "filesystem/packages/PackageServices.h"
#include "filesystem/packages/PackedArchive.h"

#include "core/QNSys.h"

namespace
{

constexpr uint32_t kMaxNameLength = 1023;
// A record without its name: length, size, packed size, offset, time.
constexpr uint64_t kRecordFixedBytes = 28;
// Deflate cannot expand one byte into more than 1032: a packed entry that
// claims more is damaged, and its buffer would be allocated for nothing.
constexpr uint64_t kMaxInflateRatio = 1032;

// Reads the header through a buffer, counting every byte it hands out, so
// that the data start can be checked against the header's real length.
class CHeaderReader
{
public:
    explicit CHeaderReader(QNSys::Handle file) : m_file(file) {}

    // Copies count bytes across as many refills as needed; a count of zero succeeds without
    // touching the file, which serves empty names. On false the destination may be partly written.
    bool Read(void* destination, uint32_t count)
    {
        uint8_t* out = static_cast<uint8_t*>(destination);
        while (count != 0)
        {
            if (m_next == m_filled)
            {
                // Refills take a whole buffer whatever was asked for, so the file usually stands
                // beyond the last byte handed out; m_consumed, not the file position, tells the
                // header's length.
                m_filled = QNSys::FileRead(m_file, m_buffer, sizeof(m_buffer));
                m_next = 0;
                if (m_filled == 0)
                    return false;
            }
            const uint32_t take = count < m_filled - m_next ? count : m_filled - m_next;
            std::memcpy(out, m_buffer + m_next, take);
            m_next += take;
            out += take;
            count -= take;
            m_consumed += take;
        }
        return true;
    }
    bool ReadU32(uint32_t& value)
    {
        uint8_t bytes[4];
        if (!Read(bytes, 4))
            return false;
        // Built byte by byte, lowest first, so the result does not depend on the machine's byte
        // order: 10 27 00 00 gives 0x2710, or 10000.
        value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
        return true;
    }
    bool ReadU64(uint64_t& value)
    {
        uint32_t low = 0;
        uint32_t high = 0;
        // The low half comes first in the file, and the short-circuit keeps the two reads in that
        // order.
        if (!ReadU32(low) || !ReadU32(high))
            return false;
        value = uint64_t(high) << 32 | low;
        return true;
    }
    uint64_t GetConsumed() const { return m_consumed; }

private:
    QNSys::Handle m_file;
    uint8_t m_buffer[65536];
    uint32_t m_filled = 0;
    uint32_t m_next = 0;
    uint64_t m_consumed = 0;
};

// Accepts a null reason, for callers that only want to know that the archive was refused.
bool Refuse(std::string* reason, std::string text)
{
    if (reason != nullptr)
        *reason = std::move(text);
    return false;
}

} // namespace

std::unique_ptr<CPackedArchive> CPackedArchive::Open(const String& path, Packages::CAsyncReader* reader,
                                                     std::string* reason)
{
    // Cleared first, so that an empty text beside a null result can only mean that the file did
    // not open; MakeOpener relies on this to stay silent.
    if (reason != nullptr)
        reason->clear();
    // A missing archive is no fault (levels may not be installed): it is
    // refused without a reason.
    QNSys::Handle file = QNSys::FileOpen(path.c_str(), 0);
    if (file == QNSys::NO_FILE)
        return nullptr;
    // Owns the file from here on, also when the archive is refused.
    std::unique_ptr<CPackedArchive> archive(new CPackedArchive(file, reader));
    archive->m_name = path;

    const int64_t fileSize = QNSys::FileSeek(file, 0, 2);
    // The size came from seeking to the end, so the file must be back at zero before the header is
    // read.
    if (fileSize < 0 || QNSys::FileSeek(file, 0, 0) != 0)
    {
        Refuse(reason, "the archive's size cannot be read");
        return nullptr;
    }
    const uint64_t length = uint64_t(fileSize);

    // Kept on the heap because the reader carries its 64 KiB buffer inside itself.
    auto header = std::make_unique<CHeaderReader>(file);
    uint32_t count = 0;
    if (!header->ReadU32(count))
    {
        Refuse(reason, "the archive is too short to hold an entry count");
        return nullptr;
    }
    // The smallest possible header is the count, the data start and 28 bytes for each record: two
    // entries need at least 8 + 56 = 64 bytes. The 64-bit product cannot overflow for a 32-bit
    // count.
    if (8 + uint64_t(count) * kRecordFixedBytes > length)
    {
        Refuse(reason, "the entry count " + std::to_string(count) + " does not fit the archive");
        return nullptr;
    }

    // Comes after the count check, so a damaged count cannot ask for more entries than the file's
    // length could hold.
    archive->m_entries.reserve(count);
    char name[kMaxNameLength + 1];
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t nameLength = 0;
        if (!header->ReadU32(nameLength))
        {
            Refuse(reason, "the header ends inside entry " + std::to_string(i));
            return nullptr;
        }
        // Must precede the read of the name, which would otherwise run past the end of the name
        // buffer; 1023 bytes leave room for the terminator.
        if (nameLength > kMaxNameLength)
        {
            Refuse(reason, "entry " + std::to_string(i) + " has a name of " + std::to_string(nameLength) +
                               " bytes (at most " + std::to_string(kMaxNameLength) + ")");
            return nullptr;
        }
        SPackedEntry entry{};
        // The reads run in the file's field order, and the first failure stops the rest.
        if (!header->Read(name, nameLength) || !header->ReadU32(entry.size) ||
            !header->ReadU32(entry.packedSize) || !header->ReadU64(entry.offset) ||
            !header->ReadU64(entry.writeTime))
        {
            Refuse(reason, "the header ends inside entry " + std::to_string(i));
            return nullptr;
        }
        name[nameLength] = '\0';
        entry.name = String(name);
        entry.path = CPath(entry.name);
        entry.hash = HashPath(entry.path);
        archive->m_entries.push_back(std::move(entry));
    }

    uint32_t dataStart = 0;
    if (!header->ReadU32(dataStart))
    {
        Refuse(reason, "the header ends before the data start");
        return nullptr;
    }
    // The consumed count already includes the data start's own four bytes. One entry with a
    // five-byte name gives 4 + 33 + 4 = 41, and an empty archive gives 8.
    if (dataStart != header->GetConsumed())
    {
        Refuse(reason, "the data start " + std::to_string(dataStart) + " is not the end of the header (" +
                           std::to_string(header->GetConsumed()) + ")");
        return nullptr;
    }
    archive->m_dataStart = dataStart;
    const uint64_t dataLength = length - dataStart;
    for (uint32_t i = 0; i < count; ++i)
    {
        const SPackedEntry& entry = archive->m_entries[i];
        // A packed size of zero marks an entry stored as it is, which then takes its full size in
        // the file.
        const uint64_t blob = entry.packedSize != 0 ? entry.packedSize : entry.size;
        // Offsets count from the data start. Comparing with the remainder avoids a sum that could
        // wrap: with 100 data bytes, offset 90 and length 20 fail because 20 > 10, while an empty
        // entry at offset 100 passes.
        if (entry.offset > dataLength || blob > dataLength - entry.offset)
        {
            Refuse(reason, "entry " + std::to_string(i) + " (" + std::string(View(entry.path.ToString())) +
                               ") lies outside the archive");
            return nullptr;
        }
        // Ten packed bytes may claim at most 10320; the product is taken in 64 bits, as it can
        // exceed 32.
        if (entry.packedSize != 0 && uint64_t(entry.size) > uint64_t(entry.packedSize) * kMaxInflateRatio)
        {
            Refuse(reason, "entry " + std::to_string(i) + " (" + std::string(View(entry.path.ToString())) +
                               ") claims more bytes than its packed size can hold");
            return nullptr;
        }
    }
    // The reads above moved the file past the header; the next access seeks.
    archive->m_position = uint64_t(-1);
    return archive;
}

// The opener keeps plain pointers to all three arguments, so they must outlive every copy of it.
CFileSystem::ArchiveOpener CPackedArchive::MakeOpener(const CFileSystem& fileSystem, Packages::CAsyncReader* reader,
                                                      Packages::IPackageServices& services)
{
    const CFileSystem* system = &fileSystem;
    Packages::IPackageServices* report = &services;
    return [system, reader, report](const String& path) -> std::unique_ptr<IPackedArchive> {
        String diskPath = path;
        // With the root "D:/game", "data/a.pak" becomes "D:/game/data/a.pak"; with an empty root
        // the path stays as given.
        if (!CFileSystem::IsAbsolutePath(path) && !View(system->GetOsRootFolder()).empty())
            diskPath = MakeString(std::string(View(system->GetOsRootFolder())) + "/" + std::string(View(path)));
        std::string reason;
        std::unique_ptr<CPackedArchive> archive = Open(diskPath, reader, &reason);
        if (!archive)
        {
            // Messages name the file as the operating system does.
            char osPath[1024];
            // If the path cannot be resolved, the disk path is shown instead. Its temporary string
            // lives until the call returns, no longer.
            if (!reason.empty())
                report->OnArchiveRefused(QNSys::ResolvePath(diskPath.GetText(), osPath, sizeof(osPath))
                                             ? osPath
                                             : std::string(View(diskPath)).c_str(),
                                         reason.c_str());
            return nullptr;
        }
        // Open stored the disk path as the name; the archive must carry the path it was asked for.
        archive->m_name = path;
        return archive;
    };
}
