// The thumbnail index and texture residency by view distance: which
// two-level textures stream their main images in, and which give them up.

#include "render/Renderer.h"

#include "filesystem/FileSystem.h"
#include "resources/ResourceSet.h"
#include "resources/TextureRes.h"

#include <algorithm>
#include <cmath>

// Without a file system nothing is read and the result is 0.
uint32_t CRenderer::LoadThumbnailCache()
{
    return m_services.files != nullptr ? m_thumbs.Load(*m_services.files) : 0;
}

// Falls back to the texture's own file name when no thumbnail path can be formed, so the caller
// gets a usable name either way.
String CRenderer::ThumbnailFileName(const String& fileName) const
{
    String path;
    if (m_services.files == nullptr || !GetThumbnailPath(m_services.files->GetDataFolder(), fileName, path))
        return fileName;
    return path;
}

// Adds view distances for textures used outside the draw records; 0 means as near as possible, for
// those that must stay sharp.
void CRenderer::AddFrameTextureDistances()
{
    const SRenderFrameData& frame = GetRenderFrame();
    // Textures the frame uses without a draw record of their own.
    for (uint16_t handle : {frame.scene.projectorTexture, frame.scene.ambientCube, frame.scene.shaftSunTexture,
                            frame.scene.shaftBillboardTexture})
        if (handle != 0)
            m_residency.SetDistance(handle, 0.0f);
    // Runs between the groups, so distances set further down are not passed on to replacements by
    // this call.
    m_residency.PropagateRemaps(m_remaps);
    for (const TFrameArray<SRenderFlareSprite>& sprites : frame.flareSprites)
        for (uint32_t i = 0; i < sprites.Count(); ++i)
            if (const uint16_t handle = uint16_t(sprites[i].texture & 0xFFFFu); handle != 0)
                m_residency.SetDistance(handle, 0.0f);
    if (const CResourceSet* set = GetResourceSet())
        for (uint32_t i = 0; i < CResourceSet::kNamedTextureCount; ++i)
            if (const CTextureRes* texture = set->GetNamedTexture(i); texture != nullptr && texture->GetRenderHandle() != 0)
                m_residency.SetDistance(uint16_t(texture->GetRenderHandle()), 0.0f);
    // A rain box's textures are as near as the camera is to its box (set:
    // the last rain box using a texture decides).
    for (uint32_t i = 0; i < frame.rainBoxes.Count(); ++i)
        for (uint16_t handle : {frame.rainBoxes[i].splashTexture, frame.rainBoxes[i].fallTexture})
            if (handle != 0)
                m_residency.SetDistance(handle, frame.rainBoxes[i].cameraDistance);
    // A projector light's texture is as near as the light's sphere.
    const float* eye = m_cameraSets[CAMERA_MAIN].m[SCameraSet::CAMERA_WORLD].m[3];
    for (uint32_t i = 0; i < frame.lights.Count(); ++i)
    {
        const SRenderLight& light = frame.lights[i];
        if (light.projector == 0)
            continue;
        const float dx = light.position[0] - eye[0];
        const float dy = light.position[1] - eye[1];
        const float dz = light.position[2] - eye[2];
        // The light's distance and its range are combined as the sides of a right angle: 30 away
        // with a range of 40 counts as 50.
        m_residency.LowerDistance(light.projector, std::sqrt(dx * dx + dy * dy + dz * dz + light.range * light.range));
    }
}

// Distances have to be complete before the residency pass, which picks the images to give up and
// builds the list of those to stream in. That list then goes to the loader.
void CRenderer::UpdateTextureResidency()
{
    AddFrameTextureDistances();
    const SRenderFrameData& frame = GetRenderFrame();

    SResidencySettings settings;
    settings.range = frame.textureRange;
    // Widened before the shift, because a budget of 4096 MiB or more does not fit in 32 bits as
    // bytes.
    settings.budgetBytes = uint64_t(frame.textureBudgetMiB) << 20;
    settings.vis = frame.vis;
    const CResourceSet* set = GetResourceSet();
    gpu::CDevice& gpu = m_device.GetGpu();
    const uint32_t streams = m_residency.UpdateResidency(
        m_textures, settings,
        [set](const STexture& texture) {
            // Keeps the class's offset within the texture's mips: an offset of 3 with 2 mips gives
            // 1. The inner maximum keeps the upper bound from dropping below 0 for a texture with
            // no mips.
            const int32_t offset = set != nullptr ? set->GetMipOffset(int32_t(texture.textureClass)) : 0;
            return uint8_t(std::clamp<int32_t>(offset, 0, std::max<int32_t>(int32_t(texture.mipCount) - 1, 0)));
        },
        [this, &gpu](uint16_t, STexture& texture) {
            // The view is chosen last, once the main image is gone, so that it cannot still point
            // at it.
            texture.mainImageBytes = 0;
            gpu_records::ReleaseImage(gpu, texture.mainImage);
            ChooseCurrentView(texture);
        });
    m_waitingStreams.exchange(int32_t(streams));
    const TDynArray<SStreamEntry>& list = m_residency.GetStreamingList();
    m_asyncIO.SetStreamingList(list.Data(), list.Count());

    // The exchange takes the request and clears it in one step, so one request causes one drop.
    if (m_unstreamRequest.exchange(false))
        DropFullTextureImages();
}

// Gives each remapped texture its replacement's images. These are copies of the handles, so the
// call has to be repeated after the replacement's images change.
void CRenderer::RefreshRemappedTextures()
{
    for (const auto& [handle, replacement] : m_remaps)
    {
        STexture* texture = m_textures.Lookup(handle);
        const STexture* source = m_textures.Lookup(replacement);
        // A texture mapped to itself must be skipped, or its own images would be marked as
        // borrowed and left without an owner.
        if (texture == nullptr || source == nullptr || texture == source)
            continue;
        // Borrowed: the replacement's record keeps owning its images.
        auto borrow = [](STextureImage& target, const STextureImage& from) {
            // The copy overwrites the flag too, so it is set afterwards.
            target = from;
            target.borrowed = true;
        };
        borrow(texture->mainImage, source->mainImage);
        borrow(texture->secondImage, source->secondImage);
        ChooseCurrentView(*texture);
    }
}
