/*
 * Turns a requested geometry path into the real path plus option flags, and flattens the loaded
 * description into draw records. The constructor strips a keyword in parentheses from the path
 * before the base class sees it. BuildDrawRecords later copies chunk ranges, render handles and
 * pass states out of the materials, textures and shaders. Those are copies, so the records must be
 * built again after any of their sources change.
 */
#include "resources/GeometryBaseRes.h"

#include "resources/MaterialRes.h"
#include "resources/RenderServices.h"
#include "resources/ResourceServices.h"
#include "resources/ShaderRes.h"
#include "resources/TextureRes.h"

#include <cstring>

namespace
{
struct SKeyword
{
    const char* text;
    uint32_t flag;
};

constexpr SKeyword kKeywords[] = {
    {"cpu", CGeometryBaseRes::kCpuOnly},
    {"desc", CGeometryBaseRes::kDescriptionOnly},
    {"nodecals", CGeometryBaseRes::kNoDecals},
};
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == 3);
}

// Only the last component is searched, from its first parenthesis on. For props\crate(cpu) the
// keyword is cpu, flags becomes kCpuOnly and the path returned is props\crate. An unknown keyword
// is cut off as well but leaves flags at 0.
CPath CGeometryBaseRes::StripKeyword(const CPath& path, uint32_t& flags)
{
    flags = 0;
    uint32_t count = path.GetCount();
    if (count == 0)
        return path;
    const char* last = path[count - 1].GetText();
    const char* open = std::strchr(last, '(');
    if (!open)
        return path;
    std::string keyword(open + 1);
    if (!keyword.empty())
        keyword.pop_back();   // the closing parenthesis
    for (const SKeyword& k : kKeywords)
        if (keyword == k.text)
            flags = k.flag;
    std::string text;
    for (uint32_t i = 0; i + 1 < count; ++i)
        text += std::string(path[i].GetText()) + "\\";
    text.append(last, open);
    return CPath(String(text.c_str()));
}

namespace
{
CPath OwnPath(const CPath& requested)
{
    uint32_t flags = 0;
    return CGeometryBaseRes::StripKeyword(requested, flags);
}
}

CGeometryBaseRes::CGeometryBaseRes(const CPath& path) : CRenderingRes(OwnPath(path))
{
    // Parsed a second time because the base needs the stripped path before m_flags can be written.
    StripKeyword(path, m_flags);
}

void CGeometryBaseRes::ClearMetadata()
{
    m_description.chunks.clear();
    m_description.chunkMaterials.clear();
    m_description.indexCount = 0;
    m_description.vertexCount = 0;
}

// An estimate from element counts: 10 chunks, 20 chunk materials and 2 set names give 640 + 21280
// + 32 = 21952.
void CGeometryBaseRes::GetInfo(SResourceInfo& info)
{
    CRenderingRes::GetInfo(info);
    info.memoryEstimate = static_cast<uint32_t>(m_description.chunks.size() * 64 +
                                                m_description.chunkMaterials.size() * 1064 +
                                                m_description.materialSetNames.size() * 16);
}

void CGeometryBaseRes::BuildDrawRecords()
{
    IRenderServices* renderer = GetResourceServices().renderer;
    m_drawGeometryHandle = m_renderHandle;
    m_drawChunkCount = static_cast<uint32_t>(m_description.chunks.size());
    m_drawRecords.resize(m_description.chunkMaterials.size());
    const size_t chunks = m_description.chunks.size();
    // Without chunks the loop is skipped, which also keeps the modulo below from dividing by zero.
    for (size_t i = 0; i < m_description.chunkMaterials.size() && chunks; ++i)
    {
        // Materials run through all chunks once per set: with 3 chunks and 6 materials, record 4
        // uses chunk 1.
        const SGeometryChunk& chunk = m_description.chunks[i % chunks];
        const SChunkMaterial& m = m_description.chunkMaterials[i];
        SChunkDrawRecord& r = m_drawRecords[i];
        r.bounds = chunk.bounds;
        r.baseVertex = chunk.baseVertex;
        r.startIndex = chunk.startIndex;
        r.indexCount = 3 * chunk.triangleCount;
        r.drawValue = m.material ? m.material->GetSettings().DrawValue : 0;
        r.mirrorMode = m.material ? m.material->GetSettings().MirrorMode : 0;
        r.extraTexture = m.inputs.extraTexture ? m.inputs.extraTexture->GetRenderHandle() : 0;
        for (uint32_t s = 0; s < SChunkShaderInputs::kSlotCount; ++s)
            r.textures[s] = m.inputs.textures[s] ? m.inputs.textures[s]->GetRenderHandle() : 0;
        // resize keeps records from an earlier build, so old handles must be zeroed; the loop
        // below skips any group whose first shader is null.
        std::memset(r.shaders, 0, sizeof(r.shaders));
        for (uint32_t b = 0; b < 4; ++b)
            for (uint32_t p = 0; p < 6; ++p)
                if (m.shaders[b][p][0])
                    for (uint32_t v = 0; v < 4; ++v)
                        r.shaders[b][p][v] = m.shaders[b][p][v] ? m.shaders[b][p][v]->GetRenderHandle() : 0;
        for (uint32_t p = 0; p < 6; ++p)
        {
            SChunkDrawRecord::SPass& pass = r.passes[p];
            pass.renderList = m.renderLists[p];
            // Pass flags 0x06 give 3 | 0x400 = 0x403; the mirror case below can raise that to
            // 0x603.
            pass.drawFlags = (m.passFlags[p] & 0x02) ? 3 : 1;
            if (m.passFlags[p] & 0x04)
                pass.drawFlags |= 0x400;
            // The first shader of block 0 decides for the whole pass; without it or a renderer,
            // 0x200 stays off.
            const SShaderRecord* shader =
                renderer && m.shaders[0][p][0] ? renderer->GetShaderRecord(m.shaders[0][p][0]->GetRenderHandle()) : nullptr;
            if ((r.mirrorMode == 1 || r.mirrorMode == 3) && shader && shader->extraPass)
                pass.drawFlags |= 0x200;
            pass.blendCode = m.blendCodes[p];
            pass.depthCode = m.depthCodes[p];
            pass.rasterCode = m.rasterCodes[p];
            r.groupIds[p] = m.groupIds[p];
        }
    }
}
