#pragma once

// The "instance" buffer: one dynamic geometry buffer of 64-byte instance
// records (vertex format 8) with room for 8192 of them. The foliage
// gathering job reserves records in it every frame through its vertex pool
// (CDynamicVertexPool on GetGeometry()) and records instanced draws that
// name the handle; the renderer uploads the frame's records with its other
// dynamic buffers.
//
// Made at start-up after the particle renderer and released at shutdown
// (the scene service forwards both), on the main thread. Init twice without
// a Release keeps the first buffer.

#include <cstdint>

class CRenderer;
struct SGeometryBuffer;

class CInstanceBuffer
{
public:
    static constexpr uint8_t kVertexFormat = 8;
    static constexpr uint32_t kCapacity = 8192;

    // renderer: not owned, must outlive the buffer.
    explicit CInstanceBuffer(CRenderer& renderer) : m_renderer(renderer) {}
    ~CInstanceBuffer() = default;
    CInstanceBuffer(const CInstanceBuffer&) = delete;
    CInstanceBuffer& operator=(const CInstanceBuffer&) = delete;

    // Creates the buffer and clears the fill state; handle 0 (and no
    // buffer) when the geometry table is full.
    void Init();
    // Queues the buffer's release; safe without Init and twice.
    void Release();

    uint16_t GetHandle() const { return m_handle; }
    // The buffer's record (its vertex pool), null without a buffer.
    SGeometryBuffer* GetGeometry() const;

private:
    CRenderer& m_renderer;
    uint16_t m_handle = 0;
};
