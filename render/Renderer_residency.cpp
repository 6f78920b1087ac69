// The thumbnail index and texture residency by view distance: which
// two-level textures stream their main images in, and which give them up.

#include "render/Renderer.h"

#include "console/definitions/RendererVars.h"
#include "filesystem/FileSystem.h"
#include "resources/ResourceSet.h"

#include <algorithm>
#include <cmath>

uint32_t CRenderer::LoadThumbnailCache()
{
    return m_services.files != nullptr ? m_thumbs.Load(*m_services.files) : 0;
}

String CRenderer::ThumbnailFileName(const String& fileName) const
{
    String path;
    if (m_services.files == nullptr || !GetThumbnailPath(m_services.files->GetDataFolder(), fileName, path))
        return fileName;
    return path;
}

void CRenderer::UpdateTextureResidency()
{
    SRenderFrameData& frame = GetRenderFrame();
    const Vec3 camera = frame.camera.camera.GetTranslation();
    m_residency.BeginFrame(m_textures.Count(), frame.videoUnderScene != 0 || frame.loadingStep != 0);
    const int32_t vis = r_vis.GetInt();
    for (CRenderList& list : frame.lists)
        for (uint32_t i = 0; i < list.GetCount(); ++i)
            m_residency.AddDrawRecord(list.GetRecord(i), camera, vis);
    m_residency.PropagateRemaps(m_remaps);

    SResidencySettings settings;
    settings.range = std::trunc(r_tex_in_range.GetFloat());
    settings.budgetBytes = uint64_t(std::max(0.0f, std::trunc(r_tex_lru_size.GetFloat()))) << 20;
    settings.vis = vis;
    const CResourceSet* set = GetResourceSet();
    gpu::CDevice& gpu = m_device.GetGpu();
    const uint32_t streams = m_residency.UpdateResidency(
        m_textures, settings,
        [set](const STexture& texture) {
            const int32_t offset = set != nullptr ? set->GetMipOffset(int32_t(texture.textureClass)) : 0;
            return uint8_t(std::clamp<int32_t>(offset, 0, std::max<int32_t>(int32_t(texture.mipCount) - 1, 0)));
        },
        [this, &gpu](uint16_t, STexture& texture) {
            texture.mainImageBytes = 0;
            gpu_records::ReleaseImage(gpu, texture.mainImage);
            ChooseCurrentView(texture);
        });
    m_waitingStreams.exchange(int32_t(streams));
    const TDynArray<SStreamEntry>& list = m_residency.GetStreamingList();
    m_asyncIO.SetStreamingList(list.Data(), list.Count());

    if (m_unstreamRequest.exchange(false))
        DropFullTextureImages();
}

void CRenderer::RefreshRemappedTextures()
{
    for (const auto& [handle, replacement] : m_remaps)
    {
        STexture* texture = m_textures.Lookup(handle);
        const STexture* source = m_textures.Lookup(replacement);
        if (texture == nullptr || source == nullptr || texture == source)
            continue;
        // Borrowed: the replacement's record keeps owning its images.
        auto borrow = [](STextureImage& target, const STextureImage& from) {
            target = from;
            target.borrowed = true;
        };
        borrow(texture->mainImage, source->mainImage);
        borrow(texture->secondImage, source->secondImage);
        ChooseCurrentView(*texture);
    }
}
