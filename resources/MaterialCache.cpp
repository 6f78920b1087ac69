/*
 * Parses a packed list of material records into memory and answers lookups by name. Load walks the
 * bytes with one offset, checks each entry and hands the good ones to Insert, which keeps
 * m_entries sorted by name. Find relies on that order for its binary search, and Apply passes the
 * found record to the material. Load must finish before other threads call Find or Apply, since it
 * changes the vector without a lock.
 */
#include "resources/MaterialCache.h"

#include "core/MessageSink.h"

#include "filesystem/FileSystem.h"
#include "resources/ByteVectorWriter.h"
#include "resources/MaterialRes.h"

#include <algorithm>
#include <cstring>

namespace
{
bool Less(const CMaterialCache::SMaterialCacheEntry& entry, const String& name)
{
    return entry.name < name;
}
} // namespace

void CMaterialCache::Load()
{
    m_entries.clear();
    TDynArray<uint8_t> file;
    const String fileName = String("data/") + kFileName;
    if (!m_fileSystem.ReadFileToArray(fileName, file) || file.Count() == 0)
    {
        // Missing is ordinary (nothing was cached yet); empty is damage.
        if (m_fileSystem.FileExists(fileName))
            ReportRefusedFile("Material cache", fileName.GetText(), "the file is empty");
        return;
    }
    // The reader appends a terminating zero that is not part of the file.
    const uint8_t* data = file.Data();
    const uint64_t size = file.Count() - 1;
    uint64_t offset = 0;
    // offset never passes size, because each advance is checked first, so the subtraction cannot
    // wrap. memcpy is used since names of any length leave the fields unaligned: when the first
    // name has 5 bytes, it starts at 12 and its stamp sits at 17.
    auto read32 = [&](uint32_t& value) {
        if (size - offset < 4)
            return false;
        std::memcpy(&value, data + offset, 4);
        offset += 4;
        return true;
    };
    // Says once which file was refused, whole or in part, and why.
    auto report = [this](const char* why) {
        const std::string path = std::string(m_fileSystem.GetOsRootFolder().GetText()) + "/data/" + kFileName;
        ReportMessage("Material cache \"%s\" %s", ShownFilePath(path.c_str()).c_str(), why);
    };
    uint32_t version = 0;
    uint32_t count = 0;
    if (!read32(version) || version != kVersion || !read32(count))
        return report("is not used: not a material cache of this version");
    uint32_t skipped = 0;
    // count is not used to reserve memory; one too large for the bytes ends in a cut-short report,
    // with the entries inserted so far kept.
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t nameLength = 0;
        if (!read32(nameLength) || size - offset < nameLength)
            return report("is cut short: the entries after the last whole one are not used");
        const uint64_t nameOffset = offset;
        offset += nameLength;
        SMaterialCacheEntry entry;
        uint32_t recordLength = 0;
        if (size - offset < 8)
            return report("is cut short: the entries after the last whole one are not used");
        std::memcpy(&entry.stamp, data + offset, 8);
        offset += 8;
        if (!read32(recordLength) || size - offset < recordLength)
            return report("is cut short: the entries after the last whole one are not used");
        const uint8_t* record = data + offset;
        offset += recordLength;
        // A damaged entry is skipped; its record length still tells where
        // the next one starts.
        if (nameLength > kMaxNameLength || !IsValidRecord(record, recordLength))
        {
            ++skipped;
            continue;
        }
        // nameLength is at most kMaxNameLength here, so the cast to int32_t cannot change it.
        entry.name = String(reinterpret_cast<const char*>(data + nameOffset), int32_t(nameLength));
        entry.data.assign(record, record + recordLength);
        Insert(std::move(entry));
    }
    if (skipped != 0)
        report("has damaged entries: they are not used");
}

void CMaterialCache::Insert(SMaterialCacheEntry entry)
{
    auto position = std::lower_bound(m_entries.begin(), m_entries.end(), entry.name, Less);
    // With duplicates the entry read first stays first, so Apply finds it.
    if (position != m_entries.end() && position->name == entry.name)
        ++position;
    // One step past the first match is enough: a third entry of the same name lands between the
    // first and the second, which leaves the first in front.
    m_entries.insert(position, std::move(entry));
}

const CMaterialCache::SMaterialCacheEntry* CMaterialCache::Find(const String& name) const
{
    auto position = std::lower_bound(m_entries.begin(), m_entries.end(), name, Less);
    // lower_bound gives the first entry not less than name, which may carry a different name, so
    // equality is tested separately.
    if (position == m_entries.end() || position->name != name)
        return nullptr;
    return &*position;
}

bool CMaterialCache::Apply(CMaterialRes& material, const String& name) const
{
    const SMaterialCacheEntry* entry = Find(name);
    return entry && material.Deserialize(entry->data.data(), uint32_t(entry->data.size()), entry->stamp);
}

// Entries keep the order given, sorted or not, because Load sorts them itself. Of equal names, the
// one given first is the one Apply will find. A name longer than kMaxNameLength is written but
// skipped by Load.
std::vector<uint8_t> CMaterialCache::Write(const std::vector<SMaterialCacheEntry>& entries)
{
    CByteVectorWriter writer;
    writer.WriteValue(kVersion);
    writer.WriteValue(uint32_t(entries.size()));
    for (const SMaterialCacheEntry& entry : entries)
    {
        writer.WriteValue(uint32_t(entry.name.Length()));
        writer.Write(entry.name.GetText(), size_t(entry.name.Length()));
        writer.WriteValue(entry.stamp);
        writer.WriteValue(uint32_t(entry.data.size()));
        writer.Write(entry.data.data(), entry.data.size());
    }
    return writer.Take();
}
