#pragma once

// Render lists: draw records collected during a frame, each a complete draw
// call (geometry, shader program, textures, state indices, ranges) with a
// block of per-object shader constants in the list's constant data. The
// render job sorts the records of all eight lists of a frame block into the
// draw buckets and plays them.
//
// Producing one draw: AddItem, fill the record; BeginShaderConstants with
// the record's program, store the offset in the record; SetShaderConstant /
// SetObjectConstant for every constant the program reads (the block's bytes
// are not cleared); EndShaderConstants.
//
// Threads: one thread writes a list at a time (list 0 the main thread, lists
// 1..7 the job that acquired them, see SRenderFrameData); the render job
// reads them after the flip. A record pointer is valid until the next
// AddItem or Reserve on the same list.

#include "core/DynArray.h"

#include <cstdint>
#include <type_traits>

struct SShaderProgram;

constexpr uint32_t kPixelTextureSlots = 11;

// A decal's records: drawn only while their first pixel texture shows a
// picture of its own. A decal is often made in the frame that first asks
// for its picture, and until that arrives the texture shows the opaque
// black default, which would cover the decal's whole square (and, in the
// normal pass, replace the surface's normals over it).
constexpr uint32_t kDrawFlagDecal = 128;

struct SDrawRecord
{
    float boundsMin[3];
    float boundsMax[3];
    float depthBias;
    uint32_t bucket;
    uint32_t topology;
    int32_t baseVertex;
    uint32_t startInstance;
    uint32_t startIndex;
    uint32_t count;
    uint32_t instanceCount;
    // bit 0 test the bounds and count the textures' distances; bit 1 copy
    // the refraction source first; bit 2 half-resolution offscreen run;
    // bit 7 a decal (kDrawFlagDecal); other bits belong to the producer.
    uint32_t flags;
    uint32_t passMask;
    uint16_t geometry;
    uint16_t instanceGeometry;
    uint16_t shaderProgram;
    uint16_t vertexTexture;
    uint16_t pixelTextures[kPixelTextureSlots];
    uint16_t constantBuffer;
    uint8_t blendState;
    uint8_t depthStencilState;
    uint8_t rasterizerState;
    int32_t scissor[4];
    uint32_t constantBlock;
    uint32_t textRun;
    uint32_t panel;
    int32_t video;
    uint16_t occlusionQuery;
    uint64_t sortKey;
};
static_assert(std::is_trivially_copyable_v<SDrawRecord>);

class CRenderList
{
public:
    explicit CRenderList(uint32_t index = 0) : m_index(index) {}

    uint32_t GetIndex() const { return m_index; }
    void SetIndex(uint32_t index) { m_index = index; }

    // Appends a record with the defaults (topology 3, pass mask 1, blend
    // preset 2, occlusion query 0xFFFF, the rest 0, the constant block
    // included; bounds, bucket, ranges, geometry and program left for the
    // producer). Growth: capacity x 2 + 2. A producer whose program reads
    // constants opens a block for it: offset 0 is the list's first block.
    SDrawRecord* AddItem();
    // Raises the capacity to exactly count + n when that is more.
    void Reserve(uint32_t n);

    // Opens the block of a program: the current used size, which grows by
    // the program's block size (capacity 2 x (capacity + block size) when
    // it must grow). program null or size 0: the used size all the same,
    // nothing grows and no block is open (the playback uploads no block
    // for such a program).
    uint32_t BeginShaderConstants(const SShaderProgram* program);
    // Copies the bytes to the open block at the constant's offset when the
    // open program reads that id; nothing otherwise (also without a block).
    void SetShaderConstant(uint8_t id, const void* bytes, uint16_t length);
    // The same with the byte size of the per-object parameter table.
    void SetObjectConstant(uint8_t id, const void* bytes);
    void EndShaderConstants();
    // Copies the bytes to the open block from its start, cut at the block's
    // end: a block kept from an earlier frame given again whole. Nothing
    // without an open block.
    void FillOpenBlock(const void* bytes, uint32_t length);

    // Count and constant size to 0, capacities kept (the flip).
    void Reset();
    // Drops the records from count on (count <= GetCount()).
    void Truncate(uint32_t count) { m_records.Resize(count); }
    // Removes record i by moving the last record into its place.
    void RemoveByLast(uint32_t i)
    {
        m_records[i] = m_records[m_records.Count() - 1];
        m_records.PopBack();
    }

    // Moves the records from `from` on to stand before record `at`, each
    // part keeping its order (at <= from <= GetCount()): what is drawn from
    // `from` on is then drawn before the records it followed.
    void MoveTailBefore(uint32_t at, uint32_t from);

    uint32_t GetCount() const { return m_records.Count(); }
    uint32_t GetCapacity() const { return m_records.Capacity(); }
    const SDrawRecord& GetRecord(uint32_t i) const { return m_records[i]; }
    SDrawRecord& GetRecord(uint32_t i) { return m_records[i]; }
    uint32_t GetConstantSize() const { return m_constantSize; }
    uint32_t GetConstantCapacity() const { return m_constants.Count(); }
    const uint8_t* GetConstants() const { return m_constants.Data(); }
    int32_t GetOpenBlock() const { return m_openBlock; }

private:
    uint32_t m_index;
    TDynArray<SDrawRecord, TaggedAllocator<22>> m_records;
    // Count() is the capacity; the used size is m_constantSize.
    TDynArray<uint8_t, TaggedAllocator<22>> m_constants;
    uint32_t m_constantSize = 0;
    int32_t m_openBlock = -1;
    const SShaderProgram* m_openProgram = nullptr;
};
