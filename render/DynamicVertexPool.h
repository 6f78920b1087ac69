#pragma once

// The vertex-pool role of a dynamic geometry buffer: producers on the main
// thread or on jobs reserve vertices in the buffer's write-side CPU copy,
// write them and record draws that refer to them by their first vertex; at
// the frame submission the two CPU copies swap roles and the render job
// uploads the whole frame's vertices in one copy into the buffer's ring of
// four GPU buffers.
//
// Invariant: the write side's byte count is a multiple of the stride and
// never exceeds the buffer's vertex byte size (the most one frame holds).
//
// Threads: Lock holds the buffer's pool lock until Unlock, so any number of
// producers may reserve in one pool; Swap runs on the main thread while no
// render job runs, Upload in the render job (it reads only the upload side).

#include "render/GpuRecords.h"

#include <cstdint>

class CDynamicVertexPool
{
public:
    // buffer: a dynamic record (it has its two copies and its pool lock).
    explicit CDynamicVertexPool(SGeometryBuffer& buffer) : m_buffer(buffer) {}

    // Reserves n vertices at the end of the write side and returns where
    // to write them, with the first vertex's index; the pool lock stays
    // held until Unlock. Null, with the lock given back, when the frame's
    // vertices would exceed the vertex byte size. The copy grows to
    // ((first + n) x 11 / 8) vertices when it must.
    uint8_t* Lock(uint32_t n, uint32_t& first);
    // Gives back the unused tail of the last reservation and the lock.
    void Unlock(uint32_t unused);
    // The copy written this frame becomes the upload side; the other one,
    // emptied, the write side.
    void Swap();
    // Uploads the upload side (at most the vertex byte size) into the next
    // buffer of the ring; nothing for an empty frame.
    void Upload(gpu::CDevice& gpu, int64_t frameStamp);

private:
    SGeometryBuffer& m_buffer;
};
