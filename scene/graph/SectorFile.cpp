/*
 * Turns a sector graph into bytes and back, giving up at the first inconsistency. ReadFile checks
 * the magic, picks a serializer by version and lets the shared ReadGraph drive the chunk order,
 * while the version's ReadSector parses each record. Intersection indices can point at later
 * records, so they are parked per block and become pointers once all sectors exist; connections
 * follow for the same reason. All of this relies on file index equalling block index, so the
 * blocks must not be sorted until reading is done. After any refusal the graph is reset.
 */
#include "scene/graph/SectorFile.h"

#include "filesystem/FileReaderContainer.h"
#include "filesystem/FileWriterContainer.h"
#include "filesystem/IFile.h"
#include "scene/graph/SectorGraph.h"

#include <cstring>
#include <string>

namespace
{
constexpr uint32_t kVersionWritten = 2;
// Two floats of editorPos (8) plus two u16 indices (4).
constexpr uint32_t kConnectionBytes = 12;
// A kind and a name (two string lengths), editorPos, bounds and index.
constexpr uint32_t kSmallestSectorBytes = 4 + 4 + 8 + 24 + 2;

bool WriteBytes(CFileWriterContainer& writer, const void* data, uint32_t size)
{
    return writer.Write(data, size) == size;
}

bool WriteText(CFileWriterContainer& writer, const String& text)
{
    const uint32_t length = uint32_t(text.Length());
    return writer.WriteInt32(length) == 4 && WriteBytes(writer, text.GetText(), length);
}

// Dumps the value's memory as it is, so the type's layout is the file layout: T must have no
// padding and no pointers.
template <typename T>
bool WriteValue(CFileWriterContainer& writer, const T& value)
{
    return WriteBytes(writer, &value, sizeof value);
}
} // namespace

// ---- CSectorFileReader

CSectorFileReader::CSectorFileReader(CFileReaderContainer& reader) : m_reader(reader)
{
    const uint32_t size = reader.GetSize();
    // A size the file cannot tell leaves only the short reads to catch.
    m_left = size == IFile::kUnknownSize ? UINT64_MAX : size;
}

bool CSectorFileReader::Read(void* out, uint32_t size)
{
    // The failure is sticky: once set, later reads return false without touching the file, so
    // callers can chain reads with &&.
    if (m_failed)
        return false;
    if (size > m_left || m_reader.Read(out, size) != size)
    {
        m_failed = true;
        return false;
    }
    m_left -= size;
    return true;
}

bool CSectorFileReader::ReadString(String& out)
{
    uint32_t length = 0;
    if (!ReadU32(length))
        return false;
    // Both length checks come before the buffer is allocated, so a corrupt length cannot demand
    // memory the file could never fill.
    if (length > CFileReaderContainer::kMaxStringLength)
        return Fail("a string is longer than 65536 bytes");
    if (!Fits(length, 1))
        return Fail("cut short");
    std::string text(length, '\0');
    if (length > 0 && !Read(text.data(), length))
        return false;
    // The text ends at its first zero byte, though all the stored bytes are consumed: length 4
    // with "ab", 0, "c" gives "ab" and the next read starts after the "c".
    text.resize(strnlen(text.c_str(), length));
    out = String(text.c_str());
    return true;
}

bool CSectorFileReader::Fail(const char* reason)
{
    // A short read has already set m_failed, and its "cut short" wins over the caller's reason. A
    // file ending inside a tag thus reports "cut short", while four wrong bytes report the missing
    // chunk.
    if (!m_reasonSet)
    {
        m_reason = m_failed ? m_reason : reason;
        m_reasonSet = true;
    }
    m_failed = true;
    return false;
}

bool CSectorFileReader::ReadTag(const char tag[4])
{
    char got[4];
    return Read(got, 4) && std::memcmp(got, tag, 4) == 0;
}

bool CSectorFileReader::Fits(uint32_t count, uint32_t recordSize) const
{
    // The product is taken in 64 bits: 0x80000000 records of 2 bytes would wrap to 0 in 32 bits
    // and seem to fit.
    return uint64_t(count) * recordSize <= m_left;
}

// ---- ISectorSerializer

bool ISectorSerializer::WriteGraph(CFileWriterContainer& writer, const CSectorGraph& graph)
{
    // The null sector is not stored: the count leaves it out and the loop starts at 1, so readers
    // must supply block 0 themselves.
    if (!WriteBytes(writer, "sect", 4) || !WriteValue(writer, uint32_t(graph.GetSectorCount() - 1)))
        return false;
    for (uint32_t i = 1; i < graph.GetSectorCount(); ++i)
    {
        const CSector& sector = *graph.GetSector(i);
        if (!WriteText(writer, sector.GetKind()) || !WriteSector(writer, sector))
            return false;
    }
    const TDynArray<CGraphItem*>& connections = graph.GetConnections();
    if (!WriteBytes(writer, "conn", 4) || !WriteValue(writer, connections.Count()))
        return false;
    for (const CGraphItem* connection : connections)
        if (!WriteConnection(writer, *static_cast<const CSectorConnection*>(connection)))
            return false;
    return true;
}

