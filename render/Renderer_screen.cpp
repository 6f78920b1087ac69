// Full-screen draws of the post-processing passes: rectangles handed to the
// vertex shader as constants, drawn with the full-screen quad or triangle.
#include "render/Renderer.h"

namespace
{
// What constant slot 1 holds at most: 4 KiB of 16-byte values.
constexpr uint32_t kMaxScreenValues = 256;
} // namespace

// The first rectangle is required and takes the first register; the others follow it.
void CRenderer::DrawScreenQuads(const SScreenRect& rect, const SScreenRect* more, uint32_t moreCount,
                                const float (*extra)[4], uint32_t extraCount)
{
    DrawScreen(&m_quad, kTopologyTriangleStrip, 4, &rect, more, moreCount, extra, extraCount);
}

void CRenderer::DrawScreenTriangle(const SScreenRect* rects, uint32_t count, const float (*extra)[4],
                                   uint32_t extraCount)
{
    DrawScreen(&m_triangle, kTopologyTriangleList, 3, nullptr, rects, count, extra, extraCount);
}

// Packs the rectangles and then the extra values into consecutive registers of slot 1 and draws
// the shape once. With a first rectangle, 3 more and 2 extra values, the extra ones start at
// register 4 and 6 registers are sent.
void CRenderer::DrawScreen(const SVertexBufferRing* shape, int32_t topology, uint32_t vertices,
                           const SScreenRect* first, const SScreenRect* more, uint32_t moreCount,
                           const float (*extra)[4], uint32_t extraCount)
{
    float values[kMaxScreenValues][4];
    uint32_t n = 0;
    auto add = [&values, &n](const SScreenRect& rect) {
        // Whatever exceeds the array is dropped, which keeps the writes inside it.
        if (n >= kMaxScreenValues)
            return;
        ScreenRectRegister(rect, values[n]);
        ++n;
    };
    if (first != nullptr)
        add(*first);
    for (uint32_t i = 0; i < moreCount; ++i)
        add(more[i]);
    for (uint32_t i = 0; i < extraCount && n < kMaxScreenValues; ++i, ++n)
        for (int c = 0; c < 4; ++c)
            values[n][c] = extra[i][c];
    // Only the filled part is sent, 16 bytes per register; the rest of the array is uninitialised.
    m_device.SetConstants(1, values, n * uint32_t(sizeof(values[0])));
    m_device.SetGeometry(SVertexStream{shape->Current(), shape->stride, kVertexFormatSimplePos4}, nullptr);
    // The shapes have no indices, so an index buffer left from an earlier draw is unbound.
    m_device.SetIndexBuffer(gpu::BufferHandle());
    m_device.SetTopology(topology);
    m_device.Draw(vertices, 0);
}
