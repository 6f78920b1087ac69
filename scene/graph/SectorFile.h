#pragma once

// Sector files (".sec"): one area's sector graph, every sector but the null
// sector, then every connection. Little-endian, no padding; strings are a
// u32 length and that many bytes (at most 65536).
//
//   "sec_", u32 version (1 or 2), "sect", u32 N, N sector records,
//   "conn", u32 C, C connection records {editorPos 2 x f32, u16 from, u16 to}
//
// Sector record: kind string ("reg" / "int"), name string, editorPos
// 2 x f32, bounds 6 x f32, u16 index; regular sectors then (version 2 only)
// i32 priority and u8 noIntersections, and u32 M with M u16 intersection
// indices. Indices address sectors by file position: 0 the null sector, k
// the k-th record. Writers always write version 2.
//
// Readers refuse (false) a wrong magic, version, chunk tag or kind, a string
// above the limit, any read that comes up short, a count larger than the
// bytes left, an index beyond the sectors read, an intersection index that
// is not an intersection and a connection from a sector that is not
// regular. One serializer object serves one pass over one file.

#include "core/String.h"

#include <cstdint>
#include <vector>

class CFileReaderContainer;
class CFileWriterContainer;
class CSector;
class CSectorConnection;
class CSectorGraph;

// Reads with an exact account of the bytes left: any short read sets the
// failure flag, which every caller ends up reporting.
class CSectorFileReader
{
public:
    explicit CSectorFileReader(CFileReaderContainer& reader);

    bool Read(void* out, uint32_t size);
    bool ReadU16(uint16_t& value) { return Read(&value, 2); }
    bool ReadU32(uint32_t& value) { return Read(&value, 4); }
    bool ReadString(String& out);
    bool ReadTag(const char tag[4]);
    // False when count records of at least recordSize bytes cannot fit.
    bool Fits(uint32_t count, uint32_t recordSize) const;
    bool Failed() const { return m_failed; }
    // Marks the input refused for that reason (the first one stays) and
    // returns false.
    bool Fail(const char* reason);
    // Why the input was refused; "cut short" for a short read.
    const char* GetReason() const { return m_reason; }

private:
    CFileReaderContainer& m_reader;
    uint64_t m_left;
    bool m_failed = false;
    const char* m_reason = "cut short";
    bool m_reasonSet = false;
};

class ISectorSerializer
{
public:
    virtual bool WriteGraph(CFileWriterContainer& writer, const CSectorGraph& graph);
    virtual bool ReadGraph(CSectorFileReader& reader, CSectorGraph& graph);
    virtual ~ISectorSerializer() = default;
    virtual bool WriteSector(CFileWriterContainer& writer, const CSector& sector) = 0;
    virtual bool ReadSector(CSectorFileReader& reader, CSector& sector) = 0;
    virtual bool WriteConnection(CFileWriterContainer& writer, const CSectorConnection& connection);
    virtual bool ReadConnection(CSectorFileReader& reader, CSectorConnection& connection, CSectorGraph& graph);

protected:
    // The intersection indices of each regular sector read, by block index,
    // resolved once every sector is in.
    std::vector<std::vector<uint16_t>> m_pendingIntersections;
};

class CSectorSerializer_ver_1 : public ISectorSerializer
{
public:
    bool WriteSector(CFileWriterContainer& writer, const CSector& sector) override;
    bool ReadSector(CSectorFileReader& reader, CSector& sector) override;

protected:
    // Writes or reads the fields every version shares, up to the index.
    static bool WriteCommon(CFileWriterContainer& writer, const CSector& sector);
    static bool ReadCommon(CSectorFileReader& reader, CSector& sector);
    bool WriteIntersections(CFileWriterContainer& writer, const CSector& sector);
    bool ReadIntersections(CSectorFileReader& reader);

    uint32_t m_readCount = 0;  // sector records read so far
};

class CSectorSerializer_ver_2 : public CSectorSerializer_ver_1
{
public:
    bool WriteSector(CFileWriterContainer& writer, const CSector& sector) override;
    bool ReadSector(CSectorFileReader& reader, CSector& sector) override;
};

// A new serializer of that version (1 or 2); null for any other.
ISectorSerializer* CreateSectorSerializer(uint32_t version);
