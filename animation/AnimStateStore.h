#pragma once
// CAnimStateStore: the creatures' saved animation states of one save, the
// save container's entry "bindata". A store is made for writing (Save any
// number of skeletons by agent id, then WriteTo) or for reading (ReadFrom,
// then Load by agent id).
//
// The entry: u16 version 13; u16 name count and the names (u16 byte count,
// characters); u16 entry count and the entries in ascending agent id
// {u32 agent id, offset, length, hash}; u32 data length and the data (the
// skeleton states one after the other, in the order they were saved); u32
// MurmurHash2 of the data. Each state's hash guards that state alone, so a
// damaged state refuses only its own agent.
//
// The entry is save data a user may edit; nothing from it is trusted:
// names are at most 4095 bytes, the data is read in bounded pieces as it
// arrives, every entry's range must lie in the data, and a state that
// turns out damaged while being read is never left applied (the skeleton's
// present state is put back). Refusals say why through the message sink.
//
// Threads: no locks. Save and WriteTo run on the saving thread (where the
// scripts' save function runs; the world must not step the saved
// skeletons meanwhile), ReadFrom and Load on the loading thread.

#include "core/AVLtree.h"
#include "core/BinarySerialization.h"
#include "core/String.h"

#include <cstdint>
#include <vector>

class CAnimAnimatedSkeleton;

class CAnimStateStore
{
public:
    static constexpr uint16_t kVersion = 13;
    static constexpr uint32_t kMaxNameBytes = 4095;
    static constexpr uint32_t kStateSeed = 0xF2E58EA2u;
    static constexpr uint32_t kDataSeed = 0xF1C2AE78u;

    struct SEntry
    {
        uint32_t agentId;
        uint32_t offset;
        uint32_t length;
        uint32_t hash;
    };

    // ---- Writing

    // Appends the skeleton's state to the data and records it under
    // agentId; an earlier state of that agent stays in the data, no longer
    // indexed. A skeleton without a controller records length 0.
    void Save(uint32_t agentId, const CAnimAnimatedSkeleton& skeleton);
    // The entry image; the writer's results are not checked (the save
    // system reports a failed entry). At most 65535 names and entries fit
    // the counts: more are left out, and said so.
    void WriteTo(BinarySerialization::IWriter& writer) const;
    // The index of name, added with the next index when absent.
    uint32_t InternName(const String& name);

    // ---- Reading

    // Reads an entry image. False on another version, a name over the
    // limit, or data ending early: the store is then empty. False also
    // when the data's hash differs, but the entries stay usable (each has
    // its own hash).
    bool ReadFrom(BinarySerialization::IReader& reader);
    // Restores the agent's state into skeleton. False when the agent has no
    // state, its range leaves the data, its hash differs, or it is damaged
    // (then the skeleton is as it was). True for a skeleton without a
    // controller (nothing changes).
    bool Load(uint32_t agentId, CAnimAnimatedSkeleton& skeleton);

    // ---- Inspection

    // The written data (writing) or the read data (reading).
    const uint8_t* GetData() const;
    uint32_t GetDataLength() const;
    // The entries in ascending agent id, of either side.
    std::vector<SEntry> GetEntries() const;
    const std::vector<String>& GetNames() const { return m_nameList; }

private:
    // Writing.
    TMap<String, uint32_t> m_names;
    std::vector<String> m_nameList;
    BinarySerialization::CMemoryWriter m_writer;
    TMap<uint32_t, BinarySerialization::SerializerIndex> m_index;
    // Reading.
    std::vector<uint8_t> m_data;
    std::vector<SEntry> m_entries;
    uint16_t m_version = kVersion;

    void Clear();
};