bool ISectorSerializer::ReadGraph(CSectorFileReader& reader, CSectorGraph& graph)
{
    uint32_t count = 0;
    if (!reader.ReadTag("sect"))
        return reader.Fail("no \"sect\" chunk");
    if (!reader.ReadU32(count))
        return false;
    // Besides fitting the file, the count must stay below kNoIndex so that no block's index equals
    // that marker.
    if (!reader.Fits(count, kSmallestSectorBytes) || count >= CSector::kNoIndex)
        return reader.Fail("the sector count exceeds the file");
    // One slot per block including the null sector, so slot and block index agree; slot 0 stays
    // empty.
    m_pendingIntersections.assign(count + 1, {});
    for (uint32_t i = 0; i < count; ++i)
    {
        String kind;
        if (!reader.ReadString(kind))
            return false;
        CSector* sector = nullptr;
        if (std::strcmp(kind.GetText(), "reg") == 0)
            sector = new CSectorRegular();
        else if (std::strcmp(kind.GetText(), "int") == 0)
            sector = new CSectorIntersection();
        else
            return reader.Fail("a sector of unknown kind");
        // The sector joins the graph before its fields are read, so a failed read needs no cleanup
        // here; ReadFile's Reset deals with the half-read graph.
        sector->SetGraph(&graph);
        graph.AddBlock(sector);
        if (!ReadSector(reader, *sector))
            return false;
    }
    // The blocks are still in file order: file index k is block k.
    const uint32_t sectorCount = graph.GetSectorCount();
    // Starts after the null sector. Record 1 may list index 3, which is why this cannot happen
    // while the records are being read.
    for (uint32_t i = 1; i < sectorCount; ++i)
    {
        auto* regular = dynamic_cast<CSectorRegular*>(graph.GetSector(i));
        if (regular == nullptr)
            continue;
        for (uint16_t index : m_pendingIntersections[i])
        {
            if (index >= sectorCount)
                return reader.Fail("an intersection index beyond the sectors");
            CSector* target = graph.GetSector(index);
            // The null sector is itself regular, so index 0 is refused here too.
            if (target->IsRegular())
                return reader.Fail("an intersection index names a regular sector");
            regular->m_intersections.PushBack(target);
        }
    }
    graph.UpdateRegularCount();

    uint32_t connections = 0;
    if (!reader.ReadTag("conn"))
        return reader.Fail("no \"conn\" chunk");
    if (!reader.ReadU32(connections))
        return false;
    if (!reader.Fits(connections, kConnectionBytes))
        return reader.Fail("the connection count exceeds the file");
    for (uint32_t i = 0; i < connections; ++i)
    {
        auto* connection = new CSectorConnection();
        graph.AddConnection(connection);
        if (!ReadConnection(reader, *connection, graph))
            return false;
    }
    return true;
}

bool ISectorSerializer::WriteConnection(CFileWriterContainer& writer, const CSectorConnection& connection)
{
    // Both ends must be set, and each m_index must match the sector's block position, because
    // readers take these numbers as file positions.
    const auto* from = static_cast<const CSector*>(connection.m_from);
    const auto* to = static_cast<const CSector*>(connection.m_to);
    return WriteValue(writer, connection.m_editorPos) && WriteValue(writer, from->m_index) &&
           WriteValue(writer, to->m_index);
}

bool ISectorSerializer::ReadConnection(CSectorFileReader& reader, CSectorConnection& connection,
                                       CSectorGraph& graph)
{
    uint16_t from = 0;
    uint16_t to = 0;
    if (!reader.Read(&connection.m_editorPos, 8) || !reader.ReadU16(from) || !reader.ReadU16(to))
        return false;
    if (from >= graph.GetSectorCount() || to >= graph.GetSectorCount())
        return reader.Fail("a connection index beyond the sectors");
    // Only regular sectors have a neighbour list for Link to add to; the target may be of either
    // kind.
    if (!graph.GetSector(from)->IsRegular())
        return reader.Fail("a connection from a sector that is not regular");
    connection.m_from = graph.GetSector(from);
    connection.m_to = graph.GetSector(to);
    // Must follow both assignments, since Link takes the two ends from the connection.
    connection.Link();
    return true;
}

// ---- Version 1

bool CSectorSerializer_ver_1::WriteCommon(CFileWriterContainer& writer, const CSector& sector)
{
    return WriteText(writer, sector.m_name) && WriteValue(writer, sector.m_editorPos) &&
           WriteValue(writer, sector.m_bounds) && WriteValue(writer, sector.m_index);
}

