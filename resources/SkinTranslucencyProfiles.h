#pragma once

// The table of skin translucency profiles shared by every skin material.
//
// Chunk materials fill a profile from their material and ask the table for
// its position (record index / 1023), which the shaders use to find the
// profile in one 32 KiB constant buffer. Records are only added, never
// removed; record 0 always holds the default profile. A full table maps every
// new profile to the default one.
//
// Threads: FindOrAdd runs on whichever thread takes a mesh's first reference
// (main, "Init", loading) while the main thread uploads the table each frame;
// FindOrAdd, Clear and the upload take the table's lock.

#include "core/Mutex.h"
#include "core/String.h"
#include "core/Vec4.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

class IRenderServices;

struct SSkinProfile
{
    float subdermal[3] = {0.0f, 0.0f, 0.0f};
    float power = 0.57f;
    float translucency = 0.0f;
};

class CSkinTranslucencyProfiles
{
public:
    static constexpr uint32_t kRecordCount = 1024;
    static constexpr uint32_t kRecordBytes = 32;
    static constexpr uint32_t kBufferBytes = kRecordCount * kRecordBytes;   // 0x8000
    static constexpr uint32_t kUploadBytes = 2 + 4 + kBufferBytes;          // handle, size, records

    CSkinTranslucencyProfiles();

    // Forgets every profile and adds the default one again (dirty set).
    void Clear();

    // Fills profile (which the caller set to the default) from a chunk's
    // merged material parameters and merged custom keyword text, which
    // decides which values count.
    static void FillFromMaterial(SSkinProfile& profile, const std::map<String, Vec4>& params, const String& keywords);

    // The position of a matching record (colour within 0.001 inclusive,
    // power and translucency within less than 0.001), else of a new record;
    // 0.0 (the default's position) when the table is full. Each call counts
    // one use of the record it returns; a matched record keeps its values.
    float FindOrAdd(const SSkinProfile& profile);

    // When the table changed since the last upload, or with force: fills
    // payload with the constant-buffer command body (u16 handle, u32 size
    // 0x8000, 1024 records of 32 bytes: colour, min(2^(power * 10.5), 200),
    // translucency, zeros; free records all zero), clears the dirty flag and
    // returns true. Otherwise leaves payload alone and returns false.
    bool TakeUpload(bool force, std::vector<uint8_t>& payload);

    // Reserves the 0x8000-byte constant buffer (application start); the
    // whole table is pending for it.
    void CreateGPU(IRenderServices& renderer);
    // Queues the buffer's release and forgets the handle (shutdown).
    void ReleaseGPU(IRenderServices& renderer);
    // TakeUpload, sent as the renderer's constant-data command when it
    // produced a payload: every frame without force, with force after the
    // renderer re-created its device objects. Without a buffer nothing is
    // sent and the changes stay pending.
    void Upload(bool force, IRenderServices& renderer);

    // The renderer's buffer handle (0 = none); set after creating the buffer.
    uint16_t GetBufferHandle() const { return m_bufferHandle; }
    void SetBufferHandle(uint16_t handle) { m_bufferHandle = handle; }

    bool IsDirty() const { return m_dirty; }
    // Payloads TakeUpload produced since construction.
    uint32_t GetUploadCount() const { return m_uploads; }
    uint32_t GetUseCount(uint32_t record) const { return record < kRecordCount ? m_useCounts[record] : 0; }
    // A copy of a record (all zero for a free or out-of-range one).
    SSkinProfile GetRecord(uint32_t record) const;

private:
    float FindOrAddLocked(const SSkinProfile& profile);

    mutable CMutex m_lock;
    SSkinProfile m_profiles[kRecordCount];
    uint32_t m_useCounts[kRecordCount];
    bool m_dirty = false;
    uint32_t m_uploads = 0;
    uint16_t m_bufferHandle = 0;
};
