/*
 * Reads single entries out of save containers, which are zip data held in a file or in memory. For
 * files, ReadContainerBytes bounds the size and loads the bytes under m_fileLock, and CZipReader
 * then finds the entry. Arrays loaded from files carry one extra zero byte at the end, so their
 * real length is Count() - 1. ReadContainerEntry tells a missing file, a missing entry and damage
 * apart; the other entry readers give only success or failure.
 */
#include "save/SaveSystem.h"

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "filesystem/SimpleXMLParser.h"
#include "save/ZipReader.h"

#include <cstring>

namespace
{
const char* const kContainer = "Save container";
const char* const kMemoryContainer = "in-memory container";

// The whole entry of that name; false when the container or the entry is
// damaged (said once, naming where) or the entry is missing (silently).
bool ReadEntry(const uint8_t* bytes, size_t size, const char* where, const char* entry, std::vector<uint8_t>& out)
{
    CZipReader reader;
    if (!reader.Open(bytes, size))
    {
        ReportRefusedFile(kContainer, where, "%s", reader.GetError());
        return false;
    }
    if (!reader.LocateFile(entry))
        return false;
    if (!reader.OpenCurrentFile())
    {
        ReportRefusedFile(kContainer, where, "entry \"%s\": %s", entry, reader.GetError());
        return false;
    }
    // Copied because the reader, and the bytes it holds, end with this function.
    out = reader.GetCurrentFileBytes();
    reader.CloseCurrentFile();
    return true;
}

bool EntryBin(const uint8_t* bytes, size_t size, const char* where, TDynArray<uint8_t>& data)
{
    std::vector<uint8_t> entry;
    // An empty entry fails here, whereas ReadContainerEntry returns it as Read with just the zero
    // byte.
    if (!ReadEntry(bytes, size, where, "bin", entry) || entry.empty())
        return false;
    // The closing zero is counted: a 5-byte entry gives an array of 6.
    entry.push_back(0);
    data.Assign(entry.data(), uint32_t(entry.size()));
    return true;
}

CFileDataSimpleXMLNode::Handle EntryMeta(const uint8_t* bytes, size_t size, const char* where)
{
    std::vector<uint8_t> entry;
    if (!ReadEntry(bytes, size, where, "meta", entry) || entry.empty())
        return CFileDataSimpleXMLNode::Handle();
    // Simple XML is text: a zero byte ends it as damage, not as a shorter
    // text.
    if (std::memchr(entry.data(), 0, entry.size()) != nullptr)
    {
        ReportRefusedFile(kContainer, where, "entry \"meta\" holds a zero byte");
        return CFileDataSimpleXMLNode::Handle();
    }
    CSimpleXMLParser parser;
    CFileDataSimpleXMLNode::Handle meta =
        parser.Parse(String(reinterpret_cast<const char*>(entry.data()), int32_t(entry.size())));
    if (!meta)
        ReportRefusedFile(kContainer, where, "entry \"meta\" is not valid simple XML");
    return meta;
}
} // namespace

// Returns null on success, otherwise the reason. A missing file must be answered with kMissingFile
// itself, since the overload below recognises it by its address and keeps silent about it.
const char* CSaveSystem::ReadContainerBytes(const String& path, TDynArray<uint8_t>& bytes)
{
    CMutexLock lock(m_fileLock);
    const int32_t size = m_files.GetFileSize(path);
    if (size < 0)
        return kMissingFile;
    if (size == 0)
        return "the file is empty";
    // DataFinalize builds containers in a buffer of kZipBufferSize, so a larger file is refused
    // before its bytes are loaded.
    if (size_t(size) > kZipBufferSize)
        return "the file is larger than any save (10 MiB)";
    if (!m_files.ReadFileToArray(path, bytes))
        return "the file cannot be read";
    return nullptr;
}

bool CSaveSystem::ReadContainerBytes(const String& path, TDynArray<uint8_t>& bytes, bool report)
{
    const char* why = ReadContainerBytes(path, bytes);
    if (why != nullptr && why != kMissingFile && report)
        ReportRefusedFile(kContainer, path.GetText(), "%s", why);
    return why == nullptr;
}

CSaveSystem::EEntryRead CSaveSystem::ReadContainerEntry(const String& path, const char* entry,
                                                        TDynArray<uint8_t>& data)
{
    // ReadContainerBytes locks again on the same thread, so the lock has to allow nesting; holding
    // it here keeps the check and the read together.
    CMutexLock lock(m_fileLock);
    // Asked first so that an absent file gives NoFile; past this point a failure to get the bytes,
    // an empty file included, counts as Damaged and sends LoadProfileData to the backup.
    if (!m_files.FileExists(path))
        return EEntryRead::NoFile;
    TDynArray<uint8_t> bytes;
    if (!ReadContainerBytes(path, bytes, true))
        return EEntryRead::Damaged;
    CZipReader reader;
    if (!reader.Open(bytes.Data(), bytes.Count() - 1))
    {
        ReportRefusedFile(kContainer, path.GetText(), "%s", reader.GetError());
        return EEntryRead::Damaged;
    }
    if (!reader.LocateFile(entry))
        return EEntryRead::NoEntry;
    if (!reader.OpenCurrentFile())
    {
        ReportRefusedFile(kContainer, path.GetText(), "entry \"%s\": %s", entry, reader.GetError());
        return EEntryRead::Damaged;
    }
    const std::vector<uint8_t>& content = reader.GetCurrentFileBytes();
    data.Clear();
    data.Assign(content.data(), uint32_t(content.size()));
    data.PushBack(0);
    return EEntryRead::Read;
}

bool CSaveSystem::ReadContainerEntryBin(const String& path, TDynArray<uint8_t>& data)
{
    CMutexLock lock(m_fileLock);
    TDynArray<uint8_t> bytes;
    if (!ReadContainerBytes(path, bytes, true))
        return false;
    // The file system's array ends in a zero byte of its own.
    return EntryBin(bytes.Data(), bytes.Count() - 1, path.GetText(), data);
}

CFileDataSimpleXMLNode::Handle CSaveSystem::ReadContainerMeta(const String& path)
{
    CMutexLock lock(m_fileLock);
    TDynArray<uint8_t> bytes;
    if (!ReadContainerBytes(path, bytes, true))
        return CFileDataSimpleXMLNode::Handle();
    return EntryMeta(bytes.Data(), bytes.Count() - 1, path.GetText());
}

bool CSaveSystem::ReadMemoryContainerEntryBin(const uint8_t* bytes, size_t size, TDynArray<uint8_t>& data)
{
    // The caller's size covers the container alone, so nothing is subtracted here.
    return EntryBin(bytes, size, kMemoryContainer, data);
}

CFileDataSimpleXMLNode::Handle CSaveSystem::ReadMemoryContainerMeta(const uint8_t* bytes, size_t size)
{
    return EntryMeta(bytes, size, kMemoryContainer);
}

bool HasBinaryMarker(const uint8_t* bytes, size_t length, size_t& after)
{
    // Exactly 3 bytes are refused, since a marker with nothing after it holds no value; after is
    // set only on success.
    if (bytes == nullptr || length <= 3 || std::memcmp(bytes, "BIN", 3) != 0)
        return false;
    after = 3;
    return true;
}