// The stored index only fills m_index. References are resolved by block position, and
// SortRegularSectors renumbers at the end, so a different stored value has no lasting effect.
bool CSectorSerializer_ver_1::ReadCommon(CSectorFileReader& reader, CSector& sector)
{
    return reader.ReadString(sector.m_name) && reader.Read(&sector.m_editorPos, 8) &&
           reader.Read(&sector.m_bounds, 24) && reader.ReadU16(sector.m_index);
}

bool CSectorSerializer_ver_1::WriteIntersections(CFileWriterContainer& writer, const CSector& sector)
{
    // The cast is unchecked; callers test IsRegular first.
    const auto& list = static_cast<const CSectorRegular&>(sector).m_intersections;
    if (!WriteValue(writer, list.Count()))
        return false;
    for (const CSector* intersection : list)
        if (!WriteValue(writer, intersection->m_index))
            return false;
    return true;
}

// Parks the raw indices in the slot of the current record without checking them against the sector
// count, which is not yet reached; ReadGraph does that later.
bool CSectorSerializer_ver_1::ReadIntersections(CSectorFileReader& reader)
{
    uint32_t count = 0;
    if (!reader.ReadU32(count))
        return false;
    if (!reader.Fits(count, 2))
        return reader.Fail("an intersection count exceeds the file");
    // The sector just read is the last block so far.
    std::vector<uint16_t>& list = m_pendingIntersections[m_readCount];
    list.resize(count);
    for (uint16_t& index : list)
        if (!reader.ReadU16(index))
            return false;
    return true;
}

bool CSectorSerializer_ver_1::WriteSector(CFileWriterContainer& writer, const CSector& sector)
{
    return WriteCommon(writer, sector) && (!sector.IsRegular() || WriteIntersections(writer, sector));
}

bool CSectorSerializer_ver_1::ReadSector(CSectorFileReader& reader, CSector& sector)
{
    // Counted before reading, so the first record uses slot 1. The count is never set back, which
    // is why a serializer serves a single pass.
    ++m_readCount;
    return ReadCommon(reader, sector) && (!sector.IsRegular() || ReadIntersections(reader));
}

// ---- Version 2

bool CSectorSerializer_ver_2::WriteSector(CFileWriterContainer& writer, const CSector& sector)
{
    if (!WriteCommon(writer, sector))
        return false;
    if (!sector.IsRegular())
        return true;
    const auto& regular = static_cast<const CSectorRegular&>(sector);
    // Stored as exactly one byte, 0 or 1; the reader takes any nonzero byte as true.
    const uint8_t noIntersections = regular.m_noIntersections ? 1 : 0;
    return WriteValue(writer, regular.m_priority) && WriteValue(writer, noIntersections) &&
           WriteIntersections(writer, sector);
}

bool CSectorSerializer_ver_2::ReadSector(CSectorFileReader& reader, CSector& sector)
{
    ++m_readCount;
    if (!ReadCommon(reader, sector))
        return false;
    // Intersection records end at the index in both versions, so nothing more may be read for
    // them.
    auto* regular = dynamic_cast<CSectorRegular*>(&sector);
    if (regular == nullptr)
        return true;
    uint8_t noIntersections = 0;
    if (!reader.Read(&regular->m_priority, 4) || !reader.Read(&noIntersections, 1))
        return false;
    regular->m_noIntersections = noIntersections != 0;
    return ReadIntersections(reader);
}

// The caller owns the result and deletes it, as ReadFile does.
ISectorSerializer* CreateSectorSerializer(uint32_t version)
{
    if (version == 1)
        return new CSectorSerializer_ver_1();
    if (version == 2)
        return new CSectorSerializer_ver_2();
    return nullptr;
}

// ---- The graph's whole-file operations

bool CSectorGraph::ReadFile(CFileReaderContainer& reader, const char** reason)
{
    CSectorFileReader in(reader);
    uint32_t version = 0;
    bool result = false;
    if (!in.ReadTag("sec_"))
        in.Fail("not a sector file");
    else if (in.ReadU32(version))
    {
        ISectorSerializer* serializer = CreateSectorSerializer(version);
        if (serializer != nullptr)
        {
            result = serializer->ReadGraph(in, *this);
            delete serializer;
        }
        else
            in.Fail("an unknown version");
    }
    // A record read in full may still have reached a short read later.
    if (!result || in.Failed())
    {
        // The reasons are string literals, so the pointer stays valid after the reader object is
        // gone.
        if (reason != nullptr)
            *reason = in.GetReason();
        Reset();
        return false;
    }
    // Safe only now that every index has become a pointer. Version 1 files carry no priority, so
    // their sectors all keep the default and sort by name alone.
    SortRegularSectors();
    return true;
}

bool CSectorGraph::WriteFile(CFileWriterContainer& writer) const
{
    if (!WriteBytes(writer, "sec_", 4) || !WriteValue(writer, kVersionWritten))
        return false;
    CSectorSerializer_ver_2 serializer;
    return serializer.WriteGraph(writer, *this);
}
