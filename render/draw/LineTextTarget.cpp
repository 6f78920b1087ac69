/*
 * Turns one text record into one draw record on list 0 of the main frame: it takes a slot, fills
 * in the state, reserves and copies the vertices, then writes the constants. The reservation can
 * fail after the slot is taken, so that path puts the list back as it was.
 */
#include "render/draw/LineTextTarget.h"

#include "render/Renderer.h"
#include "render/draw/LineRender.h"
#include "resources/TextureRes.h"

#include <cstring>

// AddTextDraw copies the vertices as raw bytes, which is right only while size and field offsets
// agree.
static_assert(sizeof(STextVertex) == sizeof(SLineVertex) && offsetof(STextVertex, colour) == offsetof(SLineVertex, colour) &&
                  offsetof(STextVertex, u) == offsetof(SLineVertex, u),
              "text vertices are the drawer's vertices");

void CLineTextTarget::AddTextDraw(const STextDrawRecord& text)
{
    if (text.vertices.empty() || !m_drawer.IsInitialised())
        return;
    CRenderer& renderer = m_drawer.GetRenderer();
    CRenderList& list = renderer.GetMainFrame().GetRenderList(0);
    // Read before AddItem, so it is the new record's own index and Truncate(index) removes just
    // that record.
    const uint32_t index = list.GetCount();
    SDrawRecord* record = list.AddItem();
    record->bucket = uint32_t(text.layer);
    record->topology = line_render::kTopologyTriangles;
    record->count = uint32_t(text.vertices.size());
    record->shaderProgram = text.shader;
    record->blendState = text.stateCode;
    // Text is drawn over whatever the list's stage holds: no depth test.
    record->depthStencilState = 2;
    if (text.texture != nullptr)
        record->pixelTextures[0] = text.texture->GetRenderHandle();
    // A size beyond 32 bits was cut short in record->count, so it takes the drop path.
    SLineVertex* out = text.vertices.size() <= UINT32_MAX ? m_drawer.BeginRecordPrimitives(*record) : nullptr;
    if (out == nullptr)
    {
        list.Truncate(index);
        ++m_dropped;
        return;
    }
    std::memcpy(out, text.vertices.data(), text.vertices.size() * sizeof(SLineVertex));
    m_drawer.EndPrimitives();
    record->constantBlock = list.BeginShaderConstants(renderer.FindShader(record->shaderProgram));
    list.SetShaderConstant(kConstantStereoShift, &text.stereoShift, sizeof(float));
    if (text.hasTexelSize)
        list.SetShaderConstant(kConstantTexelSize, &text.texelSize, sizeof(Vec4));
    list.EndShaderConstants();
    ++m_added;
}
