// The foliage instance buffer's life.
#include "render/passes/InstanceBuffer.h"

#include "render/Renderer.h"

void CInstanceBuffer::Init()
{
    if (m_handle != 0)
        return;
    // No index data: every instanced draw takes its indices from its mesh.
    m_handle = m_renderer.CreateGeometryBuffer(kVertexFormat, kCapacity, 0, nullptr, true, false);
}

void CInstanceBuffer::Release()
{
    m_renderer.ReleaseGeometryBuffer(m_handle);
    m_handle = 0;
}

SGeometryBuffer* CInstanceBuffer::GetGeometry() const
{
    return m_handle != 0 ? m_renderer.FindGeometry(m_handle) : nullptr;
}
