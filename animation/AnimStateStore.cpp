/*
 * Keeps the animation states of many agents in one byte block, with a table giving each agent's
 * range and hash, plus a table of interned names. On the saving side, Save appends states to
 * m_writer and records them in m_index, and WriteTo then emits version, names, state table, data
 * and a hash of the whole data. On the reading side, ReadFrom fills m_nameList, m_entries and
 * m_data from that same layout, and Load restores one agent's state from them. The order of fields
 * in WriteTo and ReadFrom must stay in step, as must the hash seeds.
 */
#include "animation/AnimStateStore.h"

#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "core/MessageSink.h"
#include "core/MurmurHash2.h"

#include <algorithm>
#include <cstring>

using BinarySerialization::CMemoryReader;
using BinarySerialization::CMemoryWriter;
using BinarySerialization::IReader;
using BinarySerialization::IWriter;
using BinarySerialization::SerializerIndex;

namespace
{
// The data arrives in pieces of this size at most, so a length field that
// promises more than the entry holds costs no more than what did arrive.
constexpr uint32_t kReadPiece = 64 * 1024;
// Both table counts are stored in 16 bits, so 65535 is the most that can be written.
constexpr uint32_t kMaxCount = 0xFFFFu;

void PutU16(IWriter& writer, uint16_t value)
{
    // Low byte first, whatever the byte order of the host: 0x1234 is written as 34 12.
    const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    writer.Write(bytes, 2);
}

void PutU32(IWriter& writer, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    writer.Write(bytes, 4);
}

bool GetU16(IReader& reader, uint16_t& value)
{
    uint8_t bytes[2];
    if (!reader.Read(bytes, 2))
        return false;
    value = uint16_t(bytes[0] | bytes[1] << 8);
    return true;
}

bool GetU32(IReader& reader, uint32_t& value)
{
    uint8_t bytes[4];
    if (!reader.Read(bytes, 4))
        return false;
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

uint32_t HashRange(const uint8_t* data, uint32_t length, uint32_t seed)
{
    // An empty range passes null whichever buffer it came from, so writer and reader hash it from
    // identical arguments.
    return MurmurHash2(length > 0 ? data : nullptr, int32_t(length), seed);
}

bool HasController(const CAnimAnimatedSkeleton& skeleton) { return skeleton.GetController() != nullptr; }
} // namespace

// ---- Writing

void CAnimStateStore::Save(uint32_t agentId, const CAnimAnimatedSkeleton& skeleton)
{
    // States lie back to back, so the length before the save is the new state's offset: with 100
    // bytes present and 40 added, the entry gets offset 100 and length 40.
    const uint32_t offset = m_writer.GetLength();
    skeleton.SaveAnimationState(m_writer);
    const uint32_t length = m_writer.GetLength() - offset;
    auto entry = m_index.Insert(agentId);
    entry->value = SerializerIndex{offset, length, HashRange(m_writer.GetData() + offset, length, kStateSeed)};
}

void CAnimStateStore::WriteTo(IWriter& writer) const
{
    PutU16(writer, kVersion);
    // The count is clamped before it is written, so it matches the loop below; a plain cast would
    // turn 65536 names into 0.
    const uint32_t names = std::min<uint32_t>(uint32_t(m_nameList.size()), kMaxCount);
    const uint32_t entries = std::min<uint32_t>(m_index.Count(), kMaxCount);
    if (names < m_nameList.size() || entries < m_index.Count())
        ReportMessage("Saved animation states: only %u names and %u states fit the entry; the rest are not saved",
                      names, entries);
    PutU16(writer, uint16_t(names));
    for (uint32_t i = 0; i < names; ++i)
    {
        const String& name = m_nameList[i];
        // A longer name is cut here because ReadFrom refuses the whole entry over one that exceeds
        // kMaxNameBytes.
        const uint32_t length = std::min<uint32_t>(uint32_t(name.Length()), kMaxNameBytes);
        PutU16(writer, uint16_t(length));
        writer.Write(name.GetText(), length);
    }
    PutU16(writer, uint16_t(entries));
    uint32_t written = 0;
    for (auto it = m_index.begin(); !it.AtEnd() && written < entries; it.Next(), ++written)
    {
        PutU32(writer, it->key);
        PutU32(writer, it->value.offset);
        PutU32(writer, it->value.length);
        PutU32(writer, it->value.hash);
    }
    // The block goes out whole, so offsets taken in Save stay valid against m_data after reading.
    PutU32(writer, m_writer.GetLength());
    writer.Write(m_writer.GetData(), m_writer.GetLength());
    PutU32(writer, HashRange(m_writer.GetData(), m_writer.GetLength(), kDataSeed));
}

uint32_t CAnimStateStore::InternName(const String& name)
{
    auto entry = m_names.Insert(name);
    if (!entry.existed)
    {
        // An id is the name's position in m_nameList, so the size must be taken before the push:
        // the first name gets 0, the next new one 1, and a repeat gets its earlier id.
        entry->value = uint32_t(m_nameList.size());
        m_nameList.push_back(name);
    }
    return entry->value;
}

// ---- Reading

void CAnimStateStore::Clear()
{
    m_nameList.clear();
    m_names.Clear();
    m_entries.clear();
    m_data.clear();
    m_data.shrink_to_fit();
}

// False has two outcomes: a refusal leaves the tables empty, while a mismatch of the data hash
// alone keeps them, so Load can still restore the states whose own hash matches.
bool CAnimStateStore::ReadFrom(IReader& reader)
{
    Clear();
    auto refuse = [this](const char* why) {
        ReportMessage("Saved animation states (\"bindata\") refused: %s", why);
        Clear();
        return false;
    };
    if (!GetU16(reader, m_version))
        return refuse("the entry ends before its version");
    if (m_version != kVersion)
        return refuse("another format version");

    uint16_t names;
    if (!GetU16(reader, names))
        return refuse("the entry ends in its name table");
    char text[kMaxNameBytes];
    for (uint32_t i = 0; i < names; ++i)
    {
        uint16_t length;
        if (!GetU16(reader, length))
            return refuse("the entry ends in its name table");
        // Must come before the read, since text holds only kMaxNameBytes bytes.
        if (length > kMaxNameBytes)
            return refuse("a name longer than 4095 bytes");
        if (!reader.Read(text, length))
            return refuse("the entry ends in its name table");
        m_nameList.push_back(String(text, int32_t(length)));
    }

    uint16_t entries;
    if (!GetU16(reader, entries))
        return refuse("the entry ends in its state table");
    m_entries.reserve(entries);
    for (uint32_t i = 0; i < entries; ++i)
    {
        SEntry entry;
        if (!GetU32(reader, entry.agentId) || !GetU32(reader, entry.offset) || !GetU32(reader, entry.length) ||
            !GetU32(reader, entry.hash))
            return refuse("the entry ends in its state table");
        m_entries.push_back(entry);
    }
    // Load searches by bisection and needs ascending ids, while the table arrives in the order of
    // the writer's index. Being stable, the sort keeps duplicate ids in file order, and Load takes
    // the first.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const SEntry& a, const SEntry& b) { return a.agentId < b.agentId; });

    uint32_t length;
    if (!GetU32(reader, length))
        return refuse("the entry ends before its data");
    // A length of 150000 is read as 65536, 65536 and 18928 bytes; a length of 0 skips the loop.
    while (m_data.size() < length)
    {
        const uint32_t piece = std::min<uint32_t>(kReadPiece, length - uint32_t(m_data.size()));
        const size_t at = m_data.size();
        m_data.resize(at + piece);
        if (!reader.Read(m_data.data() + at, piece))
            return refuse("the entry ends in its data");
    }
    uint32_t hash;
    if (!GetU32(reader, hash))
        return refuse("the entry ends before its data hash");
    if (hash != HashRange(m_data.data(), length, kDataSeed))
    {
        ReportMessage("Saved animation states (\"bindata\"): the data's hash differs; each state is checked alone");
        return false;
    }
    return true;
}

bool CAnimStateStore::Load(uint32_t agentId, CAnimAnimatedSkeleton& skeleton)
{
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), agentId,
                                     [](const SEntry& entry, uint32_t id) { return entry.agentId < id; });
    if (at == m_entries.end() || at->agentId != agentId)
        return false;
    // The sum is formed in 64 bits because in 32 it could wrap: offset 0xFFFFFFF0 plus length 0x20
    // would give 0x10 and pass the check.
    if (uint64_t(at->offset) + at->length > m_data.size())
    {
        ReportMessage("Saved animation state of agent %u refused: it lies outside the data", agentId);
        return false;
    }
    const uint8_t* state = m_data.data() + at->offset;
    if (HashRange(state, at->length, kStateSeed) != at->hash)
    {
        ReportMessage("Saved animation state of agent %u refused: its hash differs", agentId);
        return false;
    }
    // Nothing saved (a skeleton that had no controller), or nothing to
    // restore into.
    if (at->length == 0 || !HasController(skeleton))
        return true;

    // The present state, put back should the saved one turn out damaged.
    CMemoryWriter present;
    present.SetWantsHashes(false);
    present.Reserve(at->length);
    // Has to run before the load below, which can alter the skeleton before an error shows up.
    skeleton.SaveAnimationState(present);
    CMemoryReader saved(state, at->length);
    skeleton.LoadAnimationState(saved);
    if (!saved.HasError())
        return true;
    // A separate reader leaves the position in saved untouched for the message below.
    CMemoryReader back(present.GetData(), present.GetLength());
    skeleton.LoadAnimationState(back);
    ReportMessage("Saved animation state of agent %u refused: damaged at byte %u of %u", agentId, saved.GetPosition(),
                  at->length);
    return false;
}

// ---- Inspection

const uint8_t* CAnimStateStore::GetData() const { return m_data.empty() ? m_writer.GetData() : m_data.data(); }

uint32_t CAnimStateStore::GetDataLength() const
{
    // Tests m_data just as GetData does, so pointer and length describe the same buffer.
    return m_data.empty() ? m_writer.GetLength() : uint32_t(m_data.size());
}

std::vector<CAnimStateStore::SEntry> CAnimStateStore::GetEntries() const
{
    // Entries that were read come back sorted by agent id; otherwise the list is built from
    // m_index in its iteration order.
    if (!m_entries.empty())
        return m_entries;
    std::vector<SEntry> entries;
    for (auto it = m_index.begin(); !it.AtEnd(); it.Next())
        entries.push_back(SEntry{it->key, it->value.offset, it->value.length, it->value.hash});
    return entries;
}
